/*
 * Drives the two viewer windows and a skinned button through the real desktop: each test shows a
 * window, pumps the message loop, and checks the result both through the rich edit's own messages
 * and through a saved screenshot. InkInLine counts dark pixels in the screen band of one rich-edit
 * line, so a test can tell that text was actually painted and not merely stored. ClickScreen and
 * MouseInput synthesize mouse input with SendInput and pump between events, so each event reaches
 * the window before the next is sent. The tests need an interactive desktop where the window can
 * come to the foreground and nothing else moves the mouse meanwhile.
 */
#include <gtest/gtest.h>

#include "imaging/core/cAlphaImage.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/Form1.h"
#include "viewers/forms/lanthForm.h"
#include "viewers/skinned/Qel_SkinnedButton.h"

#include <richedit.h>

#include <string>
#include <vector>

namespace {

// Dark pixels of the screenshot in the band of the rich edit's line that holds the character:
// the line drawn with text on its white ground.
int InkInLine(const cAlphaImage& shot, HWND rich, long charIndex)
{
    // at is the top-left of the line holding the character; next becomes the top-left of the first
    // character of the following line, which gives the band's bottom.
    POINTL at{}, next{};
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), charIndex);
    const LRESULT line = SendMessageW(rich, EM_EXLINEFROMCHAR, 0, charIndex);
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&next), SendMessageW(rich, EM_LINEINDEX, line + 1, 0));
    RECT client{};
    GetClientRect(rich, &client);
    // When the following line gives no position below this one, as on the last line, the band
    // falls back to 12 pixels high.
    POINT topLeft{0, at.y}, bottomRight{client.right, next.y > at.y ? next.y : at.y + 12};
    // The screenshot is indexed in screen coordinates, so the band is moved from the rich edit's
    // client coordinates to the screen's.
    ClientToScreen(rich, &topLeft);
    ClientToScreen(rich, &bottomRight);
    int ink = 0, alpha = 0;
    for (int y = topLeft.y; y < bottomRight.y; ++y)
        for (int x = topLeft.x; x < bottomRight.x; ++x) {
            const int32_t c = shot.GetPixel(x, y, alpha);
            // Dark means the three low bytes sum below 288, an average channel under 96: black
            // text on white (0+0+0 against 255+255+255 = 765) counts, the white ground never does,
            // and negative results are skipped.
            if (c >= 0 && (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 96)
                ++ink;
        }
    return ink;
}

