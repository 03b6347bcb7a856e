// The saver window procedure's seams: how the picture's bitmap is made, so
// that a test can make it fail, and the clock the frames are paced by, so
// that a test can step it.
#pragma once

#include <windows.h>

#include "FrameClock.h"

using CreateBitmapFunction = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
using MillisecondClock = double (*)();

struct SaverState {
    HDC memoryDC;
    CreateBitmapFunction createBitmap;
    MillisecondClock now;
    double nextFrame;  // when the next frame is due, on that clock
    FrameClock clock;  // the frames' time, from the performance counter
};

extern SaverState saverState;

// Milliseconds from the performance counter, or the tick count where the
// machine has no counter.
double PacingClock();

constexpr double FramePeriod = 1000.0 / 30;
