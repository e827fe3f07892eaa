// The PNG writer's colour analysis: which colour type an image gets, its palette, key colour and
// transparency, the background chunk, and the pixels as they come back out of the file.
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// What a save produced: the chunks that carry colour information, plus the image data as
// unfiltered rows.
struct Written {
    // Stays -1 until it is read from the decoded header.
    int colorType = -1;
    std::vector<uint8_t> plte, trns, bkgd;
    // The flags tell an absent chunk apart from a present but empty one.
    bool hasTrns = false, hasBkgd = false;
    std::vector<std::vector<uint8_t>> rows;  // unfiltered, top row first
};

// Saves through the writer given, so any properties set on it apply. It then splits the file into
// chunks and copies PLTE, tRNS and bKGD, and decodes and unfilters the image data.
Written Save(cAlphaImage& image, cPNGwriter& writer)
{
    Written w;
    std::vector<uint8_t> png = SaveToBytes(writer, image);
    std::vector<Chunk> chunks = Chunks(png);
    if (const Chunk* c = Find(chunks, "PLTE"))
        w.plte = c->data;
    if (const Chunk* c = Find(chunks, "tRNS"))
        w.trns = c->data, w.hasTrns = true;
    if (const Chunk* c = Find(chunks, "bKGD"))
        w.bkgd = c->data, w.hasBkgd = true;
    Decoded d = ReadImageData(png);
    w.colorType = d.colorType;
    w.rows = Unfilter(d);
    return w;
}

// Builds an image from straight pixels with the given alpha kind and saves it with a default
// writer.
Written Save(int width, int height, const std::vector<Pixel>& pixels, int alphaKind)
{
    cAlphaImage image;
    Fill(image, width, height, pixels, alphaKind);
    cPNGwriter writer;
    return Save(image, writer);
}

// The pixels of a written file as straight RGBA, through its palette, key and transparency.
std::vector<Pixel> Pixels(const Written& w)
{
    std::vector<Pixel> out;
    for (const std::vector<uint8_t>& row : w.rows) {
        // Reads one byte per sample, so only 8-bit files decode correctly. Colour types other than
        // 0, 2, 3 and 6 add no pixels.
        switch (w.colorType) {
        case 0:
            for (uint8_t v : row) {
                // A grey key is 2 bytes, and its low byte is compared with the sample.
                bool key = w.hasTrns && w.trns.size() == 2 && v == w.trns[1];
                out.push_back({v, v, v, static_cast<uint8_t>(key ? 0 : 255)});
            }
            break;
        case 3:
            for (uint8_t i : row) {
                // Checks that all three bytes of this palette entry lie inside PLTE.
                EXPECT_LT(size_t(i) * 3 + 2, w.plte.size());
                // Indices past the end of tRNS are opaque.
                uint8_t a = i < w.trns.size() ? w.trns[i] : 255;
                out.push_back({w.plte[i * 3], w.plte[i * 3 + 1], w.plte[i * 3 + 2], a});
            }
            break;
        case 2:
            for (size_t x = 0; x + 2 < row.size(); x += 3) {
                // An RGB key is three 16-bit values, so bytes 1, 3 and 5 are the low bytes
                // compared.
                bool key = w.hasTrns && row[x] == w.trns[1] && row[x + 1] == w.trns[3] && row[x + 2] == w.trns[5];
                out.push_back({row[x], row[x + 1], row[x + 2], static_cast<uint8_t>(key ? 0 : 255)});
            }
            break;
        case 6:
            for (size_t x = 0; x + 3 < row.size(); x += 4)
                out.push_back({row[x], row[x + 1], row[x + 2], row[x + 3]});
            break;
        }
    }
    return out;
}

// Straight colour as premultiplied, to compare with what the image held.
Pixel Premultiply(Pixel p)
{
    // Truncates: straight red 199 at alpha 128 gives 25472/255 = 99.
    return {static_cast<uint8_t>(p.r * p.a / 255), static_cast<uint8_t>(p.g * p.a / 255),
            static_cast<uint8_t>(p.b * p.a / 255), p.a};
}

// Alpha must match exactly, while each colour may be off by 1 for rounding, so 99 matches a held
// 100.
void ExpectSamePixels(const std::vector<Pixel>& held, const Written& w)
{
    std::vector<Pixel> back = Pixels(w);
    ASSERT_EQ(back.size(), held.size());
    for (size_t i = 0; i < held.size(); ++i) {
        Pixel p = Premultiply(back[i]);
        EXPECT_EQ(p.a, held[i].a) << "pixel " << i;
        EXPECT_NEAR(p.r, held[i].r, 1) << "pixel " << i;
        EXPECT_NEAR(p.g, held[i].g, 1) << "pixel " << i;
        EXPECT_NEAR(p.b, held[i].b, 1) << "pixel " << i;
    }
}

