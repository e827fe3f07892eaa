// Shared procedures: alpha classification, byte routines, search, files, libraries, OLE pictures,
// regions from alpha and flattening.
#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Px = std::array<uint8_t, 4>;  // B, G, R, A

// Views the pixel vector as px.size()/width rows of width*4 bytes; for example, 4 pixels at width
// 2 give 2 rows. The view points into px, so fixes made through it change px in place.
ArrayView ViewOf(std::vector<Px>& px, int width)
{
    ArrayView v;
    MapByteArray(v, 2, static_cast<int>(px.size()) / width, width * 4, px.data());
    return v;
}

// An image of one row from the top-left, alpha bytes given.
void FillImage(cAlphaImage& img, int width, int height, const std::vector<Px>& topDown)
{
    ASSERT_TRUE(img.InitializeDIB(width, height));
    // Source rows are listed from the top, but DIB memory is bottom-up, so source row y is copied
    // to memory row height-1-y.
    for (int y = 0; y < height; ++y)
        std::memcpy(img.BitsPointer() + static_cast<size_t>(height - 1 - y) * img.scanWidth(),
                    &topDown[static_cast<size_t>(y) * width], static_cast<size_t>(width) * 4);
}

std::vector<RECT> RegionRects(HRGN rgn)
{
    std::vector<RECT> rects;
    // The first call with no buffer returns the size the region data needs. The second fills the
    // buffer, and a size mismatch yields an empty list.
    const DWORD size = GetRegionData(rgn, 0, nullptr);
    std::vector<uint8_t> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (GetRegionData(rgn, size, data) != size)
        return rects;
    // The rectangles follow the header inside Buffer, and there are rdh.nCount of them.
    const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
    rects.assign(r, r + data->rdh.nCount);
    return rects;
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::wstring TempFolder()
{
    wchar_t buf[MAX_PATH];
    GetTempPathW(MAX_PATH, buf);
    // The folder name includes the process id, so concurrent test runs do not share files. If the
    // directory already exists, CreateDirectoryW fails and that failure is ignored.
    std::wstring dir = std::wstring(buf) + L"velmora_core_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

} // namespace

TEST(CheckAlphaChannel, ClassifiesAndFixesBlocks)
{
    // Each case gives input pixels, a starting type (-1 skips the scan), the expected type and
    // kind, and the pixels expected after fixing. In these cases type 1 means the fourth byte is
    // unused or fully opaque, 6 means straight alpha and 7 means premultiplied. Kind 0, 1 and 2
    // follow the case names: no transparency, only 0 and 255, and values in between.
    struct Case {
        const char* name;
        std::vector<Px> in;
        int typeIn;
        int type, kind;
        std::vector<Px> fixed;
    } cases[] = {
        {"unused fourth byte", {{10, 20, 30, 0}, {1, 2, 3, 0}}, 0, 1, 0, {{10, 20, 30, 255}, {1, 2, 3, 255}}},
        {"all opaque", {{10, 20, 30, 255}, {0, 0, 0, 255}}, 0, 1, 0, {{10, 20, 30, 255}, {0, 0, 0, 255}}},
        {"straight partial", {{200, 10, 10, 128}, {5, 5, 5, 255}}, 0, 6, 2, {{100, 5, 5, 128}, {5, 5, 5, 255}}},
        {"binary premultiplied", {{0, 0, 0, 0}, {9, 9, 9, 255}}, 0, 7, 1, {{0, 0, 0, 0}, {9, 9, 9, 255}}},
        {"partial premultiplied", {{0, 0, 0, 0}, {50, 60, 64, 64}}, 0, 7, 2, {{0, 0, 0, 0}, {50, 60, 64, 64}}},
        {"tinted then opaque", {{7, 7, 7, 0}, {9, 9, 9, 255}}, 0, 6, 1, {{0, 0, 0, 0}, {9, 9, 9, 255}}},
        {"tinted then partial", {{7, 7, 7, 0}, {9, 9, 9, 100}}, 0, 6, 2, {{0, 0, 0, 0}, {3, 3, 3, 100}}},
        {"partial after the proof", {{7, 7, 7, 0}, {9, 9, 9, 255}, {1, 1, 1, 10}, {0, 0, 0, 255}}, 0, 6, 2,
         {{0, 0, 0, 0}, {9, 9, 9, 255}, {0, 0, 0, 10}, {0, 0, 0, 255}}},
        {"scan skipped", {{7, 7, 7, 0}, {9, 9, 9, 100}}, -1, 1, 0, {{7, 7, 7, 255}, {9, 9, 9, 255}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs both ways: without fixing the bytes must stay exactly as they were, and
        // with fixing they must match the fixed list.
        for (bool fix : {false, true}) {
            std::vector<Px> px = c.in;
            ArrayView v = ViewOf(px, 2);
            // Kind starts at -5 so that a call that never sets it fails the check.
            int kind = -5, type = c.typeIn;
            CheckAlphaChannel(v, fix, kind, type);
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(kind, c.kind);
            EXPECT_EQ(px, fix ? c.fixed : c.in);
        }
    }
}

TEST(CheckAlphaChannel, StraightBlockIsFixedBeyondWhereTheScanStopped)
{
    // The proof comes in the first pixel; every later row must still be premultiplied.
    std::vector<Px> px = {{255, 0, 0, 128}, {0, 0, 0, 0}, {255, 255, 255, 255}, {200, 200, 200, 51}};
    ArrayView v = ViewOf(px, 2);
    int kind = 0, type = 0;
    CheckAlphaChannel(v, true, kind, type);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(kind, 2);
    // The last pixel is fixed even though the scan stopped earlier: 200*51/255 = 40. The first
    // pixel's 255*128/255 gives 128.
    EXPECT_EQ(px[3], (Px{40, 40, 40, 51}));
    EXPECT_EQ(px[0], (Px{128, 0, 0, 128}));
}

TEST(ByteRoutines, ScanLineBytesPadsToFourBytes)
{
    // The bytes are bits*width rounded up to a multiple of 32 bits. For example, 24 x 5 is 120
    // bits, or 15 bytes, padded to 16, and 1 x 33 is 33 bits, padded to 64 bits, or 8 bytes.
    struct Case { uint8_t bits; int width; int bytes; } cases[] = {
        {24, 5, 16}, {1, 33, 8}, {32, 3, 12}, {8, 1, 4}, {4, 0, 0}, {1, 1, 4}};
    for (auto& c : cases)
        EXPECT_EQ(ScanLineBytes(c.bits, c.width), c.bytes) << int(c.bits) << " x " << c.width;
    // 32 * 0x7FFFFFFF bits cannot be represented, so the call throws rather than returning a
    // wrapped value.
    EXPECT_THROW(ScanLineBytes(32, 0x7FFFFFFF), std::overflow_error);
}

TEST(ByteRoutines, SwapsReverseByteOrder)
{
    EXPECT_EQ(SwapLongBytes(0x04030201), 0x01020304);
    EXPECT_EQ(static_cast<uint32_t>(SwapLongBytes(0x000000FF)), 0xFF000000u);
    // The top bit moves to the lowest byte without sign extension, so the result is positive.
    EXPECT_EQ(SwapLongBytes(static_cast<int32_t>(0x80000001u)), 0x01000080);
    EXPECT_EQ(SwapIntegerBytes(0x1234), 0x3412);
    const uint8_t bytes[] = {1, 2, 3, 4};
    // ReadLongAt reads the bytes as little-endian: the first byte becomes the lowest.
    EXPECT_EQ(ReadLongAt(bytes), 0x04030201);
}

TEST(SortedLongSearch, FindsOrGivesTheInsertionIndex)
{
    // The list is 1-based with a count of 3. A miss returns the index where the value would be
    // inserted; for example, 6 falls between 5 and 9, giving 3.
    const int32_t list[] = {0 /* index 0 unused */, 2, 5, 9};
    struct Case { int32_t value; int32_t index; bool notFound; } cases[] = {
        {5, 2, false}, {6, 3, true}, {10, 4, true}, {1, 1, true}, {2, 1, false}, {9, 3, false}, {3, 2, true}};
    for (auto& c : cases) {
        // The flag starts as the opposite of the expected result, which proves the search always
        // writes it.
        bool notFound = !c.notFound;
        EXPECT_EQ(SortedLongSearch(list, c.value, 3, notFound), c.index) << c.value;
        EXPECT_EQ(notFound, c.notFound) << c.value;
    }
    bool notFound = false;
    // With an empty list, every value would be inserted at index 1.
    EXPECT_EQ(SortedLongSearch(list, 4, 0, notFound), 1);
    EXPECT_TRUE(notFound);
}

TEST(GrayScaleWeights, UnknownFormulasGiveTheDefault)
{
    float r, g, b;
    // An unrecognised formula number falls back to the weights 0.299, 0.587 and 0.114.
    GrayScaleWeights(42, r, g, b);
    EXPECT_FLOAT_EQ(r, 0.299f);
    EXPECT_FLOAT_EQ(g, 0.587f);
    EXPECT_FLOAT_EQ(b, 0.114f);
    GrayScaleWeights(-1, r, g, b);
    EXPECT_FLOAT_EQ(r + g + b, 3.0f);
}

TEST(Files, WritingOverAHiddenFileKeepsItHidden)
{
    const std::wstring name = TempFolder() + L"\\hidden.bin";
    for (bool wide : {true, false}) {
        // The first open creates the file so it can be marked hidden; both the wide and the narrow
        // path are then exercised.
        CloseHandle(OpenFileHandle(name, false, wide));
        ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));
        HANDLE h = OpenFileHandle(name, false, wide);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(h, "abc", 3, &written, nullptr);
        CloseHandle(h);
        EXPECT_TRUE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN);
        FileHandlePtr reader(OpenFileHandle(name, true, wide));
        ASSERT_NE(reader.get(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileSize(reader.get(), nullptr), 3u);
        // The read handle is closed before removal, because an open handle could keep the file
        // from being deleted.
        reader.reset();
        EXPECT_TRUE(PathExists(name, wide));
        EXPECT_TRUE(RemoveFile(name, wide));
        EXPECT_FALSE(PathExists(name, wide));
    }
}

TEST(Files, MissingFilesFailCleanly)
{
    const std::wstring name = TempFolder() + L"\\missing.bin";
    EXPECT_EQ(OpenFileHandle(name, true), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(RemoveFile(name));
    EXPECT_FALSE(PathExists(name));
    // PathExists is true for a directory as well as for a file.
    EXPECT_TRUE(PathExists(TempFolder()));  // folders count
}

TEST(Files, ReadOnlyFileIsRemoved)
{
    const std::wstring name = TempFolder() + L"\\readonly.bin";
    CloseHandle(OpenFileHandle(name, false));
    // DeleteFileW alone refuses a read-only file, yet RemoveFile must still succeed.
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(RemoveFile(name));
    EXPECT_FALSE(PathExists(name));
}

TEST(OlePictures, BytesAndHandlesBecomePictures)
{
    // A 1 x 1 24-bit BMP file built here.
    std::vector<uint8_t> bmp(58, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[2] = 58;
    bmp[10] = 54;
    bmp[14] = 40;
    bmp[18] = 1;
    bmp[22] = 1;
    bmp[26] = 1;
    bmp[28] = 24;
    bmp[54] = 0xFF;  // blue
    // The BMP is copied to offset 2 of a buffer filled with 0xAA, so BytesToPicture must honour
    // its start offset and length.
    std::vector<uint8_t> padded(bmp.size() + 2, 0xAA);
    std::copy(bmp.begin(), bmp.end(), padded.begin() + 2);
    // OLE picture creation needs COM. The inner scope releases every PicturePtr before
    // CoUninitialize.
    CoInitialize(nullptr);
    {
        PicturePtr pic = BytesToPicture(padded, 2, bmp.size());
        ASSERT_NE(pic, nullptr);
        SHORT type = 0;
        pic->get_Type(&type);
        EXPECT_EQ(type, PICTYPE_BITMAP);
        // Starting at offset 3 with the full length asks for one byte past the buffer, so no
        // picture is made.
        EXPECT_EQ(BytesToPicture(padded, 3, bmp.size()), nullptr);  // runs past the end
        EXPECT_EQ(BytesToPicture(std::vector<uint8_t>(16, 0x11), 0, 16), nullptr);

        HBITMAP hbm = CreateBitmap(2, 2, 1, 32, nullptr);
        // The picture takes ownership of the bitmap, so releasing it below deletes hbm.
        PicturePtr owner = HandleToPicture(hbm, PICTYPE_BITMAP);
        ASSERT_NE(owner, nullptr);
        OLE_HANDLE held = 0;
        owner->get_Handle(&held);
        EXPECT_EQ(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(held)), hbm);
        owner.reset();
        EXPECT_EQ(GetObjectType(hbm), 0u);  // the picture owned the bitmap
    }
    CoUninitialize();
}

TEST(Regions, StylesOnARowWithAGap)
{
    cAlphaImage img;
    // The transparent pixel at x = 1 splits the row into the runs [0,1) and [2,4).
    FillImage(img, 4, 1, {{1, 1, 1, 255}, {0, 0, 0, 0}, {2, 2, 2, 255}, {3, 3, 3, 255}});
    img.SetAlpha(cAlphaImage::alphaBinary);
    // Styles 0 and 1 both give the bounding box of the visible pixels, style 2 gives one rectangle
    // per run, and style 3 gives no region at all.
    struct Case { int style; std::vector<RECT> rects; } cases[] = {
        {0, {{0, 0, 4, 1}}}, {1, {{0, 0, 4, 1}}}, {2, {{0, 0, 1, 1}, {2, 0, 4, 1}}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.style);
        HRGN rgn = RegionFromAlpha(img, c.style);
        ASSERT_NE(rgn, nullptr);
        auto rects = RegionRects(rgn);
        ASSERT_EQ(rects.size(), c.rects.size());
        for (size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(SameRect(rects[i], c.rects[i]));
        DeleteObject(rgn);
    }
    EXPECT_EQ(RegionFromAlpha(img, 3), nullptr);
}

TEST(Regions, RowsAreCountedFromTheTop)
{
    // 3 x 3: only the top-right pixel and the middle-left pixel are visible.
    cAlphaImage img;
    const Px o{0, 0, 0, 0}, v{5, 5, 5, 255};
    // The visible pixels are at (2,0) and (0,1), so the bounding box spans x 0..3 and the top two
    // rows, even though the memory is stored bottom-up.
    FillImage(img, 3, 3, {o, o, v, v, o, o, o, o, o});
    img.SetAlpha(cAlphaImage::alphaBinary);
    HRGN box = RegionFromAlpha(img, 0);
    auto rects = RegionRects(box);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(SameRect(rects[0], RECT{0, 0, 3, 2}));
    DeleteObject(box);
    HRGN runs = RegionFromAlpha(img, 2);
    EXPECT_TRUE(PtInRegion(runs, 2, 0));
    EXPECT_TRUE(PtInRegion(runs, 0, 1));
    EXPECT_FALSE(PtInRegion(runs, 0, 0));
    EXPECT_FALSE(PtInRegion(runs, 2, 2));
    DeleteObject(runs);
}

TEST(Regions, OpaqueBlankAndSingleColumnImages)
{
    cAlphaImage img;
    // All alpha bytes are 0, so nothing is visible and every style returns null.
    ASSERT_TRUE(img.InitializeDIB(5, 4));  // blank: all bytes 0, alpha kind 1
    for (int style : {0, 1, 2})
        EXPECT_EQ(RegionFromAlpha(img, style), nullptr) << style;
    img.SetAlpha(cAlphaImage::alphaOpaque);
    // An opaque picture gives the full rectangle whatever its alpha bytes, including for style 7.
    for (int style : {0, 1, 2, 7}) {
        HRGN rgn = RegionFromAlpha(img, style);
        auto rects = RegionRects(rgn);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_TRUE(SameRect(rects[0], RECT{0, 0, 5, 4}));
        DeleteObject(rgn);
    }
    img.SetAlpha(cAlphaImage::alphaBinary);
    // All four memory rows are set, so the bottom-up order does not matter: the region is the
    // single column x 2..3.
    for (int y = 0; y < 4; ++y)
        img.BitsPointer()[y * img.scanWidth() + 4 * 2 + 3] = 255;
    HRGN column = RegionFromAlpha(img, 0);
    auto rects = RegionRects(column);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_TRUE(SameRect(rects[0], RECT{2, 0, 3, 4}));
    DeleteObject(column);
}

TEST(Regions, ChunkedBuilderJoinsManyRectangles)
{
    // A checker of single pixels on 100 x 90: 4500 rectangles.
    const int w = 100, h = 90;
    // Entries 0 and 1 stay zeroed and the rectangles start at index 2. Each row holds 50 pixels,
    // giving 4500 rectangles, so the last index is 4501.
    std::vector<RECT> list(2);
    for (int y = 0; y < h; ++y)
        for (int x = (y & 1); x < w; x += 2)
            list.push_back(RECT{x, y, x + 1, y + 1});
    const int last = static_cast<int>(list.size()) - 1;
    HRGN chunked = RegionFromRectChunks(list, last, 0, w);
    ASSERT_NE(chunked, nullptr);
    HRGN expected = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = (y & 1); x < w; x += 2) {
            HRGN one = CreateRectRgn(x, y, x + 1, y + 1);
            CombineRgn(expected, expected, one, RGN_OR);
            DeleteObject(one);
        }
    EXPECT_TRUE(EqualRgn(chunked, expected));
    DeleteObject(chunked);
    DeleteObject(expected);
    // With a last index of 1, no rectangles are given, so no region is built.
    EXPECT_EQ(RegionFromRectChunks(list, 1, 0, w), nullptr);
}

TEST(Regions, LargeRunImageGivesTheFullRegion)
{
    cAlphaImage img;
    ASSERT_TRUE(img.InitializeDIB(64, 64));
    img.SetAlpha(cAlphaImage::alphaBinary);
    for (int y = 0; y < 64; ++y)
        for (int x = (y & 1); x < 64; x += 2)
            img.BitsPointer()[(63 - y) * img.scanWidth() + 4 * x + 3] = 255;
    HRGN rgn = RegionFromAlpha(img, 2);
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));
    EXPECT_FALSE(PtInRegion(rgn, 1, 0));
    EXPECT_TRUE(PtInRegion(rgn, 1, 1));
    EXPECT_TRUE(PtInRegion(rgn, 63, 63));
    EXPECT_TRUE(PtInRegion(rgn, 62, 62));
    DeleteObject(rgn);
}

