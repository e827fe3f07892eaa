/*
 * Routes single messages of a window in this process to ISubclass clients, keeping all hook
 * bookkeeping as properties of the hooked window. HookMessage installs SubclassWndProc on a
 * window's first hook and counts hooks. UnhookMessage closes the gap in a message's client list
 * and puts the previous procedure back when the window's last hook goes. SubclassWndProc calls the
 * listed clients in hook order and lets the first and last decide about the previous procedure. A
 * process-wide set of living clients and a per-thread stack of dispatch frames keep destroyed
 * clients from being called and let CallOriginalWndProc reach the replaced procedure.
 */
#include "common/MSubclass.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "common/NumberedError.h"

namespace {

// Every ISubclass that exists. A property value is only ever called through when it names a
// living client: a client gone mid-dispatch, or a value planted on the window from outside,
// is never called.
std::mutex g_liveMutex;
std::unordered_set<const ISubclass*> g_live;

// Read under the same mutex that the constructor and destructor use to add and remove clients.
bool IsLive(const ISubclass* client)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return g_live.count(client) != 0;
}

// The window procedure replaced on the window whose message a client is handling; a message
// dispatched inside a client's WindowProc stacks its own on top.
struct DispatchFrame {
    HWND hwnd;
    WNDPROC previous;
};
// Only the innermost frame is consulted, so inside a nested dispatch on another window,
// CallOriginalWndProc for the outer window returns 0.
thread_local std::vector<DispatchFrame> t_dispatch;

struct DispatchScope {
    DispatchScope(HWND hwnd, WNDPROC previous) { t_dispatch.push_back({hwnd, previous}); }
    ~DispatchScope() { t_dispatch.pop_back(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

std::wstring HandleText(HWND window)
{
    return std::to_wstring(reinterpret_cast<LONG_PTR>(window));
}

std::wstring MessageText(UINT message)
{
    return std::to_wstring(static_cast<std::int32_t>(message));
}

// Handles are written in decimal: for HWND 0x1A2B the hook count is "C6699", the saved procedure
// "6699", and client 1 of message 15 "6699#15#1".
std::wstring HookCountName(HWND window) { return L"C" + HandleText(window); }
std::wstring PreviousProcName(HWND window) { return HandleText(window); }
std::wstring ClientCountName(HWND window, UINT message)
{
    return HandleText(window) + L"#" + MessageText(message) + L"C";
}
std::wstring ClientEntryName(HWND window, UINT message, LONG_PTR i)
{
    return HandleText(window) + L"#" + MessageText(message) + L"#" + std::to_wstring(i);
}

// A missing saved procedure reads as 0 and falls back to DefWindowProcW rather than calling
// through null.
LRESULT CallPrevious(WNDPROC previous, HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    if (!previous)
        return ::DefWindowProcW(hWnd, iMsg, wParam, lParam);
    return ::CallWindowProcW(previous, hWnd, iMsg, wParam, lParam);
}

const wchar_t* SubclassErrorText(std::int32_t code)
{
    switch (code) {
    case 13081: return L"Can't subclass window";
    case 13082: return L"Message already handled by another class";
    case 13083: return L"Invalid window";
    case 13084: return L"Can't modify external window";
    default: return L"";
    }
}

} // namespace

ISubclass::ISubclass()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.insert(this);
}

ISubclass::~ISubclass()
{
    {
        std::lock_guard<std::mutex> lock(g_liveMutex);
        // Leaving the live set first means a dispatch still running skips this object from now on.
        g_live.erase(this);
    }
    // Works from a copy because each UnhookMessage erases the matching pair from hooks_ during the
    // loop.
    const auto standing = hooks_;
    for (const auto& [window, message] : standing)
        UnhookMessage(this, window, message);
}

void RaiseSubclassError(std::int32_t code)
{
    RaiseComponentError(code, SubclassErrorText(code));
}

bool IsOwnProcessWindow(HWND window)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    return pid == ::GetCurrentProcessId();
}

LONG_PTR WindowPropGet(HWND window, const std::wstring& name)
{
    return reinterpret_cast<LONG_PTR>(::GetPropW(window, name.c_str()));
}

bool WindowPropSet(HWND window, const std::wstring& name, LONG_PTR value)
{
    return ::SetPropW(window, name.c_str(), reinterpret_cast<HANDLE>(value)) != FALSE;
}

LONG_PTR WindowPropRemove(HWND window, const std::wstring& name)
{
    return reinterpret_cast<LONG_PTR>(::RemovePropW(window, name.c_str()));
}

