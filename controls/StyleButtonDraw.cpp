/*
 * Implements the style button's drawing primitives and its colour arithmetic. Each pen or brush is
 * held by a handle wrapper only for the call that draws with it. DrawGradient computes the whole
 * rectangle in memory and then transfers it in one call. ShadeColor and AverageColor share
 * SplitColor for their channels and RoundChannel for rounding, so both round the same way.
 */
#include "controls/StyleButtonDraw.h"

#include "common/Handles.h"
#include "forms/Conversion.h"

#include <olectl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace StyleButtonDraw {

namespace {

// Channels by truncating division, as the colour arithmetic has always taken them: for the
// untranslatable -1 that gives red 255, green 0, blue 0 rather than white.
struct Channels {
    std::int32_t r, g, b;
};

Channels SplitColor(COLORREF Color)
{
    const auto c = static_cast<std::int32_t>(Color);
    return {c & 255, (c / 256) & 255, (c / 65536) & 255};
}

// NaN gives 0, and clamping to -1..256 keeps the conversion to int defined. The callers then bound
// the result to 0..255.
std::int32_t RoundChannel(double Value)
{
    if (std::isnan(Value))
        return 0;
    return static_cast<std::int32_t>(Conversion::RoundHalfEven(std::clamp(Value, -1.0, 256.0)));
}

// A gradient never needs more than this; a larger rectangle is refused, not allocated.
constexpr std::int64_t kMaxGradientPixels = 64LL * 1024 * 1024;

} // namespace

void DrawLine(HDC hDC, int X1, int Y1, int X2, int Y2, COLORREF Color)
{
    UniquePen pen(CreatePen(PS_SOLID, 1, Color));
    if (!pen)
        return;
    SelectGuard selected(hDC, pen.get());
    MoveToEx(hDC, X1, Y1, nullptr);
    LineTo(hDC, X2, Y2);
}

void DrawFrameRect(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color)
{
    UniqueBrush brush(CreateSolidBrush(Color));
    if (!brush)
        return;
    const RECT rect{X, Y, X + Width, Y + Height};
    FrameRect(hDC, &rect, brush.get());
}

