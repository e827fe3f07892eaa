#include "switcher/modResize.h"

#include "common/Handles.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace modResize {

namespace {

// A window's whole-window DC from GetWindowDC, given back when it goes.
class WholeWindowDC {
public:
    explicit WholeWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~WholeWindowDC()
    {
        if (dc_)
            ReleaseDC(window_, dc_);
    }
    WholeWindowDC(const WholeWindowDC&) = delete;
    WholeWindowDC& operator=(const WholeWindowDC&) = delete;
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// One capture in flight: its memory context, the DIB section selected into it and the bitmap
// that the section displaced. Ending it puts the displaced bitmap back before the section and
// the context are deleted.
struct Capture {
    UniqueDC dc;
    UniqueBitmap section;
    HGDIOBJ displaced = nullptr;
    int width = 0;
    int height = 0;

    Capture() = default;
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    ~Capture()
    {
        if (dc && displaced)
            SelectObject(dc.get(), displaced);
        // Members go in reverse order: the section, then the context.
    }
};

std::vector<std::uint8_t> g_ThumbBits;
std::vector<std::uint8_t> g_CaptureBits;
std::unique_ptr<Capture> g_Capture;

// Sums are weighted means of bytes, so they stay within 0 .. 255 (a hair outside at most):
// truncation is the floor, and an exact half goes to the even neighbour.
inline std::uint8_t RoundToByte(double sum)
{
    if (sum <= 0.0)
        return 0;
    if (sum >= 255.0)
        return 255;
    const int lower = static_cast<int>(sum);
    const double diff = sum - lower;
    const int r = diff > 0.5 || (diff == 0.5 && (lower & 1) != 0) ? lower + 1 : lower;
    return static_cast<std::uint8_t>(r);
}

// Where one target column (or row) samples: the first of its four source taps (already
// shifted into the padded work picture) and the four tap weights.
struct Taps {
    std::int64_t first;
    double w[4];
};

std::vector<Taps> TapTable(int targetSize, int sourceSize)
{
    // A target of one pixel samples the first source pixel rather than dividing by zero.
    const double scale =
        targetSize > 1 ? static_cast<double>(sourceSize - 1) / static_cast<double>(targetSize - 1) : 0.0;
    std::vector<Taps> table(static_cast<size_t>(targetSize));
    for (int t = 0; t < targetSize; ++t) {
        const double s = t * scale;
        double whole = std::floor(s);
        const double f = s - whole;
        if (whole > sourceSize - 1)
            whole = sourceSize - 1;
        if (whole < 0)
            whole = 0;
        Taps& taps = table[static_cast<size_t>(t)];
        // Work position p + 1 holds source pixel p, so tap -1 of source pixel i is work i.
        taps.first = static_cast<std::int64_t>(whole);
        for (int i = -1; i <= 2; ++i)
            taps.w[i + 1] = TentWeight(f - i);
    }
    return table;
}

} // namespace

BITMAPINFO Header24(int Width, int Height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = Height; // positive: bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

std::int64_t RowStride(std::int64_t Width)
{
    const std::int64_t bytes = Width * 3;
    return (bytes + 3) / 4 * 4;
}

double TentWeight(double d)
{
    const double a = std::fabs(d);
    return a < 2.0 ? 0.5 - a / 4.0 : 0.0;
}

void ResampleDIB24(const std::vector<std::uint8_t>& Source, std::vector<std::uint8_t>& Target,
                   int Ws, int Hs, int Wt, int Ht)
{
    Target.clear();
    if (Wt <= 0 || Ht <= 0)
        return;
    const std::int64_t dstStride = RowStride(Wt);
    Target.assign(static_cast<size_t>(dstStride * Ht), 0);
    if (Ws <= 0 || Hs <= 0)
        return;
    const std::int64_t srcStride = RowStride(Ws);
    if (static_cast<std::int64_t>(Source.size()) < srcStride * Hs)
        return;

    // Padded copy: one pixel of repeated edge on the left and bottom, two on the right and top,
    // so every tap of the 4 x 4 window lies inside the work picture.
    const std::int64_t padRow = (static_cast<std::int64_t>(Ws) + 3) * 3;
    std::vector<std::uint8_t> work(static_cast<size_t>(padRow * (Hs + 3)));
    for (int k = 0; k < Hs; ++k) {
        const std::uint8_t* src = Source.data() + k * srcStride;
        std::uint8_t* row = work.data() + (k + 1) * padRow;
        std::memcpy(row + 3, src, static_cast<size_t>(Ws) * 3);
        std::memcpy(row, row + 3, 3);
        std::uint8_t* last = row + static_cast<std::int64_t>(Ws) * 3;
        std::memcpy(last + 3, last, 3);
        std::memcpy(last + 6, last, 3);
    }
    std::memcpy(work.data() + (Hs + 1) * padRow, work.data() + Hs * padRow, static_cast<size_t>(padRow));
    std::memcpy(work.data() + (Hs + 2) * padRow, work.data() + Hs * padRow, static_cast<size_t>(padRow));
    std::memcpy(work.data(), work.data() + padRow, static_cast<size_t>(padRow));

    const std::vector<Taps> columns = TapTable(Wt, Ws);
    const std::vector<Taps> rows = TapTable(Ht, Hs);

    // One pass over the target, every tap's (byte x wy) x wx added in turn, so the sums (and
    // the rounding of exact halves) are those of the filter as defined. byte x wy comes from
    // a table per tap row: the same products, looked up.
    double timesWy[4][256];
    for (int y = Ht - 1; y >= 0; --y) {
        const Taps& ry = rows[static_cast<size_t>(y)];
        const std::uint8_t* tapRows[4];
        for (int j = 0; j < 4; ++j) {
            tapRows[j] = work.data() + (ry.first + j) * padRow;
            for (int v = 0; v < 256; ++v)
                timesWy[j][v] = v * ry.w[j];
        }
        std::uint8_t* out = Target.data() + y * dstStride;
        // A tap of weight 0 adds exactly +0 to a sum that starts at +0, so every tap is added
        // without a test.
        for (int x = 0; x < Wt; ++x, out += 3) {
            const Taps& cx = columns[static_cast<size_t>(x)];
            double b = 0.0, g = 0.0, r = 0.0;
            for (int j = 0; j < 4; ++j) {
                const double* wy = timesWy[j];
                const std::uint8_t* p = tapRows[j] + cx.first * 3;
                for (int i = 0; i < 4; ++i, p += 3) {
                    b += wy[p[0]] * cx.w[i];
                    g += wy[p[1]] * cx.w[i];
                    r += wy[p[2]] * cx.w[i];
                }
            }
            out[0] = RoundToByte(b);
            out[1] = RoundToByte(g);
            out[2] = RoundToByte(r);
        }
    }
}

void CaptureScreen()
{
    // A capture that was never drawn (a message ran between the two calls) is released first,
    // so its context and section are neither leaked nor reused.
    g_Capture.reset();

    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    BITMAPINFO bi = Header24(width, height);

    auto capture = std::make_unique<Capture>();
    capture->width = width;
    capture->height = height;

    {
        const WholeWindowDC screen(GetDesktopWindow());
        capture->dc.reset(CreateCompatibleDC(screen.get()));
        void* bits = nullptr;
        capture->section.reset(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (capture->dc && capture->section) {
            capture->displaced = SelectObject(capture->dc.get(), capture->section.get());
            BitBlt(capture->dc.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY | CAPTUREBLT);
        }
    }
    g_Capture = std::move(capture);
}

void DrawCaptureScaled(HDC TargetDC, int BoxWidth, int BoxHeight)
{
    if (!g_Capture)
        return;
    const std::unique_ptr<Capture> capture = std::move(g_Capture);
    const int width = capture->width;
    const int height = capture->height;
    g_CaptureBits.assign(static_cast<size_t>(RowStride(width) * height), 0);
    if (capture->dc && capture->section) {
        BITMAPINFO bi = Header24(width, height);
        // The section must not be selected while GetDIBits reads it.
        SelectObject(capture->dc.get(), capture->displaced);
        capture->displaced = nullptr;
        GetDIBits(capture->dc.get(), capture->section.get(), 0, static_cast<UINT>(height),
                  g_CaptureBits.data(), &bi, DIB_RGB_COLORS);
    }
    ResampleDIB24(g_CaptureBits, g_ThumbBits, width, height, BoxWidth, BoxHeight);
    if (g_ThumbBits.empty())
        return;
    BITMAPINFO bi = Header24(BoxWidth, BoxHeight);
    SetDIBitsToDevice(TargetDC, 0, 0, static_cast<DWORD>(BoxWidth), static_cast<DWORD>(BoxHeight), 0, 0, 0,
                      static_cast<UINT>(BoxHeight), g_ThumbBits.data(), &bi, DIB_RGB_COLORS);
}

const std::vector<std::uint8_t>& ThumbBits()
{
    return g_ThumbBits;
}

bool CapturePending()
{
    return g_Capture != nullptr;
}

} // namespace modResize
