// GIF reader: signature, block walk, first frame only, colour tables, transparency, interlace,
// and files cut short or with broken LZW data.
#include <gtest/gtest.h>

#include "imaging/formats/cGIFparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// LZW data that holds only literal codes (a valid stream for any decoder), in sub-blocks.
Bytes LzwSubBlocks(const Bytes& indices, int minCodeSize)
{
    // Codes are packed low bit first: each one is ORed in above the bits still pending, and whole
    // bytes are flushed as soon as eight or more bits are waiting. With minCodeSize 2, clear is 4,
    // end is 5 and the first free table entry is 6.
    Bytes data;
    uint32_t buffer = 0;
    int bits = 0;
    int codeSize = minCodeSize + 1;
    const int clear = 1 << minCodeSize;
    int next = clear + 2;
    bool afterClear = true;
    // Example: clear (4) in 3 bits, then index 2 in 3 bits, leaves buffer 0b010100 with 6 pending
    // bits, so no byte is written yet.
    auto emit = [&](int code) {
        buffer |= static_cast<uint32_t>(code) << bits;
        bits += codeSize;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    };
    emit(clear);
    for (uint8_t index : indices) {
        emit(index);
        // A decoder adds no table entry for the first code after a clear, so next only moves from
        // the second literal on. When next reaches 1 << codeSize the width grows: with 3-bit
        // codes, next hitting 8 makes later codes 4 bits. The width is capped at 12.
        if (!afterClear) {
            ++next;
            if (next == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        afterClear = false;
        // A clear is sent well before the 4096-entry table is full, so the width stays within 12
        // bits, and the state restarts exactly as at the beginning.
        if (next >= 4000) {
            emit(clear);
            codeSize = minCodeSize + 1;
            next = clear + 2;
            afterClear = true;
        }
    }
    // End-of-information code, then any leftover bits go out zero-padded in a last byte.
    emit(clear + 1);
    if (bits)
        data.push_back(static_cast<uint8_t>(buffer));
    // Image data is the minimum code size byte, then sub-blocks of at most 255 bytes, each led by
    // its length, and finally a zero-length block.
    Bytes blocks = {static_cast<uint8_t>(minCodeSize)};
    for (size_t pos = 0; pos < data.size(); pos += 255) {
        size_t n = std::min<size_t>(255, data.size() - pos);
        blocks.push_back(static_cast<uint8_t>(n));
        blocks.insert(blocks.end(), data.begin() + pos, data.begin() + pos + n);
    }
    blocks.push_back(0);
    return blocks;
}

// Colour table of four entries: red, green, blue, white.
const Bytes kTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Gives the 13-byte screen descriptor (6 signature bytes, width, height, flags, background index,
// aspect), then the table. Flags 0x81 mean a global table is present with size field 1, that is
// 2^(1+1) = 4 entries.
Bytes Header(const char* signature, int width, int height, bool globalTable)
{
    Bytes b(signature, signature + 6);
    Put16(b, width);
    Put16(b, height);
    b.push_back(globalTable ? 0x81 : 0x00);  // 4 entries
    b.push_back(0);
    b.push_back(0);
    if (globalTable)
        Append(b, kTable);
    return b;
}

// Graphic control extension: introducer, label, block size 4, a packed byte whose bit 0 is the
// transparency flag, two delay bytes, the transparent index, then the terminator.
Bytes ControlExtension(bool transparent, int index)
{
    return {0x21, 0xF9, 4, static_cast<uint8_t>(transparent ? 1 : 0), 0, 0, static_cast<uint8_t>(index), 0};
}

Bytes Image(int left, int top, int width, int height, const Bytes& indices, bool localTable = false,
            bool interlaced = false)
{
    // Image descriptor flags: 0x80 adds a local table of 4 entries, and 0x40 marks rows as
    // interlaced. A minimum code size of 2 covers indices 0 to 3.
    Bytes b = {0x2C};
    Put16(b, left);
    Put16(b, top);
    Put16(b, width);
    Put16(b, height);
    b.push_back(static_cast<uint8_t>((localTable ? 0x81 : 0) | (interlaced ? 0x40 : 0)));
    if (localTable)
        Append(b, kTable);
    Append(b, LzwSubBlocks(indices, 2));
    return b;
}

bool Load(Bytes bytes, cAlphaImage& image)
{
    // The whole buffer is passed, from offset 0 to its full length.
    return cGIFparser().LoadStream(bytes, image, 0, static_cast<int32_t>(bytes.size()));
}

// 32-bit ARGB values with the alpha in the top byte.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

} // namespace

TEST(GifReader, SignatureInAnyCaseButOnlyTheTwoVersions)
{
    struct Case {
        const char* signature;
        bool taken;
    } cases[] = {{"GIF89a", true}, {"gif87a", true}, {"GiF87A", true}, {"GIF88a", false}, {"PNG89a", false}};
    // Only GIF87a and GIF89a are accepted, compared without regard to case.
    for (auto c : cases) {
        Bytes gif = Header(c.signature, 2, 1, true);
        Append(gif, Image(0, 0, 2, 1, {0, 1}));
        gif.push_back(0x3B);
        OwnImage image;
        EXPECT_EQ(Load(gif, image), c.taken) << c.signature;
        if (c.taken) {
            EXPECT_EQ(PixelAt(image, 0, 0), kRed);
            EXPECT_EQ(PixelAt(image, 1, 0), kGreen);
            EXPECT_EQ(image.ImageType(), cAlphaImage::srcGIF);
            EXPECT_EQ(image.Alpha(), cAlphaImage::alphaOpaque);
        }
    }
}

TEST(GifReader, FirstFrameAloneAtItsOwnSize)
{
    // Logical screen 10 x 10; the first frame is 2 x 2 at (5, 6) after stray zero bytes and an
    // application extension; a second frame follows.
    Bytes gif = Header("GIF89a", 10, 10, true);
    // A stray zero byte between blocks, which the reader is expected to step over.
    gif.push_back(0);
    Bytes netscape = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    Append(gif, netscape);
    Append(gif, Image(5, 6, 2, 2, {2, 3, 3, 2}));
    // If this second frame were used, its 100 zero indices would turn every pixel red and make the
    // image 10 x 10.
    Append(gif, Image(0, 0, 10, 10, Bytes(100, 0)));
    gif.push_back(0x3B);
    OwnImage image;
    ASSERT_TRUE(Load(gif, image));
    EXPECT_EQ(image.Width(), 2);
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(PixelAt(image, 0, 0), kBlue);
    EXPECT_EQ(PixelAt(image, 1, 0), kWhite);
    EXPECT_EQ(PixelAt(image, 0, 1), kWhite);
}

TEST(GifReader, RefusesFilesWithoutAnImageOrColours)
{
    Bytes trailerFirst = Header("GIF89a", 1, 1, true);
    // The trailer ends the block walk before any image descriptor, so no frame is found.
    trailerFirst.push_back(0x3B);
    Append(trailerFirst, Image(0, 0, 1, 1, {0}));
    Bytes noTable = Header("GIF89a", 1, 1, false);
    Append(noTable, Image(0, 0, 1, 1, {0}));
    noTable.push_back(0x3B);
    for (const Bytes& gif : {trailerFirst, noTable}) {
        OwnImage image;
        // A 3 x 3 target makes an overwritten image visible when a load fails.
        image.InitializeDIB(3, 3);
        EXPECT_FALSE(Load(gif, image));
        EXPECT_EQ(image.Width(), 3) << "the target stays untouched";
    }
    Bytes localOnly = Header("GIF89a", 1, 1, false);
    // A local table alone supplies the colours; index 3 is white.
    Append(localOnly, Image(0, 0, 1, 1, {3}, true));
    localOnly.push_back(0x3B);
    OwnImage image;
    ASSERT_TRUE(Load(localOnly, image));
    EXPECT_EQ(PixelAt(image, 0, 0), kWhite);
}

TEST(GifReader, TransparencyComesFromTheLastControlExtensionBeforeTheImage)
{
    struct Case {
        const char* what;
        Bytes before, after;
        // Case "index beyond the table": index 9 has no entry among the 4, so every pixel stays
        // opaque, yet the test still expects binary alpha.
        uint32_t first;  // pixel of index 0
        int alpha;
    } cases[] = {
        {"index 0 transparent", ControlExtension(true, 0), {}, 0u, cAlphaImage::alphaBinary},
        {"index beyond the table", ControlExtension(true, 9), {}, kRed, cAlphaImage::alphaBinary},
        {"flag clear", ControlExtension(false, 0), {}, kRed, cAlphaImage::alphaOpaque},
        {"a later one clears the flag", [] {
             Bytes b = ControlExtension(true, 0);
             Append(b, ControlExtension(false, 0));
             return b;
         }(), {}, kRed, cAlphaImage::alphaOpaque},
        {"one after the image", {}, ControlExtension(true, 0), kRed, cAlphaImage::alphaOpaque},
    };
    for (auto& c : cases) {
        Bytes gif = Header("GIF89a", 2, 1, true);
        Append(gif, c.before);
        Append(gif, Image(0, 0, 2, 1, {0, 1}));
        Append(gif, c.after);
        gif.push_back(0x3B);
        OwnImage image;
        ASSERT_TRUE(Load(gif, image)) << c.what;
        EXPECT_EQ(PixelAt(image, 0, 0), c.first) << c.what;
        EXPECT_EQ(PixelAt(image, 1, 0), kGreen) << c.what;
        EXPECT_EQ(image.Alpha(), c.alpha) << c.what;
    }
}

TEST(GifReader, InterlacedRowsLandInTheirPlaces)
{
    // Ten rows stored in the four passes: 0, 8 | 4 | 2, 6 | 1, 3, 5, 7, 9. Row r is colour r % 4.
    const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    // Indices are laid out in storage order, so row r is stored at its pass position with colour r
    // % 4.
    Bytes indices;
    for (int r : order)
        indices.push_back(static_cast<uint8_t>(r % 4));
    Bytes gif = Header("GIF89a", 1, 10, true);
    Append(gif, Image(0, 0, 1, 10, indices, false, true));
    gif.push_back(0x3B);
    OwnImage image;
    ASSERT_TRUE(Load(gif, image));
    const uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(PixelAt(image, 0, y), colours[y % 4]) << "row " << y;
}

TEST(GifReader, CutShortIsAGifWithoutAPicture)
{
    Bytes gif = Header("GIF89a", 4, 4, true);
    Append(gif, Image(0, 0, 4, 4, Bytes(16, 1)));
    gif.push_back(0x3B);
    // The cuts fall inside the screen descriptor (8), four bytes into the image descriptor (13
    // header + 12 table + 4), and near the end of the frame data (size - 4).
    for (size_t cut : {size_t{8}, size_t{13 + 12 + 4}, gif.size() - 4}) {
        Bytes part(gif.begin(), gif.begin() + static_cast<long>(cut));
        OwnImage image;
        image.InitializeDIB(3, 3);
        // A cut file still loads as a GIF but leaves no picture, even dropping the 3 x 3 one that
        // was there.
        EXPECT_TRUE(Load(part, image)) << cut << " bytes";
        EXPECT_EQ(image.Handle(), nullptr) << cut << " bytes";
    }
    // Through the chain, the same file gives no picture and the load fails.
    Bytes part(gif.begin(), gif.end() - 4);
    OwnImage image;
    // The chain counts a load without a picture as a failure.
    EXPECT_FALSE(image.LoadPicture_Stream(part));
}

TEST(GifReader, BrokenLzwDataStillGivesAPictureOfTheFrameSize)
{
    Bytes gif = Header("GIF89a", 8, 8, true);
    // An 8 x 8 frame at (0, 0) with no local table and minimum code size 2, holding one 6-byte
    // sub-block that the test treats as broken LZW, then the terminator.
    Bytes image = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0, 2, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0x13, 0x77, 0};
    Append(gif, image);
    gif.push_back(0x3B);
    OwnImage target;
    ASSERT_TRUE(Load(gif, target));
    EXPECT_EQ(target.Width(), 8);
    EXPECT_EQ(target.Height(), 8);
}

TEST(GifReader, TestImagesSurviveEveryTruncation)
{
    Bytes gif = ReadTestFile(L"gif/transparent_dispose.gif");
    ASSERT_FALSE(gif.empty());
    // Every prefix from 1 byte up to one byte short of the whole file is loaded.
    for (size_t n = 1; n < gif.size(); ++n) {
        Bytes part(gif.begin(), gif.begin() + static_cast<long>(n));
        OwnImage image;
        // Only the absence of a crash or an out-of-bounds read matters here, so the result is
        // ignored.
        Load(part, image);  // any answer, but no read outside the bytes
    }
}
