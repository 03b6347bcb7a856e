#include "Signals.h"

#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {

volatile sig_atomic_t quitSignalled = 0;

void OnQuitSignal(int)
{
    quitSignalled = 1;
    alarm(1);
}

void OnAlarm(int) { _exit(0); }

void Handle(int signal, void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a signal must cut a wait short
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallQuitSignalHandlers()
{
    // One the parent left ignored (nohup, a shell's background job) stays
    // ignored: that is how a user asks the program to go on. The alarm is
    // this program's own.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && (previous.sa_flags & SA_SIGINFO) == 0 &&
            previous.sa_handler == SIG_IGN)
            continue;
        Handle(signal, OnQuitSignal);
    }
    Handle(SIGALRM, OnAlarm);
}

bool QuitSignalled() { return quitSignalled != 0; }
