// The PNG reader's own decoder (GDI+ off), with zlib and without: every colour type and depth to
// exact premultiplied pixels, the transparency rules, filters and Adam7, and the chunk walk's
// answers to damaged sources.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// What one load attempt yields. The parser can take a source as PNG and still produce no pixels,
// and the walk tests expect exactly that for damaged files.
struct Outcome {
    bool taken;    // LoadStream's answer: the source was taken as PNG
    bool picture;  // the target holds pixels
};

// Turns GDI+ off so that the parser's own decoder runs, and chooses between zlib and the built-in
// inflater. Whether a picture came out is judged only by the target having a bitmap handle
// afterwards.
Outcome Load(const Bytes& png, bool withZlib, cAlphaImage& img) {
    img.SetGDIplusEnabled(false);
    img.SetZlibAllowed(withZlib);
    cPNGparser parser;
    const bool taken = parser.LoadStream(png, img);
    return {taken, img.Handle() != nullptr};
}

// Collects pixels row by row, top row first and left to right, so the result lines up with the
// flat expected vectors in the cases.
std::vector<uint32_t> Pixels(const cAlphaImage& img) {
    std::vector<uint32_t> out;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            out.push_back(PixelAt(img.BitsPointer(), img.Width(), img.Height(), x, y));
    return out;
}

// Builds a file with no PLTE or tRNS. The raw bytes must already hold each row's filter byte,
// because they go into a stored zlib stream unchanged.
Bytes SimplePng(const Bytes& raw, uint32_t w, uint32_t h, uint8_t depth, uint8_t type) {
    return Png().IHDR(w, h, depth, type).IDAT(ZlibStored(raw)).IEND().bytes;
}

// Each decoding test runs twice, through zlib first and then through the parser's own inflater.
const bool kZlibModes[] = {true, false};

}  // namespace

// ---- Colour types and depths --------------------------------------------------------------------

struct ColourCase {
    const char* name;
    uint8_t depth, type;
    int width;
    Bytes plte, trns;
    // The row is stored without its filter byte; Unfiltered adds filter 0 when the case is built.
    Bytes row;                       // one row of samples
    std::vector<uint32_t> expected;  // 0xAARRGGBB, premultiplied
    // The value Alpha() must report. The table uses 0 for opaque cases, 1 where tRNS gives
    // transparency and 2 where the colour type carries alpha.
    int alphaKind;
};

