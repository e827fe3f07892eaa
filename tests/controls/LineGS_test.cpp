#include "controls/LineGS.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/NumberedError.h"
#include "imaging/core/ImagePrompt.h"

namespace {

constexpr std::uint32_t kWhite = 0x5AFFFFFF;  // byte 3 set, to prove it is left alone

// A top-down 32-bit DIB section selected into a memory context, filled with one value.
struct Surface {
    Surface(int w, int h, std::uint32_t fill = kWhite) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint32_t*>(p);
        old = SelectObject(dc, bitmap);
        Fill(fill);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    void Fill(std::uint32_t v)
    {
        GdiFlush();
        for (int i = 0; i < width * height; ++i)
            bits[i] = v;
    }
    std::uint32_t At(int x, int y) const
    {
        GdiFlush();
        return bits[y * width + x];
    }
    std::vector<std::uint32_t> Pixels() const
    {
        GdiFlush();
        return {bits, bits + width * height};
    }
    std::vector<std::uint32_t> Colours() const
    {
        auto v = Pixels();
        for (auto& p : v)
            p &= 0xFFFFFFu;
        return v;
    }
    bool ByteThreeKept() const
    {
        for (std::uint32_t p : Pixels())
            if ((p >> 24) != (kWhite >> 24))
                return false;
        return true;
    }
    int width, height;
    HDC dc{};
    HBITMAP bitmap{};
    HGDIOBJ old{};
    std::uint32_t* bits{};
};

// The DIB pixel (blue low) that blending colour c at alpha a over background b gives. GDI's
// SetPixelV clears byte 3; the array members keep it.
std::uint32_t Blended(COLORREF c, std::uint32_t back, int a)
{
    const int cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    const int br = (back >> 16) & 255, bg = (back >> 8) & 255, bb = back & 255;
    int r = cr, g = cg, b = cb;
    if (a <= 252) {
        r = (cr * a + br * (255 - a)) / 256;
        g = (cg * a + bg * (255 - a)) / 256;
        b = (cb * a + bb * (255 - a)) / 256;
    }
    return (static_cast<std::uint32_t>(r) << 16) | (g << 8) | b;
}

struct Soft {
    int x, y, alpha;
};

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    COLORREF color;
    std::vector<Soft> pixels;  // every pixel the line touches, each once
};

class LineGPPixels : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineGPPixels, TouchesExactlyTheListedPixels)
{
    const LineCase& c = GetParam();
    constexpr int kOrigin = 3;  // room for the caps left of and above (0, 0)
    Surface s(12, 12);
    SetViewportOrgEx(s.dc, kOrigin, kOrigin, nullptr);
    LineGS g;
    g.LineGP(s.dc, c.x1, c.y1, c.x2, c.y2, c.color);

    std::vector<std::uint32_t> expected(12 * 12, kWhite);
    for (const Soft& p : c.pixels)
        expected[(p.y + kOrigin) * 12 + p.x + kOrigin] = Blended(c.color, kWhite, p.alpha);
    const auto got = s.Pixels();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(got[y * 12 + x], expected[y * 12 + x]) << "at " << x - kOrigin << "," << y - kOrigin;
}

const std::vector<Soft> kShallowDown = {
    {0, 0, 255}, {1, 1, 255}, {2, 1, 255}, {3, 2, 255}, {4, 2, 255},
    {-1, -1, 42}, {-1, 0, 127}, {5, 3, 42}, {5, 2, 127},
    {0, -1, 128}, {0, 1, 127}, {1, 0, 255}, {1, 2, 0}, {2, 0, 128}, {2, 2, 127},
    {3, 1, 255}, {3, 3, 0}, {4, 1, 128}, {4, 3, 127}};

