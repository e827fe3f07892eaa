#include "viewers/forms/Form1.h"

#include <richedit.h>

#include "common/ErrLog.h"

namespace {

// The client area when the window opens: 7035 x 5295 twips.
constexpr int kClientTwipsX = 7035;
constexpr int kClientTwipsY = 5295;
// The thin margin around the log, in pixels.
constexpr int kMargin = 3;

}  // namespace

Form1::Form1(std::wstring logFolder) : logFolder_(std::move(logFolder)) {}

bool Form1::Open()
{
    forms::FormStyle style;
    style.SetClientSize(forms::Form::TwipsToPixelsX(kClientTwipsX), forms::Form::TwipsToPixelsY(kClientTwipsY));
    return Load(L"Velmora2 Errors", style);
}

void Form1::Form_Load()
{
    RECT client{};
    ::GetClientRect(hWnd(), &client);
    RichEdit.Create(hWnd(), kMargin, kMargin, client.right - 2 * kMargin, client.bottom - 2 * kMargin);
    RichEdit.View.SetBorder(true);
    RichEdit.Init();
    RichEdit.Behavior.SetWantEvents(false);
    RichEdit.Behavior.SetReadOnly(true);
    const std::wstring path = logFolder_ + kErrLogFileName;
    RichEdit.LoadFromFile(path, Qel_RichEdit::kTextFile);
    RichEdit.Methods.SelectionCharRangeSet(0, 0);
    RichEdit.Methods.InsertText(std::wstring(kHeading) + L"\r\n");
    RichEdit.Methods.InsertText(path + L"\r\n");
    long start = 0, end = 0;
    RichEdit.Methods.SelectionCharRangeGet(start, end);
    RichEdit.Methods.SelectionCharRangeSet(0, end);
    RichEdit.Methods.FormatBoldSet(true, SCF_SELECTION);
    RichEdit.Methods.SelectionCharRangeSet(0, 0);
}

void Form1::Form_Resize()
{
    RECT client{};
    ::GetClientRect(hWnd(), &client);
    // A minimised window keeps the control where it was.
    if (client.right < 2 * kMargin || client.bottom < 2 * kMargin)
        return;
    RichEdit.Move(kMargin, kMargin, client.right - 2 * kMargin, client.bottom - 2 * kMargin);
}

LRESULT Form1::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SIZE)
        Form_Resize();
    return forms::Form::WindowProc(msg, wParam, lParam);
}