TEST(PngReaderColours, EveryColourTypeAndDepthGivesPremultipliedPixels) {
    // Sub-byte grey is scaled to 8 bits: grey2 0x1B splits into 0,1,2,3 and multiplying by 85
    // gives 00,55,AA,FF. grey4 splits 0x1F,0x80 into 1,F,8 and multiplying by 17 gives 11,FF,88.
    // The 16-bit cases keep the high byte, and a key matches only when the whole sample equals it,
    // so 0x1235 stays opaque. rgba8 200,100,50 at alpha 128 premultiplies with truncation to
    // 100,50,25, which is 0x64,0x32,0x19.
    const ColourCase cases[] = {
        {"grey1", 1, 0, 3, {}, {}, {0xA0}, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}, 0},
        {"grey2", 2, 0, 4, {}, {}, {0x1B}, {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}, 0},
        {"grey4", 4, 0, 3, {}, {}, {0x1F, 0x80}, {0xFF111111, 0xFFFFFFFF, 0xFF888888}, 0},
        {"grey8 key 128", 8, 0, 3, {}, {0, 128}, {127, 128, 129}, {0xFF7F7F7F, 0, 0xFF818181}, 1},
        {"grey16 key 0x1234 matches the whole sample", 16, 0, 3, {}, {0x12, 0x34},
         {0x12, 0x34, 0x12, 0x35, 0x12, 0xFF}, {0, 0xFF121212, 0xFF121212}, 1},
        {"rgb8 key", 8, 2, 2, {}, {0, 10, 0, 20, 0, 30}, {10, 20, 30, 10, 20, 31},
         {0, 0xFF0A141F}, 1},
        {"rgb16 key matches all six bytes", 16, 2, 2, {}, {0x0A, 0x01, 0x14, 0x02, 0x1E, 0x03},
         {0x0A, 0x01, 0x14, 0x02, 0x1E, 0x03, 0x0A, 0x01, 0x14, 0x02, 0x1E, 0x04},
         {0, 0xFF0A141E}, 1},
        {"rgb16 high bytes", 16, 2, 1, {}, {}, {0xC8, 0xFF, 0x64, 0x00, 0x32, 0x80}, {0xFFC86432}, 0},
        {"rgba8", 8, 6, 3, {}, {}, {200, 100, 50, 128, 1, 2, 3, 0, 9, 8, 7, 255},
         {0x80643219, 0, 0xFF090807}, 2},
        {"rgba16", 16, 6, 1, {}, {}, {200, 9, 100, 9, 50, 9, 128, 9}, {0x80643219}, 2},
        {"grey alpha8", 8, 4, 2, {}, {}, {100, 51, 7, 255}, {0x33141414, 0xFF070707}, 2},
        {"grey alpha16", 16, 4, 1, {}, {}, {100, 1, 51, 2}, {0x33141414}, 2},
        {"palette2 with one tRNS entry", 2, 3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 200, 100, 50}, {0},
         {0x1B}, {0, 0xFF040506, 0xFF070809, 0xFFC86432}, 1},
        {"palette8 half alpha", 8, 3, 2, {200, 100, 50, 10, 20, 30}, {128, 255}, {0, 1},
         {0x80643219, 0xFF0A141E}, 1},
        {"palette1 opaque", 1, 3, 2, {0, 0, 0, 255, 0, 0}, {}, {0x40}, {0xFF000000, 0xFFFF0000}, 0},
    };
    for (const ColourCase& c : cases)
        for (bool zlib : kZlibModes) {
            // Labels each failure with the case name and the inflater, since both modes share one
            // loop.
            SCOPED_TRACE(std::string(c.name) + (zlib ? " / zlib" : " / own inflater"));
            Png png;
            png.IHDR(c.width, 1, c.depth, c.type);
            // An empty vector leaves the chunk out, so an empty tRNS cannot be expressed here; the
            // walk test covers that case.
            if (!c.plte.empty()) png.Chunk("PLTE", c.plte);
            if (!c.trns.empty()) png.Chunk("tRNS", c.trns);
            png.IDAT(ZlibStored(Unfiltered({c.row}))).IEND();
            cAlphaImage img;
            const Outcome o = Load(png.bytes, zlib, img);
            // An ASSERT returns from the whole test, so one failing case hides every case after
            // it.
            ASSERT_TRUE(o.taken);
            ASSERT_TRUE(o.picture);
            EXPECT_EQ(Pixels(img), c.expected);
            EXPECT_EQ(img.Alpha(), c.alphaKind);
            // The source type reads as PNG even though GDI+ is off.
            EXPECT_EQ(img.ImageType(), cAlphaImage::srcPNG);
        }
}

// With no PLTE, 1-bit indices 0 and 1 come out black and white, while every 2-bit index comes out
// black.
TEST(PngReaderColours, PaletteWithoutPLTEIsBlackOrBlackAndWhite) {
    cAlphaImage img;
    // Row 0x40 holds the 1-bit indices 0 then 1 for the two pixels.
    ASSERT_TRUE(Load(SimplePng(Unfiltered({{0x40}}), 2, 1, 1, 3), false, img).picture);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF}));
    // The same target is reused. Row 0x1B holds the indices 0,1,2,3, and all four are expected
    // black.
    ASSERT_TRUE(Load(SimplePng(Unfiltered({{0x1B}}), 4, 1, 2, 3), false, img).picture);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>(4, 0xFF000000)));
}

TEST(PngReaderColours, PaletteIndexBeyondPLTELeavesNoPicture) {
    for (bool zlib : kZlibModes) {
        Png png;
        // A 30-byte PLTE has 10 entries. The 4-bit row 0x9C gives indices 9 and 12, and only the
        // first of these exists.
        png.IHDR(2, 1, 4, 3).Chunk("PLTE", Bytes(30, 7)).IDAT(ZlibStored(Unfiltered({{0x9C}}))).IEND();
        cAlphaImage img;
        const Outcome o = Load(png.bytes, zlib, img);
        // The file is still taken as PNG; only the picture is refused.
        EXPECT_TRUE(o.taken);
        EXPECT_FALSE(o.picture);  // index 12 of 10 entries
    }
}