INSTANTIATE_TEST_SUITE_P(
    Lines, LineGPPixels,
    ::testing::Values(
        LineCase{"ShallowDown", 0, 0, 4, 2, RGB(10, 200, 60), kShallowDown},
        LineCase{"BlackOnWhite", 0, 0, 4, 2, 0, kShallowDown},
        LineCase{"Horizontal", 0, 5, 3, 5, RGB(90, 20, 240),
                 {{0, 5, 255}, {1, 5, 255}, {2, 5, 255}, {3, 5, 255},
                  {0, 4, 170}, {1, 4, 170}, {2, 4, 170}, {3, 4, 170},
                  {0, 6, 85}, {1, 6, 85}, {2, 6, 85}, {3, 6, 85},
                  {-1, 4, 0}, {4, 6, 0}, {-1, 5, 127}, {4, 5, 127}}},
        LineCase{"ShallowReversed", 4, 2, 0, 0, RGB(10, 200, 60),
                 {{4, 2, 255}, {3, 1, 255}, {2, 1, 255}, {1, 0, 255}, {0, 0, 255},
                  {5, 3, 42}, {5, 2, 127}, {-1, -1, 42}, {-1, 0, 127},
                  {4, 3, 128}, {4, 1, 127}, {3, 2, 255}, {3, 0, 0}, {2, 2, 128}, {2, 0, 127},
                  {1, 1, 255}, {1, -1, 0}, {0, 1, 128}, {0, -1, 127}}},
        LineCase{"EqualEnds", 2, 2, 2, 2, RGB(10, 200, 60), {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A steep line is the shallow one with the axes swapped, caps included.
TEST(LineGS, SteepLineIsTheTransposedShallowLine)
{
    struct Ends {
        int x1, y1, x2, y2;
    };
    const Ends cases[] = {{1, 1, 7, 3}, {7, 3, 1, 1}, {1, 4, 8, 1}, {2, 2, 8, 7}, {1, 5, 8, 5}};
    for (const Ends& e : cases) {
        Surface shallow(10, 10), steep(10, 10);
        LineGS g;
        g.LineGP(shallow.dc, e.x1, e.y1, e.x2, e.y2, RGB(30, 60, 90));
        g.LineGP(steep.dc, e.y1, e.x1, e.y2, e.x2, RGB(30, 60, 90));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                ASSERT_EQ(shallow.At(x, y), steep.At(y, x))
                    << "line " << e.x1 << "," << e.y1 << "-" << e.x2 << "," << e.y2 << " at " << x << "," << y;
    }
}

TEST(LineGS, LineSMatchesLineGPForPlainColours)
{
    Surface a(12, 12), b(12, 12);
    LineGS g;
    g.LineGP(a.dc, 1, 9, 10, 2, RGB(200, 100, 7));
    g.LineS(b.dc, 1, 9, 10, 2, RGB(200, 100, 7));
    EXPECT_EQ(a.Pixels(), b.Pixels());
}

TEST(LineGS, LineGPTranslatesSystemColours)
{
    Surface s(8, 8);
    LineGS g;
    g.LineGP(s.dc, 1, 4, 6, 4, 0x80000000u | COLOR_HIGHLIGHT);
    const COLORREF sys = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(s.At(3, 4), Blended(sys, kWhite, 255));
    EXPECT_EQ(s.At(3, 3), Blended(sys, kWhite, 153));  // err 2 of 5: a = 102
}

TEST(LineGS, CoordinateDifferenceBeyondSixteenBitsRaisesOverflow)
{
    Surface s(4, 4);
    LineGS g;
    g.DIB(s.dc, s.bitmap, 4, 4);
    const auto expectOverflow = [](auto draw) {
        try {
            draw();
            ADD_FAILURE() << "no overflow raised";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.Number(), 6);
        }
    };
    expectOverflow([&] { g.LineGP(s.dc, -20000, 0, 20000, 0, 0); });
    expectOverflow([&] { g.LineS(s.dc, 0, 20000, 0, -20000, 0); });
    expectOverflow([&] { g.LineDIB(-32768, 0, 0, 0, 0); });
    EXPECT_EQ(s.Pixels(), std::vector<std::uint32_t>(16, kWhite));
}

// Same lines on the array and through the context: only the caps differ, and these lines put
// their caps outside the surface. Lines running off the array are clipped, not wrapped.
TEST(LineGS, LineDIBDrawsWhatLineGPDrawsWithoutCaps)
{
    struct Ends {
        int x1, y1, x2, y2;
    };
    const Ends cases[] = {{0, 1, 9, 5}, {9, 6, 0, 0}, {-3, -2, 14, 9}, {4, -5, 6, 12}};
    for (const Ends& e : cases) {
        Surface gp(10, 7), dib(10, 7);
        LineGS g;
        g.LineGP(gp.dc, e.x1, e.y1, e.x2, e.y2, RGB(250, 1, 128));
        g.DIB(dib.dc, dib.bitmap, 10, 7);
        g.LineDIB(e.x1, e.y1, e.x2, e.y2, RGB(250, 1, 128));
        g.Array2Pic();
        EXPECT_TRUE(dib.ByteThreeKept());
        EXPECT_EQ(gp.Colours(), dib.Colours()) << "line " << e.x1 << "," << e.y1 << "-" << e.x2 << "," << e.y2;
    }
}

TEST(LineGS, LineDIBWithoutHeldArrayChangesNothing)
{
    Surface s(10, 10);
    LineGS g;
    g.LineDIB(1, 1, 8, 8, 0);  // never held
    g.Array2Pic();
    EXPECT_EQ(s.Pixels(), std::vector<std::uint32_t>(100, kWhite));

    g.DIB(s.dc, s.bitmap, 10, 10);
    g.LineDIB(1, 1, 8, 3, 0);
    g.Array2Pic();
    EXPECT_NE(s.Pixels(), std::vector<std::uint32_t>(100, kWhite));
    s.Fill(kWhite);
    g.LineDIB(1, 1, 8, 8, 0);  // released by Array2Pic
    g.Array2Pic();
    EXPECT_EQ(s.Pixels(), std::vector<std::uint32_t>(100, kWhite));
}

// Records the messages the drawing class shows through the image library's prompt.
struct ShownMessages {
    ShownMessages()
    {
        ImagePrompt prompt;
        prompt.showMessage = [this](const std::wstring& message) { shown.push_back(message); };
        ImagePrompt::Install(std::move(prompt));
    }
    ~ShownMessages() { ImagePrompt::Install({}); }
    std::vector<std::wstring> shown;
};

TEST(LineGS, CircleAndArcOnTheArrayWithoutOneWarnAndDrawNothing)
{
    Surface s(20, 20);
    LineGS g;
    for (const wchar_t* member : {L"CircleDIB", L"ArcDIB"}) {
        ShownMessages messages;
        if (std::wstring(member) == L"CircleDIB")
            g.CircleDIB(10, 10, 5, 5, 0);
        else
            g.ArcDIB(10, 10, 5, 5, 0, 180, 0);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], std::wstring(L"You must create a DIB array\r\nbefore calling ") + member + L".");
        g.Array2Pic();
        EXPECT_EQ(s.Pixels(), std::vector<std::uint32_t>(400, kWhite));
    }
}

struct Bounds {
    int xMin, xMax, yMin, yMax;
};

Bounds Changed(const Surface& s)
{
    Bounds b{s.width, -1, s.height, -1};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.At(x, y) != kWhite) {
                b.xMin = std::min(b.xMin, x);
                b.xMax = std::max(b.xMax, x);
                b.yMin = std::min(b.yMin, y);
                b.yMax = std::max(b.yMax, y);
            }
    return b;
}

