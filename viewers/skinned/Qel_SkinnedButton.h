// A small push button drawn from a skin: four pictures side by side in an off-screen
// surface (normal, hot, pressed, disabled), each an icon centred on a light-blue or orange
// gradient. A click is a release of the left button on a pressed, enabled button; moving off
// while holding the button down cancels it.
#pragma once

#include <windows.h>

#include <functional>

#include "controls/Qel_memDC.h"
#include "viewers/skinned/SkinnedBehavior.h"
#include "viewers/skinned/SkinnedView.h"

class Qel_SkinnedButton {
public:
    enum State { kNormal = 0, kHot = 1, kPressed = 2 };

    Qel_SkinnedButton();
    ~Qel_SkinnedButton();
    Qel_SkinnedButton(const Qel_SkinnedButton&) = delete;
    Qel_SkinnedButton& operator=(const Qel_SkinnedButton&) = delete;

    SkinnedView View;
    SkinnedBehavior Behavior;

    // Places the button (pixels, in the parent's client area), View's size. False when the
    // window cannot be made.
    bool Create(HWND parent, int left, int top);
    // Prepares the leave tracking; the host calls it once after placing the button.
    void Init();

    HWND hWnd() const { return hWnd_; }
    int ButtonState() const { return state_; }
    const Qel_memDC& Surface() const { return surface_; }

    std::function<void()> Click;
    std::function<void()> RightClick;

private:
    friend class SkinnedView;
    void RebuildSkin();
    void Repaint();
    void RequestMouseLeave();
    void UserControl_Paint(HDC hDC);
    void MouseMove();
    void MouseUp(int button);
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);

    Qel_memDC surface_;
    int state_ = kNormal;
    TRACKMOUSEEVENT track_{};
    bool hover_ = false;
    HWND hWnd_ = nullptr;
};
