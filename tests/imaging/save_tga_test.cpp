// The Targa writer: the kind it chooses, run-length rows, the extension area and footer, read
// back by our own Targa reader, and its failures.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cTGAparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// Writes to the array only. premultiplied, compress and reduce are passed on to SaveAsTGA in that
// order.
std::vector<uint8_t> Save(cAlphaImage& image, bool premultiplied, bool compress, bool reduce)
{
    std::vector<uint8_t> tga;
    EXPECT_TRUE(cTGAparser().SaveAsTGA(std::wstring(), tga, image, premultiplied, compress, reduce));
    return tga;
}

// The top byte is cast before shifting, so a value of 128 or more does not shift into int's sign
// bit.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

enum class Kind { FewColours, Grey, ManyColours, BinaryAlpha, PartialAlpha };

// Every kind has runs of four equal neighbours, so run-length data is the smaller for each.
void FillKind(cAlphaImage& image, Kind kind)
{
    // Builds a 64 x 18 image. pair = x / 4 gives runs of four equal pixels along a row, while
    // FewColours changes every three pixels.
    Fill(image, 64, 18, [kind](int x, int y) {
        const int pair = x / 4;
        switch (kind) {
        case Kind::FewColours: {
            // Three opaque colours, few enough for a colour map of three entries.
            static const Pixel colours[3] = {{255, 0, 0, 255}, {0, 128, 0, 255}, {1, 2, 3, 255}};
            return colours[(x / 3 + y) % 3];
        }
        case Kind::Grey: {
            const uint8_t v = static_cast<uint8_t>(pair * 7 + y);
            return Pixel{v, v, v, 255};
        }
        case Kind::ManyColours:  // 16 x 18 = 288 colours
            return Pixel{static_cast<uint8_t>(pair * 16), static_cast<uint8_t>(y * 14), 7, 255};
        case Kind::BinaryAlpha:
            // Every fourth group is fully transparent and the rest opaque, so alpha is only ever 0
            // or 255.
            return pair % 4 == 0 ? Pixel{0, 0, 0, 0} : Pixel{static_cast<uint8_t>(pair * 8), 50, static_cast<uint8_t>(y), 255};
        default: {
            // Alpha runs from 10 to 190 in steps of 12. Each colour channel stays at or below
            // alpha, as premultiplied values must.
            const uint8_t a = static_cast<uint8_t>(pair * 12 + 10);
            return Pixel{static_cast<uint8_t>(a / 2), static_cast<uint8_t>(a / 3), a, a};
        }
        }
    });
}

} // namespace

TEST(TgaWriter, ChoosesTheKindAndReadsBackToThePixelsHeld)
{
    struct Case {
        const char* name;
        Kind kind;
        bool premultiplied, reduce;
        uint8_t mapType, type, depth, descriptor;
        bool extension;
    };
    const Case cases[] = {
        {"colour map", Kind::FewColours, false, true, 1, 1, 8, 0, false},
        {"grey", Kind::Grey, false, true, 0, 3, 8, 0, false},
        {"257+ colours", Kind::ManyColours, false, true, 0, 2, 24, 0, false},
        {"not reduced", Kind::FewColours, false, false, 0, 2, 24, 0, false},
        {"alpha is never reduced", Kind::BinaryAlpha, false, true, 0, 2, 32, 8, false},
        {"straight alpha", Kind::PartialAlpha, false, false, 0, 2, 32, 8, false},
        {"premultiplied alpha", Kind::PartialAlpha, true, false, 0, 2, 32, 8, true},
        {"premultiplied of an opaque image", Kind::ManyColours, true, false, 0, 2, 24, 0, false},
    };
    // Each case is run with both compress settings. The header, colour map, footer and optional
    // extension are checked, then the result is read back by the Targa reader.
    for (const Case& c : cases) {
        for (bool compress : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (compress ? ", run-length" : ", raw"));
            cAlphaImage image;
            FillKind(image, c.kind);
            std::vector<uint8_t> tga = Save(image, c.premultiplied, compress, c.reduce);
            ASSERT_GT(tga.size(), 18u + 26u);
            // Byte 0 is 0, so no image ID field precedes the colour map or pixels.
            EXPECT_EQ(tga[0], 0);
            EXPECT_EQ(tga[1], c.mapType);
            // The test images all have runs, so run-length data is the smaller.
            EXPECT_EQ(tga[2], c.type + (compress ? 8 : 0));
            // Width sits at bytes 12-13 and height at 14-15, both little-endian.
            EXPECT_EQ(tga[12] | tga[13] << 8, 64);
            EXPECT_EQ(tga[14] | tga[15] << 8, 18);
            EXPECT_EQ(tga[16], c.depth);
            EXPECT_EQ(tga[17], c.descriptor);
            if (c.mapType) {
                // The colour map holds three entries (bytes 5-6) of 24 bits each (byte 7).
                EXPECT_EQ(tga[5] | tga[6] << 8, 3);
                EXPECT_EQ(tga[7], 24);
                // Ascending pixel values (blue in the low byte): green 128, then (1, 2, 3), then red 255.
                EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.begin() + 27),
                          (std::vector<uint8_t>{0, 128, 0, 3, 2, 1, 0, 0, 255}));
            }
            // The footer is the last 26 bytes: the extension offset, the developer-directory
            // offset (0 in every case here), then the signature.
            const size_t footer = tga.size() - 26;
            EXPECT_EQ(0, std::memcmp(&tga[footer + 8], "TRUEVISION-XFILE.", 18));
            EXPECT_EQ(Le32(tga, footer + 4), 0u);
            // Only premultiplied alpha gets an extension area. It is 495 bytes placed directly
            // before the footer, with its size stored in its first two bytes.
            if (c.extension) {
                const size_t ext = Le32(tga, footer);
                ASSERT_EQ(ext, footer - 495);
                EXPECT_EQ(tga[ext] | tga[ext + 1] << 8, 495);
                EXPECT_EQ(0, std::memcmp(&tga[ext + 426], "Velmora Imaging", 16));
                EXPECT_EQ(tga[ext + 467], 3);
                EXPECT_EQ(Le32(tga, ext + 470), 0xFFFFFFFFu);
                EXPECT_EQ(tga[ext + 494], 4);
            } else {
                EXPECT_EQ(Le32(tga, footer), 0u);
            }

            cAlphaImage decoded;
            ASSERT_TRUE(cTGAparser().LoadStream(tga, decoded));
            ASSERT_EQ(decoded.Width(), 64);
            ASSERT_EQ(decoded.Height(), 18);
            for (int y = 0; y < 18; ++y)
                for (int x = 0; x < 64; ++x) {
                    const Pixel s = StoredPixel(image, x, y), d = StoredPixel(decoded, x, y);
                    // Straight alpha is written with the alpha divided out and read back
                    // multiplied in again, so rounding can move the colours by a few steps in
                    // total.
                    if (c.kind == Kind::PartialAlpha && !c.premultiplied) {
                        // Divided back and multiplied again: within one step of the alpha.
                        ASSERT_EQ(d.a, s.a);
                        ASSERT_LE(std::abs(d.r - s.r) + std::abs(d.g - s.g) + std::abs(d.b - s.b), 3);
                    } else {
                        ASSERT_EQ(d, s) << x << "," << y;
                    }
                }
        }
    }
}

