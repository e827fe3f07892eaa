// Render: argument rules, the own blend's exact pixels, and agreement of the three engines.
#include "ImageTestSupport.h"

#include <cmath>

using namespace imagingtest;

namespace {

// Every draw starts from this background, so a check equal to it means the pixel was left alone.
const Px kBg{200, 100, 50, 255};         // opaque host background
const Px kRed{0, 0, 255, 255};
const Px kGreen{0, 255, 0, 255};
const Px kBlue{255, 0, 0, 255};
const Px kBlack{0, 0, 0, 255};
const Px kWhite{255, 255, 255, 255};
// Blue 128 + 200 * 127 / 255 = 227, green 128 + 49 = 177, red 128 + 24 = 152, fractions dropped.
const Px kHalfWhiteOverBg{227, 177, 152, 255};  // (128,128,128,128) over kBg
// Blue 0 + 99, green 0 + 49, red 128 + 24.
const Px kHalfRedOverBg{99, 49, 152, 255};      // (0,0,128,128) over kBg

struct Check {
    int x, y;
    Px expected;
};

// One Render call: destination rectangle (zero size meaning the picture's own), source rectangle,
// opacity in percent, gray mode, light, angle in degrees, centring and interpolation, with the
// expected outcomes.
struct RenderCase {
    const char* name;
    int destX, destY, destWidth, destHeight;
    int srcX, srcY, srcWidth, srcHeight;
    // 50 turns alpha 255 into 127, so kBg's blue 200 keeps 200 * 128 / 255 = 100 and red becomes
    // 127 + 25 = 152; 99 gives alpha 252 and blue 2; 150 acts as 50 and 200 as 100.
    int opacity;
    // -1 leaves colours alone; 0 turns full red into 76, red's 0.299 luminance weight times 255.
    int grayScale;
    // 50 moves each colour half way to white, red (0, 0, 255) becoming (127, 127, 255); 100.5 is
    // expected to change nothing.
    float light;
    float angle;
    // Centring puts the picture's middle on (destX, destY): 4 x 2 at (5, 5) starts at (3, 4).
    bool center;
    bool highQuality;
    std::vector<Check> checks;  // exact pixels through the own blend
    // False where nearest sampling picks other rows (half size) or the filters differ (bilinear).
    bool engines;               // AlphaBlend and GDI+ must give the same picture
};

// Lets gtest print a case by its name.
std::ostream& operator<<(std::ostream& os, const RenderCase& c) { return os << c.name; }

// The checks describe a 4 x 2 source: top row red, green, blue, half white; bottom row black,
// transparent, half red, white. At (1, 1), source (x, y) lands on (x + 1, y + 1). Source (2, 1)
// with zero size leaves a 2 x 1 part shown stretched over 4 x 2; 8 x 4 doubles every pixel, and at
// -2 the first two columns fall off the host.
const RenderCase kCases[] = {
    {"plain", 1, 1, 0, 0, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{1, 1, kRed}, {2, 1, kGreen}, {4, 1, kHalfWhiteOverBg}, {2, 2, kBg}, {3, 2, kHalfRedOverBg},
      {4, 2, kWhite}, {0, 0, kBg}, {5, 1, kBg}},
     true},
    {"opacity 50", 1, 1, 0, 0, 0, 0, 0, 0, 50, -1, 0, 0, false, false,
     {{1, 1, {100, 50, 152, 255}}, {4, 1, {214, 139, 101, 255}}, {2, 2, kBg}},
     true},
    {"opacity 150 is 50", 1, 1, 0, 0, 0, 0, 0, 0, 150, -1, 0, 0, false, false,
     {{1, 1, {100, 50, 152, 255}}},
     true},
    {"opacity 99 blends", 1, 1, 0, 0, 0, 0, 0, 0, 99, -1, 0, 0, false, false,
     {{1, 1, {2, 1, 252, 255}}},
     true},
    {"opacity 200 is 100", 1, 1, 0, 0, 0, 0, 0, 0, 200, -1, 0, 0, false, false,
     {{1, 1, kRed}, {4, 1, kHalfWhiteOverBg}},
     true},
    {"mirror left-right", 1, 1, -4, 2, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{1, 1, kHalfWhiteOverBg}, {4, 1, kRed}, {1, 2, kWhite}, {4, 2, kBlack}},
     true},
    {"mirror top-bottom", 1, 1, 4, -2, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{1, 1, kBlack}, {1, 2, kRed}, {4, 1, kWhite}},
     true},
    {"half turn by both signs", 1, 1, -4, -2, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{1, 1, kWhite}, {4, 2, kRed}, {1, 2, kHalfWhiteOverBg}},
     true},
    {"negative source width mirrors at full width", 1, 1, 0, 0, 0, 0, -4, 0, 100, -1, 0, 0, false,
     false,
     {{1, 1, kHalfWhiteOverBg}, {4, 1, kRed}},
     true},
    {"mirrored part of the picture", 1, 1, -2, 1, 1, 0, 2, 1, 100, -1, 0, 0, false, false,
     {{1, 1, kBlue}, {2, 1, kGreen}, {3, 1, kBg}},
     true},
    {"centred", 5, 5, 0, 0, 0, 0, 0, 0, 100, -1, 0, 0, true, false,
     {{3, 4, kRed}, {6, 5, kWhite}, {2, 4, kBg}},
     true},
    {"centred and mirrored", 5, 5, 4, -2, 0, 0, 0, 0, 100, -1, 0, 0, true, false,
     {{3, 4, kBlack}, {3, 5, kRed}},
     true},
    {"source rectangle clipped", 1, 1, 0, 0, 2, 1, 0, 0, 100, -1, 0, 0, false, false,
     {{1, 1, kHalfRedOverBg}, {2, 1, kHalfRedOverBg}, {3, 1, kWhite}, {4, 2, kWhite},
      {5, 1, kBg}},
     true},
    {"nearest 2x", 0, 0, 8, 4, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{0, 0, kRed}, {1, 1, kRed}, {2, 0, kGreen}, {6, 0, kHalfWhiteOverBg}, {7, 1, kHalfWhiteOverBg},
      {0, 2, kBlack}, {2, 2, kBg}, {7, 3, kWhite}, {8, 0, kBg}},
     true},
    {"nearest half size", 0, 0, 2, 1, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{0, 0, kBlack}, {1, 0, kHalfRedOverBg}, {2, 0, kBg}, {0, 1, kBg}},
     false},
    {"bilinear 2x", 0, 0, 8, 4, 0, 0, 0, 0, 100, -1, 0, 0, false, true,
     {{0, 0, kRed}, {1, 0, {0, 127, 127, 255}}, {0, 1, kRed}, {0, 2, {0, 0, 127, 255}},
      {1, 2, {50, 88, 75, 255}}, {0, 3, kBlack}, {7, 0, kHalfWhiteOverBg}},
     false},
    {"stretched draw left of the edge", -2, 0, 8, 4, 0, 0, 0, 0, 100, -1, 0, 0, false, false,
     {{0, 0, kGreen}, {2, 0, kBlue}, {5, 3, kWhite}, {6, 0, kBg}},
     true},
    {"grayscale", 1, 1, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, false, false,
     {{1, 1, {76, 76, 76, 255}}, {4, 1, kHalfWhiteOverBg}, {2, 2, kBg}},
     true},
    {"lighter", 1, 1, 0, 0, 0, 0, 0, 0, 100, -1, 50, 0, false, false,
     {{1, 1, {127, 127, 255, 255}}, {4, 1, kHalfWhiteOverBg}, {2, 2, kBg}},
     true},
    {"light out of range is none", 1, 1, 0, 0, 0, 0, 0, 0, 100, -1, 100.5f, 0, false, false,
     {{1, 1, kRed}},
     true},
    {"angle 360 is unrotated", 1, 1, 0, 0, 0, 0, 0, 0, 100, -1, 0, 360, false, false,
     {{1, 1, kRed}, {4, 2, kWhite}},
     true},
};

