// The GIF player's reading: what a file yields in frames, sizes, delays, palettes and loops, and
// the colour indices its frames decode to.

#include "GifTestSupport.h"

#include <psapi.h>

#include <gtest/gtest.h>

using namespace giftest;

namespace {

const Colors kRgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// A file of `frames` 4 x 2 frames filled with index 1, 2, 3, 1, ...
GifBuilder Frames(int frames)
{
    GifBuilder g(4, 2, kRgb);
    for (int i = 0; i < frames; ++i)
        g.Control(0, 10).Image(0, 0, 4, 2, Fill(4, 2, static_cast<uint8_t>(1 + i % 3)));
    return g;
}

int32_t Load(cGIFViewer& v, const std::vector<uint8_t>& bytes)
{
    TempGif file(bytes);
    return v.LoadGIF(file.path, 7);
}

TEST(cGIFViewerRead, SignatureIsComparedWithoutLetterCase)
{
    const struct {
        const char* signature;
        int32_t frames;
    } cases[] = {{"GIF89a", -1}, {"GIF89A", -1}, {"Gif87a", -1}, {"gif89a", -1}, {"GIF88a", 0}, {"PNG89a", 0}};
    for (const auto& c : cases) {
        GifBuilder g(4, 2, kRgb, 0, c.signature);
        g.Image(0, 0, 4, 2, Fill(4, 2, 1)).Trailer();
        cGIFViewer v;
        EXPECT_EQ(Load(v, g.bytes), c.frames) << c.signature;
    }
}

TEST(cGIFViewerRead, ShortMissingAndEmptyFilesGiveNothing)
{
    cGIFViewer v;
    EXPECT_EQ(v.LoadGIF(L"Z:/no/such/file.gif", 1), 0);
    std::vector<uint8_t> nineteen = Frames(1).Trailer().bytes;
    nineteen.resize(19);
    EXPECT_EQ(Load(v, nineteen), 0);
    EXPECT_EQ(Load(v, {}), 0);
    EXPECT_EQ(v.FrameProperty(1, 6), 0);
}

// Cut at every byte: the frames whose data ended before the cut are kept, and nothing breaks.
TEST(cGIFViewerRead, CutFilesKeepTheFramesCompletedBeforeTheCut)
{
    GifBuilder g = Frames(3);
    std::vector<size_t> frameEnds;  // offset just past each frame's zero terminator
    {
        GifBuilder probe = Frames(0);
        for (int i = 0; i < 3; ++i) {
            probe.Control(0, 10).Image(0, 0, 4, 2, Fill(4, 2, static_cast<uint8_t>(1 + i % 3)));
            frameEnds.push_back(probe.bytes.size());
        }
    }
    const std::vector<uint8_t> whole = g.Trailer().bytes;
    for (size_t cut = 20; cut <= whole.size(); ++cut) {
        int32_t expected = 0;
        for (size_t end : frameEnds)
            expected += end <= cut;
        cGIFViewer v;
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_EQ(-Load(v, part), expected) << "cut at " << cut;
    }
}

TEST(cGIFViewerRead, ControlExtensionGivesDelayDisposalAndTransparency)
{
    GifBuilder g(4, 2, kRgb);
    g.Control(0, 0).Image(0, 0, 4, 2, Fill(4, 2, 1));
    g.Control(7, 3).Image(0, 0, 4, 2, Fill(4, 2, 1));     // reserved disposal bits: 7 -> 3
    g.Control(2, 20, true, 2).Image(0, 0, 4, 2, Fill(4, 2, 1));
    g.Image(0, 0, 4, 2, Fill(4, 2, 1));                   // no extension at all
    cGIFViewer v;
    v.SetMinimumDelay(10);
    ASSERT_EQ(Load(v, g.Trailer().bytes), -4);
    const struct {
        int32_t delay, disposal;
    } expected[] = {{10, 0}, {30, 3}, {200, 2}, {10, 0}};
    for (int32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(v.FrameProperty(i, 0), expected[i - 1].delay) << i;
        EXPECT_EQ(v.FrameProperty(i, 5), expected[i - 1].disposal) << i;
    }
}

TEST(cGIFViewerRead, DelaysBelowTheMinimumAreRaisedWhenRead)
{
    GifBuilder g(4, 2, kRgb);
    for (int cs : {0, 3, 20})
        g.Control(0, cs).Image(0, 0, 4, 2, Fill(4, 2, 1));
    cGIFViewer v;
    ASSERT_EQ(Load(v, g.Trailer().bytes), -3);
    EXPECT_EQ(v.FrameProperty(1, 0), 50);
    EXPECT_EQ(v.FrameProperty(2, 0), 50);
    EXPECT_EQ(v.FrameProperty(3, 0), 200);
    v.SetMinimumDelay(5);
    EXPECT_EQ(v.MinimumDelay(), 10);
    EXPECT_EQ(v.FrameProperty(1, 0), 10);
    EXPECT_EQ(v.FrameProperty(2, 0), 30);
}

TEST(cGIFViewerRead, MinimumDelayAndLoopCountKeepTheirLow16Bits)
{
    cGIFViewer v;
    v.SetMinimumDelay(70000);
    EXPECT_EQ(v.MinimumDelay(), 4464);
    EXPECT_THROW(v.SetMinimumDelay(40000), std::overflow_error);
    EXPECT_EQ(v.MinimumDelay(), 4464);
    v.SetLoopCount(-1);
    EXPECT_EQ(v.LoopCount(), 0);
    v.SetLoopCount(0x12345);
    EXPECT_EQ(v.LoopCount(), 0x2345);
}

TEST(cGIFViewerRead, NetscapeBlockSetsTheLoopCount)
{
    const struct {
        const char* id;
        int loops;
        uint8_t subSize;
        int32_t expected;
    } cases[] = {
        {"NETSCAPE2.0", 2, 3, 2},
        {"netscape2.0", 5, 3, 5},
        {"NETSCAPE2.0", 0xFFFF, 3, 65535},
        {"NETSCAPE2.0", 2, 5, 0},   // a sub-block of another size is not the loop block
        {"ANIMEXTS1.0", 2, 3, 0},   // another application's block
    };
    for (const auto& c : cases) {
        GifBuilder g(4, 2, kRgb);
        g.Netscape(c.loops, c.id, c.subSize).Image(0, 0, 4, 2, Fill(4, 2, 1)).Image(0, 0, 4, 2, Fill(4, 2, 2));
        cGIFViewer v;
        EXPECT_EQ(Load(v, g.Trailer().bytes), -2) << c.id;
        EXPECT_EQ(v.LoopCount(), c.expected) << c.id << " " << c.loops;
    }
}

TEST(cGIFViewerRead, ExtensionsAndZeroBytesAreSkippedAndOtherBytesEndTheFile)
{
    GifBuilder g(4, 2, kRgb);
    g.Extension(0xFE, "a comment").Raw({0, 0}).Extension(0x01, "plain text block").Image(0, 0, 4, 2, Fill(4, 2, 1));
    g.Netscape(1, "XMPDataXMP  ").Image(0, 0, 4, 2, Fill(4, 2, 2));
    g.Raw({0x99}).Image(0, 0, 4, 2, Fill(4, 2, 3));  // after a stray byte nothing counts
    cGIFViewer v;
    EXPECT_EQ(Load(v, g.Trailer().bytes), -2);
}

TEST(cGIFViewerRead, LogicalSizeComesFromTheFramesOnly)
{
    GifBuilder g(100, 100, kRgb);
    g.Image(5, 5, 10, 10, Fill(10, 10, 1));
    cGIFViewer v;
    ASSERT_EQ(Load(v, g.Trailer().bytes), -1);
    EXPECT_EQ(v.Width(), 15);
    EXPECT_EQ(v.Height(), 15);
    EXPECT_EQ(v.FrameProperty(1, 1), 5);
    EXPECT_EQ(v.FrameProperty(1, 3), 10);
    EXPECT_EQ(v.FrameProperty(0, 6), 0);
    EXPECT_EQ(v.FrameProperty(1, 6), 1);
    EXPECT_EQ(v.FrameProperty(1, 7), 0);
    EXPECT_EQ(v.FrameProperty(2, 1), 0);
}

TEST(cGIFViewerRead, PalettesGlobalLocalAndMissing)
{
    // Local tables only: the first is palette 1, and the unused global column stays black.
    GifBuilder local(4, 2);
    local.Image(0, 0, 4, 2, Fill(4, 2, 1), {0x111111, 0x223344}).Image(0, 0, 4, 2, Fill(4, 2, 1), {0, 0x556677});
    cGIFViewer v;
    ASSERT_EQ(Load(v, local.Trailer().bytes), -2);
    std::vector<int32_t> palette;
    ASSERT_TRUE(v.FramePalette(1, palette));
    EXPECT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette[1], 0x223344);
    ASSERT_TRUE(v.FramePalette(2, palette));
    EXPECT_EQ(palette[1], 0x556677);
    EXPECT_EQ(palette[2], 0);
    EXPECT_EQ(v.WindowBkgColor(), 0u);
    EXPECT_FALSE(v.FramePalette(0, palette));
    EXPECT_EQ(palette, std::vector<int32_t>(256, 0));