TEST(TgaWriter, RunLengthPacketsStayInTheirRowAndUnder129Pixels)
{
    // One row: A A A B C D D, then 300 x E.
    cAlphaImage image;
    // One grey row of 307 pixels, so every packet must close at the row end and the long tail must
    // split into several packets.
    Fill(image, 307, 1, [](int x, int) {
        static const uint8_t head[7] = {1, 1, 1, 2, 3, 4, 4};
        const uint8_t v = x < 7 ? head[x] : 5;
        return Pixel{v, v, v, 255};
    });
    std::vector<uint8_t> tga = Save(image, false, true, true);  // grey, 1 byte per pixel
    // 11 is grey (3) plus 8 for run-length.
    ASSERT_EQ(tga[2], 11);
    const std::vector<uint8_t> packets(tga.begin() + 18, tga.end() - 26);
    // A count byte with the top bit set starts a run of (low 7 bits + 1) pixels, otherwise a raw
    // packet of that many. Trace: 0x82 is three 1s, 0x01 is 2 and 3, 0x81 is two 4s, two 0xFF
    // packets give 256 of the 5s, and 0xAB gives the last 44.
    EXPECT_EQ(packets, (std::vector<uint8_t>{0x82, 1, 0x01, 2, 3, 0x81, 4, 0xFF, 5, 0xFF, 5, 0x80 + 43, 5}));
}

TEST(TgaWriter, RunLengthOnlyWhenItIsSmaller)
{
    struct Case {
        const char* name;
        int width;
        bool noise;
        uint8_t type;
    };
    const Case cases[] = {
        {"width 1", 1, false, 2},
        {"width 2", 2, false, 2},
        {"noise", 40, true, 2},
        {"flat", 40, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cAlphaImage image;
        uint32_t state = 5;
        Fill(image, c.width, 9, [&](int, int) {
            const uint32_t v = c.noise ? Noise(state) : 0x405060;
            return Pixel{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 255};
        });
        std::vector<uint8_t> tga = Save(image, false, true, false);
        EXPECT_EQ(tga[2], c.type);
        if (c.type == 2) {
            // A raw file is exactly the 18-byte header, 3 bytes per pixel and the 26-byte footer,
            // with no map or extension.
            EXPECT_EQ(tga.size(), 18u + c.width * 9u * 3u + 26u);
        }
    }
}

// An empty image, a height of 65536 (beyond the 16-bit height field) and a read-only target each
// fail. The read-only file keeps its bytes and no other file appears.
TEST(TgaWriter, FailuresLeaveFilesAsTheyWere)
{
    TempFolder folder;
    cAlphaImage image;
    FillKind(image, Kind::FewColours);
    std::vector<uint8_t> out;
    cAlphaImage empty;
    EXPECT_FALSE(cTGAparser().SaveAsTGA(folder.File(L"e.tga"), out, empty, false, false, false));
    cAlphaImage tall;
    ASSERT_TRUE(tall.InitializeDIB(1, 65536));
    EXPECT_FALSE(cTGAparser().SaveAsTGA(folder.File(L"t.tga"), out, tall, false, false, false));
    const std::wstring locked = folder.File(L"locked.tga");
    WriteAll(locked, {'o', 'l', 'd'});
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(cTGAparser().SaveAsTGA(locked, out, image, false, false, false));
    EXPECT_EQ(ReadAll(locked), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"locked.tga"});

    const std::wstring name = folder.File(L"good.tga");
    WriteAll(name, std::vector<uint8_t>(4000, 9));
    // Unlike the JPEG writer, a file save here also fills out. That lets the file be compared with
    // both the array and an array-only save of the same image.
    ASSERT_TRUE(cTGAparser().SaveAsTGA(name, out, image, false, true, true));
    EXPECT_EQ(ReadAll(name), out);
    EXPECT_EQ(ReadAll(name), Save(image, false, true, true));
}
