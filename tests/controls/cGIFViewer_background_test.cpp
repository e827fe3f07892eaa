// The GIF player's background: when one is made, its bands, the disposal of frames in it, and
// the scaling of the animation into the destination.

#include "GifTestSupport.h"

#include <gtest/gtest.h>

using namespace giftest;

namespace {

// Index 1 paints kRed, 2 kGreen and 3 kBlue, as the pixel checks below expect; index 0 is the one
// the transparent frames mark as transparent.
const Colors kRgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const COLORREF kRed = RGB(0xFF, 0, 0), kGreen = RGB(0, 0xFF, 0), kBlue = RGB(0, 0, 0xFF);

// Members are built in declaration order, so the canvas exists before the constructor body points
// the recorder at its DC, and the viewer is destroyed first, before the recorder, canvas and timer
// it was given.
struct Player {
    // The canvas starts as RGB(1, 2, 3), so a pixel still holding that colour was never drawn by
    // the viewer.
    explicit Player(const std::vector<uint8_t>& bytes, int canvasWidth = 4, int canvasHeight = 4)
        : file(bytes), canvas(canvasWidth, canvasHeight, RGB(1, 2, 3))
    {
        owner.target = canvas.dc();
    }
    // With the recorder and timer window supplied, the tests below expect the number of frames
    // back, for example 4 in DisposalBands.
    int32_t Load() { return viewer.LoadGIF(file.path, 3, &owner, timer.hwnd); }
    TempGif file;
    TimerWindow timer;
    Canvas canvas;
    Recorder owner;
    cGIFViewer viewer;
};

TEST(cGIFViewerBackground, ScaleToDestination)
{
    GifBuilder g(32, 32, kRgb);
    g.Image(0, 0, 32, 32, Fill(32, 32, 1)).Image(4, 8, 16, 8, Fill(16, 8, 2));
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    // Loaded without an owner or timer, two images give -2, as one image gives -1 further down.
    ASSERT_EQ(v.LoadGIF(file.path, 1), -2);
    // Each case feeds the destination (0, 0, 100, 60); for the 32 x 32 animation, mode 1 fits by
    // the smaller ratio, min(100 / 32, 60 / 32) = 1.875, giving 60 x 60, mode 8 centres the actual
    // size at ((100 - 32) / 2, (60 - 32) / 2) = (34, 14), and mode 2 stretches by 3.125 and 1.875.
    const struct {
        int32_t index, mode;
        int32_t x, y, cx, cy;
        float xRatio, yRatio;
    } cases[] = {
        {0, 8, 34, 14, 32, 32, 1, 1},
        {0, 0, 0, 0, 32, 32, 1, 1},
        {0, 3, 0, 0, 32, 32, 1, 1},
        {0, 1, 0, 0, 60, 60, 1.875f, 1.875f},
        {0, 9, 20, 0, 60, 60, 1.875f, 1.875f},
        {0, 11, 34, 14, 32, 32, 1, 1},               // never enlarged, centred
        {0, 2, 0, 0, 100, 60, 3.125f, 1.875f},
        {0, 10, 0, 0, 100, 60, 3.125f, 1.875f},      // stretched: centring has no effect
        {0, 5, 0, 0, 60, 60, 1.875f, 1.875f},        // other modes scale like 1
        {2, 1, 7, 15, 30, 15, 1.875f, 1.875f},       // a frame: offset and size scaled
        {2, 9, 27, 15, 30, 15, 1.875f, 1.875f},
        {2, 0, 4, 8, 16, 8, 1, 1},
        {2, 8, 38, 22, 16, 8, 1, 1},
        {2, 2, 12, 15, 50, 15, 3.125f, 1.875f},
        {7, 8, 34, 14, 32, 32, 1, 1},                // a bad index is the whole animation
    };
    for (const auto& c : cases) {
        // The four values are in-out: the destination goes in and the placed rectangle comes back
        // in the same variables, so they are reset on every pass.
        int32_t x = 0, y = 0, cx = 100, cy = 60;
        float xr = 0, yr = 0;
        // For the image at (4, 8) in mode 1, the offset and size are scaled and truncated: 4 *
        // 1.875 = 7.5 gives 7, 16 * 1.875 = 30; mode 9 then adds the centring offset 20 to give
        // 27.
        v.ScaleToDestination(c.index, x, y, cx, cy, c.mode, xr, yr);
        EXPECT_EQ((std::vector<int32_t>{x, y, cx, cy}), (std::vector<int32_t>{c.x, c.y, c.cx, c.cy}))
            << "index " << c.index << " mode " << c.mode;
        EXPECT_FLOAT_EQ(xr, c.xRatio) << "index " << c.index << " mode " << c.mode;
        EXPECT_FLOAT_EQ(yr, c.yRatio) << "index " << c.index << " mode " << c.mode;
    }
    // The actual size is clipped to a smaller destination.
    int32_t x = 0, y = 0, cx = 10, cy = 12;
    float xr = 0, yr = 0;
    // The image at (4, 8) keeps its offset, and its 16 x 8 size is cut to what is left of the 10 x
    // 12 destination: 10 - 4 = 6 and 12 - 8 = 4.
    v.ScaleToDestination(2, x, y, cx, cy, 0, xr, yr);
    EXPECT_EQ((std::vector<int32_t>{x, y, cx, cy}), (std::vector<int32_t>{4, 8, 6, 4}));
}

TEST(cGIFViewerBackground, MadeOnlyWhenFramesNeedIt)
{
    // Adds a control block with the given disposal and transparency, delay 10 and transparent
    // index 0, then an image filled with index 1.
    const auto frame = [](GifBuilder& g, int disposal, bool transparent, int w = 4, int h = 4) {
        g.Control(disposal, 10, transparent, 0).Image(0, 0, w, h, Fill(w, h, 1));
    };
    // bands counts the 4-pixel-high strips of the colour background; disposal 3 needs one more
    // strip than the other cases, to hold what a frame covers.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool needed;
        int bands;  // of a colour background
    } cases[] = {
        {"opaque full frames", [&] { GifBuilder g(4, 4, kRgb); frame(g, 1, false); frame(g, 0, false); return g.Trailer().bytes; }(), false, 0},
        {"one opaque frame", [&] { GifBuilder g(4, 4, kRgb); frame(g, 2, false); return g.Trailer().bytes; }(), false, 0},
        {"one transparent frame", [&] { GifBuilder g(4, 4, kRgb); frame(g, 0, true); return g.Trailer().bytes; }(), true, 1},
        {"a transparent frame", [&] { GifBuilder g(4, 4, kRgb); frame(g, 0, false); frame(g, 0, true); return g.Trailer().bytes; }(), true, 1},
        {"a smaller frame", [&] { GifBuilder g(4, 4, kRgb); frame(g, 0, false); frame(g, 0, false, 2, 4); return g.Trailer().bytes; }(), true, 1},
        {"disposal 2", [&] { GifBuilder g(4, 4, kRgb); frame(g, 2, false); frame(g, 0, false); return g.Trailer().bytes; }(), true, 1},
        {"disposal 3", [&] { GifBuilder g(4, 4, kRgb); frame(g, 3, false); frame(g, 0, false); return g.Trailer().bytes; }(), true, 2},
    };
    for (const auto& c : cases) {
        Player p(c.bytes);
        ASSERT_NE(p.Load(), 0) << c.what;
        // The call succeeds even where the frames need no background, and then nothing is made.
        EXPECT_TRUE(p.viewer.SetAnimationBkg(0, 0xFFFFFF, 0, 0, 0, 0, 0)) << c.what;
        EXPECT_EQ(cGIFViewerProbe::HasBackground(p.viewer), c.needed) << c.what;
        EXPECT_EQ(cGIFViewerProbe::BandBitmapHeight(p.viewer), 4 * c.bands) << c.what;
        if (!c.needed)
            continue;
        // A copied background keeps a clean band besides.
        Canvas source(8, 8, kBlue);
        // Switching to a copied background adds one more band, so the height grows by 4.
        EXPECT_TRUE(p.viewer.SetAnimationBkg(1, reinterpret_cast<intptr_t>(source.dc()), 0, 0, 0, 0, 0)) << c.what;
        EXPECT_EQ(cGIFViewerProbe::BandBitmapHeight(p.viewer), 4 * (c.bands + 1)) << c.what;
        // The colour can only be changed while the background is a colour one.
        EXPECT_FALSE(p.viewer.SetAnimationBkgColor(0x00FF00)) << c.what << ": not a colour background";
    }
}

