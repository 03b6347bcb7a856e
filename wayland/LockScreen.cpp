// The lock's loop: the picture keeps turning while a thread asks PAM, keys
// typed meanwhile are dropped, and the indicator shows what is going on.
#include "LockScreen.h"

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>

#include "FramePacer.h"
#include "LayerClient.h"
#include "Password.h"
#include "Process.h"

namespace {

// What the indicator shows, from the check and what was typed since the
// last wrong password.
LockIndicator IndicatorOf(const LockTyping& typing, const Password& password, bool checking, bool wrong)
{
    LockIndicator indicator;
    indicator.keys = typing.keys;
    indicator.capsLock = typing.capsLock;
    if (checking)
        indicator.mode = LockIndicator::Checking;
    else if (wrong)
        indicator.mode = LockIndicator::Wrong;
    else if (!password.Empty())
        indicator.mode = LockIndicator::Typing;
    return indicator;
}

}  // namespace

bool RunLock(const WaylandOptions& options, std::uint32_t* pixels, std::string& error)
{
    // A locker that ends leaves the session locked for good: the signals
    // that would end it are ignored, and no core file is written (nor may
    // another process of the user read its memory).
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        ::signal(signal, SIG_IGN);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const std::string user = CurrentUserName();
    if (user.empty()) {
        error = "cannot tell whose password unlocks: the user has no name";
        return false;
    }

    Password password;
    PasswordCheck check;  // ended before the password is wiped
    LayerClient client;
    if (!client.Open({.lock = &password}, error))
        return false;
    FramePacer pacer(pixels, options.delayMicroseconds);
    const std::int64_t graceEnd = MonotonicNow() + options.graceSeconds * NanosecondsPerSecond;
    bool unlock = false;
    bool wrong = false;
    unsigned keysWhenWrong = 0;
    while (true) {
        if (!client.Dispatch(pacer.WaitMilliseconds(client), error))
            return false;
        switch (client.Status()) {
        case LockStatus::Refused:
            error = "the compositor refused the lock: another locker holds the session";
            return false;
        case LockStatus::Ended:
            error = "the compositor ended the lock";
            return false;
        default:
            break;
        }
        LockTyping& typing = client.Typing();
        if (MonotonicNow() < graceEnd && (typing.keys > 0 || client.EndRequested()))
            unlock = true;
        if (typing.submitted) {
            typing.submitted = false;
            if (!password.Empty() && check.Start(user, password)) {
                typing.ignore = true;
                wrong = false;
            }
        }
        std::string why;
        switch (check.Take(why)) {
        case CheckResult::Accepted:
            unlock = true;
            break;
        case CheckResult::Failed:
            std::fprintf(stderr, "sinecloud-wayland: %s\n", Printable(why).c_str());
            [[fallthrough]];
        case CheckResult::Rejected:
            wrong = true;
            keysWhenWrong = typing.keys;
            password.Clear();
            typing.ignore = false;
            break;
        case CheckResult::Running:
            break;
        }
        // The unlock waits for the lock to be confirmed: before that it
        // is not allowed.
        if (unlock && client.Status() == LockStatus::Locked) {
            password.Clear();
            return client.Unlock(error);
        }
        if (wrong && typing.keys != keysWhenWrong)
            wrong = false;
        client.Show(IndicatorOf(typing, password, check.Running(), wrong));
        pacer.Step(client);
    }
}
