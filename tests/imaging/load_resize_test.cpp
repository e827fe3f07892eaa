// Resizing, trimming, tiling and drop shadows.
#include <gtest/gtest.h>

#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// A W x H image whose pixel (x, y) is opaque with red x and green y.
void Gradient(cAlphaImage& image, int w, int h)
{
    // An ASSERT inside a void helper only leaves the helper; the calling test carries on.
    ASSERT_TRUE(image.InitializeDIB(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelAt(image, x, y, 0xFF000000u | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8);
    // Opaque alpha and the bitmap type are set so tests can check that later steps keep them.
    image.SetAlpha(cAlphaImage::alphaOpaque);
    image.SetImageType(cAlphaImage::srcBitmap);
}

// An image with GDI+ and AlphaBlend off: every draw goes through our own code.
struct PlainImage : OwnImage {
    PlainImage() { SetAlphaBlendFriendly(false); }
};

} // namespace

TEST(Resize, SameSizeDoesNothingAndNegativeSizesMirror)
{
    PlainImage image;
    Gradient(image, 4, 3);
    uint8_t* before = image.BitsPointer();
    // 0 x 0 counts as the present size: the call returns true and the bits buffer is not replaced.
    EXPECT_TRUE(image.Resize(0, 0));
    EXPECT_EQ(image.BitsPointer(), before);

    // A negative width mirrors left to right at the same size: (0, 0) now holds the old (3, 0),
    // red 3.
    ASSERT_TRUE(image.Resize(-4, 3));
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF030000u) << "left to right";
    EXPECT_EQ(PixelAt(image, 3, 2), 0xFF000200u);
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcBitmap);

    // A negative height then flips the mirrored image, so (0, 0) holds the original (3, 2).
    ASSERT_TRUE(image.Resize(4, -3));
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF030200u) << "and top to bottom";
}

TEST(Resize, MirroredResizeToAnotherSizeStaysInsideTheNewImage)
{
    PlainImage image;
    Gradient(image, 4, 2);
    // Nearest-neighbour scaling keeps each doubled pixel exact.
    image.SetHighQualityInterpolation(false);
    // 4 x 2 to 8 x 4, mirrored: (0, 0) takes source column 3, and (7, 3) takes source (0, 1),
    // green 1.
    ASSERT_TRUE(image.Resize(-8, 4));
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 4);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF030000u) << "the mirrored copy, doubled";
    EXPECT_EQ(PixelAt(image, 7, 3), 0xFF000100u);
    // Mirroring while shrinking must also stay within the 2 x 1 result.
    ASSERT_TRUE(image.Resize(-2, 1));
    EXPECT_EQ(image.Width(), 2);
}

TEST(Resize, KeepsTypeAlphaAndSourceBytes)
{
    PlainImage image;
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 255, 0,
                 0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    // The last argument keeps the GIF's bytes; Resize must leave them and the type as they were.
    ASSERT_TRUE(image.LoadPicture_Stream(gif, 32, 32, 0, 0, true));
    ASSERT_TRUE(image.Resize(6, 3));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcGIF);
    Bytes kept;
    EXPECT_TRUE(image.GetOrginalFormat(kept));
    EXPECT_EQ(kept, gif);
    // After stretching to 6 x 3, the left edge keeps the first pixel's colour and the right edge
    // the second's.
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(image, 5, 1), 0xFF00FF00u);
}

