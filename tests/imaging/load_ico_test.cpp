// Icon and cursor reader: directory checks, choice of entry, bitmap entries with mask or alpha,
// PNG entries, icon handles and the sizes of a kept icon file.
#include <gtest/gtest.h>

#include <functional>

#include "imaging/formats/cICOparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

using PixelFn = std::function<uint32_t(int x, int y)>;  // y from the top
using MaskFn = std::function<bool(int x, int y)>;      // true = transparent

// The image data of a bitmap entry: header (height doubled), colour table, XOR rows, AND mask.
Bytes BitmapEntry(int w, int h, int bits, const std::vector<uint32_t>& palette, const PixelFn& pixel,
                  const MaskFn& mask, int headerBits = -1)
{
    Bytes b;
    // Header length: 40 bytes, the BITMAPINFOHEADER size. The colour table and rows follow
    // directly after this header.
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(w));
    // The height is written doubled because the data holds the colour rows and then the AND mask,
    // each h rows high; a 16 x 32 entry says 64 here.
    Put32(b, static_cast<uint32_t>(2 * h));
    Put16(b, 1);
    // A headerBits below 0 copies bits. The bit-count test passes 0 so the header holds no count
    // while the rows are still packed at bits.
    Put16(b, static_cast<uint32_t>(headerBits < 0 ? bits : headerBits));
    // Compression, image size, both resolutions and both colour counts, all 0: uncompressed, with
    // a full colour table.
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    // Only depths up to 8 carry a colour table, of 1 << bits entries. Entries beyond the palette
    // are written as 0, so 8 bits with a 4-colour palette gives 252 black entries.
    if (bits <= 8)
        for (int i = 0; i < (1 << bits); ++i)
            Put32(b, i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : 0);
    // Each row is padded to a multiple of 4 bytes: 4 bits x 16 pixels = 64 bits gives 8 bytes, 32
    // bits x 3 pixels gives 12, 1 bit x 16 gives 4.
    const int rowBytes = ((bits * w + 31) / 32) * 4;
    // Rows are stored bottom-up, so the last picture row (y = h - 1) goes first, while pixel()
    // keeps y from the top.
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(static_cast<size_t>(rowBytes), 0);
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            // The value's bytes in little-endian order: blue, green, red, alpha.
            if (bits == 32) {
                for (int k = 0; k < 4; ++k)
                    row[4 * x + k] = static_cast<uint8_t>(v >> (8 * k));
            } else if (bits == 24) {
                for (int k = 0; k < 3; ++k)
                    row[3 * x + k] = static_cast<uint8_t>(v >> (8 * k));
            } else {
                // Indexed pixels are packed from the high bits down. At 4 bits, x = 1 shifts by 8
                // - 4 * 2 = 0 and x = 0 by 4; at 1 bit, x = 0 lands in bit 7.
                int perByte = 8 / bits;
                row[x / perByte] |= static_cast<uint8_t>(v << (8 - bits * (x % perByte + 1)));
            }
        }
        Append(b, row);
    }
    // The AND mask is 1 bit a pixel and is also padded to 4 bytes: 16 pixels need 2 bytes and get
    // 4.
    const int maskBytes = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(static_cast<size_t>(maskBytes), 0);
        // A set mask bit marks a transparent pixel, with the leftmost pixel in the top bit of each
        // byte.
        for (int x = 0; x < w; ++x)
            if (mask(x, y))
                row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        Append(b, row);
    }
    return b;
}

// One image: w, h and bits go into its directory entry, and data is the image bytes that entry
// points to.
struct Entry {
    int w, h, bits;
    Bytes data;
};

// Builds a whole file: a 6-byte header (reserved 0, type, count), one 16-byte directory entry per
// image, then the image data in the same order. Type 1 is an icon, 2 a cursor.
Bytes IconFile(const std::vector<Entry>& entries, int type = 1)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<uint32_t>(type));
    Put16(b, static_cast<uint32_t>(entries.size()));
    // The first image starts right after the directory; with two entries that is 6 + 32 = 38.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        // Width and height are single bytes, so a size of 256 can only appear as 0.
        b.push_back(static_cast<uint8_t>(e.w & 0xFF));
        b.push_back(static_cast<uint8_t>(e.h & 0xFF));
        // Colour count and the reserved byte, both 0.
        b.push_back(0);
        b.push_back(0);
        // Planes 1, then the bit count. A cursor file keeps its hotspot in these two words, and
        // the tests write the same values there for both types.
        Put16(b, 1);
        Put16(b, static_cast<uint32_t>(e.bits));
        // Size and offset of the data; each entry's data follows the previous one's without a gap.
        Put32(b, static_cast<uint32_t>(e.data.size()));
        Put32(b, offset);
        offset += static_cast<uint32_t>(e.data.size());
    }
    // The data is appended in directory order, so the offsets computed above hold.
    for (const Entry& e : entries)
        Append(b, e.data);
    return b;
}

