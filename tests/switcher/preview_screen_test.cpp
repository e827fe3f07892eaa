// The preview on a real screen: the switcher form in this process at the screen's layout, and
// the whole system (the real manager, relays and switchers) driven by the preview event and
// real mouse input. The screenshot of the open preview is saved as artifacts/preview.png.

#include "SwitcherFixture.h"
#include "SystemFixture.h"

#include "tests/support/Screenshot.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace systemtest;
using switchertest::LayoutOfThisScreen;
using switchertest::ScreenLayout;
using switchertest::Switcher1;

COLORREF ScreenPixel(int x, int y)
{
    WindowDC screen(nullptr);
    return GetPixel(screen.get(), x, y);
}

bool Near(COLORREF a, COLORREF b, int tolerance = 8)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A real mouse: moves to the screen point, then presses and releases the button.
void MouseClick(int x, int y, DWORD down, DWORD up)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3] = {};
    for (INPUT& i : in) {
        i.type = INPUT_MOUSE;
        i.mi.dx = x * 65535 / (w - 1);
        i.mi.dy = y * 65535 / (h - 1);
    }
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    in[1].mi.dwFlags = down | MOUSEEVENTF_ABSOLUTE;
    in[2].mi.dwFlags = up | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in[0], sizeof(INPUT));
    testsupport::PumpFor(100);
    SendInput(2, &in[1], sizeof(INPUT));
}

TEST_F(Switcher1, TheLayoutOfThisScreen)
{
    const ScreenLayout* layout = LayoutOfThisScreen();
    ASSERT_NE(layout, nullptr) << GetSystemMetrics(SM_CXSCREEN) << " x " << GetSystemMetrics(SM_CYSCREEN);
    switchertest::ExpectLayout(*form, *layout);
}

// Wine's X11 driver has no name for the numeric pad's digits: the labels still say the key.
TEST_F(Switcher1, TheLabelsNameTheirNumericPadKeys)
{
    switchertest::ClearDesktopSettings();
    Send(Name("ReadRegSwitcher1"));
    for (int k = 1; k <= 4; ++k)
        EXPECT_EQ(form->LabelText(k),
                  L"Desktop " + std::to_wstring(k) + L"   (CTRL + ALT + Num " + std::to_wstring(k) + L")");
}

TEST_F(Switcher1, AThumbnailArrivingWhileThePreviewIsOpenShowsInItsBox)
{
    Send(Name("ShowPreviewSwitcher1"));
    ASSERT_TRUE(IsWindowVisible(form->hWnd()));
    const int w = form->ThumbWidth(), h = form->ThumbHeight();
    const COLORREF colour = RGB(200, 40, 120);
    switchertest::PutBlock(switchertest::Block(w, h, colour, colour));
    Send(Name("Switcher1Update4"));
    const RECT box = switchertest::PlaceOf(form->Picture1(4));
    EXPECT_EQ(ScreenPixel(box.left + w / 2, box.top + h / 2), colour);
    EXPECT_EQ(ScreenPixel(box.left, box.top + h / 2), RGB(128, 128, 128)) << "the box shows its frame";
    Send(Name("ShowPreviewSwitcher1"));
}

// The switcher form of desktop 1 or 4 in this process, its preview open.
class BusyAnimation : public Switcher1, public ::testing::WithParamInterface<int> {
protected:
    int Desktop() const override { return GetParam(); }
    void SetUp() override
    {
        // Without a taskbar a switcher of desktops 2 to 4 starts a shell of its own.
        ASSERT_TRUE(testsupport::PumpUntil([] { return FindWindowA("Shell_TrayWnd", "") != nullptr; }, 10000));
        Switcher1::SetUp();
    }
};

// The screen's pixels of a rectangle as COLORREFs, top row first.
std::vector<COLORREF> ScreenPixels(const RECT& area)
{
    const int w = area.right - area.left, h = area.bottom - area.top;
    const std::uint8_t* bits = nullptr;
    const UniqueBitmap shot = testsupport::CaptureScreen(&area, &bits);
    std::vector<COLORREF> pixels;
    if (!shot)
        return pixels;
    const auto stride = static_cast<size_t>(modResize::RowStride(w));
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = bits + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x)
            pixels.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
    return pixels;
}

