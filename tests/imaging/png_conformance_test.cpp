// PngSuite through the PNG reader's own decoder (GDI+ off), with zlib and without. Corrupt files
// ("x" names) give no picture; valid files match an independent decoder: GDI+ under Wine in this
// program, and Pillow's references when png_conformance.py runs it (VELMORA_PNG_REFERENCE).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGparser.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The PngSuite folder; file names from SuiteFiles are appended to it.
const std::wstring kSuite = std::wstring(VELMORA_TESTDATA) + L"/png/pngsuite/";

// Returns bare file names in the order the system lists them. A missing folder gives an empty
// list, which the tests' final count checks catch.
std::vector<std::wstring> SuiteFiles() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((kSuite + L"*.png").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

// Returns the file's bytes, empty when it cannot be opened, and trims to what was actually read.
Bytes ReadAll(const std::wstring& path) {
    Bytes bytes;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    CloseHandle(h);
    return bytes;
}

// Widens each character to one byte, which is enough for the suite's ASCII names.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

bool IsCorrupt(const std::wstring& name) { return name[0] == L'x'; }

// Files whose only fault is a chunk checksum: without zlib no checksum is tested.
bool ChecksumOnlyFault(const std::wstring& name) {
    return name == L"xcsn0g01.png" || name == L"xhdn0g08.png";
}

struct Decoded {
    bool picture = false;
    bool viaGDIplus = false;  // GDI+ decoded it: the reader read no header of its own
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB premultiplied, top row first
};

// A fresh image and parser each time keep the GDI+ and zlib settings of one decode from reaching
// the next. LoadStream's return value is ignored; success is judged by whether a bitmap exists.
Decoded Decode(const Bytes& png, bool gdiplus, bool zlib) {
    cAlphaImage img;
    img.SetGDIplusEnabled(gdiplus);
    img.SetZlibAllowed(zlib);
    cPNGparser parser;
    parser.LoadStream(png, img);
    Decoded d;
    d.picture = img.Handle() != nullptr;
    if (!d.picture) return d;
    d.viaGDIplus = parser.BitDepth() == 0;
    d.width = img.Width();
    d.height = img.Height();
    // Stored rows run bottom-up, so row y is read from row height-1-y to give the top row first.
    for (int y = 0; y < d.height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(img.BitsPointer() +
                                                                static_cast<size_t>(d.height - 1 - y) * img.scanWidth());
        d.pixels.insert(d.pixels.end(), row, row + d.width);
    }
    return d;
}

// Turns a reference pixel in red, green, blue, alpha order into 0xAARRGGBB with truncating
// division. For example, (255, 0, 0, 128) becomes 0x80800000, and alpha 0 becomes 0.
uint32_t Premultiplied(const uint8_t* rgba) {
    const uint32_t a = rgba[3];
    if (a == 0) return 0;
    return (a << 24) | ((rgba[0] * a / 255) << 16) | ((rgba[1] * a / 255) << 8) | (rgba[2] * a / 255);
}

// The largest difference of any one byte, alpha included, between two pixels.
int ChannelDistance(uint32_t p, uint32_t q) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((p >> s) & 255) - int((q >> s) & 255)));
    return worst;
}

}  // namespace

TEST(PngConformance, CorruptFilesGiveNoPicture) {
    int seen = 0;
    for (const std::wstring& name : SuiteFiles()) {
        if (!IsCorrupt(name)) continue;
        ++seen;
        SCOPED_TRACE(Narrow(name));
        const Bytes png = ReadAll(kSuite + name);
        EXPECT_FALSE(Decode(png, false, true).picture) << "with zlib";
        // Without zlib, only the files whose fault is a chunk checksum still decode.
        EXPECT_EQ(Decode(png, false, false).picture, ChecksumOnlyFault(name)) << "without zlib";
    }
    // Requiring more than ten corrupt files keeps an empty or missing folder from passing.
    EXPECT_GT(seen, 10);
}

