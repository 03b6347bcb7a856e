// The typed password of the lock screen, and its check by PAM in a thread
// of its own so that the picture keeps turning meanwhile. No libwayland
// here, so it is testable alone.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

// The text typed so far, in memory that is locked (never swapped out) and
// wiped whenever it is cleared and at the end. Never copied.
class Password {
public:
    Password();
    ~Password();
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;

    // Adds a character of UTF-8 bytes; dropped when there is no room.
    void Append(const char* utf8, std::size_t size);
    // Takes back the last character, all of its bytes.
    void DeleteLast();
    void Clear();
    bool Empty() const { return length_ == 0; }
    const char* Text() const { return text_; }

private:
    char* text_;  // NUL-terminated, Capacity bytes
    std::size_t length_ = 0;
};

enum class CheckResult { Running, Accepted, Rejected, Failed };

// One check of a password against the user's, through the PAM service
// "sinecloud-wayland". The password must stay unchanged until the result.
class PasswordCheck {
public:
    PasswordCheck() = default;
    ~PasswordCheck();
    PasswordCheck(const PasswordCheck&) = delete;
    PasswordCheck& operator=(const PasswordCheck&) = delete;

    // Starts a check of user's password; false when one is running.
    bool Start(const std::string& user, const Password& password);
    bool Running() const { return thread_.joinable(); }
    // Running until it is over, then the result once (and Running() is
    // false again); with Failed, why in error.
    CheckResult Take(std::string& error);

private:
    std::thread thread_;
    std::atomic<bool> done_ = false;
    CheckResult result_ = CheckResult::Running;
    std::string error_;
};

// The name of the user who runs the program; empty when there is none.
std::string CurrentUserName();
