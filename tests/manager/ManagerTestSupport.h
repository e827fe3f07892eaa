// Helpers shared by the manager's and the relay's tests: the 54 events, a window that records
// WM_COPYDATA, reading files and holding hot keys.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "tests/support/TestSupport.h"

namespace mtest {

using testsupport::BinFolder;
using testsupport::ChildrenOf;
using testsupport::EndById;
using testsupport::Process;
using testsupport::PumpFor;
using testsupport::PumpUntil;
using testsupport::StartProcess;

// A Process with no handle counts as already ended, so callers need not check whether the start
// succeeded before waiting.
inline bool Ended(const Process& p, DWORD timeoutMs)
{
    return !p.handle || WaitForSingleObject(p.handle.get(), timeoutMs) == WAIT_OBJECT_0;
}

// Returns STILL_ACTIVE both while the process runs and when GetExitCodeProcess fails, so callers
// wait with Ended before reading it.
inline DWORD ExitCode(const Process& p)
{
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(p.handle.get(), &code);
    return code;
}

// A failed open (no such process, or no access) reads as not alive; a zero-length wait that times
// out means the process is still running.
inline bool ProcessAlive(DWORD id)
{
    UniqueHandle h(OpenProcess(SYNCHRONIZE, FALSE, id));
    return h && WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT;
}

// The 54 events, created (or opened) the way the manager makes them.
class Events {
public:
    // InitEventNames must run before GetEventName; CreateEventA opens the existing event when one
    // of that name is already there, so a running manager's events are shared rather than
    // duplicated.
    Events()
    {
        InitEventNames();
        for (int i = 1; i <= kEventCount; ++i)
            handles_[i].reset(CreateEventA(nullptr, FALSE, FALSE, GetEventName(i).c_str()));
    }
    // The index is 1-based, from 1 to kEventCount; slot 0 is never filled and yields a null
    // handle.
    HANDLE operator[](int index) const { return handles_[index].get(); }
    void Set(int index) const { SetEvent(handles_[index].get()); }

private:
    // One slot larger than kEventCount so event numbers index the array directly.
    UniqueHandle handles_[kEventCount + 1];
};

// Opens an event by name without creating it: true when it exists.
inline bool EventExists(int index)
{
    InitEventNames();
    // Any failure to open, not only a missing name, reads as absent.
    UniqueHandle h(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(index).c_str()));
    return static_cast<bool>(h);
}

// A top-level window that bears a mark and keeps every WM_COPYDATA it receives.
class RecordingWindow {
public:
    // The constructor passes this as the creation parameter so Proc can find the instance; the
    // window is marked with a property of that name so it can be found by the mark.
    explicit RecordingWindow(const std::string& mark, std::function<void(RecordingWindow&)> onData = {})
        : onData_(std::move(onData))
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoraRecordingWindow";
        RegisterClassW(&wc);  // a second registration fails harmlessly
        hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"recorder", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, wc.hInstance, this);
        // The property value is nonzero because GetProp returns null for an absent property.
        SetPropA(hwnd_, mark.c_str(), reinterpret_cast<HANDLE>(1));
        mark_ = mark;
    }
    ~RecordingWindow() { Destroy(); }
    // hwnd_ is cleared before DestroyWindow, so a second call, including the one from the
    // destructor, does nothing.
    void Destroy()
    {
        if (hwnd_) {
            RemovePropA(hwnd_, mark_.c_str());
            HWND h = hwnd_;
            hwnd_ = nullptr;
            DestroyWindow(h);
        }
    }
    HWND hwnd() const { return hwnd_; }
    const std::vector<std::string>& Received() const { return received_; }
    const std::vector<DWORD>& Counts() const { return counts_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // WM_NCCREATE is the first message that carries the creation parameter; any message before
        // it sees a null self and goes only to DefWindowProcW.
        if (msg == WM_NCCREATE) {
            auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        }
        auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (msg == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // The byte count is kept apart from the text, and the text is built from exactly
            // cbData bytes, so embedded or trailing nulls stay visible to the tests.
            self->counts_.push_back(data->cbData);
            self->received_.emplace_back(static_cast<const char*>(data->lpData), data->cbData);
            // The callback runs after the data is recorded, so it already sees the new entry.
            if (self->onData_)
                self->onData_(*self);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    std::string mark_;
    std::vector<std::string> received_;
    std::vector<DWORD> counts_;
    std::function<void(RecordingWindow&)> onData_;
};

inline std::string ReadFileBytes(const std::wstring& path)
{
    // Wide sharing lets the file be read while another process still holds it open for writing; a
    // missing file gives the same empty result as an empty one.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    UniqueHandle owner(file);
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    return bytes;
}

// Splits on newlines and drops one trailing carriage return, so "a\r\nb" gives {"a", "b"}; a final
// newline adds no empty line.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Owns a hidden window of its own, so keys registered here are held apart from the manager's
// window; held lists the ids the destructor gives back.
struct HotKeyOwner {
    HotKeyOwner()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoraHotKeyProbe";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance,
                               nullptr);
    }
    ~HotKeyOwner()
    {
        for (int id : held)
            UnregisterHotKey(hwnd, id);
        DestroyWindow(hwnd);
    }
    // True when this test could take the key (and keeps it until Release or the end).
    bool Take(int id, int modifiers, int key)
    {
        // The id is recorded only when registration succeeded, so the destructor never unregisters
        // a key it did not take.
        if (!RegisterHotKey(hwnd, id, modifiers, key))
            return false;
        held.push_back(id);
        return true;
    }
    void Release(int id)
    {
        UnregisterHotKey(hwnd, id);
        held.erase(std::remove(held.begin(), held.end(), id), held.end());
    }
    // Probes whether the key is free, without keeping it.
    bool Free(int modifiers, int key)
    {
        // The probe holds the key for a moment under a fixed id, so a registration elsewhere at
        // that instant can fail; a key this owner already took also reads as not free.
        if (!RegisterHotKey(hwnd, 0xBEEF, modifiers, key))
            return false;
        UnregisterHotKey(hwnd, 0xBEEF);
        return true;
    }
    HWND hwnd = nullptr;
    std::vector<int> held;
};

}  // namespace mtest
