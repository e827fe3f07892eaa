// The GIF player's export: a frame's palette, its 8-bit bitmap, and the one-image GIF it encodes.

#include "GifTestSupport.h"
#include "imaging/formats/modGIFlzw.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <random>

using namespace giftest;

// While set, every allocation of this many bytes or more fails, as it would with the memory
// exhausted.
static std::atomic<size_t> g_failAllocationsFrom{0};

// Replaces the global allocator for the whole test program, so every allocation goes through the
// process heap. While g_failAllocationsFrom is nonzero, any request of that size or larger throws
// std::bad_alloc before touching the heap. A request of zero bytes asks the heap for one byte, so
// it still gets its own non-null block.
void* operator new(size_t n)
{
    const size_t from = g_failAllocationsFrom.load();
    if (from != 0 && n >= from)
        throw std::bad_alloc();
    if (void* p = HeapAlloc(GetProcessHeap(), 0, n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// Frees blocks from the replacement operator new on the same process heap; a null pointer is
// ignored, as the language requires.
void operator delete(void* p) noexcept
{
    if (p)
        HeapFree(GetProcessHeap(), 0, p);
}
// The sized form forwards to the unsized one, so both ways of deleting free a block identically.
void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}


namespace {

// Palette entries as 0xRRGGBB: index 0 black, 1 red, 2 green, 3 blue.
const Colors kRgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// The image data of an encoded GIF, its sub-blocks joined; also checks the sub-block layout.
std::vector<uint8_t> ImageData(const std::vector<uint8_t>& gif, size_t at)
{
    std::vector<uint8_t> data;
    // Each sub-block is a length byte n followed by n data bytes; a zero length byte is the
    // terminator that ends the loop.
    while (at < gif.size() && gif[at] != 0) {
        const size_t n = gif[at];
        // A block shorter than 254 bytes must come right before the terminator: 300 data bytes
        // must be laid out as 254, then 46, then 0.
        EXPECT_TRUE(n == 254 || gif[at + 1 + n] == 0) << "every sub-block but the last holds 254 bytes";
        data.insert(data.end(), gif.begin() + static_cast<ptrdiff_t>(at + 1),
                    gif.begin() + static_cast<ptrdiff_t>(at + 1 + n));
        at += 1 + n;
    }
    // After the loop, at points at the terminator, so the terminator and the 0x3B trailer leave
    // the file exactly at + 2 bytes long.
    EXPECT_EQ(gif.size(), at + 2) << "terminator and trailer end the file";
    EXPECT_EQ(gif.back(), 0x3B);
    return data;
}

TEST(cGIFViewerExport, OnePixelFrameBytes)
{
    GifBuilder g(1, 1, kRgb);
    g.Image(0, 0, 1, 1, {2});
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    ASSERT_EQ(v.LoadGIF(file.path, 1), -1);
    const std::vector<uint8_t> gif = cGIFViewerProbe::EncodedFrame(v, 1);
    // Logical screen of 1 x 1, little-endian. 0x87 sets the global-table flag with size field 7,
    // meaning 2^(7+1) = 256 entries; background and aspect bytes are 0.
    std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x87, 0, 0};
    // The exported table always has 256 entries: the frame's four colours, then black. Each entry
    // is stored as red, green, blue bytes.
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = i < 4 ? kRgb[static_cast<size_t>(i)] : 0;
        expected.insert(expected.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                         static_cast<uint8_t>(rgb)});
    }
    // Image descriptor at 0,0 sized 1 x 1 with no local table, then minimum code size 8, then a
    // data sub-block of 4 bytes.
    expected.insert(expected.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 8, 4});
    const std::vector<uint8_t> codes = GifBuilder::Pack9({256, 2, 257});  // 27 bits in 4 bytes
    expected.insert(expected.end(), codes.begin(), codes.end());
    expected.insert(expected.end(), {0, 0x3B});
    EXPECT_EQ(gif, expected);
}

