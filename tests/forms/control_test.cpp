// User controls of the forms runtime: life cycle, property bag, mouse and dialog keys, the
// persistent surface, modal forms and destruction from inside a handler.
#include "common/NumberedError.h"
#include "forms/Control.h"
#include "forms/DoEvents.h"
#include "forms/Form.h"
#include "forms/PropertyBag.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testsupport::DrainQuit;

// Records the runtime's events in order.
class Probe : public forms::Control {
public:
    // Every handler below appends its name here in call order, so a test can compare the whole
    // sequence or look only at its last entry.
    std::vector<std::wstring> events;
    // Read from the bag under "caption", with "none" when absent, and written back under
    // "Caption"; the two spellings meet only because bag names ignore case.
    std::wstring readCaption;
    // Returned by WantedKeys to the form; with arrows and characters only, Enter and Escape stay
    // with the form's default and cancel buttons, and a test can change it to keep them.
    UINT wanted = DLGC_WANTARROWS | DLGC_WANTCHARS;
    // Runs after Click has been recorded, so a test can act from inside the click handler while
    // the runtime is still in it.
    std::function<void()> onClick;

    void Say(const std::wstring& what) { events.push_back(what); }

protected:
    void UserControl_InitProperties() override { Say(L"InitProperties"); }
    void UserControl_ReadProperties(const forms::PropertyBag& bag) override
    {
        Say(L"ReadProperties");
        readCaption = bag.Read(L"caption", L"none");
    }
    void UserControl_WriteProperties(forms::PropertyBag& bag) override
    {
        // With "none" as the default, a caption that was never read is not stored at all, by the
        // rule the first PropertyBag test checks.
        bag.Write(L"Caption", readCaption, std::wstring(L"none"));
    }
    void UserControl_Resize() override { Say(L"Resize"); }
    void UserControl_Show() override { Say(L"Show"); }
    void UserControl_MouseDown(int& b, int&, float& x, float& y) override
    {
        // Coordinates are cut to whole numbers, so a left-button press at (5, 5) reads "MouseDown
        // 1 5,5".
        Say(L"MouseDown " + std::to_wstring(b) + L" " + std::to_wstring(int(x)) + L"," + std::to_wstring(int(y)));
    }
    void UserControl_MouseUp(int& b, int&, float& x, float& y) override
    {
        Say(L"MouseUp " + std::to_wstring(b) + L" " + std::to_wstring(int(x)) + L"," + std::to_wstring(int(y)));
    }
    void UserControl_Click() override
    {
        Say(L"Click");
        if (onClick) onClick();
    }
    void UserControl_DblClick() override { Say(L"DblClick"); }
    void UserControl_KeyDown(int& key, int&) override { Say(L"KeyDown " + std::to_wstring(key)); }
    void UserControl_KeyPress(int& key) override { Say(L"KeyPress " + std::to_wstring(key)); }
    void UserControl_GotFocus() override { Say(L"GotFocus"); }
    void UserControl_LostFocus() override { Say(L"LostFocus"); }
    void UserControl_AccessKeyPress(int& key) override { Say(L"AccessKey " + std::to_wstring(key)); }
    void UserControl_AmbientChanged(const std::wstring& name) override { Say(L"Ambient " + name); }
    UINT WantedKeys() const override { return wanted; }
};

class Host : public forms::Form {};

// Each test gets a loaded, shown 300 x 200 popup form at the screen origin to host its controls;
// TearDown unloads it and DrainQuit removes the quit that the last form's going posts, so it
// cannot end a later test's loop.
struct Fixture : ::testing::Test {
    Host form;
    void SetUp() override
    {
        forms::FormStyle style;
        style.style = WS_POPUP;
        style.x = style.y = 0;
        style.width = 300;
        style.height = 200;
        ASSERT_TRUE(form.Load(L"Host", style));
        form.Show();
    }
    void TearDown() override
    {
        form.Unload();
        DrainQuit();
    }
};

