// Pixel and region access: fitting a box, single pixels, rectangles in every array layout, the
// alpha mask, regions and copies into other images.
#include "ImageTestSupport.h"

#include <cstring>

using namespace imagingtest;

namespace {

// One row of the table: picture size, box to fit, fitting mode, and the size ScaleImage must
// report.
struct ScaleCase {
    int width, height, boxWidth, boxHeight, mode, newWidth, newHeight;
};

TEST(ScaleImage, FitsTheBoxByMode)
{
    // Mode 1 never enlarges, mode 0 scales up keeping the ratio (100 x 50 into 400 x 400 gives 400
    // x 200), mode 2 stretches to the box and mode 3 keeps the actual size; 300 x 100 shrunk into
    // 100 x 100 under mode 1 gives 100 x 33, the 33.3 height rounded down.
    const ScaleCase cases[] = {
        {100, 50, 400, 400, 1, 100, 50},  // never enlarged
        {100, 50, 400, 400, 0, 400, 200},
        {100, 50, 400, 400, 2, 400, 400},  // stretched
        {100, 50, 400, 400, 3, 100, 50},   // actual size
        {300, 100, 100, 100, 1, 100, 33},
        {50, 100, 100, 100, 1, 50, 100},
    };
    for (const ScaleCase& c : cases) {
        auto img = NewImage(c.width, c.height);
        // The -7 starting values show whether ScaleImage wrote the outputs at all.
        int w = -7, h = -7;
        img->ScaleImage(c.boxWidth, c.boxHeight, w, h, c.mode);
        EXPECT_EQ(w, c.newWidth) << c.width << "x" << c.height << " mode " << c.mode;
        EXPECT_EQ(h, c.newHeight) << c.width << "x" << c.height << " mode " << c.mode;
    }
    // A picture with no pixels must leave both outputs as they were, so the distinct -7 and -8
    // survive.
    cAlphaImage empty;
    int w = -7, h = -8;
    empty.ScaleImage(10, 10, w, h, 1);
    EXPECT_EQ(w, -7);
    EXPECT_EQ(h, -8);
}

TEST(Pixel, GetReadsFromTheTopLeftAndDividesAlphaOutOnRequest)
{
    auto img = NewImage(3, 2);
    // Px holds blue, green, red, alpha, premultiplied: red 128 at alpha 128 is full red.
    Put(*img, 0, 0, {64, 0, 128, 128});
    int alpha = -1;
    // By default the colour comes back straight, packed as red + green * 256 + blue * 65536: red
    // 128 * 255 / 128 = 255 and blue 64 * 255 / 128 = 127.5, kept as 127.
    EXPECT_EQ(img->GetPixel(0, 0, alpha), 255 + 127 * 65536);
    EXPECT_EQ(alpha, 128);
    // Passing true returns the stored premultiplied bytes unchanged.
    EXPECT_EQ(img->GetPixel(0, 0, alpha, true), 128 + 64 * 65536);
    EXPECT_EQ(img->GetPixel(1, 1, alpha), 0);
    EXPECT_EQ(alpha, 0);
    // Each point lies one step past an edge; the call answers -1 and still resets alpha to 0.
    for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        alpha = 9;
        EXPECT_EQ(img->GetPixel(x, y, alpha), -1);
        EXPECT_EQ(alpha, 0);
    }
}

