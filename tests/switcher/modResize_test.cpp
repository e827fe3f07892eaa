// The thumbnail resampler: tent weights, smoothing, exact colours, edges and row layout.

#include "switcher/modResize.h"

#include "common/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using modResize::ResampleDIB24;
using modResize::RowStride;
using modResize::TentWeight;
using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A w x h picture in the 24-bit row layout, every pixel of one colour.
Bytes Picture(int w, int h, Rgb c = {0, 0, 0})
{
    Bytes bits(static_cast<size_t>(RowStride(w) * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = bits.data() + y * RowStride(w) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return bits;
}

void Set(Bytes& bits, int w, int x, int y, Rgb c)
{
    std::uint8_t* p = bits.data() + y * RowStride(w) + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
}

Rgb At(const Bytes& bits, int w, int x, int y)
{
    const std::uint8_t* p = bits.data() + y * RowStride(w) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

TEST(TentWeight, IsATriangleOfHeightHalfAndRadiusTwo)
{
    const struct {
        double d, w;
    } cases[] = {{0, 0.5}, {1, 0.25}, {-1, 0.25}, {0.25, 0.4375}, {-1.75, 0.0625}, {2, 0}, {-2, 0}, {3.5, 0}, {1.999, 0.00025}};
    for (const auto& c : cases)
        EXPECT_NEAR(TentWeight(c.d), c.w, 1e-12) << c.d;
}

TEST(TentWeight, FourTapsAlwaysSumToOne)
{
    for (double f : {0.0, 0.1, 0.25, 0.5, 0.75, 0.999}) {
        const double w[4] = {TentWeight(f + 1), TentWeight(f), TentWeight(f - 1), TentWeight(f - 2)};
        EXPECT_NEAR(w[0], (1 - f) / 4, 1e-12);
        EXPECT_NEAR(w[1], (2 - f) / 4, 1e-12);
        EXPECT_NEAR(w[2], (1 + f) / 4, 1e-12);
        EXPECT_NEAR(w[3], f / 4, 1e-12);
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);
    }
}

// The filter exactly as defined, in fractions: target x samples source x (Ws - 1) / (Wt - 1),
// split into its whole part i and fraction f = r / D; tap (i + k, j + l) for k, l in -1 .. 2 weighs
// TentWeight(f_x - k) TentWeight(l - f_y), its pixel clamped to the picture. With TentWeight(d)
// = (2 - |d|) / 4 and d = (r - kD) / D, every weight is a whole number over 4D, so the sum is a
// whole number over 16 D_x D_y and rounds exactly, halves to even.
Bytes Definition(const Bytes& src, int ws, int hs, int wt, int ht)
{
    const std::int64_t srcStride = RowStride(ws), dstStride = RowStride(wt);
    Bytes dst(static_cast<size_t>(dstStride * ht), 0);
    // A single target pixel samples the first source pixel.
    const std::int64_t dx = wt > 1 ? wt - 1 : 1, nx = wt > 1 ? ws - 1 : 0;
    const std::int64_t dy = ht > 1 ? ht - 1 : 1, ny = ht > 1 ? hs - 1 : 0;
    auto tent = [](std::int64_t distance, std::int64_t d) { // over 4d
        const std::int64_t a = distance < 0 ? -distance : distance;
        return a < 2 * d ? 2 * d - a : 0;
    };
    for (int y = 0; y < ht; ++y) {
        const std::int64_t iy = y * ny / dy, ry = y * ny % dy;
        for (int x = 0; x < wt; ++x) {
            const std::int64_t ix = x * nx / dx, rx = x * nx % dx;
            for (int c = 0; c < 3; ++c) {
                std::int64_t sum = 0;
                for (int l = -1; l <= 2; ++l) {
                    const std::int64_t wy = tent(l * dy - ry, dy);
                    const std::int64_t sy = std::clamp<std::int64_t>(iy + l, 0, hs - 1);
                    for (int k = -1; k <= 2; ++k) {
                        const std::int64_t wx = tent(rx - k * dx, dx);
                        const std::int64_t sx = std::clamp<std::int64_t>(ix + k, 0, ws - 1);
                        sum += wx * wy * src[static_cast<size_t>(sy * srcStride + 3 * sx + c)];
                    }
                }
                const std::int64_t den = 16 * dx * dy, q = sum / den, rest = sum % den;
                const bool up = 2 * rest > den || (2 * rest == den && q % 2 == 1);
                dst[static_cast<size_t>(y * dstStride + 3 * x + c)] = static_cast<std::uint8_t>(up ? q + 1 : q);
            }
        }
    }
    return dst;
}

// Random bytes, with runs of 0 and 255 so that sums land on exact halves now and then.
Bytes RandomPicture(std::mt19937& rng, int w, int h)
{
    Bytes bits(static_cast<size_t>(RowStride(w) * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) {
            const unsigned kind = rng() % 4;
            bits[static_cast<size_t>(y * RowStride(w) + x)] =
                static_cast<std::uint8_t>(kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256);
        }
    return bits;
}

class ResampleDIB24Exact : public ::testing::TestWithParam<modResize::VectorPaths> {
protected:
    void SetUp() override { modResize::SetVectorPaths(GetParam()); }
    void TearDown() override { modResize::SetVectorPaths(modResize::VectorPaths::Best); }
};

TEST_P(ResampleDIB24Exact, GivesTheDefinitionsBytesForChosenSizes)
{
    const struct {
        int ws, hs, wt, ht;
    } sizes[] = {
        {1920, 1080, 855, 435}, // the thumbnail of a full HD screen
        {1, 1, 1, 1},     {1, 1, 5, 3},    {2, 2, 7, 5},    {2, 3, 1, 1},    {3, 2, 2, 9},    {5, 4, 5, 4},
        {37, 23, 37, 23}, {41, 17, 13, 7}, {16, 16, 33, 31}, {7, 9, 2, 2},   {64, 3, 21, 1},  {9, 64, 1, 21},
        {4, 4, 9000, 2},  {20, 3, 9001, 2}, {333, 101, 150, 100}, {1024, 768, 407, 279},
    };
    std::mt19937 rng(20);
    for (const auto& s : sizes) {
        const Bytes src = RandomPicture(rng, s.ws, s.hs);
        Bytes dst;
        ResampleDIB24(src, dst, s.ws, s.hs, s.wt, s.ht);
        ASSERT_EQ(dst, Definition(src, s.ws, s.hs, s.wt, s.ht)) << s.ws << "x" << s.hs << " -> " << s.wt << "x" << s.ht;
    }
}

TEST_P(ResampleDIB24Exact, GivesTheDefinitionsBytesForRandomSizes)
{
    // Odd and even widths, 1 and 2 included, shrinking, 1:1 and enlarging, in every order of
    // calls, so that kept tables and work rows never leak from one size into the next.
    std::mt19937 rng(2026);
    for (int run = 0; run < 300; ++run) {
        const int ws = 1 + static_cast<int>(rng() % 70), hs = 1 + static_cast<int>(rng() % 40);
        int wt = 1 + static_cast<int>(rng() % 90), ht = 1 + static_cast<int>(rng() % 40);
        if (run % 5 == 0) {
            wt = ws;
            ht = hs;
        }
        const Bytes src = RandomPicture(rng, ws, hs);
        Bytes dst(3, 99); // a target of another size is sized afresh
        ResampleDIB24(src, dst, ws, hs, wt, ht);
        ASSERT_EQ(dst, Definition(src, ws, hs, wt, ht)) << ws << "x" << hs << " -> " << wt << "x" << ht;
        // A target already of the right size, holding other bytes, gives the same bytes.
        std::fill(dst.begin(), dst.end(), 0xA5);
        ResampleDIB24(src, dst, ws, hs, wt, ht);
        ASSERT_EQ(dst, Definition(src, ws, hs, wt, ht)) << "reused target " << ws << "x" << hs;
    }
}

TEST_P(ResampleDIB24Exact, ReadsNothingPastTheLastByteOfTheSource)
{
    // Widths of a multiple of 4 have no row padding, so the top right pixel is the source's last
    // byte. The picture is placed right before a barred page: a read past it faults.
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    std::mt19937 rng(7);
    for (int ws : {4, 8, 12, 16, 100, 1920}) {
        const int hs = 5;
        const Bytes src = RandomPicture(rng, ws, hs);
        const size_t span = (src.size() + page - 1) / page * page;
        auto* block = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, span + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(block, nullptr);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(block + span, page, PAGE_NOACCESS, &old));
        std::uint8_t* placed = block + span - src.size();
        std::copy(src.begin(), src.end(), placed);
        Bytes dst;
        ResampleDIB24(placed, src.size(), dst, ws, hs, ws / 2 + 1, 3);
        EXPECT_EQ(dst, Definition(src, ws, hs, ws / 2 + 1, 3)) << ws;
        VirtualFree(block, 0, MEM_RELEASE);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, ResampleDIB24Exact,
                         ::testing::Values(modResize::VectorPaths::Best, modResize::VectorPaths::Ssse3,
                                           modResize::VectorPaths::Sse2));

TEST(ResampleDIB24, SameSizeBlursASingleWhitePixelOneTwoOne)
{
    const int n = 7;
    Bytes src = Picture(n, n);
    Set(src, n, 3, 3, {255, 255, 255});
    Bytes dst;
    ResampleDIB24(src, dst, n, n, n, n);
    ASSERT_EQ(dst.size(), src.size());
    // Weights 1/16, 2/16, 4/16 of 255, halves to even: 15.9375 -> 16, 31.875 -> 32, 63.75 -> 64.
    const int expected[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool inBlur = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            const std::uint8_t v = inBlur ? static_cast<std::uint8_t>(expected[y - 2][x - 2]) : 0;
            if (inBlur) {
                EXPECT_EQ(At(dst, n, x, y), (Rgb{v, v, v})) << x << "," << y;
            } else {
                EXPECT_EQ(At(dst, n, x, y), (Rgb{0, 0, 0})) << x << "," << y;
            }
        }
}

TEST(ResampleDIB24, HalvesRoundToEven)
{
    // A 1-2-1 blur of 0, 2, 0 across and nothing down gives exactly 1 at the centre, and of
    // 0, 1, 0 gives 0.5 -> 0 while 0, 3, 0 gives 1.5 -> 2.
    const struct {
        std::uint8_t centre, result;
    } cases[] = {{2, 1}, {1, 0}, {3, 2}, {5, 2}, {7, 4}};
    for (const auto& c : cases) {
        Bytes src = Picture(3, 1);
        Set(src, 3, 1, 0, {c.centre, c.centre, c.centre});
        Bytes dst;
        ResampleDIB24(src, dst, 3, 1, 3, 2);
        // Target height 2 over a source of height 1: both rows sample row 0 at fraction 0,
        // so rows repeat and the vertical weights sum to one on the same row.
        EXPECT_EQ(At(dst, 3, 1, 0).r, c.result) << int(c.centre);
    }
}

TEST(ResampleDIB24, UniformColoursStayExactlyTheSame)
{
    const Rgb colours[] = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {127, 128, 129}, {200, 13, 254}};
    const struct {
        int ws, hs, wt, ht;
    } sizes[] = {{64, 48, 17, 13}, {100, 100, 150, 7}, {1920, 1080, 855, 435}, {5, 5, 2, 2}, {3, 9, 40, 30}};
    for (const auto& s : sizes)
        for (const Rgb& c : colours) {
            Bytes dst;
            ResampleDIB24(Picture(s.ws, s.hs, c), dst, s.ws, s.hs, s.wt, s.ht);
            ASSERT_EQ(dst, Picture(s.wt, s.ht, c)) << s.ws << "x" << s.hs << " -> " << s.wt << "x" << s.ht;
        }
}

TEST(ResampleDIB24, CornersSampleTheCorners)
{
    // Four coloured corner blocks of 3 x 3 keep their colour at the target's corners (a 1-2-1
    // blur inside a uniform block changes nothing).
    const int ws = 40, hs = 30, wt = 11, ht = 9;
    Bytes src = Picture(ws, hs, {128, 128, 128});
    const Rgb bl{255, 0, 0}, br{0, 255, 0}, tl{0, 0, 255}, tr{255, 255, 0};
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
            Set(src, ws, dx, dy, bl);
            Set(src, ws, ws - 1 - dx, dy, br);
            Set(src, ws, dx, hs - 1 - dy, tl);
            Set(src, ws, ws - 1 - dx, hs - 1 - dy, tr);
        }
    Bytes dst;
    ResampleDIB24(src, dst, ws, hs, wt, ht);
    EXPECT_EQ(At(dst, wt, 0, 0), bl);
    EXPECT_EQ(At(dst, wt, wt - 1, 0), br);
    EXPECT_EQ(At(dst, wt, 0, ht - 1), tl);
    EXPECT_EQ(At(dst, wt, wt - 1, ht - 1), tr);
}

TEST(ResampleDIB24, TwoColumnsSampleFirstAndLastColumn)
{
    // Source columns 0..4 of values 0, 40, 80, 120, 160. Target width 2: x = 0 samples column 0
    // (taps -1, 0, 1 clamped: 0, 0, 40 -> 10), x = 1 samples column 4 (120, 160, 160 -> 150).
    const int ws = 5;
    Bytes src = Picture(ws, 1);
    for (int x = 0; x < ws; ++x)
        Set(src, ws, x, 0, {static_cast<std::uint8_t>(40 * x), 0, 0});
    Bytes dst;
    ResampleDIB24(src, dst, ws, 1, 2, 1);
    EXPECT_EQ(At(dst, 2, 0, 0).r, 10);
    EXPECT_EQ(At(dst, 2, 1, 0).r, 150);
}

TEST(ResampleDIB24, WidthOrHeightOneNeitherDividesByZeroNorReadsOutside)
{
    const int ws = 5;
    Bytes src = Picture(ws, 4, {90, 90, 90});
    for (int x = 0; x < ws; ++x)
        Set(src, ws, x, 0, {static_cast<std::uint8_t>(40 * x), 0, 0});
    const struct {
        int wt, ht;
    } sizes[] = {{1, 1}, {1, 6}, {6, 1}};
    for (const auto& s : sizes) {
        Bytes dst;
        ResampleDIB24(src, dst, ws, 4, s.wt, s.ht);
        ASSERT_EQ(dst.size(), static_cast<size_t>(RowStride(s.wt) * s.ht));
    }
    // A single pixel samples the first column and row: 1-2-1 of columns 0, 0, 1 and rows 0, 0, 1.
    Bytes one;
    ResampleDIB24(src, one, ws, 4, 1, 1);
    // Red: rows 0 (0,0,40 -> 10) weighted 3/4 and row 1 (90) weighted 1/4 = 7.5 + 22.5 = 30.
    EXPECT_EQ(At(one, 1, 0, 0).r, 30);
}

TEST(ResampleDIB24, RowsArePaddedWithZerosToFourBytes)
{
    EXPECT_EQ(RowStride(150), 452);
    EXPECT_EQ(RowStride(855), 2568);
    EXPECT_EQ(RowStride(856), 2568);
    EXPECT_EQ(RowStride(1), 4);
    EXPECT_EQ(RowStride(2), 8);
    EXPECT_EQ(RowStride(855) * 435, 1117080);

    Bytes dst;
    ResampleDIB24(Picture(300, 200, {255, 255, 255}), dst, 300, 200, 150, 100);
    ASSERT_EQ(dst.size(), 45200u);
    for (int y = 0; y < 100; ++y) {
        EXPECT_EQ(dst[static_cast<size_t>(y * 452 + 450)], 0);
        EXPECT_EQ(dst[static_cast<size_t>(y * 452 + 451)], 0);
        EXPECT_EQ(dst[static_cast<size_t>(y * 452 + 449)], 255);
    }
}

TEST(ResampleDIB24, ASourceShorterThanItsSizeGivesBlackNotARead)
{
    Bytes dst(5, 7);
    ResampleDIB24(Bytes(10, 255), dst, 100, 100, 4, 4);
    EXPECT_EQ(dst, Bytes(static_cast<size_t>(RowStride(4) * 4), 0));
    ResampleDIB24(Bytes(), dst, 0, 0, 4, 4);
    EXPECT_EQ(dst, Bytes(static_cast<size_t>(RowStride(4) * 4), 0));
    ResampleDIB24(Picture(4, 4), dst, 4, 4, 0, 3);
    EXPECT_TRUE(dst.empty());
}

TEST(ResampleDIB24, RowsKeepTheSourceOrder)
{
    // Bottom row (row 0) red, top row blue: the thumbnail stays bottom-up.
    const int ws = 8, hs = 8;
    Bytes src = Picture(ws, hs, {0, 0, 0});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < ws; ++x) {
            Set(src, ws, x, y, {255, 0, 0});
            Set(src, ws, x, hs - 1 - y, {0, 0, 255});
        }
    Bytes dst;
    ResampleDIB24(src, dst, ws, hs, 4, 4);
    EXPECT_GT(At(dst, 4, 1, 0).r, 150);
    EXPECT_EQ(At(dst, 4, 1, 0).b, 0);
    EXPECT_GT(At(dst, 4, 1, 3).b, 150);
    EXPECT_EQ(At(dst, 4, 1, 3).r, 0);
}

} // namespace

