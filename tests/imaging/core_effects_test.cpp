// Pixel effects and mirroring on exact pixels: opaque, half and fully transparent.
#include "imaging/core/cAlphaImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Px = std::array<uint8_t, 4>;  // B, G, R, A

// DIB rows are stored bottom-up, so a row counted from the top sits at Height - 1 - y. scanWidth
// is the byte stride and each pixel is 4 bytes, so in a 2-row image y = 0 reads stored row 1.
Px Get(const cAlphaImage& img, int x, int yFromTop)
{
    Px p;
    std::memcpy(p.data(),
                img.BitsPointer() + static_cast<size_t>(img.Height() - 1 - yFromTop) * img.scanWidth() + 4 * x, 4);
    return p;
}

// Writes with the same bottom-up addressing as Get.
void Set(cAlphaImage& img, int x, int yFromTop, Px p)
{
    std::memcpy(img.BitsPointer() + static_cast<size_t>(img.Height() - 1 - yFromTop) * img.scanWidth() + 4 * x,
                p.data(), 4);
}

// A one-row image of the given pixels.
void Row(cAlphaImage& img, const std::vector<Px>& px)
{
    ASSERT_TRUE(img.InitializeDIB(static_cast<int>(px.size()), 1));
    for (size_t i = 0; i < px.size(); ++i)
        Set(img, static_cast<int>(i), 0, px[i]);
}

// Collects pixels row by row from the top, so a whole image can be compared before and after an
// effect.
std::vector<Px> Pixels(const cAlphaImage& img)
{
    std::vector<Px> all;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            all.push_back(Get(img, x, y));
    return all;
}

// A w x h image whose pixel (x, y) holds x, y, and 200 + x + 10 * y as alpha marker.
void Numbered(cAlphaImage& img, int w, int h)
{
    ASSERT_TRUE(img.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Set(img, x, y, Px{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 255});
}

} // namespace

TEST(Effects, EveryEffectRefusesAnEmptyImage)
{
    // A default-constructed image has no DIB; each effect must return false, and none may create
    // one.
    cAlphaImage img;
    const std::function<bool()> effects[] = {
        [&] { return img.CreateCheckerBoard(); },
        [&] { return img.MakeGrayScale(0); },
        [&] { return img.MakeImageInverse(); },
        [&] { return img.MakeTransparent(0xFF); },
        [&] { return img.MirrorImage(true, true); },
        [&] { return img.MakeLighterDarker(50); },
        [&] { return img.BlendToColor(0xFFFFFF, 50); },
    };
    for (auto& effect : effects)
        EXPECT_FALSE(effect());
    EXPECT_EQ(img.Handle(), nullptr);
}

TEST(Effects, GrayScaleUsesStoredBytesAndSkipsTransparentPixels)
{
    cAlphaImage img;
    Row(img, {{0, 0, 255, 255}, {9, 8, 7, 0}, {0, 0, 128, 128}});
    img.SetImageType(cAlphaImage::srcPNG);
    // A negative argument is refused and leaves the pixel alone.
    EXPECT_FALSE(img.MakeGrayScale(-1));
    EXPECT_EQ(Get(img, 0, 0), (Px{0, 0, 255, 255}));
    // The weight applies to the stored premultiplied byte and the result rounds down; red is the
    // third byte in B, G, R, A order.
    ASSERT_TRUE(img.MakeGrayScale(0));
    EXPECT_EQ(Get(img, 0, 0), (Px{76, 76, 76, 255}));  // 255 * 0.299 = 76.245
    // Pixels with alpha 0 are skipped, so their leftover colour bytes survive.
    EXPECT_EQ(Get(img, 1, 0), (Px{9, 8, 7, 0}));
    EXPECT_EQ(Get(img, 2, 0), (Px{38, 38, 38, 128}));  // 128 * 0.299 = 38.27
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcPNG);
}

