// The saver window procedure's seams: how the picture's bitmap is made, so
// that a test can make it fail, the clock the frames are paced by, so that
// a test can step it, and where the pointer is, so that a test can move it.
#pragma once

#include <windows.h>

#include "FrameClock.h"

using CreateBitmapFunction = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
using MillisecondClock = double (*)();
using CursorFunction = BOOL(WINAPI*)(LPPOINT);

struct SaverState {
    HDC memoryDC;
    CreateBitmapFunction createBitmap;
    MillisecondClock now;
    double nextFrame;  // when the next frame is due, on that clock
    FrameClock clock;  // the frames' time, from the performance counter
    CursorFunction cursorPosition;
    POINT pointerStart;  // where the pointer was when the full screen opened
};

extern SaverState saverState;

// Milliseconds from the performance counter, or the tick count where the
// machine has no counter.
double PacingClock();

constexpr double FramePeriod = 1000.0 / 30;

// In full screen, pointer movements within this many pixels of where the
// pointer started, along either axis, are a desk's jitter and do not end
// the saver, as in XScreenSaver.
constexpr LONG PointerJitter = 10;
