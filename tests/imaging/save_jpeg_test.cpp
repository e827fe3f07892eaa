// The JPEG writer on its own: the segments and their bytes, the quality scaling, the Huffman
// tables it builds, its failures, and decoding of what it wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cJPGWriter.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// The marker is the byte after FF. The data excludes the two length bytes, so its size is the
// segment length minus 2.
struct Segment {
    uint8_t marker;
    std::vector<uint8_t> data;  // after the length field
};

// The segments up to and including SOS, then the entropy-coded bytes up to EOI (unstuffed);
// fails the test on anything malformed.
struct ParsedJpeg {
    std::vector<Segment> segments;
    std::vector<uint8_t> scan;
    bool endsWithEOI = false;
};

// Walks the segments from offset 2 by their big-endian lengths until SOS, then copies the scan
// bytes, turning each FF 00 back into a single FF. It stops at the first other marker. Example:
// length 0x0043 = 67 gives 65 data bytes and advances at by 69.
ParsedJpeg Parse(const std::vector<uint8_t>& jpg)
{
    ParsedJpeg parsed;
    if (jpg.size() < 4 || jpg[0] != 0xFF || jpg[1] != 0xD8) {
        ADD_FAILURE() << "no SOI";
        return parsed;
    }
    size_t at = 2;
    // Each step needs the marker and the two length bytes present. Input that ends before SOS just
    // leaves fewer segments, which the callers' size asserts catch.
    while (at + 4 <= jpg.size()) {
        if (jpg[at] != 0xFF) {
            ADD_FAILURE() << "no marker at " << at;
            return parsed;
        }
        const uint8_t marker = jpg[at + 1];
        const size_t length = jpg[at + 2] << 8 | jpg[at + 3];
        // The length counts its own two bytes, so it is at least 2, and the segment must end
        // inside the input.
        if (length < 2 || at + 2 + length > jpg.size()) {
            ADD_FAILURE() << "bad segment length at " << at;
            return parsed;
        }
        parsed.segments.push_back({marker, std::vector<uint8_t>(jpg.begin() + at + 4, jpg.begin() + at + 2 + length)});
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    for (; at < jpg.size(); ++at) {
        if (jpg[at] != 0xFF) {
            parsed.scan.push_back(jpg[at]);
            continue;
        }
        if (at + 1 < jpg.size() && jpg[at + 1] == 0x00) {
            parsed.scan.push_back(0xFF);
            ++at;
            continue;
        }
        // endsWithEOI is true only if the stopping marker is FF D9 and is also the last two bytes
        // of the input.
        parsed.endsWithEOI = at + 2 == jpg.size() && jpg[at + 1] == 0xD9;
        break;
    }
    return parsed;
}

// Symbols of each DHT segment by its class-and-slot byte.
std::map<int, std::vector<uint8_t>> HuffmanSymbols(const ParsedJpeg& parsed)
{
    std::map<int, std::vector<uint8_t>> tables;
    for (const Segment& s : parsed.segments) {
        if (s.marker != 0xC4)
            continue;
        // Byte 0 holds the class (high nibble: 0 for DC, 1 for AC) and the slot (low nibble).
        // Bytes 1-16 count the codes of each length, and the symbols follow. The size check
        // assumes one table per segment.
        size_t count = 0;
        for (int i = 1; i <= 16; ++i)
            count += s.data[i];
        EXPECT_EQ(s.data.size(), 17 + count);
        tables[s.data[0]].assign(s.data.begin() + 17, s.data.end());
    }
    return tables;
}

// Passes an empty file name, so the output goes to the array only. The fill is a colour built with
// RGB and is placed under transparent pixels. Quality is cast to uint8_t, so 255 is the highest
// value that reaches the writer unchanged.
std::vector<uint8_t> Save(const cAlphaImage& image, int quality, int32_t fill = 0)
{
    std::vector<uint8_t> jpg;
    EXPECT_TRUE(cJPGWriter().SaveAsJPG(std::wstring(), jpg, &image, static_cast<uint8_t>(quality), fill));
    return jpg;
}

// The channels change with x and y, so neighbouring 8 x 8 blocks differ. Values wrap past 255 on
// larger images.
void FillGradient(cAlphaImage& image, int width, int height)
{
    Fill(image, width, height, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 5), static_cast<uint8_t>((x + y) * 3), 255};
    });
}

} // namespace