void HookMessage(ISubclass* client, HWND window, UINT message)
{
    if (!client)
        RaiseSubclassError(5);
    if (!::IsWindow(window))
        RaiseSubclassError(13083);
    if (!IsOwnProcessWindow(window))
        RaiseSubclassError(13084);

    // The duplicate test comes before any change, so a refused hook leaves the window's
    // hook count equal to its entries.
    const std::wstring countName = ClientCountName(window, message);
    const LONG_PTR n = WindowPropGet(window, countName);
    for (LONG_PTR i = 1; i <= n; ++i)
        if (WindowPropGet(window, ClientEntryName(window, message, i)) == reinterpret_cast<LONG_PTR>(client))
            RaiseSubclassError(13082);

    LONG_PTR hooks = WindowPropGet(window, HookCountName(window));
    // The window's first hook swaps in SubclassWndProc and saves the replaced procedure; a 0
    // return raises before any property is written.
    if (hooks <= 0) {
        const LONG_PTR previous =
            ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassWndProc));
        if (previous == 0)
            RaiseSubclassError(13081);
        WindowPropSet(window, PreviousProcName(window), previous);
        hooks = 1;
    } else {
        ++hooks;
    }
    WindowPropSet(window, HookCountName(window), hooks);

    // The count goes up and the client is appended after the existing entries: with two clients on
    // the message, it becomes entry 3 and the count becomes 3.
    WindowPropSet(window, countName, n + 1);
    WindowPropSet(window, ClientEntryName(window, message, n + 1), reinterpret_cast<LONG_PTR>(client));
    client->hooks_.emplace_back(window, message);
}

void UnhookMessage(ISubclass* client, HWND window, UINT message) noexcept
{
    if (!client || !window)
        return;
    auto& standing = client->hooks_;
    const auto mine = std::find(standing.begin(), standing.end(), std::make_pair(window, message));
    if (mine != standing.end())
        standing.erase(mine);

    // Only a hook that stands is removed: an unmatched call must not take away another
    // client's entry or unsubclass a window that others still hook.
    const std::wstring countName = ClientCountName(window, message);
    const LONG_PTR n = WindowPropGet(window, countName);
    if (n < 1)
        return;
    LONG_PTR k = 0;
    // Finds the first entry that names this client; the loop ends as soon as k is set.
    for (LONG_PTR i = 1; i <= n && k == 0; ++i)
        if (WindowPropGet(window, ClientEntryName(window, message, i)) == reinterpret_cast<LONG_PTR>(client))
            k = i;
    if (k == 0)
        return;

    // Later entries move down one place to keep the list 1-based and gap-free: removing entry 2 of
    // 4 moves 3 to 2 and 4 to 3, deletes 4 and sets the count to 3.
    for (LONG_PTR j = k + 1; j <= n; ++j)
        WindowPropSet(window, ClientEntryName(window, message, j - 1),
                      WindowPropGet(window, ClientEntryName(window, message, j)));
    WindowPropRemove(window, ClientEntryName(window, message, n));
    WindowPropSet(window, countName, n - 1);

    const LONG_PTR hooks = WindowPropGet(window, HookCountName(window));
    // On the window's last hook, the saved procedure goes back and both window-wide properties are
    // removed; otherwise the hook count only falls by one.
    if (hooks == 1) {
        const LONG_PTR previous = WindowPropGet(window, PreviousProcName(window));
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, previous);
        WindowPropRemove(window, PreviousProcName(window));
        WindowPropRemove(window, HookCountName(window));
    } else if (hooks > 1) {
        WindowPropSet(window, HookCountName(window), hooks - 1);
    }
}

LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    const auto previous = reinterpret_cast<WNDPROC>(WindowPropGet(hWnd, PreviousProcName(hWnd)));
    const LONG_PTR n = WindowPropGet(hWnd, ClientCountName(hWnd, iMsg));
    if (n <= 0)
        return CallPrevious(previous, hWnd, iMsg, wParam, lParam);

    LRESULT result = 0;
    bool previousCalled = false;
    for (LONG_PTR i = 1; i <= n; ++i) {
        auto* client = reinterpret_cast<ISubclass*>(WindowPropGet(hWnd, ClientEntryName(hWnd, iMsg, i)));
        // An empty or dead entry passes the message to the previous procedure, and that result
        // becomes the current result.
        if (!client || !IsLive(client)) {
            result = CallPrevious(previous, hWnd, iMsg, wParam, lParam);
            continue;
        }
        // Only the first listed client decides on the "before" call, and its result is dropped.
        if (i == 1) {
            UINT current = iMsg;
            if (client->MsgResponse(current) == kResponseBefore && !previousCalled) {
                CallPrevious(previous, hWnd, iMsg, wParam, lParam);
                previousCalled = true;
            }
        }
        {
            // The frame lets CallOriginalWndProc inside the client reach this window's replaced
            // procedure, and it is popped even if WindowProc throws.
            DispatchScope scope(hWnd, previous);
            result = client->WindowProc(hWnd, iMsg, wParam, lParam);
        }
        // A client may have ended inside its own WindowProc; it is not asked again.
        if (i == n && IsLive(client)) {
            UINT current = iMsg;
            // The last client decides on the "after" call, and that result replaces the clients'
            // result.
            if (client->MsgResponse(current) == kResponseAfter && !previousCalled) {
                result = CallPrevious(previous, hWnd, iMsg, wParam, lParam);
                previousCalled = true;
            }
        }
    }
    return result;
}

LRESULT CallOriginalWndProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    // Outside a dispatch for this exact window, nothing is called and 0 is returned.
    if (t_dispatch.empty() || t_dispatch.back().hwnd != hWnd)
        return 0;
    return CallPrevious(t_dispatch.back().previous, hWnd, iMsg, wParam, lParam);
}