class RenderCases : public ::testing::TestWithParam<RenderCase> {};

// Draws the case onto a fresh 10 x 8 host image with no DC, so results are read back as pixels,
// alpha included.
std::unique_ptr<cAlphaImage> Draw(const RenderCase& c, Engine engine)
{
    auto host = NewImage(10, 8, kBg);
    auto src = SourcePicture();
    UseEngine(*src, engine);
    src->SetHighQualityInterpolation(c.highQuality);
    EXPECT_TRUE(src->Render(nullptr, c.destX, c.destY, c.destWidth, c.destHeight, c.srcX, c.srcY,
                            c.srcWidth, c.srcHeight, c.opacity, true, true, host.get(), c.grayScale,
                            c.light, c.angle, c.center))
        << EngineName(engine);
    return host;
}

TEST_P(RenderCases, OwnBlendGivesExactPixels)
{
    const RenderCase& c = GetParam();
    auto host = Draw(c, Engine::Own);
    for (const Check& check : c.checks)
        EXPECT_EQ(Get(*host, check.x, check.y), check.expected) << "at " << check.x << "," << check.y;
}

TEST_P(RenderCases, EnginesAgree)
{
    const RenderCase& c = GetParam();
    if (!c.engines)
        GTEST_SKIP() << "the engines filter or pick rows differently here";
    auto own = Draw(c, Engine::Own);
    for (Engine engine : {Engine::GDIplus, Engine::AlphaBlend}) {
        auto other = Draw(c, engine);
        int x = -1, y = -1;
        // Engines may round differently, so up to 2 per byte is allowed; x and y receive a
        // differing position for the message.
        EXPECT_LE(MaxDifference(*own, *other, true, &x, &y), 2)
            << EngineName(engine) << " differs at " << x << "," << y << ": own " << Get(*own, x, y)
            << ", " << EngineName(engine) << " " << Get(*other, x, y);
    }
}

