// The saver window procedure inside a real (Wine) window: the refused window
// when the bitmap cannot be made, one painted frame, the pacing of frames,
// the forwarding of every other message, and the two configuration hooks.
#include <gtest/gtest.h>

#include <windows.h>

#include <scrnsave.h>

#include <cstring>

#include "Attractor.h"
#include "FrameBuffer.h"
#include "Saver.h"

namespace {

struct Forwarded {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int count;
};
Forwarded forwarded;

constexpr LRESULT ForwardedResult = 0x5A5A1234;
constexpr UINT ProbeMessage = WM_APP + 17;

// The pacing clock, stepped by the tests.
double testNow = 0;
double TestClock() { return testNow; }

// The pointer, moved by the tests.
POINT testPointer{};
BOOL WINAPI TestCursor(LPPOINT point)
{
    *point = testPointer;
    return TRUE;
}

HBITMAP WINAPI FailingBitmap(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD)
{
    return nullptr;
}

HWND CreateSaverWindow()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ScreenSaverProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "SaverProcTest";
    RegisterClassA(&windowClass);
    return CreateWindowA("SaverProcTest", "SCREENSAVER", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
}

class SaverProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        attractor = AttractorAtLoad;
        counterSequence = {true, 0xDEADBEEF, 0};
        frameBuffer = nullptr;
        timeValue = 0;
        saverState = {nullptr, CreateDIBSection, TestClock, 0, {}, TestCursor, {}};
        testPointer = {200, 150};
        testNow = 1000;
        forwarded = {};
    }
};

TEST_F(SaverProcTest, RefusesTheWindowWhenTheBitmapCannotBeMade)
{
    saverState.createBitmap = FailingBitmap;
    HWND window = CreateSaverWindow();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(frameBuffer, nullptr);
    EXPECT_EQ(attractor.tries, 0) << "no frame was drawn";
}

