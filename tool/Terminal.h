// Whether standard error is a terminal, for progress that only a person sees.
#pragma once

#if defined(_WIN32)
#include <io.h>
inline bool StderrIsTerminal() { return _isatty(2) != 0; }
#elif defined(__EMSCRIPTEN__)
// Under node, whose own answer isatty does not pass on.
#include <emscripten/emscripten.h>
inline bool StderrIsTerminal() { return EM_ASM_INT({ return process.stderr.isTTY ? 1 : 0; }) != 0; }
#else
#include <unistd.h>
inline bool StderrIsTerminal() { return isatty(2) != 0; }
#endif
