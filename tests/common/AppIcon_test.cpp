/*
 * Checks SetIcon and the extended-style helpers on real windows whose procedure records each
 * WM_SETICON in arrival order. Each check clears the record and makes one call, so the expected
 * list fixes the rule: with true the top owner gets each icon size just before the window, big
 * before small; with false only the window gets them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/AppIcon.h"
#include "common/user32.h"
#include "tests/support/TestSupport.h"

namespace {

// Which window got which WM_SETICON, in order.
std::vector<std::pair<HWND, WPARAM>> g_setIcon;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SETICON)
        g_setIcon.emplace_back(hwnd, wParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(HWND owner)
{
    return testsupport::MakeTestWindow(L"CommonIconTestWindow", RecordingProc, owner);
}

TEST(SetIcon, TopOwnerFirstThenTheWindowBigThenSmall)
{
    HWND top = MakeWindow(nullptr);
    // Three levels, so the middle owner must get nothing: only the top of the chain counts.
    HWND middle = MakeWindow(top);
    HWND window = MakeWindow(middle);

    g_setIcon.clear();
    SetIcon(window, L"AAA", true);
    const std::vector<std::pair<HWND, WPARAM>> expected = {
        {top, ICON_BIG}, {window, ICON_BIG}, {top, ICON_SMALL}, {window, ICON_SMALL}};
    EXPECT_EQ(g_setIcon, expected);

    g_setIcon.clear();
    SetIcon(window, L"AAA", false);
    EXPECT_EQ(g_setIcon, (std::vector<std::pair<HWND, WPARAM>>{{window, ICON_BIG}, {window, ICON_SMALL}}));

    g_setIcon.clear();
    SetIcon(top, L"AAA", true);  // a window without owner is its own top owner
    // Both sizes reach top twice, once as top owner and once as the window.
    EXPECT_EQ(g_setIcon.size(), 4u);

    DestroyWindow(window);
    DestroyWindow(middle);
    DestroyWindow(top);
}

TEST(WindowExStyle, SetReturnsThePreviousStyle)
{
    HWND window = MakeWindow(nullptr);
    const LONG before = GetWindowExStyle(window);
    EXPECT_EQ(SetWindowExStyle(window, before | WS_EX_TOOLWINDOW), before);
    EXPECT_TRUE(GetWindowExStyle(window) & WS_EX_TOOLWINDOW);
    DestroyWindow(window);
}

} // namespace
