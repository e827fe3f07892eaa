// Targa reader: header plausibility, orientation, pixel forms, alpha rules and run-length data.
#include <gtest/gtest.h>

#include "imaging/formats/cTGAparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// Builds Targa files for the tests. The defaults describe a 2x2, 24-bit, uncompressed true-colour
// image (type 2). The other fields add an optional colour map, the pixel bytes, a footer and an
// extension area. Build writes them in header order: ID length, map type, image type, map first
// index, map length, map entry bits, two zero origins, width, height, depth and descriptor.
struct Tga {
    int type = 2, depth = 24, descriptor = 0, width = 2, height = 2;
    int mapType = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
    Bytes map, pixels;
    bool footer = false;
    // When this is 0 or more, it is written as the last byte (offset 494) of a 495-byte extension
    // area, the attributes-type field.
    int extensionAttributes = -1;  // -1: no extension area

    Bytes Build() const
    {
        // The leading 0 is the ID length, so no image ID follows. The header comes to
        // 3+2+2+1+2+2+2+2+1+1 = 18 bytes.
        Bytes b = {0, static_cast<uint8_t>(mapType), static_cast<uint8_t>(type)};
        Put16(b, mapFirst);
        Put16(b, mapLength);
        b.push_back(static_cast<uint8_t>(mapBits));
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, width);
        Put16(b, height);
        b.push_back(static_cast<uint8_t>(depth));
        b.push_back(static_cast<uint8_t>(descriptor));
        Append(b, map);
        Append(b, pixels);
        // This stays 0 when there is no extension area, and the footer then records offset 0.
        uint32_t extensionAt = 0;
        if (extensionAttributes >= 0) {
            // The extension area goes right after the pixels, and the footer records this offset
            // to it.
            extensionAt = static_cast<uint32_t>(b.size());
            Bytes ext(495, 0);
            // The area's first two bytes hold its own size, 495, little-endian.
            ext[0] = 495 & 0xFF;
            ext[1] = 495 >> 8;
            ext[494] = static_cast<uint8_t>(extensionAttributes);
            Append(b, ext);
        }
        // An extension area forces a footer, because only the footer points to it.
        if (footer || extensionAttributes >= 0) {
            Put32(b, extensionAt);
            // This is the developer-directory offset; 0 means none.
            Put32(b, 0);
            const char text[] = "TRUEVISION-XFILE.";
            // Seventeen signature characters plus the trailing 0 make the footer 4 + 4 + 18 = 26
            // bytes.
            b.insert(b.end(), text, text + 17);
            b.push_back(0);
        }
        return b;
    }
};

// Takes the bytes by value and hands the reader offset 0 and the whole length.
bool Load(cTGAparser& reader, Bytes bytes, cAlphaImage& image)
{
    return reader.LoadStream(bytes, image, 0, static_cast<int32_t>(bytes.size()));
}

// Pixel i is stored blue, green, red as 10i+1, 10i+2, 10i+3. Pixel 0 therefore reads back as
// opaque red 3, green 2, blue 1, which is 0xFF030201.
Bytes Rgb24(int count)
{
    Bytes p;
    for (int i = 0; i < count; ++i) {
        p.push_back(static_cast<uint8_t>(10 * i + 1));  // blue
        p.push_back(static_cast<uint8_t>(10 * i + 2));  // green
        p.push_back(static_cast<uint8_t>(10 * i + 3));  // red
    }
    return p;
}

} // namespace

TEST(TgaReader, HeaderIsTakenOnlyWhenTheDataCanHoldIt)
{
    Tga raw;
    raw.pixels = Rgb24(4);
    Tga withFooter = raw;
    withFooter.footer = true;
    // The raw file is 18 + 12 = 30 bytes. Dropping its last byte leaves 29, one short of the
    // header plus the pixels.
    Bytes oneLess = raw.Build();
    oneLess.pop_back();
    struct Case {
        const char* what;
        Bytes bytes;
        bool taken;
    } cases[] = {
        {"18 + 2 x 2 x 3 bytes", raw.Build(), true},
        {"one byte less", oneLess, false},
        {"with the footer", withFooter.Build(), true},
    };
    for (auto& c : cases) {
        cTGAparser reader;
        OwnImage image;
        EXPECT_EQ(Load(reader, c.bytes, image), c.taken) << c.what;
        // A refused load must leave no bitmap behind, and an accepted one must create it.
        EXPECT_EQ(image.Handle() != nullptr, c.taken) << c.what;
    }
    // The footer asks for its 26 bytes: take away the pixels' last byte and the image no longer fits.
    Bytes shortFooter = withFooter.Build();
    // Index 18 + 11 is the twelfth and last pixel byte. Erasing it keeps the 26-byte footer whole
    // at the end, so only 11 of the 12 pixel bytes lie between the header and the footer.
    shortFooter.erase(shortFooter.begin() + 18 + 11);
    cTGAparser reader;
    OwnImage image;
    EXPECT_FALSE(Load(reader, shortFooter, image));
}

