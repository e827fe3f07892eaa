// The real settings program on the screen: its layout measured from its windows, its size
// kept through minimise and restore, and a screenshot saved for the eye
// (build/artifacts/settings.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/support/Screenshot.h"
#include "tests/support/TestSupport.h"

namespace {

// The child windows by their names (the user controls carry them as window text), each list
// sorted from the top down, in client coordinates of the settings window.
std::map<std::wstring, std::vector<RECT>> ChildPlaces(HWND window)
{
    // The callback is a captureless lambda, so the parent and the result map reach it through the
    // LPARAM.
    struct Walk {
        HWND window;
        std::map<std::wstring, std::vector<RECT>> places;
    } walk{window, {}};
    EnumChildWindows(
        window,
        [](HWND child, LPARAM lParam) -> BOOL {
            auto* w = reinterpret_cast<Walk*>(lParam);
            // EnumChildWindows also visits the windows inside the user controls. Only the window's
            // direct children are kept.
            if (GetParent(child) != w->window)
                return TRUE;
            wchar_t text[128] = {};
            GetWindowTextW(child, text, 128);
            RECT r{};
            GetWindowRect(child, &r);
            // The RECT is read as its two corner POINTs and mapped from screen to the window's
            // client coordinates.
            MapWindowPoints(HWND_DESKTOP, w->window, reinterpret_cast<POINT*>(&r), 2);
            // Controls that share a name collect under one key, such as the four deskName boxes
            // and the six Rec buttons.
            w->places[text].push_back(r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    // After sorting, index i is the i-th control of that name counted from the top.
    for (auto& [name, list] : walk.places)
        std::sort(list.begin(), list.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    return walk.places;
}

class SettingsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts the program beside the test with the argument 1, then waits up to 20 s for its
        // visible window with this caption.
        settings_ = testsupport::StartBeside(L"Cendrel-Velmora2.exe", L"1");
        ASSERT_TRUE(settings_.handle);
        ASSERT_TRUE(testsupport::PumpUntil(
            [&] { return (window_ = testsupport::FindVisibleWindow(settings_.id, L"Cendrel - Velmora2")) != nullptr; },
            20000));
    }
    void TearDown() override
    {
        if (window_)
            PostMessageW(window_, WM_CLOSE, 0, 0);
        // The wait's result is taken before EndProcess forces an end, so the expectation tests
        // whether closing the window ended the program.
        const DWORD waited = WaitForSingleObject(settings_.handle.get(), 10000);
        testsupport::EndProcess(settings_.handle);
        EXPECT_EQ(waited, WAIT_OBJECT_0) << "closing the window ends the program";
    }

    testsupport::Process settings_;
    HWND window_ = nullptr;
};

TEST_F(SettingsOnScreen, LayoutSizeAndLook)
{
    // Pumps messages for 1.5 s so that every control has painted before it is measured.
    testsupport::PumpFor(1500);  // let every control paint
    auto places = ChildPlaces(window_);
    const auto& names = places[L"deskName"];
    const auto& keys = places[L"Rec"];
    ASSERT_EQ(names.size(), 4u);
    ASSERT_EQ(keys.size(), 6u);
    ASSERT_EQ(places[L"Apply"].size(), 1u);
    ASSERT_EQ(places[L"AppExit"].size(), 1u);
    ASSERT_EQ(places[L"cmdStart"].size(), 1u);
    ASSERT_EQ(places[L"cmdStop"].size(), 1u);

    // Every vertical place is checked relative to the measured box height H rather than to a fixed
    // number. With H = 20, for example, the boxes' tops are 170, 196, 222 and 248.
    const int H = names[0].bottom - names[0].top;
    EXPECT_GT(H, 8);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(names[i].left, 100);
        EXPECT_EQ(names[i].right - names[i].left, 180);
        EXPECT_EQ(names[i].top, 170 + i * (H + 6));
        EXPECT_EQ(names[i].bottom - names[i].top, H);
        // Each key button sits 20 pixels right of its box. It starts 2 pixels higher and is 4
        // pixels taller, which centres it on the box.
        EXPECT_EQ(keys[i].left, names[i].right + 20);
        EXPECT_EQ(keys[i].top, names[i].top - 2);
        EXPECT_EQ(keys[i].bottom - keys[i].top, H + 4);
        EXPECT_EQ(keys[i].right - keys[i].left, 170);
    }
    // The last two key buttons sit below the four box rows, 20 pixels under the fourth and then 10
    // pixels apart.
    EXPECT_EQ(keys[4].top, keys[3].bottom + 20);
    EXPECT_EQ(keys[5].top, keys[4].bottom + 10);
    for (int i = 4; i < 6; ++i) {
        EXPECT_EQ(keys[i].left, keys[3].left);
        EXPECT_EQ(keys[i].bottom - keys[i].top, H + 4);
    }
    const RECT apply = places[L"Apply"][0];
    const RECT exit = places[L"AppExit"][0];
    EXPECT_EQ(apply.top, keys[5].bottom + 30);
    EXPECT_EQ(apply.left, 101);
    EXPECT_EQ(apply.right - apply.left, 147);
    EXPECT_EQ(apply.bottom - apply.top, 30);
    EXPECT_EQ(exit.left, 263);
    EXPECT_EQ(exit.top, apply.top);
    EXPECT_EQ(exit.right - exit.left, 147);
    const RECT start = places[L"cmdStart"][0];
    const RECT stop = places[L"cmdStop"][0];
    EXPECT_EQ(start.left, 72);
    EXPECT_EQ(start.top, 49);
    EXPECT_EQ(start.right - start.left, 173);
    EXPECT_EQ(start.bottom - start.top, 32);
    EXPECT_EQ(stop.left, 266);
    EXPECT_EQ(stop.top, start.top);
    EXPECT_EQ(stop.right - stop.left, 173);

    RECT outer{};
    GetWindowRect(window_, &outer);
    // At 96 DPI there are 15 twips per pixel, so the expected width is 7710 / 15 = 514 pixels.
    const int twipsPerPixel = 1440 / 96;
    EXPECT_EQ(outer.right - outer.left, 7710 / twipsPerPixel);
    EXPECT_EQ(outer.bottom - outer.top, apply.bottom + 50);

    // Captures only the window's screen rectangle, for inspection.
    EXPECT_FALSE(testsupport::SaveScreenshot(L"settings.png", &outer).empty());

    // Minimised and restored: the same fixed size again.
    ShowWindow(window_, SW_MINIMIZE);
    testsupport::PumpFor(300);
    ShowWindow(window_, SW_RESTORE);
    // The restore is awaited before the size is read again, because a minimised window reports a
    // different rectangle.
    testsupport::PumpUntil([&] { return !IsIconic(window_); }, 3000);
    testsupport::PumpFor(300);
    RECT again{};
    GetWindowRect(window_, &again);
    EXPECT_EQ(again.right - again.left, outer.right - outer.left);
    EXPECT_EQ(again.bottom - again.top, outer.bottom - outer.top);
}

}  // namespace
