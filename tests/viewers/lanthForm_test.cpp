/*
 * Tests of the help viewer built on a scratch help folder: SetUp writes three topics beside decoys
 * (an upper-case extension, a folder named like a topic, a page outside the folder), and each test
 * then opens the form and checks which files count as topics, which words become links, and how
 * clicks and the back, home and forward buttons walk the history. The helpers read the text shown,
 * find words, test link formatting through the selection, and click at a character's position. The
 * last test reads the real help folder beside the binaries.
 */
#include <gtest/gtest.h>

#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/lanthForm.h"

namespace {

// Wraps the text in a minimal RTF document: one Arial font at \fs20, which RTF counts in
// half-points, so 10 points.
std::string Page(const std::string& text)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 " + text + "\\par\n}";
}

// A help folder of our own: three topics, and files that are no topics.
class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scratch folder makes only its root; the help subfolder must exist before any Write,
        // since CreateFileW makes no folders.
        CreateDirectoryW(help.c_str(), nullptr);
        // The doubled backslashes reach the RTF as an escaped backslash, so the page shows
        // "..\outside".
        Write(L"index.rtf", Page("Start page. Read setup, Setup or SETUP; the index. See other. Also notes, x "
                                 "and ..\\\\outside."));
        Write(L"setup.rtf", Page("Setup page. Go back to the index or to other pages."));
        Write(L"other.rtf", Page("Other page about setup and the index."));
        Write(L"notes.RTF", Page("Notes page."));
        // A folder whose name ends in .rtf, to show that only files are topics.
        CreateDirectoryW((help + L"x.rtf").c_str(), nullptr);
        root.Write(L"outside.rtf", Page("Outside page."));
    }
    void Write(const std::wstring& name, const std::string& bytes) { root.Write(L"help\\" + name, bytes); }

    void Open()
    {
        ASSERT_TRUE(form.Open());
        form.Show(SW_SHOWNORMAL);
        testsupport::PumpFor(50);
    }
    // Eleven characters hold "Start page." and "Setup page." exactly; the other page shows "Other
    // page " here, so the walk test compares only "Other page".
    std::wstring Shown() const { return form.RichHelp.Methods.TextInRangeGet(0, 11); }
    long Position(const std::wstring& text, long from = 0) const
    {
        return form.RichHelp.Methods.Find(text, from, -1, false, true);
    }
    // Reads link formatting by selecting the range, then collapses the selection back to the start
    // so later finds and clicks begin from a plain state.
    bool IsLink(long start, long length)
    {
        form.RichHelp.Methods.SelectionCharRangeSet(start, start + length);
        const bool link = form.RichHelp.Methods.FormatLinkGet(SCF_SELECTION);
        form.RichHelp.Methods.SelectionCharRangeSet(0, 0);
        return link;
    }
    // A press and a release of the button on the character, as the mouse gives them.
    void Click(long character, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP)
    {
        // EM_POSFROMCHAR gives the character's top-left corner; the 2 and 4 pixel offset lands
        // inside its glyph, and the short pump lets the viewer handle what the press started.
        const HWND rich = form.RichHelp.RichEdithWnd();
        POINTL at{};
        SendMessageW(rich, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), character);
        const LPARAM where = MAKELPARAM(at.x + 2, at.y + 4);
        SendMessageW(rich, down, 0, where);
        SendMessageW(rich, up, 0, where);
        testsupport::PumpFor(20);
    }
    std::vector<bool> Buttons() const
    {
        return {form.ToolBtn[0].Behavior.Enabled(), form.ToolBtn[1].Behavior.Enabled(),
                form.ToolBtn[2].Behavior.Enabled()};
    }

    // Declared in this order because each member is built from the one above it: the help path
    // from the root, the form from the help path.
    ScratchFolder root{L"helpviewer"};
    std::wstring help = root.Path() + L"help\\";
    lanthForm form{help};
};

TEST_F(HelpViewerTest, TopicsAreTheFilesEndingInLowerCaseRtf)
{
    Open();
    std::vector<std::wstring> topics = form.Topics();
    std::sort(topics.begin(), topics.end());
    // notes.RTF, the folder x.rtf and outside.rtf above the help folder are all left out.
    EXPECT_EQ(topics, (std::vector<std::wstring>{L"index", L"other", L"setup"}));
    EXPECT_EQ(Shown(), L"Start page.");
    EXPECT_EQ(form.History(), std::vector<std::wstring>{L"index"});
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
}

TEST_F(HelpViewerTest, TopicNamesAreLinkedInEveryCaseButThePagesOwn)
{
    Open();
    for (const wchar_t* name : {L"setup", L"Setup", L"SETUP", L"other"})
        EXPECT_TRUE(IsLink(Position(name), static_cast<long>(wcslen(name)))) << name;
    EXPECT_FALSE(IsLink(Position(L"index"), 5)) << "the start page's own name";
    EXPECT_FALSE(IsLink(Position(L"notes"), 5));
    EXPECT_FALSE(IsLink(Position(L"..\\outside"), 10));
}

