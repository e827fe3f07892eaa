/*
 * Tests Qel_RichEdit against a real rich edit window: the fixture makes a visible STATIC parent,
 * creates the control on it and calls Init, and each test then drives it through its Methods, View
 * and Behavior groups or by sending messages straight to the inner window that RichEdithWnd
 * returns. Files to load are written into a scratch folder first. Loads are checked from files and
 * from text, with progress reports and with line ends split between stream pieces. The KeyPress,
 * LinkOver and ModifyProtected handlers are set as callbacks before the messages that raise them.
 * Two tests without the fixture cover the control before Init and its OLE callback variant.
 */
#include <gtest/gtest.h>

#include <richedit.h>

#include <string>
#include <vector>

#include "common/NumberedError.h"
#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/richedit/Qel_RichEdit.h"
#include "viewers/richedit/RichEditOleCallback.h"

namespace {

// One font and one bold span; "Plain words, " is 13 characters, so "bold words" starts at offset
// 13, which LoadsRtfWithItsFormats asserts.
constexpr char kPage[] =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Plain words, {\\b bold words} and more.\\par\n"
    "Second line.\\par\n}";

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = CreateWindowExW(0, L"STATIC", L"form", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 400, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(form);
        // Create comes first and Init second; only after Init is a rich edit window expected to
        // exist.
        ASSERT_TRUE(edit.Create(form, 0, 0, 480, 360));
        edit.Init();
        ASSERT_TRUE(edit.RichEdithWnd());
    }
    void TearDown() override { DestroyWindow(form); }

    // An end of -1 reads to the end of the text, as the TextInRangeGet cases show.
    std::wstring AllText() const { return edit.Methods.TextInRangeGet(0, -1); }

    HWND form = nullptr;
    Qel_RichEdit edit;
    ScratchFolder files{L"richedit"};
};

TEST_F(RichEditTest, InitHostsARichEditWindowWithTheEventMask)
{
    const HWND rich = edit.RichEdithWnd();
    // The rich edit is a child of the control's own host window, not of the form.
    EXPECT_EQ(GetParent(rich), edit.hWnd());
    wchar_t cls[32] = {};
    GetClassNameW(rich, cls, 32);
    EXPECT_STREQ(cls, L"RichEdit20W");
    EXPECT_EQ(SendMessageW(rich, EM_GETEVENTMASK, 0, 0), Qel_RichEdit::kEventMask);
    EXPECT_TRUE(GetWindowLongW(rich, GWL_STYLE) & ES_MULTILINE);
    // No limit of its own: far above the window's default 32,767 characters.
    EXPECT_GE(edit.View.MaxLength(), 0x7FFFFFFE);
}

TEST_F(RichEditTest, LoadsRtfWithItsFormats)
{
    ASSERT_TRUE(edit.LoadFromFile(files.Write(L"page.rtf", kPage), Qel_RichEdit::kRtfFile));
    const std::wstring text = AllText();
    // rfind from position 0 checks that the text starts with the two lines while allowing whatever
    // the load adds after them.
    EXPECT_EQ(text.rfind(L"Plain words, bold words and more.\rSecond line.", 0), 0u) << text;
    // The arguments are text, start, end, whole word and match case, in the order the Find cases
    // name them.
    const long bold = edit.Methods.Find(L"bold words", 0, -1, false, true);
    ASSERT_EQ(bold, 13);
    edit.Methods.SelectionCharRangeSet(bold, bold + 10);
    EXPECT_TRUE(edit.Methods.FormatBoldGet(SCF_SELECTION));
    edit.Methods.SelectionCharRangeSet(0, 5);
    EXPECT_FALSE(edit.Methods.FormatBoldGet(SCF_SELECTION));
    EXPECT_EQ(edit.Methods.FormatFontGet(SCF_SELECTION).Name, L"Arial");
}

TEST_F(RichEditTest, OpensFilesByTheirUnicodeAndLongPaths)
{
    // Neither name fits an 8-bit buffer of 128 characters as it is.
    const std::wstring names[] = {L"\u0436\u0443\u0440\u043d\u0430\u043b \u65e5\u672c.txt",
                                  std::wstring(150, L'n') + L".txt"};
    // The second name is 150 letters plus ".txt", 154 characters, past the 128 an 8-bit buffer
    // holds.
    for (const auto& name : names) {
        const std::wstring path = files.Write(name, "first line\r\nsecond line");
        ASSERT_TRUE(edit.LoadFromFile(path, Qel_RichEdit::kTextFile)) << path.size();
        EXPECT_EQ(AllText(), L"first line\rsecond line");
    }
}