    // No table at all for a frame: the whole file is refused.
    GifBuilder none(4, 2);
    none.Image(0, 0, 4, 2, Fill(4, 2, 1));
    EXPECT_EQ(Load(v, none.Trailer().bytes), 0);
}

TEST(cGIFViewerRead, WindowBkgColorIsTheGlobalEntryAsColorref)
{
    GifBuilder g(4, 2, {0, 0, 0x112233}, 2);
    g.Image(0, 0, 4, 2, Fill(4, 2, 1));
    cGIFViewer v;
    ASSERT_EQ(Load(v, g.Trailer().bytes), -1);
    EXPECT_EQ(v.WindowBkgColor(), RGB(0x11, 0x22, 0x33));
}

// Frames decode to the right indices: placed at their offset, interlaced ones (short ones too)
// in display order, with their own palettes.
TEST(cGIFViewerRead, FramesDecodeToTheirColours)
{
    const struct {
        int height;
        bool interlaced;
    } cases[] = {{1, false}, {5, true}, {3, true}, {11, true}, {11, false}};
    for (const auto& c : cases) {
        const int w = 3, h = c.height;
        std::vector<uint8_t> rows;  // row r is all index 1 + r % 3
        for (int r = 0; r < h; ++r)
            rows.insert(rows.end(), w, static_cast<uint8_t>(1 + r % 3));
        GifBuilder g(40, 60, kRgb);
        g.Image(30, 40, w, h, rows, {}, c.interlaced);
        g.Image(0, 0, 2, 1, {1, 2}, {0, 0xABCDEF, 0x123456});
        cGIFViewer v;
        ASSERT_EQ(Load(v, g.Trailer().bytes), -2);
        Canvas canvas(64, 64, RGB(9, 9, 9));
        ASSERT_TRUE(v.RenderFrame(1, canvas.dc(), nullptr, false, 0, 0, 64, 64, 0));
        for (int r = 0; r < h; ++r) {
            const uint32_t rgb = kRgb[static_cast<size_t>(1 + r % 3)];
            EXPECT_EQ(canvas.At(31, 40 + r), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF))
                << "height " << h << (c.interlaced ? " interlaced" : "") << " row " << r;
        }
        EXPECT_EQ(canvas.At(29, 40), RGB(9, 9, 9)) << "drawn outside the frame";
        ASSERT_TRUE(v.RenderFrame(2, canvas.dc(), nullptr, false, 0, 0, 64, 64, 0));
        EXPECT_EQ(canvas.At(0, 0), RGB(0xAB, 0xCD, 0xEF));
        EXPECT_EQ(canvas.At(1, 0), RGB(0x12, 0x34, 0x56));
    }
}

