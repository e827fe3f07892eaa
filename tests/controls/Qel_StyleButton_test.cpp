// The style button without a screen: its properties and their persistence, the access key,
// the mouse and key handling through its window's messages, and what its paints leave behind.
#include "controls/Qel_StyleButton.h"
#include "controls/StyleButtonDraw.h"
#include "controls/frmFakeToolTip.h"
#include "forms/Form.h"
#include "forms/PropertyBag.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

class Host : public forms::Form {};

// Each test gets a shown 500 x 300 popup form at the screen origin. The buttons are destroyed
// before the form is unloaded.
struct StyleButton : ::testing::Test {
    Host form;
    std::vector<std::unique_ptr<Qel_StyleButton>> buttons;

    void SetUp() override
    {
        forms::FormStyle style;
        style.style = WS_POPUP;
        style.x = style.y = 0;
        style.width = 500;
        style.height = 300;
        ASSERT_TRUE(form.Load(L"Host", style));
        form.Show();
    }
    void TearDown() override
    {
        buttons.clear();
        form.Unload();
        testsupport::DrainQuit();
    }
    // A button read from a bag, as a compiled form builds it (no bag: a newly placed one).
    Qel_StyleButton& Place(const forms::PropertyBag* bag, int x = 10, int y = 10, int w = 75, int h = 23,
                           forms::Window* container = nullptr)
    {
        // Buttons are named rombutton plus their count, so the first is rombutton1. The vector of
        // unique pointers keeps earlier references valid, and a null container means the form.
        buttons.push_back(std::make_unique<Qel_StyleButton>());
        Qel_StyleButton& b = *buttons.back();
        EXPECT_TRUE(b.Create(container ? *container : form, L"rombutton" + std::to_wstring(buttons.size()), x,
                             y, w, h, bag));
        return b;
    }
    Qel_StyleButton& Place(int x = 10, int y = 10)
    {
        // An empty bag differs from no bag: the button is read with the read defaults, so its
        // caption is rombutton rather than its name.
        static const forms::PropertyBag empty;
        return Place(&empty, x, y);
    }
};

// SendMessageW returns only after the button has handled the message, so a press and release run
// to completion before the caller checks the outcome.
void Press(Qel_StyleButton& b, int x, int y, int upX, int upY)
{
    SendMessageW(b.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(b.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(upX), static_cast<WORD>(upY)));
}

// Reads the button's drawing surface through its hDC row by row, so two looks can be compared as
// whole vectors.
std::vector<COLORREF> Pixels(Qel_StyleButton& b)
{
    std::vector<COLORREF> out;
    for (int y = 0; y < b.ScaleHeight(); ++y)
        for (int x = 0; x < b.ScaleWidth(); ++x) out.push_back(GetPixel(b.hDC(), x, y));
    return out;
}

TEST_F(StyleButton, ABagSavedFromOneButtonGivesASecondTheSameLook)
{
    Qel_StyleButton& first = Place();
    first.SetButtonStyle(StyleRoundedScheme);
    first.SetColorScheme(SchemeOlive);
    first.SetCaption(L"&Save");
    first.SetCaptionAlign(0);
    first.SetCaptionEffects(2);
    first.SetDropDownSymbol(6);
    first.SetDropDownSeparator(true);
    first.SetForeColorHover(0x0000FF);
    first.SetMode(1);
    first.SetValue(true);
    first.SetToolTip(L"Saves the settings");
    first.SetToolTipType(1);
    forms::StdFont font = first.Font();
    font.Bold = true;
    first.SetFont(font);
    forms::PropertyBag bag;
    // Only values away from their defaults go into the bag. PictureAlign was never changed, so it
    // is absent, while captioneffects, set to 2, is present.
    first.WriteProperties(bag);
    EXPECT_TRUE(bag.Contains(L"captioneffects"));
    EXPECT_FALSE(bag.Contains(L"PictureAlign"));  // at its default

    // The second button is read from that bag. Its access key s comes from &Save, and equal pixels
    // after both redraw show that nothing of the look was lost.
    Qel_StyleButton& second = Place(&bag, 100, 10);
    EXPECT_EQ(second.ButtonStyle(), StyleRoundedScheme);
    EXPECT_EQ(second.ColorScheme(), SchemeOlive);
    EXPECT_EQ(second.BackColor(), 0xDBEEF3u);
    EXPECT_EQ(second.Caption(), L"&Save");
    EXPECT_EQ(second.AccessKeys(), L"s");
    EXPECT_TRUE(second.Value());
    EXPECT_EQ(second.ToolTip(), L"Saves the settings");
    EXPECT_TRUE(second.Font().Bold);
    first.Redraw();
    second.Redraw();
    EXPECT_EQ(Pixels(first), Pixels(second));
}

