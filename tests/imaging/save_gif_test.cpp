// The GIF writer: palettes (exact, adaptive, fixed), transparency, the LZW data and its
// sub-blocks, read back by our own GIF reader, and its failures.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cGIFparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

struct Gif {
    int width = 0, height = 0;
    int codeSize = 0;                   // bits of the global table
    std::vector<uint32_t> table;        // 0xRRGGBB entries
    // True when an extension introducer directly follows the global table. It is always read as
    // the 8-byte graphic control extension.
    bool control = false;
    std::vector<uint8_t> controlBytes;  // the 8 bytes of the graphic control extension
    // The LZW minimum code size written just before the image data sub-blocks.
    int minCodeSize = 0;
    std::vector<uint8_t> blockLengths;  // of the image data sub-blocks
    // True only if the data terminator and 0x3B are the last two bytes of the file.
    bool trailer = false;
};

Gif Parse(const std::vector<uint8_t>& gif)
{
    Gif g;
    if (gif.size() < 13 || std::memcmp(gif.data(), "GIF89a", 6) != 0) {
        ADD_FAILURE() << "no GIF89a header";
        return g;
    }
    // GIF stores its 16-bit fields with the least significant byte first.
    g.width = gif[6] | gif[7] << 8;
    g.height = gif[8] | gif[9] << 8;
    // The writer must always emit a global colour table.
    EXPECT_EQ(gif[10] & 0x80, 0x80);
    // The low three bits plus one give the table's size in bits. For example, a value of 1 gives a
    // code size of 2, meaning 4 entries and 12 bytes.
    g.codeSize = (gif[10] & 7) + 1;
    size_t at = 13;
    for (int i = 0; i < (1 << g.codeSize); ++i, at += 3)
        g.table.push_back(gif[at] << 16 | gif[at + 1] << 8 | gif[at + 2]);
    if (gif[at] == 0x21) {
        g.control = true;
        // Introducer, label, block size, packed flags, a two-byte delay, the transparent index at
        // byte 6, and the terminator.
        g.controlBytes.assign(gif.begin() + at, gif.begin() + at + 8);
        at += 8;
    }
    EXPECT_EQ(gif[at], 0x2C);
    EXPECT_EQ(gif[at + 9], 0);  // no local table, not interlaced
    // Byte 9 of the image descriptor is its packed field, and the next byte is the LZW minimum
    // code size.
    g.minCodeSize = gif[at + 10];
    at += 11;
    // Each sub-block is a length byte followed by that many bytes. A length of zero ends the image
    // data.
    while (at < gif.size() && gif[at] != 0) {
        g.blockLengths.push_back(gif[at]);
        at += 1 + gif[at];
    }
    g.trailer = at + 2 == gif.size() && gif[at] == 0 && gif[at + 1] == 0x3B;
    return g;
}

std::vector<uint8_t> Save(cAlphaImage& image, bool& adaptive, uint8_t tolerance = 128)
{
    std::vector<uint8_t> gif;
    EXPECT_TRUE(cGIFparser().SaveAsGIF(image, std::wstring(), gif, adaptive, tolerance));
    return gif;
}

// Reads a written GIF back with our reader.
void Decode(std::vector<uint8_t>& gif, cAlphaImage& decoded)
{
    ASSERT_TRUE(cGIFparser().LoadStream(gif, decoded));
    ASSERT_NE(decoded.Handle(), nullptr);
}

uint32_t Rgb(const Pixel& p)
{
    // Packs the colour the same way as the Gif table entries, red in the high byte.
    return p.r << 16 | p.g << 8 | p.b;
}

} // namespace

