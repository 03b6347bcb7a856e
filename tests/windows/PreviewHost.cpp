// Test host for the saver's preview mode, as the display settings run it:
// a window with a 152 x 112 client area, the saver started with
// "/p <handle>", reports of the child window it puts there, then the
// window destroyed and the saver's exit code reported.
//   preview_host.exe SAVER SECONDS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

void PumpFor(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG message;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: preview_host SAVER SECONDS\n");
        return 2;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PreviewHost";
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassA(&windowClass);
    RECT frame = {0, 0, 152, 112};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowA("PreviewHost", "preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              windowClass.hInstance, nullptr);
    char command[512];
    std::snprintf(command, sizeof command, "\"%s\" /p %lu", argv[1],
                  static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(host)));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("could not start %s\n", command);
        return 1;
    }
    std::printf("started %s\n", command);
    std::fflush(stdout);

    char last[128] = "";
    const int reports = std::atoi(argv[2]) * 10;
    for (int i = 0; i < reports; ++i) {
        PumpFor(100);
        HWND child = FindWindowExA(host, nullptr, nullptr, nullptr);
        if (child == nullptr)
            continue;
        char caption[128];
        GetWindowTextA(child, caption, sizeof caption);
        if (std::strcmp(caption, last) != 0) {
            RECT client;
            GetClientRect(child, &client);
            const bool isChild = (GetWindowLongA(child, GWL_STYLE) & WS_CHILD) != 0;
            std::printf("child %s %ldx%ld caption %s\n", isChild ? "WS_CHILD" : "not-a-child", client.right,
                        client.bottom, caption);
            std::fflush(stdout);
            std::strcpy(last, caption);
        }
    }
    DestroyWindow(host);
    PumpFor(200);
    const DWORD waited = WaitForSingleObject(process.hProcess, 5000);
    DWORD code = 999;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("saver %s, exit code %lu\n", waited == WAIT_OBJECT_0 ? "ended" : "still running",
                static_cast<unsigned long>(code));
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    return waited == WAIT_OBJECT_0 && code == 0 ? 0 : 1;
}