TEST_F(StyleButton, DefaultsOfReadingAndWritingDifferWhereTheyShould)
{
    Qel_StyleButton& b = Place();
    EXPECT_EQ(b.ButtonStyle(), StyleFlat);  // the read default
    EXPECT_EQ(b.Caption(), L"rombutton");
    EXPECT_EQ(b.PictureEffectOnDown(), 2);
    EXPECT_EQ(b.MaskColor(), 0xE0E0E0u);
    EXPECT_EQ(b.ForeColor(), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(b.TooltipBackColor(), GetSysColor(COLOR_INFOBK));
    // The first button's name is rombutton1, so this caption matches the write default and is left
    // out of the bag. Reading the bag back then gives the read default, rombutton. CaptionEffects
    // is written even at 0, which the -1 fallback proves.
    b.SetCaption(L"rombutton1");
    forms::PropertyBag bag;
    b.WriteProperties(bag);
    EXPECT_FALSE(bag.Contains(L"Caption"));
    EXPECT_EQ(bag.Read(L"CaptionEffects", std::int32_t{-1}), 0);
    EXPECT_EQ(Place(&bag, 100, 10).Caption(), L"rombutton");
}

TEST_F(StyleButton, ANewlyPlacedButtonIsThemedWithZeroColours)
{
    // With no bag the button is set up as newly placed: its caption is its name, its colours are
    // zero and its font is Tahoma.
    Qel_StyleButton& b = Place(nullptr);
    EXPECT_EQ(b.Caption(), L"rombutton1");
    EXPECT_EQ(b.BackColor(), 0u);
    EXPECT_EQ(b.ForeColorHover(), 0u);
    EXPECT_FALSE(b.ShowFocusRect());
    EXPECT_EQ(b.Font().Name, L"Tahoma");
    // Without visual styles the first paint falls back to the rounded look for good.
    EXPECT_EQ(b.ButtonStyle(), b.Themed() ? StyleThemed : StyleRoundedScheme);
}

TEST_F(StyleButton, StyleAndSchemeSetTheColours)
{
    Qel_StyleButton& b = Place();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::int32_t scheme;
        COLORREF back;
    };
    // The steps run in order on one button, and each builds on the last. A style may reset or keep
    // the scheme. BackColor switches the scheme to 3 on style 2 but leaves it at 0 on style 4.
    // Scheme 3 keeps the custom colour on style 2, while on style 4 it returns the colour to the
    // button face.
    const Step steps[] = {
        {"style 2", [&] { b.SetButtonStyle(2); }, 0, 0xE7EBEC},
        {"scheme 1 on style 2", [&] { b.SetColorScheme(1); }, 1, 0xDBEEF3},
        {"BackColor on style 2", [&] { b.SetBackColor(0x123456); }, 3, 0x123456},
        {"scheme 3 keeps it", [&] { b.SetColorScheme(3); }, 3, 0x123456},
        {"style 9", [&] { b.SetButtonStyle(9); }, 2, 0xE1D6D5},
        {"style 5 keeps the scheme", [&] { b.SetButtonStyle(5); }, 2, StyleButtonDraw::ShadeColor(0xBA9EA0, 0.15f)},
        {"style 4", [&] { b.SetButtonStyle(4); }, 0, face},
        {"BackColor on style 4", [&] { b.SetBackColor(0x00FF00); }, 0, 0x00FF00},
        {"scheme 3 on style 4", [&] { b.SetColorScheme(3); }, 3, face},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(b.ColorScheme(), s.scheme) << s.what;
        EXPECT_EQ(b.BackColor(), s.back) << s.what;
    }
    b.SetButtonStyle(9);
    EXPECT_TRUE(b.ShowFocusRect());
    b.SetButtonStyle(4);
    EXPECT_TRUE(b.PicturePushOnHover());
}

