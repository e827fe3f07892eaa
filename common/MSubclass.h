// MSubclass: message hooks. An object that implements ISubclass can receive single
// messages of a window of its own process before, after or instead of the window's own
// procedure. All hook state lives in window properties of the hooked window:
//   "C<hwnd>"            number of hooks on the window
//   "<hwnd>"             the window's previous window procedure
//   "<hwnd>#<msg>C"      number of clients hooked to the message
//   "<hwnd>#<msg>#<i>"   client i (1-based, in hook order)
// with the handle and the message written as signed decimal text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How the window's previous procedure takes part in a hooked message, as answered by
// ISubclass::MsgResponse.
enum SubclassResponse : int {
    kResponseConsume = 0,  // not at all: the clients consume the message
    kResponseAfter = 1,    // after the clients' WindowProc; its result is the message result
    kResponseBefore = 2,   // before the clients' WindowProc; its result is dropped
};

// A hook client. The first client of a message decides about "before", the last one about
// "after"; each client's WindowProc result replaces the previous one.
//
// A hook holds no reference to its client. To make a dangling hook impossible, every
// ISubclass remembers its own hooks and removes those still standing when it is destroyed;
// it is still best to unhook before the window or the client goes.
class ISubclass {
public:
    ISubclass();
    virtual ~ISubclass();
    ISubclass(const ISubclass&) = delete;
    ISubclass& operator=(const ISubclass&) = delete;

    virtual int MsgResponse(UINT& CurrentMessage) = 0;
    virtual LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) = 0;

private:
    friend void HookMessage(ISubclass* client, HWND window, UINT message);
    friend void UnhookMessage(ISubclass* client, HWND window, UINT message) noexcept;
    std::vector<std::pair<HWND, UINT>> hooks_;  // standing hooks, removed by the destructor
};

// Routes the message of the window to the client. Raises NumberedError:
//   13083 "Invalid window", 13084 "Can't modify external window",
//   13081 "Can't subclass window", 13082 "Message already handled by another class".
// A failed hook changes nothing.
void HookMessage(ISubclass* client, HWND window, UINT message);

// Ends that routing. A call that matches no standing hook of this client changes nothing.
void UnhookMessage(ISubclass* client, HWND window, UINT message) noexcept;

// The window procedure that HookMessage installs.
LRESULT CALLBACK SubclassWndProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam);

// Calls the window procedure that the hook replaced, for the message now being dispatched.
// Valid only inside a client's WindowProc for that window; elsewhere it does nothing and
// returns 0.
LRESULT CallOriginalWndProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam);

// Raises the hook error of the code (texts above; other codes get an empty text).
[[noreturn]] void RaiseSubclassError(std::int32_t code);

// True when the window belongs to the calling process.
bool IsOwnProcessWindow(HWND window);

// The wide window-property functions; a missing property reads as 0.
LONG_PTR WindowPropGet(HWND window, const std::wstring& name);
bool WindowPropSet(HWND window, const std::wstring& name, LONG_PTR value);
LONG_PTR WindowPropRemove(HWND window, const std::wstring& name);
