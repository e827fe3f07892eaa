/*
 * Paints a two-band vertical gradient into an off-screen surface when the control is initialised
 * or its size changes, and copies that surface to the screen on each paint. The bar takes neither
 * focus nor tab stops.
 */
#include "settings/controls/Qel_ButtonBar.h"

#include "controls/GraphicsHelpers.h"
#include "controls/StyleButtonDraw.h"
#include "forms/Conversion.h"
#include "forms/Form.h"

Qel_ButtonBar::Qel_ButtonBar()
{
    // The bar is only a background for buttons, so it never takes keyboard focus.
    SetCanGetFocus(false);
    SetTabStop(false);
}

void Qel_ButtonBar::SetHeightInPix(int theHeight)
{
    SetHeight(forms::Form::PixelsToTwipsY(theHeight));
}

void Qel_ButtonBar::DrawBar(HDC hDC, int H, int left, int right)
{
    using namespace StyleButtonDraw;
    using GraphicsHelpers::DrawGradientRect;
    const COLORREF base = TranslateColor(0xFFD1AD);
    const COLORREF upper = AverageColor(ShadeColor(base, 0.07f), base);
    const COLORREF top = AverageColor(ShadeColor(base, 0.09f), TranslateColor(0xFFFFFF));
    // The upper band's height: H = 27 gives 10, and H = 24 gives 8.89, which rounds to 9.
    const int t = static_cast<int>(Conversion::RoundHalfEven(H / 2.7));
    // The upper band runs from the lightest colour down; the lower one from the base colour
    // down to a slightly lighter shade.
    DrawGradientRect(hDC, left, 0, right - left, t, upper, top, 1);
    DrawGradientRect(hDC, left, t, right - left, H - t, ShadeColor(base, 0.03f), base, 1);
}

void Qel_ButtonBar::UserControl_Initialize()
{
    width_ = ScaleWidth();
    height_ = ScaleHeight();
    // The surface matches the control's scale size, so Paint can copy it one to one.
    surface_.Create(width_, height_);
    DrawBar(surface_.hDC(), height_, 0, width_);
}

void Qel_ButtonBar::UserControl_Resize()
{
    if (ScaleHeight() == height_ && ScaleWidth() == width_)
        return;  // the same size keeps the surface as painted
    width_ = ScaleWidth();
    height_ = ScaleHeight();
    // Only a real size change repaints the bands into the resized surface.
    surface_.Resize(width_, height_);
    DrawBar(surface_.hDC(), height_, 0, width_);
}

void Qel_ButtonBar::UserControl_Paint()
{
    // Each paint copies the whole surface, without drawing the gradient again.
    GraphicsHelpers::BlitCopy(hDC(), 0, 0, ScaleWidth(), ScaleHeight(), surface_.hDC(), 0, 0);
}