// ---- Filters and interlacing -----------------------------------------------------------------------

namespace {

// Predicts from the left byte a, the byte above b and the upper-left byte c. It picks whichever is
// closest to a+b-c, with ties going to a and then to b. For example, a=10, b=20, c=15 gives p=15,
// pa=5, pb=5, pc=0, so c is chosen.
uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Filters rows (each without its type byte) the way an encoder does, cycling through the types.
Bytes Filtered(const std::vector<Bytes>& rows, size_t step, int firstType) {
    Bytes out;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row r uses type (firstType + r) % 5, so any five consecutive rows exercise all five
        // filter types.
        const int type = static_cast<int>((firstType + r) % 5);
        out.push_back(static_cast<uint8_t>(type));
        const Bytes& cur = rows[r];
        for (size_t i = 0; i < cur.size(); ++i) {
            // a is the same byte of the previous pixel, step bytes back. It is 0 for the first
            // pixel of a row.
            const int a = i >= step ? cur[i - step] : 0;
            // On the first row both b and c are 0; the row above it is treated as zeros.
            const int b = r ? rows[r - 1][i] : 0;
            const int c = r && i >= step ? rows[r - 1][i - step] : 0;
            int pred = 0;
            switch (type) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            // Integer division floors, matching the average filter: a=5, b=8 predicts 6.
            case 3: pred = (a + b) / 2; break;
            case 4: pred = Paeth(a, b, c); break;
            }
            // The cast wraps the difference modulo 256, and the decoder adds the prediction back
            // the same way.
            out.push_back(static_cast<uint8_t>(cur[i] - pred));
        }
    }
    return out;
}

// Each row is {first row, first column, row step, column step} for one pass. Encode reads p[0] and
// p[2] for y, and p[1] and p[3] for x.
const int kAdam7[7][4] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                          {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};

// RGBA pixels (straight, 4 bytes each) as filtered data, whole or in Adam7 passes.
Bytes Encode(const Bytes& rgba, int w, int h, bool interlaced, int firstType) {
    // Gathers every dx-th pixel from column x0 as four bytes each. The result is empty when x0 is
    // at or beyond the width.
    auto rowOf = [&](int y, int x0, int dx) {
        Bytes row;
        for (int x = x0; x < w; x += dx) row.insert(row.end(), &rgba[(y * w + x) * 4], &rgba[(y * w + x) * 4] + 4);
        return row;
    };
    if (!interlaced) {
        std::vector<Bytes> rows;
        for (int y = 0; y < h; ++y) rows.push_back(rowOf(y, 0, 1));
        return Filtered(rows, 4, firstType);
    }
    // Each pass is filtered as a separate image: its first row sees zeros above it, and its type
    // cycle restarts at firstType.
    Bytes out;
    for (const auto& p : kAdam7) {
        std::vector<Bytes> rows;
        for (int y = p[0]; y < h; y += p[2]) {
            Bytes row = rowOf(y, p[1], p[3]);
            // At width 1, for example, pass 2 starts at column 4 and contributes no bytes at all,
            // not even filter bytes.
            if (row.empty()) break;  // a pass without columns has no rows
            rows.push_back(row);
        }
        const Bytes f = Filtered(rows, 4, firstType);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

}  // namespace

// The sizes include 1-pixel widths and heights, where several passes are empty, and 17x11, which
// spans more than one 8x8 block. Every first filter type is tried both plain and interlaced.
TEST(PngReaderLayout, FiltersAndAdam7RebuildTheImageAtEverySize) {
    // A fixed seed makes the random pixels the same on every run.
    std::mt19937 rng(7);
    const int sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 1}, {1, 9}, {9, 9}, {17, 11}};
    for (const auto& s : sizes)
        for (int interlaced = 0; interlaced < 2; ++interlaced)
            for (int firstType = 0; firstType < 5; ++firstType) {
                const int w = s[0], h = s[1];
                SCOPED_TRACE(testing::Message() << w << "x" << h << " interlaced " << interlaced
                                                << " first filter " << firstType);
                Bytes rgba(static_cast<size_t>(w) * h * 4);
                // Alpha is always 255, so the premultiplied result equals straight RGB and the
                // expected value is a plain pack.
                for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(rng());
                Png png;
                // The fifth IHDR argument is the interlace method.
                png.IHDR(w, h, 8, 6, static_cast<uint8_t>(interlaced))
                    .IDAT(ZlibStored(Encode(rgba, w, h, interlaced, firstType)))
                    .IEND();
                cAlphaImage img;
                // Only the own inflater is used here; the stored zlib stream needs no compression.
                ASSERT_TRUE(Load(png.bytes, false, img).picture);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const uint8_t* p = &rgba[(y * w + x) * 4];
                        const uint32_t want = 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
                        ASSERT_EQ(PixelAt(img.BitsPointer(), w, h, x, y), want) << x << "," << y;
                    }
            }
}