TEST_F(SaverProcTest, PaintsOneFramePerPaintMessage)
{
    HWND window = CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(frameBuffer, nullptr);
    EXPECT_NE(saverState.memoryDC, nullptr);
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "creation invalidates the window";
    EXPECT_EQ(ScreenSaverProc(window, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(attractor.age, -3);
    char caption[128];
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "#1 [DEADBEEF]");
    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "each frame invalidates the window again";
    // The start-up frame's blue spot at the centre of the picture.
    EXPECT_EQ(frameBuffer[120 * FrameWidth + 160], 0xA00000A0u);
    EXPECT_GT(timeValue, 0.0f);
    DestroyWindow(window);
    MSG message;
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "destruction posts the quit";
    EXPECT_EQ(message.wParam, 0u);
}

TEST_F(SaverProcTest, PacesFramesToThirtyASecond)
{
    HWND window = CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    // The clock (ms) at each paint, and whether that paint draws a frame.
    const struct {
        double now;
        bool drawn;
    } paints[] = {
        {1000, true},  {1000, false}, {1033, false},   // the first frame at once, then a period to wait
        {1034, true},  {1060, false}, {1067, true},    // due at 1033.3 and 1066.7
        {1500, true},  {1520, false}, {1534, true},    // more than a period late: the schedule starts afresh
        {1566, false}, {1567.5, true},
    };
    int frames = 0;
    for (const auto& paint : paints) {
        testNow = paint.now;
        // A frame raises the age, or resets the attractor and counts a try.
        const AttractorState before = attractor;
        EXPECT_EQ(ScreenSaverProc(window, WM_PAINT, 0, 0), 0);
        frames += paint.drawn;
        const bool drawn = attractor.age != before.age || attractor.tries != before.tries;
        EXPECT_EQ(drawn, paint.drawn) << "paint at " << paint.now;
        EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "paint at " << paint.now << " leaves the window due";
    }
    EXPECT_EQ(frames, 6);

    // A paint before the frame is due waits for it rather than spinning:
    // with the clock held 22.7 ms before the next frame, 100 ms of the
    // library's message loop dispatch a handful of paints, not thousands.
    // (A wait may end early once for a message of Wine's own.)
    testNow = 1577.3;
    int dispatched = 0;
    const ULONGLONG start = GetTickCount64();
    MSG message;
    while (GetTickCount64() - start < 100 && GetMessageA(&message, nullptr, 0, 0)) {
        dispatched += message.message == WM_PAINT;
        DispatchMessageA(&message);
    }
    EXPECT_GT(dispatched, 0);
    EXPECT_LT(dispatched, 20) << "the paints do not wait";
    DestroyWindow(window);
}

TEST_F(SaverProcTest, ForwardsEveryOtherMessageUnchanged)
{
    EXPECT_EQ(ScreenSaverProc(nullptr, ProbeMessage, 0xAB, 0xCD), ForwardedResult);
    EXPECT_EQ(forwarded.message, ProbeMessage);
    EXPECT_EQ(forwarded.wParam, 0xABu);
    EXPECT_EQ(forwarded.lParam, 0xCD);
    EXPECT_EQ(ScreenSaverProc(nullptr, WM_SETCURSOR, 1, 2), ForwardedResult);
    EXPECT_EQ(forwarded.count, 2);
}

TEST_F(SaverProcTest, PointerJitterDoesNotEndTheFullScreen)
{
    HWND window = CreateSaverWindow();
    ASSERT_NE(window, nullptr);
    // Where the pointer goes, and whether the library then sees the
    // movement (which ends the saver): from the start at (200, 150).
    const struct {
        POINT pointer;
        bool forwarded;
    } moves[] = {
        {{200, 150}, false}, {{201, 150}, false}, {{198, 152}, false}, {{210, 140}, false},
        {{211, 150}, true},  {{200, 139}, true},  {{230, 150}, true},  {{205, 155}, false},
    };
    for (const auto& move : moves) {
        testPointer = move.pointer;
        forwarded = {};
        EXPECT_EQ(ScreenSaverProc(window, WM_MOUSEMOVE, 0, 0), move.forwarded ? ForwardedResult : 0);
        EXPECT_EQ(forwarded.count, move.forwarded ? 1 : 0) << move.pointer.x << ", " << move.pointer.y;
    }
    // Keys and buttons still reach the library.
    for (const UINT message : {UINT{WM_KEYDOWN}, UINT{WM_LBUTTONDOWN}}) {
        testPointer = {200, 150};
        forwarded = {};
        EXPECT_EQ(ScreenSaverProc(window, message, 0, 0), ForwardedResult);
        EXPECT_EQ(forwarded.message, message);
    }
    DestroyWindow(window);

    // The preview leaves every movement to the library.
    fChildPreview = TRUE;
    testPointer = {201, 150};
    forwarded = {};
    EXPECT_EQ(ScreenSaverProc(window, WM_MOUSEMOVE, 0, 0), ForwardedResult);
    fChildPreview = FALSE;
}

TEST_F(SaverProcTest, ConfigurationHooks)
{
    EXPECT_TRUE(RegisterDialogClasses(GetModuleHandleA(nullptr)));
    for (const UINT message : {UINT{WM_INITDIALOG}, UINT{WM_CLOSE}, UINT{WM_PAINT}})
        EXPECT_FALSE(ScreenSaverConfigureDialog(nullptr, message, 0, 0));
    EXPECT_FALSE(ScreenSaverConfigureDialog(nullptr, WM_COMMAND, 1234, 0)) << "other commands are not handled";
}

}  // namespace

// Stands in for libscrnsave's flag of the preview mode: these windows are full screen.
WINBOOL fChildPreview = FALSE;

// Stands in for libscrnsave's default processing, recording what reaches it.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == ProbeMessage || message == WM_SETCURSOR || message == WM_MOUSEMOVE || message == WM_KEYDOWN ||
        message == WM_LBUTTONDOWN) {
        forwarded = {message, wParam, lParam, forwarded.count + 1};
        return ForwardedResult;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