TEST(Flatten, ComposesOverTheBackground)
{
    cAlphaImage img;
    // opaque, transparent (tinted bytes are ignored), half transparent premultiplied.
    FillImage(img, 3, 1, {{10, 20, 30, 255}, {9, 9, 9, 0}, {64, 0, 32, 128}});
    // A COLORREF keeps red in its low byte, which appears as the third byte in BGRA order.
    const COLORREF red = 0x0000FF;
    std::vector<uint8_t> out32, out24;
    FlattenToBackground(img, red, out32, false);
    // The premultiplied pixel adds the background scaled by (255-128)/255: red 32 + 255*127/255 =
    // 159, and blue stays 64. Each 32-bit output pixel gets alpha 255.
    EXPECT_EQ(out32, (std::vector<uint8_t>{10, 20, 30, 255, 0, 0, 255, 255, 64, 0, 32 + 127, 255}));
    FlattenToBackground(img, red, out24, true);
    // The 24-bit output has 3 pixels of 3 bytes, which is 9 bytes padded to 12 with zeros.
    EXPECT_EQ(out24, (std::vector<uint8_t>{10, 20, 30, 0, 0, 255, 64, 0, 32 + 127, 0, 0, 0}));
}

TEST(Flatten, RowsKeepMemoryOrderAndPadding)
{
    cAlphaImage img;
    FillImage(img, 1, 2, {{1, 2, 3, 255}, {4, 5, 6, 255}});  // top, bottom
    std::vector<uint8_t> out;
    FlattenToBackground(img, 0, out, true);
    // The output keeps memory order, bottom row first, and pads each 3-byte row to 4 bytes.
    EXPECT_EQ(out, (std::vector<uint8_t>{4, 5, 6, 0, 1, 2, 3, 0}));
}

TEST(Views, MapDIBPixelsFollowsThePicture)
{
    cAlphaImage img;
    ArrayView v;
    MapDIBPixels(v, &img);
    EXPECT_FALSE(v.IsAttached());
    ASSERT_TRUE(img.InitializeDIB(3, 2));
    MapDIBPixels(v, &img);
    EXPECT_EQ(v.data, img.BitsPointer());
    // count1 is the bytes per row (3 * 4 = 12) and count2 is the number of rows, so Row(1) begins
    // 12 bytes in.
    EXPECT_EQ(v.count1, 12);
    EXPECT_EQ(v.count2, 2);
    EXPECT_EQ(v.Row(1), img.BitsPointer() + 12);
    // Passing null with true detaches the view.
    MapDIBPixels(v, nullptr, true);
    EXPECT_FALSE(v.IsAttached());
    MapLongArray(v, 1, 6, 0, img.BitsPointer());
    // Six 4-byte values give 24 bytes.
    EXPECT_EQ(v.ByteCount(), 24u);
}
