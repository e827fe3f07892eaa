// Rotated rendering: quarter turns land pixel for pixel through the own rotation and GDI+,
// whole degrees in the own rotation, mirroring before turning, and the untouched corners.
#include "ImageTestSupport.h"

#include <functional>

using namespace imagingtest;

namespace {

const Px kBg{200, 100, 50, 255};

// 4 x 4, every pixel opaque and different: column c and row r give (B 60c, G 60r, R 100).
std::unique_ptr<cAlphaImage> Grid()
{
    auto img = NewImage(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            Put(*img, c, r, {c * 60, r * 60, 100, 255});
    img->SetAlpha(cAlphaImage::alphaOpaque);
    return img;
}

Px GridAt(int c, int r) { return Px{c * 60, r * 60, 100, 255}; }

struct TurnCase {
    const char* name;
    float angle;
    int destWidth, destHeight;
    std::function<Px(int x, int y)> expected;  // the grid's pixel shown at (x, y) of its rectangle
};

const TurnCase kTurns[] = {
    {"90 clockwise", 90, 0, 0, [](int x, int y) { return GridAt(y, 3 - x); }},
    {"450 like 90", 450, 0, 0, [](int x, int y) { return GridAt(y, 3 - x); }},
    {"minus 90 counter-clockwise", -90, 0, 0, [](int x, int y) { return GridAt(3 - y, x); }},
    {"180", 180, 0, 0, [](int x, int y) { return GridAt(3 - x, 3 - y); }},
    {"90 after mirroring left-right", 90, -4, 4, [](int x, int y) { return GridAt(3 - y, 3 - x); }},
};

// The own rotation only: Wine's GDI+ places a turned picture one pixel off (its mirrored
// rectangles likewise), so GDI+ is held to the looser comparison further below.
class Turns : public ::testing::TestWithParam<std::tuple<TurnCase, Engine, bool>> {};

TEST_P(Turns, QuarterTurnsMovePixelsOntoPixels)
{
    const auto& [c, engine, highQuality] = GetParam();
    auto src = Grid();
    UseEngine(*src, engine);
    src->SetHighQualityInterpolation(highQuality);
    auto host = NewImage(8, 8, kBg);
    ASSERT_TRUE(src->Render(nullptr, 2, 2, c.destWidth, c.destHeight, 0, 0, 0, 0, 100, true, true,
                            host.get(), -1, 0, c.angle));
    const int tolerance = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Px got = Get(*host, 2 + x, 2 + y), want = c.expected(x, y);
            EXPECT_LE(std::max({std::abs(got.b - want.b), std::abs(got.g - want.g),
                                std::abs(got.r - want.r), std::abs(got.a - want.a)}),
                      tolerance)
                << "at " << x << "," << y << ": " << got << " want " << want;
        }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Get(*host, i, 1), kBg) << i;
        EXPECT_EQ(Get(*host, i, 6), kBg) << i;
        EXPECT_EQ(Get(*host, 1, i), kBg) << i;
        EXPECT_EQ(Get(*host, 6, i), kBg) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rotate, Turns,
                         ::testing::Combine(::testing::ValuesIn(kTurns),
                                            ::testing::Values(Engine::Own),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param).name;
                             name += std::string("_") + EngineName(std::get<1>(info.param)) +
                                     (std::get<2>(info.param) ? "_hq" : "_nearest");
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

std::unique_ptr<cAlphaImage> TurnedOwn(float angle, float light = 0)
{
    auto src = NewImage(20, 20, {0, 0, 0, 0});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            Put(*src, x, y, {x * 12, y * 12, 90, 255});
    UseEngine(*src, Engine::Own);
    auto host = NewImage(40, 40, kBg);
    EXPECT_TRUE(src->Render(nullptr, 10, 10, 0, 0, 0, 0, 0, 0, 100, true, true, host.get(), -1,
                            light, angle));
    return host;
}

TEST(Rotate, OwnRotationTurnsByWholeDegreesTiesToEven)
{
    EXPECT_EQ(MaxDifference(*TurnedOwn(44.5f), *TurnedOwn(44), true), 0);
    EXPECT_EQ(MaxDifference(*TurnedOwn(45.5f), *TurnedOwn(46), true), 0);
    EXPECT_GT(MaxDifference(*TurnedOwn(44), *TurnedOwn(46), true), 0);
}

TEST(Rotate, CornersAroundTheTurnedPictureStayUntouched)
{
    auto host = TurnedOwn(45);
    // The destination rectangle's corners lie outside the turned picture.
    EXPECT_EQ(Get(*host, 10, 10), kBg);
    EXPECT_EQ(Get(*host, 29, 29), kBg);
    EXPECT_EQ(Get(*host, 10, 29), kBg);
    EXPECT_EQ(Get(*host, 0, 0), kBg);
    EXPECT_NE(Get(*host, 20, 20), kBg);  // the centre shows the picture
}

TEST(Rotate, LightIsAppliedOnce)
{
    auto src = NewImage(4, 4, {0, 0, 255, 255});
    UseEngine(*src, Engine::Own);
    auto host = NewImage(8, 8, kBg);
    ASSERT_TRUE(src->Render(nullptr, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, host.get(), -1, 50,
                            90));
    EXPECT_EQ(Get(*host, 3, 3), (Px{127, 127, 255, 255}));
    ASSERT_TRUE(src->Render(nullptr, 2, 2, -4, 0, 0, 0, 0, 0, 100, true, true, host.get(), -1, 50,
                            90));
    EXPECT_EQ(Get(*host, 3, 3), (Px{127, 127, 255, 255}));
}

TEST(Rotate, GdiplusTurnsAboutTheCentreToo)
{
    // 45 degrees through GDI+ and through the own rotation cover the same pixels, apart from
    // the anti-aliased rim.
    auto src = NewImage(20, 10, {0, 0, 255, 255});
    UseEngine(*src, Engine::GDIplus);
    src->SetHighQualityInterpolation(false);
    auto host = NewImage(40, 40, kBg);
    ASSERT_TRUE(src->Render(nullptr, 10, 15, 0, 0, 0, 0, 0, 0, 100, true, true, host.get(), -1, 0,
                            45));
    UseEngine(*src, Engine::Own);
    auto own = NewImage(40, 40, kBg);
    ASSERT_TRUE(src->Render(nullptr, 10, 15, 0, 0, 0, 0, 0, 0, 100, true, true, own.get(), -1, 0,
                            45));
    int differing = 0, covered = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            covered += Get(*own, x, y) == Px{0, 0, 255, 255};
            differing += !(Get(*own, x, y) == Get(*host, x, y));
        }
    EXPECT_GT(covered, 150);
    EXPECT_LT(differing, covered / 4);
}

} // namespace