TEST_F(StyleButton, StylesAndSchemesOutOfRangeDrawWithoutReadingBeyondATable)
{
    // Styles 14, -1 and 1000 with scheme 99 lie outside the drawing tables. The paint must leave
    // only the cleared surface, with every pixel in the button-face colour.
    for (std::int32_t style : {14, -1, 1000}) {
        forms::PropertyBag bag;
        bag.Write(L"ButtonStyle", style);
        bag.Write(L"ColorScheme", std::int32_t{99});
        Qel_StyleButton& b = Place(&bag, 10, 100);
        b.Redraw();
        // Only the cleared surface: every pixel has the surface's colour.
        const std::vector<COLORREF> px = Pixels(b);
        EXPECT_EQ(std::count(px.begin(), px.end(), GetSysColor(COLOR_BTNFACE)), static_cast<long>(px.size()))
            << style;
    }
    // A negative scheme on styles 2 and 4 is kept as set and survives repeated redraws.
    for (std::int32_t style : {2, 4}) {
        Qel_StyleButton& b = Place(200, 100);
        b.SetButtonStyle(style);
        b.SetColorScheme(-5);
        for (int state = 0; state < 3; ++state) b.Redraw();
        EXPECT_EQ(b.ColorScheme(), -5);
    }
}

TEST_F(StyleButton, AccessKeyComesFromTheFirstSingleAmpersand)
{
    struct Case {
        const wchar_t* caption;
        const wchar_t* key;
    };
    // && is a literal ampersand and is skipped, so A&&B has no key and A&&B&C gives c. &&&x skips
    // the pair and takes x. A trailing &, as in ab& or & alone, gives none. Keys come back in
    // lower case.
    const Case cases[] = {{L"&Start", L"s"},        {L"A&&B", L""},   {L"A&&B&C", L"c"},
                          {L"Save && Exit", L""},   {L"ab&", L""},    {L"&", L""},
                          {L"&&&x", L"x"},           {L"E&xit", L"x"}};
    Qel_StyleButton& b = Place();
    for (const Case& c : cases) {
        b.SetCaption(c.caption);
        EXPECT_EQ(b.AccessKeys(), c.key) << testing::PrintToString(std::wstring(c.caption));
    }
}

