// Writes one PNG per colour type the analysis can choose, per filter choice, and one with every
// property, each beside the pixels the image held, into the folder named by PNGW_OUT (a temporary
// folder otherwise). pngw_conformance.py runs this program and checks every file with pngcheck
// and Pillow; here the saves themselves must succeed.
#include "ImageTestSupport.h"

#include <cstdio>
#include <cstdlib>

using namespace imagingtest;

namespace {

// One file to write: name is the stem of its .png and .held files, alphaKind goes to Fill and
// filterChoice to pngFilterChoice; colorType and transparency only reach the manifest and are
// never compared here.
struct Fixture {
    std::string name;
    int width, height;
    std::vector<Pixel> pixels;
    int alphaKind;
    int colorType;     // expected in IHDR
    bool transparency; // a tRNS chunk expected
    int filterChoice;
};

// Advances the seed in place as a linear congruential step and returns the top 16 bits, so calls
// within one Make share a sequence: from seed 7 the state becomes 3429651764 and 52332 is
// returned.
uint32_t Next(uint32_t& seed)
{
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Truncating integer division by 255: r 200 at a 128 gives 25600 / 255 = 100, and alpha 0 always
// yields an all-zero pixel.
Pixel Premultiplied(int r, int g, int b, int a)
{
    return {static_cast<uint8_t>(r * a / 255), static_cast<uint8_t>(g * a / 255), static_cast<uint8_t>(b * a / 255),
            static_cast<uint8_t>(a)};
}

// Reseeding with 7 on every call makes each fixture's pixels repeat across runs and not depend on
// earlier fixtures; only capture-free lambdas convert to this pointer type.
std::vector<Pixel> Make(int w, int h, Pixel (*at)(int x, int y, uint32_t& seed))
{
    std::vector<Pixel> p;
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(at(x, y, seed));
    return p;
}

std::vector<Fixture> Fixtures()
{
    std::vector<Fixture> f;
    f.push_back({"palette_opaque", 16, 12, Make(16, 12, [](int x, int y, uint32_t&) {
                     return Pixel{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 99, 255};
                 }), cAlphaImage::alphaOpaque, 3, false, 0});
    f.push_back({"palette_trns", 20, 12, Make(20, 12, [](int x, int y, uint32_t&) {
                     // Alpha is 0 where (x + y) % 4 == 0, else 128 on columns divisible by 3, else
                     // 255: (1, 3) gives 0, (3, 0) gives 128.
                     int a = (x + y) % 4 == 0 ? 0 : (x % 3 == 0 ? 128 : 255);
                     return Premultiplied(x * 12, 200 - y * 9, 50, a);
                 }), cAlphaImage::alphaPartial, 3, true, 0});
    f.push_back({"grey_opaque", 33, 9, Make(33, 9, [](int x, int y, uint32_t&) {
                     uint8_t v = static_cast<uint8_t>(x * 7 + y);
                     return Pixel{v, v, v, 255};
                 }), cAlphaImage::alphaOpaque, 0, false, 0});
    f.push_back({"grey_key", 17, 17, Make(17, 17, [](int x, int y, uint32_t&) {
                     uint8_t v = static_cast<uint8_t>(x * 15);
                     // Opaque only within squared distance 40 of (8, 8): (8, 14) scores 36 and
                     // stays, (8, 15) scores 49 and is cleared to transparent zero.
                     return (x - 8) * (x - 8) + (y - 8) * (y - 8) > 40 ? Pixel{0, 0, 0, 0} : Pixel{v, v, v, 255};
                 }), cAlphaImage::alphaBinary, 0, true, 0});
    f.push_back({"rgb_opaque", 64, 48, Make(64, 48, [](int x, int y, uint32_t& s) {
                     return Pixel{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(Next(s)), 255};
                 }), cAlphaImage::alphaOpaque, 2, false, 0});
    f.push_back({"rgb_key", 64, 48, Make(64, 48, [](int x, int y, uint32_t& s) {
                     if ((x / 8 + y / 8) % 2)
                         return Pixel{0, 0, 0, 0};
                     return Pixel{static_cast<uint8_t>(x * 4), static_cast<uint8_t>(y * 5), static_cast<uint8_t>(Next(s) % 200), 255};
                 }), cAlphaImage::alphaBinary, 2, true, 0});
    f.push_back({"rgba", 64, 48, Make(64, 48, [](int x, int y, uint32_t& s) {
                     // Alpha wraps, since x * 4 + y reaches 299: (63, 47) gives 43 and (0, 0)
                     // gives 0.
                     return Premultiplied(x * 4, y * 5, static_cast<int>(Next(s) & 0xFF), (x * 4 + y) % 256);
                 }), cAlphaImage::alphaPartial, 6, false, 0});
    // Drawn with GDI: opaque, but every alpha byte 0. The colours must survive.
    f.push_back({"gdi_opaque", 40, 30, Make(40, 30, [](int x, int y, uint32_t& s) {
                     // WriteHeld records these zero alpha bytes as 255, so the held pixels keep
                     // their colours.
                     return Pixel{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 8), static_cast<uint8_t>(Next(s)), 0};
                 }), cAlphaImage::alphaOpaque, 2, false, 0});
    // filter_0 to filter_6 hold identical pixels, as Make restarts its seed, so their files differ
    // only by filter choice.
    for (int choice = 0; choice <= 6; ++choice)
        f.push_back({"filter_" + std::to_string(choice), 45, 31, Make(45, 31, [](int x, int y, uint32_t& s) {
                         int a = 100 + (x * 3 + y * 2) % 156;
                         return Premultiplied((x * 5 + static_cast<int>(Next(s) % 9)) % 256, y * 8, (x + y) * 3, a);
                     }), cAlphaImage::alphaPartial, 6, false, choice});
    return f;
}

// The folder for the files: PNGW_OUT when the conformance script sets it (the files stay for it),
// else a temporary folder that the test empties again.
class PngFixtures : public ::testing::Test {
protected:
    // A nonzero return means PNGW_OUT was found; temporary then stays false, so TearDown keeps the
    // files.
    void SetUp() override
    {
        wchar_t given[MAX_PATH]{};
        if (GetEnvironmentVariableW(L"PNGW_OUT", given, MAX_PATH)) {
            folder = given;
            return;
        }
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The process id in the name keeps concurrent runs from sharing a folder.
        folder = std::wstring(base) + L"pngw_fixtures_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        temporary = true;
    }
    void TearDown() override
    {
        if (!temporary)
            return;
        WIN32_FIND_DATAW fd;
        // Every listed entry is deleted first because RemoveDirectoryW removes only an empty
        // folder; the tests put nothing but plain files in it.
        HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do
                DeleteFileW((folder + L"\\" + fd.cFileName).c_str());
            while (FindNextFileW(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring folder;
    bool temporary = false;
};

// Widens byte by byte, which preserves the text only for ASCII, as every fixture name is.
std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// WIDTH HEIGHT as two little-endian 32-bit numbers, then premultiplied R, G, B, A, top row first
// (an opaque image's alpha counts as 255).
void WriteHeld(const std::wstring& name, const Fixture& f)
{
    // ASSERT_NE in a helper returns from WriteHeld only, so after a failed open the calling test
    // continues.
    FILE* out = _wfopen(name.c_str(), L"wb");
    ASSERT_NE(out, nullptr);
    uint32_t size[2] = {static_cast<uint32_t>(f.width), static_cast<uint32_t>(f.height)};
    std::fwrite(size, 4, 2, out);
    for (Pixel p : f.pixels) {
        if (f.alphaKind == cAlphaImage::alphaOpaque)
            p.a = 255;
        uint8_t rgba[4] = {p.r, p.g, p.b, p.a};
        std::fwrite(rgba, 1, 4, out);
    }
    std::fclose(out);
}

// Per fixture: the PNG saved to disk, the held pixels beside it, and a manifest line of name,
// expected colour type and tRNS flag, such as "palette_trns 3 1".
TEST_F(PngFixtures, EveryKindOfFileIsWritten)
{
    FILE* manifest = _wfopen((folder + L"\\manifest.txt").c_str(), L"w");
    ASSERT_NE(manifest, nullptr);
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        cAlphaImage image;
        Fill(image, f.width, f.height, f.pixels, f.alphaKind);
        cPNGwriter writer;
        ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngFilterChoice, f.filterChoice));
        std::vector<uint8_t> unused;
        ASSERT_TRUE(writer.SaveAsPNG(image, folder + L"\\" + Wide(f.name) + L".png", unused));
        WriteHeld(folder + L"\\" + Wide(f.name) + L".held", f);
        std::fprintf(manifest, "%s %d %d\n", f.name.c_str(), f.colorType, f.transparency ? 1 : 0);
    }
    std::fclose(manifest);
}

// No manifest line is written for this file, and its colorType and transparency fields are never
// read.
TEST_F(PngFixtures, EveryPropertyIsWritten)
{
    Fixture f{"properties", 16, 8, Make(16, 8, [](int x, int y, uint32_t&) {
                  return Pixel{static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 32), 7, 255};
              }), cAlphaImage::alphaOpaque, 3, false, 0};
    cAlphaImage image;
    Fill(image, f.width, f.height, f.pixels, f.alphaKind);
    cPNGwriter writer;
    const wchar_t* keywords[] = {L"Title", L"Author", L"Description", L"Copyright", L"Creation Time",
                                 L"Software", L"Disclaimer", L"Warning", L"Source", L"Comment"};
    // Ids 1, 2, 4 up to 512, each given a text naming the keyword at its index.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(writer.PropertySet(1 << i, std::wstring(L"text of ") + keywords[i]));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"short custom\nwith two lines"), L"Short One"));
    std::wstring longText;
    for (int i = 0; i < 3000; ++i)
        longText.push_back(static_cast<wchar_t>(L'A' + i % 23));
    // At 3000 characters this custom text exceeds the 1024 that the properties tests show staying
    // in tEXt.
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, longText, L"Long One"));
    SYSTEMTIME t{};
    t.wYear = 2023, t.wMonth = 11, t.wDay = 28, t.wHour = 13, t.wMinute = 14, t.wSecond = 15;
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngTime, t));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, 0x203040));
    std::vector<uint8_t> unused;
    ASSERT_TRUE(writer.SaveAsPNG(image, folder + L"\\properties.png", unused));
    WriteHeld(folder + L"\\properties.held", f);
}

} // namespace