TEST(Effects, InverseKeepsThePremultipliedForm)
{
    cAlphaImage img;
    Row(img, {{10, 20, 30, 128}, {255, 255, 255, 255}, {1, 2, 3, 0}});
    ASSERT_TRUE(img.MakeImageInverse());
    // Each colour becomes alpha minus itself, which inverts the straight colour and keeps the
    // premultiplied form: 128 - 10 = 118, 128 - 20 = 108, 128 - 30 = 98.
    EXPECT_EQ(Get(img, 0, 0), (Px{118, 108, 98, 128}));
    EXPECT_EQ(Get(img, 1, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(Get(img, 2, 0), (Px{1, 2, 3, 0}));
}

TEST(Effects, MakeTransparentAndRevert)
{
    cAlphaImage img;
    Row(img, {{0, 0, 255, 255}, {0, 0, 128, 128}, {0, 255, 0, 255}});
    img.SetImageType(cAlphaImage::srcBitmap);
    img.SetAlpha(cAlphaImage::alphaOpaque);
    // RGB(255, 0, 0) is stored as {0, 0, 255} in B, G, R order; matching opaque pixels become all
    // zero.
    ASSERT_TRUE(img.MakeTransparent(RGB(255, 0, 0)));
    EXPECT_EQ(Get(img, 0, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(Get(img, 1, 0), (Px{0, 0, 128, 128}));  // half-transparent red is not the key
    EXPECT_EQ(Get(img, 2, 0), (Px{0, 255, 0, 255}));
    // Clearing a key pixel turns opaque alpha into binary and marks the bitmap premultiplied.
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaBinary);
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBitmapPremultiplied);

    // Reverting paints the fully transparent pixel opaque in the key colour.
    ASSERT_TRUE(img.MakeTransparent(RGB(255, 0, 0), true));
    EXPECT_EQ(Get(img, 0, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaPartial);  // the half pixel remains
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBitmapPremultiplied);

    cAlphaImage opaque;
    Row(opaque, {{0, 0, 0, 0}, {5, 5, 5, 255}});
    opaque.SetImageType(cAlphaImage::srcBitmapPremultiplied);
    // With no partly transparent pixel left after reverting, the image is fully opaque and returns
    // to plain srcBitmap.
    ASSERT_TRUE(opaque.MakeTransparent(RGB(0, 0, 255), true));
    EXPECT_EQ(Get(opaque, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(opaque.Alpha(), cAlphaImage::alphaOpaque);
    EXPECT_EQ(opaque.ImageType(), cAlphaImage::srcBitmap);

    cAlphaImage untouched;  // no key pixel: kind and type stay
    Row(untouched, {{1, 1, 1, 255}});
    untouched.SetImageType(cAlphaImage::srcBitmap);
    ASSERT_TRUE(untouched.MakeTransparent(RGB(255, 0, 0)));
    EXPECT_EQ(untouched.ImageType(), cAlphaImage::srcBitmap);
    EXPECT_EQ(untouched.Alpha(), cAlphaImage::alphaBinary);  // InitializeDIB left it at 1
}

TEST(Effects, MirrorImageOnEachAxis)
{
    struct Case { bool x, y; } cases[] = {{true, false}, {false, true}, {true, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << c.y);
        cAlphaImage img;
        Numbered(img, 3, 2);
        ASSERT_TRUE(img.MirrorImage(c.x, c.y));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // The expected source column or row is 2 - x or 1 - y on each mirrored axis of the
                // 3 x 2 image.
                const int sx = c.x ? 2 - x : x, sy = c.y ? 1 - y : y;
                EXPECT_EQ(Get(img, x, y), (Px{static_cast<uint8_t>(sx), static_cast<uint8_t>(sy), 0, 255}))
                    << x << "," << y;
            }
    }
    cAlphaImage img;
    Numbered(img, 3, 2);
    auto before = Pixels(img);
    // Mirroring on neither axis is refused and leaves every pixel as it was.
    EXPECT_FALSE(img.MirrorImage(false, false));
    EXPECT_EQ(Pixels(img), before);
}

TEST(Effects, MirrorBitsCopiesAMirroredRectangle)
{
    cAlphaImage img;
    Numbered(img, 8, 10);
    // A negative destination width asks for a horizontal mirror of the 4 x 5 block at (2, 3),
    // covering columns 2 to 5 and rows 3 to 7.
    int srcX = 2, srcY = 3, destW = -4, destH = 5;
    float light = 0;
    std::vector<uint8_t> out;
    ASSERT_TRUE(img.MirrorBits(srcX, srcY, 4, 5, destW, destH, out, nullptr, light));
    // Four bytes per pixel, four pixels wide and five rows make 80 bytes, stored bottom-up like a
    // DIB.
    ASSERT_EQ(out.size(), 4u * 4 * 5);
    // Top-left of the copy is the last row's first pixel (bottom-up): image pixel (5, 3).
    const uint8_t* topLeft = out.data() + 4 * 4 * 4;
    EXPECT_EQ(topLeft[0], 5);
    EXPECT_EQ(topLeft[1], 3);
    // Offset 12 is the fourth pixel of the first stored row, the bottom one: mirrored column 2 of
    // source row 7.
    const uint8_t* bottomRight = out.data() + 12;
    EXPECT_EQ(bottomRight[0], 2);
    EXPECT_EQ(bottomRight[1], 7);
    // On success the coordinates are rewritten to describe the copy itself, with origin 0, 0 and a
    // positive size.
    EXPECT_EQ(srcX, 0);
    EXPECT_EQ(srcY, 0);
    EXPECT_EQ(destW, 4);
    EXPECT_EQ(destH, 5);

    int w = 4, h = 5;
    srcX = 2;
    srcY = 3;
    EXPECT_FALSE(img.MirrorBits(srcX, srcY, 4, 5, w, h, out, nullptr, light));  // nothing mirrored
    w = -4;
    // Columns 6 to 9 overrun the 8-wide image, so the call fails.
    srcX = 6;  // reaches past the right edge
    EXPECT_FALSE(img.MirrorBits(srcX, srcY, 4, 5, w, h, out, nullptr, light));
}

TEST(Effects, MirrorBitsIntoATargetAndWithLight)
{
    cAlphaImage img, target, wrongSize;
    Numbered(img, 3, 2);
    ASSERT_TRUE(target.InitializeDIB(3, 2));
    ASSERT_TRUE(wrongSize.InitializeDIB(2, 2));
    // A negative height mirrors vertically, so target row 0 takes source row 1.
    int x = 0, y = 0, w = 3, h = -2;
    float light = 0;
    std::vector<uint8_t> unused;
    // A target whose size differs from the 3 x 2 block is refused.
    EXPECT_FALSE(img.MirrorBits(x, y, 3, 2, w, h, unused, &wrongSize, light));
    ASSERT_TRUE(img.MirrorBits(x, y, 3, 2, w, h, unused, &target, light));
    EXPECT_EQ(Get(target, 1, 0), (Px{1, 1, 0, 255}));
    EXPECT_EQ(Get(target, 1, 1), (Px{1, 0, 0, 255}));

    cAlphaImage dark;
    ASSERT_TRUE(dark.InitializeDIB(2, 1));
    Set(dark, 0, 0, Px{0, 0, 0, 255});
    Set(dark, 1, 0, Px{0, 0, 0, 128});
    x = y = 0;
    w = -2;
    h = 1;
    light = 50;
    std::vector<uint8_t> out;
    // The horizontal mirror puts the half-transparent pixel first; light 50 raises black by half
    // the alpha, truncated: 64 at alpha 128 and 127 at alpha 255.
    ASSERT_TRUE(dark.MirrorBits(x, y, 2, 1, w, h, out, nullptr, light));
    EXPECT_EQ(light, 0.0f);  // applied once, here
    EXPECT_EQ(out, (std::vector<uint8_t>{64, 64, 64, 128, 127, 127, 127, 255}));
}

TEST(Effects, LighterAndDarkerInPremultipliedForm)
{
    // Each channel moves by alpha times the percent, truncated, and is clamped to 0 through alpha.
    // At alpha 255 and 50 percent the step is 127, so 200 + 127 stops at 255 and 200 - 127 = 73;
    // at alpha 128 the step is 64, so 100 - 64 = 36.
    struct Case { float percent; Px in, out; } cases[] = {
        {50, {0, 100, 200, 255}, {127, 227, 255, 255}},
        {50, {0, 100, 128, 128}, {64, 128, 128, 128}},
        {-50, {0, 100, 200, 255}, {0, 0, 73, 255}},
        {-50, {100, 64, 0, 128}, {36, 0, 0, 128}},
        {100, {1, 2, 3, 0}, {1, 2, 3, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.percent);
        cAlphaImage img;
        Row(img, {c.in});
        ASSERT_TRUE(img.MakeLighterDarker(c.percent));
        // The copy made from the image leaves transparent pixels all zero.
        const Px want = c.in[3] ? c.out : Px{0, 0, 0, 0};
        EXPECT_EQ(Get(img, 0, 0), want);
    }
    cAlphaImage img;
    Row(img, {{0, 100, 200, 255}});
    // Percentages past 100 in either direction, and exactly 0, are refused without touching the
    // pixel.
    EXPECT_FALSE(img.MakeLighterDarker(150));
    EXPECT_FALSE(img.MakeLighterDarker(0));
    EXPECT_FALSE(img.MakeLighterDarker(-100.5f));
    EXPECT_EQ(Get(img, 0, 0), (Px{0, 100, 200, 255}));
}

TEST(Effects, ApplyPixelEffectsCopiesARectanglePartlyOutside)
{
    cAlphaImage img;
    Numbered(img, 2, 2);
    std::vector<uint8_t> out;
    int x = 1, y = -1;
    // The 2 x 2 block at (1, -1) covers columns 1 and 2 and rows -1 and 0. Only image pixel (1, 0)
    // lies inside, and the rest of the copy stays transparent zero.
    img.ApplyPixelEffects(&img, 10, out, x, y, 2, 2);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(out.size(), 16u);
    // Bottom row of the copy = image row 0; its left pixel is image (1, 0) lightened by 25.
    EXPECT_EQ((Px{out[0], out[1], out[2], out[3]}), (Px{26, 25, 25, 255}));
    EXPECT_EQ((Px{out[4], out[5], out[6], out[7]}), (Px{0, 0, 0, 0}));  // outside: transparent
    EXPECT_EQ((Px{out[8], out[9], out[10], out[11]}), (Px{0, 0, 0, 0}));  // row -1: outside
}

TEST(Effects, BlendToColor)
{
    cAlphaImage img;
    Row(img, {{10, 20, 30, 255}, {10, 20, 30, 64}, {7, 7, 7, 0}});
    ASSERT_TRUE(img.BlendToColor(RGB(255, 255, 255), 0));
    // At 0 percent the pixel is unchanged.
    EXPECT_EQ(Get(img, 0, 0), (Px{10, 20, 30, 255}));
    ASSERT_TRUE(img.BlendToColor(RGB(255, 255, 255), 100));
    EXPECT_EQ(Get(img, 0, 0), (Px{255, 255, 255, 255}));
    // At 100 percent a pixel becomes the target colour premultiplied by its alpha, so white at
    // alpha 64 is stored as 64.
    EXPECT_EQ(Get(img, 1, 0), (Px{64, 64, 64, 64}));
    EXPECT_EQ(Get(img, 2, 0), (Px{7, 7, 7, 0}));

    cAlphaImage opaque;
    Row(opaque, {{0, 0, 0, 255}});
    ASSERT_TRUE(opaque.BlendToColor(RGB(255, 0, 0)));  // default 33 percent
    // 33 percent of the way from 0 to 255 is 84.15, truncated to 84 in the red byte.
    EXPECT_EQ(Get(opaque, 0, 0), (Px{0, 0, 84, 255}));
}

TEST(Effects, BlendToColorDoesNotDarkenPartlyTransparentPixels)
{
    // Straight grey 199 at alpha 128 is stored as 100. Half-way to black is straight 99 or 100,
    // stored as 50; blending the stored byte as if straight gave 25.
    cAlphaImage img;
    Row(img, {{100, 100, 100, 128}, {200, 200, 200, 255}});
    ASSERT_TRUE(img.BlendToColor(RGB(0, 0, 0), 50));
    EXPECT_EQ(Get(img, 0, 0), (Px{50, 50, 50, 128}));
    EXPECT_EQ(Get(img, 1, 0), (Px{100, 100, 100, 255}));
}

TEST(Effects, CheckerBoardPaintsOpaqueSquares)
{
    cAlphaImage img;
    ASSERT_TRUE(img.InitializeDIB(30, 30));
    ASSERT_TRUE(img.CreateCheckerBoard());
    // Default squares are 12 pixels wide, white where square column plus square row is even and
    // silver elsewhere; (29, 12) lies in square 2, 1, so it is silver.
    const Px white{255, 255, 255, 255}, silver{192, 192, 192, 255};
    struct Probe { int x, y; Px want; } probes[] = {
        {0, 0, white}, {11, 11, white}, {12, 0, silver}, {0, 12, silver}, {12, 12, white},
        {24, 0, white}, {29, 0, white}, {29, 12, silver}, {29, 29, white}, {23, 29, silver}};
    for (auto& p : probes)
        EXPECT_EQ(Get(img, p.x, p.y), p.want) << p.x << "," << p.y;
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcCheckerBoard);
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaOpaque);
    // The DIB was not selected before, so it is free afterwards.
    HDC dc = CreateCompatibleDC(nullptr);
    // GDI lets a bitmap sit in only one DC at a time, so this selection succeeds only if
    // CreateCheckerBoard left the bitmap unselected.
    EXPECT_NE(SelectObject(dc, img.Handle()), nullptr);
    DeleteDC(dc);
}

TEST(Effects, CheckerBoardKeepsAnEarlierSelection)
{
    cAlphaImage img;
    ASSERT_TRUE(img.InitializeDIB(5, 3));
    // LoadDIBinDC(true) returns a DC holding the bitmap; after drawing, that DC must still hold
    // it.
    HDC dc = img.LoadDIBinDC(true);
    ASSERT_TRUE(img.CreateCheckerBoard(2, RGB(255, 0, 0), RGB(0, 0, 255)));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), img.Handle());
    // The first colour fills square 0, 0 and the other even-parity squares. With size 2, pixels
    // (2, 0) and (4, 2) fall in odd squares and take the second colour.
    EXPECT_EQ(Get(img, 0, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(Get(img, 2, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(Get(img, 4, 2), (Px{255, 0, 0, 255}));
    // A square size of 0 is refused.
    EXPECT_FALSE(img.CreateCheckerBoard(0));
    // Releases the selection made above.
    img.LoadDIBinDC(false);
}