TEST_F(StyleButton, AReleaseOnTheFirstPixelClicksAndOneBesideTheButtonDoesNot)
{
    Qel_StyleButton& b = Place();
    int clicks = 0;
    b.Click = [&] { ++clicks; };
    struct Case {
        int x, y;
        int clicks;
    };
    // For a 75 x 23 button the inside runs from 0 to 74 across and 0 to 22 down. Releases at
    // (0,5), (5,0), (1,1) and (74,22) click, while (75,5) and (5,23), one pixel past the edges, do
    // not.
    const int w = b.ScaleWidth(), h = b.ScaleHeight();
    for (const Case& c : {Case{0, 5, 1}, Case{5, 0, 1}, Case{1, 1, 1}, Case{w, 5, 0}, Case{5, h, 0},
                          Case{w - 1, h - 1, 1}}) {
        clicks = 0;
        Press(b, 5, 5, c.x, c.y);
        EXPECT_EQ(clicks, c.clicks) << c.x << "," << c.y;
        // Outside, the press ends but the look waits for the mouse to move or leave.
        EXPECT_EQ(b.State(), c.clicks ? StateIdle : StatePressed) << c.x << "," << c.y;
    }
    // A right press changes nothing and raises no MouseDown; its release raises MouseUp.
    int downs = 0, ups = 0;
    b.MouseDown = [&](int&, int&, float&, float&) { ++downs; };
    b.MouseUp = [&](int&, int&, float&, float&) { ++ups; };
    // The state is checked between the right press and its release, to show the button never
    // became pressed.
    SendMessageW(b.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(b.State(), StateIdle);
    SendMessageW(b.hWnd(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(ups, 1);
}

TEST_F(StyleButton, OptionButtonsOfOneContainerExcludeEachOther)
{
    Qel_StyleButton& a = Place(10, 10);
    Qel_StyleButton& b = Place(100, 10);
    Qel_StyleButton& c = Place(200, 10);
    Qel_StyleButton& toggle = Place(300, 10);
    Qel_StyleButton& inner = Place(10, 60);
    // elsewhere sits inside the button inner, a different container, so pressing c must not clear
    // it.
    Qel_StyleButton& elsewhere = Place(nullptr, 5, 5, 75, 23, &inner);  // inside another container
    for (Qel_StyleButton* o : {&a, &b, &c, &elsewhere}) o->SetMode(2);
    toggle.SetMode(1);
    toggle.SetValue(true);
    elsewhere.SetValue(true);
    a.SetValue(true);
    // a and b are both set true before the press. The press on c must clear both, whatever
    // SetValue itself left them at.
    b.SetValue(true);
    Press(c, 5, 5, 5, 5);
    EXPECT_FALSE(a.Value());
    EXPECT_FALSE(b.Value());
    EXPECT_TRUE(c.Value());
    EXPECT_TRUE(toggle.Value());
    EXPECT_TRUE(elsewhere.Value());
    // A press on a toggle flips its Value, here from true to false.
    Press(toggle, 5, 5, 5, 5);
    EXPECT_FALSE(toggle.Value());
}

TEST_F(StyleButton, SpaceTogglesAtThePressAndClicksAtTheRelease)
{
    Qel_StyleButton& b = Place();
    b.SetMode(1);
    std::vector<std::string> seen;
    b.Click = [&] { seen.push_back("Click"); };
    b.KeyDown = [&](int& k, int&) { seen.push_back("KeyDown " + std::to_string(k)); };
    b.KeyUp = [&](int& k, int&) { seen.push_back("KeyUp " + std::to_string(k)); };
    b.SetFocus();
    // Space flips a toggle's Value at the press, shows it pressed and captures the mouse. The
    // release then raises Click before KeyUp.
    SendMessageW(b.hWnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(b.Value());
    EXPECT_EQ(b.State(), StatePressed);
    EXPECT_EQ(GetCapture(), b.hWnd());
    SendMessageW(b.hWnd(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"KeyDown 32", "Click", "KeyUp 32"}));

    // Another key during the press cancels it: no Click.
    seen.clear();
    SendMessageW(b.hWnd(), WM_KEYDOWN, VK_SPACE, 0);
    // The second KeyDown, 'A' (65), ends the space press, so the space release raises only KeyUp
    // 32, with no Click before it.
    SendMessageW(b.hWnd(), WM_KEYDOWN, 'A', 0);
    SendMessageW(b.hWnd(), WM_KEYUP, 'A', 0);
    SendMessageW(b.hWnd(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"KeyDown 32", "KeyDown 65", "KeyUp 32"}));

    // Enter clicks, then KeyDown, and leaves a toggle's Value alone.
    seen.clear();
    const bool before = b.Value();
    // Enter raises Click before KeyDown and, unlike space, does not flip the toggle.
    SendMessageW(b.hWnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Click", "KeyDown 13"}));
    EXPECT_EQ(b.Value(), before);
}

TEST_F(StyleButton, AltSpaceRaisesNoKeyDown)
{
    Qel_StyleButton& b = Place();
    int downs = 0;
    b.KeyDown = [&](int&, int&) { ++downs; };
    BYTE keys[256];
    GetKeyboardState(keys);
    // Alt is marked down in the thread's keyboard state, and bit 29 of lParam, the Alt context
    // bit, is set. The state is restored afterwards so later code does not see Alt held.
    keys[VK_MENU] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(b.hWnd(), WM_SYSKEYDOWN, VK_SPACE, 1 << 29);
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(downs, 0);
    EXPECT_EQ(b.State(), StateIdle);
}

TEST_F(StyleButton, TheDefaultPushButtonClicksOnEnterAndAToggleIgnoresIt)
{
    Qel_StyleButton& push = Place(10, 10);
    Qel_StyleButton& toggle = Place(100, 10);
    Qel_StyleButton& focus = Place(200, 10);
    toggle.SetMode(1);
    int pushClicks = 0, toggleClicks = 0;
    push.Click = [&] { ++pushClicks; };
    toggle.Click = [&] { ++toggleClicks; };
    form.SetDefaultButton(&push);
    focus.SetFocus();
    // A focused style button takes Enter itself; the default button gets it from the form.
    EXPECT_TRUE(form.HandleDialogKey(form.hWnd(), WM_KEYDOWN, VK_RETURN));
    EXPECT_EQ(pushClicks, 1);
    form.SetDefaultButton(&toggle);
    // With the toggle as default button, the form still reports Enter as handled, but the toggle
    // neither clicks nor changes.
    EXPECT_TRUE(form.HandleDialogKey(form.hWnd(), WM_KEYDOWN, VK_RETURN));
    EXPECT_EQ(toggleClicks, 0);
    EXPECT_FALSE(toggle.Value());
    // The access key of a toggle flips it and clicks.
    toggle.SetCaption(L"&Toggle");
    // The access key goes as WM_SYSCHAR to the focused button, not to the toggle, yet it flips the
    // toggle and clicks it once.
    SendMessageW(focus.hWnd(), WM_SYSCHAR, L't', 0);
    EXPECT_TRUE(toggle.Value());
    EXPECT_EQ(toggleClicks, 1);
}

TEST_F(StyleButton, SettingsThatLeaveValueOrStateAlone)
{
    Qel_StyleButton& b = Place();
    // In push mode SetValue is ignored. A Value set in toggle mode survives a switch back to mode
    // 0 without changing the state.
    b.SetValue(true);  // a push button has no Value
    EXPECT_FALSE(b.Value());
    b.SetMode(1);
    b.SetValue(true);
    b.SetMode(0);
    EXPECT_TRUE(b.Value());
    EXPECT_EQ(b.State(), StateIdle);

    auto picture = forms::StdPicture::FromIcon(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
    ASSERT_TRUE(picture);
    // A hot picture set with no normal picture becomes the normal picture instead. Clearing the
    // normal picture later clears hot and down too.
    b.SetPictureHot(picture);
    EXPECT_EQ(b.PictureNormal(), picture);
    EXPECT_FALSE(b.PictureHot());
    b.SetPictureHot(picture);
    b.SetPictureDown(picture);
    b.SetPictureNormal(nullptr);
    EXPECT_FALSE(b.PictureHot());
    EXPECT_FALSE(b.PictureDown());
}

TEST_F(StyleButton, ACheckedButtonIsDrawnPressedExceptInStylesZeroAndSix)
{
    Qel_StyleButton& b = Place();
    b.SetMode(1);
    // Value is reset before each style change, so only the style decides whether setting Value
    // forces the pressed state.
    for (std::int32_t style : {3, 0, 6, 9}) {
        b.SetValue(false);
        b.SetButtonStyle(style);
        b.SetValue(true);
        const bool forced = style != 0 && style != 6;
        EXPECT_EQ(b.State() == StatePressed, forced) << style;
    }
}

TEST_F(StyleButton, TheSilverToolbarKeepsTheUsersForeColor)
{
    Qel_StyleButton& b = Place();
    b.SetButtonStyle(StyleToolbarSilver);
    b.SetForeColor(0x00FF00);
    // A pressed paint in the silver toolbar style must not overwrite ForeColor, either in memory
    // or in what WriteProperties saves.
    SendMessageW(b.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));  // a pressed paint
    SendMessageW(b.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(b.ForeColor(), 0x00FF00u);
    forms::PropertyBag bag;
    b.WriteProperties(bag);
    EXPECT_EQ(bag.Read(L"ForeColor", std::int32_t{0}), 0x00FF00);
}

TEST_F(StyleButton, DropDownSymbolSitsAtTheRightEnd)
{
    Qel_StyleButton& b = Place();
    b.SetButtonStyle(StyleFlat);
    b.SetDropDownSymbol(6);
    ASSERT_EQ(b.ScaleWidth(), 75);
    ASSERT_EQ(b.ScaleHeight(), 23);
    const RECT& r = b.SymbolRect();
    // For the 75 x 23 button the symbol takes the right 15 pixels, from x 60 to 75, and runs from
    // y 4 to 20.
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 75);
    EXPECT_EQ(r.bottom, 20);
    // The separator: a darker line at x = 59 and a lighter one at x = 60, from y = 3 to 19.
    b.SetCaption(L"Go");
    b.SetDropDownSymbol(0);
    b.SetDropDownSeparator(true);
    // The face colour is sampled at (7,7), away from the caption and the separator, and the two
    // lines are that colour shaded by -10% and +10%. (59,20) must equal its neighbour (58,20), so
    // the separator ends at y 19.
    const COLORREF face = GetPixel(b.hDC(), 7, 7);
    struct Dot {
        int x, y;
        COLORREF color;
    };
    const COLORREF dark = StyleButtonDraw::ShadeColor(face, -0.1f);
    const COLORREF light = StyleButtonDraw::ShadeColor(face, 0.1f);
    for (const Dot& d : {Dot{59, 3, dark}, Dot{59, 19, dark}, Dot{60, 3, light}, Dot{60, 19, light},
                         Dot{59, 20, GetPixel(b.hDC(), 58, 20)}})
        EXPECT_EQ(GetPixel(b.hDC(), d.x, d.y), d.color) << d.x << "," << d.y;
}

TEST_F(StyleButton, DeactivatingTheParentEndsAPress)
{
    Qel_StyleButton& b = Place();
    SendMessageW(b.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(b.State(), StatePressed);
    // Deactivating the form ends the mouse press, so a later space release must not click.
    SendMessageW(form.hWnd(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(b.State(), StateIdle);
    int clicks = 0;
    b.Click = [&] { ++clicks; };
    SendMessageW(b.hWnd(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(clicks, 0);
}

}  // namespace

namespace {

// What the open popup menu showed, read from inside its modal loop before it is closed.
struct OpenMenu {
    RECT rect{};
    // GetMenuDefaultItem returns -1 when no item is the default, so this start value also reads as
    // no default.
    UINT defaultId = static_cast<UINT>(-1);
    std::wstring defaultText;
    bool seen = false;
};
// A global because the timer callback receives no pointer to the test.
OpenMenu g_openMenu;

// Runs on a thread timer while the press's menu loop blocks SendMessageW; #32768 is the system
// class of popup menu windows. It waits until the menu is visible, reads its screen rectangle and
// default item through MN_GETHMENU, then closes it with EndMenu.
void CALLBACK CloseMenu(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND menuWindow = FindWindowW(L"#32768", nullptr);
    if (!menuWindow || !IsWindowVisible(menuWindow)) return;
    KillTimer(nullptr, id);
    g_openMenu.seen = true;
    GetWindowRect(menuWindow, &g_openMenu.rect);
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    g_openMenu.defaultId = GetMenuDefaultItem(menu, FALSE, 0);
    wchar_t text[64] = {};
    GetMenuStringW(menu, g_openMenu.defaultId, text, 64, MF_BYCOMMAND);
    g_openMenu.defaultText = text;
    EndMenu();
}

TEST_F(StyleButton, APressOpensTheMenuWhereAlignSaysWithItsDefaultItemInBold)
{
    Qel_StyleButton& b = Place(nullptr, 200, 150, 75, 23);
    b.SetButtonStyle(StyleFlat);
    forms::MenuItem menu(L"mnuButton");
    menu.Add(L"Open");
    forms::MenuItem& quit = menu.Add(L"Quit");
    int downs = 0;
    b.MouseDown = [&](int&, int&, float&, float&) { ++downs; };
    b.SetPopupMenu(&menu, 6, 0x0, &quit);  // above the button's right end
    g_openMenu = {};
    SetCursorPos(2, 2);  // away from the button, so closing the menu returns it to idle
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, CloseMenu);
    // The press blocks here until CloseMenu ends the menu. The timer is killed afterwards in case
    // the menu never appeared.
    SendMessageW(b.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_openMenu.seen);
    EXPECT_EQ(g_openMenu.defaultText, L"Quit");
    RECT button{};
    GetWindowRect(b.hWnd(), &button);
    // Align 6 with flags 0 puts the menu's left edge on the button's right edge and its bottom on
    // the button's top.
    EXPECT_EQ(g_openMenu.rect.left, button.right);
    EXPECT_EQ(g_openMenu.rect.bottom, button.top);
    EXPECT_EQ(downs, 0);  // with a menu attached the press raises no MouseDown
    EXPECT_EQ(b.State(), StateIdle);
    SendMessageW(b.hWnd(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(b.State(), StateIdle);
    b.UnsetPopupMenu();
}

TEST_F(StyleButton, DisablingTheButtonHidesAVisibleBalloon)
{
    Qel_StyleButton& b = Place();
    frmFakeToolTip& balloon = frmFakeToolTip::DefaultInstance();
    balloon.TextSet(L"Blinking");
    balloon.ShowTip(300, 300);
    ASSERT_TRUE(balloon.Visible());
    // Blink is switched on before disabling, so SetEnabled(false) must hide the balloon shown by
    // the default instance.
    b.SetBlink(true);
    b.SetEnabled(false);
    EXPECT_FALSE(balloon.Visible());
}

}  // namespace

namespace {

int CentreX(const RECT& r)
{
    return (r.left + r.right) / 2;
}

TEST_F(StyleButton, APictureShowsFromTheNextPaintAndMovesTheCaption)
{
    Qel_StyleButton& b = Place(nullptr, 10, 10, 160, 48);
    b.SetButtonStyle(StyleFlat);
    b.SetCaption(L"Go");
    const COLORREF before = GetPixel(b.hDC(), 80, 24);
    b.picLocation(L"PICTURE", L"CUSTOM");  // a 32 x 32 picture
    // The centre pixel (80,24) of the 160 x 48 button is unchanged right after loading.
    EXPECT_EQ(GetPixel(b.hDC(), 80, 24), before);
    // Centred caption: 16 pixels right of the centre beside the picture, at the centre above
    // or below it (PictureNormal not set, so the caption is not moved out of the way).
    for (std::int32_t align = 0; align <= 8; ++align) {
        b.SetPictureAlign(align);
        b.Redraw();
        // For align 2 the expected centre is 96, and for align 7 it is 80. The one-pixel tolerance
        // covers rounding of the caption's centre.
        const int expected = 80 + (align <= 4 ? 16 : 0);
        EXPECT_NEAR(CentreX(b.CaptionRect()), expected, 1) << align;
    }
}

TEST_F(StyleButton, ABlinkingPictureAlternatesColourAndGreyAndADisabledOneStaysGrey)
{
    Qel_StyleButton& b = Place(nullptr, 10, 10, 160, 48);
    b.SetButtonStyle(StyleFlat);
    b.SetCaption(L" ");
    b.picLocation(L"PICTURE", L"CUSTOM");
    b.SetPictureAlign(4);  // centred: (64, 8) to (96, 40)
    // look repaints and samples every third pixel from (66,10) to (93,37), a 10 x 10 grid inside
    // the centred picture.
    auto look = [&] {
        b.Redraw();
        std::vector<COLORREF> px;
        for (int y = 10; y < 38; y += 3)
            for (int x = 66; x < 94; x += 3) px.push_back(GetPixel(b.hDC(), x, y));
        return px;
    };
    // A sample counts as grey when its red, green and blue lie within 2 of each other.
    auto grey = [](const std::vector<COLORREF>& px) {
        return std::all_of(px.begin(), px.end(), [](COLORREF c) {
            return std::abs(GetRValue(c) - GetGValue(c)) <= 2 && std::abs(GetGValue(c) - GetBValue(c)) <= 2;
        });
    };
    b.SetBlink(true);
    b.SetEnabled(true);
    // Each paint flips the look, whichever it started from.
    const auto first = look(), second = look(), third = look();
    // Which look comes first is not fixed, so the test asks only that successive paints differ and
    // that every second paint repeats.
    EXPECT_NE(grey(first), grey(second));
    EXPECT_EQ(first, third);
    // When disabled, two paints in a row both stay grey, so blinking no longer alternates.
    b.SetEnabled(false);
    EXPECT_TRUE(grey(look()));
    EXPECT_TRUE(grey(look()));
}

}  // namespace

namespace {

TEST_F(StyleButton, TheThemedFaceShowsTheDefaultLookOnlyWhileTheFormIsActive)
{
    forms::PropertyBag bag;
    bag.Write(L"ButtonStyle", std::int32_t{StyleThemed});
    // An empty caption leaves only the face to compare. Both buttons are read from the same bag,
    // so they differ only in which one is the default.
    bag.Write(L"Caption", std::wstring());
    Qel_StyleButton& plain = Place(&bag, 10, 10, 75, 23);
    Qel_StyleButton& chosen = Place(&bag, 100, 10, 75, 23);
    // Without visual styles the themed look cannot be shown, so the test is skipped.
    if (!chosen.Themed()) GTEST_SKIP() << "no visual styles";
    form.SetDefaultButton(&chosen);
    SendMessageW(form.hWnd(), WM_ACTIVATE, WA_ACTIVE, 0);
    const auto normal = Pixels(plain);
    const auto defaulted = Pixels(chosen);
    EXPECT_NE(defaulted, normal);
    // While the form is inactive the default button looks like the plain one. Once disabled, it
    // differs again.
    SendMessageW(form.hWnd(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(Pixels(chosen), normal);
    chosen.SetEnabled(false);
    EXPECT_NE(Pixels(chosen), normal);
}

}  // namespace

namespace {

TEST_F(StyleButton, PushOnHoverRaisesThePictureWhenHotAndThenNoShadowIsDrawn)
{
    Qel_StyleButton& b = Place(nullptr, 10, 10, 160, 48);
    b.SetButtonStyle(StyleFlat);
    b.SetCaption(L"");
    b.picLocation(L"PICTURE", L"CUSTOM");
    // look sets the two picture options and paints one state directly through ShowLook, so each
    // look depends only on its arguments.
    auto look = [&](std::int32_t state, bool push, bool shadow) {
        b.SetPicturePushOnHover(push);
        b.SetPictureShadow(shadow);
        b.ShowLook(state, false);
        return Pixels(b);
    };
    // Push on hover moves the picture only in the hot state. The shadow changes the idle look but
    // is not drawn on a pushed hot picture.
    EXPECT_NE(look(StateHot, true, false), look(StateHot, false, false));
    EXPECT_EQ(look(StatePressed, true, false), look(StatePressed, false, false));
    EXPECT_NE(look(StateIdle, false, true), look(StateIdle, false, false));
    EXPECT_EQ(look(StateHot, true, true), look(StateHot, true, false));
}

}  // namespace