// Packs client coordinates into an LPARAM the way mouse messages carry them.
LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

TEST(PropertyBag, NamesIgnoreCaseAndDefaultsAreNotStored)
{
    forms::PropertyBag bag;
    // A value equal to its default is not stored, so Contains is false below.
    bag.Write(L"ButtonStyle", std::int32_t{1}, std::int32_t{1});
    bag.Write(L"Caption", std::wstring(L"Go"), std::wstring(L"rombutton1"));
    bag.Write(L"CaptionEffects", std::int32_t{0}, std::wstring());  // no number equals a text
    // Lookups ignore case: "buttonstyle" and "CAPTION" find the names written as "ButtonStyle" and
    // "Caption".
    EXPECT_FALSE(bag.Contains(L"buttonstyle"));
    EXPECT_EQ(bag.Read(L"CAPTION", L"x"), L"Go");
    // The stored 0 comes back rather than the default 7, because it was stored against a text
    // default; a missing name gives the default passed to Read.
    EXPECT_EQ(bag.Read(L"captioneffects", std::int32_t{7}), 0);
    EXPECT_EQ(bag.Read(L"Missing", std::int32_t{7}), 7);
    // Writing the default over a stored value drops it, so the default comes back.
    bag.Write(L"caption", std::wstring(L"rombutton1"), std::wstring(L"rombutton1"));
    EXPECT_EQ(bag.Read(L"Caption", L"rombutton"), L"rombutton");
}

TEST(PropertyBag, ConvertsTheRuntimesWay)
{
    forms::PropertyBag bag;
    bag.Write(L"b", true);
    bag.Write(L"n", std::int32_t{300});
    bag.Write(L"half", 2.5);
    bag.Write(L"text", std::wstring(L" 42 "));
    bag.Write(L"word", std::wstring(L"abc"));
    // True read as a number is -1, and a nonzero number read as a Boolean is true.
    EXPECT_EQ(bag.Read(L"b", std::int32_t{0}), -1);
    EXPECT_TRUE(bag.Read(L"n", false));
    EXPECT_EQ(bag.Read(L"half", std::int32_t{0}), 2);  // halves to even
    // Spaces around the digits are accepted when text is read as a number, and a number read as
    // text comes back as its digits.
    EXPECT_EQ(bag.Read(L"text", std::int32_t{0}), 42);
    EXPECT_EQ(bag.Read(L"n", std::wstring()), L"300");

    struct Bad {
        const wchar_t* name;
        int code;
        std::function<void()> read;
    };
    // Each case pairs a read that must throw NumberedError with the number it must carry; a read
    // that returns normally fails its case, and any other exception fails the test.
    const Bad cases[] = {
        {L"text word as number", 13, [&] { bag.Read(L"word", std::int32_t{0}); }},
        {L"300 as a byte", 6, [&] { bag.Read(L"n", std::uint8_t{0}); }},
        {L"number as font", 13, [&] { bag.Read(L"n", forms::StdFont{}); }},
    };
    for (const auto& c : cases) {
        try {
            c.read();
            ADD_FAILURE() << "no error: " << testing::PrintToString(std::wstring(c.name));
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.Number(), c.code) << testing::PrintToString(std::wstring(c.name));
        }
    }
}

