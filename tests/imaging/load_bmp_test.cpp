// Bitmap reader, picture converter and bitmap writer.
#include <gtest/gtest.h>

#include <stdexcept>

#include "imaging/core/cBMPparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// A bitmap file: 40-byte header, optional colour table, rows as given (already padded).
Bytes BitmapFile(int width, int height, int bits, const Bytes& rows, const Bytes& palette = {},
                 uint32_t compression = BI_RGB)
{
    // Writes the 14-byte file header and the 40-byte info header little-endian, so pixels start at
    // byte 54 plus the colour table. Tests patch fields at these offsets: 10 pixel offset, 14
    // header size, 18 width, 22 height, 28 bit depth, 30 compression, 46 colours used.
    Bytes b = {'B', 'M'};
    const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
    Put32(b, offset + static_cast<uint32_t>(rows.size()));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<uint32_t>(width));
    Put32(b, static_cast<uint32_t>(height));
    Put16(b, 1);
    Put16(b, static_cast<uint32_t>(bits));
    Put32(b, compression);
    Put32(b, static_cast<uint32_t>(rows.size()));
    Put32(b, 0);
    Put32(b, 0);
    // Each colour table entry is four bytes, so the count written is the table's size divided by
    // 4.
    Put32(b, static_cast<uint32_t>(palette.size() / 4));  // colours used
    Put32(b, 0);
    Append(b, palette);
    Append(b, rows);
    return b;
}

// Two pixels (B, G, R, A each) in one row.
Bytes Row32(std::initializer_list<uint8_t> bytes)
{
    return Bytes(bytes);
}

bool Load(Bytes bytes, cAlphaImage& image)
{
    // The whole vector is the stream: it starts at 0 and its length is the vector's size.
    return cBMPparser().LoadStream(bytes, image, 0, static_cast<int32_t>(bytes.size()));
}

} // namespace

TEST(BmpReader, ThirtyTwoBitAlphaIsClassified)
{
    // Alpha bytes that are all zero count as no alpha, so the image is opaque and pixel 0 reads B
    // 10, G 20, R 30 under alpha 0xFF. A colour byte of 200 over alpha 128 cannot be
    // premultiplied, so that row is straight alpha. Converting it gives 200 × 128 / 255 ≈ 100
    // (0x64) and 10 → 5, the same pixel the premultiplied row stores as it is.
    struct Case {
        const char* what;
        Bytes row;
        int type, alpha;
        uint32_t first;
    } cases[] = {
        {"alpha bytes all 0", Row32({10, 20, 30, 0, 1, 2, 3, 0}), cAlphaImage::srcBitmap, cAlphaImage::alphaOpaque,
         0xFF1E140Au},
        {"straight alpha", Row32({200, 10, 10, 128, 1, 2, 3, 255}), cAlphaImage::srcBitmapStraightAlpha,
         cAlphaImage::alphaPartial, 0x80050564u},
        {"premultiplied", Row32({100, 5, 5, 128, 1, 2, 3, 255}), cAlphaImage::srcBitmapPremultiplied,
         cAlphaImage::alphaPartial, 0x80050564u},
    };
    // Each case loads into a fresh image, so one case's classification cannot carry over into the
    // next.
    for (auto& c : cases) {
        OwnImage image;
        ASSERT_TRUE(Load(BitmapFile(2, 1, 32, c.row), image)) << c.what;
        EXPECT_EQ(image.ImageType(), c.type) << c.what;
        EXPECT_EQ(image.Alpha(), c.alpha) << c.what;
        EXPECT_EQ(PixelAt(image, 0, 0), c.first) << c.what;
    }
}

TEST(BmpReader, TopDownThirtyTwoBitLoadsUpright)
{
    Bytes rows = Row32({255, 0, 0, 255, 0, 255, 0, 255});  // first row in the file
    Append(rows, Row32({0, 0, 255, 255, 0, 0, 255, 255}));
    OwnImage image;
    // A negative height marks rows stored top-down. The loaded image must report height 2 and put
    // the file's first row at y 0.
    ASSERT_TRUE(Load(BitmapFile(2, -2, 32, rows), image));
    EXPECT_EQ(image.Height(), 2);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu) << "the file's first row is the top row";
    EXPECT_EQ(PixelAt(image, 0, 1), 0xFFFF0000u);
}