TEST_P(BusyAnimation, DrawsCentredInTheOwnBox)
{
    const int k = GetParam();
    cGIFViewer& gif = form->BusyGif();
    ASSERT_GT(gif.Width(), 0) << "no busy animation beside the program";
    Send(Name(("ShowPreviewSwitcher" + std::to_string(k)).c_str()));
    ASSERT_TRUE(IsWindowVisible(form->hWnd()));

    // One frame of the animation drawn as the preview draws it while the thumbnail scales.
    gif.SetAnimationState(4);
    // Wine hands a window's drawing to the X server from its message loop.
    testsupport::PumpFor(200);
    testsupport::SaveScreenshot(L"preview_busy_" + std::to_wstring(k) + L".png");

    // Again over the box in one colour, which shows where it draws.
    const RECT box = switchertest::PlaceOf(form->Picture1(k));
    const int w = box.right - box.left, h = box.bottom - box.top;
    const COLORREF cover = RGB(30, 90, 200);
    UniqueBrush brush(CreateSolidBrush(cover));
    const RECT inside{0, 0, w, h};
    FillRect(form->Picture1(k).hDC(), &inside, brush.get());
    gif.SetAnimationState(4);
    testsupport::PumpFor(200);

    const std::vector<COLORREF> pixels = ScreenPixels(box);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(w) * h);
    RECT drawn{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pixels[static_cast<size_t>(y) * w + x] != cover) {
                drawn.left = std::min<LONG>(drawn.left, x);
                drawn.top = std::min<LONG>(drawn.top, y);
                drawn.right = std::max<LONG>(drawn.right, x + 1);
                drawn.bottom = std::max<LONG>(drawn.bottom, y + 1);
            }
    const int left = (w - gif.Width()) / 2, top = (h - gif.Height()) / 2;
    EXPECT_EQ(drawn.left, left);
    EXPECT_EQ(drawn.top, top);
    EXPECT_EQ(drawn.right, left + gif.Width());
    EXPECT_EQ(drawn.bottom, top + gif.Height());
    Send(Name(("ShowPreviewSwitcher" + std::to_string(k)).c_str()));
}

INSTANTIATE_TEST_SUITE_P(Desktops1And4, BusyAnimation, ::testing::Values(1, 4));

// The system with a screen of one colour behind the preview, so that the own thumbnail made
// at the opening is known.
class PreviewSystem : public System {
protected:
    static constexpr COLORREF kCover = RGB(40, 160, 90);

    void SetUp() override
    {
        System::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        layout = LayoutOfThisScreen();
        ASSERT_NE(layout, nullptr);
        cover = std::make_unique<ScreenCover>(kCover);
        ASSERT_NE(cover->Window(), nullptr);
        switcher1 = FindSwitcher(1).window;
    }
    void TearDown() override
    {
        cover.reset();
        System::TearDown();
    }

    void SetSwitcher1Event(int k)
    {
        UniqueHandle e(OpenEventA(EVENT_MODIFY_STATE, FALSE, GetEventName(k).c_str()));
        ASSERT_TRUE(e);
        SetEvent(e.get());
    }
    bool PreviewShown() const { return IsWindowVisible(switcher1) != FALSE; }
    // Opens the preview by its event and waits until the own box shows the fresh thumbnail.
    void OpenPreview()
    {
        SetSwitcher1Event(11); // "ShowPreviewSwitcher1"
        const POINT inside{layout->boxes[0].x + layout->thumb.cx / 2, layout->boxes[0].y + layout->thumb.cy / 2};
        const POINT edge{layout->boxes[0].x, inside.y};
        // The frame and the backdrop on the screen, and the box's inside the colour of the screen
        // it was captured from: the preview is open and the own thumbnail drawn.
        const bool open = PumpUntil(
            [&] {
                return PreviewShown() && ScreenPixel(edge.x, edge.y) == RGB(255, 0, 0) &&
                       ScreenPixel(20, 20) == RGB(0, 0, 0) && Near(ScreenPixel(inside.x, inside.y), kCover);
            },
            10000);
        ASSERT_TRUE(open) << "the preview did not open with the own thumbnail: shown " << PreviewShown() << ", edge "
                          << std::hex << ScreenPixel(edge.x, edge.y) << ", backdrop " << ScreenPixel(20, 20)
                          << ", inside " << ScreenPixel(inside.x, inside.y);
    }
    POINT Centre(int k) const
    {
        return POINT{layout->boxes[k - 1].x + layout->thumb.cx / 2, layout->boxes[k - 1].y + layout->thumb.cy / 2};
    }