// A one-colour entry with an empty mask. Indexed depths use palette index 1 for every pixel; the
// other depths use the colour itself.
Entry Plain(int w, int h, int bits, uint32_t colour = 0xFF336699u)
{
    // Index 1 carries the colour without its alpha byte.
    std::vector<uint32_t> palette = {0, colour & 0xFFFFFF};
    return {w, h, bits,
            BitmapEntry(w, h, bits, palette, [=](int, int) { return bits <= 8 ? 1u : colour; },
                        [](int, int) { return false; })};
}

// Loads through a fresh reader with offset and length 0, so the whole array is read. bytes is
// non-const because the reader can write into it, as the bit-count test shows.
bool Load(Bytes& bytes, cAlphaImage* image, int cx = 32, int cy = 32, int depth = 32)
{
    int32_t offset = 0, length = 0;
    return cICOparser().LoadStream(bytes, cx, cy, image, offset, length, depth);
}

} // namespace

TEST(IcoReader, DirectoryMustBeAnIconAndFitTheBytes)
{
    // A 2 x 2 32-bit entry: 40 header bytes, 2 rows of 8 and 2 mask rows of 4 make 64 data bytes,
    // so the file is 6 + 16 + 64 = 86 bytes.
    Bytes good = IconFile({Plain(2, 2, 32)});
    Bytes reserved = good;
    // The reserved word must be 0.
    reserved[0] = 1;
    Bytes type3 = good;
    // Type 3 is neither icon (1) nor cursor (2).
    type3[2] = 3;
    Bytes count0 = good;
    count0[4] = 0;
    // The size field starts at byte 6 + 8 = 14. The 65 bytes from offset 22 end at 87, one past
    // the 86-byte file.
    Bytes oneMore = good;
    oneMore[14] += 1;  // the entry claims one byte more than the file has
    struct Case {
        const char* what;
        Bytes bytes;
        bool taken;
    } cases[] = {{"five bytes", Bytes(good.begin(), good.begin() + 5), false},
                 {"reserved 1", reserved, false},
                 {"type 3", type3, false},
                 {"count 0", count0, false},
                 {"sizes one byte beyond", oneMore, false},
                 {"sizes exactly the file", good, true}};
    for (auto& c : cases) {
        OwnImage image;
        // The target is given a 5 x 5 picture first, so a refused file can be seen to leave it as
        // it was.
        image.InitializeDIB(5, 5);
        EXPECT_EQ(Load(c.bytes, &image), c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(image.Width(), 5) << c.what << ": target untouched";
        }
    }
}

TEST(IcoReader, ChoosesTheEntryThatFitsBest)
{
    // Asked for 32 x 32 with only 16 and 48 present, the larger 48 wins. Asked for 48 with only 16
    // and 24 (8 bits), the closer size, 24, wins despite its lower depth.
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int cx, cy;
        int width;  // of the entry chosen
    } cases[] = {
        {"exact size", {Plain(16, 16, 32), Plain(32, 32, 32), Plain(48, 48, 32)}, 32, 32, 32},
        {"larger over smaller", {Plain(16, 16, 32), Plain(48, 48, 32)}, 32, 32, 48},
        {"nothing larger: size, then depth", {Plain(16, 16, 32), Plain(24, 24, 8)}, 48, 48, 24},
        {"a single entry whatever its size", {Plain(64, 64, 4)}, 16, 16, 64},
        {"0 x 0 asks for 32 x 32", {Plain(16, 16, 32), Plain(32, 32, 32), Plain(48, 48, 32)}, 0, 0, 32},
    };
    for (auto& c : cases) {
        Bytes bytes = IconFile(c.entries);
        OwnImage image;
        ASSERT_TRUE(Load(bytes, &image, c.cx, c.cy)) << c.what;
        EXPECT_EQ(image.Width(), c.width) << c.what;
    }
}

