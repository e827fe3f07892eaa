/*
 * Drives Qel_InputBox, a box that wraps a single-line Edit child window, on a shown form. Create
 * places the box, and Init builds or rebuilds the edit window. Text, read-only state, border, key
 * callbacks and accelerator handling all act on that edit window, so before Init there is nothing
 * for them to act on. Each test gets a fresh form and box from the fixture, and TearDown unloads
 * the form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CompDefaultPrefs.h"
#include "forms/Form.h"
#include "settings/controls/Qel_InputBox.h"

namespace {

class InputBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(form.Load(L"form"));
        form.Show();
        // The requested height of 50 is only a starting size; the first test shows that Init
        // replaces it with a height taken from the font.
        ASSERT_TRUE(box.Create(form, L"deskName", 10, 20, 180, 50));
    }
    void TearDown() override { form.Unload(); }

    forms::Form form;
    Qel_InputBox box;
};

TEST_F(InputBoxTest, InitMakesOneLineEditWindow)
{
    EXPECT_EQ(box.EditWindow(), nullptr);
    EXPECT_EQ(box.Methods.TextGet(), L"") << "no edit window yet";
    box.Methods.TextSet(L"lost");
    box.Init();
    const HWND edit = box.EditWindow();
    ASSERT_TRUE(edit);
    EXPECT_EQ(GetParent(edit), box.hWnd());
    wchar_t cls[16] = {};
    GetClassNameW(edit, cls, 16);
    EXPECT_STREQ(cls, L"Edit");
    const LONG style = GetWindowLongW(edit, GWL_STYLE);
    // Every bit of this mask must be set on the edit window; read-only, which the mask leaves out,
    // is checked on its own.
    EXPECT_EQ(style & 0x56010080, 0x56010080);
    EXPECT_EQ(style & ES_READONLY, 0);
    EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)), GetDefaultFontHandle(4));

    HDC dc = GetDC(box.hWnd());
    // The box's height must equal the height of default font 4 in the box's DC plus 4 pixels,
    // while its width keeps the 180 given to Create.
    const int height = GetDefaultFontHeight(4, dc) + 4;
    ReleaseDC(box.hWnd(), dc);
    const RECT r = box.Bounds();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right - r.left, 180);
    EXPECT_EQ(r.bottom - r.top, height);
    RECT er{};
    GetWindowRect(edit, &er);
    // The edit window fills the box exactly, at both the width and the font-derived height.
    EXPECT_EQ(er.right - er.left, 180);
    EXPECT_EQ(er.bottom - er.top, height);
}

TEST_F(InputBoxTest, TextComesBackWithItsTerminator)
{
    box.Init();
    // An empty box comes back as an empty string with no terminator, unlike the non-empty cases
    // below.
    EXPECT_EQ(box.Methods.TextGet(), L"");
    box.Methods.TextSet(L"abc");
    EXPECT_EQ(box.Methods.TextGet(), std::wstring(L"abc\0", 4));
    box.Methods.TextSet(std::wstring(L"Work\0", 5));  // a name as the registry gives it
    // Text that already ends in a NUL does not get a second one, so a name read from the registry
    // round-trips unchanged.
    EXPECT_EQ(box.Methods.TextGet(), std::wstring(L"Work\0", 5));
    box.Methods.TextSet(L"\u0416\u4e2d");
    // Two UTF-16 units plus the terminator give a length of 3.
    EXPECT_EQ(box.Methods.TextGet(), std::wstring(L"\u0416\u4e2d\0", 3));
}

TEST_F(InputBoxTest, ReadOnlyAndBorderFollowTheirRules)
{
    box.Behavior.SetReadOnly(true);
    box.View.SetBorder(false);
    EXPECT_TRUE(box.Behavior.ReadOnly());
    box.Init();
    HWND edit = box.EditWindow();
    // Both settings were made before Init, so the edit window was created with them.
    EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    box.Behavior.SetReadOnly(false);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(box.Behavior.ReadOnly()) << "answered from the window";

    box.View.SetBorder(true);
    EXPECT_FALSE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << "only the next Init uses it";
    box.Methods.TextSet(L"old");
    box.Init();
    // Init destroys the existing edit window before it creates the new one, and the text set just
    // before does not carry over.
    EXPECT_FALSE(IsWindow(edit)) << "the first edit window is gone";
    edit = box.EditWindow();
    EXPECT_TRUE(GetWindowLongW(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_EQ(box.Methods.TextGet(), L"") << "a fresh, empty box";
}

TEST_F(InputBoxTest, KeyEventsLeaveEnterToKeyEnter)
{
    box.Init();
    std::vector<std::wstring> seen;
    box.KeyDown = [&](std::int16_t k, std::int16_t) { seen.push_back(L"down " + std::to_wstring(k)); };
    box.KeyUp = [&](std::int16_t k, std::int16_t) { seen.push_back(L"up " + std::to_wstring(k)); };
    box.KeyPress = [&](std::int16_t k) { seen.push_back(L"press " + std::to_wstring(k)); };
    box.KeyEnter = [&] { seen.push_back(L"enter"); };
    const HWND edit = box.EditWindow();
    SendMessageW(edit, WM_KEYDOWN, 'A', 0);
    SendMessageW(edit, WM_CHAR, 'a', 0);
    SendMessageW(edit, WM_KEYUP, 'A', 0);
    // Return produces only KeyEnter: neither its key-down nor its key-up reaches KeyDown or KeyUp.
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    const std::vector<std::wstring> expected = {L"down 65", L"press 97", L"up 65", L"enter"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(box.Methods.TextGet(), std::wstring(L"a\0", 2)) << "the edit window acted first";
}

TEST_F(InputBoxTest, TheBoxTakesTheKeysAFormWouldUse)
{
    MSG before{nullptr, WM_KEYDOWN, VK_LEFT, 0, 0, {}};
    // TranslateAccel answers 0 when the box takes a key and 1 when it leaves the key to the form.
    EXPECT_EQ(box.TranslateAccel(before), 1) << "no edit window: not handled";
    box.Init();
    box.Methods.TextSet(L"abc");
    // The caret sits at the end of "abc", so moving it to 0 can only come from the Left or Home
    // messages in the cases below.
    SendMessageW(box.EditWindow(), EM_SETSEL, 3, 3);
    struct Case {
        UINT message;
        WPARAM key;
        int answer;
    };
    // Navigation, Escape and Return key-downs are taken, and so is a Left key-up; Tab, letters,
    // function keys, system keys and non-key messages are left to the form.
    const Case cases[] = {
        {WM_KEYDOWN, VK_LEFT, 0}, {WM_KEYDOWN, VK_HOME, 0},   {WM_KEYDOWN, VK_ESCAPE, 0}, {WM_KEYDOWN, VK_RETURN, 0},
        {WM_KEYUP, VK_LEFT, 0},   {WM_KEYDOWN, VK_TAB, 1},    {WM_KEYDOWN, 'A', 1},       {WM_KEYDOWN, VK_F1, 1},
        {WM_SYSKEYDOWN, VK_LEFT, 1}, {WM_MOUSEMOVE, VK_LEFT, 1},
    };
    for (const Case& c : cases) {
        MSG m{box.EditWindow(), c.message, c.key, 0, 0, {}};
        EXPECT_EQ(box.TranslateAccel(m), c.answer) << c.message << " " << c.key;
    }
    DWORD start = 0, end = 0;
    SendMessageW(box.EditWindow(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u) << "Left and Home reached the edit window";
}

}  // namespace
