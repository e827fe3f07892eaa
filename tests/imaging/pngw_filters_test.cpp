// The PNG writer's row filters: the filter type of every row for each choice, the per-row choice
// with its tie rule, and rows that undo to exactly the pixels written.
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

std::vector<uint8_t> FilterTypes(const Decoded& d)
{
    std::vector<uint8_t> types;
    const size_t stride = d.width * BytesPerPixel(d.colorType) + 1;
    for (size_t at = 0; at + stride <= d.filtered.size(); at += stride)
        types.push_back(d.filtered[at]);
    return types;
}

Decoded SaveWithChoice(cAlphaImage& image, int choice)
{
    cPNGwriter writer;
    EXPECT_TRUE(writer.PropertySet(cPNGwriter::pngFilterChoice, choice));
    return ReadImageData(SaveToBytes(writer, image));
}

// A photo-like RGBA picture: smooth gradients, some noise, partial alpha everywhere.
void Photo(cAlphaImage& image, int width, int height)
{
    std::vector<Pixel> p;
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            uint8_t a = static_cast<uint8_t>(128 + (x * 3 + y) % 128);
            uint8_t r = static_cast<uint8_t>((x * 5 + (seed >> 28)) % 256), g = static_cast<uint8_t>(y * 7 % 256),
                    b = static_cast<uint8_t>((x + y) * 3 % 256);
            p.push_back({static_cast<uint8_t>(r * a / 255), static_cast<uint8_t>(g * a / 255),
                         static_cast<uint8_t>(b * a / 255), a});
        }
    Fill(image, width, height, p, cAlphaImage::alphaPartial);
}

TEST(PngFilters, EveryChoiceUndoesToTheSameRows)
{
    cAlphaImage image;
    Photo(image, 37, 23);
    std::vector<std::vector<uint8_t>> reference = Unfilter(SaveWithChoice(image, 1));
    ASSERT_EQ(reference.size(), 23u);
    struct Case {
        int choice;
        std::vector<uint8_t> types;  // empty: chosen per row
    } cases[] = {
        {0, std::vector<uint8_t>(23, 4)}, {1, std::vector<uint8_t>(23, 0)}, {2, std::vector<uint8_t>(23, 1)},
        {3, std::vector<uint8_t>(23, 2)}, {4, std::vector<uint8_t>(23, 3)}, {5, std::vector<uint8_t>(23, 4)},
        {6, {}}, {7, std::vector<uint8_t>(23, 4)}, {-1, std::vector<uint8_t>(23, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Decoded d = SaveWithChoice(image, c.choice);
        ASSERT_EQ(d.colorType, 6);
        if (!c.types.empty()) {
            EXPECT_EQ(FilterTypes(d), c.types);
        }
        EXPECT_EQ(Unfilter(d), reference);
    }
}

TEST(PngFilters, PaletteDefaultsToNone)
{
    cAlphaImage image;
    Fill(image, 3, 3, std::vector<Pixel>(9, Pixel{1, 2, 3, 255}), cAlphaImage::alphaOpaque);
    Decoded d = SaveWithChoice(image, 0);
    EXPECT_EQ(d.colorType, 3);
    EXPECT_EQ(FilterTypes(d), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(PngFilters, PerRowChoiceTiesGoToTheLaterFilter)
{
    // All bytes zero: every cost is 0, so the first row (None, Sub only) takes Sub, and every
    // later row Paeth.
    cAlphaImage image;
    Fill(image, 4, 3, std::vector<Pixel>(12, Pixel{0, 0, 0, 0}), cAlphaImage::alphaBinary);
    Decoded d = SaveWithChoice(image, 6);
    EXPECT_EQ(FilterTypes(d), (std::vector<uint8_t>{1, 4, 4}));
}

TEST(PngFilters, PerRowChoiceTakesTheCheapestFilter)
{
    // Grey rows, one byte per pixel: a steady rise, the same row again, then a row of zeros.
    cAlphaImage image;
    std::vector<Pixel> p;
    const uint8_t rows[3][6] = {{10, 20, 30, 40, 50, 60}, {10, 20, 30, 40, 50, 60}, {0, 0, 0, 0, 0, 0}};
    for (auto& row : rows)
        for (uint8_t v : row)
            p.push_back({v, v, v, 255});
    Fill(image, 6, 3, p, cAlphaImage::alphaOpaque);
    Decoded d = SaveWithChoice(image, 6);
    ASSERT_EQ(d.colorType, 0);
    // Row 0: None 210, Sub 10 + 5 * 10 = 60. Row 1: Up costs 0 and Paeth, predicting up on a
    // repeated row, ties it and wins. Row 2: None 0 makes the bound 1, Sub ties it; the others
    // cost 10 or more.
    EXPECT_EQ(FilterTypes(d), (std::vector<uint8_t>{1, 4, 1}));
}

TEST(PngFilters, FirstRowOnlyEverGetsNoneOrSub)
{
    cAlphaImage image;
    Photo(image, 16, 9);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Decoded d = SaveWithChoice(image, 6);
        std::vector<uint8_t> types = FilterTypes(d);
        ASSERT_FALSE(types.empty());
        EXPECT_LE(types[0], 1);
        image.MirrorImage(true, true);
    }
}

TEST(PngFilters, OnePixelWideAndOneRowImages)
{
    cAlphaImage image;
    Fill(image, 1, 2, {{255, 255, 255, 255}, {255, 255, 255, 255}}, cAlphaImage::alphaOpaque);
    Decoded d = SaveWithChoice(image, 6);
    EXPECT_EQ(d.colorType, 0);
    // Row 0: None costs 255, above the bound 254, but Sub's cost is never compared on a row of
    // one pixel, so Sub wins; row 1: Paeth predicts up, cost 0, the last of the ties.
    EXPECT_EQ(FilterTypes(d), (std::vector<uint8_t>{1, 4}));

    // Up on a single row stores it unchanged behind type 2 (palette indexes 1 and 0 here).
    Fill(image, 2, 1, {{9, 8, 7, 255}, {3, 2, 1, 255}}, cAlphaImage::alphaOpaque);
    cPNGwriter writer;
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngFilterChoice, 3));
    Decoded up = ReadImageData(SaveToBytes(writer, image));
    ASSERT_EQ(up.filtered.size(), 3u);
    EXPECT_EQ(up.filtered[0], 2);
    EXPECT_EQ(up.filtered[1], 1);
    EXPECT_EQ(up.filtered[2], 0);
}

TEST(PngFilters, RgbRowsSkipTheirPadding)
{
    // More than 256 colours and opaque: RGB, 3 bytes per pixel; widths whose rows need padding
    // inside the writer must still give 3 * width bytes per row.
    for (int width : {17, 18, 19}) {
        SCOPED_TRACE(width);
        std::vector<Pixel> p;
        for (int i = 0; i < width * 20; ++i)
            p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i * 3), 255});
        cAlphaImage image;
        Fill(image, width, 20, p, cAlphaImage::alphaOpaque);
        for (int choice : {1, 6}) {
            Decoded d = SaveWithChoice(image, choice);
            ASSERT_EQ(d.colorType, 2);
            std::vector<std::vector<uint8_t>> rows = Unfilter(d);
            ASSERT_EQ(rows.size(), 20u);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < width; ++x) {
                    const Pixel& want = p[static_cast<size_t>(y) * width + x];
                    ASSERT_EQ(rows[y][3 * x], want.r);
                    ASSERT_EQ(rows[y][3 * x + 1], want.g);
                    ASSERT_EQ(rows[y][3 * x + 2], want.b);
                }
        }
    }
}

} // namespace
