// The PNG writer's save flow and chunk output: the framing bytes, the chunk order, byte-array and
// file mode, and saves that fail without costing the file that was there.
#include "ImageTestSupport.h"

#include "imaging/formats/cPNGparser.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace imagingtest;

namespace {

// Makes a folder under the user's temp path, named after the process id so that test processes
// running at once get different folders. A failed CreateDirectoryW, for instance when the folder
// already exists, is ignored and the same path is still returned.
std::wstring TempFolder()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // GetTempPathW gives a path that already ends in a backslash, so the name is appended
    // directly.
    std::wstring folder = std::wstring(base) + L"pngw_save_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::vector<uint8_t> ReadFile(const std::wstring& name)
{
    // If the file does not exist, the stream fails and the iterator range is empty, so a missing
    // file reads back as an empty vector.
    std::ifstream f(name.c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteFile(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    // trunc makes the file hold only these bytes, and binary mode keeps byte values such as 10 or
    // 13 from being translated.
    std::ofstream f(name.c_str(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Names in the folder, so a test sees any temporary file left behind.
std::vector<std::wstring> Listing(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    // The order of the names is whatever FindFirstFileW and FindNextFileW return, so a test
    // comparing more than one name sorts the list first.
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring n = fd.cFileName;
        // The "." and ".." entries are skipped, so an empty folder gives an empty list, just like
        // a folder that cannot be opened.
        if (n != L"." && n != L"..")
            names.push_back(n);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

// Each test gets its own folder, a fresh writer and a 3 by 2 opaque image with six different
// colours, which the first test expects to be written as a palette image.
class PngSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = TempFolder();
        Fill(image, 3, 2, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                           {10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}}, cAlphaImage::alphaOpaque);
    }
    void TearDown() override
    {
        // Tests leave read-only and hidden files behind. Resetting the attributes lets DeleteFileW
        // remove them, and RemoveDirectoryW then succeeds only on an empty folder.
        for (const std::wstring& n : Listing(folder)) {
            SetFileAttributesW((folder + L"\\" + n).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW((folder + L"\\" + n).c_str());
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder;
    cAlphaImage image;
    cPNGwriter writer;
};

TEST_F(PngSave, ByteArrayHasExactSignatureHeaderAndEnd)
{
    std::vector<uint8_t> png = SaveToBytes(writer, image);
    // 33 bytes are the 8-byte signature plus a 25-byte IHDR chunk (length, type, 13 data bytes,
    // CRC), and 12 bytes are an empty IEND chunk.
    ASSERT_GE(png.size(), 33u + 12u);
    // Covers the signature, IHDR length 13 and type, width 3 and height 2 in big-endian order, bit
    // depth 8, colour type 3 (palette), and zero for compression, filter and interlace. The IHDR
    // CRC after these bytes is not compared.
    const std::vector<uint8_t> head = {137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                       0, 0, 0, 3, 0, 0, 0, 2, 8, 3, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + head.size()), head);
    // An empty IEND chunk: zero length, the type, and the one CRC that an empty IEND can have.
    const std::vector<uint8_t> tail = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_EQ(std::vector<uint8_t>(png.end() - 12, png.end()), tail);
    // An opaque palette image with no properties set gets no tRNS or text chunks, and its pixel
    // data fits in a single IDAT.
    EXPECT_EQ(Types(Chunks(png)), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
}

TEST_F(PngSave, ByteArrayIsReplacedAndRepeatedSavesAreIdentical)
{
    std::vector<uint8_t> first = {1, 2, 3, 4, 5};
    // An empty name selects byte-array mode. The five bytes already in the array are replaced, not
    // appended to, so the first byte becomes the signature's 137.
    ASSERT_TRUE(writer.SaveAsPNG(image, L"", first));
    EXPECT_EQ(first[0], 137);
    std::vector<uint8_t> second;
    ASSERT_TRUE(writer.SaveAsPNG(image, L"", second));
    // Saving the same image a second time, into an empty vector, must produce the same bytes.
    EXPECT_EQ(first, second);
}

TEST_F(PngSave, EveryChunkInItsPlace)
{
    // Five colours, one of them half transparent: a palette with tRNS, and every property.
    Fill(image, 5, 1, {{255, 0, 0, 255}, {0, 128, 0, 128}, {0, 0, 255, 255}, {9, 9, 9, 255}, {1, 2, 3, 255}},
         cAlphaImage::alphaPartial);
    // The fields that are not set, such as the day of the week and the milliseconds, stay zero.
    SYSTEMTIME t{};
    t.wYear = 2024, t.wMonth = 5, t.wDay = 6, t.wHour = 7, t.wMinute = 8, t.wSecond = 9;
    // The properties are set in a mixed order, so the expected output shows that the writer
    // follows its own order and not the order of the calls.
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngComment, std::wstring(L"last standard")));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"zeta"), L"Zeta key"));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"alpha"), L"Alpha key"));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngDescription, std::wstring(L"d")));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngAuthor, std::wstring(L"a")));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngTitle, std::wstring(L"Hello")));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngTime, t));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, 0x0000FF));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngSource, std::wstring(L"s")));

    // Title and Author come before PLTE, and bKGD and tRNS come between PLTE and IDAT. tIME comes
    // after IDAT, followed by the other text chunks.
    std::vector<Chunk> chunks = Chunks(SaveToBytes(writer, image));
    EXPECT_EQ(Types(chunks), (std::vector<std::string>{"IHDR", "tEXt", "tEXt", "PLTE", "bKGD", "tRNS", "IDAT", "tIME",
                                                       "tEXt", "tEXt", "tEXt", "tEXt", "tEXt", "IEND"}));
    std::vector<std::string> keywords;
    for (const Chunk& c : chunks)
        if (c.type == "tEXt")
            keywords.emplace_back(reinterpret_cast<const char*>(c.data.data()));
    // The standard keywords come first in a fixed order, then the custom keys in the order they
    // were set: Zeta before Alpha, not sorted.
    EXPECT_EQ(keywords, (std::vector<std::string>{"Title", "Author", "Description", "Source", "Comment",
                                                  "Zeta key", "Alpha key"}));
    // Keyword, one zero byte, then the text with no terminator after it.
    EXPECT_EQ(chunks[1].data, (std::vector<uint8_t>{'T', 'i', 't', 'l', 'e', 0, 'H', 'e', 'l', 'l', 'o'}));
}