TEST(LineGS, CircleStaysOnItsRing)
{
    constexpr int c = 20, r = 10;
    Surface s(41, 41);
    LineGS g;
    g.CircleGP(s.dc, c, c, r, r, 0);
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (s.At(x, y) != kWhite) {
                EXPECT_TRUE(d > r - 1.5 && d < r + 1.5) << x << "," << y;
            }
        }
    for (const POINT p : {POINT{c, c - r}, POINT{c + r, c}, POINT{c, c + r}, POINT{c - r, c}})
        EXPECT_LT(s.At(p.x, p.y) & 0xFF, 0x80u) << "extreme " << p.x << "," << p.y;
    EXPECT_EQ(s.At(c, c), kWhite);
}

// 0 degrees is up and angles grow clockwise; a start past the stop wraps through 360.
TEST(LineGS, ArcRunsClockwiseFromTwelveOClock)
{
    constexpr int c = 20, r = 10;
    struct Case {
        float start, stop;
        Bounds inside;  // every changed pixel lies within
        POINT reached;  // and this extreme point is drawn
    };
    const Case cases[] = {
        {270, 90, {c - r - 1, c + r + 1, c - r - 1, c + 1}, {c, c - r}},
        {90, 270, {c - r - 1, c + r + 1, c - 1, c + r + 1}, {c, c + r}},
        {0, 90, {c - 1, c + r + 1, c - r - 1, c + 1}, {c + r, c}},
        {180, 270, {c - r - 1, c + 1, c - 1, c + r + 1}, {c - r, c}},
    };
    for (const Case& k : cases) {
        Surface s(41, 41);
        LineGS g;
        g.ArcGP(s.dc, c, c, r, r, k.start, k.stop, 0);
        const Bounds b = Changed(s);
        EXPECT_GE(b.xMin, k.inside.xMin) << k.start << "-" << k.stop;
        EXPECT_LE(b.xMax, k.inside.xMax) << k.start << "-" << k.stop;
        EXPECT_GE(b.yMin, k.inside.yMin) << k.start << "-" << k.stop;
        EXPECT_LE(b.yMax, k.inside.yMax) << k.start << "-" << k.stop;
        EXPECT_NE(s.At(k.reached.x, k.reached.y), kWhite) << k.start << "-" << k.stop;
    }
}