TEST(GifWriter, FewOpaqueColoursAreWrittenExactlySorted)
{
    struct Case {
        int colours;
        int codeSize;
    };
    // 1 to 4 colours: code size 2; 5 colours: 3, the table padded with black.
    for (const Case c : {Case{1, 2}, Case{4, 2}, Case{5, 3}, Case{200, 8}, Case{256, 8}}) {
        SCOPED_TRACE(c.colours);
        cAlphaImage image;
        Fill(image, 16, 16, [&](int x, int y) {
            const int k = (y * 16 + x) % c.colours;
            return Pixel{static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k * 3), static_cast<uint8_t>(k), 255};
        });
        bool adaptive = true;
        std::vector<uint8_t> gif = Save(image, adaptive);
        // With at most 256 opaque colours the exact palette is used, and adaptive is reported back
        // as false.
        EXPECT_FALSE(adaptive);
        Gif g = Parse(gif);
        EXPECT_EQ(g.codeSize, c.codeSize);
        EXPECT_EQ(g.minCodeSize, c.codeSize);
        EXPECT_FALSE(g.control);
        EXPECT_TRUE(g.trailer);
        // Sorted by red + 256 green + 65536 blue, then zero entries.
        std::vector<uint32_t> expected;
        std::set<uint32_t> values;
        for (int k = 0; k < c.colours; ++k)
            values.insert(static_cast<uint32_t>((255 - k) + 256 * (k * 3 % 256) + 65536 * k));
        for (uint32_t v : values)
            expected.push_back((v & 0xFF) << 16 | (v & 0xFF00) | v >> 16);
        // Entries past the colours in use are zero, meaning black.
        expected.resize(1u << c.codeSize, 0);
        EXPECT_EQ(g.table, expected);

        cAlphaImage decoded;
        Decode(gif, decoded);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(StoredPixel(decoded, x, y), StoredPixel(image, x, y)) << x << "," << y;
    }
}

TEST(GifWriter, TransparencyTakesTheLastEntryAndTheThreshold)
{
    // Row 0: alpha 0, 60 (below 128), 128 and 255; premultiplied colours.
    cAlphaImage image;
    Fill(image, 4, 2, [](int x, int y) {
        if (y == 1)
            return Pixel{10, 20, 30, 255};
        switch (x) {
        case 0: return Pixel{0, 0, 0, 0};
        case 1: return Pixel{30, 30, 30, 60};
        case 2: return Pixel{64, 32, 100, 128};
        default: return Pixel{200, 100, 50, 255};
        }
    });
    bool adaptive = false;
    // With the default tolerance of 128, alpha 60 is below the threshold and becomes transparent,
    // while alpha 128 stays opaque.
    std::vector<uint8_t> gif = Save(image, adaptive);
    Gif g = Parse(gif);
    ASSERT_TRUE(g.control);
    // Colours: (200,100,50), (10,20,30), (64*255/128, 32*255/128, 100*255/128) = (127,63,199); then white.
    ASSERT_EQ(g.codeSize, 2);
    // Three colours need a code size of 2, and the fourth entry, index 3, is the transparent one,
    // set to white.
    EXPECT_EQ(g.table[3], 0xFFFFFFu);
    // The flag bit is set and byte 6 names index 3, the last entry of the table.
    EXPECT_EQ(g.controlBytes, (std::vector<uint8_t>{0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x03, 0x00}));

    cAlphaImage decoded;
    Decode(gif, decoded);
    EXPECT_EQ(StoredPixel(decoded, 0, 0).a, 0);
    EXPECT_EQ(StoredPixel(decoded, 1, 0).a, 0);
    // Un-premultiplied with integer division: 64*255/128 = 127, 32*255/128 = 63, 100*255/128 =
    // 199.
    EXPECT_EQ(Rgb(StoredPixel(decoded, 2, 0)), 0x7F3FC7u);
    EXPECT_EQ(StoredPixel(decoded, 2, 0).a, 255);
    EXPECT_EQ(Rgb(StoredPixel(decoded, 3, 0)), 0xC86432u);
    EXPECT_EQ(Rgb(StoredPixel(decoded, 0, 1)), 0x0A141Eu);

    // With a tolerance of 0 only alpha 0 is transparent.
    adaptive = false;
    std::vector<uint8_t> lenient = Save(image, adaptive, 0);
    cAlphaImage decodedLenient;
    Decode(lenient, decodedLenient);
    EXPECT_EQ(StoredPixel(decodedLenient, 1, 0).a, 255);
    // With a tolerance of 0, alpha 60 stays opaque and its colour becomes 30*255/60 = 127 in each
    // channel.
    EXPECT_EQ(Rgb(StoredPixel(decodedLenient, 1, 0)), 0x7F7F7Fu);
}

TEST(GifWriter, AllAlphaZeroIsOneTransparentColour)
{
    cAlphaImage image;
    Fill(image, 5, 3, [](int, int) { return Pixel{0, 0, 0, 0}; });
    bool adaptive = true;
    std::vector<uint8_t> gif = Save(image, adaptive);
    Gif g = Parse(gif);
    ASSERT_TRUE(g.control);
    // A single transparent colour makes the table hold that one entry, at index 0.
    EXPECT_EQ(g.controlBytes[6], 0);  // the only entry is the transparent one
    EXPECT_TRUE(g.trailer);
    cAlphaImage decoded;
    Decode(gif, decoded);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(StoredPixel(decoded, x, y).a, 0);
}