TEST_F(PngSave, OwnReaderGetsBackThePixels)
{
    // One image per colour type the analysis chooses: palette, palette with alpha, grey, grey
    // with a key, RGB, RGB with a key, RGBA.
    auto ramp = [](int n, uint8_t (*alpha)(int)) {
        std::vector<Pixel> p;
        for (int i = 0; i < n; ++i) {
            uint8_t a = alpha(i);
            p.push_back({static_cast<uint8_t>((i * 7) % 256 * a / 255), static_cast<uint8_t>((i / 3) % 256 * a / 255),
                         static_cast<uint8_t>((i * 13) % 256 * a / 255), a});
        }
        return p;
    };
    // Grey values i*9 reach 234 at i = 26. With clear set, every fifth pixel is transparent black,
    // which gives binary alpha.
    auto grey = [](int n, bool clear) {
        std::vector<Pixel> p;
        for (int i = 0; i < n; ++i) {
            uint8_t v = static_cast<uint8_t>(i * 9);
            p.push_back(clear && i % 5 == 0 ? Pixel{0, 0, 0, 0} : Pixel{v, v, v, 255});
        }
        return p;
    };
    struct Case {
        int colorType;
        int width, height, alphaKind;
        std::vector<Pixel> pixels;
    } cases[] = {
        {3, 10, 10, cAlphaImage::alphaOpaque, ramp(100, [](int) -> uint8_t { return 255; })},
        {3, 10, 10, cAlphaImage::alphaPartial, ramp(100, [](int i) -> uint8_t { return i % 4 ? 255 : (i % 8 ? 0 : 90); })},
        {0, 9, 3, cAlphaImage::alphaOpaque, grey(27, false)},
        {0, 9, 3, cAlphaImage::alphaBinary, grey(27, true)},
        {2, 30, 20, cAlphaImage::alphaOpaque, ramp(600, [](int) -> uint8_t { return 255; })},
        {2, 30, 20, cAlphaImage::alphaBinary, ramp(600, [](int i) -> uint8_t { return i % 9 ? 255 : 0; })},
        {6, 30, 20, cAlphaImage::alphaPartial, ramp(600, [](int i) -> uint8_t { return static_cast<uint8_t>(i * 5); })},
    };
    // The colour type is the trace label, so a failure names the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colorType);
        cAlphaImage source;
        Fill(source, c.width, c.height, c.pixels, c.alphaKind);
        std::vector<uint8_t> png = SaveToBytes(writer, source);
        std::vector<Chunk> chunks = Chunks(png);
        ASSERT_FALSE(chunks.empty());
        // Byte 9 of the IHDR data is the colour type, which shows what the writer's analysis
        // chose.
        EXPECT_EQ(chunks[0].data[9], c.colorType);

        cAlphaImage back;
        back.SetGDIplusEnabled(false);
        ASSERT_TRUE(cPNGparser().LoadStream(png, back));
        ASSERT_EQ(back.Width(), c.width);
        ASSERT_EQ(back.Height(), c.height);
        for (int i = 0; i < c.width * c.height; ++i) {
            // The image is stored bottom-up in BGRA order, 4 bytes per pixel. For width 10, i = 23
            // is row 2 from the top, so in a 10-row image it is stored row 7, column 3.
            const uint8_t* got = back.BitsPointer() + static_cast<size_t>(c.height - 1 - i / c.width) * back.scanWidth() + 4 * (i % c.width);
            const Pixel& want = c.pixels[static_cast<size_t>(i)];
            // Alpha must come back exactly, while each colour may differ by 1, which allows for
            // rounding when premultiplied values are converted and back.
            ASSERT_EQ(got[3], want.a) << "pixel " << i;
            ASSERT_NEAR(got[2], want.r, 1) << "pixel " << i;
            ASSERT_NEAR(got[1], want.g, 1) << "pixel " << i;
            ASSERT_NEAR(got[0], want.b, 1) << "pixel " << i;
        }
    }
}

