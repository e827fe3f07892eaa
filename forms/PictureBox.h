// The picture box of our forms runtime: a borderless child window of a form with a device
// context of its own, a background colour, and the events Paint, Click and MouseUp.
#pragma once

#include "forms/Window.h"

#include <windows.h>

#include <functional>

namespace forms {

class PictureBox : public Window {
public:
    PictureBox() = default;

    // Makes the visible child window at its design place, in the parent's client pixels.
    // A box that takes no mouse input lets every mouse message through to its parent.
    bool Create(HWND parent, int left, int top, int width, int height, COLORREF backColor,
                bool takesMouse = true);

    // The box's own device context: it lives as long as the window and draws straight onto
    // the screen, clipped to what of the box is visible.
    HDC hDC() const { return hdc_; }

    // Place and size in the parent's client pixels.
    void Move(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    // The inner coordinates: the box's own device context has its origin at the top left.
    int ScaleLeft() const { return 0; }
    int ScaleTop() const { return 0; }
    // The inner size; the box has no border, so it equals the outer size.
    int ScaleWidth() const { return Width(); }
    int ScaleHeight() const { return Height(); }

    COLORREF BackColor() const { return backColor_; }
    // Repaints the whole box now: background, then Paint.
    void Refresh();

    // True for a window made by this class.
    static bool IsPictureBox(HWND window);

    std::function<void()> Paint;
    // The left button pressed and released over the box.
    std::function<void()> Click;
    // Any button released: 1 left, 2 right, 4 middle; shift state 1 Shift, 2 Ctrl, 4 Alt; position
    // in the box's pixels.
    std::function<void(int Button, int Shift, int X, int Y)> MouseUp;

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void WindowDestroyed() override { hdc_ = nullptr; }

private:
    RECT PlaceInParent() const;

    HDC hdc_ = nullptr;
    COLORREF backColor_ = 0;
    bool takesMouse_ = true;
    bool pressed_ = false;
};

}  // namespace forms
