// GDI+ loading and saving: PNG and JPEG into byte arrays and files, decoding back, refusals.
#include "ImageTestSupport.h"

#include <cstring>
#include <fstream>

using namespace imagingtest;

namespace {

std::unique_ptr<cAlphaImage> Picture()
{
    // A 6 x 4 opaque gradient with one fully transparent pixel and one premultiplied pixel at
    // alpha 100, so saving has to carry partial alpha.
    auto img = NewImage(6, 4, {0, 0, 0, 0});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            Put(*img, x, y, {x * 40, y * 60, 255, 255});
    Put(*img, 5, 3, {0, 0, 0, 0});
    Put(*img, 4, 3, {0, 0, 100, 100});
    img->SetAlpha(cAlphaImage::alphaPartial);
    return img;
}

std::wstring TempFile(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The temp path from GetTempPathW ends with a backslash, so the name is appended directly.
    return std::wstring(folder) + name;
}

const uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
const uint8_t kPngEnd[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

TEST(GdiplusSave, PngIntoBytesIsExactlyTheFileAndDecodesBack)
{
    auto img = Picture();
    cGDIPlus gdiplus;
    // Pre-filled bytes show that saving replaces the array rather than appending to it.
    std::vector<uint8_t> bytes{7, 7, 7};
    ASSERT_TRUE(gdiplus.SaveToPNG(L"", bytes, *img));
    ASSERT_GT(bytes.size(), sizeof(kPngSignature) + sizeof(kPngEnd));
    EXPECT_EQ(0, std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)));
    // The array ends with the file: no unused tail of the stream's memory follows IEND.
    EXPECT_EQ(0, std::memcmp(bytes.data() + bytes.size() - sizeof(kPngEnd), kPngEnd, sizeof(kPngEnd)));

    cAlphaImage back;
    cGDIPlus loader;
    // An empty file name makes the loader decode the byte array. A difference of up to 1 allows
    // for rounding when premultiplied alpha makes the round trip.
    ASSERT_TRUE(loader.LoadPictureGDIplus(L"", bytes, back, 0));
    EXPECT_EQ(back.ImageType(), cAlphaImage::srcPNG);
    EXPECT_EQ(back.Alpha(), cAlphaImage::alphaPartial);
    ASSERT_EQ(back.Width(), 6);
    ASSERT_EQ(back.Height(), 4);
    EXPECT_LE(MaxDifference(*img, back, true), 1);
}

TEST(GdiplusSave, PngAndJpegFilesLoadBack)
{
    auto img = Picture();
    cGDIPlus gdiplus;
    std::vector<uint8_t> unused;
    const std::wstring png = TempFile(L"velmora_draw_gdiplus.png");
    const std::wstring jpg = TempFile(L"velmora_draw_gdiplus.jpg");
    ASSERT_TRUE(gdiplus.SaveToPNG(png, unused, *img));
    ASSERT_TRUE(gdiplus.SaveToJPG(jpg, unused, *img, 100));
    // When a file name is given, the byte array is left untouched.
    EXPECT_TRUE(unused.empty());

    cAlphaImage fromPng, fromJpg;
    cGDIPlus loader;
    ASSERT_TRUE(loader.LoadPictureGDIplus(png, std::vector<uint8_t>{}, fromPng, 0));
    EXPECT_LE(MaxDifference(*img, fromPng, true), 1);
    ASSERT_TRUE(loader.LoadPictureGDIplus(jpg, std::vector<uint8_t>{}, fromJpg, 0));
    EXPECT_EQ(fromJpg.Width(), 6);
    // JPEG carries no alpha, so the loaded picture is reported as opaque.
    EXPECT_EQ(fromJpg.Alpha(), cAlphaImage::alphaOpaque);
    DeleteFileW(png.c_str());
    DeleteFileW(jpg.c_str());
}

TEST(GdiplusSave, JpegFlattensTransparencyOverTheFillColour)
{
    // Transparent but for one corner (a block with no alpha at all counts as opaque).
    auto img = NewImage(16, 16, {0, 0, 0, 0});
    Put(*img, 0, 0, {0, 0, 255, 255});
    cGDIPlus gdiplus;
    std::vector<uint8_t> bytes;
    // The transparent area is composed over the blue fill colour. The thresholds below allow for
    // JPEG loss.
    ASSERT_TRUE(gdiplus.SaveToJPG(L"", bytes, *img, 90, RGB(0, 0, 255)));
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
    EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
    cAlphaImage back;
    ASSERT_TRUE(gdiplus.LoadPictureGDIplus(L"", bytes, back, 0));
    const Px centre = Get(back, 8, 8);
    EXPECT_GT(centre.b, 230);
    EXPECT_LT(centre.r, 25);
    EXPECT_EQ(centre.a, 255);
    // The picture itself keeps its transparency.
    EXPECT_EQ(Get(*img, 8, 8), (Px{0, 0, 0, 0}));
}

TEST(GdiplusSave, RefusesAnEmptyImage)
{
    cAlphaImage empty;
    cGDIPlus gdiplus;
    // On refusal, the existing bytes must stay as they were.
    std::vector<uint8_t> bytes{1};
    EXPECT_FALSE(gdiplus.SaveToPNG(L"", bytes, empty));
    EXPECT_FALSE(gdiplus.SaveToJPG(L"", bytes, empty));
    EXPECT_EQ(bytes, std::vector<uint8_t>{1});
}

TEST(GdiplusLoad, UndecodableBytesLeaveTheHostAsItWas)
{
    // None of the three failed loads (junk bytes, empty input with no file, a missing file) may
    // replace the host's picture; it is compared with a fresh copy.
    auto host = Picture();
    cGDIPlus gdiplus;
    const std::vector<uint8_t> junk(64, 0x5A);
    EXPECT_FALSE(gdiplus.LoadPictureGDIplus(L"", junk, *host, 0));
    EXPECT_FALSE(gdiplus.LoadPictureGDIplus(L"", std::vector<uint8_t>{}, *host, 0));
    EXPECT_FALSE(gdiplus.LoadPictureGDIplus(TempFile(L"velmora_no_such_file.png"),
                                            std::vector<uint8_t>{}, *host, 0));
    ASSERT_EQ(host->Width(), 6);
    EXPECT_EQ(MaxDifference(*host, *Picture(), true), 0);
}

TEST(GdiplusLoad, ReadsAFormatOnlyGdiplusKnows)
{
    // A BMP of 2 x 1 pixels, 24 bits, bottom-up: blue then red.
    const std::vector<uint8_t> bmp = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 8, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        255, 0, 0, 0, 0, 255, 0, 0};
    cAlphaImage host;
    cGDIPlus gdiplus;
    // The caller supplies its own token and ends it after the load.
    ULONG_PTR token = host.CreateGDIplusToken();
    ASSERT_NE(token, 0u);
    ASSERT_TRUE(gdiplus.LoadPictureGDIplus(L"", bmp, host, token));
    EXPECT_EQ(Get(host, 0, 0), (Px{255, 0, 0, 255}));
    EXPECT_EQ(Get(host, 1, 0), (Px{0, 0, 255, 255}));
    EXPECT_EQ(host.Alpha(), cAlphaImage::alphaOpaque);
    EXPECT_EQ(host.ImageType(), cAlphaImage::srcPNG);
    host.DestroyGDIplusToken(token);
}

} // namespace
