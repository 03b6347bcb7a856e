// SIGTERM, SIGINT and SIGHUP ask the program to end: the frame loop sees the
// flag between frames. Should it be stuck inside Xlib or libwayland (a
// stopped server), a one-second alarm ends the process anyway; it holds no
// shared resource that would outlive it. A signal the parent left ignored
// stays ignored.
#pragma once

void InstallQuitSignalHandlers();
bool QuitSignalled();