TEST(GifWriter, ManyColoursWithoutAdaptivePaletteUseTheFixedOne)
{
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        cAlphaImage image;
        Fill(image, 40, 40, [&](int x, int y) {
            if (transparent && x == 0)
                return Pixel{0, 0, 0, 0};
            return Pixel{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 6), static_cast<uint8_t>(x * y % 256), 255};
        });
        bool adaptive = false;
        std::vector<uint8_t> gif = Save(image, adaptive);
        // The 40 by 40 gradient has more than 256 colours, so the writer sets adaptive to true
        // even though the fixed palette was requested.
        EXPECT_TRUE(adaptive);
        Gif g = Parse(gif);
        ASSERT_EQ(g.codeSize, 8);
        // Entries 0 and 1 differ only in blue, by 51, and entry 215 is white. From entry 216 the
        // greys rise in steps of 8 up to entry 246.
        EXPECT_EQ(g.table[0], 0x000000u);
        EXPECT_EQ(g.table[1], 0x000033u);
        EXPECT_EQ(g.table[215], 0xFFFFFFu);
        EXPECT_EQ(g.table[216], 0x080808u);
        EXPECT_EQ(g.table[246], 0xF8F8F8u);
        EXPECT_EQ(g.control, transparent);
        if (transparent) {
            // The transparent pixels take index 248, which lies past the greys that are checked.
            EXPECT_EQ(g.controlBytes[6], 248);
        }

        // Every pixel becomes a palette colour near its own.
        cAlphaImage decoded;
        Decode(gif, decoded);
        const std::set<uint32_t> palette(g.table.begin(), g.table.end());
        for (int y = 0; y < 40; ++y)
            for (int x = transparent ? 1 : 0; x < 40; ++x) {
                const Pixel s = StoredPixel(image, x, y), d = StoredPixel(decoded, x, y);
                ASSERT_TRUE(palette.count(Rgb(d)));
                // 78 is three times 26, a little over half of the step of 51 between entries 0 and
                // 1.
                ASSERT_LE(std::abs(s.r - d.r) + std::abs(s.g - d.g) + std::abs(s.b - d.b), 3 * 26) << x << "," << y;
            }
    }
}

TEST(GifWriter, AdaptivePaletteAveragesTheColours)
{
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        cAlphaImage image;
        uint32_t state = 3;
        Fill(image, 64, 48, [&](int x, int y) {
            if (transparent && y == 0)
                return Pixel{0, 0, 0, 0};
            const uint32_t v = Noise(state);
            return Pixel{static_cast<uint8_t>(x * 4 + (v & 3)), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(v >> 4), 255};
        });
        bool adaptive = true;
        std::vector<uint8_t> gif = Save(image, adaptive);
        EXPECT_TRUE(adaptive);
        Gif g = Parse(gif);
        EXPECT_EQ(g.codeSize, 8);
        EXPECT_EQ(g.control, transparent);
        cAlphaImage decoded;
        Decode(gif, decoded);
        const std::set<uint32_t> palette(g.table.begin(), g.table.end());
        long error = 0;
        for (int y = transparent ? 1 : 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const Pixel s = StoredPixel(image, x, y), d = StoredPixel(decoded, x, y);
                ASSERT_TRUE(palette.count(Rgb(d)));
                error += std::abs(s.r - d.r) + std::abs(s.g - d.g) + std::abs(s.b - d.b);
            }
        // The mean of the summed channel differences per pixel must stay under 48. Pixels in the
        // transparent top row are left out.
        EXPECT_LT(error / (64 * 48), 48);
        if (transparent) {
            EXPECT_EQ(StoredPixel(decoded, 5, 0).a, 0);
        }
    }
}

