// The error viewer on logs of 10 KB, 100 KB and 1.5 MB beside an empty one: the time until its
// window is visible and until its text is complete. Two settings, each median of several runs:
//   - in this process: Form1 opened and shown as the program does, and beside it, in the same
//     run, a bare rich edit that shows itself and loads the same file as one plain-text stream;
//   - the real program: VelmoraError.exe started, watched from here (a visible window with the
//     caption, then the rich edit answering with its text).
// The log stands in the place of the prefix's error log for the run; the prefix's own comes back.
//
// bench/run.sh errviewer_bench [runs]

#include "common/ErrLog.h"
#include "common/Handles.h"
#include "imaging/core/modParsers.h"
#include "tests/support/ErrLogStandIn.h"
#include "tests/support/TestSupport.h"
#include "viewers/forms/Form1.h"

#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A log of about that many bytes, of entries as the manager writes them.
std::string MakeLog(size_t bytes)
{
    std::string log;
    for (int i = 0; log.size() < bytes; ++i)
        log += "14.12.2026 09:00:" + std::to_string(10 + i % 50) +
            " Velmora: Failed to register the following hotkey: 3 + Num " + std::to_string(i % 10) + " (entry " +
            std::to_string(i) + ")\r\n";
    log.resize(bytes);
    return log;
}

struct Times {
    double visible = 0;
    double complete = 0;
};

// Form1 in this process, opened and shown as ErrorsStartMod does.
Times ViewerHere()
{
    Times t;
    const Clock::time_point start = Clock::now();
    {
        Form1 form(ErrLogFolder());
        if (!form.Open())
            return t;
        form.Show(SW_SHOWNORMAL);
        t.visible = MsSince(start);
        while (form.RichEdit.Methods.CharacterCount() == 0)
            testsupport::Pump();
        testsupport::Pump();
        t.complete = MsSince(start);
        form.Unload();
    }
    testsupport::Pump();
    testsupport::DrainQuit();
    return t;
}

struct FileBytes {
    std::vector<uint8_t> bytes;
    size_t at = 0;
};

DWORD CALLBACK FromMemory(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered)
{
    auto* from = reinterpret_cast<FileBytes*>(cookie);
    const size_t n = std::min<size_t>(static_cast<size_t>(wanted), from->bytes.size() - from->at);
    std::copy_n(from->bytes.data() + from->at, n, buffer);
    from->at += n;
    *delivered = static_cast<LONG>(n);
    return 0;
}