TEST_F(Fixture, PropertiesAreReadBeforeResizeAndShow)
{
    forms::PropertyBag bag;
    bag.Write(L"Caption", std::wstring(L"Saved"));
    Probe fresh, placed;
    // Without a bag the control gets InitProperties, with one ReadProperties; in both cases Resize
    // and Show follow, so properties are in place before the control first lays itself out or
    // shows.
    ASSERT_TRUE(fresh.Create(form, L"Probe1", 0, 0, 40, 20));
    ASSERT_TRUE(placed.Create(form, L"Probe2", 50, 0, 40, 20, &bag));
    EXPECT_EQ(fresh.events, (std::vector<std::wstring>{L"InitProperties", L"Resize", L"Show"}));
    EXPECT_EQ(placed.events, (std::vector<std::wstring>{L"ReadProperties", L"Resize", L"Show"}));
    EXPECT_EQ(placed.readCaption, L"Saved");
    forms::PropertyBag saved;
    // WriteProperties calls the control's UserControl_WriteProperties, which stores "Caption";
    // reading it back as "caption" works because names ignore case.
    placed.WriteProperties(saved);
    EXPECT_EQ(saved.Read(L"caption", L""), L"Saved");
    EXPECT_EQ(form.Controls().size(), 2u);
    EXPECT_EQ(placed.Parent(), &form);
    // Left reports twips, so the 50 pixels given to Create come back converted.
    EXPECT_EQ(placed.Left(), forms::Form::PixelsToTwipsX(50));
}