TEST(GifWriter, ColoursSharingAnAdaptiveLeafBecomeTheirWeightedAverage)
{
    // 255 colours eight steps apart, each alone in its leaf, and 0 and 3 in the same leaf once
    // and twice: 257 colours, 256 leaves, no reduction. The shared leaf averages to 6 / 3 = 2.
    cAlphaImage image;
    Fill(image, 16, 17, [](int x, int y) {
        if (y == 16)
            return x == 0 ? Pixel{0, 0, 0, 255} : (x < 3 ? Pixel{3, 3, 3, 255} : Pixel{8, 8, 100, 255});
        if (y == 15 && x == 15)
            return Pixel{8, 8, 100, 255};  // leaves 255 colours on the grid
        return Pixel{static_cast<uint8_t>(8 * x + 8), static_cast<uint8_t>(8 * y + 8), 100, 255};
    });
    bool adaptive = true;
    std::vector<uint8_t> gif = Save(image, adaptive);
    EXPECT_TRUE(adaptive);
    cAlphaImage decoded;
    Decode(gif, decoded);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 16; ++x) {
            // Only the first three pixels of the last row share a leaf: one 0 and two 3s average
            // to (0+3+3)/3 = 2. Every other colour must come back exactly.
            const Pixel expected = y == 16 && x < 3 ? Pixel{2, 2, 2, 255} : StoredPixel(image, x, y);
            ASSERT_EQ(StoredPixel(decoded, x, y), expected) << x << "," << y;
        }
}

TEST(GifWriter, LongDataClearsTheTableAndFillsFullSubBlocks)
{
    // 256-colour noise needs far more than 4096 codes, so the table is cleared several times.
    cAlphaImage image;
    uint32_t state = 11;
    // 150 by 120 gives 18000 pixels of noise, far too many for one 4096-code table.
    Fill(image, 150, 120, [&](int, int) {
        const uint8_t k = static_cast<uint8_t>(Noise(state));
        return Pixel{k, static_cast<uint8_t>(255 - k), static_cast<uint8_t>(k / 2), 255};
    });
    bool adaptive = false;
    std::vector<uint8_t> gif = Save(image, adaptive);
    Gif g = Parse(gif);
    ASSERT_GT(g.blockLengths.size(), 2u);
    // Every sub-block except the last must hold exactly 254 bytes.
    for (size_t i = 0; i + 1 < g.blockLengths.size(); ++i)
        ASSERT_EQ(g.blockLengths[i], 0xFE);
    EXPECT_TRUE(g.trailer);
    cAlphaImage decoded;
    Decode(gif, decoded);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(StoredPixel(decoded, x, y), StoredPixel(image, x, y)) << x << "," << y;
}

TEST(GifWriter, FailuresLeaveFilesAsTheyWere)
{
    TempFolder folder;
    cAlphaImage image;
    Fill(image, 4, 4, [](int, int) { return Pixel{1, 2, 3, 255}; });
    bool adaptive = true;
    uint8_t tolerance = 128;
    std::vector<uint8_t> out;

    // A read-only file is not replaced by the writer itself.
    const std::wstring locked = folder.File(L"locked.gif");
    WriteAll(locked, {'o', 'l', 'd'});
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    // The save fails, and the old bytes stay.
    EXPECT_FALSE(cGIFparser().SaveAsGIF(image, locked, out, adaptive, tolerance));
    EXPECT_EQ(ReadAll(locked), (std::vector<uint8_t>{'o', 'l', 'd'}));
    // The failed save into a missing subfolder creates nothing, so only locked.gif is in the
    // folder.
    EXPECT_FALSE(cGIFparser().SaveAsGIF(image, folder.File(L"missing\\x.gif"), out, adaptive, tolerance));
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"locked.gif"});

    cAlphaImage empty;
    EXPECT_FALSE(cGIFparser().SaveAsGIF(empty, folder.File(L"e.gif"), out, adaptive, tolerance));
    cAlphaImage wide;
    // 65536 does not fit in GIF's 16-bit width field, so the save must fail even though the image
    // itself is valid.
    ASSERT_TRUE(wide.InitializeDIB(65536, 1));
    EXPECT_FALSE(cGIFparser().SaveAsGIF(wide, std::wstring(), out, adaptive, tolerance));
    // Neither failed saves nor file saves write into the array.
    EXPECT_TRUE(out.empty());

    // A good save replaces an existing file with the same bytes as the array.
    const std::wstring name = folder.File(L"good.gif");
    WriteAll(name, std::vector<uint8_t>(3000, 7));
    ASSERT_TRUE(cGIFparser().SaveAsGIF(image, name, out, adaptive, tolerance));
    EXPECT_TRUE(out.empty());
    // The array save reuses adaptive as the file save left it, with the same default tolerance of
    // 128, and must give the same bytes as the file.
    std::vector<uint8_t> array = Save(image, adaptive);
    EXPECT_EQ(ReadAll(name), array);
}
