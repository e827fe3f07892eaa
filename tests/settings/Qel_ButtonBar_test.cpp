/*
 * Checks the button bar's painting: Qel_ButtonBar::DrawBar's two colour bands,
 * GraphicsHelpers::DrawGradientRect's edge cases, and that a bar window repaints its surface only
 * when its size changes. The drawing tests use Canvas, a memory DC over a 32-bit DIB. Its pixels
 * are read straight from memory rather than through GDI.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "controls/GraphicsHelpers.h"
#include "forms/Form.h"
#include "settings/controls/Qel_ButtonBar.h"

namespace {

// A 32-bit top-down DIB section to draw into and read back.
struct Canvas {
    Canvas(int w, int h) : width(w)
    {
        BITMAPINFO bi{};
        // The negative height makes the DIB top-down, so row y starts at bits[y * width], which is
        // what At assumes.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        // The old object is kept so the destructor can select it back, because GDI cannot delete a
        // bitmap while a DC still has it selected.
        old = SelectObject(dc, bitmap);
        // Every pixel starts as a colour that no test draws, so a pixel that still holds it shows
        // that nothing was painted there.
        for (int i = 0; i < w * h; ++i) bits[i] = 0x00123456;
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // (red, green, blue) of a pixel, packed as RGB(r, g, b).
    COLORREF At(int x, int y) const
    {
        const std::uint32_t p = bits[y * width + x];
        // A 32-bit DIB keeps red in bits 16–23 and blue in bits 0–7, the reverse of a COLORREF, so
        // the channels are taken apart and rebuilt through RGB.
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    }
    int width;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    std::uint32_t* bits = nullptr;
};

TEST(ButtonBar, TwoBandsOfTheFixedBlue)
{
    Canvas c(5, 28);
    Qel_ButtonBar::DrawBar(c.dc, 28, 0, 5);
    struct Row {
        int y;
        COLORREF colour;
    };
    const Row rows[] = {
        {0, RGB(226, 244, 255)},   // top of the upper band: 28 / 2.7 = 10.37 gives 10 rows
        {9, RGB(182, 218, 255)},
        {10, RGB(173, 209, 255)},  // the lower band's 18 rows
        {27, RGB(181, 217, 255)},
    };
    for (const Row& r : rows) {
        // Checking both edge columns shows that each band spans the full width; rows 9 and 10 sit
        // on either side of the band boundary.
        EXPECT_EQ(c.At(0, r.y), r.colour) << r.y;
        EXPECT_EQ(c.At(4, r.y), r.colour) << r.y;
    }
}

TEST(ButtonBar, GradientRectEdgeCases)
{
    Canvas c(4, 3);
    GraphicsHelpers::DrawGradientRect(c.dc, 0, 0, 4, 1, RGB(255, 255, 255), RGB(0, 0, 0), 1);
    EXPECT_EQ(c.At(2, 0), RGB(127, 127, 127)) << "one row: the half sum of each channel";
    GraphicsHelpers::DrawGradientRect(c.dc, 0, 1, 0, 2, RGB(255, 0, 0), RGB(0, 0, 255), 1);
    // This check must come before the next call, which paints row 1 black and would hide whether
    // the zero-width call drew anything.
    EXPECT_EQ(c.At(0, 1), RGB(0x12, 0x34, 0x56)) << "width 0 draws nothing";
    GraphicsHelpers::DrawGradientRect(c.dc, 0, 1, 4, 2, RGB(255, 0, 0), RGB(0, 0, 255), 7);
    // The background is not black, so black at (3, 2) proves that the call wrote this pixel rather
    // than leaving it alone.
    EXPECT_EQ(c.At(3, 2), RGB(0, 0, 0)) << "an unknown direction paints black";
    GraphicsHelpers::DrawGradientRect(c.dc, 0, 0, 4, 3, RGB(255, 0, 0), RGB(0, 0, 255), 0);
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255)) << "Color2 at the left";
    EXPECT_EQ(c.At(3, 2), RGB(255, 0, 0)) << "Color1 at the right";
}

TEST(ButtonBar, ResizingToTheSameSizeKeepsTheSurface)
{
    forms::Form form;
    ASSERT_TRUE(form.Load(L"bar"));
    Qel_ButtonBar bar;
    ASSERT_TRUE(bar.Create(form, L"btnBar", 0, 0, 200, 40));
    bar.SetHeightInPix(28);
    RECT r{};
    GetWindowRect(bar.hWnd(), &r);
    EXPECT_EQ(r.bottom - r.top, 28);
    EXPECT_EQ(r.right - r.left, 200);
    // The colour at row 0 is the top of the upper band from the first test, which shows that
    // SetHeightInPix redrew the surface at 28 pixels.
    EXPECT_EQ(GetPixel(bar.Surface().hDC(), 3, 0), RGB(226, 244, 255)) << "drawn for its new height";

    // RGB(1, 2, 3) is far from every band colour, so it survives only if nothing repaints the
    // surface.
    SetPixel(bar.Surface().hDC(), 3, 3, RGB(1, 2, 3));
    // Move takes twips, so the pixel sizes are converted first; 200 by 28 matches the bar's
    // current size.
    bar.Move(0, 0, forms::Form::PixelsToTwipsX(200), forms::Form::PixelsToTwipsY(28));
    EXPECT_EQ(GetPixel(bar.Surface().hDC(), 3, 3), RGB(1, 2, 3)) << "same size: not repainted";
    bar.Move(0, 0, forms::Form::PixelsToTwipsX(210), forms::Form::PixelsToTwipsY(28));
    EXPECT_NE(GetPixel(bar.Surface().hDC(), 3, 3), RGB(1, 2, 3)) << "new size: painted again";
    form.Unload();
}

}  // namespace
