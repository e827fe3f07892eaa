/*
 * Checks the form runtime's life cycle and message handling: loading, the two-step unload that
 * QueryUnload or Unload can cancel, an unload started inside the form's own window procedure, the
 * quit posted when the last loaded form goes, DoEvents, message filters, and MsgBox answered by a
 * test callback. ProbeForm records each life-cycle call, and it handles two private messages: one
 * makes it unload itself, the other only counts arrivals. Tests that unload a form call DrainQuit
 * afterwards, so the quit message the runtime posts cannot reach the next test.
 */
#include "forms/App.h"
#include "forms/DoEvents.h"
#include "forms/Form.h"
#include "forms/InstallImagePrompt.h"
#include "forms/MessageLoop.h"
#include "forms/MsgBox.h"

#include <gtest/gtest.h>

#include "imaging/core/ImagePrompt.h"
#include "tests/support/TestSupport.h"

#include <vector>

namespace {

// Private messages above WM_APP: the first makes ProbeForm unload itself from inside its window
// procedure, the second only counts deliveries.
const UINT kUnloadMe = WM_APP + 1;
const UINT kPing = WM_APP + 2;

// Records what the runtime asks of it, and can refuse to go.
class ProbeForm : public forms::Form {
public:
    std::vector<std::wstring> calls;
    // Stays -1 until QueryUnload runs, then holds the unload mode the runtime passed.
    int queryMode = -1;
    bool cancelQuery = false;
    bool cancelUnload = false;
    int pings = 0;
    bool windowAliveAfterUnload = false;

protected:
    void Form_Load() override { calls.push_back(L"Load"); }
    void Form_QueryUnload(int& cancel, int mode) override
    {
        calls.push_back(L"QueryUnload");
        queryMode = mode;
        // A nonzero cancel in either event stops the unload; Unload then returns false and the
        // window stays.
        cancel = cancelQuery;
    }
    void Form_Unload(int& cancel) override
    {
        calls.push_back(L"Unload");
        cancel = cancelUnload;
    }
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == kUnloadMe) {
            HWND self = hWnd();
            Unload();
            // The window must outlive the message that unloads it.
            windowAliveAfterUnload = IsWindow(self) != FALSE;
            return 0;
        }
        if (msg == kPing) {
            ++pings;
            return 0;
        }
        return Form::WindowProc(msg, wParam, lParam);
    }
};

using testsupport::DrainQuit;

