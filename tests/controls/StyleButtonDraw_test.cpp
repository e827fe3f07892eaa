// The style button's drawing and colour procedures on a real memory surface.

#include "controls/Qel_memDC.h"
#include "controls/StyleButtonDraw.h"

#include <gtest/gtest.h>

namespace {

using namespace StyleButtonDraw;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
// Every Surface starts filled with this colour, so a pixel still showing kPaper was left alone by
// the procedure under test.
constexpr COLORREF kPaper = RGB(1, 2, 3);   // a background no procedure here draws by chance

// Wraps a memory surface and clears it first. A failed Create is reported through EXPECT_TRUE
// rather than thrown.
struct Surface {
    Qel_memDC m;
    Surface(int w, int h)
    {
        EXPECT_TRUE(m.Create(w, h));
        FillSolidRect(m.hDC(), RECT{0, 0, w, h}, kPaper);
    }
    HDC dc() const { return m.hDC(); }
    COLORREF at(int x, int y) const { return GetPixel(m.hDC(), x, y); }
};

// ShadeColor adds amount * 255 to each channel, then rounds and clamps. For example, 128 + 0.14 *
// 255 = 163.7 gives 164. Red 250 + 25.5 goes past 255, while green 10 + 25.50000038 gives 36.
TEST(StyleButtonDraw, ShadeColorRoundsTheSinglePrecisionOffsetAndClampsOneSide)
{
    const struct {
        COLORREF color;
        float amount;
        COLORREF expected;
        const char* why;
    } cases[] = {
        {RGB(128, 128, 128), 0.1f, RGB(154, 154, 154), "153.50000038 rounds up"},
        {RGB(128, 128, 128), -0.1f, RGB(102, 102, 102), "102.49999962 rounds down"},
        {RGB(128, 128, 128), 0.14f, RGB(164, 164, 164), "163.7"},
        {RGB(128, 128, 128), 0.05f, RGB(141, 141, 141), "140.75"},
        {RGB(127, 127, 127), 0.1f, RGB(153, 153, 153),
         "152.50000038: the widened single, not an exact half going to the even 152"},
        {RGB(250, 10, 128), 0.1f, RGB(255, 36, 154), "red clamped at 255"},
        {RGB(10, 200, 20), -0.1f, RGB(0, 174, 0), "red and blue clamped at 0"},
        {RGB(12, 34, 56), 0.0f, RGB(12, 34, 56), "zero keeps the colour"},
        {RGB(0, 128, 255), 2.0f, RGB(255, 255, 255), "far past the top"},
        {RGB(0, 128, 255), -2.0f, RGB(0, 0, 0), "far past the bottom"},
        {CLR_INVALID, 0.0f, RGB(255, 0, 0),
         "-1 splits by truncating division into red 255, green 0, blue 0"},
    };
    // The why text is attached to each expectation so a failure names its arithmetic.
    for (const auto& c : cases)
        EXPECT_EQ(ShadeColor(c.color, c.amount), c.expected) << c.why;
}

// Each channel is averaged on its own, and the halves are rounded to even.
TEST(StyleButtonDraw, AverageColorRoundsHalvesToEven)
{
    const struct {
        COLORREF a, b, expected;
    } cases[] = {
        {kBlack, kWhite, RGB(128, 128, 128)},        // 127.5 -> 128
        {RGB(1, 1, 1), kBlack, kBlack},              // 0.5 -> 0
        {RGB(3, 5, 7), kBlack, RGB(2, 2, 4)},        // 1.5 -> 2, 2.5 -> 2, 3.5 -> 4
        {RGB(10, 20, 30), RGB(30, 20, 10), RGB(20, 20, 20)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AverageColor(c.a, c.b), c.expected);
        // Averaging is symmetric, so swapping the arguments must give the same colour.
        EXPECT_EQ(AverageColor(c.b, c.a), c.expected) << "order does not matter";
    }
}

// A value with the top bit set carries a system colour index in its low bits. 0x0F is
// COLOR_BTNFACE's index and 0x12 is COLOR_BTNTEXT's, and a plain RGB value passes through
// unchanged.
TEST(StyleButtonDraw, TranslateColorResolvesSystemColoursAndRefusesInvalidOnes)
{
    EXPECT_EQ(TranslateColor(0x8000000F), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(TranslateColor(0x80000012), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(TranslateColor(RGB(12, 34, 56)), RGB(12, 34, 56));
    EXPECT_EQ(TranslateColor(0x800000FF), CLR_INVALID) << "no such system colour";
    EXPECT_EQ(TranslateColor(0x7F000000), CLR_INVALID) << "no such colour type";
}

// Like GDI's LineTo, the line stops one pixel short of its end point. So the line from y 3 to 10
// colours rows 3 through 9, and column 1 stays untouched because the line is one pixel wide.
TEST(StyleButtonDraw, DrawLineLeavesItsEndPoint)
{
    Surface s(4, 12);
    DrawLine(s.dc(), 0, 3, 0, 10, RGB(200, 0, 0));
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(s.at(0, y), y >= 3 && y <= 9 ? RGB(200, 0, 0) : kPaper) << "y=" << y;
    EXPECT_EQ(s.at(1, 5), kPaper);
}

// The frame's right edge is x + w - 1 and its bottom edge is y + h - 1, so width 5 and height 4 at
// (2, 3) end at 6 and 6.
TEST(StyleButtonDraw, DrawFrameRectIsOnePixelInsideTheRectangle)
{
    Surface s(10, 10);
    DrawFrameRect(s.dc(), 2, 3, 5, 4, RGB(0, 90, 0));   // covers x 2..6, y 3..6
    const struct {
        int x, y;
        COLORREF expected;
    } points[] = {
        {2, 3, RGB(0, 90, 0)}, {6, 3, RGB(0, 90, 0)}, {2, 6, RGB(0, 90, 0)}, {6, 6, RGB(0, 90, 0)},
        {4, 3, RGB(0, 90, 0)}, {2, 5, RGB(0, 90, 0)},
        {3, 4, kPaper},   // inside stays
        {7, 3, kPaper}, {2, 7, kPaper}, {1, 3, kPaper},   // outside stays
    };
    for (const auto& p : points)
        EXPECT_EQ(s.at(p.x, p.y), p.expected) << p.x << "," << p.y;
}

// The corners are drawn at (1, 1), (w - 2, 1), (1, h - 2) and (w - 2, h - 2). Counting every pixel
// proves that nothing else was drawn.
TEST(StyleButtonDraw, DrawCornerPixelsSetsOnePixelInFromEachCorner)
{
    Surface s(8, 6);
    DrawCornerPixels(s.dc(), 8, 6, RGB(9, 9, 200));
    int set = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            set += s.at(x, y) == RGB(9, 9, 200);
    EXPECT_EQ(set, 4);
    EXPECT_EQ(s.at(1, 1), RGB(9, 9, 200));
    EXPECT_EQ(s.at(1, 4), RGB(9, 9, 200));
    EXPECT_EQ(s.at(6, 1), RGB(9, 9, 200));
    EXPECT_EQ(s.at(6, 4), RGB(9, 9, 200));
}

TEST(StyleButtonDraw, DrawGradientRunsInEachDirectionWithTruncatingSteps)
{
    Surface s(12, 12);

    // Left to right over 5 columns: i * 255 / 4 truncated.
    DrawGradient(s.dc(), 1, 1, 5, 2, kBlack, RGB(255, 0, 100), GradientLeftToRight);
    // Column i gets 255 * i / 4, which gives 0, 63, 127, 191, 255. Blue gets 100 * i / 4, which
    // gives 0, 25, 50, 75, 100.
    const int ramp[] = {0, 63, 127, 191, 255};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.at(1 + i, 1), RGB(ramp[i], 0, 100 * i / 4)) << "column " << i;
        EXPECT_EQ(s.at(1 + i, 2), s.at(1 + i, 1)) << "every row alike";
    }
    // The pixels just left of, right of and below the 5 x 2 rectangle stay unpainted.
    EXPECT_EQ(s.at(0, 1), kPaper);
    EXPECT_EQ(s.at(6, 1), kPaper);
    EXPECT_EQ(s.at(1, 3), kPaper);

    // Top to bottom, height 3: first colour, truncated midpoint, second colour. Going down from
    // 255 the midpoint is 255 - 127 = 128 (truncated toward zero, not floored).
    DrawGradient(s.dc(), 8, 0, 2, 3, RGB(255, 0, 0), RGB(0, 0, 255), GradientTopToBottom);
    EXPECT_EQ(s.at(8, 0), RGB(255, 0, 0));
    // Red falls by (0 - 255) * 1 / 2 = -127, leaving 128. Blue rises by 255 * 1 / 2 = 127.
    EXPECT_EQ(s.at(9, 1), RGB(128, 0, 127));
    EXPECT_EQ(s.at(8, 2), RGB(0, 0, 255));
    EXPECT_EQ(s.at(8, 3), kPaper);
}

TEST(StyleButtonDraw, DrawGradientDiagonalsRunCornerToCorner)
{
    Surface s(3, 3);
    // n = 3 + 3 - 2 = 4 steps of 255 / 4 in red.
    DrawGradient(s.dc(), 0, 0, 3, 3, kBlack, RGB(255, 0, 0), GradientTopLeftToBottomRight);
    EXPECT_EQ(s.at(0, 0), kBlack);
    // Pixels (2, 0) and (0, 2) are both step 2, so red is 255 * 2 / 4 = 127. Pixel (1, 2) is step
    // 3, giving 191.
    EXPECT_EQ(s.at(2, 0), RGB(127, 0, 0));
    EXPECT_EQ(s.at(0, 2), RGB(127, 0, 0));
    EXPECT_EQ(s.at(1, 2), RGB(191, 0, 0));
    EXPECT_EQ(s.at(2, 2), RGB(255, 0, 0));

    // Here the step index is x + (2 - y). So (0, 0) and (1, 1) are both step 2 and get red 127,
    // while (0, 2) is step 0.
    DrawGradient(s.dc(), 0, 0, 3, 3, kBlack, RGB(255, 0, 0), GradientBottomLeftToTopRight);
    EXPECT_EQ(s.at(0, 2), kBlack);
    EXPECT_EQ(s.at(2, 0), RGB(255, 0, 0));
    EXPECT_EQ(s.at(0, 0), RGB(127, 0, 0));
    EXPECT_EQ(s.at(1, 1), RGB(127, 0, 0));
}

TEST(StyleButtonDraw, DrawGradientSingleStepEmptyAndUnknownDirection)
{
    Surface s(6, 6);
    // One column left to right: c2 \ 2 + c1 \ 2 per channel.
    DrawGradient(s.dc(), 0, 0, 1, 3, kBlack, kWhite, GradientLeftToRight);
    EXPECT_EQ(s.at(0, 0), RGB(127, 127, 127));
    EXPECT_EQ(s.at(0, 2), RGB(127, 127, 127));
    DrawGradient(s.dc(), 1, 0, 1, 1, RGB(3, 3, 3), RGB(5, 5, 5), GradientTopToBottom);
    EXPECT_EQ(s.at(1, 0), RGB(3, 3, 3)) << "5 \\ 2 + 3 \\ 2 = 2 + 1";

    // Any other direction paints black; an empty size paints nothing.
    DrawGradient(s.dc(), 2, 2, 2, 2, kWhite, kWhite, 5);
    EXPECT_EQ(s.at(2, 2), kBlack);
    EXPECT_EQ(s.at(3, 3), kBlack);
    // A zero width, and then a negative height, must both leave (4, 4) unpainted.
    DrawGradient(s.dc(), 4, 4, 0, 2, kWhite, kWhite, GradientTopToBottom);
    DrawGradient(s.dc(), 4, 4, 2, -1, kWhite, kWhite, GradientTopToBottom);
    EXPECT_EQ(s.at(4, 4), kPaper);

    // Only the low 24 bits of a colour count: a system colour value is not translated here.
    DrawGradient(s.dc(), 5, 5, 1, 1, 0x80000000 | RGB(4, 6, 8), 0xFF000000 | RGB(4, 6, 8),
                 GradientTopToBottom);
    EXPECT_EQ(s.at(5, 5), RGB(4, 6, 8));
}

TEST(StyleButtonDraw, DrawGradientRefusesAnImpossibleSize)
{
    Surface s(2, 2);
    // At 0x7FFFFFFF by 0x7FFFFFFF the pixel count cannot be stored in any buffer. The surface must
    // come back unchanged.
    DrawGradient(s.dc(), 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, kWhite, kWhite, GradientTopToBottom);
    EXPECT_EQ(s.at(0, 0), kPaper) << "refused, not allocated or overflowed";
}

} // namespace
