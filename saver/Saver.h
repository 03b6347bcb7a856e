// The saver window procedure's one seam: how the picture's bitmap is made,
// so that a test can make it fail.
#pragma once

#include <windows.h>

using CreateBitmapFunction = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);

struct SaverState {
    HDC memoryDC;
    CreateBitmapFunction createBitmap;
};

extern SaverState saverState;
