// The style button under real input on a shown form: hover and leaving, clicks inside and
// outside, the space bar, option groups, Tab and the tooltip window; and the gallery's picture.
#include "controls/Qel_StyleButton.h"
#include "forms/Form.h"
#include "forms/PropertyBag.h"
#include "tests/support/KeyInput.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Host : public forms::Form {};

// Absolute SendInput coordinates run from 0 to 65535 across the primary screen, so each pixel is
// scaled by 65535 over the last pixel index and rounded. On a screen 1920 wide, x 959 becomes
// 32750.
void MoveTo(POINT screen)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(screen.x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    in.mi.dy = static_cast<LONG>(screen.y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
}

// Sends only the button flag with no position, so the press or release happens wherever the last
// MoveTo left the pointer.
void Button(DWORD flag)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flag;
    SendInput(1, &in, sizeof(in));
}

struct OnScreen : ::testing::Test {
    Host form;
    std::vector<std::unique_ptr<Qel_StyleButton>> buttons;

    // The form is brought to the foreground and given 200 ms of message pumping, so it is shown
    // and gets the synthetic keys before any test sends input.
    void SetUp() override
    {
        forms::FormStyle style;
        style.style = WS_POPUP | WS_BORDER;
        style.x = 200;
        style.y = 200;
        style.width = 420;
        style.height = 160;
        ASSERT_TRUE(form.Load(L"Buttons", style));
        form.Show();
        SetForegroundWindow(form.hWnd());
        testsupport::PumpFor(200);
    }
    void TearDown() override
    {
        // The pointer is moved to the screen's corner, off the form, and the move is pumped before
        // the buttons are destroyed.
        MoveTo({5, 5});
        testsupport::PumpFor(100);
        buttons.clear();
        form.Unload();
        testsupport::DrainQuit();
    }
    // Each button gets the given mode, the rounded scheme style and a tooltip. The returned
    // reference stays valid as more buttons are added because the vector holds pointers, not the
    // buttons themselves.
    Qel_StyleButton& Place(int x, int y, std::int32_t mode = 0)
    {
        forms::PropertyBag bag;
        bag.Write(L"Mode", mode);
        bag.Write(L"ButtonStyle", std::int32_t{StyleRoundedScheme});
        bag.Write(L"ToolTip", std::wstring(L"A tip of the button"));
        buttons.push_back(std::make_unique<Qel_StyleButton>());
        EXPECT_TRUE(buttons.back()->Create(form, L"cmd", x, y, 90, 26, &bag,
                                           static_cast<int>(buttons.size())));
        testsupport::PumpFor(50);
        return *buttons.back();
    }
    static POINT Centre(const Qel_StyleButton& b)
    {
        RECT r;
        GetWindowRect(b.hWnd(), &r);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Pumps after every step, so the button sees the press, the drag to up and the release as
    // separate messages, in that order.
    void ClickAt(POINT down, POINT up)
    {
        MoveTo(down);
        testsupport::PumpFor(60);
        Button(MOUSEEVENTF_LEFTDOWN);
        testsupport::PumpFor(60);
        MoveTo(up);
        testsupport::PumpFor(60);
        Button(MOUSEEVENTF_LEFTUP);
        testsupport::PumpFor(100);
    }
};

TEST_F(OnScreen, HoverMakesTheButtonHotAndLeavingEndsIt)
{
    Qel_StyleButton& b = Place(20, 20);
    int enters = 0, leaves = 0;
    b.MouseEnter = [&] { ++enters; };
    b.MouseLeave = [&] { ++leaves; };
    MoveTo(Centre(b));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return b.State() == StateHot; }, 2000));
    EXPECT_GT(enters, 0);
    // 80 pixels below the centre is well outside the button, which is 26 pixels high, so the
    // button must go idle and raise MouseLeave.
    MoveTo({Centre(b).x, Centre(b).y + 80});
    EXPECT_TRUE(testsupport::PumpUntil([&] { return b.State() == StateIdle; }, 2000));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return leaves > 0; }, 2000));
}