TEST(cGIFViewerBackground, RefusedWithoutATimerOrWithABadSource)
{
    GifBuilder g(4, 4, kRgb);
    g.Control(0, 10, true, 0).Image(0, 0, 4, 4, Fill(4, 4, 1));
    TempGif file(g.Trailer().bytes);
    cGIFViewer alone;
    ASSERT_EQ(alone.LoadGIF(file.path, 1), -1);
    // The viewer loaded without a timer window refuses any background.
    EXPECT_FALSE(alone.SetAnimationBkg(0, 0xFFFFFF)) << "no timer callback";

    Player p(g.bytes);
    ASSERT_EQ(p.Load(), 1);
    ASSERT_TRUE(p.viewer.SetAnimationBkg(0, 0xFFFFFF, 5, 6, 0, 0, 0));
    // The failed switch must leave the earlier colour background whole; its record shows (5, 6)
    // with the zero size replaced by the 4 x 4 animation size.
    EXPECT_FALSE(p.viewer.SetAnimationBkg(1, 0x7777, 1, 2, 30, 40, 0)) << "neither a DC nor a window";
    int32_t x, y, cx, cy;
    cGIFViewerProbe::Background(p.viewer, x, y, cx, cy);
    EXPECT_EQ((std::vector<int32_t>{x, y, cx, cy}), (std::vector<int32_t>{5, 6, 4, 4})) << "the record is restored";
    EXPECT_TRUE(p.viewer.SetAnimationBkgColor(0x00FF00)) << "the colour background stays";
}