TEST_F(RichEditTest, AMissingFileKeepsTheTextAndAnEmptyOneEmptiesIt)
{
    edit.Methods.InsertText(L"kept");
    // A missing file fails and leaves the text as it was.
    EXPECT_FALSE(edit.LoadFromFile(files.Path() + L"absent.rtf", Qel_RichEdit::kRtfFile));
    EXPECT_EQ(AllText(), L"kept");
    // An empty file also reports failure, yet the window ends up empty.
    EXPECT_FALSE(edit.LoadFromFile(files.Write(L"empty.txt", ""), Qel_RichEdit::kTextFile));
    EXPECT_EQ(edit.Methods.CharacterCount(), 0);
}

TEST_F(RichEditTest, ALongTextArrivesWholeAndReportsItsProgress)
{
    std::string text;
    // Each line is 21 bytes, "line ", one digit, " of a long log" and a line feed; the resize cuts
    // the last one short at exactly 100000.
    for (int i = 0; text.size() < 100000; ++i)
        text += "line " + std::to_string(i % 10) + " of a long log\n";
    text.resize(100000);
    std::vector<std::pair<long, long>> progress;
    edit.ProgressStatus = [&](long amount, long total) { progress.emplace_back(amount, total); };
    ASSERT_TRUE(edit.LoadFromFile(files.Write(L"long.txt", text), Qel_RichEdit::kTextFile));
    const std::wstring shown = AllText();
    // With no CR LF pairs in the file, each LF is kept as one CR, so the character count equals
    // the byte count.
    ASSERT_EQ(shown.size(), text.size());
    // The window keeps a paragraph break as one CR.
    std::wstring expected(text.begin(), text.end());
    for (auto& c : expected)
        if (c == L'\n')
            c = L'\r';
    EXPECT_EQ(shown, expected);
    ASSERT_FALSE(progress.empty());
    // The last report has handed over every byte, and every report of a file load gives -1 as its
    // total.
    EXPECT_EQ(progress.back().first, 100000);
    for (const auto& step : progress)
        EXPECT_EQ(step.second, -1);
}

TEST_F(RichEditTest, InsertTextLongerThanAStreamBufferArrivesWholeAndInOrder)
{
    std::wstring text;
    // The numbers 0 to 5999 with commas make 28890 characters, more than one stream buffer holds.
    for (int i = 0; i < 6000; ++i)
        text += std::to_wstring(i) + L",";
    edit.Methods.InsertText(L"ab");
    // The caret sits between "a" and "b", so the insert must land whole in the middle.
    edit.Methods.SelectionCharRangeSet(1, 1);
    edit.Methods.InsertText(text);
    EXPECT_EQ(AllText(), L"a" + text + L"b");
}

// The window takes a stream in pieces; a CR LF split between two pieces must still be one
// line end. With "\r\n" over and over behind one or two letters, a piece ends between the two
// halves of a pair in one of the two cases, wherever the pieces end.
TEST_F(RichEditTest, LineEndsSplitBetweenStreamPiecesStayOneLineEnd)
{
    constexpr size_t kPairs = 6000;
    // One leading letter or two shifts every pair by one byte, so in one of the two runs a piece
    // boundary falls between CR and LF.
    for (size_t lead = 1; lead <= 2; ++lead) {
        SCOPED_TRACE(lead);
        std::string bytes(lead, 'x');
        for (size_t i = 0; i < kPairs; ++i)
            bytes += "\r\n";
        const std::wstring text(bytes.begin(), bytes.end());
        // Each CR LF is one CR in the window.
        const std::wstring expected = std::wstring(lead, L'x') + std::wstring(kPairs, L'\r');
        auto expectShown = [&](const char* how) {
            const std::wstring shown = AllText();
            EXPECT_EQ(shown.size(), expected.size()) << how;
            EXPECT_TRUE(shown == expected) << how;
        };

        ASSERT_TRUE(edit.LoadFromFile(files.Write(L"ends.txt", bytes), Qel_RichEdit::kTextFile));
        expectShown("from a file");
        // The same bytes go in three ways: from a file, as a whole text, and inserted over a
        // selection.
        ASSERT_TRUE(edit.LoadFromText(text));
        expectShown("from a text");
        edit.LoadFromText(L"-");
        // Selecting the single "-" makes the insert replace it, so the window should hold exactly
        // the expected text.
        edit.Methods.SelectionCharRangeSet(0, 1);
        edit.Methods.InsertText(text);
        expectShown("inserted");
    }
}