TEST(cGIFViewerExport, TransparentFramesKeepTheirIndex)
{
    GifBuilder g(2, 1, kRgb);
    g.Control(2, 50, true, 3).Image(0, 0, 2, 1, {3, 1});
    g.Control(2, 50).Image(0, 0, 2, 1, {3, 1});
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    ASSERT_EQ(v.LoadGIF(file.path, 1), -2);
    const std::vector<uint8_t> transparent = cGIFViewerProbe::EncodedFrame(v, 1);
    ASSERT_GT(transparent.size(), 800u);
    // Offset 781 is 13 header bytes plus 768 palette bytes. The packed byte 1 sets only the
    // transparent flag, the two delay bytes are 0, and the transparent index is 3; the image
    // descriptor follows.
    EXPECT_EQ(std::vector<uint8_t>(transparent.begin() + 781, transparent.begin() + 790),
              (std::vector<uint8_t>{0x21, 0xF9, 4, 1, 0, 0, 3, 0, 0x2C}));
    const std::vector<uint8_t> opaque = cGIFViewerProbe::EncodedFrame(v, 2);
    ASSERT_GT(opaque.size(), 790u);
    EXPECT_EQ(opaque[781], 0x2C) << "no control extension for an opaque frame";
}

// Frames of noise fill the code table: the encoder must clear it and restart at 9 bits, and its
// codes must decode to the frame again.
TEST(cGIFViewerExport, EncodedFramesDecodeToTheirIndices)
{
    const struct {
        int width, height, colours;
    } cases[] = {{1, 1, 2}, {7, 3, 4}, {300, 200, 256}, {64, 64, 2}, {255, 1, 256}};
    std::mt19937 random(7);
    for (const auto& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * c.height);
        for (uint8_t& p : pixels)
            p = static_cast<uint8_t>(random() % static_cast<unsigned>(c.colours));
        // Grey ramp with R = G = B = i, so every index from 0 to 255 is a valid colour.
        Colors grey(256);
        for (uint32_t i = 0; i < 256; ++i)
            grey[i] = i * 0x010101;
        GifBuilder g(c.width, c.height, grey);
        g.Image(0, 0, c.width, c.height, pixels);
        TempGif file(g.Trailer().bytes);
        cGIFViewer v;
        ASSERT_EQ(v.LoadGIF(file.path, 1), -1);
        const std::vector<uint8_t> gif = cGIFViewerProbe::EncodedFrame(v, 1);
        // The descriptor starts at 781 and runs 10 bytes, so byte 791 is the code size and
        // sub-blocks begin at 792.
        ASSERT_GT(gif.size(), 793u);
        EXPECT_EQ(gif[791], 8) << "minimum code size";
        const std::vector<uint8_t> data = ImageData(gif, 792);
        // The buffer is prefilled with 0xEE so that any pixel the decoder leaves unwritten shows
        // up in the comparison.
        std::vector<uint8_t> decoded(pixels.size(), 0xEE);
        EXPECT_EQ(DecodeGifLzw(data.data(), data.size(), 8, decoded.data(), decoded.size()), pixels.size());
        EXPECT_EQ(decoded, pixels) << c.width << " x " << c.height;
    }
}

TEST(cGIFViewerExport, FrameImageKinds)
{
    GifBuilder g(3, 2, kRgb);
    g.Image(0, 0, 3, 2, {1, 2, 3, 3, 2, 1});
    g.Image(0, 0, 3, 2, {0, 1, 1, 1, 0, 0}, {0x102030, 0x405060});
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    EXPECT_EQ(v.FrameImage(1, 1), nullptr) << "nothing loaded";
    ASSERT_EQ(v.LoadGIF(file.path, 1), -2);
    // Frames are numbered from 1: index 0 and index 3, one past the two frames, both give no
    // picture.
    EXPECT_EQ(v.FrameImage(0, 0), nullptr);
    EXPECT_EQ(v.FrameImage(3, 1), nullptr);
    EXPECT_NE(v.FrameImage(1, 0), nullptr) << "a GIF picture";

    PicturePtr picture = v.FrameImage(2, 1);
    ASSERT_NE(picture, nullptr);
    OLE_HANDLE handle = 0;
    ASSERT_EQ(picture->get_Handle(&handle), S_OK);
    // The picture hands the bitmap back as a 32-bit OLE_HANDLE; it is widened through uintptr_t to
    // get an HBITMAP.
    const HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle));
    DIBSECTION dib{};
    ASSERT_EQ(GetObjectW(bitmap, sizeof dib, &dib), static_cast<int>(sizeof dib));
    EXPECT_EQ(dib.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(dib.dsBm.bmWidth, 3);
    EXPECT_EQ(dib.dsBm.bmHeight, 2);
    UniqueDC dc(CreateCompatibleDC(nullptr));
    // The bitmap must be selected into a DC before GetDIBColorTable can read its colour table.
    SelectGuard select(dc.get(), bitmap);
    RGBQUAD colors[2] = {};
    ASSERT_EQ(GetDIBColorTable(dc.get(), 0, 2, colors), 2u);
    EXPECT_EQ((std::vector<int>{colors[1].rgbRed, colors[1].rgbGreen, colors[1].rgbBlue}),
              (std::vector<int>{0x40, 0x50, 0x60})) << "the frame's local table";
    const uint8_t* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    // The DIB is bottom-up, so memory begins with the image's last row. Rows are padded to 4
    // bytes, so with width 3 the top row starts at bits + 4.
    EXPECT_EQ((std::vector<uint8_t>(bits, bits + 3)), (std::vector<uint8_t>{1, 0, 0})) << "bottom row";
    EXPECT_EQ((std::vector<uint8_t>(bits + 4, bits + 7)), (std::vector<uint8_t>{0, 1, 1})) << "top row";
}

