/*
 * Marks windows with a numbered property and finds a marked top-level window by enumerating
 * windows through FindMarked.
 */
#include "common/WindowMark.h"

namespace {

struct FindState {
    const char* mark;
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindMarked(HWND window, LPARAM param)
{
    auto* state = reinterpret_cast<FindState*>(param);
    // Only the property's presence counts; SetWindowMark stores 1, so a marked window never reads
    // null.
    if (GetPropA(window, state->mark) == nullptr)
        return TRUE;
    // A process id of 0 accepts a window of any process.
    if (state->processId != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != state->processId)
            return TRUE;
    }
    state->found = window;
    // FALSE stops the enumeration, so the first matching window is kept.
    return FALSE;
}

}  // namespace

std::string WindowMark(int n)
{
    return "Velmora2_APP" + std::to_string(n);
}

void SetWindowMark(HWND window, int n)
{
    SetPropA(window, WindowMark(n).c_str(), reinterpret_cast<HANDLE>(1));
}

HWND FindMarkedWindow(int n, DWORD processId, HDESK desktop)
{
    const std::string mark = WindowMark(n);
    FindState state{mark.c_str(), processId, nullptr};
    // EnumWindows walks the calling thread's desktop only, so each program finds the window
    // of its own desktop.
    if (desktop)
        EnumDesktopWindows(desktop, FindMarked, reinterpret_cast<LPARAM>(&state));
    else
        EnumWindows(FindMarked, reinterpret_cast<LPARAM>(&state));
    return state.found;
}