// Frames composed in the background: disposal 2 restores the background, 3 what was there
// before; the owner sees every composed picture.
TEST(cGIFViewerBackground, DisposalBands)
{
    GifBuilder g(4, 4, kRgb);
    g.Control(0, 10).Image(0, 0, 4, 4, Fill(4, 4, 1));    // red everywhere
    g.Control(2, 10).Image(0, 0, 2, 2, Fill(2, 2, 2));    // green corner, then the background
    g.Control(3, 10).Image(3, 3, 1, 1, {3});              // blue dot, then what was under it
    g.Control(1, 10).Image(3, 0, 1, 1, {2});              // green dot, kept
    const struct {
        int32_t method;
        COLORREF background;
    } kinds[] = {{0, RGB(0xFF, 0xFF, 0)}, {1, RGB(0xFF, 0, 0xFF)}};
    for (const auto& kind : kinds) {
        Player p(g.Trailer().bytes);
        ASSERT_EQ(p.Load(), 4);
        Canvas source(4, 4, kind.background);
        // Method 1 takes a device context handle and method 0 a colour, both passed in the same
        // intptr_t argument.
        const intptr_t from = kind.method == 1 ? reinterpret_cast<intptr_t>(source.dc()) : kind.background;
        ASSERT_TRUE(p.viewer.SetAnimationBkg(kind.method, from, 0, 0, 0, 0, 0));
        const struct {
            POINT at;
            COLORREF expected[4];  // after frames 1 to 4
        } probes[] = {
            {{0, 0}, {kRed, kGreen, kind.background, kind.background}},
            {{2, 2}, {kRed, kRed, kRed, kRed}},
            {{3, 3}, {kRed, kRed, kBlue, kRed}},
            {{3, 0}, {kRed, kRed, kRed, kGreen}},
        };
        for (int32_t frame = 1; frame <= 4; ++frame) {
            // State 4 starts the animation and state 3 advances it by one frame; after each call
            // the canvas holds the composed picture.
            p.viewer.SetAnimationState(frame == 1 ? 4 : 3);
            // At (0, 0) the green corner of frame 2 is disposed to the background before frame 3;
            // at (3, 3) the blue dot of frame 3 is replaced by the red under it before frame 4.
            for (const auto& probe : probes)
                EXPECT_EQ(p.canvas.At(probe.at.x, probe.at.y), probe.expected[frame - 1])
                    << "method " << kind.method << " frame " << frame << " at " << probe.at.x << "," << probe.at.y;
        }
        // Dropping the trailer lets the next Trailer() call append exactly one again.
        g.bytes.pop_back();  // the trailer, added again for the next kind
    }
}