TEST_F(RichEditTest, FindWithAndWithoutWholeWordAndCase)
{
    edit.Methods.InsertText(L"See the Index, or index pages: indexes.");
    struct Case {
        const wchar_t* what;
        long start, end;
        bool wholeWord, matchCase;
        long expected;
    } cases[] = {
        {L"index", 0, -1, false, false, 8},
        {L"index", 0, -1, false, true, 18},
        {L"index", 9, -1, false, false, 18},
        {L"dex", 0, -1, false, false, 10},
        {L"dex", 0, -1, true, false, -1},
        {L"indexes", 0, -1, true, false, 31},
        {L"index", 0, 12, false, false, -1},
        {L"absent", 0, -1, false, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit.Methods.Find(c.what, c.start, c.end, c.wholeWord, c.matchCase), c.expected)
            << c.what << " from " << c.start << " to " << c.end;
}

TEST_F(RichEditTest, TextInRangeGetStaysWithinTheText)
{
    edit.Methods.InsertText(L"0123456789");
    struct Case {
        long start, end;
        const wchar_t* expected;
    } cases[] = {
        {2, 5, L"234"}, {5, 5, L""}, {0, -1, L"0123456789"}, {7, 1000, L"789"},
        {-4, 3, L"012"}, {8, 3, L""}, {12, 20, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edit.Methods.TextInRangeGet(c.start, c.end), c.expected) << c.start << ".." << c.end;
}

TEST_F(RichEditTest, CharacterFormatsSetAndReadBack)
{
    edit.Methods.InsertText(L"alpha beta gamma");
    edit.Methods.SelectionCharRangeSet(6, 10);
    struct Effect {
        const char* name;
        void (RichEditMethods::*set)(bool, int);
        bool (RichEditMethods::*get)(int) const;
    } effects[] = {
        {"bold", &RichEditMethods::FormatBoldSet, &RichEditMethods::FormatBoldGet},
        {"italic", &RichEditMethods::FormatItalicSet, &RichEditMethods::FormatItalicGet},
        {"underline", &RichEditMethods::FormatUnderlineSet, &RichEditMethods::FormatUnderlineGet},
        {"strike", &RichEditMethods::FormatStrikeOutSet, &RichEditMethods::FormatStrikeOutGet},
        {"link", &RichEditMethods::FormatLinkSet, &RichEditMethods::FormatLinkGet},
        {"protected", &RichEditMethods::FormatProtectedSet, &RichEditMethods::FormatProtectedGet},
        {"superscript", &RichEditMethods::FormatSuperScriptSet, &RichEditMethods::FormatSuperScriptGet},
        {"subscript", &RichEditMethods::FormatSubScriptSet, &RichEditMethods::FormatSubScriptGet},
    };
    // Each effect is switched on and then off again on "beta" (6 to 10), so the effects never mix
    // with each other.
    for (const auto& e : effects) {
        (edit.Methods.*e.set)(true, SCF_SELECTION);
        EXPECT_TRUE((edit.Methods.*e.get)(SCF_SELECTION)) << e.name;
        (edit.Methods.*e.set)(false, SCF_SELECTION);
        EXPECT_FALSE((edit.Methods.*e.get)(SCF_SELECTION)) << e.name;
    }
    edit.Methods.FormatColourSet(RGB(200, 10, 20), SCF_SELECTION);
    EXPECT_EQ(edit.Methods.FormatColourGet(SCF_SELECTION), RGB(200, 10, 20));
    edit.Methods.FormatBgColourSet(RGB(1, 2, 3), SCF_SELECTION);
    EXPECT_EQ(edit.Methods.FormatBgColourGet(SCF_SELECTION), RGB(1, 2, 3));

    StdFont font;
    font.Name = std::wstring(L"Courier New") + std::wstring(30, L'x');
    font.Size = 14;
    font.Italic = true;
    edit.Methods.FormatFontSet(font, SCF_SELECTION);
    const StdFont back = edit.Methods.FormatFontGet(SCF_SELECTION);
    // A rich edit face name holds at most 31 characters before its terminating NUL, so the
    // 41-character name comes back cut to 31.
    EXPECT_EQ(back.Name, font.Name.substr(0, 31));
    EXPECT_EQ(back.Size, 14);
    EXPECT_TRUE(back.Italic);
}

TEST_F(RichEditTest, AClickOnALinkRaisesLinkOverWithItsRange)
{
    // 3000 dots put the link far down the wrapped text; "target" runs from 3001 to 3007.
    std::wstring text(3000, L'.');
    text += L" target ";
    edit.Methods.InsertText(text);
    edit.View.SetWordWrap(true);
    edit.Methods.SelectionCharRangeSet(3001, 3007);
    edit.Methods.FormatLinkSet(true, SCF_SELECTION);
    edit.Methods.SelectionCharRangeSet(3003, 3003);
    // Scrolling the caret into view makes EM_POSFROMCHAR give a point inside the window, and the
    // click lands 1 and 3 pixels into character 3003.
    SendMessageW(edit.RichEdithWnd(), EM_SCROLLCARET, 0, 0);
    std::vector<std::vector<long>> seen;
    edit.LinkOver = [&](long type, long lMin, long lMax) { seen.push_back({type, lMin, lMax}); };
    POINTL at{};
    SendMessageW(edit.RichEdithWnd(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 3003);
    const LPARAM where = MAKELPARAM(at.x + 1, at.y + 3);
    SendMessageW(edit.RichEdithWnd(), WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(edit.RichEdithWnd(), WM_LBUTTONUP, 0, where);
    bool sawUp = false;
    // Every report must carry the whole link's range, and at least one must come from the button
    // going up.
    for (const auto& s : seen) {
        EXPECT_EQ(s[1], 3001);
        EXPECT_EQ(s[2], 3007);
        sawUp = sawUp || s[0] == WM_LBUTTONUP;
    }
    EXPECT_TRUE(sawUp);
}

TEST_F(RichEditTest, WantEventsFalseThenTrueRestoresTheMaskOnce)
{
    const HWND rich = edit.RichEdithWnd();
    edit.Behavior.SetWantEvents(false);
    EXPECT_EQ(SendMessageW(rich, EM_GETEVENTMASK, 0, 0), 0);
    // A second false in a row must not overwrite the saved mask with 0, or true would restore
    // nothing.
    edit.Behavior.SetWantEvents(false);
    edit.Behavior.SetWantEvents(true);
    EXPECT_EQ(SendMessageW(rich, EM_GETEVENTMASK, 0, 0), Qel_RichEdit::kEventMask);
}

TEST_F(RichEditTest, ReadOnlyIsTheWindowsOwnStateAndTypingChangesNothing)
{
    edit.Methods.InsertText(L"fixed");
    edit.Behavior.SetReadOnly(true);
    EXPECT_TRUE(GetWindowLongW(edit.RichEdithWnd(), GWL_STYLE) & ES_READONLY);
    // The state is changed behind the control's back, so ReadOnly must read the window's style.
    SendMessageW(edit.RichEdithWnd(), EM_SETREADONLY, 0, 0);
    EXPECT_FALSE(edit.Behavior.ReadOnly()) << "asks the window, not the stored value";
    edit.Behavior.SetReadOnly(true);
    SendMessageW(edit.RichEdithWnd(), WM_CHAR, L'x', 1);
    EXPECT_EQ(AllText(), L"fixed");
}

TEST_F(RichEditTest, AKeyPressHandlerCanKeepACharacterOut)
{
    // A handler that sets the key to 0 keeps that character out of the text.
    edit.KeyPress = [](std::int16_t& key) {
        if (key == L'q')
            key = 0;
    };
    SendMessageW(edit.RichEdithWnd(), WM_CHAR, L'q', 1);
    SendMessageW(edit.RichEdithWnd(), WM_CHAR, L'w', 1);
    EXPECT_EQ(AllText(), L"w");
}

TEST_F(RichEditTest, ProtectedTextChangesOnlyWhenAHandlerAgrees)
{
    // Wine's rich edit lets protected text change without asking; the window's question is put
    // here as a rich edit puts it to its parent.
    const HWND rich = edit.RichEdithWnd();
    struct Case {
        const char* name;
        int answer;  // -1: no handler; else what the handler sets bDoIt to
        LRESULT refused;
    } cases[] = {{"no handler", -1, 1}, {"the handler leaves it", 0, 1}, {"the handler agrees", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<long, long>> asked;
        edit.ModifyProtected = nullptr;
        if (c.answer >= 0)
            edit.ModifyProtected = [&](bool& doIt, long lMin, long lMax) {
                // The handler is always asked with bDoIt starting false, and gets the range of the
                // question.
                EXPECT_FALSE(doIt);
                asked.emplace_back(lMin, lMax);
                doIt = c.answer == 1;
            };
        ENPROTECTED question{};
        question.nmhdr.hwndFrom = rich;
        question.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(rich));
        question.nmhdr.code = EN_PROTECTED;
        question.msg = WM_CHAR;
        question.wParam = L'x';
        question.chrg = {7, 8};
        EXPECT_EQ(SendMessageW(edit.hWnd(), WM_NOTIFY, question.nmhdr.idFrom, reinterpret_cast<LPARAM>(&question)),
                  c.refused);
        if (c.answer >= 0) {
            EXPECT_EQ(asked, (std::vector<std::pair<long, long>>{{7, 8}}));
        }
    }
    // Another window's notification is no question of this control's text.
    bool heard = false;
    edit.ModifyProtected = [&](bool&, long, long) { heard = true; };
    ENPROTECTED foreign{};
    // The notification comes from the form, not from the rich edit, so the handler must not hear
    // it.
    foreign.nmhdr.hwndFrom = form;
    foreign.nmhdr.code = EN_PROTECTED;
    SendMessageW(edit.hWnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&foreign));
    EXPECT_FALSE(heard);
}

TEST_F(RichEditTest, AllowShortCutOutsideItsTableIsASubscriptError)
{
    // The table runs from 1 to 13; 0 and 14 throw a NumberedError with number 9.
    EXPECT_TRUE(edit.AllowShortCut(13));
    edit.SetAllowShortCut(1, false);
    EXPECT_FALSE(edit.AllowShortCut(1));
    for (int index : {0, 14}) {
        try {
            edit.AllowShortCut(index);
            ADD_FAILURE() << index;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.Number(), 9);
        }
    }
}

TEST(RichEditBeforeInit, PropertiesAreStoredUntilTheWindowExists)
{
    Qel_RichEdit edit;
    // Before Init there is no window, so values are stored: MaxLength is -1, ReadOnly returns what
    // was set, the text reads empty and a load fails.
    EXPECT_EQ(edit.View.MaxLength(), -1);
    edit.Behavior.SetReadOnly(true);
    EXPECT_TRUE(edit.Behavior.ReadOnly());
    EXPECT_EQ(edit.Methods.TextInRangeGet(0, -1), L"");
    EXPECT_FALSE(edit.LoadFromFile(L"C:\\nothing.rtf", Qel_RichEdit::kRtfFile));
}

TEST(RichEditOleCallback, TheHelpVariantRefusesObjectsAndHandsOutStorages)
{
    HWND form = CreateWindowExW(0, L"STATIC", L"form", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    {
        Qel_RichEdit edit(Qel_RichEdit::kWithOleCallback);
        ASSERT_TRUE(edit.Create(form, 0, 0, 280, 180));
        edit.Init();
        IRichEditOleCallback* callback = edit.OleCallback();
        ASSERT_TRUE(callback);
        CLSID any = CLSID_NULL;
        // Any answer but S_OK to QueryInsertObject refuses the object.
        EXPECT_NE(callback->QueryInsertObject(&any, nullptr, 0), S_OK);
        IStorage* storage = nullptr;
        EXPECT_EQ(callback->GetNewStorage(&storage), S_OK);
        ASSERT_TRUE(storage);
        STATSTG stat{};
        ASSERT_EQ(storage->Stat(&stat, STATFLAG_DEFAULT), S_OK);
        EXPECT_STREQ(stat.pwcsName, L"QelRE 1");
        // Stat allocates the name with the COM task allocator, so it is freed with CoTaskMemFree.
        CoTaskMemFree(stat.pwcsName);
        storage->Release();
    }
    // A control built without kWithOleCallback offers no callback.
    Qel_RichEdit plain;
    EXPECT_EQ(plain.OleCallback(), nullptr);
    DestroyWindow(form);
}

}  // namespace
