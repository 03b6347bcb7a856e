// The password's memory and its check through PAM.
#include "Password.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// One page: far more than anyone types, and what mlock locks anyway.
constexpr std::size_t Capacity = 4096;

// The only PAM service the program uses, installed in /etc/pam.d.
constexpr const char* Service = "sinecloud-wayland";

// Answers PAM's prompts with the password. The answers are PAM's to free,
// and its modules wipe them before they do; messages are not shown.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* answers = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (answers == nullptr)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style != PAM_PROMPT_ECHO_OFF && style != PAM_PROMPT_ECHO_ON)
            continue;
        answers[i].resp = strdup(static_cast<const char*>(data));
        if (answers[i].resp == nullptr) {
            for (int j = 0; j < i; ++j)
                if (answers[j].resp != nullptr) {
                    explicit_bzero(answers[j].resp, std::strlen(answers[j].resp));
                    std::free(answers[j].resp);
                }
            std::free(answers);
            return PAM_BUF_ERR;
        }
    }
    *responses = answers;
    return PAM_SUCCESS;
}

}  // namespace

Password::Password()
{
    // Its own mapping, so that nothing else shares the locked page; without
    // mlock (a low RLIMIT_MEMLOCK) it is still wiped.
    void* page = mmap(nullptr, Capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "mmap");
    mlock(page, Capacity);
    text_ = static_cast<char*>(page);
}

Password::~Password()
{
    explicit_bzero(text_, Capacity);
    munlock(text_, Capacity);
    munmap(text_, Capacity);
}

void Password::Append(const char* utf8, std::size_t size)
{
    if (size == 0 || length_ + size >= Capacity)
        return;
    std::memcpy(text_ + length_, utf8, size);
    length_ += size;
    text_[length_] = '\0';
}

void Password::DeleteLast()
{
    // Back over the continuation bytes (10xxxxxx) to the character's first.
    while (length_ > 0) {
        const unsigned char byte = static_cast<unsigned char>(text_[--length_]);
        text_[length_] = '\0';
        if ((byte & 0xC0) != 0x80)
            break;
    }
}

void Password::Clear()
{
    explicit_bzero(text_, Capacity);
    length_ = 0;
}

PasswordCheck::~PasswordCheck()
{
    if (thread_.joinable())
        thread_.join();
}

bool PasswordCheck::Start(const std::string& user, const Password& password)
{
    if (thread_.joinable())
        return false;
    done_ = false;
    result_ = CheckResult::Running;
    error_.clear();
    const char* text = password.Text();
    try {
        thread_ = std::thread([this, user, text] {
            pam_handle_t* handle = nullptr;
            const pam_conv conversation{Converse, const_cast<char*>(text)};
            int status = pam_start(Service, user.c_str(), &conversation, &handle);
            if (status == PAM_SUCCESS)
                status = pam_authenticate(handle, 0);
            // A wrong password is the usual failure; anything else is PAM's
            // own trouble, named in the error.
            if (status == PAM_SUCCESS)
                result_ = CheckResult::Accepted;
            else if (status == PAM_AUTH_ERR || status == PAM_MAXTRIES)
                result_ = CheckResult::Rejected;
            else {
                result_ = CheckResult::Failed;
                error_ = std::string("PAM service ") + Service + ": " + pam_strerror(handle, status);
            }
            if (handle != nullptr)
                pam_end(handle, status);
            done_ = true;
        });
    } catch (const std::system_error& e) {
        result_ = CheckResult::Failed;
        error_ = std::string("cannot start the password check: ") + e.what();
        done_ = true;
    }
    return true;
}

CheckResult PasswordCheck::Take(std::string& error)
{
    if (!done_)
        return CheckResult::Running;
    if (thread_.joinable())
        thread_.join();
    done_ = false;
    error = error_;
    const CheckResult result = result_;
    result_ = CheckResult::Running;
    return result;
}

std::string CurrentUserName()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}