TEST(IcoReader, ThirtyTwoBitEntryPremultipliesItsAlpha)
{
    // The mask marks every pixel transparent, yet the opaque pixel survives, so at 32 bits the
    // alpha bytes decide. Premultiplying rounds down: 201 * 128 / 255 = 100.9 gives 0x64.
    const uint32_t pixels[] = {0x00FFFFFFu, 0xFF102030u, 0x80C9C9C9u};
    Entry e{3, 1, 32,
            BitmapEntry(3, 1, 32, {}, [&](int x, int) { return pixels[x]; }, [](int, int) { return true; })};
    // Icon and cursor files must read the same, differing only in the image type.
    for (int type : {1, 2}) {
        Bytes bytes = IconFile({e}, type);
        OwnImage image;
        ASSERT_TRUE(Load(bytes, &image));
        EXPECT_EQ(PixelAt(image, 0, 0), 0u);
        EXPECT_EQ(PixelAt(image, 1, 0), 0xFF102030u);
        EXPECT_EQ(PixelAt(image, 2, 0), 0x80646464u) << "201 * 128 / 255 = 100";
        EXPECT_EQ(image.ImageType(), type == 1 ? cAlphaImage::srcIconAlpha : cAlphaImage::srcCursorAlpha);
        EXPECT_EQ(image.Alpha(), cAlphaImage::alphaPartial);
    }
}

TEST(IcoReader, MaskMakesPixelsTransparentBelowThirtyTwoBits)
{
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int bits : {1, 4, 8, 24}) {
        for (int type : {1, 2}) {
            // 16 wide and 32 high; the left column is masked out.
            auto pixel = [bits](int x, int y) {
                if (bits == 24)
                    return 0x00FF00u;
                // Indices cycle 0, 1 at 1 bit and 0 to 3 otherwise, so every depth uses only the 4
                // palette entries given.
                return static_cast<uint32_t>((x + y) % (bits == 1 ? 2 : 4));
            };
            // A tall entry: its header says 64 rows, and the image must come out 32 high.
            Entry e{16, 32, bits, BitmapEntry(16, 32, bits, palette, pixel, [](int x, int) { return x == 0; })};
            Bytes bytes = IconFile({e}, type);
            OwnImage image;
            ASSERT_TRUE(Load(bytes, &image)) << bits;
            ASSERT_EQ(image.Width(), 16);
            ASSERT_EQ(image.Height(), 32);
            // The top, a middle and the bottom row are checked, so rows read in the wrong order
            // would show.
            for (int y : {0, 5, 31}) {
                EXPECT_EQ(PixelAt(image, 0, y), 0u) << bits << " bits, row " << y;
                // For example, at 4 bits, row 5 gives (3 + 5) % 4 = 0, black, 0xFF000000; row 0
                // gives index 3, the fourth entry, 0xFF0000FF.
                uint32_t expected = 0xFF000000u | (bits == 24 ? 0x00FF00u : palette[static_cast<size_t>(pixel(3, y))]);
                EXPECT_EQ(PixelAt(image, 3, y), expected) << bits << " bits, row " << y;
            }
            EXPECT_EQ(image.ImageType(), type == 1 ? cAlphaImage::srcIcon : cAlphaImage::srcCursor);
            EXPECT_EQ(image.Alpha(), cAlphaImage::alphaBinary);
        }
    }
}

TEST(IcoReader, HeaderBitCountZeroTakesTheDirectorysAndWritesItBack)
{
    std::vector<uint32_t> palette(16, 0x0000FF);
    // Index 3 of an all-blue palette, with 0 as the header's bit count and 4 in the directory.
    Entry e{4, 4, 4, BitmapEntry(4, 4, 4, palette, [](int, int) { return 3u; }, [](int, int) { return false; }, 0)};
    Bytes bytes = IconFile({e});
    // biBitCount sits 14 bytes into the entry's header, which starts after the 6-byte file header
    // and the one 16-byte entry.
    const size_t headerBits = 6 + 16 + 14;
    ASSERT_EQ(bytes[headerBits], 0);
    OwnImage image;
    ASSERT_TRUE(Load(bytes, &image));
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF0000FFu);
    // The reader has written the directory's count into the caller's bytes.
    EXPECT_EQ(bytes[headerBits], 4);
}