TEST(cGIFViewerBackground, TransparentFrameOnAColourThatChanges)
{
    GifBuilder g(2, 1, kRgb);
    // Index 0 is transparent, so the left pixel shows the background and the right one is blue;
    // the next frame swaps the two.
    g.Control(2, 10, true, 0).Image(0, 0, 2, 1, {0, 3});
    g.Control(2, 10, true, 0).Image(0, 0, 2, 1, {3, 0});
    Player p(g.Trailer().bytes, 2, 1);
    ASSERT_EQ(p.Load(), 2);
    ASSERT_TRUE(p.viewer.SetAnimationBkg(0, RGB(0xFF, 0xFF, 0), 0, 0, 0, 0, 0));
    p.viewer.SetAnimationState(4);
    EXPECT_EQ(p.canvas.At(0, 0), RGB(0xFF, 0xFF, 0));
    EXPECT_EQ(p.canvas.At(1, 0), kBlue);
    // The new colour takes effect only from the next composed frame, whose transparent right pixel
    // then shows green.
    ASSERT_TRUE(p.viewer.SetAnimationBkgColor(0x00FF00));
    p.viewer.SetAnimationState(3);
    EXPECT_EQ(p.canvas.At(0, 0), kBlue);
    EXPECT_EQ(p.canvas.At(1, 0), kGreen) << "the new colour shows from the next frame";
}

TEST(cGIFViewerBackground, CopiedSourcePositionDefaultsToTheDestination)
{
    GifBuilder g(4, 4, kRgb);
    g.Control(0, 10, true, 0).Image(0, 0, 4, 4, Fill(4, 4, 0));  // fully transparent
    // The animation is 4 x 4 but the canvas 40 x 40, so pixels around the destination can be
    // checked for untouched colour.
    Player p(g.Trailer().bytes, 40, 40);
    ASSERT_EQ(p.Load(), 1);
    Canvas source(40, 40, kBlue);
    // The green spot covers (12..15, 11..14), exactly where the 4 x 4 animation lands when centred
    // in the 8 x 8 destination at (10, 9): 10 + (8 - 4) / 2 = 12 and 9 + (8 - 4) / 2 = 11.
    const RECT spot{12, 11, 16, 15};
    UniqueBrush green(CreateSolidBrush(kGreen));
    FillRect(source.dc(), &spot, green.get());
    int32_t sourceY = -1;
    // Centred in (10, 9, 8, 8): the animation lands at (12, 11), where the source is green.
    ASSERT_TRUE(p.viewer.SetAnimationBkg(1, reinterpret_cast<intptr_t>(source.dc()), 10, 9, 8, 8, 8, -1, &sourceY));
    // Passing -1 for the source position makes it follow the destination, so the reported source y
    // equals the animation's y of 11.
    EXPECT_EQ(sourceY, 11);
    p.viewer.SetAnimationState(4);
    EXPECT_EQ(p.canvas.At(12, 11), kGreen);
    EXPECT_EQ(p.canvas.At(15, 14), kGreen);
    EXPECT_EQ(p.canvas.At(11, 11), RGB(1, 2, 3)) << "nothing drawn outside the destination";
}

TEST(cGIFViewerBackground, ScaledFramesInTheBackground)
{
    // A 2 x 2 animation shown at 4 x 4: the second frame, one pixel at (1, 1), covers (2..3, 2..3).
    GifBuilder g(2, 2, kRgb);
    g.Control(1, 10).Image(0, 0, 2, 2, Fill(2, 2, 1));
    g.Control(1, 10).Image(1, 1, 1, 1, {3});
    Player p(g.Trailer().bytes, 8, 8);
    ASSERT_EQ(p.Load(), 2);
    // Mode 1 in a 4 x 4 destination doubles the 2 x 2 animation, so each source pixel becomes a 2
    // x 2 block.
    ASSERT_TRUE(p.viewer.SetAnimationBkg(0, 0xFFFFFF, 0, 0, 4, 4, 1));
    p.viewer.SetAnimationState(4);
    p.viewer.SetAnimationState(3);
    EXPECT_EQ(p.canvas.At(1, 1), kRed);
    EXPECT_EQ(p.canvas.At(2, 2), kBlue);
    EXPECT_EQ(p.canvas.At(3, 3), kBlue);
    // (4, 4) lies outside the 4 x 4 destination and keeps the canvas's starting colour.
    EXPECT_EQ(p.canvas.At(4, 4), RGB(1, 2, 3));
}

} // namespace
