#include <gtest/gtest.h>

#include <richedit.h>

#include <algorithm>
#include <string>

#include "tests/support/TestSupport.h"
#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/Form1.h"

namespace {

// The error viewer on a log of our own: what it shows, and that it leaves the log alone.
class ErrorViewerTest : public ::testing::Test {
protected:
    // Loads and shows the window as the program does (by default without taking the
    // activation), then waits for the log to fill it.
    void OpenAndShow(Form1& viewer, int showCommand = SW_SHOWNOACTIVATE)
    {
        ASSERT_TRUE(viewer.Open());
        ASSERT_TRUE(viewer.RichEdit.RichEdithWnd());
        viewer.Show(showCommand);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return viewer.RichEdit.Methods.CharacterCount() > 0; }, 20000))
            << "the log never filled the window";
    }
    void OpenAndShow() { OpenAndShow(form); }
    std::wstring Shown() const { return form.RichEdit.Methods.TextInRangeGet(0, -1); }
    // The two bold lines as the window holds them: each CR LF is one CR there.
    std::wstring Heading() const
    {
        return std::wstring(Form1::kHeading) + L"\r" + logs.Path() + L"VelmoraErrors.txt\r";
    }
    bool BoldBetween(long from, long to)
    {
        form.RichEdit.Methods.SelectionCharRangeSet(from, to);
        return form.RichEdit.Methods.FormatBoldGet(SCF_SELECTION);
    }

    ScratchFolder logs{L"errorviewer"};
    Form1 form{logs.Path()};
};