TEST(IcoReader, WithoutTargetOnlyTheDirectoryIsRead)
{
    Bytes bytes = IconFile({Plain(16, 16, 4), Plain(48, 32, 32)});
    cICOparser reader;
    int32_t offset = 0, length = 0, depth = 32;
    // With a null target the reader only fills in its entry list.
    ASSERT_TRUE(reader.LoadStream(bytes, 32, 32, nullptr, offset, length, depth));
    EXPECT_EQ(length, static_cast<int32_t>(bytes.size())) << "length 0 is handed back as the whole array";
    // Entries are numbered from 1: entry 2 is the 48 x 32 one, and asking for entry 3 throws.
    ASSERT_EQ(reader.IconCount(), 2);
    EXPECT_EQ(reader.Width(2), 48);
    EXPECT_EQ(reader.Height(2), 32);
    EXPECT_EQ(reader.bitDepth(1), 4);
    EXPECT_FALSE(reader.IsIconPNG(1));
    EXPECT_THROW(reader.Width(3), std::out_of_range);
}

TEST(IcoReader, EntryDataOutsideTheFileIsNeverRead)
{
    Bytes base = IconFile({Plain(8, 8, 32)});
    Bytes farOffset = base;
    // This is the top byte of the offset field (entry start + 12), so the offset becomes at least
    // 0x7F000000.
    farOffset[6 + 12 + 3] = 0x7F;  // entry offset far beyond the file
    Bytes longHeader = base;
    // The header starts at byte 22; its length goes from 40 to 0xFFF0.
    longHeader[22] = 0xF0;  // header length puts the colour bits beyond the file
    longHeader[23] = 0xFF;
    Bytes bigEntry = base;
    bigEntry[6] = 0;  // 256 x 256 in the directory, with 8 x 8 worth of data
    bigEntry[7] = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        bool taken;
    } cases[] = {{"offset beyond", farOffset, false}, {"colour bits beyond", longHeader, true},
                 {"directory larger than its data", bigEntry, true}};
    // Only the bad offset makes the load fail; the other two are accepted, yet none of the three
    // gives a picture.
    for (auto& c : cases) {
        OwnImage image;
        EXPECT_EQ(Load(c.bytes, &image), c.taken) << c.what;
        EXPECT_EQ(image.Handle(), nullptr) << c.what;
    }
}

TEST(IcoReader, PngEntryOf256PixelsGoesToThePngReader)
{
    std::vector<imagingtest::Bytes> rows(256, imagingtest::Bytes(256 * 4, 0));
    for (auto& row : rows)
        for (size_t i = 0; i < row.size(); i += 4)
            row[i] = 255, row[i + 3] = 255;  // opaque red
    imagingtest::Png png;
    png.IHDR(256, 256, 8, 6).IDAT(imagingtest::ZlibStored(imagingtest::Unfiltered(rows))).IEND();
    // The directory holds width, height and bits of 0. The size reads back as 256 and the depth is
    // reported as 32.
    Entry pngEntry{0, 0, 0, png.bytes};
    Bytes bytes = IconFile({Plain(16, 16, 32), pngEntry});
    cICOparser reader;
    OwnImage image;
    int32_t offset = 0, length = 0, depth = 32;
    // Asked for 256 x 256, the reader picks the PNG entry over the 16 x 16 one.
    ASSERT_TRUE(reader.LoadStream(bytes, 256, 256, &image, offset, length, depth));
    EXPECT_TRUE(reader.IsIconPNG(2));
    EXPECT_EQ(reader.Width(2), 256);
    EXPECT_EQ(reader.bitDepth(2), 32);
    EXPECT_EQ(image.Width(), 256);
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcIconPNG);
    EXPECT_EQ(PixelAt(image, 10, 10), 0xFFFF0000u);

    Bytes broken = bytes;
    // Entry 2's data offset is taken from bytes 12 to 14 of its directory entry, and the first
    // byte there is flipped; the load then fails.
    broken[bytes[6 + 16 + 12] | bytes[6 + 16 + 13] << 8 | bytes[6 + 16 + 14] << 16] ^= 0xFF;  // entry 2's signature
    OwnImage none;
    EXPECT_FALSE(Load(broken, &none));
}

