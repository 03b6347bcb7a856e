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
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        Handle(signal, OnQuitSignal);
    Handle(SIGALRM, OnAlarm);
}

bool QuitSignalled() { return quitSignalled != 0; }
