// Whether a skinned button takes clicks; a change repaints it at once.
#pragma once

#include <windows.h>

class SkinnedBehavior {
public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool TrueForEnabled);

private:
    friend class Qel_SkinnedButton;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }

    HWND hWnd_ = nullptr;
    bool enabled_ = true;
};