// Damaged image data: the frame stays, with what could be decoded; later frames are unharmed.
TEST(cGIFViewerRead, DamagedImageDataKeepsTheFrame)
{
    const struct {
        const char* name;
        std::vector<uint8_t> data;  // sub-block contents after the minimum code size 8
        uint8_t minCodeSize;
    } cases[] = {
        {"code beyond the table", GifBuilder::Pack9({256, 0, 300}), 8},
        {"first code a table code", GifBuilder::Pack9({256, 259}), 8},
        {"minimum code size 12", {0x00, 0x10}, 12},
        {"minimum code size 0", {0x00, 0x10}, 0},
        {"no data", {}, 8},
    };
    for (const auto& c : cases) {
        GifBuilder g(4, 2, kRgb);
        g.Raw({0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, c.minCodeSize});
        if (!c.data.empty()) {
            g.bytes.push_back(static_cast<uint8_t>(c.data.size()));
            g.bytes.insert(g.bytes.end(), c.data.begin(), c.data.end());
        }
        g.Raw({0}).Image(0, 0, 4, 2, Fill(4, 2, 2));
        cGIFViewer v;
        ASSERT_EQ(Load(v, g.Trailer().bytes), -2) << c.name;
        Canvas canvas(4, 2, RGB(9, 9, 9));
        EXPECT_TRUE(v.RenderFrame(1, canvas.dc())) << c.name;
        EXPECT_EQ(canvas.At(3, 1), RGB(0, 0, 0)) << c.name << ": pixels not reached are index 0";
        EXPECT_TRUE(v.RenderFrame(2, canvas.dc())) << c.name;
        EXPECT_EQ(canvas.At(3, 1), RGB(0, 0xFF, 0)) << c.name;
    }
}