// Checks the exact 20-byte head and then the segment order: APP0, two DQT, SOF0, four DHT and SOS,
// with EOI after the scan.
TEST(JpegWriter, SegmentsInOrderWithTheirExactBytes)
{
    cAlphaImage image;
    FillGradient(image, 17, 9);
    const std::vector<uint8_t> jpg = Save(image, 70);
    // APP0 holds length 16, "JFIF" with its NUL, version 1.01, density units 0, density 1 x 1, and
    // no thumbnail.
    static const uint8_t head[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                                     0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    ASSERT_GE(jpg.size(), sizeof head);
    EXPECT_EQ(0, std::memcmp(jpg.data(), head, sizeof head));

    ParsedJpeg parsed = Parse(jpg);
    std::vector<uint8_t> markers;
    for (const Segment& s : parsed.segments)
        markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}));
    ASSERT_EQ(parsed.segments.size(), 9u);
    EXPECT_EQ(parsed.segments[1].data.size(), 65u);  // length 67
    EXPECT_EQ(parsed.segments[1].data[0], 0x00);
    EXPECT_EQ(parsed.segments[2].data[0], 0x01);
    // SOF0 holds precision 8, height 9, width 17 and three components with ids 1-3, each sampled 1
    // x 1. Y uses quantisation table 0; Cb and Cr use table 1.
    EXPECT_EQ(parsed.segments[3].data, (std::vector<uint8_t>{0x08, 0x00, 0x09, 0x00, 0x11, 0x03, 0x01, 0x11, 0x00,
                                                             0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
    // The DHT segments come in this order: luminance DC, luminance AC, chrominance DC, chrominance
    // AC.
    const uint8_t classes[4] = {0x00, 0x10, 0x01, 0x11};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parsed.segments[4 + i].data[0], classes[i]);
    // SOS lists three components, Y with tables 0/0 and Cb and Cr with 1/1, followed by spectral
    // range 0-63 and approximation 0.
    EXPECT_EQ(parsed.segments[8].data, (std::vector<uint8_t>{0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00}));
    EXPECT_TRUE(parsed.endsWithEOI);
}

// Entries are one byte each, so quality 100 floors them at 1, quality 1 caps them at 255, and 255
// gives the same tables as 100.
TEST(JpegWriter, QualityScalesTheAnnexKTables)
{
    struct Case {
        int quality;
        uint16_t luminance[8];
        uint16_t chrominance[8];
    };
    // Halves go to the even neighbour (quality 50: 11.5 -> 12, 16.5 -> 16).
    const Case cases[] = {
        {70, {10, 7, 8, 9, 8, 6, 10, 9}, {11, 11, 11, 15, 13, 15, 29, 16}},
        {50, {16, 12, 12, 14, 12, 10, 16, 14}, {18, 18, 18, 24, 22, 24, 48, 26}},
        {100, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {255, {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {1, {255, 255, 255, 255, 255, 255, 255, 255}, {255, 255, 255, 255, 255, 255, 255, 255}},
    };
    cAlphaImage image;
    FillGradient(image, 8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        ParsedJpeg parsed = Parse(Save(image, c.quality));
        ASSERT_GE(parsed.segments.size(), 3u);
        for (int i = 0; i < 8; ++i) {
            // Data byte 0 of a DQT is its precision and table id, so the entries start at byte 1.
            EXPECT_EQ(parsed.segments[1].data[1 + i], c.luminance[i]) << i;
            EXPECT_EQ(parsed.segments[2].data[1 + i], c.chrominance[i]) << i;
        }
    }
}

TEST(JpegWriter, UniformBlocksCodeOnlyDcAndEndOfBlock)
{
    // Fully transparent over a red fill: every block is the same flat red.
    cAlphaImage image;
    // Every pixel is fully transparent, so the encoded content comes only from the red fill passed
    // below.
    Fill(image, 24, 16, [](int, int) { return Pixel{0, 0, 0, 0}; });
    ParsedJpeg parsed = Parse(Save(image, 75, RGB(255, 0, 0)));
    auto tables = HuffmanSymbols(parsed);
    // Flat blocks have all-zero AC coefficients, so each AC table holds only symbol 0x00, the
    // end-of-block code.
    EXPECT_EQ(tables[0x10], std::vector<uint8_t>{0x00});
    EXPECT_EQ(tables[0x11], std::vector<uint8_t>{0x00});
    // Only the first blocks differ from their predecessor's DC value.
    EXPECT_EQ(tables[0x00].size(), 2u);
    EXPECT_TRUE(parsed.endsWithEOI);
}

// Sizes that are not multiples of 8 must still appear exactly in SOF. The frame stores height
// before width, each as a big-endian 16-bit value after the precision byte.
TEST(JpegWriter, TinyAndOddSizesKeepTheirSizeInTheFrame)
{
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{1, 1}, Case{17, 1}, Case{9, 23}, Case{1, 40}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        cAlphaImage image;
        FillGradient(image, c.width, c.height);
        ParsedJpeg parsed = Parse(Save(image, 70));
        ASSERT_GE(parsed.segments.size(), 4u);
        const std::vector<uint8_t>& sof = parsed.segments[3].data;
        EXPECT_EQ(sof[1] << 8 | sof[2], c.height);
        EXPECT_EQ(sof[3] << 8 | sof[4], c.width);
        EXPECT_TRUE(parsed.endsWithEOI);
    }
}

TEST(JpegWriter, NoiseAtFullQualityStaysWellFormed)
{
    // Noise at quality 100: the largest coefficients, long codes and bytes to stuff.
    cAlphaImage image;
    // Starting from a fixed state makes the noise, and so the output, the same on every run.
    uint32_t state = 7;
    Fill(image, 96, 80, [&](int, int) {
        const uint32_t v = Noise(state);
        return Pixel{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 255};
    });
    ParsedJpeg parsed = Parse(Save(image, 100));
    EXPECT_TRUE(parsed.endsWithEOI);
    // More than 1.5 bytes per pixel after unstuffing (over 11520 bytes here) shows the noise
    // survived quantisation at full quality.
    EXPECT_GT(parsed.scan.size(), 96u * 80u * 3u / 2u);
}

// Quality 0, a null image and an empty image each fail. The old file, the array and the folder
// stay unchanged, and quality 0 creates no new file.
TEST(JpegWriter, FailuresWriteNothing)
{
    TempFolder folder;
    const std::wstring name = folder.File(L"old.jpg");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteAll(name, old);

    cAlphaImage empty;
    cAlphaImage image;
    FillGradient(image, 8, 8);
    std::vector<uint8_t> out = {1, 2, 3};
    // Quality 0 has no scale; no target; a target without a picture.
    EXPECT_FALSE(cJPGWriter().SaveAsJPG(name, out, &image, 0, 0));
    EXPECT_FALSE(cJPGWriter().SaveAsJPG(name, out, nullptr, 70, 0));
    EXPECT_FALSE(cJPGWriter().SaveAsJPG(name, out, &empty, 70, 0));
    EXPECT_FALSE(cJPGWriter().SaveAsJPG(folder.File(L"new.jpg"), out, &image, 0, 0));
    EXPECT_EQ(ReadAll(name), old);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"old.jpg"});

    // The frame header holds 16-bit sizes.
    cAlphaImage wide;
    // A width of 70000 does not fit SOF's 16-bit field, so the writer refuses even though the
    // image itself was created.
    ASSERT_TRUE(wide.InitializeDIB(70000, 1));
    EXPECT_FALSE(cJPGWriter().SaveAsJPG(std::wstring(), out, &wide, 70, 0));
}

// A file target receives the same bytes an array save produces, the array stays empty, and the
// 5000-byte old file is replaced with nothing left beside it.
TEST(JpegWriter, FileGetsTheSameBytesAsTheArrayAndReplacesTheOldFile)
{
    TempFolder folder;
    const std::wstring name = folder.File(L"picture.jpg");
    WriteAll(name, std::vector<uint8_t>(5000, 0xAB));
    cAlphaImage image;
    FillGradient(image, 30, 20);
    std::vector<uint8_t> unused;
    ASSERT_TRUE(cJPGWriter().SaveAsJPG(name, unused, &image, 80, 0));
    EXPECT_TRUE(unused.empty());
    EXPECT_EQ(ReadAll(name), Save(image, 80));
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"picture.jpg"});
}