INSTANTIATE_TEST_SUITE_P(Render, RenderCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // gtest names may hold only letters, digits and underscores, so every
                             // other character becomes '_'.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(Render, OpacityBelowOneDrawsNothingAndAnswersForThePicture)
{
    auto host = NewImage(6, 4, kBg);
    auto src = SourcePicture();
    // Opacity 0 or below draws nothing yet succeeds because the picture has pixels; an empty
    // picture fails at any opacity.
    for (int opacity : {0, -5}) {
        EXPECT_TRUE(src->Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, opacity, true, true, host.get()));
        EXPECT_EQ(Get(*host, 0, 0), kBg);
    }
    cAlphaImage empty;
    EXPECT_FALSE(empty.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, true, host.get()));
    EXPECT_FALSE(empty.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, host.get()));
}

TEST(Render, RefusesWithoutDestinationOrWithNothingLeftOfTheSource)
{
    auto host = NewImage(6, 4, kBg);
    for (Engine engine : {Engine::Own, Engine::GDIplus, Engine::AlphaBlend}) {
        auto src = SourcePicture();
        UseEngine(*src, engine);
        // With neither a DC nor a host image the call is refused.
        EXPECT_FALSE(src->Render(nullptr)) << EngineName(engine);
        // SrcX at the right edge leaves no columns, stretched or not, turned or not.
        EXPECT_FALSE(src->Render(nullptr, 0, 0, 0, 0, 4, 0, 0, 0, 100, true, true, host.get()))
            << EngineName(engine);
        // SrcY 2 on a 2-high picture leaves no rows, also when stretched to 8 x 8 or turned by 30
        // degrees.
        EXPECT_FALSE(src->Render(nullptr, 0, 0, 8, 8, 0, 2, 0, 0, 100, true, true, host.get()))
            << EngineName(engine);
        EXPECT_FALSE(src->Render(nullptr, 0, 0, 8, 8, 0, 2, 0, 0, 100, true, true, host.get(), -1,
                                 0, 30))
            << EngineName(engine);
        // Every refused call must leave the host exactly as created.
        EXPECT_EQ(MaxDifference(*host, *NewImage(6, 4, kBg), true), 0) << EngineName(engine);
    }
}

TEST(Render, EnginesAgreeOnAMemoryDC)
{
    // A DC keeps no alpha through the own blend's 24-bit buffer: colours are compared.
    for (const RenderCase& c : kCases) {
        if (!c.engines)
            continue;
        // Draws onto a memory DC instead of a host image, with the case's other arguments
        // unchanged.
        auto draw = [&](Engine engine) {
            auto canvas = std::make_unique<MemoryCanvas>(10, 8, kBg);
            auto src = SourcePicture();
            UseEngine(*src, engine);
            src->SetHighQualityInterpolation(c.highQuality);
            EXPECT_TRUE(src->Render(canvas->dc(), c.destX, c.destY, c.destWidth, c.destHeight,
                                    c.srcX, c.srcY, c.srcWidth, c.srcHeight, c.opacity, true, true,
                                    nullptr, c.grayScale, c.light, c.angle, c.center))
                << c.name << " " << EngineName(engine);
            return canvas;
        };
        auto own = draw(Engine::Own);
        auto onHost = Draw(c, Engine::Own);
        // The own blend into a DC must match its blend into an image in colour, alpha not
        // compared.
        EXPECT_EQ(MaxDifference(own->image(), *onHost, false), 0) << c.name;

        for (Engine engine : {Engine::GDIplus, Engine::AlphaBlend}) {
            auto other = draw(engine);
            // Other engines may differ by up to 2 per colour byte.
            EXPECT_LE(MaxDifference(own->image(), other->image(), false), 2)
                << c.name << " " << EngineName(engine);
        }
    }
}

