#include "viewers/forms/Form1.h"

#include <richedit.h>

#include <string_view>
#include <vector>

#include "common/AnsiText.h"
#include "common/ErrLog.h"
#include "common/Handles.h"
#include "imaging/core/modParsers.h"

namespace {

// The client area when the window opens: 7035 x 5295 twips.
constexpr int kClientTwipsX = 7035;
constexpr int kClientTwipsY = 5295;
// The thin margin around the log, in pixels.
constexpr int kMargin = 3;
// Posted once the window is shown: the log fills it then.
constexpr UINT kShowLog = WM_APP + 1;

// The log's bytes; none when it is missing or cannot be read. Opened for others to go on
// appending meanwhile.
std::vector<uint8_t> ReadLogFile(const std::wstring& path)
{
    std::vector<uint8_t> bytes;
    const UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return bytes;
    try {
        ReadWholeFile(file.get(), bytes);
    } catch (const ReadFailure&) {
        bytes.clear();
    }
    return bytes;
}

// The log's text as a plain-text stream of the file reads it: the 8-bit code page, or UTF-8
// behind a UTF-8 mark, which the stream drops.
std::wstring LogText(const std::vector<uint8_t>& bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (!text.starts_with(kUtf8Mark))
        return AnsiToWide(text);
    text.remove_prefix(kUtf8Mark.size());
    const int length = static_cast<int>(text.size());  // the file's size was refused above 2 GB
    std::wstring wide(static_cast<size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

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
}

// The heading, the path and the log go in as one stream, and the heading turns bold after: a
// long log costs one pass, not a pass for every step.
void Form1::ShowLog()
{
    // The window and its empty box are drawn before a long log keeps the thread busy.
    ::UpdateWindow(hWnd());
    const std::wstring path = logFolder_ + kErrLogFileName;
    const std::wstring top = std::wstring(kHeading) + L"\r\n" + path + L"\r\n";
    // The window keeps each CR LF as one CR: the two lines end there.
    const long topEnd = static_cast<long>(top.size()) - 2;
    const std::vector<uint8_t> log = ReadLogFile(path);
    // Read-only text has nothing to undo; records of the whole log would only cost.
    ::SendMessageW(RichEdit.RichEdithWnd(), EM_SETUNDOLIMIT, 0, 0);
    RichEdit.Behavior.SetRedraw(false);
    RichEdit.LoadFromText(top + LogText(log));
    RichEdit.Methods.SelectionCharRangeSet(0, topEnd);
    RichEdit.Methods.FormatBoldSet(true, SCF_SELECTION);
    RichEdit.Methods.SelectionCharRangeSet(0, 0);
    RichEdit.Behavior.SetRedraw(true);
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
    switch (msg) {
    case WM_SIZE:
        Form_Resize();
        break;
    case WM_WINDOWPOSCHANGED:
        // Shown, also minimised (which sends no WM_SHOWWINDOW): the log is read once the window
        // is there, so that a long log cannot keep it away.
        if (!logAsked_ && (reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_SHOWWINDOW)) {
            logAsked_ = true;
            ::PostMessageW(hWnd(), kShowLog, 0, 0);
        }
        break;
    case kShowLog:
        ShowLog();
        return 0;
    }
    return forms::Form::WindowProc(msg, wParam, lParam);
}