// Filter byte 5 is outside the defined types 0 to 4.
TEST(PngReaderLayout, UnknownFilterTypeIsIgnoredPlainButFailsInterlaced) {
    const Bytes plain = {5, 10, 20, 30};  // filter byte 5, one RGB pixel
    cAlphaImage img;
    // Non-interlaced, the row is decoded as if unfiltered, giving 10,20,30.
    ASSERT_TRUE(Load(SimplePng(plain, 1, 1, 8, 2), false, img).picture);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF0A141E}));

    Png png;
    png.IHDR(1, 1, 8, 2, 1).IDAT(ZlibStored(plain)).IEND();
    // Interlaced, the same bytes are taken as PNG but give no picture.
    const Outcome o = Load(png.bytes, false, img);
    EXPECT_TRUE(o.taken);
    EXPECT_FALSE(o.picture);
}

TEST(PngReaderLayout, InterlacedSubBytePixelsLandInTheirColumns) {
    // 1-bit grey, 10 x 1, pixels 1 0 1 1 0 0 1 0 0 1. Passes 3, 5 and 7 start below row 0 and
    // are empty; the others each hold one row of packed samples.
    const Bytes data = {0, 0x80,   // pass 1: x0 = 1, x8 = 0
                        0, 0x00,   // pass 2: x4 = 0
                        0, 0xC0,   // pass 4: x2 = 1, x6 = 1
                        0, 0x48};  // pass 6: x1 = 0, x3 = 1, x5 = 0, x7 = 0, x9 = 1
    Png png;
    // Width 10, height 1, 1-bit grey, interlaced.
    png.IHDR(10, 1, 1, 0, 1).IDAT(ZlibStored(data)).IEND();
    cAlphaImage img;
    ASSERT_TRUE(Load(png.bytes, false, img).picture);
    const uint32_t W = 0xFFFFFFFF, K = 0xFF000000;
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{W, K, W, W, K, K, W, K, K, W}));
}

// ---- Chunk walk ------------------------------------------------------------------------------------

namespace {

// Seven bytes are exactly one row of a 2x1 8-bit RGB image.
const Bytes kRow = {0, 10, 20, 30, 40, 50, 60};  // filter 0, two RGB pixels
// Builds a fresh stored zlib stream on each call, so cases can cut or split their own copy.
Bytes Data() { return ZlibStored(kRow); }

}  // namespace

struct WalkCase {
    const char* name;
    Bytes png;
    Outcome withZlib;
    Outcome withoutZlib;
};

