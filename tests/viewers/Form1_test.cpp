#include <gtest/gtest.h>

#include <richedit.h>

#include <algorithm>
#include <string>

#include "tests/viewers/ViewerFiles.h"
#include "viewers/forms/Form1.h"

namespace {

// The error viewer on a log of our own: what it shows, and that it leaves the log alone.
class ErrorViewerTest : public ::testing::Test {
protected:
    void Open()
    {
        ASSERT_TRUE(form.Open());
        ASSERT_TRUE(form.RichEdit.RichEdithWnd());
    }
    std::wstring Shown() const { return form.RichEdit.Methods.TextInRangeGet(0, -1); }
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
    Open();
    const std::wstring heading = Heading();
    EXPECT_EQ(Shown(), heading + L"14.12.2026 09:00:01 Could not create desk2\r14.12.2026 09:00:02 caf\u00e9 error\r");
    const long end = static_cast<long>(heading.size());
    EXPECT_TRUE(BoldBetween(0, end - 1));
    EXPECT_FALSE(BoldBetween(end, end + 10)) << "the log itself is unformatted";

    EXPECT_TRUE(form.RichEdit.Behavior.ReadOnly());
    SendMessageW(form.RichEdit.RichEdithWnd(), WM_CHAR, L'x', 1);
    SendMessageW(form.RichEdit.RichEdithWnd(), WM_KEYDOWN, VK_DELETE, 1);
    EXPECT_EQ(Shown().size(), heading.size() + log.size() - 2);
    form.Unload();
    EXPECT_EQ(ScratchFolder::Read(file), log) << "the log is never changed";
}

TEST_F(ErrorViewerTest, AnEmptyOrMissingLogShowsOnlyTheHeading)
{
    for (bool present : {true, false}) {
        Form1 viewer{logs.Path()};
        if (present)
            logs.Write(L"VelmoraErrors.txt", "");
        else
            DeleteFileW((logs.Path() + L"VelmoraErrors.txt").c_str());
        ASSERT_TRUE(viewer.Open());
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
    Open();
    const std::wstring shown = Shown();
    // Each CR LF of the file is one CR in the window.
    const size_t lines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n'));
    EXPECT_EQ(shown.size(), Heading().size() + log.size() - lines);
    EXPECT_TRUE(shown.ends_with(L" number " + std::to_wstring(lines - 1) + L"\r"));
}

TEST_F(ErrorViewerTest, TheLogFillsTheWindowAfterMinimiseAndRestore)
{
    logs.Write(L"VelmoraErrors.txt", "one line\r\n");
    Open();
    form.Show(SW_SHOWNORMAL);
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