TEST(TgaReader, RefusesTypesAndDepthsItDoesNotRead)
{
    struct Case {
        const char* what;
        Tga tga;
    } cases[6];
    // Covers no-image type 0, unknown types 32 and 33, 16-bit colour indexes, a colour-mapped type
    // with map type 0, and depth 12.
    cases[0] = {"type 0", Tga{}};
    cases[0].tga.type = 0;
    cases[1] = {"type 32", Tga{}};
    cases[1].tga.type = 32;
    cases[2] = {"type 33", Tga{}};
    cases[2].tga.type = 33;
    cases[3] = {"16-bit indexes", Tga{}};
    cases[3].tga.type = 1;
    cases[3].tga.depth = 16;
    cases[3].tga.mapType = 1;
    cases[3].tga.mapLength = 2;
    cases[3].tga.mapBits = 24;
    cases[4] = {"colour-mapped without a map", Tga{}};
    cases[4].tga.type = 1;
    cases[4].tga.depth = 8;
    cases[5] = {"depth 12", Tga{}};
    cases[5].tga.depth = 12;
    for (auto& c : cases) {
        // Sixty-four pixel bytes are more than any case needs, so a refusal cannot come from short
        // data.
        c.tga.pixels = Bytes(64, 7);
        cTGAparser reader;
        OwnImage image;
        // The target gets a 3x3 bitmap first, so the check below shows that a refused load leaves
        // it as it was.
        image.InitializeDIB(3, 3);
        EXPECT_FALSE(Load(reader, c.tga.Build(), image)) << c.what;
        EXPECT_EQ(image.Width(), 3) << c.what << ": the target stays untouched";
    }
}

TEST(TgaReader, DescriptorBitsPlaceRowsAndColumns)
{
    // Stored pixels 0..3 with red 3, 13, 23, 33; where does the first one land?
    struct Case {
        int descriptor;
        int firstX, firstY;
    } cases[] = {{0x00, 0, 1}, {0x20, 0, 0}, {0x10, 1, 1}, {0x30, 1, 0}};
    for (auto c : cases) {
        Tga tga;
        tga.descriptor = c.descriptor;
        tga.pixels = Rgb24(4);
        cTGAparser reader;
        OwnImage image;
        ASSERT_TRUE(Load(reader, tga.Build(), image));
        EXPECT_EQ(PixelAt(image, c.firstX, c.firstY), 0xFF030201u) << "descriptor " << c.descriptor;
        EXPECT_EQ(image.ImageType(), cAlphaImage::srcTarga);
        EXPECT_EQ(image.Alpha(), cAlphaImage::alphaOpaque);
    }
}

TEST(TgaReader, ThirtyTwoBitAlphaIsPremultipliedOrDroppedWhenUnused)
{
    Tga tga;
    tga.depth = 32;
    tga.width = 2;
    tga.height = 1;
    // Bytes are blue, green, red, alpha. Every alpha byte here is 0.
    tga.pixels = {200, 100, 50, 0, 9, 9, 9, 0};
    cTGAparser reader;
    OwnImage image;
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    EXPECT_EQ(image.Alpha(), cAlphaImage::alphaOpaque) << "alpha bytes all 0 mean no alpha";
    // Red 50, green 100 and blue 200 come back as 0x32, 0x64 and 0xC8, with alpha forced to 0xFF.
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF3264C8u);

    // The same reader and image are reused; the second load replaces the first picture.
    tga.pixels = {200, 100, 50, 128, 9, 9, 9, 255};
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    EXPECT_EQ(image.Alpha(), cAlphaImage::alphaPartial);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x80193264u);  // 200*128/255 = 100, 50, 25
}

TEST(TgaReader, SixteenBitAttributeBitIsAlphaUnlessTheExtensionSaysOtherwise)
{
    Tga tga;
    tga.depth = 16;
    tga.descriptor = 1;  // one alpha bit
    tga.width = 2;
    tga.height = 1;
    // 0x001F read little-endian fills only the five blue bits, which widen to 0xFF. Bit 15 is the
    // attribute bit.
    tga.pixels = {0x1F, 0x00, 0x1F, 0x80};  // blue, bit 15 clear; blue, bit 15 set
    cTGAparser reader;
    OwnImage image;
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu) << "bit 15 clear: opaque";
    // A transparent pixel is premultiplied to all zeros.
    EXPECT_EQ(PixelAt(image, 1, 0), 0u) << "bit 15 set: transparent";

    // Adding an extension area whose attributes type is 0 makes the reader ignore bit 15.
    tga.extensionAttributes = 0;
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF0000FFu) << "attributes type 0: no alpha";
    EXPECT_EQ(image.Alpha(), cAlphaImage::alphaOpaque);
}

