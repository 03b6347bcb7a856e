// Whether standard error is a terminal, for progress that only a person sees.
#pragma once

#if defined(_WIN32)
#include <io.h>
inline bool StderrIsTerminal() { return _isatty(2) != 0; }
#else
#include <unistd.h>
inline bool StderrIsTerminal() { return isatty(2) != 0; }
#endif