// Each case lists the outcome through zlib and through the own inflater. The two differ only where
// a CRC is broken: zlib mode rejects it, while the own inflater decodes anyway.
TEST(PngReaderWalk, DamagedSourcesGiveTheirDefinedResult) {
    const Bytes good = Png().IHDR(2, 1, 8, 2).IDAT(Data()).IEND().bytes;
    const Bytes data = Data();
    // Drops the last n bytes from a copy; no IEND cuts the final 12-byte chunk.
    auto cut = [](Bytes b, size_t n) {
        b.resize(b.size() - n);
        return b;
    };
    Bytes highLength = good;
    // The signature (8 bytes) and the IHDR chunk (4+4+13+4) come to 33 bytes, so index 33 is the
    // high byte of the IDAT length.
    highLength[33] = 0x80;  // IDAT length field, first byte
    // The IHDR is 12 bytes with no interlace byte, one short of the 13 the header needs.
    Bytes shortIhdr = Png().Chunk("IHDR", Bytes{0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0}).IDAT(Data()).IEND().bytes;
    // 8192 x 8192 = 67,108,864 pixels, the size the case expects to be refused.
    Bytes hugeIhdr = Png().IHDR(8192, 8192, 8, 2).IDAT(Data()).IEND().bytes;
    // 8191 x 8193 = 8192² - 1 = 67,108,863 pixels. This fails only because 7 bytes of data cannot
    // fill it.
    Bytes largestIhdr = Png().IHDR(8191, 8193, 8, 2).IDAT(Data()).IEND().bytes;
    // 3 RGB pixels need 1 + 9 = 10 bytes, but the data holds 7.
    Bytes shortData = Png().IHDR(3, 1, 8, 2).IDAT(Data()).IEND().bytes;
    // 1 RGB pixel needs 4 bytes, so 7 is too many.
    Bytes longData = Png().IHDR(1, 1, 8, 2).IDAT(Data()).IEND().bytes;
    Bytes truncatedDeflate = Data();
    truncatedDeflate.resize(truncatedDeflate.size() - 6);  // Adler and the last two data bytes

    const WalkCase cases[] = {
        {"good", good, {true, true}, {true, true}},
        {"no signature", Bytes(good.begin() + 1, good.end()), {false, false}, {false, false}},
        {"no IEND", cut(good, 12), {true, false}, {true, false}},
        {"last chunk cut", cut(good, 1), {true, false}, {true, false}},
        {"length with the high bit", highLength, {true, false}, {true, false}},
        {"IHDR of 12 bytes", shortIhdr, {true, false}, {true, false}},
        {"IDAT bad CRC", Png().IHDR(2, 1, 8, 2).Chunk("IDAT", Data(), false).IEND().bytes,
         {true, false}, {true, true}},
        {"IHDR bad CRC",
         Png().Chunk("IHDR", Bytes{0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0}, false).IDAT(Data()).IEND().bytes,
         {true, false}, {true, true}},
        {"IDAT split around other chunks",
         Png().IHDR(2, 1, 8, 2).IDAT(Bytes(data.begin(), data.begin() + 5))
             .Chunk("tEXt", {'a', 0, 'b'}).Chunk("prVt", {1, 2, 3}, false)
             .IDAT(Bytes(data.begin() + 5, data.end())).IEND().bytes,
         {true, true}, {true, true}},
        {"zero-length IDAT and tRNS skipped",
         Png().IHDR(2, 1, 8, 2).Chunk("tRNS", {}).Chunk("IDAT", {}).IDAT(Data()).IEND().bytes,
         {true, true}, {true, true}},
        {"IEND with data ends the walk",
         Png().IHDR(2, 1, 8, 2).IDAT(Data()).Chunk("IEND", {1, 2}).bytes, {true, true}, {true, true}},
        {"no IDAT", Png().IHDR(2, 1, 8, 2).IEND().bytes, {true, false}, {true, false}},
        {"no IHDR", Png().IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"RGB at 4 bits", Png().IHDR(2, 1, 4, 2).IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"palette at 16 bits", Png().IHDR(2, 1, 16, 3).IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"colour type 1", Png().IHDR(2, 1, 8, 1).IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"interlace 2", Png().IHDR(2, 1, 8, 2, 2).IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"width 0", Png().IHDR(0, 1, 8, 2).IDAT(Data()).IEND().bytes, {true, false}, {true, false}},
        {"67,108,864 pixels", hugeIhdr, {true, false}, {true, false}},
        {"67,108,863 pixels, too little data", largestIhdr, {true, false}, {true, false}},
        {"PLTE not a multiple of 3",
         Png().IHDR(2, 1, 8, 3).Chunk("PLTE", {1, 2, 3, 4}).IDAT(ZlibStored({0, 0, 0})).IEND().bytes,
         {true, false}, {true, false}},
        {"image data short of the header's size", shortData, {true, false}, {true, false}},
        {"image data beyond the header's size", longData, {true, false}, {true, false}},
        {"deflate data cut short", Png().IHDR(2, 1, 8, 2).IDAT(truncatedDeflate).IEND().bytes,
         {true, false}, {true, false}},
    };
    for (const WalkCase& c : cases) {
        // A case's name stays in the trace for both modes.
        SCOPED_TRACE(c.name);
        for (bool zlib : kZlibModes) {
            cAlphaImage img;
            const Outcome o = Load(c.png, zlib, img);
            // The expected outcome is picked for the mode being run.
            const Outcome& want = zlib ? c.withZlib : c.withoutZlib;
            EXPECT_EQ(o.taken, want.taken) << (zlib ? "with zlib" : "without zlib");
            EXPECT_EQ(o.picture, want.picture) << (zlib ? "with zlib" : "without zlib");
        }
    }
}

