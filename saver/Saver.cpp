// The saver window procedure under libscrnsave: creates the 320 x 240 DIB
// that is the frameBuffer, draws one frame per WM_PAINT and stretches it
// onto the window, with the attractor's statistics as the caption.
#include "Saver.h"

#include <scrnsave.h>

#include "Caption.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "RenderFrame.h"

SaverState saverState = {nullptr, CreateDIBSection};

namespace {

// The 320 x 240 top-down DIB whose memory is the frameBuffer, selected into
// a memory context for the copies; then the first paint is asked for. A
// bitmap that cannot be made refuses the window, so that no frame ever
// writes through a null pixel pointer.
LRESULT CreatePicture(HWND window)
{
    BITMAPINFO description{};
    BITMAPINFOHEADER& header = description.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = FrameWidth;
    header.biHeight = -FrameHeight;  // top-down, as the frameBuffer is laid out
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    HDC windowDC = GetDC(window);
    void* pixels = nullptr;
    HBITMAP bitmap = saverState.createBitmap(windowDC, &description, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr) {
        ReleaseDC(window, windowDC);
        return -1;
    }
    frameBuffer = static_cast<std::uint32_t*>(pixels);
    saverState.memoryDC = CreateCompatibleDC(windowDC);
    SelectObject(saverState.memoryDC, bitmap);
    ReleaseDC(window, windowDC);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

// One frame: the clock from the counter, the picture, the caption, the
// stretched copy onto the window, and the invalidation that asks for the
// next frame.
LRESULT PaintFrame(HWND window)
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    timeValue = NextTimeValue(count.QuadPart, frequency.QuadPart, timeValue);
    RenderFrame();

    PAINTSTRUCT paint;
    HDC paintDC = BeginPaint(window, &paint);
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    SetWindowTextA(window, caption);
    RECT client;
    GetClientRect(window, &client);
    StretchBlt(paintDC, 0, 0, client.right, client.bottom, saverState.memoryDC, 0, 0, FrameWidth, FrameHeight,
               SRCCOPY);
    EndPaint(window, &paint);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

}  // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return CreatePicture(window);
    case WM_PAINT:
        return PaintFrame(window);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefScreenSaverProc(window, message, wParam, lParam);
    }
}

// The dialog only says there are no settings; OK or Cancel ends it.
WINBOOL WINAPI ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

WINBOOL WINAPI RegisterDialogClasses(HANDLE)
{
    return TRUE;
}