TEST(Render, KeptGDIplusBitmapFollowsThePixels)
{
    // The kept wrapper's bitmap lies over the picture's memory: later pixel changes show, also
    // after a mirrored draw turned a bitmap.
    auto src = SourcePicture();
    UseEngine(*src, Engine::GDIplus);
    // With the wrapper kept, a pixel changed through Put must still show in the next plain and
    // mirrored draws.
    src->SetKeepGDIplusActive(true);
    ASSERT_TRUE(src->KeepGDIplusActive());
    auto host = NewImage(4, 2, kBg);
    ASSERT_TRUE(src->Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, host.get()));
    EXPECT_EQ(Get(*host, 0, 0), kRed);
    // Width -4 mirrors, moving red from column 0 to column 3.
    ASSERT_TRUE(src->Render(nullptr, 0, 0, -4, 0, 0, 0, 0, 0, 100, true, true, host.get()));
    EXPECT_EQ(Get(*host, 3, 0), kRed);
    Put(*src, 0, 0, kBlue);
    ASSERT_TRUE(src->Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, host.get()));
    EXPECT_EQ(Get(*host, 0, 0), kBlue);
    ASSERT_TRUE(src->Render(nullptr, 0, 0, -4, 0, 0, 0, 0, 0, 100, true, true, host.get()));
    EXPECT_EQ(Get(*host, 3, 0), kBlue);
}

TEST(Render, LeavesTheHostsOwnSelectionAsFound)
{
    auto host = NewImage(6, 4, kBg);
    host->SetManageOwnDC(true);
    // Selects the host's bitmap into its own DC; after each draw that bitmap must still be the one
    // selected.
    HDC selected = host->LoadDIBinDC(true);
    ASSERT_NE(selected, nullptr);
    for (Engine engine : {Engine::Own, Engine::GDIplus, Engine::AlphaBlend}) {
        auto src = SourcePicture();
        UseEngine(*src, engine);
        EXPECT_TRUE(src->Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, host.get()));
        EXPECT_EQ(GetCurrentObject(selected, OBJ_BITMAP), host->Handle()) << EngineName(engine);
    }
    // Releases the selection made above.
    host->LoadDIBinDC(false);
}

TEST(ScaleToBits, BilinearAtOneToOneCopiesTheRectangle)
{
    // Every output pixel sits on a source pixel: nothing is blended with a neighbour row.
    auto src = NewImage(6, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            Put(*src, x, y, {x * 40, y * 50, 7, 255});
    src->SetHighQualityInterpolation(true);
    std::vector<uint8_t> out, none;
    int w = 3, h = 2;
    float light = 0;
    // A 3 x 2 source rectangle at (2, 3) fills a 3 x 2 output, so at one to one each output pixel
    // sits on a source pixel and bilinear weights change nothing.
    ASSERT_TRUE(src->ScaleToBits(nullptr, out, none, 0, 0, nullptr, 2, 3, 3, 2, 0, 0, w, h, light));
    ASSERT_EQ(out.size(), 3u * 2 * 4);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Output rows are bottom-up: y = 0 is the last of the 2 rows.
            const uint8_t* p = &out[((1 - y) * 3 + x) * 4];  // bottom-up rows
            EXPECT_EQ((Px{p[0], p[1], p[2], p[3]}), Get(*src, 2 + x, 3 + y)) << x << "," << y;
        }
}

TEST(ScaleToBits, ReportsTheSizeMadeAndUsesUpLightAndSource)
{
    // The extra block holds 4 pixels of red 100 at alpha 100, passed with its 2 x 2 size.
    auto src = NewImage(2, 2, {0, 0, 200, 200});
    src->SetHighQualityInterpolation(false);
    std::vector<uint8_t> out;
    std::vector<uint8_t> block(2 * 2 * 4, 0);
    for (size_t i = 0; i < block.size(); i += 4)
        block[i + 3] = block[i + 2] = 100;
    int w = 4, h = -4;
    float light = 50;
    // The call reports the 3 x 3 size it made in w and h, sets light to 0 and empties the block.
    ASSERT_TRUE(src->ScaleToBits(nullptr, out, block, 2, 2, nullptr, 0, 0, 2, 2, -1, -1, w, h, light));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(light, 0);
    EXPECT_TRUE(block.empty());
    ASSERT_EQ(out.size(), 3u * 3 * 4);
    EXPECT_EQ(out[0], 50);  // 50 percent of alpha 100, capped at the alpha
    EXPECT_EQ(out[2], 100);

    int zero = 0, four = 4;
    std::vector<uint8_t> none;
    // A -4 in that position and a zero width are refused.
    EXPECT_FALSE(src->ScaleToBits(nullptr, out, none, 0, 0, nullptr, 0, 0, 2, 2, -4, 0, four, four, light));
    EXPECT_FALSE(src->ScaleToBits(nullptr, out, none, 0, 0, nullptr, 0, 0, 2, 2, 0, 0, zero, four, light));
}

} // namespace