namespace {

TEST(CaptureScreen, DrawScalesTheCaptureIntoTheBoxAndReleasesIt)
{
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    HGDIOBJ old = SelectObject(target, bitmap);
    // A second capture before the draw replaces the first; one draw then ends the capture.
    modResize::CaptureScreen();
    modResize::CaptureScreen();
    EXPECT_TRUE(modResize::CapturePending());
    modResize::DrawCaptureScaled(target, 40, 30);
    EXPECT_FALSE(modResize::CapturePending());
    EXPECT_EQ(modResize::ThumbBits().size(), static_cast<size_t>(modResize::RowStride(40) * 30));
    // Without a capture pending a draw changes nothing.
    const auto bits = modResize::ThumbBits();
    modResize::DrawCaptureScaled(target, 10, 10);
    EXPECT_EQ(modResize::ThumbBits(), bits);
    SelectObject(target, old);
    DeleteObject(bitmap);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
}

// A failed copy must not leave the previous capture in the kept surface: the thumbnail of a
// capture that failed is black.
TEST(CaptureScreen, AFailedCopyGivesABlackThumbnailNotTheLastOne)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    const Rgb colour{200, 100, 50};
    BITMAPINFO bi = modResize::Header24(w, h);
    void* bits = nullptr;
    UniqueDC picture(CreateCompatibleDC(nullptr));
    UniqueBitmap section(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(picture && section && bits);
    const Bytes filled = Picture(w, h, colour);
    std::copy(filled.begin(), filled.end(), static_cast<std::uint8_t*>(bits));
    const HGDIOBJ displaced = SelectObject(picture.get(), section.get());
    UniqueBitmap box(CreateBitmap(40, 30, 1, 32, nullptr));
    UniqueDC target(CreateCompatibleDC(nullptr));
    const HGDIOBJ boxDisplaced = SelectObject(target.get(), box.get());

    // Wine's null display driver cannot copy the screen: there, the real capture fails.
    const bool screenFails = [] {
        HDC screen = GetWindowDC(GetDesktopWindow());
        UniqueDC probe(CreateCompatibleDC(screen));
        UniqueBitmap one(CreateCompatibleBitmap(screen, 1, 1));
        SelectObject(probe.get(), one.get());
        const bool failed = !BitBlt(probe.get(), 0, 0, 1, 1, screen, 0, 0, SRCCOPY);
        ReleaseDC(GetDesktopWindow(), screen);
        return failed;
    }();
    ASSERT_TRUE(screenFails) << "this test runs where the screen cannot be copied";
    struct Case {
        const char* what;
        void (*fail)();
    };
    const Case cases[] = {
        {"the screen", [] { modResize::CaptureScreen(); }},
        {"no source", [] { modResize::CaptureFrom(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modResize::CaptureFrom(picture.get());
        modResize::DrawCaptureScaled(target.get(), 40, 30);
        ASSERT_EQ(At(modResize::ThumbBits(), 40, 20, 15), colour) << "a copy that works shows its picture";
        c.fail();
        modResize::DrawCaptureScaled(target.get(), 40, 30);
        EXPECT_EQ(modResize::ThumbBits(), Picture(40, 30)) << "the previous capture is shown";
    }
    SelectObject(picture.get(), displaced);
    SelectObject(target.get(), boxDisplaced);
}

} // namespace
