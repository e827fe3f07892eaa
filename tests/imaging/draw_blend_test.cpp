// BlendToDC, the own compositor: the byte arithmetic on a DC and in an image, clipping, and the
// source block it uses up.
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// One source pixel laid over one destination pixel.
struct BlendCase {
    const char* name;
    Px source;
    Px destination;
    int opacity;  // 0 to 255
    // Cases without grayscale use -1 and grayscale cases use 0.
    int grayScale;
    Px onDC;      // the destination's colour afterwards on a DC (alpha not compared)
    Px inImage;   // the destination afterwards in an image
};

const BlendCase kBlendCases[] = {
    {"half red over white", {0, 0, 128, 128}, {255, 255, 255, 255}, 255, -1,
     {127, 127, 255, 0}, {127, 127, 255, 255}},
    {"half red over white at 128", {0, 0, 128, 128}, {255, 255, 255, 255}, 128, -1,
     {191, 191, 255, 0}, {191, 191, 255, 255}},
    {"transparent leaves the destination", {90, 80, 70, 0}, {10, 20, 30, 40}, 255, -1,
     {10, 20, 30, 0}, {10, 20, 30, 40}},
    {"transparent leaves it in grayscale too", {90, 80, 70, 0}, {10, 20, 30, 40}, 100, 0,
     {10, 20, 30, 0}, {10, 20, 30, 40}},
    {"opaque replaces", {1, 2, 3, 255}, {200, 200, 200, 255}, 255, -1,
     {1, 2, 3, 0}, {1, 2, 3, 255}},
    {"opaque at 254 is blended", {0, 0, 0, 255}, {255, 255, 255, 255}, 254, -1,
     {1, 1, 1, 0}, {1, 1, 1, 255}},
    {"half over transparent keeps the source", {0, 0, 128, 128}, {0, 0, 0, 0}, 255, -1,
     {0, 0, 128, 0}, {0, 0, 128, 128}},
    {"grayscale of opaque red", {0, 0, 255, 255}, {9, 9, 9, 255}, 255, 0,
     {76, 76, 76, 0}, {76, 76, 76, 255}},
    {"grayscale of half red", {0, 0, 128, 128}, {255, 255, 255, 255}, 255, 0,
     {165, 165, 165, 0}, {165, 165, 165, 255}},
    {"grayscale at half opacity", {0, 0, 255, 255}, {0, 0, 0, 0}, 127, 0,
     {37, 37, 37, 0}, {37, 37, 37, 127}},
    {"colour above alpha keeps those bytes", {255, 0, 0, 128}, {200, 100, 100, 255}, 255, -1,
     {200, 49, 49, 0}, {200, 49, 49, 255}},
};

class BlendCases : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendCases, IntoAnImage)
{
    const BlendCase& c = GetParam();
    auto src = NewImage(1, 1, c.source);
    auto host = NewImage(1, 1, c.destination);
    std::vector<uint8_t> none;
    // An empty block makes the image's own pixels the source, and the host image receives the
    // result.
    ASSERT_TRUE(src->BlendToDC(nullptr, none, 0, 0, 0, 0, 1, 1, c.opacity, host.get(), c.grayScale, 0));
    EXPECT_EQ(Get(*host, 0, 0), c.inImage);
}

TEST_P(BlendCases, OntoADC)
{
    const BlendCase& c = GetParam();
    auto src = NewImage(1, 1, c.source);
    MemoryCanvas canvas(1, 1, c.destination);
    std::vector<uint8_t> none;
    ASSERT_TRUE(src->BlendToDC(canvas.dc(), none, 0, 0, 0, 0, 1, 1, c.opacity, nullptr, c.grayScale, 0));
    Px got = Get(canvas.image(), 0, 0);
    got.a = 0;
    EXPECT_EQ(got, c.onDC);
}

