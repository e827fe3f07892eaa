// How a text box reacts: read-only or not. Holds the flag until the edit window exists,
// then answers from the window.
#pragma once

#include <windows.h>

class InputBehavior {
public:
    void SetReadOnly(bool TrueForReadOnly);
    bool ReadOnly() const;

private:
    friend class Qel_InputBox;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }

    bool readOnly_ = false;
    HWND hWnd_ = nullptr;
};