TEST(cGIFViewerRead, ZeroSizedFramesCountButDrawNothing)
{
    GifBuilder g(4, 2, kRgb);
    g.Image(0, 0, 0, 2, {}).Image(0, 0, 4, 2, Fill(4, 2, 1));
    cGIFViewer v;
    ASSERT_EQ(Load(v, g.Trailer().bytes), -2);
    EXPECT_EQ(v.FrameProperty(1, 3), 0);
    Canvas canvas(4, 2, RGB(9, 9, 9));
    v.RenderFrame(1, canvas.dc(), nullptr, false, 0, 0, 4, 2, 0);
    EXPECT_EQ(canvas.At(0, 0), RGB(9, 9, 9));
    EXPECT_TRUE(v.RenderFrame(2, canvas.dc()));
    EXPECT_EQ(canvas.At(0, 0), RGB(0xFF, 0, 0));

    // A file whose frames are all empty has no strip to build.
    GifBuilder empty(4, 2, kRgb);
    empty.Image(0, 0, 0, 0, {});
    EXPECT_EQ(Load(v, empty.Trailer().bytes), 0);
}

TEST(cGIFViewerRead, StripsAboveTheLimitAreRefused)
{
    // 60000 x 60000 in a file of a few hundred bytes.
    GifBuilder g(4, 2, kRgb);
    g.Raw({0x2C, 0, 0, 0, 0, 0x60, 0xEA, 0x60, 0xEA, 0, 8, 2, 0x00, 0x01, 0});
    cGIFViewer v;
    EXPECT_EQ(Load(v, g.Trailer().bytes), 0);
}