// The target already holds a 3x3 bitmap, so an unchanged handle shows that both rejected sources
// leave it alone.
TEST(PngReaderWalk, NoPNGLeavesTheTargetUntouched) {
    cAlphaImage img;
    ASSERT_TRUE(img.InitializeDIB(3, 3));
    const HBITMAP before = img.Handle();
    img.SetGDIplusEnabled(false);
    cPNGparser parser;
    EXPECT_FALSE(parser.LoadStream(Bytes{137, 80, 78, 71, 13, 10, 26}, img));
    // 100 zero bytes are refused as well.
    EXPECT_FALSE(parser.LoadStream(Bytes(100, 0), img));
    EXPECT_EQ(img.Handle(), before);
}

TEST(PngReaderWalk, TransparencyChunkRules) {
    // A tRNS with a broken CRC is ignored with zlib and used without; a short one is ignored.
    const Bytes key = {0, 10, 0, 20, 0, 30};
    // Each case holds its Png builder, and the loop finishes the file by appending IDAT and IEND.
    struct Case {
        const char* name;
        Png png;
        uint32_t first[2];  // first pixel with zlib, without zlib
    } cases[] = {
        {"good", Png().IHDR(2, 1, 8, 2).Chunk("tRNS", key), {0, 0}},
        {"bad CRC", Png().IHDR(2, 1, 8, 2).Chunk("tRNS", key, false), {0xFF0A141E, 0}},
        {"too short", Png().IHDR(2, 1, 8, 2).Chunk("tRNS", {0, 10, 0, 20}), {0xFF0A141E, 0xFF0A141E}},
    };
    // Non-const because the file is completed in place.
    for (auto& c : cases) {
        c.png.IDAT(Data()).IEND();
        // z is 0 for zlib and 1 for the own inflater, matching the order of first[].
        for (int z = 0; z < 2; ++z) {
            SCOPED_TRACE(std::string(c.name) + (z == 0 ? " / zlib" : " / own"));
            cAlphaImage img;
            ASSERT_TRUE(Load(c.png.bytes, z == 0, img).picture);
            EXPECT_EQ(Pixels(img)[0], c.first[z]);
        }
    }

    // Images with an alpha channel ignore tRNS.
    cAlphaImage img;
    Png rgba;
    // The pixel 10,20,30 matches the key but keeps its own alpha of 255.
    rgba.IHDR(1, 1, 8, 6).Chunk("tRNS", key).IDAT(ZlibStored({0, 10, 20, 30, 255})).IEND();
    ASSERT_TRUE(Load(rgba.bytes, true, img).picture);
    EXPECT_EQ(Pixels(img)[0], 0xFF0A141Eu);

    // Before IHDR a tRNS is read as grey; here it makes grey 8-bit samples of 10 transparent.
    Png early;
    // The pixels are 10 and 11, so only the first one matches the early key.
    early.Chunk("tRNS", {0, 10}).IHDR(2, 1, 8, 0).IDAT(ZlibStored({0, 10, 11})).IEND();
    ASSERT_TRUE(Load(early.bytes, true, img).picture);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0, 0xFF0B0B0B}));

    // A palette tRNS of 3 entries leaves the rest opaque.
    Png pal;
    // Four white palette entries. Three tRNS zeros make indices 0 to 2 clear, and index 3 stays
    // opaque white.
    pal.IHDR(4, 1, 8, 3).Chunk("PLTE", Bytes(12, 255)).Chunk("tRNS", {0, 0, 0})
        .IDAT(ZlibStored({0, 0, 1, 2, 3})).IEND();
    ASSERT_TRUE(Load(pal.bytes, false, img).picture);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0, 0, 0, 0xFFFFFFFF}));
}

