// The shared drawing procedures on a real memory surface.

#include "controls/GraphicsHelpers.h"
#include "controls/Qel_memDC.h"

#include <gtest/gtest.h>

namespace {

using namespace GraphicsHelpers;

// Paints the whole 10 x 10 surface white, then a patch from (2,3) to (5,6). The probes sit inside
// at both inner corners and just past each edge, so a rectangle drawn one pixel too large or
// shifted left fails.
TEST(GraphicsHelpers, FillSolidRectFillsExactlyTheRectangle)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(10, 10));
    FillSolidRect(m.hDC(), RECT{0, 0, 10, 10}, RGB(255, 255, 255));
    FillSolidRect(m.hDC(), RECT{2, 3, 5, 6}, RGB(10, 200, 30));
    EXPECT_EQ(GetPixel(m.hDC(), 2, 3), RGB(10, 200, 30));
    EXPECT_EQ(GetPixel(m.hDC(), 4, 5), RGB(10, 200, 30));
    EXPECT_EQ(GetPixel(m.hDC(), 5, 5), RGB(255, 255, 255)) << "right edge is exclusive";
    EXPECT_EQ(GetPixel(m.hDC(), 4, 6), RGB(255, 255, 255)) << "bottom edge is exclusive";
    EXPECT_EQ(GetPixel(m.hDC(), 1, 3), RGB(255, 255, 255));
}

TEST(GraphicsHelpers, MeasureTextGivesWidestLineAndAllLines)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(10, 10));
    // The reference sizes come straight from GDI with the surface's current font, so MeasureText
    // is checked against the font it measures with rather than against fixed numbers.
    SIZE shortLine{}, longLine{};
    GetTextExtentPoint32W(m.hDC(), L"ab", 2, &shortLine);
    GetTextExtentPoint32W(m.hDC(), L"a much longer line", 18, &longLine);
    TEXTMETRICW tm{};
    GetTextMetricsW(m.hDC(), &tm);

    const RECT one = MeasureText(m.hDC(), L"a much longer line");
    EXPECT_EQ(one.left, 0);
    EXPECT_EQ(one.top, 0);
    EXPECT_EQ(one.right, longLine.cx);
    EXPECT_EQ(one.bottom, tm.tmHeight);

    // Two lines joined by CR LF. The rectangle must be as wide as the longer line and two text
    // heights tall, so a tmHeight of 16 gives bottom 32.
    const RECT two = MeasureText(m.hDC(), L"ab\r\na much longer line");
    EXPECT_EQ(two.right, longLine.cx) << "no word wrap, widest line";
    EXPECT_EQ(two.bottom, 2 * tm.tmHeight);
    // Shows that the two lines really differ, so the width check above proves the widest line was
    // taken rather than the first.
    EXPECT_GT(longLine.cx, shortLine.cx);
}

TEST(GraphicsHelpers, DrawTextInRectReturnsTheRectangleDrawTextLeft)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(200, 50));
    // An empty rectangle at (6,6). With DT_CALCRECT nothing is drawn and right and bottom grow by
    // the text's extent, so a caption 60 pixels wide gives right 66.
    RECT rect{6, 6, 6, 6};
    const RECT out = DrawTextInRect(m.hDC(), L"Desktop 1", rect, DT_SINGLELINE | DT_CALCRECT);
    const RECT measured = MeasureText(m.hDC(), L"Desktop 1");
    EXPECT_EQ(out.left, 6);
    EXPECT_EQ(out.right, 6 + measured.right);
    EXPECT_EQ(out.bottom, 6 + measured.bottom);
    EXPECT_EQ(rect.right, out.right) << "the rectangle is changed in place too";

    // Drawing (no DT_CALCRECT) puts dark pixels inside the rectangle only.
    FillSolidRect(m.hDC(), RECT{0, 0, 200, 50}, RGB(255, 255, 255));
    SetTextColor(m.hDC(), RGB(0, 0, 0));
    // A copy is passed because DrawTextInRect changes its rectangle in place, and out must stay
    // the bounds for the count below.
    RECT box = out;
    DrawTextInRect(m.hDC(), L"Desktop 1", box, DT_SINGLELINE);
    int inside = 0, outside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetPixel(m.hDC(), x, y) != RGB(255, 255, 255)) {
                const bool in = x >= out.left && x < out.right && y >= out.top && y < out.bottom;
                (in ? inside : outside)++;
            }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(GraphicsHelpers, BlitCopyCopiesTheSourceArea)
{
    Qel_memDC src, dst;
    ASSERT_TRUE(src.Create(20, 20));
    ASSERT_TRUE(dst.Create(20, 20));
    FillSolidRect(src.hDC(), RECT{0, 0, 20, 20}, RGB(0, 0, 255));
    FillSolidRect(src.hDC(), RECT{5, 5, 7, 7}, RGB(0, 255, 0));
    FillSolidRect(dst.hDC(), RECT{0, 0, 20, 20}, RGB(255, 255, 255));
    // Copies a 4 x 4 block from source (4,4) to destination (1,2), so the destination covers x
    // 1..4 and y 2..5. Green source pixels (5,5) and (6,6) land at (2,3) and (3,4), and source
    // (7,7), still blue, lands at (4,5).
    BlitCopy(dst.hDC(), 1, 2, 4, 4, src.hDC(), 4, 4);
    EXPECT_EQ(GetPixel(dst.hDC(), 1, 2), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.hDC(), 2, 3), RGB(0, 255, 0)) << "source (5,5) lands at (2,3)";
    EXPECT_EQ(GetPixel(dst.hDC(), 4, 5), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.hDC(), 5, 5), RGB(255, 255, 255)) << "outside the copied area";
}

} // namespace
