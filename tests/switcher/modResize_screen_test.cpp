// The capture on a real screen: a picture of four coloured quarters, captured and scaled into
// a thumbnail image of each kind the switcher may hold.

#include "common/Handles.h"
#include "controls/Qel_memDC.h"
#include "switcher/modResize.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Colours for top left, top right, bottom left and bottom right, in the order PaintQuarters fills
// them. All three channels differ between quarters, so each quarter can be told apart.
constexpr COLORREF kQuarter[4] = {RGB(200, 30, 40), RGB(20, 180, 60), RGB(30, 50, 210), RGB(230, 220, 10)};

// Paints only on WM_PAINT; every other message goes to the default procedure.
LRESULT CALLBACK PaintQuarters(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProcW(window, msg, wParam, lParam);
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // Halves round down, and the right and bottom quarters run to the client edge. A width of 1921
    // gives 960 pixels on the left and 961 on the right.
    const int w = client.right / 2, h = client.bottom / 2;
    const RECT quarters[4] = {{0, 0, w, h}, {w, 0, client.right, h}, {0, h, w, client.bottom},
                              {w, h, client.right, client.bottom}};
    for (int q = 0; q < 4; ++q) {
        // Each brush is deleted by its UniqueBrush at the end of its loop step, after FillRect has
        // used it.
        UniqueBrush brush(CreateSolidBrush(kQuarter[q]));
        FillRect(dc, &quarters[q], brush.get());
    }
    EndPaint(window, &ps);
    return 0;
}

// A topmost window over the whole screen: top left, top right, bottom left, bottom right.
class QuarterCover {
public:
    QuarterCover()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PaintQuarters;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  wc.hInstance, nullptr);
        if (window_) {
            // The paint is forced at once, then messages are pumped for 300 so the cover is on
            // screen before anything captures it.
            RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            testsupport::PumpFor(300);
        }
    }
    ~QuarterCover()
    {
        if (window_)
            DestroyWindow(window_);
        // The class is unregistered after its window is destroyed, so a later cover can register
        // it again.
        UnregisterClassW(kClass, GetModuleHandleW(nullptr));
    }
    QuarterCover(const QuarterCover&) = delete;
    QuarterCover& operator=(const QuarterCover&) = delete;
    HWND Window() const { return window_; }

private:
    static constexpr const wchar_t* kClass = L"VelmoraQuarterCover";
    HWND window_ = nullptr;
};

// Each step makes a 60 x 40 image of one pixel kind, captures the screen under the cover and
// scales it in. The centres (15, 10), (45, 10), (15, 30) and (45, 30) must show exactly their
// quarter's colour, so a picture upside down or mirrored fails.
TEST(CaptureScreen, EachKindOfThumbnailImageShowsTheScaledCaptureTheRightWayUp)
{
    QuarterCover cover;
    ASSERT_NE(cover.Window(), nullptr);
    constexpr int w = 60, h = 40;
    const struct {
        const char* name;
        Qel_memDC::Pixels pixels;
    } kinds[] = {{"display format", Qel_memDC::Pixels::Display}, {"24-bit section", Qel_memDC::Pixels::Rgb24Section}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Qel_memDC thumb;
        thumb.PixelsSet(kind.pixels);
        ASSERT_TRUE(thumb.Create(w, h));
        modResize::CaptureScreen();
        modResize::DrawCaptureScaled(thumb.hDC(), w, h);
        // Well inside each quarter, away from the blur across the middle lines.
        const POINT centres[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (int q = 0; q < 4; ++q)
            EXPECT_EQ(GetPixel(thumb.hDC(), centres[q].x, centres[q].y), kQuarter[q]) << "quarter " << q;
        // The image holds exactly the rows that are published.
        BITMAPINFO bi = modResize::Header24(w, h);
        void* bits = nullptr;
        UniqueDC copy(CreateCompatibleDC(nullptr));
        UniqueBitmap section(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        ASSERT_TRUE(copy && section && bits);
        const HGDIOBJ displaced = SelectObject(copy.get(), section.get());
        BitBlt(copy.get(), 0, 0, w, h, thumb.hDC(), 0, 0, SRCCOPY);
        // GdiFlush completes the BitBlt before the section's bits are read directly.
        GdiFlush();
        const std::vector<std::uint8_t>& published = modResize::ThumbBits();
        ASSERT_EQ(published.size(), static_cast<size_t>(modResize::RowStride(w) * h));
        EXPECT_EQ(std::memcmp(bits, published.data(), published.size()), 0);
        // The displaced object goes back before UniqueBitmap deletes the section at the end of the
        // step.
        SelectObject(copy.get(), displaced);
    }
}

} // namespace