// ---- Sources -----------------------------------------------------------------------------------------

TEST(PngReaderSources, WindowAndFileGiveTheSamePicture) {
    const Bytes png = Png().IHDR(2, 1, 8, 2).IDAT(Data()).IEND().bytes;
    // The two pixels of kRow.
    const std::vector<uint32_t> want = {0xFF0A141E, 0xFF28323C};

    // The PNG sits between 5 and 7 filler bytes, so only the window given by offset and length
    // holds it.
    Bytes framed(5, 0xEE);
    framed.insert(framed.end(), png.begin(), png.end());
    framed.insert(framed.end(), 7, 0xEE);
    cAlphaImage img;
    img.SetGDIplusEnabled(false);
    cPNGparser parser;
    // Offset 5 with the file's exact length.
    ASSERT_TRUE(parser.LoadStream(framed, img, 5, static_cast<int>(png.size())));
    EXPECT_EQ(Pixels(img), want);
    // A window that runs past the array is cut at its end, and an offset outside is no PNG.
    EXPECT_TRUE(parser.LoadStream(framed, img, 5, 100000));
    EXPECT_FALSE(parser.LoadStream(framed, img, 100000, 10));
    EXPECT_FALSE(parser.LoadStream(framed, img, -1, 10));

    const std::wstring path = TempPath(L"velmora_png_reader_test.png");
    // Writes the bytes to one temp path, overwriting it on each call, then reopens the file for
    // reading and loads it through the handle and path.
    auto loadFile = [&](const Bytes& bytes, cAlphaImage& target) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(h);
        h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // GDI+ is turned off on each target so the parser's own decoder is the one tested.
        target.SetGDIplusEnabled(false);
        cPNGparser fileParser;
        const bool taken = fileParser.LoadFile(h, path, target);
        CloseHandle(h);
        return taken;
    };
    for (bool zlib : kZlibModes) {
        cAlphaImage fromFile;
        fromFile.SetZlibAllowed(zlib);
        ASSERT_TRUE(loadFile(png, fromFile));
        EXPECT_EQ(Pixels(fromFile), want);
    }
    // 56 bytes are not tested for the signature; with GDI+ off nothing takes them.
    cAlphaImage small;
    EXPECT_FALSE(loadFile(Bytes(png.begin(), png.begin() + 56), small));
    Bytes notPng = png;
    // Changing the second byte breaks the signature while the file keeps its full length.
    notPng[1] = 'Q';
    EXPECT_FALSE(loadFile(notPng, small));
    // The temp file is removed only if no ASSERT has returned early.
    DeleteFileW(path.c_str());
}

// GDI+ is left on here, so it decodes first; it must give the same pixels and source type as the
// parser's own decoder.
TEST(PngReaderSources, GDIplusDecodesFirstWhenAllowed) {
    const Bytes png = Png().IHDR(2, 1, 8, 2).IDAT(Data()).IEND().bytes;
    cAlphaImage img;
    // The test is skipped rather than failed on systems without GDI+.
    if (!img.isGDIplusEnabled()) GTEST_SKIP() << "GDI+ is not available";
    cPNGparser parser;
    ASSERT_TRUE(parser.LoadStream(png, img));
    ASSERT_NE(img.Handle(), nullptr);
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcPNG);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{0xFF0A141E, 0xFF28323C}));
}
