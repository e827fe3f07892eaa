// The memory surface: growing, never shrinking, and what survives a re-creation.

#include "controls/Qel_memDC.h"
#include "controls/GraphicsHelpers.h"
#include "common/Handles.h"

#include <gtest/gtest.h>

namespace {

// Reads the size of whichever bitmap is selected into dc. The -1 pair on failure makes any size
// check fail instead of comparing against a zeroed BITMAP.
SIZE BitmapSize(HDC dc)
{
    BITMAP bm{};
    if (!GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm))
        return SIZE{-1, -1};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// Reads through the object's own context, so the result is CLR_INVALID when that context is null
// or the point lies outside its bitmap.
COLORREF Pixel(const Qel_memDC& m, int x, int y)
{
    return GetPixel(m.hDC(), x, y);
}

constexpr COLORREF kRed = RGB(255, 0, 0);

// A default-constructed object owns no context and has a zero size, and the mask mode starts off.
TEST(Qel_memDC, NewObjectIsEmpty)
{
    Qel_memDC m;
    EXPECT_EQ(m.hDC(), nullptr);
    EXPECT_EQ(m.Width(), 0);
    EXPECT_EQ(m.Height(), 0);
    EXPECT_FALSE(m.MaskTransparentGet());
}

// The surface must be exactly the requested size, and its format must match the screen.
TEST(Qel_memDC, CreateMakesDisplayFormatBitmapOfTheSize)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(100, 50));
    ASSERT_NE(m.hDC(), nullptr);
    const SIZE size = BitmapSize(m.hDC());
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(size.cy, 50);
    BITMAP bm{};
    GetObjectW(GetCurrentObject(m.hDC(), OBJ_BITMAP), sizeof bm, &bm);
    WindowDC screen(nullptr);
    // A bitmap made compatible with a fresh memory context has 1 bit per pixel. Comparing against
    // the screen's BITSPIXEL shows that the bitmap was made to match the display instead.
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen.get(), BITSPIXEL)) << "not a monochrome memory bitmap";
    EXPECT_FALSE(m.MaskTransparentGet()) << "a new context starts opaque";
}

TEST(Qel_memDC, A24BitSectionSurfaceKeepsItsKindAndLaysItsRowsOutBottomUp)
{
    Qel_memDC m;
    m.PixelsSet(Qel_memDC::Pixels::Rgb24Section);
    // The first size goes through Create and the second through Resize. The Resize must grow the 5
    // x 3 section to 9 x 4 and still produce a 24-bit DIB section, not a display-format bitmap.
    for (const SIZE size : {SIZE{5, 3}, SIZE{9, 4}}) { // Create, then a growing Resize
        ASSERT_TRUE(size.cx == 5 ? m.Create(size.cx, size.cy) : m.Resize(size.cx, size.cy));
        DIBSECTION section{};
        // GetObjectW returns the full DIBSECTION size only when the selected bitmap is a DIB
        // section. An ordinary device-dependent bitmap yields the smaller BITMAP size.
        ASSERT_EQ(GetObjectW(GetCurrentObject(m.hDC(), OBJ_BITMAP), sizeof section, &section),
                  static_cast<int>(sizeof section));
        EXPECT_EQ(section.dsBmih.biBitCount, 24);
        EXPECT_EQ(section.dsBmih.biWidth, size.cx);
        // A positive biHeight marks a bottom-up section.
        EXPECT_EQ(section.dsBmih.biHeight, size.cy) << "bottom-up";
        // GDI's top left pixel is the first pixel of the last row in memory.
        GraphicsHelpers::FillSolidRect(m.hDC(), RECT{0, 0, size.cx, size.cy}, RGB(0, 0, 0));
        GraphicsHelpers::FillSolidRect(m.hDC(), RECT{0, 0, 1, 1}, RGB(10, 20, 30));
        // GDI may batch drawing calls. The flush makes both fills land in the section's memory
        // before its bytes are read directly.
        GdiFlush();
        const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
        // Rows are bmWidthBytes apart and padded to a multiple of 4. For example, 5 pixels x 3
        // bytes = 15 pads to 16, and 9 x 3 = 27 pads to 28. The top row is the last one in memory,
        // at stride * (cy - 1).
        const std::uint8_t* top = bits + static_cast<size_t>(section.dsBm.bmWidthBytes) * (size.cy - 1);
        // Each pixel is stored blue, green, red, so RGB(10, 20, 30) reads back as 30, 20, 10.
        EXPECT_EQ(top[0], 30);
        EXPECT_EQ(top[1], 20);
        EXPECT_EQ(top[2], 10);
        // bits[0] is the bottom-left pixel, which only the black fill touched.
        EXPECT_EQ(bits[0], 0);
    }
}

TEST(Qel_memDC, CreateAgainReleasesTheOldSurface)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(20, 20));
    const HDC old = m.hDC();
    const HGDIOBJ oldBitmap = GetCurrentObject(old, OBJ_BITMAP);
    ASSERT_TRUE(m.Create(30, 30));
    // GetObjectType returns 0 for a handle that no longer names a GDI object. So a second Create
    // must delete both the first context and the first bitmap.
    EXPECT_EQ(GetObjectType(old), 0u) << "old context still alive";
    EXPECT_EQ(GetObjectType(oldBitmap), 0u) << "old bitmap still alive";
    EXPECT_EQ(BitmapSize(m.hDC()).cx, 30);
}

