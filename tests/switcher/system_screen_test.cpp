// The whole system on a real screen: what the switcher captures.

#include "SystemFixture.h"

namespace {

using namespace systemtest;

TEST_F(System, AScreenOfOneColourGivesAThumbnailOfThatColour)
{
    const COLORREF colour = RGB(40, 160, 90);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    bool published = false;
    {
        ScreenCover cover(colour);
        ASSERT_NE(cover.Window(), nullptr);
        const DWORD sequence = GetClipboardSequenceNumber();
        HotKey(2);
        published = WaitForPublish(sequence);
    }
    ASSERT_TRUE(published);
    const ClipboardContents c = ReadClipboard();
    ASSERT_EQ(static_cast<std::int64_t>(c.block.size()), thumbBytes);
    // The thumbnail's size follows from the screen's width and height.
    const int tw = ThumbSize(w), th = ThumbSize(h);
    const auto stride = modResize::RowStride(tw);
    int wrong = 0;
    RECT box{tw, th, -1, -1};
    COLORREF sample = colour;
    for (int y = 0; y < th; ++y) {
        // Row y of the block; the failure message counts these rows from the bottom of the
        // picture.
        const std::uint8_t* row = c.block.data() + y * stride;
        for (int x = 0; x < tw; ++x)
            if (row[3 * x] != GetBValue(colour) || row[3 * x + 1] != GetGValue(colour) ||
                row[3 * x + 2] != GetRValue(colour)) {
                ++wrong;
                // The box grows to the least and greatest x and y of wrong pixels, with right and
                // bottom inclusive.
                box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
                           std::max<LONG>(box.bottom, y)};
                sample = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
            }
        // The bytes between 3 * tw and the stride are padding and must all be zero.
        for (auto pad = 3 * tw; pad < stride; ++pad)
            if (row[pad] != 0)
                ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "pixels of another colour, or padding not zero: x " << box.left << ".." << box.right
                        << ", rows from the bottom " << box.top << ".." << box.bottom << ", e.g. colour " << std::hex
                        << sample;
}

} // namespace