// The plainest window that shows the same file: a top-level window of the viewer's size with a
// rich edit in it, shown, then the file read and streamed in at once as 8-bit text.
Times BareRichEdit(const std::wstring& file)
{
    Times t;
    const Clock::time_point start = Clock::now();
    const UniqueModule library(LoadLibraryA("RICHED32.DLL"));
    const HWND frame = CreateWindowExW(0, L"STATIC", L"bare rich edit", WS_OVERLAPPEDWINDOW, 0, 0, 480, 380, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    RECT client{};
    GetClientRect(frame, &client);
    const HWND rich = CreateWindowExW(
        WS_EX_CLIENTEDGE, L"RichEdit20W", L"",
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 3, 3,
        client.right - 6, client.bottom - 6, frame, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    ShowWindow(frame, SW_SHOWNORMAL);
    t.visible = MsSince(start);
    UpdateWindow(frame);
    FileBytes from;
    const UniqueHandle h(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
    if (h)
        ReadWholeFile(h.get(), from.bytes);
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&from);
    stream.pfnCallback = FromMemory;
    SendMessageW(rich, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    UpdateWindow(frame);
    testsupport::Pump();
    t.complete = MsSince(start);
    DestroyWindow(frame);
    testsupport::Pump();
    return t;
}

// The rich edit of the viewer's window, in another process: inside the control's own window.
HWND RichEditIn(HWND window)
{
    const HWND control = FindWindowExW(window, nullptr, L"Qel_RichEdit", nullptr);
    return control ? FindWindowExW(control, nullptr, L"RichEdit20W", nullptr) : nullptr;
}

// The real program, from its start until its window is visible, and until its rich edit
// answers with a text: the viewer answers no message while it loads, so the first answer with
// text comes once the text is complete.
Times ViewerProgram()
{
    Times t;
    const std::wstring path = testsupport::BinFolder() + L"\\VelmoraError.exe";
    const Clock::time_point start = Clock::now();
    const testsupport::Process program = testsupport::StartProcess(path);
    if (!program.handle)
        return t;
    HWND window = nullptr;
    const Clock::time_point giveUp = start + std::chrono::minutes(2);
    while (!(window = testsupport::FindVisibleWindow(program.id, L"Velmora2 Errors")) && Clock::now() < giveUp)
        Sleep(1);
    t.visible = MsSince(start);
    const HWND rich = window ? RichEditIn(window) : nullptr;
    DWORD_PTR length = 0;
    while (rich && Clock::now() < giveUp &&
           (!SendMessageTimeoutW(rich, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 120000, &length) || length == 0))
        Sleep(1);
    t.complete = MsSince(start);
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(program.handle.get(), 20000) != WAIT_OBJECT_0)
        testsupport::EndProcess(program.handle);
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;

    struct Size {
        const char* name;
        size_t bytes;
    } const sizes[] = {{"empty", 0}, {"10 KB", 10 * 1024}, {"100 KB", 100 * 1024}, {"1.5 MB", 1536 * 1024}};
    struct Row {
        const char* name;
        std::vector<double> visible, complete, bareVisible, bareComplete, programVisible, programComplete;
    };
    std::vector<Row> rows;
    // One run of the viewer before anything is timed: the libraries and fonts are then loaded.
    {
        testsupport::ErrLogStandIn warm(MakeLog(1024));
        ViewerHere();
        BareRichEdit(warm.Path());
    }
    for (const Size& size : sizes)
        rows.push_back(Row{size.name, {}, {}, {}, {}, {}, {}});
    // Every round goes through every size, and the order of the viewer and the bare rich edit
    // alternates: a drift of the machine's load weighs on all of them alike.
    for (int r = 0; r < runs; ++r) {
        for (size_t i = 0; i < std::size(sizes); ++i) {
            testsupport::ErrLogStandIn log(MakeLog(sizes[i].bytes));
            if (!log.Written()) {
                std::printf("cannot write the log %ls\n", log.Path().c_str());
                return 1;
            }
            Row& row = rows[i];
            Times viewer, bare;
            if (r % 2 == 0) {
                viewer = ViewerHere();
                bare = BareRichEdit(log.Path());
            } else {
                bare = BareRichEdit(log.Path());
                viewer = ViewerHere();
            }
            row.visible.push_back(viewer.visible);
            row.complete.push_back(viewer.complete);
            row.bareVisible.push_back(bare.visible);
            row.bareComplete.push_back(bare.complete);
            const Times program = ViewerProgram();
            row.programVisible.push_back(program.visible);
            row.programComplete.push_back(program.complete);
        }
    }

    std::printf("error viewer, median of %d runs, ms\n", runs);
    std::printf("%-8s | %27s | %27s | %27s\n", "log", "Form1 here: visible  text", "bare rich edit: vis.  text",
                "VelmoraError.exe: vis. text");
    for (const Row& row : rows)
        std::printf("%-8s | %12.1f %14.1f | %12.1f %14.1f | %12.1f %14.1f\n", row.name, Median(row.visible),
                    Median(row.complete), Median(row.bareVisible), Median(row.bareComplete), Median(row.programVisible),
                    Median(row.programComplete));
    const Row& empty = rows.front();
    const Row& large = rows.back();
    const double hereVisible = Median(large.visible) / Median(empty.visible);
    const double programVisible = Median(large.programVisible) / Median(empty.programVisible);
    const double text = Median(large.complete) / Median(large.bareComplete);
    std::printf("1.5 MB window visible / empty log: Form1 here %.2fx, VelmoraError.exe %.2fx (goal <= 1.20x)\n",
                hereVisible, programVisible);
    std::printf("1.5 MB text complete / bare rich edit: %.2fx (goal <= 1.30x)\n", text);
    return 0;
}