// Each step acts on the viewer, then names the page it shows, the history and the buttons
// (back, home, forward).
TEST_F(HelpViewerTest, LinksAndButtonsWalkTheHistory)
{
    Open();
    enum Action { kClickLink, kRightClickLink, kButton };
    // pos is the expected HistoryPos, counting the first entry as 1; a link clicked after going
    // back replaces the forward entries, as step 6 puts other where setup was.
    struct Step {
        Action action;
        const wchar_t* what;  // the link's text, or the button's index as a digit
        const wchar_t* page;
        std::vector<std::wstring> history;
        int pos;
        std::vector<bool> buttons;
    } steps[] = {
        {kRightClickLink, L"setup", L"Start page.", {L"index"}, 1, {false, false, false}},
        {kClickLink, L"setup", L"Setup page.", {L"index", L"setup"}, 2, {true, true, false}},
        {kButton, L"0", L"Start page.", {L"index", L"setup"}, 1, {false, false, true}},
        {kButton, L"2", L"Setup page.", {L"index", L"setup"}, 2, {true, true, false}},
        {kButton, L"0", L"Start page.", {L"index", L"setup"}, 1, {false, false, true}},
        {kClickLink, L"other", L"Other page", {L"index", L"other"}, 2, {true, true, false}},
        {kClickLink, L"index", L"Start page.", {L"index", L"other", L"index"}, 3, {true, false, false}},
        {kButton, L"0", L"Other page", {L"index", L"other", L"index"}, 2, {true, true, true}},
        {kButton, L"1", L"Start page.", {L"index", L"other", L"index"}, 3, {true, false, false}},
    };
    int n = 0;
    for (const auto& step : steps) {
        ++n;
        if (step.action == kButton) {
            // The digit in what gives the button: "0" becomes 0 (back), "1" home, "2" forward.
            form.ToolBtn_Click(step.what[0] - L'0');
        } else {
            const long at = form.RichHelp.Methods.Find(step.what, 0, -1, true, false);
            ASSERT_GE(at, 0) << "step " << n;
            if (step.action == kClickLink)
                Click(at + 1);
            else
                Click(at + 1, WM_RBUTTONDOWN, WM_RBUTTONUP);
        }
        // Only the first characters are compared, as many as the expected text has.
        EXPECT_EQ(Shown().substr(0, wcslen(step.page)), step.page) << "step " << n;
        EXPECT_EQ(form.History(), step.history) << "step " << n;
        EXPECT_EQ(form.HistoryPos(), step.pos) << "step " << n;
        EXPECT_EQ(Buttons(), step.buttons) << "step " << n;
    }
}

TEST_F(HelpViewerTest, BackAndForwardLinkAgainstThePageShown)
{
    Open();
    Click(Position(L"setup") + 1);
    ASSERT_EQ(Shown(), L"Setup page.");
    form.ToolBtn_Click(lanthForm::kBack);
    ASSERT_EQ(Shown(), L"Start page.");
    EXPECT_FALSE(IsLink(Position(L"index"), 5)) << "the page's own name stays plain";
    EXPECT_TRUE(IsLink(Position(L"setup"), 5)) << "the page left behind is linked";
    form.ToolBtn_Click(lanthForm::kForward);
    ASSERT_EQ(Shown(), L"Setup page.");
    EXPECT_TRUE(IsLink(Position(L"index"), 5));
    EXPECT_FALSE(IsLink(Position(L"Setup"), 5));
}

TEST_F(HelpViewerTest, ALinkOpensOnlyNamesThatAreTopics)
{
    Open();
    // A page may carry links of its own; their text must not become a path.
    const long outside = Position(L"..\\outside");
    form.RichHelp.Methods.SelectionCharRangeSet(outside, outside + 10);
    form.RichHelp.Methods.FormatLinkSet(true, SCF_SELECTION);
    form.RichHelp.Methods.SelectionCharRangeSet(0, 0);
    Click(outside + 3);
    EXPECT_EQ(Shown(), L"Start page.");
    EXPECT_EQ(form.History(), std::vector<std::wstring>{L"index"});
    // A link's text is matched in any case, and opens the topic under its own name.
    Click(Position(L"SETUP") + 1);
    EXPECT_EQ(Shown(), L"Setup page.");
    EXPECT_EQ(form.History(), (std::vector<std::wstring>{L"index", L"setup"}));
}

TEST_F(HelpViewerTest, AMissingStartPageLeavesAnEmptyPageAndNoButtons)
{
    // Deleted before Open so the viewer starts with no start page at all.
    DeleteFileW((help + L"index.rtf").c_str());
    Open();
    EXPECT_EQ(form.RichHelp.Methods.CharacterCount(), 0);
    EXPECT_TRUE(form.History().empty());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false}));
    // A topic that does not exist is refused and adds nothing to the history.
    EXPECT_FALSE(form.OpenTopic(L"absent"));
    EXPECT_TRUE(form.History().empty());
}

TEST(HelpPages, EveryPageLoadsAndLinksTheOthers)
{
    // The shipped help pages; at least five topics are required.
    lanthForm form(testsupport::BinFolder() + L"\\help\\");
    ASSERT_TRUE(form.Open());
    ASSERT_GE(form.Topics().size(), 5u);
    for (const auto& topic : form.Topics()) {
        ASSERT_TRUE(form.OpenTopic(topic)) << topic;
        int links = 0;
        for (const auto& other : form.Topics()) {
            // Only the first place a topic's name appears is checked for a link.
            const long at = form.RichHelp.Methods.Find(other, 0, -1, false, false);
            if (other == topic || at < 0)
                continue;
            form.RichHelp.Methods.SelectionCharRangeSet(at, at + static_cast<long>(other.size()));
            links += form.RichHelp.Methods.FormatLinkGet(SCF_SELECTION) ? 1 : 0;
        }
        EXPECT_GE(links, 1) << topic << " names no other topic";
        const std::wstring text = form.RichHelp.Methods.TextInRangeGet(0, -1);
        // Markup showing as text would mean the page was not read as RTF.
        for (const wchar_t* markup : {L"\\par", L"\\rtf", L"{", L"}"})
            EXPECT_EQ(text.find(markup), std::wstring::npos) << topic << " shows " << markup;
    }
}

}  // namespace