// The lambda replaces every character that is not a letter or digit with '_', because gtest test
// names must be alphanumeric or '_'.
INSTANTIATE_TEST_SUITE_P(Blend, BlendCases, ::testing::ValuesIn(kBlendCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// A block of 20 x 2 pixels whose column i has blue i + 1.
std::vector<uint8_t> Columns(int width, int height)
{
    std::vector<uint8_t> block(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &block[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>(x + 1);
            // The green byte records the memory row, so the checks can tell which row landed
            // where.
            p[1] = static_cast<uint8_t>(y);  // memory row: 0 = bottom
            p[2] = 0;
            p[3] = 255;
        }
    return block;
}

TEST(BlendToDC, NegativePositionCutsTheBlocksLeftColumnsAndTopRows)
{
    cAlphaImage src;
    auto host = NewImage(20, 4, {0, 0, 0, 0});
    std::vector<uint8_t> block = Columns(20, 3);
    // The block is placed at (-5,-1), which cuts its first 5 columns and its top row. The block
    // vector is used up by the call.
    ASSERT_TRUE(src.BlendToDC(nullptr, block, 0, 0, -5, -1, 20, 3, 255, host.get(), -1, 0));
    EXPECT_TRUE(block.empty());
    // Host (0,0) receives block column 5 (blue 6) from the second row from the top, which is
    // memory row 1 of 3.
    EXPECT_EQ(Get(*host, 0, 0), (Px{6, 1, 0, 255}));   // column 5, the second row from the top
    EXPECT_EQ(Get(*host, 14, 1), (Px{20, 0, 0, 255}));  // the block's last column and bottom row
    // Only 20-5 = 15 columns and 3-1 = 2 rows remain, so x = 15 and row 2 stay untouched.
    EXPECT_EQ(Get(*host, 15, 0), (Px{0, 0, 0, 0}));
    EXPECT_EQ(Get(*host, 0, 2), (Px{0, 0, 0, 0}));
}

TEST(BlendToDC, NeverWritesOutsideTheHost)
{
    cAlphaImage src;
    auto host = NewImage(6, 3, {0, 0, 0, 0});
    std::vector<uint8_t> block = Columns(5, 2);
    // Past the right edge of row 0: the overflow would land at the start of the next row.
    ASSERT_TRUE(src.BlendToDC(nullptr, block, 0, 0, 4, 0, 5, 2, 255, host.get(), -1, 0));
    EXPECT_EQ(Get(*host, 4, 0), (Px{1, 1, 0, 255}));
    EXPECT_EQ(Get(*host, 5, 1), (Px{2, 0, 0, 255}));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Get(*host, x, y), (Px{0, 0, 0, 0})) << x << "," << y;
    // Past the bottom edge.
    block = Columns(5, 2);
    // At y = 2 only the block's top row fits into the 3-row host.
    ASSERT_TRUE(src.BlendToDC(nullptr, block, 0, 0, 0, 2, 5, 2, 255, host.get(), -1, 0));
    EXPECT_EQ(Get(*host, 0, 2), (Px{1, 1, 0, 255}));
}

TEST(BlendToDC, RefusesAnEmptyRectangleAndAShortBlock)
{
    auto src = NewImage(2, 2, {0, 0, 255, 255});
    auto host = NewImage(2, 2, {0, 0, 0, 0});
    std::vector<uint8_t> none;
    // A 2-wide rectangle at x = -2 leaves nothing to draw, so the call returns false.
    EXPECT_FALSE(src->BlendToDC(nullptr, none, 0, 0, -2, 0, 2, 2, 255, host.get(), -1, 0));
    std::vector<uint8_t> shortBlock(4 * 3);
    // 12 bytes cannot hold 2 x 2 pixels of 4 bytes each, which need 16, so the call fails but
    // still clears the block.
    EXPECT_FALSE(src->BlendToDC(nullptr, shortBlock, 0, 0, 0, 0, 2, 2, 255, host.get(), -1, 0));
    EXPECT_TRUE(shortBlock.empty());
    MemoryCanvas canvas(2, 2, {0, 0, 0, 255});
    EXPECT_FALSE(src->BlendToDC(canvas.dc(), none, 0, 0, 0, 0, 0, 2, 255, nullptr, -1, 0));
}

TEST(BlendToDC, LightensTheImagesOwnPixelsOnce)
{
    auto src = NewImage(2, 1, {0, 0, 255, 255});
    auto host = NewImage(2, 1, {0, 0, 0, 255});
    std::vector<uint8_t> none;
    // One pixel at (1,0) is drawn with lightening 50. The neighbouring host pixel must stay black,
    // and the source image must keep its own bytes.
    ASSERT_TRUE(src->BlendToDC(nullptr, none, 1, 0, 1, 0, 1, 1, 255, host.get(), -1, 50));
    EXPECT_EQ(Get(*host, 1, 0), (Px{127, 127, 255, 255}));
    EXPECT_EQ(Get(*host, 0, 0), (Px{0, 0, 0, 255}));
    EXPECT_EQ(Get(*src, 1, 0), (Px{0, 0, 255, 255}));  // the picture itself stays
}

} // namespace