TEST(TgaReader, SixteenBitGreyIsGreyAndAlpha)
{
    Tga tga;
    tga.type = 3;
    tga.depth = 16;
    tga.descriptor = 8;
    tga.width = 2;
    tga.height = 1;
    // Pairs of grey and alpha. 200 at alpha 128 gives 200*128/255 = 100 (0x64); 60 at alpha 255
    // stays 0x3C.
    tga.pixels = {200, 128, 60, 255};
    cTGAparser reader;
    OwnImage image;
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    EXPECT_EQ(PixelAt(image, 0, 0), 0x80646464u);  // grey 200 at alpha 128
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF3C3C3Cu);
    EXPECT_EQ(image.Alpha(), cAlphaImage::alphaPartial);
}

TEST(TgaReader, ColourMapEntriesAreNumberedFromTheFirstIndex)
{
    Tga tga;
    tga.type = 1;
    tga.depth = 8;
    tga.mapType = 1;
    tga.mapFirst = 2;
    tga.mapLength = 2;
    tga.mapBits = 24;
    // Entries are blue, green, red. The first entry answers to index mapFirst (2), the second to
    // index 3.
    tga.map = {0, 0, 255, 0, 255, 0};  // index 2 red, index 3 green
    tga.pixels = {2, 3, 3, 2};
    cTGAparser reader;
    OwnImage image;
    ASSERT_TRUE(Load(reader, tga.Build(), image));
    // With descriptor 0 rows are stored bottom first, so the first stored indexes 2 and 3 fill row
    // y = 1.
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF00FF00u);
}

TEST(TgaReader, AColourMapFirstIndexAbove32767BeforeTrueColourGivesNoPicture)
{
    for (int first : {32767, 32768, 65535}) {
        Tga tga;
        tga.mapType = 1;
        // The one-entry map sits between the header and the true-colour pixels and has to be
        // stepped over. The test expects a picture only when the first index is 32767 or less.
        tga.mapFirst = first;
        tga.mapLength = 1;
        tga.mapBits = 24;
        tga.map = {1, 2, 3};
        tga.pixels = Rgb24(4);
        cTGAparser reader;
        OwnImage image;
        EXPECT_EQ(Load(reader, tga.Build(), image), first <= 32767) << "first index " << first;
        EXPECT_EQ(image.Handle() != nullptr, first <= 32767) << "first index " << first;
    }
}

TEST(TgaReader, RunLengthRowsDecodeAndBrokenOnesGiveNoPicture)
{
    Tga tga;
    tga.type = 10;
    tga.width = 3;
    tga.height = 2;
    // Row 0: a run of 3 blue; row 1: one raw red, then a run of 2 green.
    tga.pixels = {0x82, 255, 0, 0, 0x00, 0, 0, 255, 0x81, 0, 255, 0};
    struct Case {
        const char* what;
        Bytes pixels;
        bool picture;
    } cases[] = {
        {"valid", tga.pixels, true},
        {"run crossing the row end", {0x83, 255, 0, 0, 0x81, 0, 0, 255}, false},
        {"data ends inside a packet", {0x82, 255, 0, 0, 0x02, 0, 0}, false},
        {"data ends before the last row", {0x82, 255, 0, 0}, false},
    };
    for (auto& c : cases) {
        Tga t = tga;
        t.pixels = c.pixels;
        cTGAparser reader;
        OwnImage image;
        EXPECT_EQ(Load(reader, t.Build(), image), c.picture) << c.what;
        EXPECT_EQ(image.Handle() != nullptr, c.picture) << c.what;
        if (c.picture) {
            EXPECT_EQ(PixelAt(image, 2, 1), 0xFF0000FFu);
            EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
            EXPECT_EQ(PixelAt(image, 2, 0), 0xFF00FF00u);
        }
    }
}

TEST(TgaReader, TinyTestFilesLoadAsByteArrays)
{
    // Files under 57 bytes never reach the chain as files; as byte arrays they do.
    for (const wchar_t* name : {L"tga/1x1_l_bl_raw.tga", L"tga/1x1_l_tl_rle.tga"}) {
        Bytes bytes = ReadTestFile(name);
        ASSERT_FALSE(bytes.empty());
        OwnImage image;
        ASSERT_TRUE(image.LoadPicture_Stream(bytes)) << name;
        EXPECT_EQ(image.ImageType(), cAlphaImage::srcTarga);
        EXPECT_EQ(image.Width(), 1);
        uint32_t p = PixelAt(image, 0, 0);
        // Blue equals green, the grey test the expectation applies.
        EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "grey";
    }
}