TEST(Pixel, SetStoresPremultipliedAndMarksPartialAlpha)
{
    auto img = NewImage(2, 2);
    img->SetAlpha(cAlphaImage::alphaOpaque);
    // Red 255 at alpha 128 is stored premultiplied as 255 * 128 / 255 = 128, and the returned
    // pointer is that pixel's memory.
    uint8_t* written = img->SetPixel(1, 0, RGB(255, 0, 0), 128);
    EXPECT_EQ(written, At(*img, 1, 0));
    EXPECT_EQ(Get(*img, 1, 0), (Px{0, 0, 128, 128}));
    // A pixel below full alpha moves the picture's alpha kind from opaque to partial.
    EXPECT_EQ(img->Alpha(), cAlphaImage::alphaPartial);

    img->SetAlpha(cAlphaImage::alphaOpaque);
    ASSERT_NE(img->SetPixel(0, 1, RGB(10, 20, 30)), nullptr);
    EXPECT_EQ(Get(*img, 0, 1), (Px{30, 20, 10, 255}));
    // The default alpha is full, so an opaque picture stays opaque.
    EXPECT_EQ(img->Alpha(), cAlphaImage::alphaOpaque);

    // Declared premultiplied, but a byte above the alpha is brought into range.
    ASSERT_NE(img->SetPixel(0, 0, RGB(100, 40, 0), 50, true), nullptr);
    // Red 100 exceeds alpha 50 and is stored as 19, matching 100 * 50 / 255 rounded down; green 40
    // is within range and kept.
    EXPECT_EQ(Get(*img, 0, 0), (Px{0, 40, 19, 50}));

    ASSERT_NE(img->SetPixel(1, 1, RGB(9, 9, 9), 0), nullptr);
    // Alpha 0 clears the colour bytes too.
    EXPECT_EQ(Get(*img, 1, 1), (Px{0, 0, 0, 0}));

    // Alphas outside 0..255 are refused with a null pointer, as are a column past the edge and a
    // picture without pixels.
    for (int alpha : {256, -1})
        EXPECT_EQ(img->SetPixel(0, 0, 0, alpha), nullptr);
    EXPECT_EQ(img->SetPixel(2, 0, 0), nullptr);
    cAlphaImage empty;
    EXPECT_EQ(empty.SetPixel(0, 0, 0), nullptr);
}

// 5 x 3 picture whose pixel (x, y) is (B x, G y, R 100 + x, A 200), premultiplied-valid.
std::unique_ptr<cAlphaImage> Pattern()
{
    // No byte exceeds the alpha 200, so the pattern is valid premultiplied data.
    auto img = NewImage(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            Put(*img, x, y, {x, y, 100 + x, 200});
    img->SetAlpha(cAlphaImage::alphaPartial);
    return img;
}

TEST(DIBbits, DefaultsReturnThePixelMemory)
{
    auto img = Pattern();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(img->GetDIBbits(bytes));
    // The default layout is 4 bytes a pixel with no padding: 5 columns * 4 * 3 rows = 60 bytes.
    ASSERT_EQ(bytes.size(), 5u * 4 * 3);
    EXPECT_EQ(0, std::memcmp(bytes.data(), img->BitsPointer(), bytes.size()));
}

// Layout options passed to GetDIBbits, the requested rectangle (zero width or height meaning up to
// the edge) and the expected bytes per array row.
struct LayoutCase {
    const char* name;
    bool bgr, bits32, wordAligned, bottomUp;
    int x, y, width, height;
    size_t rowLength;
};

// Row lengths: 5 pixels * 3 bytes = 15, padded to 16 when word aligned; 3 pixels * 4 = 12; the
// last case asks for 9 x 9 at (3, 2) but only 2 x 1 pixels remain, 6 bytes padded to 8.
const LayoutCase kLayouts[] = {
    {"24-bit word aligned", true, false, true, true, 0, 0, 0, 0, 16},
    {"24-bit packed", true, false, false, true, 0, 0, 0, 0, 15},
    {"32-bit RGB top-down part", false, true, true, false, 1, 1, 3, 2, 12},
    {"24-bit RGB top-down cut at the edges", false, false, true, false, 3, 2, 9, 9, 8},
};

TEST(DIBbits, LayoutsPlacePixelsRowsAndPadding)
{
    auto img = Pattern();
    for (const LayoutCase& c : kLayouts) {
        std::vector<uint8_t> bytes;
        // The first true asks for the stored premultiplied bytes, so each can be compared with the
        // pattern directly.
        ASSERT_TRUE(img->GetDIBbits(bytes, true, c.bgr, c.bits32, c.wordAligned, c.bottomUp, c.x,
                                    c.y, c.width, c.height))
            << c.name;
        // Zero means up to the edge, and any larger request is clipped to what lies right of x and
        // below y.
        const int width = std::min(c.width ? c.width : 5, 5 - c.x);
        const int height = std::min(c.height ? c.height : 3, 3 - c.y);
        ASSERT_EQ(bytes.size(), c.rowLength * height) << c.name;
        const int bpp = c.bits32 ? 4 : 3;
        for (int row = 0; row < height; ++row) {
            // Bottom-up arrays store the rectangle's top row last.
            const size_t arrayRow = c.bottomUp ? height - 1 - row : row;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = &bytes[arrayRow * c.rowLength + x * bpp];
                const int px = c.x + x, py = c.y + row;
                // BGR puts blue first, RGB puts red first; green stays in the middle either way.
                EXPECT_EQ(p[c.bgr ? 0 : 2], px) << c.name;
                EXPECT_EQ(p[1], py) << c.name;
                EXPECT_EQ(p[c.bgr ? 2 : 0], 100 + px) << c.name;
                if (c.bits32) {
                    EXPECT_EQ(p[3], 200) << c.name;
                }
            }
            // Bytes after a row's last pixel, up to its padded length, must be zero.
            for (size_t pad = width * bpp; pad < c.rowLength; ++pad)
                EXPECT_EQ(bytes[arrayRow * c.rowLength + pad], 0) << c.name;
        }
    }
}

