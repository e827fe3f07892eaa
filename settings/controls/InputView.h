// The look of a text box: whether it has a sunken border. Takes effect at the next Init.
#pragma once

#include <windows.h>

class InputView {
public:
    void SetBorder(bool TrueForBorder) { border_ = TrueForBorder; }
    bool Border() const { return border_; }

private:
    friend class Qel_InputBox;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }

    bool border_ = true;
    HWND hWnd_ = nullptr;
};