// Three full frames of side x side, loaded with an owner and a timer, and playing.
struct PlayingAnimation {
    // Frames are filled with index 1, 2 and 3 in turn, so each frame can be told apart by colour.
    // State 1 starts playback once loading is done.
    explicit PlayingAnimation(int side) : canvas(side, side, 0)
    {
        GifBuilder g(side, side, kRgb);
        for (int i = 0; i < 3; ++i)
            g.Control(0, 1000).Image(0, 0, side, side, Fill(side, side, static_cast<uint8_t>(1 + i)));
        file = std::make_unique<TempGif>(g.Trailer().bytes);
        owner.target = canvas.dc();
        loaded = v.LoadGIF(file->path, 1, &owner, timer.hwnd);
        v.SetAnimationState(1);
    }
    // Playback is stopped before the members go, so no pending tick can reach a destroyed player.
    ~PlayingAnimation() { v.SetAnimationState(0); }

    std::unique_ptr<TempGif> file;
    TimerWindow timer;
    Canvas canvas;
    Recorder owner;
    // Declared last, so the player is destroyed first, before the owner, canvas and timer window
    // it uses.
    cGIFViewer v;
    int32_t loaded = 0;
};

TEST(cGIFViewerExport, ExportWhilePlayingMovesOneFrameOn)
{
    PlayingAnimation a(2);
    ASSERT_EQ(a.loaded, 3);
    // Playing starts at frame 1. Each export during playback moves the shown frame one on,
    // whichever frame was exported: after the first export it is 2, after the second it is 3.
    ASSERT_NE(a.v.FrameImage(3, 0), nullptr);
    EXPECT_EQ(a.v.AnimationState(), 1);
    EXPECT_EQ(a.v.AnimationIndex(), 2);
    ASSERT_NE(a.v.FrameImage(3, 1), nullptr);
    EXPECT_EQ(a.v.AnimationIndex(), 3);
}

TEST(cGIFViewerExport, NoMemoryForTheEncodingGivesNoPictureAndTheAnimationGoesOn)
{
    PlayingAnimation a(100);
    ASSERT_EQ(a.loaded, 3);
    PicturePtr picture;
    // The frame has 100 x 100 = 10000 pixels, so the refusal covers the encoding of any whole
    // frame, while smaller allocations still succeed.
    g_failAllocationsFrom = 100 * 100;  // the encoder's output buffer is larger than the frame
    EXPECT_NO_THROW(picture = a.v.FrameImage(2, 0));
    // The limit is cleared at once, so allocations made by the checks below are not refused.
    g_failAllocationsFrom = 0;
    EXPECT_EQ(picture, nullptr);
    EXPECT_EQ(a.v.AnimationState(), 1) << "the animation stayed paused";
    EXPECT_EQ(a.v.AnimationIndex(), 2) << "resumed one frame on, as after an export that worked";
    // A second export with memory available succeeds, so the failed one left the player usable.
    EXPECT_NE(a.v.FrameImage(2, 0), nullptr) << "the player works on";
}

} // namespace
