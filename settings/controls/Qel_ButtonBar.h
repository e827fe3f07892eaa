// The light-blue strip that carries a row of tool buttons: a user control with a fixed
// two-band vertical gradient, painted once into an off-screen surface and copied on every
// paint. It takes no input and no focus of its own.
#pragma once

#include <windows.h>

#include "controls/Qel_memDC.h"
#include "forms/Control.h"

class Qel_ButtonBar : public forms::Control {
public:
    Qel_ButtonBar();

    // The bar's height in pixels.
    void SetHeightInPix(int theHeight);

    // The surface the bar paints from (for tests and diagnostics).
    const Qel_memDC& Surface() const { return surface_; }

    // Paints the two bands of a bar H pixels high between the columns left and right.
    static void DrawBar(HDC hDC, int H, int left, int right);

protected:
    void UserControl_InitProperties() override { UserControl_Initialize(); }
    void UserControl_ReadProperties(const forms::PropertyBag&) override { UserControl_Initialize(); }
    void UserControl_Paint() override;
    void UserControl_Resize() override;

private:
    void UserControl_Initialize();

    Qel_memDC surface_;
    int width_ = 0;
    int height_ = 0;
};