// One sample at the centre: the nudge keeps it off the exact half, so nearly all of it lands on
// the centre pixel (alpha 254, drawn as the colour) and alpha 0 on its three neighbours.
TEST(LineGS, ZeroRadiusArcSplatsOntoTheCentre)
{
    constexpr COLORREF kColour = RGB(10, 200, 60);
    Surface gp(10, 10), dib(10, 10);
    LineGS g;
    g.ArcGP(gp.dc, 5, 5, 0, 0, 0, 0, kColour);
    g.DIB(dib.dc, dib.bitmap, 10, 10);
    g.ArcDIB(5, 5, 0, 0, 0, 0, kColour);
    g.Array2Pic();

    std::vector<std::uint32_t> expected(100, kWhite & 0xFFFFFFu);
    expected[5 * 10 + 5] = Blended(kColour, kWhite, 255);
    for (const int i : {5 * 10 + 6, 6 * 10 + 5, 6 * 10 + 6})
        expected[i] = Blended(kColour, kWhite, 0);
    EXPECT_EQ(gp.Colours(), expected);
    EXPECT_EQ(dib.Colours(), expected);
}

// A step below the angle's precision must end the walk, not spin on one angle.
TEST(LineGS, ArcAtAnglesBeyondFloatPrecisionEnds)
{
    Surface s(10, 10);
    LineGS g;
    g.DIB(s.dc, s.bitmap, 10, 10);
    g.ArcDIB(5, 5, 100, 100, 1.0e8f, 1.0e9f, 0);  // the step is below a half ulp of the angle
    g.Array2Pic();  // returning at all is the point: a stalled angle must end the walk
}

// The array members follow the context members pixel for pixel, clipping at the array's edge.
TEST(LineGS, CircleAndArcOnTheArrayMatchTheContext)
{
    struct Case {
        int x, y, rx, ry, thickness;
        bool arc;
        float start, stop;
    };
    const Case cases[] = {
        {15, 12, 9, 5, 1, false, 0, 0},  {15, 12, 4, 10, 2, false, 0, 0}, {2, 3, 8, 8, 1, false, 0, 0},
        {15, 12, 9, 9, 1, true, 300, 45}, {15, 12, 6, 11, 2, true, 10, 200}, {15, 12, 0, 0, 1, false, 0, 0},
    };
    for (const Case& k : cases) {
        Surface gp(30, 24), dib(30, 24);
        LineGS g;
        g.DIB(dib.dc, dib.bitmap, 30, 24);
        if (k.arc) {
            g.ArcGP(gp.dc, k.x, k.y, k.rx, k.ry, k.start, k.stop, RGB(5, 120, 250), k.thickness);
            g.ArcDIB(k.x, k.y, k.rx, k.ry, k.start, k.stop, RGB(5, 120, 250), k.thickness);
        } else {
            g.CircleGP(gp.dc, k.x, k.y, k.rx, k.ry, RGB(5, 120, 250), k.thickness);
            g.CircleDIB(k.x, k.y, k.rx, k.ry, RGB(5, 120, 250), k.thickness);
        }
        g.Array2Pic();  // through the context stored last, the other surface's: any context serves
        EXPECT_NE(gp.Pixels(), std::vector<std::uint32_t>(30 * 24, kWhite));
        EXPECT_TRUE(dib.ByteThreeKept());
        EXPECT_EQ(gp.Colours(), dib.Colours()) << k.x << "," << k.y << " " << k.rx << "x" << k.ry;
    }
}

} // namespace