bool QuitPosted()
{
    MSG msg;
    // PM_REMOVE takes the quit away, so each posted quit is reported once.
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

TEST(App, NamesTheRunningProgram)
{
    EXPECT_EQ(forms::App::EXEName(), L"forms_form_test");
    EXPECT_EQ(forms::App::Path(), testsupport::BinFolder());
    EXPECT_EQ(forms::App::hInstance(), GetModuleHandleW(nullptr));
}

TEST(Form, LoadsHiddenAndRunsFormLoadOnce)
{
    ProbeForm form;
    ASSERT_TRUE(form.Load(L"Probe"));
    EXPECT_TRUE(form.Loaded());
    EXPECT_FALSE(IsWindowVisible(form.hWnd()));
    EXPECT_EQ(form.Caption(), L"Probe");
    // A second Load on a loaded form succeeds without running Form_Load again.
    EXPECT_TRUE(form.Load(L"Again"));
    EXPECT_EQ(form.calls, std::vector<std::wstring>{L"Load"});
    form.Unload();
    DrainQuit();
}

TEST(Form, CancelledQueryOrUnloadKeepsTheWindow)
{
    for (bool inQuery : {true, false}) {
        ProbeForm form;
        ASSERT_TRUE(form.Load(L"Probe"));
        form.cancelQuery = inQuery;
        form.cancelUnload = !inQuery;
        EXPECT_FALSE(form.Unload());
        EXPECT_TRUE(IsWindow(form.hWnd()));
        // With both refusals cleared the next Unload goes through and clears the handle.
        form.cancelQuery = form.cancelUnload = false;
        EXPECT_TRUE(form.Unload());
        EXPECT_EQ(form.hWnd(), nullptr);
        DrainQuit();
    }
}

TEST(Form, CloseBoxUnloadsWithControlMenuMode)
{
    ProbeForm form;
    ASSERT_TRUE(form.Load(L"Probe"));
    // WM_CLOSE, as the close box sends it, unloads within the SendMessage call and passes
    // vbFormControlMenu as the mode.
    SendMessageW(form.hWnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(form.queryMode, forms::vbFormControlMenu);
    EXPECT_EQ(form.hWnd(), nullptr);
    EXPECT_EQ(form.calls, (std::vector<std::wstring>{L"Load", L"QueryUnload", L"Unload"}));
    DrainQuit();
}

TEST(Form, UnloadFromItsOwnWindowProcedureIsDeferred)
{
    ProbeForm form;
    ASSERT_TRUE(form.Load(L"Probe"));
    HWND hwnd = form.hWnd();
    SendMessageW(hwnd, kUnloadMe, 0, 0);
    EXPECT_TRUE(form.windowAliveAfterUnload);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(form.hWnd(), nullptr);
    DrainQuit();
}

TEST(Form, LastFormGoneEndsTheMessageLoop)
{
    // A quit left by an earlier test would end RunMessageLoop before the posted unload runs.
    DrainQuit();
    ProbeForm first, second;
    ASSERT_TRUE(first.Load(L"One"));
    ASSERT_TRUE(second.Load(L"Two"));
    EXPECT_EQ(forms::Form::LoadedCount(), 2);
    first.Unload();
    EXPECT_FALSE(QuitPosted());
    // Posted rather than sent, so the unload happens inside RunMessageLoop; the last form going
    // posts the quit that ends the loop with 0.
    PostMessageW(second.hWnd(), kUnloadMe, 0, 0);
    EXPECT_EQ(forms::RunMessageLoop(), 0);
    EXPECT_EQ(forms::Form::LoadedCount(), 0);
}

TEST(DoEvents, RunsPendingMessagesAndKeepsQuit)
{
    ProbeForm form;
    ASSERT_TRUE(form.Load(L"Probe"));
    PostMessageW(form.hWnd(), kPing, 0, 0);
    PostMessageW(form.hWnd(), kPing, 0, 0);
    // The quit is posted after both pings; DoEvents runs the pings but leaves WM_QUIT queued with
    // its code 7.
    PostQuitMessage(7);
    forms::DoEvents();
    EXPECT_EQ(form.pings, 2);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    form.Unload();
    DrainQuit();
}

class SwallowPings : public forms::IMessageFilter {
public:
    int seen = 0;
    bool PreTranslateMessage(MSG& msg) override
    {
        // Returning true swallows the message so the window never sees it; every other message
        // goes on.
        if (msg.message != kPing) return false;
        ++seen;
        return true;
    }
};

TEST(MessageLoop, FilterSeesMessagesBeforeTheWindow)
{
    ProbeForm form;
    ASSERT_TRUE(form.Load(L"Probe"));
    SwallowPings filter;
    forms::AddMessageFilter(&filter);
    PostMessageW(form.hWnd(), kPing, 0, 0);
    forms::DoEvents();
    forms::RemoveMessageFilter(&filter);
    PostMessageW(form.hWnd(), kPing, 0, 0);
    forms::DoEvents();
    // Only the ping posted while the filter was added was swallowed.
    EXPECT_EQ(filter.seen, 1);
    EXPECT_EQ(form.pings, 1);
    form.Unload();
    DrainQuit();
}

TEST(MsgBox, AnswererReceivesTheQuestion)
{
    forms::MsgBoxRequest asked{};
    // The answerer stands in for the real message box and answers No.
    forms::SetMsgBoxAnswerer([&](const forms::MsgBoxRequest& r) {
        asked = r;
        return IDNO;
    });
    EXPECT_EQ(forms::MsgBox(L"Overwrite existing file?", MB_YESNO | MB_ICONQUESTION,
                            L"Overwrite Confirmation"),
              IDNO);
    EXPECT_EQ(asked.prompt, L"Overwrite existing file?");
    EXPECT_EQ(asked.title, L"Overwrite Confirmation");
    EXPECT_EQ(asked.buttons, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    forms::MsgBox(L"Hello");
    // Without a title the program's name is used.
    EXPECT_EQ(asked.title, forms::App::EXEName());
    forms::SetMsgBoxAnswerer(nullptr);
}

TEST(MsgBox, ImageLibraryAsksThroughItOnceInstalled)
{
    std::vector<forms::MsgBoxRequest> asked;
    int answer = IDNO;
    forms::SetMsgBoxAnswerer([&](const forms::MsgBoxRequest& r) {
        asked.push_back(r);
        return answer;
    });
    // Routes the image library's prompts through MsgBox and so to the answerer above.
    forms::InstallImagePrompt();
    EXPECT_FALSE(ImagePrompt::AskYesNo(L"Overwrite existing file?", L"Overwrite Confirmation"));
    answer = IDYES;
    EXPECT_TRUE(ImagePrompt::AskYesNo(L"Overwrite existing file?", L"Overwrite Confirmation"));
    answer = IDOK;
    ImagePrompt::ShowMessage(L"Bad picture");
    // Puts an empty prompt in place before the answerer, whose lambda refers to this test's
    // locals, is cleared.
    ImagePrompt::Install({});
    forms::SetMsgBoxAnswerer(nullptr);

    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].title, L"Overwrite Confirmation");
    // The library's yes/no question makes No the default button.
    EXPECT_EQ(asked[0].buttons, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(asked[2].prompt, L"Bad picture");
    EXPECT_EQ(asked[2].title, forms::App::EXEName());
    EXPECT_EQ(asked[2].buttons, static_cast<UINT>(MB_OK));
}

TEST(Form, TwipsFollowTheScreenResolution)
{
    HDC dc = GetDC(nullptr);
    int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    // A twip is 1/1440 inch, so at 96 dpi a pixel is 1440 / 96 = 15 twips; integer division drops
    // any fraction where the dpi does not divide 1440.
    EXPECT_EQ(forms::Form::TwipsPerPixelX(), 1440 / dpi);
    EXPECT_EQ(forms::Form::PixelsToTwipsX(10), 10 * (1440 / dpi));
}

}  // namespace