TEST_F(Fixture, PressAndReleaseInsideClicksAndOutsideDoesNot)
{
    Probe p;
    ASSERT_TRUE(p.Create(form, L"P", 10, 10, 40, 20));
    struct Case {
        int x, y;
        bool click;
    };
    // The control is 40 x 20, so (0, 0) and (39, 19) are its first and last client pixels, while
    // (40, 5) is one past the right edge and (-3, 5) left of it: only a release inside makes a
    // click.
    for (const Case& c : {Case{0, 0, true}, Case{39, 19, true}, Case{40, 5, false}, Case{-3, 5, false}}) {
        p.events.clear();
        SendMessageW(p.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
        // Pressing captures the mouse so the release reaches the control even outside it, and the
        // release gives the capture back.
        EXPECT_EQ(GetCapture(), p.hWnd());
        SendMessageW(p.hWnd(), WM_LBUTTONUP, 0, At(c.x, c.y));
        EXPECT_EQ(GetCapture(), nullptr);
        const bool clicked = !p.events.empty() && p.events.back() == L"Click";
        EXPECT_EQ(clicked, c.click) << c.x << "," << c.y;
        EXPECT_NE(std::find(p.events.begin(), p.events.end(), L"MouseDown 1 5,5"), p.events.end());
    }
    p.events.clear();
    // A double-click message gives DblClick alone; the right button reports button 2 and makes no
    // Click.
    SendMessageW(p.hWnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(5, 5));
    SendMessageW(p.hWnd(), WM_RBUTTONDOWN, MK_RBUTTON, At(6, 7));
    SendMessageW(p.hWnd(), WM_RBUTTONUP, 0, At(6, 7));
    EXPECT_EQ(p.events, (std::vector<std::wstring>{L"DblClick", L"MouseDown 2 6,7", L"MouseUp 2 6,7"}));
}

TEST_F(Fixture, UnloadFromAControlHandlerWaitsUntilItReturns)
{
    Probe p;
    ASSERT_TRUE(p.Create(form, L"P", 10, 10, 40, 20));
    HWND formWindow = form.hWnd();
    bool aliveInside = false;
    p.onClick = [&] {
        // Unloading here only marks the form to go: both windows must still exist inside the
        // handler and be destroyed once click handling returns, with the control's handle cleared
        // and the form's control list empty.
        form.Unload();
        aliveInside = IsWindow(formWindow) && IsWindow(p.hWnd());
    };
    SendMessageW(p.hWnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(5, 5));
    SendMessageW(p.hWnd(), WM_LBUTTONUP, 0, At(5, 5));
    EXPECT_TRUE(aliveInside);
    EXPECT_FALSE(IsWindow(formWindow));
    EXPECT_EQ(p.hWnd(), nullptr);
    EXPECT_TRUE(form.Controls().empty());
}

TEST_F(Fixture, TabSkipsWhatCannotTakeTheFocusAndAccessKeysReachTheirControl)
{
    Probe a, b, c, d;
    ASSERT_TRUE(a.Create(form, L"A", 0, 0, 20, 20));
    ASSERT_TRUE(b.Create(form, L"B", 30, 0, 20, 20));
    ASSERT_TRUE(c.Create(form, L"C", 60, 0, 20, 20));
    ASSERT_TRUE(d.Create(form, L"D", 90, 0, 20, 20));
    // B is disabled and C has no tab stop, so Tab from A lands on D and Tab from D wraps round to
    // A.
    b.SetEnabled(false);
    c.SetTabStop(false);
    d.SetAccessKeys(L"S");
    a.SetFocus();
    ASSERT_EQ(GetFocus(), a.hWnd());
    SendMessageW(a.hWnd(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), d.hWnd());
    SendMessageW(d.hWnd(), WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), a.hWnd());
    EXPECT_EQ(form.ActiveControl(), &a);

    // Shift+Tab goes back.
    BYTE keys[256];
    // Shift is held by writing the thread's key state rather than by sending input, and released
    // again straight after, so no later step sees it down.
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(a.hWnd(), WM_KEYDOWN, VK_TAB, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    EXPECT_EQ(GetFocus(), d.hWnd());

    a.SetFocus();
    d.events.clear();
    // Alt+S arrives as WM_SYSCHAR with a lowercase s; it still matches the access key "S", moves
    // the focus to D and reaches its AccessKeyPress with the character code as sent.
    SendMessageW(a.hWnd(), WM_SYSCHAR, L's', 0);
    EXPECT_EQ(GetFocus(), d.hWnd());
    EXPECT_EQ(d.events.back(), L"AccessKey 115");
}

TEST_F(Fixture, EnterAndEscapeGoToDefaultAndCancelUnlessTheFocusedControlWantsThem)
{
    Probe ok, cancel, edit;
    ASSERT_TRUE(ok.Create(form, L"OK", 0, 0, 20, 20));
    ASSERT_TRUE(cancel.Create(form, L"Cancel", 30, 0, 20, 20));
    ASSERT_TRUE(edit.Create(form, L"Edit", 60, 0, 20, 20));
    form.SetDefaultButton(&ok);
    form.SetCancelButton(&cancel);
    // Making a control the default button tells it through an ambient change, and only that
    // control reports DisplayAsDefault.
    EXPECT_EQ(ok.events.back(), L"Ambient DisplayAsDefault");
    EXPECT_TRUE(ok.AmbientDisplayAsDefault());
    EXPECT_FALSE(cancel.AmbientDisplayAsDefault());

    edit.SetFocus();
    // The edit control keeps arrows and characters only, so Enter goes to the default button and
    // Escape to the cancel button as access keys with their virtual-key codes, and the edit
    // records neither KeyDown nor KeyPress.
    SendMessageW(edit.hWnd(), WM_KEYDOWN, VK_RETURN, 0);
    SendMessageW(edit.hWnd(), WM_CHAR, VK_RETURN, 0);  // the character of a used key is dropped
    SendMessageW(edit.hWnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(ok.events.back(), L"AccessKey 13");
    EXPECT_EQ(cancel.events.back(), L"AccessKey 27");
    EXPECT_EQ(edit.events.back(), L"GotFocus");

    edit.wanted = DLGC_UNDEFPUSHBUTTON;  // a button clicks itself on Enter
    SendMessageW(edit.hWnd(), WM_KEYDOWN, VK_RETURN, 0);
    // The focused control now keeps Enter and gets it as its own KeyDown; the default button is
    // passed over.
    EXPECT_EQ(edit.events.back(), L"KeyDown 13");
}

TEST_F(Fixture, PersistentSurfaceKeepsWhatWasDrawn)
{
    Probe p;
    // AutoRedraw is switched on before Create, so the control has its persistent surface from the
    // start and hDC draws onto it.
    p.SetAutoRedraw(true);
    ASSERT_TRUE(p.Create(form, L"P", 0, 0, 30, 20));
    p.SetBackColor(RGB(0, 0, 255));
    // Cls clears the surface to the back colour just set, which the untouched pixel at (20, 10)
    // shows.
    p.Cls();
    SetPixel(p.hDC(), 3, 4, RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(p.hDC(), 3, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(p.hDC(), 20, 10), RGB(0, 0, 255));
    // Growing keeps the old drawing and gives the new part the back colour.
    SetWindowPos(p.hWnd(), nullptr, 0, 0, 50, 30, SWP_NOZORDER | SWP_NOMOVE);
    // ScaleWidth follows the new size in pixels.
    EXPECT_EQ(p.ScaleWidth(), 50);
    EXPECT_EQ(GetPixel(p.hDC(), 3, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(p.hDC(), 45, 25), RGB(0, 0, 255));
    // What WM_PAINT would show is what WM_PRINTCLIENT copies.
    HDC screen = GetDC(nullptr);
    // The copy target is a memory DC over a 50 x 30 screen-compatible bitmap; the old bitmap is
    // put back before the new one is deleted, as GDI needs for a selected object.
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 50, 30);
    HGDIOBJ old = SelectObject(copy, bitmap);
    SendMessageW(p.hWnd(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(copy), PRF_CLIENT);
    EXPECT_EQ(GetPixel(copy, 3, 4), RGB(255, 0, 0));
    SelectObject(copy, old);
    DeleteObject(bitmap);
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
}

TEST(Form, ShowModalReturnsWhenHiddenAndGivesTheOwnerBack)
{
    Host owner, dialog;
    ASSERT_TRUE(owner.Load(L"Owner"));
    forms::FormStyle style;
    style.owner = owner.hWnd();
    ASSERT_TRUE(dialog.Load(L"Dialog", style));
    owner.Show();
    bool ownerDisabledMeanwhile = false;
    // The timer fires about 10 ms into ShowModal's own message loop, giving the filter below a
    // moment while the modal state is in force.
    SetTimer(dialog.hWnd(), 1, 10, nullptr);
    // The filter sees the timer before dispatch, notes whether the owner is disabled then, stops
    // the timer so it fires once, hides the dialog to end ShowModal and returns true so the
    // message goes no further.
    struct Hider : forms::IMessageFilter {
        Host* dialog;
        HWND owner;
        bool* seen;
        bool PreTranslateMessage(MSG& msg) override
        {
            if (msg.message == WM_TIMER && msg.hwnd == dialog->hWnd()) {
                *seen = !IsWindowEnabled(owner);
                KillTimer(msg.hwnd, 1);
                dialog->Hide();
                return true;
            }
            return false;
        }
    } hider;
    hider.dialog = &dialog;
    hider.owner = owner.hWnd();
    hider.seen = &ownerDisabledMeanwhile;
    forms::AddMessageFilter(&hider);
    dialog.ShowModal(owner.hWnd());
    forms::RemoveMessageFilter(&hider);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    // After ShowModal returns the owner is enabled again, and hiding alone has left the dialog
    // loaded.
    EXPECT_TRUE(IsWindowEnabled(owner.hWnd()));
    EXPECT_TRUE(dialog.Loaded());
    dialog.Unload();
    owner.Unload();
    DrainQuit();
}

TEST(Form, APopupThatIsNotCountedDoesNotKeepTheProgramAlive)
{
    // Removes any quit left by earlier tests, so the one checked below comes from this test.
    DrainQuit();
    Host main, balloon;
    forms::FormStyle popup;
    popup.keepsProgramRunning = false;
    ASSERT_TRUE(main.Load(L"Main"));
    ASSERT_TRUE(balloon.Load(L"Balloon", popup));
    // The popup loaded with keepsProgramRunning off is not counted, so only the main form is.
    EXPECT_EQ(forms::Form::LoadedCount(), 1);
    main.Unload();
    MSG msg;
    // Unloading the only counted form posts the quit though the popup is still loaded; unloading
    // the popup afterwards posts none.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    balloon.Unload();
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