void DrawGradient(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color1, COLORREF Color2,
                  int Direction)
{
    if (Width < 1 || Height < 1)
        return;
    // Computed in 64 bits because Width x Height can exceed int range. The cap bounds the buffer
    // at 256 MiB of 4-byte pixels.
    const std::int64_t pixels = static_cast<std::int64_t>(Width) * Height;
    if (pixels > kMaxGradientPixels)
        return;

    // Masking drops the high byte, so CLR_INVALID is taken as white here rather than the red that
    // SplitColor alone gives it.
    const Channels c1 = SplitColor(Color1 & 0xFFFFFF);
    const Channels c2 = SplitColor(Color2 & 0xFFFFFF);
    // n is the number of steps: Width - 1 or Height - 1 for the straight directions, and Width +
    // Height - 2 for a diagonal, where pixel (x, y) takes step x + y.
    std::int64_t n = 0;
    if (Direction == GradientLeftToRight)
        n = Width - 1;
    else if (Direction == GradientTopToBottom)
        n = Height - 1;
    else
        n = static_cast<std::int64_t>(Width) + Height - 2;

    // One line of n + 1 pixel values (blue, green, red, 0 in memory).
    std::vector<std::uint32_t> line(static_cast<std::size_t>(n + 1));
    // With one pixel the step formula would divide by zero, so the midpoint is used. Example:
    // channels 255 and 0 give 127 + 0 = 127.
    if (n == 0) {
        line[0] = static_cast<std::uint32_t>((c2.b / 2 + c1.b / 2) | (c2.g / 2 + c1.g / 2) << 8 |
                                             (c2.r / 2 + c1.r / 2) << 16);
    } else {
        for (std::int64_t i = 0; i <= n; ++i) {
            const auto step = [&](std::int32_t a, std::int32_t b) {
                // Because i is 64-bit, the product is computed in 64 bits too. Example: 0 to 255
                // over n = 4 gives 0, 63, 127, 191 and 255.
                return static_cast<std::uint32_t>(a + (b - a) * i / n);
            };
            line[static_cast<std::size_t>(i)] = step(c1.b, c2.b) | step(c1.g, c2.g) << 8 | step(c1.r, c2.r) << 16;
        }
    }

    // Bottom-up: memory row 0 is the image's bottom row.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(pixels), 0);
    const std::size_t w = static_cast<std::size_t>(Width);
    for (int rowInMemory = 0; rowInMemory < Height; ++rowInMemory) {
        std::uint32_t* row = buffer.data() + static_cast<std::size_t>(rowInMemory) * w;
        // The vertical gradient and the top-left diagonal index by the row counted from the top.
        // The bottom-left diagonal indexes by the memory row instead, so its bottom-left pixel
        // takes line[0], which is Color1.
        const int fromTop = Height - 1 - rowInMemory;
        switch (Direction) {
        case GradientLeftToRight:
            std::copy(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(w), row);
            break;
        case GradientTopToBottom:
            std::fill(row, row + w, line[static_cast<std::size_t>(fromTop)]);
            break;
        case GradientTopLeftToBottomRight:
            // Pixel x of top row y takes line[x + y]: Color1 at the top-left and line[n], which is
            // Color2, at the bottom-right. The slice ends at y + Width - 1, which is at most n.
            std::copy(line.begin() + fromTop, line.begin() + fromTop + static_cast<std::ptrdiff_t>(w), row);
            break;
        case GradientBottomLeftToTopRight:
            std::copy(line.begin() + rowInMemory, line.begin() + rowInMemory + static_cast<std::ptrdiff_t>(w), row);
            break;
        default:
            break;   // stays zero: a black rectangle
        }
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Source and destination have the same size, so the pixels are copied one to one.
    StretchDIBits(hDC, X, Y, Width, Height, 0, 0, Width, Height, buffer.data(), &info, DIB_RGB_COLORS,
                  SRCCOPY);
}

void DrawCornerPixels(HDC hDC, int Width, int Height, COLORREF Color)
{
    SetPixel(hDC, 1, 1, Color);
    SetPixel(hDC, 1, Height - 2, Color);
    SetPixel(hDC, Width - 2, 1, Color);
    SetPixel(hDC, Width - 2, Height - 2, Color);
}

COLORREF TranslateColor(COLORREF OleColor, HPALETTE hPal)
{
    COLORREF result = 0;
    // Any result other than S_OK maps to CLR_INVALID, including other success codes.
    if (OleTranslateColor(OleColor, hPal, &result) != S_OK)
        return CLR_INVALID;
    return result;
}

COLORREF ShadeColor(COLORREF Color, float Amount)
{
    const Channels c = SplitColor(Color);
    // The amount as stored in single precision, widened exactly: 0.1f x 255 is 25.50000038,
    // which rounds up where 25.5 would go to the even neighbour.
    const double d = static_cast<double>(Amount) * 255.0;
    // Example: ShadeColor(RGB(250, 100, 0), 0.1f) gives red 275.5, clamped to 256 and then cut to
    // 255, green 125.5000004 rounded to 126, and blue 26.
    const auto shade = [&](std::int32_t channel) {
        const std::int32_t v = RoundChannel(d + channel);
        return Amount > 0 ? std::min(v, 255) : std::max(v, 0);
    };
    return static_cast<COLORREF>(shade(c.r) + shade(c.g) * 256 + shade(c.b) * 65536);
}

COLORREF AverageColor(COLORREF Color1, COLORREF Color2)
{
    const Channels a = SplitColor(Color1);
    const Channels b = SplitColor(Color2);
    // Halves go to the even neighbour: 0 and 1 give 0, while 1 and 2 give 2.
    const auto mean = [](std::int32_t x, std::int32_t y) { return RoundChannel((x + y) / 2.0); };
    return RGB(mean(a.r, b.r), mean(a.g, b.g), mean(a.b, b.b));
}

} // namespace StyleButtonDraw