TEST(TrimImage, FindsTheNonTransparentRectangle)
{
    struct Case {
        const char* what;
        int method;
        bool update;
        int x, y, w, h;
    } cases[] = {
        {"all sides", 0, false, 9, 0, 1, 1},
        {"top only", 2, false, 0, 0, 10, 10},
        {"left and bottom", 1 | 8, false, 9, 0, 1, 1},
        {"cut to it", 0, true, 0, 0, 1, 1},
    };
    // One pixel at (9, 0), the top right corner, in an otherwise blank 10 x 10 image. Trimming all
    // sides gives (9, 0, 1, 1), and 1 | 8 gives the same because the pixel already touches the
    // right and top. Method 2 ("top only") changes nothing, since the top row is not empty.
    for (auto& c : cases) {
        OwnImage image;
        ASSERT_TRUE(image.InitializeDIB(10, 10));
        SetPixelAt(image, 9, 0, 0x80100000u);
        int x = -1, y = -1, w = -1, h = -1;
        ASSERT_TRUE(image.TrimImage(c.update, c.method, x, y, w, h)) << c.what;
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(w, c.w) << c.what;
        EXPECT_EQ(h, c.h) << c.what;
        // With update set, the image itself is cut to the 1 x 1 rectangle.
        EXPECT_EQ(image.Width(), c.update ? 1 : 10) << c.what;
        if (c.update) {
            EXPECT_EQ(PixelAt(image, 0, 0), 0x80100000u);
        }
    }
    OwnImage blank;
    ASSERT_TRUE(blank.InitializeDIB(4, 4));
    int x = 1, y = 1, w = 1, h = 1;
    // A fully transparent image has nothing to keep: the call returns false and sets all four
    // outputs to 0.
    EXPECT_FALSE(blank.TrimImage(true, 0, x, y, w, h));
    EXPECT_EQ(x + y + w + h, 0);
    EXPECT_FALSE(blank.TrimImage(false, -1, x, y, w, h));
}

namespace {

// Tiles a 16 x 16 image whose column 0 is red and the rest blue into a W x H host.
struct TileFixture {
    PlainImage tile, host;
    HDC dc = nullptr;

