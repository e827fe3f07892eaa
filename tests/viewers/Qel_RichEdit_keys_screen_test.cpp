// Keys typed into a rich edit as the keyboard gives them. On the screen's prefix, whose tests
// run one at a time: typed input goes to the foreground window, which a test running beside it
// could take away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/Control.h"
#include "forms/DoEvents.h"
#include "forms/Form.h"
#include "tests/support/KeyInput.h"
#include "viewers/richedit/Qel_RichEdit.h"

namespace {

// Keys as the keyboard gives them: through the message loop with its filters, to a rich edit
// on a form beside another control that can take the focus.
class KeyForm : public forms::Form {
public:
    Qel_RichEdit edit;
    forms::Control next;

protected:
    void Form_Load() override
    {
        edit.Create(hWnd(), 0, 0, 300, 150);
        edit.Init();
        next.Create(*this, L"next", 0, 160, 40, 20);
    }
};

// Lets the messages of the moment run through the program's filters.
void Settle()
{
    for (int i = 0; i < 6; ++i) {
        forms::DoEvents();
        Sleep(5);
    }
}

void KeyEvent(WORD vk, bool up)
{
    testsupport::SendKey(vk, up);
    Settle();
}

// One stroke of a key, with Shift held around it when asked.
struct Stroke {
    WORD vk;
    bool shift = false;
};

void Type(const std::vector<Stroke>& strokes)
{
    for (const Stroke& s : strokes) {
        if (s.shift)
            KeyEvent(VK_SHIFT, false);
        KeyEvent(s.vk, false);
        KeyEvent(s.vk, true);
        if (s.shift)
            KeyEvent(VK_SHIFT, true);
    }
}

class RichEditKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        forms::FormStyle style;
        style.SetClientSize(320, 200);
        ASSERT_TRUE(form.Load(L"keys", style));
        form.Show(SW_SHOWNORMAL);
        SetForegroundWindow(form.hWnd());
        form.edit.KeyEnter = [this] { ++enters; };
    }
    void TearDown() override { form.Unload(); }

    // Puts the caret at the end of the text with the focus in the rich edit.
    void Focus()
    {
        SetFocus(form.edit.RichEdithWnd());
        const long end = form.edit.Methods.CharacterCount();
        form.edit.Methods.SelectionCharRangeSet(end, end);
        Settle();
    }
    std::wstring Text() const { return form.edit.Methods.TextInRangeGet(0, -1); }

    KeyForm form;
    int enters = 0;
};

TEST_F(RichEditKeys, TabEnterAndTheFocus)
{
    const Stroke a{'A'}, b{'B'}, tab{VK_TAB}, enter{VK_RETURN};
    struct Case {
        const char* name;
        bool readOnly, trapTab, consumeEnter;
        std::vector<Stroke> keys;
        const wchar_t* text;
        int enters;
        bool focusMoves;
    } cases[] = {
        {"Tab is a character", false, true, false, {a, tab, b}, L"a\tb", 0, false},
        {"after a shifted letter Tab is still a character", false, true, false, {{'A', true}, tab, b}, L"A\tb", 0, false},
        {"Shift+Tab moves the focus", false, true, false, {a, {VK_TAB, true}}, L"a", 0, true},
        {"Tab not trapped moves the focus", false, false, false, {a, tab}, L"a", 0, true},
        {"Tab in a read-only control moves the focus", true, true, false, {tab}, L"", 0, true},
        {"Enter after other keys breaks the line", false, true, false, {a, tab, enter, b}, L"a\t\rb", 1, false},
        {"a consumed Enter breaks nothing", false, true, true, {a, enter, b}, L"ab", 1, false},
        {"Enter in a read-only control", true, true, false, {enter}, L"", 1, false},
        // Last: a rich edit that took itself for a dialog's control would close its parent.
        {"Escape leaves the control in place", false, true, false, {a, {VK_ESCAPE}, b}, L"ab", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.edit.Behavior.SetReadOnly(false);
        form.edit.Methods.SelectAll();
        form.edit.Methods.InsertText(L"");
        form.edit.Behavior.SetReadOnly(c.readOnly);
        form.edit.View.SetTrapTab(c.trapTab);
        form.edit.Behavior.SetConsumeEnter(c.consumeEnter);
        enters = 0;
        Focus();
        Type(c.keys);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(enters, c.enters);
        EXPECT_EQ(GetFocus(), c.focusMoves ? form.next.hWnd() : form.edit.RichEdithWnd());
        ASSERT_TRUE(IsWindow(form.edit.hWnd()));
    }
}

}  // namespace