TEST(BmpReader, OtherDepthsGoThroughThePictureLoader)
{
    // 24 bits: 2 x 1, blue and red, row padded to 8 bytes.
    OwnImage rgb;
    // Each 24-bit pixel takes 3 bytes, so two pixels (6 bytes) pad to 8 for the 4-byte row
    // alignment. Blue comes first in each pixel.
    ASSERT_TRUE(Load(BitmapFile(2, 1, 24, {255, 0, 0, 0, 0, 255, 0, 0}), rgb));
    EXPECT_EQ(rgb.ImageType(), cAlphaImage::srcBitmap);
    EXPECT_EQ(rgb.Alpha(), cAlphaImage::alphaOpaque);
    EXPECT_EQ(PixelAt(rgb, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(rgb, 1, 0), 0xFFFF0000u);

    // 8 bits with a two-entry table.
    OwnImage indexed;
    Bytes palette = {0, 255, 0, 0, 0, 0, 255, 0};
    // The first pixel uses index 1, which is the table's second entry (red). The second pixel uses
    // index 0, which is green.
    ASSERT_TRUE(Load(BitmapFile(2, 1, 8, {1, 0, 0, 0}, palette), indexed));
    EXPECT_EQ(PixelAt(indexed, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(PixelAt(indexed, 1, 0), 0xFF00FF00u);
}

TEST(BmpReader, RefusalsAndHostileHeaders)
{
    Bytes good = BitmapFile(2, 1, 24, {255, 0, 0, 0, 0, 255, 0, 0});
    // Copies the valid file and overwrites four bytes at an offset with a little-endian value, so
    // each case breaks exactly one header field.
    auto with = [&good](size_t at, uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(value >> (8 * i));
        return b;
    };
    Bytes notBm = good;
    notBm[0] = 'X';
    struct Case {
        const char* what;
        Bytes bytes;
        bool touched;  // false: refused before the target was touched
    } cases[] = {
        {"no BM", notBm, false},
        {"width 0", with(18, 0), false},
        {"height 0", with(22, 0), false},
        {"pixel offset beyond the data", with(10, 0x7FFFFFF0), true},
        {"colour count beyond the data", with(46, 0xFFFFFFFF), true},
        {"header size beyond the data", with(14, 0x10000), true},
        {"RLE data beyond the data", [&] {
             // Sets compression at offset 30 to RLE8 and the depth at 28 to 8, while the data
             // still holds only the short 24-bit rows.
             Bytes b = with(30, BI_RLE8);
             b[28] = 8;
             return b;
         }(), true},
        {"32 bits, pixels beyond the data", [&] {
             // A width of 1000 at 32 bits asks for 4000 bytes per row, far more than the 8 bytes
             // present.
             Bytes b = with(18, 1000);
             b[28] = 32;
             return b;
         }(), true},
        {"width x height too large", with(22, 0x7FFFFFFF), true},
    };
    // Cases marked false must be refused before the image is touched, so the 3 x 3 picture set up
    // here keeps its width. The last case asks for 2 × 0x7FFFFFFF pixels, more than a signed
    // 32-bit count holds.
    for (auto& c : cases) {
        OwnImage image;
        image.InitializeDIB(3, 3);
        EXPECT_FALSE(Load(c.bytes, image)) << c.what;
        if (!c.touched) {
            EXPECT_EQ(image.Width(), 3) << c.what;
        }
    }
}

TEST(BmpReader, EnhancedMetafilePaintedPixelsAreOpaqueTheRestTransparent)
{
    // With no reference DC and no frame rectangle, GDI takes the metafile's bounds from what is
    // drawn into it.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The left half painted blue, one pixel at the far corner: the rest stays unpainted.
    RECT box = {0, 0, 20, 40};
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &box, brush);
    DeleteObject(brush);
    // The single pixel at (39, 39) widens the bounds, so the right half exists but stays
    // unpainted.
    SetPixel(dc, 39, 39, RGB(0, 0, 255));
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    OwnImage image;
    ASSERT_TRUE(image.LoadPicture_ByHandle(emf));  // the picture object owns the metafile now
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcEnhMetafile);
    EXPECT_EQ(image.Alpha(), cAlphaImage::alphaBinary);
    // (2, 2) lies in the painted left half, so it is opaque blue. Three pixels in from the right
    // edge is unpainted and reads 0, which is why the alpha is binary.
    EXPECT_EQ(PixelAt(image, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(image, image.Width() - 3, 2), 0u);
}

TEST(BmpReader, HimetricToPixelsAtTheScreensResolution)
{
    HDC screen = GetDC(nullptr);
    // The screen DC's LOGPIXELSX gives the horizontal dots per inch the conversion uses.
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 2540 hundredths of a millimetre is one inch, so the result must equal the screen's dots per
    // inch.
    EXPECT_EQ(cBMPparser::HimetricToPixels(2540, true), dpi);
    EXPECT_EQ(cBMPparser::HimetricToPixels(0, true), 0);
    // value x 1440 must stay a signed 32-bit number: 1,491,308 is the last that does.
    EXPECT_NO_THROW(cBMPparser::HimetricToPixels(1491308, true));
    // 1,491,309 × 1440 = 2,147,484,960 exceeds 2,147,483,647, while 1,491,308 × 1440 =
    // 2,147,483,520 fits. The negative value passes the signed minimum in the same way.
    EXPECT_THROW(cBMPparser::HimetricToPixels(1491309, true), std::overflow_error);
    EXPECT_THROW(cBMPparser::HimetricToPixels(-1491309, false), std::overflow_error);
}

TEST(BmpReader, BitmapHandlesConvertUprightWhateverTheirRowOrder)
{
    for (int sign : {1, -1}) {
        BITMAPINFO bi{};
        // A 1 x 2, 32-bit DIB section. A positive height stores rows bottom-up, a negative height
        // top-down.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 2 * sign, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        uint32_t* px = static_cast<uint32_t*>(bits);
        px[0] = 0xFFFF0000u;  // first row in memory
        px[1] = 0xFF0000FFu;
        OwnImage image;
        ASSERT_TRUE(image.LoadPicture_ByHandle(dib));
        // Bottom-up, the first row in memory is the bottom row, y 1. Top-down, it is y 0. The
        // loader must place it there in either case.
        EXPECT_EQ(PixelAt(image, 0, sign > 0 ? 1 : 0), 0xFFFF0000u) << "height " << 2 * sign;
        DeleteObject(dib);
    }
    // A device-dependent bitmap of the screen's depth comes out opaque.
    HDC screen = GetDC(nullptr);
    // A bitmap compatible with the screen carries no alpha channel, so the loaded pixel must come
    // out with alpha 255.
    HBITMAP ddb = CreateCompatibleBitmap(screen, 3, 3);
    ReleaseDC(nullptr, screen);
    OwnImage image;
    ASSERT_TRUE(image.LoadPicture_ByHandle(ddb));
    EXPECT_EQ(image.Width(), 3);
    EXPECT_EQ(PixelAt(image, 1, 1) >> 24, 255u);
    DeleteObject(ddb);
}

TEST(BmpWriter, OpaqueImagesSaveAsTwentyFourBits)
{
    OwnImage image;
    ASSERT_TRUE(image.InitializeDIB(5, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            SetPixelAt(image, x, y, 0xFF000000u | static_cast<uint32_t>(x * 40 + y));
    // Marking the image opaque lets the writer drop the alpha byte, even though the true below
    // allows 32 bits.
    image.SetAlpha(cAlphaImage::alphaOpaque);
    Bytes out;
    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, L"", out, true, 0));
    // Five 24-bit pixels take 15 bytes, padded to 16. Two rows make 32, plus the 54 header bytes
    // gives 86. Offset 2 holds the size's low byte, and offset 10 holds where the pixels start.
    ASSERT_EQ(out.size(), 86u);
    EXPECT_EQ(out[28], 24);
    EXPECT_EQ(out[2], 86);
    EXPECT_EQ(out[10], 54);
    OwnImage back;
    // Reading the output back and comparing a row checks that the 24-bit rows went out in the
    // right order.
    ASSERT_TRUE(back.LoadPicture_Stream(out));
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(PixelAt(back, x, 1), PixelAt(image, x, 1));
}

TEST(BmpWriter, AllAlphaZeroImagesKeepTheirColours)
{
    // GDI drawing leaves every alpha byte 0: such an image counts as opaque and saves the
    // colours it holds, in either form, never the fill colour.
    OwnImage image;
    ASSERT_TRUE(image.InitializeDIB(3, 1));
    // Every top byte is 0, so the alpha is all zero, as GDI leaves it.
    const uint32_t colours[3] = {0x00123456u, 0x00FF0000u, 0x000000FFu};
    for (int x = 0; x < 3; ++x)
        SetPixelAt(image, x, 0, colours[x]);
    for (bool keep32 : {false, true}) {
        Bytes out;
        // If the writer treated these pixels as transparent, the green fill colour would show up
        // in place of every pixel.
        ASSERT_TRUE(cBMPparser().SaveAsBMP(image, L"", out, keep32, RGB(0, 255, 0)));
        EXPECT_EQ(out[28], 24) << "keep32 " << keep32;
        for (int x = 0; x < 3; ++x) {
            // Each pixel is three bytes after the 54-byte header, so all three fit in the first
            // row.
            const uint8_t* p = out.data() + 54 + 3 * x;
            EXPECT_EQ(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16), colours[x])
                << "pixel " << x << ", keep32 " << keep32;
        }
    }
}

TEST(BmpWriter, TransparencyIsFlattenedOrKept)
{
    OwnImage image;
    ASSERT_TRUE(image.InitializeDIB(2, 1));
    SetPixelAt(image, 0, 0, 0x80400000u);  // half-transparent red, premultiplied
    SetPixelAt(image, 1, 0, 0u);
    Bytes flat, kept;
    // Flattening onto blue: pixel 1 (bytes 57 to 59) is fully transparent and becomes the fill.
    // Pixel 0 keeps red 0x40 and gains blue 255 × (255 − 128) / 255 = 127.
    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, L"", flat, false, RGB(0, 0, 255)));
    EXPECT_EQ(flat[28], 24);
    EXPECT_EQ(flat[54 + 3], 255) << "the transparent pixel over blue: blue";
    EXPECT_EQ(flat[54 + 2], 0x40) << "red 0x40 + 0 (red of the fill)";
    EXPECT_EQ(flat[54 + 0], 127) << "blue 0 + 255 * 127 / 255";

    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, L"", kept, true, 0));
    EXPECT_EQ(kept[28], 32);
    // With 32 bits kept, each pixel is 4 bytes, so two pixels add 8 bytes after the header. The
    // first pixel is written unchanged, in B, G, R, A order.
    ASSERT_EQ(kept.size(), 54u + 8);
    EXPECT_EQ(Bytes(kept.begin() + 54, kept.begin() + 58), (Bytes{0, 0, 0x40, 0x80}));

    // The TempFile starts empty. The writer fills it by path, and this call's output vector goes
    // unchecked.
    TempFile file(Bytes{}, L"velmora-bmp-writer.bmp");
    Bytes unused;
    ASSERT_TRUE(cBMPparser().SaveAsBMP(image, file.path, unused, true, 0));
    OwnImage back;
    ASSERT_TRUE(back.LoadPicture_File(file.path));
    EXPECT_EQ(PixelAt(back, 0, 0), 0x80400000u);
    // A 32-bit file with alpha reads back as premultiplied with the same pixel, so the round trip
    // keeps the pixel unchanged.
    EXPECT_EQ(back.ImageType(), cAlphaImage::srcBitmapPremultiplied);
}