TEST(PngColors, OpaqueFewColoursMakeAnAscendingPalette)
{
    // {9,9,1} appears twice but takes one palette entry.
    std::vector<Pixel> held = {{9, 9, 1, 255}, {1, 200, 7, 255}, {1, 2, 3, 255}, {9, 9, 1, 255}};
    Written w = Save(2, 2, held, cAlphaImage::alphaOpaque);
    EXPECT_EQ(w.colorType, 3);
    EXPECT_FALSE(w.hasTrns);
    EXPECT_EQ(w.plte, (std::vector<uint8_t>{1, 2, 3, 1, 200, 7, 9, 9, 1})) << "by red, then green, then blue";
    ExpectSamePixels(held, w);
}

TEST(PngColors, ColourTypeChoice)
{
    // Each case: the pixels, their alpha kind, the colour type and tRNS data expected.
    std::vector<Pixel> greys = {{0, 0, 0, 255}, {7, 7, 7, 255}, {255, 255, 255, 255}, {7, 7, 7, 255}};
    // No opaque pixel is black, so grey 0 serves as the transparent key.
    std::vector<Pixel> greyOnClear = {{0, 0, 0, 0}, {7, 7, 7, 255}, {200, 200, 200, 255}, {0, 0, 0, 0}};
    // Opaque greys 0, 1 and 5 are in use, and the expected key is 2.
    std::vector<Pixel> blackGreyOnClear = {{0, 0, 0, 0}, {0, 0, 0, 255}, {1, 1, 1, 255}, {5, 5, 5, 255}};
    // Two colours plus a clear one fit a palette, where entry 0 carries alpha 0.
    std::vector<Pixel> colourOnClear = {{0, 0, 0, 0}, {10, 20, 30, 255}, {40, 50, 60, 255}, {10, 20, 30, 255}};
    // 257 colours with transparent pixels: blue takes 0 to 254 in opaque pixels, so 255 is free,
    // but red and green too have free values; blue is tried first.
    std::vector<Pixel> many;
    // Blue is i for the first 255 pixels and 0 after that, so blue values 0 to 254 are all taken.
    // Red stays within 1 to 7 and green within 1 to 11.
    for (int i = 0; i < 300; ++i)
        many.push_back({static_cast<uint8_t>(i % 7 + 1), static_cast<uint8_t>(i % 11 + 1),
                        static_cast<uint8_t>(i < 255 ? i : 0), 255});
    many[299] = {0, 0, 0, 0};
    std::vector<Pixel> manyPartial = many;
    // One alpha of 100 makes a key impossible, so the expected type is RGBA.
    manyPartial[298] = {50, 50, 50, 100};
    // Every blue, green and red value taken by an opaque pixel, and a transparent one.
    std::vector<Pixel> full;
    // Red, green and blue each run through all 256 values across these pixels, so no channel has a
    // free key value.
    for (int i = 0; i < 256; ++i)
        full.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i ^ 0x55), 255});
    full.push_back({0, 0, 0, 0});
    full.push_back({1, 2, 3, 255});
    full.push_back({4, 5, 6, 255});
    full.push_back({7, 8, 9, 255});

    struct Case {
        const char* name;
        int width, height;
        // Points to the vectors above, so the cases share them without copying.
        std::vector<Pixel>* pixels;
        int alphaKind;
        int colorType;
        bool hasTrns;
        std::vector<uint8_t> trns;
    } cases[] = {
        {"opaque greys", 2, 2, &greys, cAlphaImage::alphaOpaque, 0, false, {}},
        {"greys on clear, no black", 2, 2, &greyOnClear, cAlphaImage::alphaBinary, 0, true, {0, 0}},
        {"greys on clear with black", 2, 2, &blackGreyOnClear, cAlphaImage::alphaBinary, 0, true, {0, 2}},
        {"colours on clear", 2, 2, &colourOnClear, cAlphaImage::alphaBinary, 3, true, {0}},
        {"many colours on clear", 20, 15, &many, cAlphaImage::alphaBinary, 2, true, {0, 255, 0, 255, 0, 255}},
        {"many colours, one partly clear", 20, 15, &manyPartial, cAlphaImage::alphaPartial, 6, false, {}},
        {"every channel value taken", 260, 1, &full, cAlphaImage::alphaBinary, 6, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Written w = Save(c.width, c.height, *c.pixels, c.alphaKind);
        EXPECT_EQ(w.colorType, c.colorType);
        EXPECT_EQ(w.hasTrns, c.hasTrns);
        EXPECT_EQ(w.trns, c.trns);
        ExpectSamePixels(*c.pixels, w);
    }
}

TEST(PngColors, TransparentPaletteEntriesComeFirst)
{
    // Premultiplied B 25, G 50, R 100, A 128 is straight red 199, green 99, blue 49.
    std::vector<Pixel> held = {{100, 50, 25, 128}, {0, 0, 0, 0}, {10, 20, 30, 255}, {40, 50, 60, 255}};
    Written w = Save(4, 1, held, cAlphaImage::alphaPartial);
    ASSERT_EQ(w.colorType, 3);
    // Sorted as signed values: alpha 128 and 255 are negative, so the half-transparent entry, then
    // the opaque ones, then the clear one. Non-opaque first; opaque from the end, descending.
    EXPECT_EQ(w.trns, (std::vector<uint8_t>{128, 0}));
    EXPECT_EQ(w.plte, (std::vector<uint8_t>{199, 99, 49, 0, 0, 0, 40, 50, 60, 10, 20, 30}));
    ExpectSamePixels(held, w);
}