TEST_F(PngSave, NoPictureFailsAndCreatesNoFile)
{
    // A default-constructed image holds no picture, so both the array save and the file save must
    // fail.
    cAlphaImage empty;
    std::vector<uint8_t> out = {7};
    EXPECT_FALSE(writer.SaveAsPNG(empty, L"", out));
    const std::wstring name = folder + L"\\none.png";
    EXPECT_FALSE(writer.SaveAsPNG(empty, name, out));
    // A failed file save leaves nothing in the folder, not even a temporary file.
    EXPECT_TRUE(Listing(folder).empty());
}

TEST_F(PngSave, WithoutZlibFailsAndKeepsTheOldFile)
{
    const std::wstring name = folder + L"\\old.png";
    WriteFile(name, {'o', 'l', 'd'});
    // Refusing zlib on the image makes every save fail. The old file must keep its three bytes,
    // and no other file may appear.
    image.SetZlibAllowed(false);
    std::vector<uint8_t> out = {7};
    EXPECT_FALSE(writer.SaveAsPNG(image, name, out));
    EXPECT_EQ(ReadFile(name), TextBytes("old"));
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"old.png"});
    EXPECT_FALSE(writer.SaveAsPNG(image, L"", out));
    // The array still holds its single 7, so the failure happens before the array is cleared.
    EXPECT_EQ(out, std::vector<uint8_t>{7}) << "refused before any output";
}

TEST_F(PngSave, FileHoldsTheSameBytesAndReplacesTheOldOne)
{
    const std::wstring name = folder + L"\\picture.png";
    // The old file, at 5000 bytes, is larger than the new PNG, so leftover bytes from an
    // incomplete replacement would show in the comparison.
    WriteFile(name, std::vector<uint8_t>(5000, 'x'));
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN);
    std::vector<uint8_t> untouched = {9, 9};
    ASSERT_TRUE(writer.SaveAsPNG(image, name, untouched));
    // With a name given, the byte array passed in is neither written nor cleared.
    EXPECT_EQ(untouched, (std::vector<uint8_t>{9, 9})) << "file mode leaves the byte array alone";
    EXPECT_EQ(ReadFile(name), SaveToBytes(writer, image));
    EXPECT_EQ(Listing(folder), std::vector<std::wstring>{L"picture.png"}) << "no temporary file stays";
    // The hidden attribute must survive the replacement of the file.
    EXPECT_TRUE(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN) << "the file keeps its attributes";
}

TEST_F(PngSave, FailedSavesKeepTheOldFileAndLeaveNoPartialFile)
{
    // A read-only file cannot be replaced.
    const std::wstring locked = folder + L"\\locked.png";
    WriteFile(locked, {'o', 'l', 'd'});
    SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY);
    std::vector<uint8_t> out;
    EXPECT_FALSE(writer.SaveAsPNG(image, locked, out));
    EXPECT_EQ(ReadFile(locked), TextBytes("old"));

    // A file held open by someone who allows no deletion cannot be replaced either; the new
    // picture was complete by then and goes away.
    const std::wstring held = folder + L"\\held.png";
    WriteFile(held, {'o', 'l', 'd'});
    // The sharing mode allows only reading, so while this handle is open the file cannot be
    // written, deleted or replaced. The handle is closed only after the save, before the file is
    // read back.
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writer.SaveAsPNG(image, held, out));
    CloseHandle(h);
    EXPECT_EQ(ReadFile(held), TextBytes("old"));

    std::vector<std::wstring> names = Listing(folder);
    // Sorted because the listing order is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"held.png", L"locked.png"})) << "no temporary file stays";
}

TEST_F(PngSave, FolderThatDoesNotExistFails)
{
    std::vector<uint8_t> out;
    // A file in a subfolder that does not exist, and a path that names the folder itself, must
    // both fail and leave the test folder empty.
    EXPECT_FALSE(writer.SaveAsPNG(image, folder + L"\\missing\\x.png", out));
    EXPECT_FALSE(writer.SaveAsPNG(image, folder, out)) << "a folder is not a file";
    EXPECT_TRUE(Listing(folder).empty());
}

} // namespace
