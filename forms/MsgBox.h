// Message boxes of our forms runtime. A test can install an answerer, so that code that asks the
// user runs without a screen and the test sees what was asked.
#pragma once

#include <windows.h>
#include <functional>
#include <string>

namespace forms {

struct MsgBoxRequest {
    std::wstring prompt;
    std::wstring title;
    UINT buttons;  // MB_ flags as given to MessageBoxW
    HWND owner;
};

// Shows the question and returns the button pressed (IDOK, IDYES, ...). An empty title means
// the program's name, as the forms runtime does.
int MsgBox(const std::wstring& prompt, UINT buttons = MB_OK, const std::wstring& title = {},
           HWND owner = nullptr);

// Replaces the message box by a function that answers it (empty: the real box again).
using MsgBoxAnswerer = std::function<int(const MsgBoxRequest&)>;
void SetMsgBoxAnswerer(MsgBoxAnswerer answerer);

}  // namespace forms