TEST_F(OnScreen, PressAndReleaseInsideClicksAndOutsideDoesNot)
{
    Qel_StyleButton& b = Place(20, 20);
    int clicks = 0;
    b.Click = [&] { ++clicks; };
    const POINT c = Centre(b);
    // A release 10 pixels to the right stays within the 90-pixel button and clicks. One 90 pixels
    // below does not click and leaves the button idle.
    ClickAt(c, {c.x + 10, c.y});
    EXPECT_EQ(clicks, 1);
    ClickAt(c, {c.x, c.y + 90});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b.State(), StateIdle);
}

TEST_F(OnScreen, SpaceTogglesAndOptionsExcludeEachOther)
{
    // Mode 1 makes a toggle and mode 2 makes option buttons. Pressing b must clear a, pressing c
    // must clear b, and the toggle, being outside the group, keeps its Value.
    Qel_StyleButton& toggle = Place(20, 20, 1);
    Qel_StyleButton& a = Place(20, 70, 2);
    Qel_StyleButton& b = Place(130, 70, 2);
    Qel_StyleButton& c = Place(240, 70, 2);
    toggle.SetFocus();
    testsupport::PumpFor(50);
    int clicks = 0;
    toggle.Click = [&] { ++clicks; };
    testsupport::TapKey(VK_SPACE);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return clicks == 1; }, 2000));
    EXPECT_TRUE(toggle.Value());

    ClickAt(Centre(a), Centre(a));
    ClickAt(Centre(b), Centre(b));
    EXPECT_FALSE(a.Value());
    EXPECT_TRUE(b.Value());
    ClickAt(Centre(c), Centre(c));
    EXPECT_FALSE(b.Value());
    EXPECT_TRUE(c.Value());
    EXPECT_TRUE(toggle.Value());
}

TEST_F(OnScreen, TabMovesTheFocus)
{
    Qel_StyleButton& first = Place(20, 20);
    Qel_StyleButton& second = Place(130, 20);
    first.SetFocus();
    testsupport::PumpFor(50);
    ASSERT_EQ(GetFocus(), first.hWnd());
    // With only two buttons, the second Tab wraps the focus back to the first.
    testsupport::TapKey(VK_TAB);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return GetFocus() == second.hWnd(); }, 2000));
    testsupport::TapKey(VK_TAB);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return GetFocus() == first.hWnd(); }, 2000));
}

TEST_F(OnScreen, TheTooltipWindowAppearsAfterHovering)
{
    Qel_StyleButton& b = Place(20, 20);
    const POINT c = Centre(b);
    MoveTo(c);
    testsupport::PumpFor(50);
    MoveTo({c.x + 2, c.y + 1});
    ASSERT_TRUE(testsupport::PumpUntil([&] { return b.ToolTipWnd() != nullptr; }, 2000));
    // The tip shows once the mouse has rested over the button for the hover delay.
    const bool shown = testsupport::PumpUntil([&] { return IsWindowVisible(b.ToolTipWnd()) != FALSE; }, 4000);
    EXPECT_TRUE(shown);
    wchar_t cls[64] = {};
    GetClassNameW(b.ToolTipWnd(), cls, 64);
    // tooltips_class32 is the common controls' tooltip class, so the tip is a real tooltip window.
    EXPECT_STREQ(cls, L"tooltips_class32");
}

TEST(Gallery, SavesItsPictureAndExitsZero)
{
    const std::wstring file = testsupport::ArtifactPath(L"gallery.png");
    // Deleting the file first keeps a picture from an earlier run from passing the size check
    // below.
    DeleteFileW(file.c_str());
    const testsupport::Process gallery = testsupport::StartBeside(L"controls_gallery.exe", L"--shot \"" + file + L"\"");
    ASSERT_TRUE(gallery.handle);
    ASSERT_EQ(WaitForSingleObject(gallery.handle.get(), 120000), WAIT_OBJECT_0);
    // 99 is preset so that a failed GetExitCodeProcess cannot look like a zero exit. The wait
    // above allows two minutes.
    DWORD code = 99;
    GetExitCodeProcess(gallery.handle.get(), &code);
    EXPECT_EQ(code, 0u);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 1000u);
}

}  // namespace
