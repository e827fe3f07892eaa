// The GIF LZW decoder on hand-made code streams: string codes, the code that names the entry
// being made (KwKwK), clear codes, a table filled to 4,096 entries without a clear, codes 12 bits
// wide, a code beyond the table; and frames larger than their data can fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imaging/formats/cGIFparser.h"
#include "imaging/formats/modGIFlzw.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

constexpr int kClear = -1;  // stands for the clear code of the stream's code size
constexpr int kEnd = -2;    // the end code

// Packs codes least significant bit first. The width grows as a decoder's does: each code after
// the first one following a clear makes a table entry, and the width goes up when the next free
// entry needs one more bit (at most 12).
Bytes PackCodes(const std::vector<int>& codes, int minCodeSize)
{
    const int clear = 1 << minCodeSize;
    Bytes data;
    uint32_t buffer = 0;
    int bits = 0, width = minCodeSize + 1, next = clear + 2;
    bool first = true;
    for (int code : codes) {
        const int value = code == kClear ? clear : code == kEnd ? clear + 1 : code;
        buffer |= static_cast<uint32_t>(value) << bits;
        bits += width;
        for (; bits >= 8; bits -= 8, buffer >>= 8)
            data.push_back(static_cast<uint8_t>(buffer));
        if (code == kClear) {
            width = minCodeSize + 1;
            next = clear + 2;
            first = true;
        } else if (code != kEnd) {
            if (!first && next < 4096 && ++next == (1 << width) && width < 12)
                ++width;
            first = false;
        }
    }
    if (bits)
        data.push_back(static_cast<uint8_t>(buffer));
    return data;
}

// A GIF of one frame, width x height, with a 256-entry table in which entry i is (red i, green 0,
// blue 255 - i), holding data as its LZW sub-blocks.
Bytes OneFrameGif(int width, int height, int minCodeSize, const Bytes& data)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(b, static_cast<uint32_t>(width));
    Put16(b, static_cast<uint32_t>(height));
    b.insert(b.end(), {0xF7, 0, 0});  // global table of 256 entries
    for (int i = 0; i < 256; ++i)
        b.insert(b.end(), {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i)});
    b.push_back(0x2C);
    Put32(b, 0);
    Put16(b, static_cast<uint32_t>(width));
    Put16(b, static_cast<uint32_t>(height));
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(minCodeSize));
    for (size_t pos = 0; pos < data.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, data.size() - pos);
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<ptrdiff_t>(pos), data.begin() + static_cast<ptrdiff_t>(pos + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

// The palette indices of the frame's pixels, read back from their colours.
std::vector<int> Indices(const cAlphaImage& image)
{
    std::vector<int> out;
    for (int x = 0; x < image.Width(); ++x)
        out.push_back(static_cast<int>(PixelAt(image, x, 0) >> 16 & 0xFF));
    return out;
}

std::vector<int> Repeat(int value, size_t count)
{
    return std::vector<int>(count, value);
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Code 0 repeated until the table is full (entries 6 to 4,095 at code size 2), without a clear;
// then entry 4095 ("0 0"), a literal, and the end code.
std::vector<int> FullTableCodes()
{
    std::vector<int> codes = {kClear};
    codes.insert(codes.end(), 4091, 0);
    codes.insert(codes.end(), {4095, 3, kEnd});
    return codes;
}

struct LzwCase {
    const char* what;
    int minCodeSize;
    std::vector<int> codes;
    size_t outSize;
    std::vector<int> pixels;  // what the decoder writes; the rest of the output stays untouched
};

const LzwCase kCases[] = {
    {"literals and string codes", 2, {kClear, 0, 1, 6, 7, kEnd}, 6, {0, 1, 0, 1, 1, 0}},
    {"a code naming the entry being made", 2, {kClear, 0, 1, 6, 8, kEnd}, 7, {0, 1, 0, 1, 0, 1, 0}},
    {"that code right after the first literal", 2, {kClear, 2, 6, 7, kEnd}, 6, {2, 2, 2, 2, 2, 2}},
    {"a string cut at the end of the output", 2, {kClear, 0, 1, 6, 8, kEnd}, 5, {0, 1, 0, 1, 0}},
    {"a clear code empties the table", 2, {kClear, 1, 1, kClear, 2, 6, kEnd}, 5, {1, 1, 2, 2, 2}},
    {"no clear code at the start", 2, {3, 3, 6, kEnd}, 4, {3, 3, 3, 3}},
    {"a code beyond the table ends the data", 2, {kClear, 1, 7, 2, kEnd}, 4, {1}},
    {"a first code that is no literal ends the data", 2, {kClear, 7, 1, kEnd}, 2, {}},
    {"the end code stops before the output is full", 2, {kClear, 3, kEnd, 2}, 3, {3}},
    {"codes 12 bits wide from the start", 11, {kClear, 100, 200, 2050, 2051, kEnd}, 6, {100, 200, 100, 200, 200, 100}},
    {"codes 9 bits wide", 8, {kClear, 255, 0, 258, kEnd}, 4, {255, 0, 255, 0}},
    {"a full table without a clear code, 12-bit codes after it", 2, FullTableCodes(), 4094,
     Join(Repeat(0, 4091 + 2), {3})},
};

class LzwStreams : public ::testing::TestWithParam<LzwCase> {};

TEST_P(LzwStreams, DecodeToTheirPixelsAndTellHowMany)
{
    const LzwCase& c = GetParam();
    const Bytes data = PackCodes(c.codes, c.minCodeSize);
    constexpr uint8_t kUntouched = 0xEE;
    Bytes out(c.outSize, kUntouched);
    EXPECT_EQ(DecodeGifLzw(data.data(), data.size(), c.minCodeSize, out.data(), out.size()), c.pixels.size()) << c.what;
    std::vector<int> expected = c.pixels;
    expected.resize(c.outSize, kUntouched);
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(HandMade, LzwStreams, ::testing::ValuesIn(kCases));

TEST(LzwBounds, AFrameLargerThanItsDataCanFillIsRefusedBeforeItIsMade)
{
    // Two bytes hold three 3-bit codes and one of 4 bits, and the k-th code after a clear stands
    // for at most k pixels: 1 + 2 + 3 + 4 = 10, which these codes give.
    const Bytes data = PackCodes({0, 6, 7, 8}, 2);
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(MostGifLzwPixels(data.size(), 2), 10u);
    // Past a full table each 12-bit code gives at most 4,095 - 4 pixels.
    EXPECT_EQ(MostGifLzwPixels(30000, 2) - MostGifLzwPixels(29997, 2), 2u * (4095 - 4));
    EXPECT_EQ(MostGifLzwPixels(100, 12), 0u) << "no such code size";
    for (int pixels : {10, 11}) {
        Bytes gif = OneFrameGif(pixels, 1, 2, data);
        OwnImage image;
        EXPECT_TRUE(cGIFparser().LoadStream(gif, image)) << "a GIF either way";
        EXPECT_EQ(image.Handle() != nullptr, pixels <= 10) << pixels << " pixels";
        if (image.Handle()) {
            EXPECT_EQ(Indices(image), Repeat(0, 10));
        }
    }
    // A 65,535 x 65,535 frame from a few bytes: refused at once, with nothing allocated.
    Bytes gif = OneFrameGif(65535, 65535, 2, data);
    OwnImage image;
    EXPECT_TRUE(cGIFparser().LoadStream(gif, image));
    EXPECT_EQ(image.Handle(), nullptr);
}

} // namespace