TEST(IcoReader, IconHandlesWithAlphaOrMask)
{
    // A 32-bit colour bitmap with alpha, and one whose alpha bytes are all 0 (the mask decides).
    for (bool withAlpha : {true, false}) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        uint32_t* px = static_cast<uint32_t*>(bits);
        for (int i = 0; i < 4; ++i)
            px[i] = withAlpha ? 0x80FF0000u : 0x00FF0000u;
        const BYTE maskBits[4] = {0x40, 0, 0x40, 0};  // column 1 masked in both rows (rows of 2 bytes)
        HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
        // fIcon TRUE, a hotspot of 0, 0, then the mask and colour bitmaps.
        ICONINFO info{TRUE, 0, 0, mask, colour};
        HICON icon = CreateIconIndirect(&info);
        ASSERT_NE(icon, nullptr);
        OwnImage image;
        ASSERT_TRUE(image.LoadPicture_ByHandle(icon));
        if (withAlpha) {
            EXPECT_EQ(image.ImageType(), cAlphaImage::srcIconAlpha);
            // Red 0xFF at alpha 0x80 premultiplies to 255 * 128 / 255 = 128.
            EXPECT_EQ(PixelAt(image, 0, 0), 0x80800000u);
        } else {
            EXPECT_EQ(image.ImageType(), cAlphaImage::srcIcon);
            // With every alpha byte 0 the mask decides: unmasked pixels become opaque, and the
            // masked column 1 becomes 0.
            EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
            EXPECT_EQ(PixelAt(image, 1, 0), 0u);
        }
        // CreateIconIndirect copies the bitmaps, so the icon and both bitmaps are freed
        // separately.
        DestroyIcon(icon);
        DeleteObject(colour);
        DeleteObject(mask);
    }
}

TEST(IcoReader, MonochromeIconHandleTakesTheAndMaskFromTheTopHalf)
{
    // 16 x 32 mask bitmap: AND mask (top) transparent on the left half, XOR mask (bottom) white
    // on the top row. Bits are stored top-down, 2 bytes a row.
    BYTE bits[32 * 2] = {};
    for (int y = 0; y < 16; ++y)
        bits[2 * y] = 0xFF;  // AND: columns 0..7 transparent
    bits[2 * 16] = 0xFF;     // XOR row 0: columns 0..7 inverted
    bits[2 * 16 + 1] = 0xFF; // and 8..15 white
    // One plane at one bit makes a monochrome icon. The AND bits come first and the XOR bits 32
    // bytes later (16 rows of 2 bytes).
    HICON icon = CreateIcon(nullptr, 16, 16, 1, 1, bits, bits + 32);
    ASSERT_NE(icon, nullptr);
    OwnImage image;
    ASSERT_TRUE(image.LoadPicture_ByHandle(icon));
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Height(), 16);
    // At (2, 5) the AND bit is set and XOR is clear; at (12, 5) both are clear, giving opaque
    // black; at (12, 0) AND is clear and XOR is set, giving white.
    EXPECT_EQ(PixelAt(image, 2, 5), 0u) << "masked";
    EXPECT_EQ(PixelAt(image, 12, 5) >> 24, 255u) << "not masked";
    EXPECT_EQ(PixelAt(image, 12, 0), 0xFFFFFFFFu) << "white from the XOR mask";
    DestroyIcon(icon);
}

TEST(IcoReader, SourceIconSizesListsTheKeptFile)
{
    Bytes bytes = IconFile({Plain(16, 16, 1), Plain(32, 32, 4), Plain(48, 48, 8), Plain(24, 24, 24),
                            Plain(64, 64, 32)});
    OwnImage image;
    // The final true keeps the file's bytes, which the size list and the reload below need.
    ASSERT_TRUE(image.LoadPicture_Stream(bytes, 32, 32, 0, 0, true));
    std::vector<cAlphaImage::IconEntrySize> sizes;
    ASSERT_EQ(image.SourceIconSizes(sizes), 5);
    // There is one code per entry in file order. 1, 4 and 8 bits give their colour counts 2, 16
    // and 256; 24 bits gives 0xFF000000 as an int, and 32 bits gives -1.
    const int codes[] = {2, 16, 256, static_cast<int>(0xFF000000u), -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sizes[static_cast<size_t>(i)].ColorCode, codes[i]) << i;
    EXPECT_EQ(sizes[2].Width, 48);
    EXPECT_EQ(sizes[3].bitDepth, 24);

    // Another entry from the kept bytes.
    ASSERT_TRUE(image.LoadPicture_FromOrignalFormat(48, 48, 8));
    EXPECT_EQ(image.Width(), 48);

    OwnImage unkept;
    // Without kept bytes only the loaded picture is listed: the 32 x 32 entry chosen for the
    // default request.
    ASSERT_TRUE(unkept.LoadPicture_Stream(bytes));
    ASSERT_EQ(unkept.SourceIconSizes(sizes), 1);
    EXPECT_EQ(sizes[0].Width, 32);
    EXPECT_EQ(sizes[0].bitDepth, 32);
    EXPECT_EQ(sizes[0].ColorCode, -1);

    OwnImage notIcon;
    notIcon.InitializeDIB(4, 4);
    // A picture that did not come from an icon lists nothing.
    EXPECT_EQ(notIcon.SourceIconSizes(sizes), 0);
}
