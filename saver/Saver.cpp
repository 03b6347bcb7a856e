// The saver window procedure under libscrnsave: creates the 320 x 240 DIB
// that is the frameBuffer, draws one frame per WM_PAINT, at most 30 a
// second, and stretches it onto the window (onto each monitor in full
// screen, through a window per monitor where there are several), with the
// attractor's statistics as the caption; in full screen, a pointer that
// only jitters does not end it.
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

// Wine 10 shows a window that covers a whole monitor on that monitor alone
// (the one it overlaps most), so the library's one window across every
// monitor would show on one monitor only, and with another monitor's part
// of the picture. With several monitors the full screen therefore becomes
// a window per monitor: the library's window keeps the primary monitor, and
// each other monitor gets a window that shows the same picture and passes
// the pointer's input on. Windows itself shows the same either way.
constexpr UINT SpreadMessage = WM_APP + 1;
constexpr int MaxMonitors = 16;
HWND monitorWindows[MaxMonitors];
int monitorWindowCount = 0;
HWND saverWindow = nullptr;

// The picture on a monitor's window: on exposure, and once a frame.
LRESULT CALLBACK MonitorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC paintDC = BeginPaint(window, &paint);
        RECT client;
        GetClientRect(window, &client);
        if (saverState.memoryDC != nullptr)
            CopyPicture(paintDC, client);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        // The library ends the saver when its window loses the activation.
        return MA_NOACTIVATE;
    case WM_SETCURSOR:
        SetCursor(nullptr);
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return saverWindow != nullptr ? SendMessageA(saverWindow, message, wParam, lParam) : 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

struct MonitorList {
    RECT rects[MaxMonitors];
    int count;
    int primary;
};

BOOL CALLBACK ListMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto& list = *reinterpret_cast<MonitorList*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (list.count == MaxMonitors) {
        // More monitors than windows kept: the library's one window stays.
        list.primary = -1;
        return FALSE;
    }
    if (!GetMonitorInfoA(monitor, &info))
        return TRUE;
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        list.primary = list.count;
    list.rects[list.count++] = info.rcMonitor;
    return TRUE;
}

// Once the library's window shows, a window for each monitor but the
// primary, above it; then the library's window shrinks to the primary. If
// any window cannot be made, the library's window stays as it was.
void SpreadOverMonitors(HWND window)
{
    MonitorList list{};
    list.primary = -1;
    EnumDisplayMonitors(nullptr, nullptr, ListMonitor, reinterpret_cast<LPARAM>(&list));
    if (list.count < 2 || list.primary < 0)
        return;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = MonitorWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "SinecloudMonitor";
    RegisterClassA(&windowClass);
    saverWindow = window;
    for (int index = 0; index < list.count; ++index) {
        if (index == list.primary)
            continue;
        const RECT& rect = list.rects[index];
        HWND monitorWindow = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "SinecloudMonitor",
                                             "", WS_POPUP, rect.left, rect.top, rect.right - rect.left,
                                             rect.bottom - rect.top, window, nullptr, instance, nullptr);
        if (monitorWindow == nullptr) {
            while (monitorWindowCount > 0)
                DestroyWindow(monitorWindows[--monitorWindowCount]);
            return;
        }
        monitorWindows[monitorWindowCount++] = monitorWindow;
    }
    for (int index = 0; index < monitorWindowCount; ++index)
        ShowWindow(monitorWindows[index], SW_SHOWNOACTIVATE);
    const RECT& primary = list.rects[list.primary];
    SetWindowPos(window, HWND_TOPMOST, primary.left, primary.top, primary.right - primary.left,
                 primary.bottom - primary.top, SWP_NOACTIVATE);
}

// The frame on every monitor's own window, drawn now rather than when the
// queue next allows a paint.
void ShowOnMonitorWindows()
{
    for (int index = 0; index < monitorWindowCount; ++index) {
        InvalidateRect(monitorWindows[index], nullptr, FALSE);
        UpdateWindow(monitorWindows[index]);
    }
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
// client area; the preview always is, and so is the library's window once
// each monitor has a window of its own.
void ShowPicture(HWND window, HDC paintDC)
{
    if (fChildPreview || monitorWindowCount > 0) {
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
    ShowOnMonitorWindows();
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
        if (!fChildPreview) {
            saverState.cursorPosition(&saverState.pointerStart);
            PostMessageA(window, SpreadMessage, 0, 0);
        }
        return CreatePicture(window);
    case SpreadMessage:
        if (!fChildPreview && monitorWindowCount == 0)
            SpreadOverMonitors(window);
        return 0;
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