TEST(PngConformance, ValidFilesMatchPillow) {
    const char* refs = std::getenv("VELMORA_PNG_REFERENCE");
    if (!refs) GTEST_SKIP() << "Pillow references come from png_conformance.py";
    const std::string refDir = std::string(refs) + "/";
    int seen = 0;
    for (const std::wstring& name : SuiteFiles()) {
        if (IsCorrupt(name)) continue;
        SCOPED_TRACE(Narrow(name));
        const std::string stem = Narrow(name.substr(0, name.size() - 4));
        const std::string refPath = refDir + stem + ".rgba";
        const Bytes ref = ReadAll(std::wstring(refPath.begin(), refPath.end()));
        // A reference file holds width and height as 4-byte native integers, then width*height
        // pixels of four bytes.
        ASSERT_GE(ref.size(), 8u) << "no reference";
        uint32_t w, h;
        std::memcpy(&w, ref.data(), 4);
        std::memcpy(&h, ref.data() + 4, 4);
        ASSERT_EQ(ref.size(), 8 + size_t{w} * h * 4);
        const Bytes png = ReadAll(kSuite + name);
        for (bool zlib : {true, false}) {
            const Decoded d = Decode(png, false, zlib);
            ASSERT_TRUE(d.picture) << (zlib ? "with zlib" : "without zlib");
            ASSERT_EQ(d.width, static_cast<int>(w));
            ASSERT_EQ(d.height, static_cast<int>(h));
            int bad = 0;
            for (size_t i = 0; i < d.pixels.size(); ++i) {
                const uint32_t want = Premultiplied(&ref[8 + i * 4]);
                // Every mismatch is counted, but only the first three are reported for each
                // decode.
                if (d.pixels[i] != want && bad++ < 3)
                    ADD_FAILURE() << (zlib ? "with zlib" : "without zlib") << ": pixel " << i % w << ","
                                  << i / w << " is " << std::hex << d.pixels[i] << ", Pillow " << want;
            }
            EXPECT_EQ(bad, 0);
        }
        ++seen;
    }
    // Requiring more than 140 files keeps a missing reference set or suite from passing silently.
    EXPECT_GT(seen, 140);
}

// GDI+ rounds premultiplication (and 16-bit reduction) its own way: one step per channel apart.
TEST(PngConformance, ValidFilesAgreeWithGDIplus) {
    {
        cAlphaImage probe;
        if (!probe.isGDIplusEnabled()) GTEST_SKIP() << "GDI+ is not available";
    }
    int seen = 0;
    for (const std::wstring& name : SuiteFiles()) {
        if (IsCorrupt(name)) continue;
        SCOPED_TRACE(Narrow(name));
        const Bytes png = ReadAll(kSuite + name);
        const Decoded gdip = Decode(png, true, true);
        // Only files that GDI+ decoded have something to compare with.
        if (!gdip.viaGDIplus) continue;  // the platform's decoder refused it
        ++seen;
        for (bool zlib : {true, false}) {
            const Decoded ours = Decode(png, false, zlib);
            ASSERT_TRUE(ours.picture) << (zlib ? "with zlib" : "without zlib");
            ASSERT_EQ(ours.width, gdip.width);
            ASSERT_EQ(ours.height, gdip.height);
            int bad = 0;
            for (size_t i = 0; i < ours.pixels.size(); ++i)
                if (ChannelDistance(ours.pixels[i], gdip.pixels[i]) > 1 && bad++ < 3)
                    ADD_FAILURE() << (zlib ? "with zlib" : "without zlib") << ": pixel " << i % ours.width
                                  << "," << i / ours.width << " is " << std::hex << ours.pixels[i]
                                  << ", GDI+ " << gdip.pixels[i];
            EXPECT_EQ(bad, 0);
        }
    }
    // Requiring more than 100 files keeps a GDI+ that refuses everything from passing.
    EXPECT_GT(seen, 100);
}

// Hostile variants of suite files: flipped bytes, cut tails, lengths made large. Each load
// finishes without a crash or hang, and a picture that comes out has a sane size.
TEST(PngConformance, MutatedFilesNeverCrash) {
    // A fixed seed makes every mutation repeat from run to run.
    std::mt19937 rng(2026);
    const wchar_t* sources[] = {L"basi0g01.png", L"basn3p04.png", L"basi6a16.png", L"tbbn2c16.png",
                                L"s02i3p01.png", L"f99n0g04.png", L"z09n2c08.png"};
    for (const wchar_t* name : sources) {
        const Bytes original = ReadAll(kSuite + name);
        ASSERT_GT(original.size(), 40u);
        for (int i = 0; i < 150; ++i) {
            Bytes png = original;
            // The three mutation kinds take turns: four single-bit flips, a cut after a random
            // length, or two bytes overwritten with 0xFF and 0x7F. Every index starts at 8, so the
            // signature stays intact.
            switch (i % 3) {
            case 0:
                for (int k = 0; k < 4; ++k) png[8 + rng() % (png.size() - 8)] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                png.resize(8 + rng() % (png.size() - 8));
                break;
            default:
                png[8 + rng() % (png.size() - 8)] = 0xFF;
                png[8 + rng() % (png.size() - 8)] = 0x7F;
                break;
            }
            // zlib is allowed on even rounds and not on odd ones, so both paths see every mutation
            // kind.
            const Decoded d = Decode(png, false, i % 2 == 0);
            if (d.picture) {
                // The test sets no expectation about whether a picture comes out, only a limit on
                // its pixel count when one does.
                ASSERT_LE(static_cast<int64_t>(d.width) * d.height, 67108863);
            }
        }
    }
}
