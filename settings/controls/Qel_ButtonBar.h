// The light-blue strip that carries a row of tool buttons: a fixed two-band vertical
// gradient, painted once into an off-screen surface and copied on every paint. It takes no
// input of its own.
#pragma once

#include <windows.h>

#include "controls/Qel_memDC.h"

class Qel_ButtonBar {
public:
    Qel_ButtonBar() = default;
    ~Qel_ButtonBar();
    Qel_ButtonBar(const Qel_ButtonBar&) = delete;
    Qel_ButtonBar& operator=(const Qel_ButtonBar&) = delete;

    // Places the bar (pixels, in the parent's client area). False when the window cannot be
    // made.
    bool Create(HWND parent, int left, int top, int width, int height);

    // The bar's height in pixels.
    void SetHeightInPix(int theHeight);
    void Move(int left, int top, int width, int height);
    void SetVisible(bool visible);

    HWND hWnd() const { return hWnd_; }
    // The surface the bar paints from (for tests and diagnostics).
    const Qel_memDC& Surface() const { return surface_; }

    // Paints the two bands of a bar H pixels high between the columns left and right.
    static void DrawBar(HDC hDC, int H, int left, int right);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void UserControl_Initialize();
    void UserControl_Paint(HDC hDC);
    void UserControl_Resize();

    Qel_memDC surface_;
    int width_ = 0;
    int height_ = 0;
    HWND hWnd_ = nullptr;
};