    const ScreenLayout* layout = nullptr;
    std::unique_ptr<ScreenCover> cover;
    HWND switcher1 = nullptr;
};

TEST_F(PreviewSystem, TheEventOpensThePreviewAndAClickOnBox3SwitchesToDesktop3)
{
    OpenPreview();
    const std::wstring shot = testsupport::SaveScreenshot(L"preview.png");
    EXPECT_FALSE(shot.empty()) << "the screenshot was not saved";

    // Under Xvfb the backdrop shows opaque: its own dim colour.
    EXPECT_EQ(ScreenPixel(20, 20), RGB(0, 0, 0)) << "no backdrop";
    EXPECT_EQ(ScreenPixel(layout->width / 2, layout->height / 2), RGB(0, 0, 0)) << "no backdrop between the boxes";
    const int th = layout->thumb.cy;
    for (int k = 1; k <= 4; ++k) {
        const POINT p = layout->boxes[k - 1];
        const COLORREF frame = k == 1 ? RGB(255, 0, 0) : RGB(128, 128, 128);
        EXPECT_EQ(ScreenPixel(p.x, p.y + th / 2), frame) << "left edge of box " << k;
        EXPECT_EQ(ScreenPixel(p.x + layout->thumb.cx - 1, p.y + th / 2), frame) << "right edge of box " << k;
        EXPECT_EQ(ScreenPixel(p.x + 2, p.y - 3), RGB(255, 255, 255)) << "label of box " << k;
    }

    const DWORD sequence = GetClipboardSequenceNumber();
    const POINT box3 = Centre(3);
    MouseClick(box3.x, box3.y, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(WaitForPublish(sequence)) << "switcher 1 published nothing";
    EXPECT_FALSE(PreviewShown());
    // The thumbnail made when the preview opened: the screen of one colour.
    const ClipboardContents c = ReadClipboard();
    ASSERT_EQ(static_cast<std::int64_t>(c.block.size()), thumbBytes);
    const auto stride = modResize::RowStride(layout->thumb.cx);
    const std::uint8_t* middle = c.block.data() + (th / 2) * stride + 3 * (layout->thumb.cx / 2);
    EXPECT_TRUE(Near(RGB(middle[2], middle[1], middle[0]), kCover)) << "not the opening's thumbnail";

    // Only when the manager now shows desktop 3 does hot key 1 reach switcher 3.
    PumpUntil([] { return false; }, 300);
    const DWORD again = GetClipboardSequenceNumber();
    HotKey(1);
    EXPECT_TRUE(WaitForPublish(again)) << "the switch to desktop 3 did not happen";
    EXPECT_EQ(ReadLog(), logBefore);
}

TEST_F(PreviewSystem, AReleaseOnTheBackdropClosesThePreviewWithoutASwitch)
{
    OpenPreview();
    const DWORD sequence = GetClipboardSequenceNumber();
    // In the gap left of the boxes: only the backdrop lies there.
    MouseClick(20, layout->height / 2, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
    EXPECT_TRUE(PumpUntil([&] { return !PreviewShown(); }, 5000)) << "the release did not close the preview";
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << "something was published";
    // Still on desktop 1: its switcher takes the next hot key.
    HotKey(2);
    EXPECT_TRUE(WaitForPublish(sequence));
}

TEST_F(PreviewSystem, TheEventAgainClosesAnOpenPreview)
{
    OpenPreview();
    SetSwitcher1Event(11);
    EXPECT_TRUE(PumpUntil([&] { return !PreviewShown(); }, 5000));
}

} // namespace