TEST(Qel_memDC, CreateFailureLeavesObjectEmpty)
{
    Qel_memDC m;
    ASSERT_TRUE(m.Create(10, 10));
    EXPECT_FALSE(m.Create(200000, 200000)) << "a bitmap of 160 GB cannot exist";
    // A failed Create leaves nothing behind: the earlier 10 x 10 surface is gone too, and no
    // fallback is kept.
    EXPECT_EQ(m.hDC(), nullptr);
    EXPECT_EQ(m.Width(), 0);
}

// One row of the Resize table. When keepsSurface is set, the same context must survive with its
// picture. When it is clear, a fresh surface of exactly the expected size must replace the old
// one.
struct ResizeCase {
    const char* name;
    int createW, createH; // 0 x 0: no Create
    int resizeW, resizeH;
    bool keepsSurface;
    int expectW, expectH;
};

class ResizeTable : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTable, GrowsToExactlyTheRequestOrKeepsEverything)
{
    const ResizeCase& c = GetParam();
    Qel_memDC m;
    if (c.createW || c.createH) {
        ASSERT_TRUE(m.Create(c.createW, c.createH));
        // The red pixel at 0, 0 marks the old picture, so the test can tell whether the picture
        // survived or was carried over.
        GraphicsHelpers::FillSolidRect(m.hDC(), RECT{0, 0, 1, 1}, kRed);
    }
    const HDC before = m.hDC();
    // Resize reports success in every row, even 0 x 0 on an object that was never created; that
    // row keeps the null context.
    EXPECT_TRUE(m.Resize(c.resizeW, c.resizeH));
    EXPECT_EQ(m.Width(), c.expectW);
    EXPECT_EQ(m.Height(), c.expectH);
    if (c.keepsSurface) {
        EXPECT_EQ(m.hDC(), before);
        if (before) {
            EXPECT_EQ(Pixel(m, 0, 0), kRed) << "picture lost";
        }
    } else {
        ASSERT_NE(m.hDC(), nullptr);
        const SIZE size = BitmapSize(m.hDC());
        EXPECT_EQ(size.cx, c.expectW);
        EXPECT_EQ(size.cy, c.expectH);
        EXPECT_NE(Pixel(m, 0, 0), kRed) << "old picture carried over";
    }
}

// The "fits" row shows that Resize never shrinks. "oneDimensionGrows" shows that a taller request
// alone forces a new surface of exactly 80 x 60, not 100 x 60. The name lambda turns each row's
// name into its test name.
INSTANTIATE_TEST_SUITE_P(Qel_memDC, ResizeTable,
                         ::testing::Values(ResizeCase{"fits", 100, 100, 50, 50, true, 100, 100},
                                           ResizeCase{"same", 100, 100, 100, 100, true, 100, 100},
                                           ResizeCase{"oneDimensionGrows", 100, 50, 80, 60, false, 80, 60},
                                           ResizeCase{"newObjectNothing", 0, 0, 0, 0, true, 0, 0},
                                           ResizeCase{"newObjectGrows", 0, 0, 10, 10, false, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Qel_memDC, ResizeCarriesModeAndFontToTheNewContext)
{
    UniqueFont font(CreateFontW(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    ASSERT_TRUE(font);
    Qel_memDC m;
    ASSERT_TRUE(m.Create(100, 50));
    // The mask mode and the font are set on the first context. The growing Resize must reapply
    // both to the context it creates.
    m.MaskTransparentSet(true);
    m.FontSet(font.get());
    ASSERT_TRUE(m.Resize(200, 50));
    EXPECT_TRUE(m.MaskTransparentGet());
    EXPECT_EQ(GetCurrentObject(m.hDC(), OBJ_FONT), font.get());
    // The setter must still act on the replacement context.
    m.MaskTransparentSet(false);
    EXPECT_FALSE(m.MaskTransparentGet());
}

TEST(Qel_memDC, FontSetBeforeCreateReachesTheFirstGrowingResize)
{
    UniqueFont font(CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    Qel_memDC m;
    m.FontSet(font.get());
    // A font given before any surface exists is held and selected into the first context that a
    // growing Resize makes.
    ASSERT_TRUE(m.Resize(10, 10));
    EXPECT_EQ(GetCurrentObject(m.hDC(), OBJ_FONT), font.get());
    // Create alone starts with the stock font; the font object survives the object.
    ASSERT_TRUE(m.Create(10, 10));
    EXPECT_NE(GetCurrentObject(m.hDC(), OBJ_FONT), font.get());
    EXPECT_EQ(GetObjectType(font.get()), static_cast<DWORD>(OBJ_FONT));
}

TEST(Qel_memDC, EndingTheObjectLeavesTheCallersFontAlive)
{
    UniqueFont font(CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma"));
    HDC dc = nullptr;
    {
        Qel_memDC m;
        ASSERT_TRUE(m.Create(10, 10));
        m.FontSet(font.get());
        dc = m.hDC();
    }
    // Destroying the object deletes its context but not the caller's font. UniqueFont keeps
    // ownership of the font and deletes it when the test ends.
    EXPECT_EQ(GetObjectType(dc), 0u);
    EXPECT_EQ(GetObjectType(font.get()), static_cast<DWORD>(OBJ_FONT));
}

} // namespace
