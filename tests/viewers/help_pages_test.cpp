// The help pages, read as the help viewer shows them, against the programs they describe: a
// button, a key, a window or a file a page names must be the one the program has.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "common/ErrLog.h"
#include "settings/Dialog.h"
#include "settings/ShortCutKeys.h"
#include "settings/mainWin.h"
#include "tests/settings/ScratchCurrentUser.h"
#include "tests/switcher/SwitcherFixture.h"
#include "tests/support/TestSupport.h"
#include "viewers/forms/Form1.h"
#include "viewers/forms/lanthForm.h"

namespace {

// Every page's text as the viewer shows it, by topic; read once.
const std::map<std::wstring, std::wstring>& Pages()
{
    static const std::map<std::wstring, std::wstring> pages = [] {
        std::map<std::wstring, std::wstring> read;
        lanthForm viewer(testsupport::BinFolder() + L"\\help\\");
        if (!viewer.Open())
            return read;
        for (const std::wstring& topic : viewer.Topics())
            if (viewer.OpenTopic(topic))
                read[topic] = viewer.RichHelp.Methods.TextInRangeGet(0, -1);
        viewer.Unload();
        return read;
    }();
    return pages;
}

// The page of the topic; empty when there is none.
const std::wstring& Page(const std::wstring& topic)
{
    static const std::wstring none;
    const auto found = Pages().find(topic);
    return found != Pages().end() ? found->second : none;
}

bool Says(const std::wstring& page, const std::wstring& text)
{
    return page.find(text) != std::wstring::npos;
}

// A control's text with runs of blanks taken as one, as a sentence would write it.
std::wstring Sentence(std::wstring text)
{
    text.erase(std::unique(text.begin(), text.end(), [](wchar_t a, wchar_t b) { return a == L' ' && b == L' '; }),
               text.end());
    return text;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

// A hot key as the pages write it: "Ctrl+Alt+" and the key's name.
std::wstring Combination(int mods, int key)
{
    return std::wstring(mods & MOD_CONTROL ? L"Ctrl+" : L"") + (mods & MOD_ALT ? L"Alt+" : L"") +
        ShortCutCaption(key, 0);
}

TEST(HelpPages, TheStartPageNamesEveryTopic)
{
    ASSERT_FALSE(Page(L"index").empty()) << "no start page in the viewer's help folder";
    for (const auto& [topic, text] : Pages())
        EXPECT_TRUE(topic == L"index" || Says(Page(L"index"), topic)) << topic;
}

TEST(HelpPages, EveryHotKeyNamedIsADefaultOfTheSettings)
{
    std::vector<std::wstring> defaults;
    for (int slot = 1; slot <= kShortCutSlots; ++slot) {
        const ShortCutSlot& info = ShortCutSlotInfo(slot);
        defaults.push_back(Combination(info.defaultMods, info.defaultKey));
        EXPECT_TRUE(Says(Page(L"hotkeys"), defaults.back())) << "the hot-key page lacks " << defaults.back();
    }
    // Wherever a page writes a combination, it is one of the six.
    for (const auto& [topic, text] : Pages()) {
        for (const wchar_t* start : {L"Ctrl+", L"Alt+"}) {
            for (size_t at = text.find(start); at != std::wstring::npos; at = text.find(start, at + 1)) {
                if (at >= 5 && text.compare(at - 5, 5, L"Ctrl+") == 0)
                    continue;  // the Alt of a Ctrl+Alt combination
                const bool known = std::any_of(defaults.begin(), defaults.end(), [&](const std::wstring& d) {
                    return text.compare(at, d.size(), d) == 0;
                });
                EXPECT_TRUE(known) << topic << ": " << text.substr(at, 20);
            }
        }
    }
}

TEST(HelpPages, TheTroubleshootingPageNamesTheLogAndTheErrorViewersHeading)
{
    EXPECT_TRUE(Says(Page(L"troubleshooting"), kErrLogFileName));
    EXPECT_TRUE(Says(Page(L"troubleshooting"), Form1::kHeading));
}

// Statements the pages once made that the programs contradict.
TEST(HelpPages, StatementsThePagesOnceGotWrongAreGone)
{
    struct Wrong {
        const wchar_t* topic;
        const wchar_t* text;
        const char* truth;
    } wrongs[] = {
        {L"preview", L"buttons at the top", "the two buttons sit in the bar at the bottom"},
        {L"preview", L"copy of your screen", "the backdrop is a translucent layer over the screen"},
        {L"preview", L"anywhere outside the pictures", "a click on a label or on the bar leaves the preview open"},
        {L"hotkeys", L"press the new key. Choose Ctrl, Alt or both",
         "the dialog records the first key released; the modifiers come from its boxes alone"},
        {L"hotkeys", L"Each is a key with Ctrl, Alt or both.", "a key may also have no modifier"},
        {L"settings", L"Start works only from desktop 1.", "Shutdown is refused outside desktop 1 as well"},
        {L"settings", L"A short message under the button tells you what happened",
         "a start or a stop that works shows no message"},
        {L"troubleshooting", L"because another program holds one of its hot keys",
         "a hot key that cannot be registered is logged and Velmora runs on with the others"},
    };
    for (const Wrong& w : wrongs)
        EXPECT_FALSE(Says(Page(w.topic), w.text)) << w.topic << ": " << w.truth;
}

// The switcher's preview, built in this process against the system's events as the manager
// makes them.
using PreviewPage = switchertest::Switcher1;

TEST_F(PreviewPage, NamesTheBarsButtonsAndWhereTheBarIs)
{
    const std::wstring& page = Page(L"preview");
    EXPECT_TRUE(Says(page, form->cmdStartCN().Caption())) << "settings button";
    EXPECT_TRUE(Says(page, form->cmdHelp().Caption())) << "help button";
    const bool low = form->picBottom().Top() > GetSystemMetrics(SM_CYSCREEN) / 2;
    EXPECT_TRUE(Says(page, std::wstring(L"bar at the ") + (low ? L"bottom" : L"top")));
    EXPECT_FALSE(Says(page, std::wstring(L"at the ") + (low ? L"top" : L"bottom")));
    // The settings page sends the reader to the same button.
    EXPECT_TRUE(Says(Page(L"settings"), form->cmdStartCN().Caption()));
}

TEST_F(PreviewPage, CallsTheBackdropWhatItIs)
{
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(form->Backdrop().hWnd(), &key, &alpha, &flags));
    const bool translucent = (flags & LWA_ALPHA) && alpha < 255;
    EXPECT_EQ(Says(Page(L"preview"), L"translucent"), translucent);
}

// The settings window and its hot-key dialog, against a scratch current user.
class SettingsPages : public ScratchCurrentUser {
protected:
    void SetUp() override
    {
        Pages();  // read before the current user is redirected
        ScratchCurrentUser::SetUp();
        ASSERT_TRUE(window_.Open());
    }
    void TearDown() override
    {
        if (window_.Loaded())
            window_.Unload();
        ScratchCurrentUser::TearDown();
    }

    mainWin window_;
};

TEST_F(SettingsPages, NameTheControlsAsTheWindowsShowThem)
{
    const std::wstring& settings = Page(L"settings");
    for (Qel_StyleButton* button : {&window_.cmdStart(), &window_.cmdStop(), &window_.Apply(), &window_.AppExit()})
        EXPECT_TRUE(Says(settings, button->Caption())) << "settings page: " << button->Caption();
    EXPECT_TRUE(Says(settings, WindowText(window_.Check1()))) << "settings page: the log-on box";

    const std::wstring& hotkeys = Page(L"hotkeys");
    EXPECT_TRUE(Says(hotkeys, window_.Apply().Caption())) << "hot-key page: saving";
    Dialog dialog(window_);
    ASSERT_TRUE(dialog.Open(1));
    for (HWND control : {dialog.hWnd(), dialog.CheckCtrl(), dialog.CheckAlt()})
        EXPECT_TRUE(Says(hotkeys, Sentence(WindowText(control)))) << "hot-key page: " << WindowText(control);
    EXPECT_TRUE(Says(hotkeys, dialog.BtnCancel().Caption())) << "hot-key page: leaving the dialog";
    dialog.Unload();
}

}  // namespace