TEST_F(ErrorViewerTest, TheLogStandsUnderTheBoldHeadingAndPath)
{
    // 0xE9 is an e with an acute accent in the 8-bit code page the log is written in.
    const std::string log = "14.12.2026 09:00:01 Could not create desk2\r\n14.12.2026 09:00:02 caf\xE9 error\r\n";
    const std::wstring file = logs.Write(L"VelmoraErrors.txt", log);
    OpenAndShow();
    const std::wstring heading = Heading();
    EXPECT_EQ(Shown(), heading + L"14.12.2026 09:00:01 Could not create desk2\r14.12.2026 09:00:02 caf\u00e9 error\r");
    const long end = static_cast<long>(heading.size());
    EXPECT_TRUE(BoldBetween(0, end));
    EXPECT_FALSE(BoldBetween(end, end + 1)) << "the log itself is unformatted";

    EXPECT_TRUE(form.RichEdit.Behavior.ReadOnly());
    SendMessageW(form.RichEdit.RichEdithWnd(), WM_CHAR, L'x', 1);
    SendMessageW(form.RichEdit.RichEdithWnd(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(Shown().size(), heading.size() + log.size() - 2);
    form.Unload();
    EXPECT_EQ(ScratchFolder::Read(file), log) << "the log is never changed";
}

// A long log must not keep the window away, nor cost a pass for every step of the filling:
// the window is on the screen before the text streams in, and heading, path and log go in as
// one stream that leaves nothing to undo.
TEST_F(ErrorViewerTest, TheWindowShowsBeforeTheWholeTextStreamsInOnce)
{
    std::string log;
    for (int i = 0; i < 400; ++i)
        log += "14.12.2026 09:00:01 Velmora: failure number " + std::to_string(i) + "\r\n";
    logs.Write(L"VelmoraErrors.txt", log);
    int reports = 0;
    bool visibleAtFirstReport = false;
    long lastAmount = 0, lastTotal = 0;
    form.RichEdit.ProgressStatus = [&](long amount, long total) {
        if (reports++ == 0)
            visibleAtFirstReport = IsWindowVisible(form.hWnd()) != FALSE;
        lastAmount = amount;
        lastTotal = total;
    };
    OpenAndShow();
    ASSERT_GT(reports, 0);
    EXPECT_TRUE(visibleAtFirstReport) << "the log streamed into a window not yet shown";
    // Every character the stream handed over, counted as streamed: CR LF is two here.
    const long whole = static_cast<long>(std::wstring(Form1::kHeading).size() + 2 + logs.Path().size() +
                                         std::wstring(L"VelmoraErrors.txt").size() + 2 + log.size());
    EXPECT_EQ(lastTotal, whole) << "heading, path and log are not one stream";
    EXPECT_EQ(lastAmount, whole);
    EXPECT_EQ(SendMessageW(form.RichEdit.RichEdithWnd(), EM_CANUNDO, 0, 0), 0) << "the load left something to undo";
    long from = -1, to = -1;
    form.RichEdit.Methods.SelectionCharRangeGet(from, to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 0);
}

// The log reads exactly as a plain-text stream of the file reads it, in the 8-bit code page.
TEST_F(ErrorViewerTest, TheLogReadsAsAPlainTextStreamOfTheFile)
{
    const HWND host = testsupport::MakeTestWindow(L"ErrorViewerTestHost", DefWindowProcW);
    ASSERT_TRUE(host);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"letters of the code page", "caf\xE9 \xC4\xD6\xDC \x80 \x9F \xA0 \xFF\r\n"},
        {"lone line feed and carriage return", "one\ntwo\rthree\r\n\n\rfour\r\n"},
        {"tabs, empty lines, no end of line", "\tindented\r\n\r\n\r\nlast line without end"},
        {"a line longer than one stream buffer", std::string(9000, 'x') + "\xE9\r\nend\r\n"},
        {"a NUL byte", std::string("before\0after\r\n", 14)},
        // A UTF-8 mark makes the stream read UTF-8, a broken sequence included; only at the start.
        {"UTF-8 behind its mark", std::string("\xEF\xBB\xBF") + "caf\xC3\xA9 \xE9\r\n"},
        {"a UTF-8 mark inside the text", std::string("x\xEF\xBB\xBF") + "caf\xC3\xA9\r\n"},
        {"a UTF-16 mark", std::string("\xFF\xFE") + "m\0a\0r\0\r\0\n\0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring file = logs.Write(L"VelmoraErrors.txt", c.bytes);
        Qel_RichEdit bare;
        ASSERT_TRUE(bare.Create(host, 0, 0, 300, 200));
        bare.Init();
        ASSERT_TRUE(bare.LoadFromFile(file, Qel_RichEdit::kTextFile));
        Form1 viewer{logs.Path()};
        OpenAndShow(viewer);
        const std::wstring shown = viewer.RichEdit.Methods.TextInRangeGet(0, -1);
        EXPECT_EQ(shown, Heading() + bare.Methods.TextInRangeGet(0, -1));
        viewer.Unload();
    }
    DestroyWindow(host);
}

TEST_F(ErrorViewerTest, AnEmptyOrMissingLogShowsOnlyTheHeading)
{
    for (bool present : {true, false}) {
        Form1 viewer{logs.Path()};
        if (present)
            logs.Write(L"VelmoraErrors.txt", "");
        else
            DeleteFileW((logs.Path() + L"VelmoraErrors.txt").c_str());
        OpenAndShow(viewer);
        EXPECT_EQ(viewer.RichEdit.Methods.TextInRangeGet(0, -1), Heading()) << present;
        long from = -1, to = -1;
        viewer.RichEdit.Methods.SelectionCharRangeGet(from, to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 0);
        viewer.Unload();
    }
}

TEST_F(ErrorViewerTest, ALogLongerThanTheWindowsDefaultLimitShowsWhole)
{
    std::string log;
    for (int i = 0; log.size() < 60000; ++i)
        log += "14.12.2026 09:00:01 failure number " + std::to_string(i) + "\r\n";
    logs.Write(L"VelmoraErrors.txt", log);
    OpenAndShow();
    const std::wstring shown = Shown();
    // Each CR LF of the file is one CR in the window.
    const size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    EXPECT_EQ(shown.size(), Heading().size() + log.size() - lines);
    EXPECT_TRUE(shown.ends_with(L" number " + std::to_wstring(lines - 1) + L"\r"));
}

// The manager starts the viewer minimised: the log fills it all the same, and the text fills
// the window once it is restored.
TEST_F(ErrorViewerTest, AViewerStartedMinimisedFillsAndFitsTheWindowWhenRestored)
{
    logs.Write(L"VelmoraErrors.txt", "one line\r\n");
    OpenAndShow(form, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(Shown(), Heading() + L"one line\r");
    ShowWindow(form.hWnd(), SW_RESTORE);
    RECT client{}, box{};
    GetClientRect(form.hWnd(), &client);
    EXPECT_EQ(client.right, 7035 / forms::Form::TwipsPerPixelX());
    ShowWindow(form.hWnd(), SW_MINIMIZE);
    ShowWindow(form.hWnd(), SW_RESTORE);
    GetClientRect(form.hWnd(), &client);
    GetWindowRect(form.RichEdit.hWnd(), &box);
    EXPECT_EQ(box.right - box.left, client.right - 6);
    EXPECT_EQ(box.bottom - box.top, client.bottom - 6);
}

}  // namespace