// What the user finds on the screen: the window with its caption, the bold heading and the
// path at the top, the log below them, all drawn.
TEST(ViewersScreen, TheErrorViewerOnARealScreen)
{
    // A scratch folder holding a two-line log gives the viewer something known to show.
    ScratchFolder logs(L"errorscreen");
    const std::string log =
        "14.12.2026 09:00:01 Could not register the hot key for desktop 2: the hot key is already in use\r\n"
        "14.12.2026 09:00:01 Could not create the desktop desk3\r\n";
    logs.Write(L"VelmoraErrors.txt", log);
    // The file written above must carry the name the form reads, since the expected text below
    // builds the path from that same name.
    Form1 form(logs.Path());
    ASSERT_TRUE(form.Open());
    SetWindowPos(form.hWnd(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    form.Show(SW_SHOWNORMAL);
    SetForegroundWindow(form.hWnd());
    // The form posts itself the reading of the log only once it is shown, so the test pumps
    // messages until characters appear, for up to 20 seconds.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return form.RichEdit.Methods.CharacterCount() > 0; }, 20000))
        << "the log never filled the window";
    // A further half second lets the control paint what it now holds.
    testsupport::PumpFor(500);

    EXPECT_TRUE(IsWindowVisible(form.hWnd()));
    EXPECT_EQ(form.Caption(), L"Velmora2 Errors");
    const HWND rich = form.RichEdit.RichEdithWnd();
    RECT box{};
    GetWindowRect(rich, &box);
    // Hit-testing the centre of the rich edit proves no other window covers it there.
    EXPECT_EQ(WindowFromPoint({(box.left + box.right) / 2, (box.top + box.bottom) / 2}), rich)
        << "the log is not on top where the window stands";

    // The control stores each CR LF as a single CR, so the expected heading ends each of its two
    // lines with CR alone; logStart is the first character after the path's CR.
    const std::wstring heading = std::wstring(Form1::kHeading) + L"\r" + logs.Path() + L"VelmoraErrors.txt\r";
    const long logStart = static_cast<long>(heading.size());
    EXPECT_EQ(form.RichEdit.Methods.TextInRangeGet(0, -1),
              heading +
                  L"14.12.2026 09:00:01 Could not register the hot key for desktop 2: the hot key is already in use\r"
                  L"14.12.2026 09:00:01 Could not create the desktop desk3\r");
    EXPECT_EQ(form.RichEdit.Methods.FirstVisibleLine(), 0) << "the heading is not at the top";
    // The whole heading and path selected must report bold; the single first character of the log
    // must not.
    form.RichEdit.Methods.SelectionCharRangeSet(0, logStart);
    EXPECT_TRUE(form.RichEdit.Methods.FormatBoldGet(SCF_SELECTION)) << "the heading and path are not bold";
    form.RichEdit.Methods.SelectionCharRangeSet(logStart, logStart + 1);
    EXPECT_FALSE(form.RichEdit.Methods.FormatBoldGet(SCF_SELECTION)) << "the log is bold";
    // An empty selection keeps a highlight out of the screenshot.
    form.RichEdit.Methods.SelectionCharRangeSet(0, 0);
    testsupport::PumpFor(200);

    const std::wstring shotPath = testsupport::SaveScreenshot(L"errors.png");
    ASSERT_FALSE(shotPath.empty());
    cAlphaImage shot;
    ASSERT_TRUE(shot.LoadPicture_File(shotPath));
    // The rich edit's bottom line lies inside its window: both lines of the log show.
    POINTL last{};
    // The last character's y above the client bottom shows the bottom line of the log lies inside
    // the box.
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), form.RichEdit.Methods.CharacterCount() - 1);
    RECT client{};
    GetClientRect(rich, &client);
    EXPECT_LT(last.y, client.bottom) << "the end of the log lies below the window";
    EXPECT_GT(InkInLine(shot, rich, 0), 100) << "the heading is not drawn";
    // logStart - 2 is the path's last character, as logStart - 1 is the CR that ends its line.
    EXPECT_GT(InkInLine(shot, rich, logStart - 2), 100) << "the path is not drawn";
    EXPECT_GT(InkInLine(shot, rich, logStart), 100) << "the log is not drawn";
    form.Unload();
}

// A left click as the mouse gives it, at a point of the screen.
void ClickScreen(POINT at)
{
    // The cursor moves first and the loop is pumped, so the window sees the pointer arrive before
    // the press.
    SetCursorPos(at.x, at.y);
    testsupport::PumpFor(100);
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // Press and release go in one SendInput call, so no other input can come between them.
    SendInput(2, input, sizeof(INPUT));
    testsupport::PumpFor(300);
}

TEST(ViewersScreen, TheHelpViewerFollowsARealClickAndGoesBack)
{
    // The help pages come from the help folder beside the test binary; the test needs its index
    // and hotkeys pages there.
    lanthForm form(testsupport::BinFolder() + L"\\help\\");
    ASSERT_TRUE(form.Open());
    SetWindowPos(form.hWnd(), HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE);
    form.Show(SW_SHOWNORMAL);
    SetForegroundWindow(form.hWnd());
    testsupport::PumpFor(500);
    // Right after loading, the history holds only the start page.
    ASSERT_EQ(form.History(), std::vector<std::wstring>{L"index"});
    EXPECT_FALSE(testsupport::SaveScreenshot(L"help.png").empty());

    const HWND rich = form.RichHelp.RichEdithWnd();
    const long at = form.RichHelp.Methods.Find(L"hotkeys", 0, -1, true, false);
    ASSERT_GE(at, 0);
    POINTL p{};
    // Two characters into the word and a few pixels right and down puts the click inside a glyph
    // of the link; the release raises EN_LINK, which the form turns into opening the topic.
    SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), at + 2);
    POINT screen{p.x + 2, p.y + 5};
    ClientToScreen(rich, &screen);
    ClickScreen(screen);
    // The link opened its topic as a new history entry.
    EXPECT_EQ(form.History(), (std::vector<std::wstring>{L"index", L"hotkeys"}));

    RECT back{};
    // Back moves the position to 1 while the history keeps both entries, so Forward becomes
    // available.
    GetWindowRect(form.ToolBtn[lanthForm::kBack].hWnd(), &back);
    ClickScreen({(back.left + back.right) / 2, (back.top + back.bottom) / 2});
    EXPECT_EQ(form.HistoryPos(), 1);
    EXPECT_TRUE(form.ToolBtn[lanthForm::kForward].Behavior.Enabled());
    form.Unload();
}