    TileFixture(int w, int h)
    {
        tile.InitializeDIB(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                SetPixelAt(tile, x, y, x == 0 ? 0xFFFF0000u : 0xFF0000FFu);
        tile.SetAlpha(cAlphaImage::alphaOpaque);
        host.InitializeDIB(w, h);
        // The host's device context is opened here and released in the destructor, so each test
        // draws into a live DC.
        dc = host.LoadDIBinDC(true);
    }
    ~TileFixture() { host.LoadDIBinDC(false); }
    // Colours only: what a device context keeps of alpha is the drawing engine's business.
    bool RedAt(int x, int y) const { return (PixelAt(host, x, y) & 0xFFFFFFu) == 0xFF0000u; }
    bool EmptyAt(int x, int y) const { return (PixelAt(host, x, y) & 0xFFFFFFu) == 0u; }
};

} // namespace

TEST(TileImage, RepeatsAcrossTheRectangle)
{
    TileFixture f(100, 16);
    f.tile.SetHighQualityInterpolation(false);
    ASSERT_TRUE(f.tile.TileImage(f.dc, 0, 0, 100, 16));
    // Tiles start every 16 columns, from 0 to 96; the last one is cut off at 100.
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(f.RedAt(x, 5), x % 16 == 0) << "column " << x;
    EXPECT_FALSE(f.tile.HighQualityInterpolation()) << "the caller's setting is kept";
}

TEST(TileImage, ColumnGapsAndStaggeredRows)
{
    TileFixture f(60, 32);
    // After the rectangle come a 4-column gap and staggered rows; the step is 16 + 4 = 20.
    ASSERT_TRUE(f.tile.TileImage(f.dc, 0, 0, 60, 32, 0, 0, 4, 0, true));
    // First row: tiles at 0, 20, 40 with 4 empty columns after each.
    EXPECT_TRUE(f.RedAt(0, 3));
    EXPECT_TRUE(f.EmptyAt(16, 3));
    EXPECT_TRUE(f.EmptyAt(19, 3));
    EXPECT_TRUE(f.RedAt(20, 3));
    EXPECT_TRUE(f.RedAt(40, 3));
    // Second row: the right half of a tile (blue), the gap, then full tiles from (16 + 8) / 2.
    EXPECT_FALSE(f.EmptyAt(0, 20));
    EXPECT_FALSE(f.RedAt(0, 20));
    EXPECT_TRUE(f.EmptyAt(8, 20));
    EXPECT_TRUE(f.EmptyAt(11, 20));
    EXPECT_TRUE(f.RedAt(12, 20));
    EXPECT_TRUE(f.RedAt(32, 20));
}

TEST(TileImage, SmallerThanOneTileDrawsTheImageOnceStretched)
{
    TileFixture f(8, 8);
    // 8 x 8 is smaller than one 16 x 16 tile, so the tile is shrunk into it rather than repeated.
    ASSERT_TRUE(f.tile.TileImage(f.dc, 0, 0, 8, 8));
    EXPECT_NE(PixelAt(f.host, 0, 0) & 0xFF0000u, 0u) << "the red edge, shrunk into 8 x 8";
    EXPECT_EQ(PixelAt(f.host, 7, 7) & 0xFFFFFFu, 0x0000FFu) << "not cut: no second tile edge";
    // A null DC and a zero width are both refused.
    EXPECT_FALSE(f.tile.TileImage(nullptr, 0, 0, 8, 8));
    EXPECT_FALSE(f.tile.TileImage(f.dc, 0, 0, 0, 8));
}

TEST(DropShadow, BlursTheShapeInOneColour)
{
    OwnImage image;
    ASSERT_TRUE(image.InitializeDIB(3, 2));
    SetPixelAt(image, 0, 0, 0xFF112233u);
    SetPixelAt(image, 1, 0, 0x80101010u);

    // RGB() puts red in the low byte; the shadow pixel reads red 200, green 100, blue 50 under the
    // source's alpha.
    auto sharp = image.CreateDropShadow(0, RGB(200, 100, 50));
    ASSERT_NE(sharp, nullptr);
    EXPECT_EQ(sharp->Width(), 3);
    EXPECT_EQ(PixelAt(*sharp, 0, 0), 0xFFC86432u);
    // At alpha 0x80 each channel scales down: 200 to 100, 100 to 50, 50 to 25.
    EXPECT_EQ(PixelAt(*sharp, 1, 0), 0x80643219u) << "colour * 128 / 255";
    EXPECT_EQ(PixelAt(*sharp, 2, 1), 0u);
    EXPECT_EQ(sharp->Alpha(), cAlphaImage::alphaPartial);
    EXPECT_EQ(sharp->ImageType(), cAlphaImage::srcBitmapPremultiplied);

    // The shadow grows by the blur on each side: 3 + 2 * 10 = 23.
    auto widest = image.CreateDropShadow(15);
    ASSERT_NE(widest, nullptr);
    EXPECT_EQ(widest->Width(), 23) << "blur 15 behaves as 10";

    // Blur 1: a 3 x 3 box, spreading right and down: (255 + 128) / 9 = 42 at (1, 0).
    auto soft = image.CreateDropShadow(1, RGB(255, 255, 255));
    ASSERT_NE(soft, nullptr);
    // 3 + 2 * 1 = 5 wide.
    EXPECT_EQ(soft->Width(), 5);
    EXPECT_EQ(PixelAt(*soft, 1, 0) >> 24, 42u);
    EXPECT_EQ(PixelAt(*soft, 3, 2) >> 24, 14u) << "only (1, 0) in reach: 128 / 9";
    EXPECT_EQ(PixelAt(*soft, 4, 3), 0u);

    OwnImage none;
    // An image with no bits gives no shadow.
    EXPECT_EQ(none.CreateDropShadow(), nullptr);
}

TEST(Resize, ThroughGdiplusWhenItAnswers)
{
    cAlphaImage image;
    // The test is skipped where GDI+ is not on, as this resize goes through it.
    if (!image.isGDIplusEnabled())
        GTEST_SKIP() << "GDI+ does not answer here";
    Gradient(image, 4, 3);
    // High-quality interpolation is on by default for a cAlphaImage.
    ASSERT_TRUE(image.HighQualityInterpolation());
    ASSERT_TRUE(image.Resize(8, 6));
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 6);
    EXPECT_EQ(PixelAt(image, 0, 0) >> 24, 255u);
    ASSERT_TRUE(image.Resize(-8, 6));
    // Gradient red grows with x, so after mirroring it must fall from left to right.
    EXPECT_GT((PixelAt(image, 0, 0) >> 16) & 0xFF, (PixelAt(image, 7, 0) >> 16) & 0xFF) << "mirrored: red grows leftwards";
}
