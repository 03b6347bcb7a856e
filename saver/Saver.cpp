// The saver window procedure under libscrnsave: creates the 320 x 240 DIB
// that is the frameBuffer, draws one frame per WM_PAINT, at most 30 a
// second, and stretches it onto the window (onto each monitor in full
// screen), with the attractor's statistics as the caption; in full screen,
// a pointer that only jitters does not end it.
#include "Saver.h"

#include <scrnsave.h>

#include "Caption.h"
#include "FrameBuffer.h"
#include "FrameClock.h"
#include "KernelsVariable.h"
#include "RenderFrame.h"

SaverState saverState = {nullptr, CreateDIBSection, PacingClock, 0, {}, GetCursorPos, {}};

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
    // A bad SINECLOUD_KERNELS has nowhere to be reported: the core then
    // chooses as if it were unset.
    std::string ignored;
    ApplyKernelsVariable(ignored);
    saverState.memoryDC = CreateCompatibleDC(windowDC);
    SelectObject(saverState.memoryDC, bitmap);
    ReleaseDC(window, windowDC);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

// The whole picture on one rectangle of the paint context.
void CopyPicture(HDC paintDC, const RECT& to)
{
    StretchBlt(paintDC, to.left, to.top, to.right - to.left, to.bottom - to.top, saverState.memoryDC, 0, 0,
               FrameWidth, FrameHeight, SRCCOPY);
}

struct MonitorCopy {
    HWND window;
    HDC paintDC;
};

BOOL CALLBACK CopyToMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    const auto& copy = *reinterpret_cast<const MonitorCopy*>(data);
    // The monitor's whole rectangle, not the one the enumeration clips to
    // what is visible, so that a covered corner never squeezes the picture.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoA(monitor, &info))
        return TRUE;
    RECT rect = info.rcMonitor;
    MapWindowPoints(HWND_DESKTOP, copy.window, reinterpret_cast<POINT*>(&rect), 2);
    CopyPicture(copy.paintDC, rect);
    return TRUE;
}

// In full screen the library's window spans the virtual screen, every
// monitor: each gets the whole picture, rather than one stretch across all
// split at the bezels. With one monitor this is the one copy onto the
// client area; the preview always is.
void ShowPicture(HWND window, HDC paintDC)
{
    if (fChildPreview) {
        RECT client;
        GetClientRect(window, &client);
        CopyPicture(paintDC, client);
        return;
    }
    MonitorCopy copy{window, paintDC};
    EnumDisplayMonitors(nullptr, nullptr, CopyToMonitor, reinterpret_cast<LPARAM>(&copy));
}

// Whether the next frame is due; if not, waits until it is or until a
// message arrives, whichever is first, and leaves the window invalid so
// that the paint comes back. A frame is far shorter than a frame's
// period, so unpaced the saver would show hundreds a second and an
// attractor for less than one. A timer would not do: WM_TIMER rounds its period up to the
// system tick (33 ms becomes 47), and an input message never waits for this
// wait, which any message ends.
bool FrameDue()
{
    const double now = saverState.now();
    const double left = saverState.nextFrame - now;
    if (left <= 0) {
        // Late frames are not made up for: a frame more than a period late
        // starts the schedule afresh.
        saverState.nextFrame = left < -FramePeriod ? now + FramePeriod : saverState.nextFrame + FramePeriod;
        return true;
    }
    // Not QS_PAINT: the window is still due, which would end the wait at once.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left) + 1, QS_ALLINPUT & ~QS_PAINT,
                                MWMO_INPUTAVAILABLE);
    return false;
}

// One frame: the clock from the counter, the picture, the caption, the
// copy onto the window, and the invalidation that asks for the next frame.
LRESULT PaintFrame(HWND window)
{
    if (!FrameDue())
        return 0;
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    timeValue = NextTimeValue(saverState.clock, count.QuadPart, frequency.QuadPart, timeValue);
    RenderFrame();

    PAINTSTRUCT paint;
    HDC paintDC = BeginPaint(window, &paint);
    char caption[CaptionSize];
    FormatAttractorCaption(caption, sizeof caption);
    SetWindowTextA(window, caption);
    ShowPicture(window, paintDC);
    EndPaint(window, &paint);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
}

// Whether a full-screen pointer movement is only jitter: the library ends
// the saver on any position other than the start's, even one pixel off.
bool PointerJitters()
{
    POINT now;
    if (fChildPreview || !saverState.cursorPosition(&now))
        return false;
    const LONG dx = now.x - saverState.pointerStart.x;
    const LONG dy = now.y - saverState.pointerStart.y;
    return dx >= -PointerJitter && dx <= PointerJitter && dy >= -PointerJitter && dy <= PointerJitter;
}

}  // namespace

double PacingClock()
{
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0 && QueryPerformanceCounter(&count))
        return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    return static_cast<double>(GetTickCount64());
}

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (!fChildPreview)
            saverState.cursorPosition(&saverState.pointerStart);
        return CreatePicture(window);
    case WM_MOUSEMOVE:
        if (PointerJitters())
            return 0;
        return DefScreenSaverProc(window, message, wParam, lParam);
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