// The mouse as the user moves it: one input event at a time, each given time to arrive.
void MouseInput(DWORD flags, POINT at = {})
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_MOVE) {
        input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
        // Absolute input takes 0 to 65535 across the screen; the added 1 moves a value that MulDiv
        // rounded down one step further, for example x = 1 on a 1920-pixel screen gives 34 and is
        // sent as 35.
        input.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
        input.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    }
    SendInput(1, &input, sizeof(INPUT));
    testsupport::PumpFor(150);
}

TEST(ViewersScreen, ASkinnedButtonClicksOnlyWhenReleasedOnIt)
{
    // A topmost bare popup at 300,300, 200 by 100 pixels, hosts the button so that no form takes
    // part.
    HWND bar = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 300, 300, 200, 100, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(bar);
    Qel_SkinnedButton button;
    ASSERT_TRUE(button.Create(bar, 20, 20));
    button.Init();
    button.View.SetHeight(28);
    button.View.SetWidth(28);
    int clicks = 0, rightClicks = 0;
    button.Click = [&] { ++clicks; };
    button.RightClick = [&] { ++rightClicks; };
    RECT r{};
    GetWindowRect(button.hWnd(), &r);
    const POINT on{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // With a 28-pixel button at 20,20 the button ends at 48 on both axes, so this point lies at
    // 108,78 inside the 200 by 100 bar.
    const POINT off{r.right + 60, r.bottom + 30};  // on the bar, away from the button

    enum Step { kOn, kOff, kLeftDown, kLeftUp, kRightDown, kRightUp };
    // Expected: a click only when press and release both happen on the button; pressing elsewhere
    // and releasing on it leaves the button hot but clicks nothing.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int clicks, rightClicks;
        int state;  // after the last step
    } cases[] = {
        {"press and release on it", {kOn, kLeftDown, kLeftUp}, 1, 0, Qel_SkinnedButton::kHot},
        {"press, move off, release", {kOn, kLeftDown, kOff, kLeftUp}, 0, 0, Qel_SkinnedButton::kNormal},
        {"press, move off and back, release", {kOn, kLeftDown, kOff, kOn, kLeftUp}, 0, 0, Qel_SkinnedButton::kHot},
        {"right press and release on it", {kOn, kRightDown, kRightUp}, 0, 1, Qel_SkinnedButton::kHot},
        {"press off it, release on it", {kOff, kLeftDown, kOn, kLeftUp}, 0, 0, Qel_SkinnedButton::kHot},
    };
    // Every case starts with the pointer off the button and the counters zeroed, so a hot state
    // left by the previous case cannot carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseInput(MOUSEEVENTF_MOVE, off);
        clicks = rightClicks = 0;
        for (Step step : c.steps) {
            switch (step) {
            case kOn:
                MouseInput(MOUSEEVENTF_MOVE, on);
                break;
            case kOff:
                MouseInput(MOUSEEVENTF_MOVE, off);
                break;
            case kLeftDown:
                MouseInput(MOUSEEVENTF_LEFTDOWN);
                break;
            case kLeftUp:
                MouseInput(MOUSEEVENTF_LEFTUP);
                break;
            case kRightDown:
                MouseInput(MOUSEEVENTF_RIGHTDOWN);
                break;
            case kRightUp:
                MouseInput(MOUSEEVENTF_RIGHTUP);
                break;
            }
        }
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(rightClicks, c.rightClicks);
        // The state is checked after the last step, where the pointer's final place decides
        // between hot and normal.
        EXPECT_EQ(button.ButtonState(), c.state);
    }
    // Leaving the button ends its hot state.
    MouseInput(MOUSEEVENTF_MOVE, off);
    EXPECT_EQ(button.ButtonState(), Qel_SkinnedButton::kNormal);
    DestroyWindow(bar);
}

}  // namespace