TEST(DIBbits, GetDividesAlphaOutAndRefusesRectanglesWithoutPixels)
{
    auto img = NewImage(2, 1);
    Put(*img, 0, 0, {64, 0, 128, 128});
    Put(*img, 1, 0, {0, 0, 0, 0});
    std::vector<uint8_t> bytes;
    // false asks for straight colour: blue 64 and red 128 at alpha 128 become 127 and 255, and the
    // alpha-0 pixel becomes all zeros.
    ASSERT_TRUE(img->GetDIBbits(bytes, false, true, true, true, true, 0, 0, 0, 0, false));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{127, 0, 255, 128, 0, 0, 0, 0}));

    // Refused calls must not touch the output vector, so it starts with known contents.
    std::vector<uint8_t> untouched{1, 2, 3};
    // x = 2 on a 2-wide picture and x = -1 leave no pixels, as does y = 1 for the mask of a 1-high
    // picture.
    EXPECT_FALSE(img->GetDIBbits(untouched, true, true, true, true, true, 2, 0));
    EXPECT_FALSE(img->GetDIBbits(untouched, true, true, true, true, true, -1, 0));
    EXPECT_FALSE(img->GetAlphaMask(untouched, true, true, true, 0, 1));
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(DIBbits, SetWritesARectangleAndPremultipliesStraightAlpha)
{
    auto img = NewImage(4, 3, {0, 0, 0, 255});
    // RGB, top-down, 24-bit packed rows of the 2 x 2 rectangle at (1, 1); the array must
    // still cover the picture's full height of 3 rows.
    std::vector<uint8_t> rows = {10, 20, 30, 40, 50, 60,
                                 70, 80, 90, 1, 2, 3,
                                 0, 0, 0, 0, 0, 0};
    // RGB, 24-bit, packed, top-down, rectangle 2 x 2 at (1, 1): each array row is 2 * 3 = 6 bytes,
    // and 3 rows make the 18 needed.
    ASSERT_TRUE(img->SetDIBbits(rows, false, false, false, false, 1, 1, 2, 2));
    // The bytes 10, 20, 30 arrive as red, green, blue and are stored blue-first; 24-bit input
    // gives alpha 255, so the picture stays opaque.
    EXPECT_EQ(Get(*img, 1, 1), (Px{30, 20, 10, 255}));
    EXPECT_EQ(Get(*img, 2, 2), (Px{3, 2, 1, 255}));
    EXPECT_EQ(Get(*img, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(img->Alpha(), cAlphaImage::alphaOpaque);

    // One byte short of 3 full rows, the call is refused and earlier pixels stay.
    rows.resize(rows.size() - 1);
    EXPECT_FALSE(img->SetDIBbits(rows, false, false, false, false, 1, 1, 2, 2));
    EXPECT_EQ(Get(*img, 1, 1), (Px{30, 20, 10, 255}));

    // 32-bit BGRA, bottom-up, straight alpha: stored premultiplied.
    auto straight = NewImage(1, 1);
    const int type = straight->ImageType();
    // The default layout is 32-bit BGRA with straight alpha: 200 * 128 / 255 = 100.4 is stored as
    // 100 and 10 * 128 / 255 as 5.
    ASSERT_TRUE(straight->SetDIBbits(std::vector<uint8_t>{200, 10, 10, 128}));
    EXPECT_EQ(Get(*straight, 0, 0), (Px{100, 5, 5, 128}));
    EXPECT_EQ(straight->Alpha(), cAlphaImage::alphaPartial);
    EXPECT_EQ(straight->ImageType(), type);

    // An empty array and a rectangle starting at x = -1 are refused.
    EXPECT_FALSE(straight->SetDIBbits(std::vector<uint8_t>{}));
    EXPECT_FALSE(straight->SetDIBbits(std::vector<uint8_t>{1, 2, 3, 4}, true, true, true, true, -1));
}

TEST(DIBbits, RoundTripThroughEveryLayout)
{
    auto img = Pattern();
    for (bool bgr : {true, false})
        for (bool bottomUp : {true, false})
            for (bool aligned : {true, false}) {
                std::vector<uint8_t> bytes;
                ASSERT_TRUE(img->GetDIBbits(bytes, true, bgr, true, aligned, bottomUp));
                auto copy = NewImage(5, 3);
                ASSERT_TRUE(copy->SetDIBbits(bytes, bgr, true, aligned, bottomUp));
                EXPECT_EQ(MaxDifference(*img, *copy, true), 0) << bgr << bottomUp << aligned;
            }
}

TEST(AlphaMask, OneByteAPixelWithWordAlignedRows)
{
    auto img = NewImage(3, 2);
    Put(*img, 0, 0, {0, 0, 0, 10});
    Put(*img, 2, 0, {0, 0, 0, 30});
    Put(*img, 1, 1, {0, 0, 0, 255});
    std::vector<uint8_t> mask;
    // Defaults give bottom-up rows padded to 4 bytes: the bottom row (0, 255, 0) comes first, then
    // (10, 0, 30), each followed by one zero pad byte.
    ASSERT_TRUE(img->GetAlphaMask(mask));
    EXPECT_EQ(mask, (std::vector<uint8_t>{0, 255, 0, 0, 10, 0, 30, 0}));
    // Turning the three options off gives top-down unpadded rows of 3 bytes.
    ASSERT_TRUE(img->GetAlphaMask(mask, false, false, false));
    EXPECT_EQ(mask, (std::vector<uint8_t>{10, 0, 30, 0, 255, 0}));
}

TEST(Region, FromAlphaWithOffsetAndRefusedStyles)
{
    auto img = NewImage(4, 1);
    for (int x : {0, 2, 3})
        Put(*img, x, 0, {0, 0, 0, 255});
    // Only x = 1 is transparent, so the opaque pixels form runs at 0 and at 2..3.
    img->SetAlpha(cAlphaImage::alphaBinary);
    // Styles 3 and -1 give no region.
    EXPECT_EQ(img->CreateRegion(3), nullptr);
    EXPECT_EQ(img->CreateRegion(-1), nullptr);
    // Style 2 follows the opaque runs, moved by the offset (10, 20): 10 and 13 are inside, the gap
    // at 11 and the point 14 past the end are outside.
    HRGN runs = img->CreateRegion(2, 10, 20);
    ASSERT_NE(runs, nullptr);
    EXPECT_TRUE(PtInRegion(runs, 10, 20));
    EXPECT_FALSE(PtInRegion(runs, 11, 20));
    EXPECT_TRUE(PtInRegion(runs, 13, 20));
    EXPECT_FALSE(PtInRegion(runs, 14, 20));
    // The caller owns each returned region and deletes it.
    DeleteObject(runs);
    HRGN rows = img->CreateRegion(1);
    ASSERT_NE(rows, nullptr);
    // Style 1 covers the transparent pixel at x = 1 as well.
    EXPECT_TRUE(PtInRegion(rows, 1, 0));
    DeleteObject(rows);
    cAlphaImage empty;
    EXPECT_EQ(empty.CreateRegion(0), nullptr);
}

class Copy : public ::testing::TestWithParam<Engine> {};

TEST_P(Copy, SameSizeIsIdenticalAndCarriesKindAndType)
{
    auto src = SourcePicture();
    UseEngine(*src, GetParam());
    std::vector<uint8_t> source{1, 2, 3};
    // The stored source bytes must travel with the copy and come back from GetOrginalFormat.
    src->SetSourceBytes(source);
    std::unique_ptr<cAlphaImage> target;
    // A same-size copy creates the target when the pointer is empty.
    src->CopyImageTo(target, 0, 0, true);
    ASSERT_TRUE(target);
    EXPECT_EQ(MaxDifference(*src, *target, true), 0);
    EXPECT_EQ(target->Alpha(), src->Alpha());
    EXPECT_EQ(target->ImageType(), src->ImageType());
    EXPECT_EQ(target->isGDIplusEnabled(), src->isGDIplusEnabled());
    std::vector<uint8_t> kept;
    EXPECT_TRUE(target->GetOrginalFormat(kept));
    EXPECT_EQ(kept, source);
}

TEST_P(Copy, MirroredAndScaledCopiesReplaceTheTargetsPixels)
{
    auto src = SourcePicture();
    UseEngine(*src, GetParam());
    src->SetHighQualityInterpolation(false);

    // Mirrored at the picture's own size, into a target that held another picture.
    cAlphaImage target;
    target.InitializeDIB(4, 2);
    Fill(target, {9, 9, 9, 255});
    // A negative width mirrors left-right at the picture's 4 x 2 size: the target's first pixel is
    // the source row's last (half white), its last is red, and (2, 1) takes the transparent source
    // pixel (1, 1).
    src->CopyImageTo(target, -4, 2);
    EXPECT_EQ(Get(target, 0, 0), (Px{128, 128, 128, 128}));
    EXPECT_EQ(Get(target, 3, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(Get(target, 2, 1), (Px{0, 0, 0, 0}));

    // Mirrored at another size: the target is exactly the new size and fully written.
    cAlphaImage smaller;
    // Both signs negative mirror and shrink to 2 x 1; under nearest sampling each pixel must equal
    // one of the source's 8, while GDI+ may blend.
    src->CopyImageTo(smaller, -2, -1);
    ASSERT_EQ(smaller.Width(), 2);
    ASSERT_EQ(smaller.Height(), 1);
    for (int x = 0; x < 2; ++x) {
        const Px got = Get(smaller, x, 0);
        bool fromSource = false;
        for (int sy = 0; sy < 2; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                fromSource = fromSource || got == Get(*src, sx, sy);
        EXPECT_TRUE(fromSource || GetParam() == Engine::GDIplus) << got;
    }

    if (GetParam() != Engine::Own)
        return;  // GDI+ copies through its bicubic filter
    cAlphaImage doubled;
    // Doubling maps target (x, y) to source (x / 2, y / 2): (1, 1) reads red at (0, 0), (2, 0)
    // green at (1, 0), (7, 3) white at (3, 1).
    src->CopyImageTo(doubled, 8, 4);
    ASSERT_EQ(doubled.Width(), 8);
    EXPECT_EQ(Get(doubled, 1, 1), (Px{0, 0, 255, 255}));
    EXPECT_EQ(Get(doubled, 2, 0), (Px{0, 255, 0, 255}));
    EXPECT_EQ(Get(doubled, 7, 3), (Px{255, 255, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Pixels, Copy, ::testing::Values(Engine::Own, Engine::GDIplus),
                         [](const auto& info) {
                             return std::string(info.param == Engine::Own ? "own" : "gdiplus");
                         });

TEST(Copy, EmptyPictureCopiesNothing)
{
    cAlphaImage empty;
    std::unique_ptr<cAlphaImage> target;
    // Copying a picture with no pixels leaves the target pointer empty.
    empty.CopyImageTo(target);
    EXPECT_FALSE(target);
}

} // namespace