// A frame claiming far more pixels than its data can hold (16,000 x 16,000 from a few bytes) stays,
// as a damaged frame does, with what its data decodes to; but it costs only that: no buffer of
// the claimed 256 MB is made, and the strip rows it never reached are never touched.
TEST(cGIFViewerRead, FramesLargerThanTheirDataCostOnlyWhatTheyDecode)
{
    const std::vector<uint8_t> data = GifBuilder::Pack9({256, 1, 2, 3, 257});
    GifBuilder g(4, 2, kRgb);
    g.Raw({0x2C, 0, 0, 0, 0, 0x80, 0x3E, 0x80, 0x3E, 0, 8, static_cast<uint8_t>(data.size())});
    g.bytes.insert(g.bytes.end(), data.begin(), data.end());
    g.Raw({0});
    const std::vector<uint8_t> bytes = g.Trailer().bytes;

    PROCESS_MEMORY_COUNTERS before{}, after{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    cGIFViewer v;
    ASSERT_EQ(Load(v, bytes), -1);
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    constexpr SIZE_T kMiB = 1 << 20;
    EXPECT_LT(after.WorkingSetSize, before.WorkingSetSize + 32 * kMiB);
    EXPECT_LT(after.PeakWorkingSetSize, before.PeakWorkingSetSize + 64 * kMiB);
    EXPECT_EQ(v.FrameProperty(1, 3), 16000);

    Canvas canvas(4, 2, RGB(9, 9, 9));
    ASSERT_TRUE(v.RenderFrame(1, canvas.dc()));
    EXPECT_EQ(canvas.At(0, 0), RGB(0xFF, 0, 0));
    EXPECT_EQ(canvas.At(2, 0), RGB(0, 0, 0xFF));
    EXPECT_EQ(canvas.At(3, 0), RGB(0, 0, 0)) << "pixels not reached are index 0";
    EXPECT_EQ(canvas.At(0, 1), RGB(0, 0, 0));
}

// The one-image GIF assembled for a frame: the file's header with the identity palette, the
// control extension without transparency, the frame at 0,0 with its local table replaced.
TEST(cGIFViewerRead, AssembledFrameGifBytes)
{
    GifBuilder g(100, 100, kRgb, 3);
    g.bytes[12] = 0x31;  // pixel aspect, passed through
    g.Control(1, 0x1234, true, 2).Image(30, 40, 3, 2, Fill(3, 2, 1), {0x010203, 0x040506});
    g.Image(1, 2, 3, 2, Fill(3, 2, 1));
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    const std::vector<uint8_t> a = cGIFViewerProbe::AssembledFrame(v, file.path, 1);
    ASSERT_GT(a.size(), 800u);
    EXPECT_EQ(std::string(a.begin(), a.begin() + 6), "GIF89a");
    EXPECT_EQ(a[6], 3);
    EXPECT_EQ(a[7], 0);
    EXPECT_EQ(a[8], 2);
    EXPECT_EQ(a[10], g.bytes[10] | 0x87);
    EXPECT_EQ(a[11], 3);
    EXPECT_EQ(a[12], 0x31);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(a[13 + 3 * i] == 0 && a[14 + 3 * i] == 0 && a[15 + 3 * i] == i) << "identity entry " << i;
    const std::vector<uint8_t> extension = {0x21, 0xF9, 4, 1 << 2, 0x34, 0x12, 2, 0};
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 781, a.begin() + 789), extension);
    const std::vector<uint8_t> descriptor = {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 789, a.begin() + 799), descriptor);
    const std::vector<uint8_t> localTable = {0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + 799, a.begin() + 805), localTable);
    EXPECT_EQ(a[805], 8);
    EXPECT_EQ(a.back(), 0x3B);
    EXPECT_EQ(a[a.size() - 2], 0);

    // Without a control extension the descriptor follows the palette at once.
    const std::vector<uint8_t> b = cGIFViewerProbe::AssembledFrame(v, file.path, 2);
    ASSERT_GT(b.size(), 792u);
    EXPECT_EQ(b[781], 0x2C);
    EXPECT_EQ(b[782], 0);
    EXPECT_EQ(b[784], 0);
}

TEST(cGIFViewerRead, AtMost32767Frames)
{
    GifBuilder g(1, 1, kRgb);
    std::vector<uint8_t> frame = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8, 4};
    const std::vector<uint8_t> data = GifBuilder::Pack9({256, 1, 257});
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(0);
    for (int i = 0; i < 32800; ++i)
        g.bytes.insert(g.bytes.end(), frame.begin(), frame.end());
    cGIFViewer v;
    EXPECT_EQ(Load(v, g.Trailer().bytes), -32767);
    EXPECT_EQ(v.FrameProperty(32767, 6), 32767);
}

} // namespace