TEST(PngColors, PartlyTransparentGreyKeepsItsAlpha)
{
    std::vector<Pixel> held = {{64, 64, 64, 128}, {200, 200, 200, 255}, {10, 10, 10, 255}};
    Written w = Save(3, 1, held, cAlphaImage::alphaPartial);
    // The three colours would fit a grey file but for the 128 alpha, so a palette is expected.
    EXPECT_EQ(w.colorType, 3) << "a grey file could not hold alpha 128";
    ExpectSamePixels(held, w);
}

TEST(PngColors, OpaqueImageKeepsColoursWhoseAlphaBytesAreZero)
{
    // GDI drawing leaves alpha bytes 0 in an image that is opaque.
    std::vector<Pixel> fewGdi = {{10, 20, 30, 0}, {10, 20, 30, 255}, {90, 90, 90, 0}, {7, 7, 7, 0}};
    Written w = Save(2, 2, fewGdi, cAlphaImage::alphaOpaque);
    EXPECT_EQ(w.colorType, 3);
    EXPECT_FALSE(w.hasTrns);
    // 10,20,30 appears with alpha 0 and 255 yet gives one entry, so three colours make 9 bytes.
    EXPECT_EQ(w.plte.size(), 9u) << "alpha bytes do not split a colour in two";
    // The comparison uses alpha 255 because the image is declared opaque.
    std::vector<Pixel> opaque = fewGdi;
    for (Pixel& p : opaque)
        p.a = 255;
    ExpectSamePixels(opaque, w);

    std::vector<Pixel> greyGdi = {{3, 3, 3, 0}, {9, 9, 9, 0}};
    w = Save(2, 1, greyGdi, cAlphaImage::alphaOpaque);
    EXPECT_EQ(w.colorType, 0);
    // Grey samples are written as held, with no alpha applied.
    EXPECT_EQ(w.rows[0], (std::vector<uint8_t>{3, 9}));

    std::vector<Pixel> manyGdi;
    // 400 distinct colours: red wraps at 256, but green (i/2) differs by 128 between i and i+256,
    // so RGB is expected.
    for (int i = 0; i < 400; ++i)
        manyGdi.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 77, 0});
    w = Save(20, 20, manyGdi, cAlphaImage::alphaOpaque);
    EXPECT_EQ(w.colorType, 2);
    EXPECT_FALSE(w.hasTrns);
    opaque = manyGdi;
    for (Pixel& p : opaque)
        p.a = 255;
    ExpectSamePixels(opaque, w);
}

TEST(PngColors, BackgroundColour)
{
    struct Case {
        const char* name;
        int colours;        // distinct opaque colours in the image (above 256: RGB)
        int32_t background; // red in the low byte
        bool hasBkgd;
        std::vector<uint8_t> bkgd;
        // Palette entries expected after the save; 0 means no PLTE.
        size_t paletteEntries;
    } cases[] = {
        {"in a 200-entry palette", 200, 0x00F0'0700 | 3, true, {3}, 200},
        {"not in a 200-entry palette", 200, 0x0A0B0C, true, {200}, 201},
        {"not in a full palette", 256, 0x0A0B0C, false, {}, 256},
        {"on an RGB image", 300, 0x1E140A, true, {0, 10, 0, 20, 0, 30}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Pixel> held;
        for (int i = 0; i < c.colours; ++i)
            held.push_back({static_cast<uint8_t>(i & 0xFF), static_cast<uint8_t>(7 + (i >> 8)), 0xF0, 255});
        cAlphaImage image;
        Fill(image, c.colours, 1, held, cAlphaImage::alphaOpaque);
        cPNGwriter writer;
        // In the first case the background is red 3, green 7, blue 0xF0, which is colour 3, so
        // bKGD points at index 3. A colour not in the palette is appended as entry 200, unless the
        // palette already holds 256 entries.
        ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, c.background));
        Written w = Save(image, writer);
        EXPECT_EQ(w.hasBkgd, c.hasBkgd);
        EXPECT_EQ(w.bkgd, c.bkgd);
        EXPECT_EQ(w.plte.size(), c.paletteEntries * 3);
        ExpectSamePixels(held, w);
        // The property reads back as set, masked to 24 bits, after the save.
        EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngBackground)), c.background & 0xFFFFFF)
            << "a save changes no property";
    }
}

TEST(PngColors, GreyBackgroundUsesTheRedByte)
{
    cAlphaImage image;
    Fill(image, 2, 1, {{5, 5, 5, 255}, {6, 6, 6, 255}}, cAlphaImage::alphaOpaque);
    cPNGwriter writer;
    // The red byte is 1 in 0x030201, so the grey bKGD is the 16-bit value 0,1.
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, 0x030201));
    Written w = Save(image, writer);
    EXPECT_EQ(w.colorType, 0);
    EXPECT_EQ(w.bkgd, (std::vector<uint8_t>{0, 1}));
}

} // namespace
