// The content of a text box.
#pragma once

#include <windows.h>

#include <string>

class InputMethods {
public:
    // The text followed by its terminating NUL character, or "" for an empty box (and before
    // the edit window exists).
    std::wstring TextGet() const;
    // Shows the text (up to a NUL character in it); nothing before the edit window exists.
    void TextSet(const std::wstring& NewContent);

private:
    friend class Qel_InputBox;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }

    HWND hWnd_ = nullptr;
};
