/*
 * Drains this thread's message queue through DispatchOne, reposting any WM_QUIT so the outer
 * message loop still ends.
 */
#include "forms/DoEvents.h"

#include "forms/MessageLoop.h"

#include <windows.h>

namespace forms {

void DoEvents()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        DispatchOne(msg);
    }
}

}  // namespace forms