TEST(JpegWriter, DecodesToThePixelsOverTheFillColour)
{
    // Left half opaque blue, right half alpha 128 with premultiplied red 100 over a white fill
    // (255 * 127 / 255 + 100 = 227 red, 127 green and blue).
    cAlphaImage image;
    // Pixels are sampled at x 4 and x 27 on row 8, away from the boundary between halves. Within 3
    // levels allows for JPEG loss at quality 100.
    Fill(image, 32, 16, [](int x, int) { return x < 16 ? Pixel{0, 0, 200, 255} : Pixel{100, 0, 0, 128}; });
    std::vector<uint8_t> jpg = Save(image, 100, RGB(255, 255, 255));

    cAlphaImage decoded;
    if (!decoded.isGDIplusEnabled())
        GTEST_SKIP() << "no decoder for JPEG without GDI+";
    ASSERT_TRUE(decoded.LoadPicture_Stream(jpg));
    ASSERT_EQ(decoded.Width(), 32);
    ASSERT_EQ(decoded.Height(), 16);
    auto within = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
    const Pixel left = StoredPixel(decoded, 4, 8), right = StoredPixel(decoded, 27, 8);
    EXPECT_TRUE(within(left.r, 0) && within(left.g, 0) && within(left.b, 200))
        << int(left.r) << " " << int(left.g) << " " << int(left.b);
    EXPECT_TRUE(within(right.r, 227) && within(right.g, 127) && within(right.b, 127))
        << int(right.r) << " " << int(right.g) << " " << int(right.b);
}
