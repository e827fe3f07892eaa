/*
 * Draws antialiased lines, ellipses and arcs, either straight onto a device context or into a
 * 32-bit pixel array read from a bitmap. Each public call stores the context and colour in
 * members. DrawLine, Ellipse and Arc then walk the shape and pass each pixel, with a strength of 0
 * to 255, to Blend. Blend mixes the colour into the context or into the array. DIB must read the
 * array (setting arrayHeld_) before the DIB drawing calls, and Array2Pic writes it back and
 * releases it.
 */
#include "controls/LineGS.h"

#include <olectl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "common/NumberedError.h"
#include "common/Rounding.h"
#include "imaging/core/ImagePrompt.h"

namespace {

constexpr std::int32_t kOverflow = 6;
constexpr float kRightAngle = 1.570796f;
constexpr float kDegreesToRadians = 0.017453289f;

std::int32_t AlphaByte(float Value)
{
    // 255.4 becomes 255 and -3 becomes 0.
    return std::clamp(static_cast<std::int32_t>(RoundHalfEven(Value)), 0, 255);
}

// Keeps the splat's rounding off exact halves.
float Nudge(float Offset)
{
    // 5.0 becomes 5.001; 5.3 is unchanged.
    return Offset == std::floor(Offset) ? Offset + 0.001f : Offset;
}

// A step too small to move t any more (huge radius or angle) ends the walk instead of spinning.
float NextAngle(float t, float step)
{
    const float next = t + step;
    return next > t ? next : std::numeric_limits<float>::infinity();
}

std::int32_t Mix(std::int32_t Fore, std::int32_t Back, std::int32_t Alpha)
{
    // 256, not 255: matches the pixels the switcher has always drawn.
    return (Fore * Alpha + Back * (255 - Alpha)) / 256;
}

std::int32_t ToByte(std::int32_t Channel)
{
    return std::clamp(Channel, 0, 255);
}

} // namespace

COLORREF LineGS::OleColorToRGB(COLORREF Color)
{
    COLORREF translated = 0;
    // Any failed translation draws in black.
    if (OleTranslateColor(Color, nullptr, &translated) != S_OK)
        return 0;
    return translated;
}

void LineGS::SetRGBComponents(COLORREF Color)
{
    color_ = OleColorToRGB(Color);
    // COLORREF keeps red in the low byte, then green, then blue.
    red_ = static_cast<std::int32_t>(color_ & 255);
    green_ = static_cast<std::int32_t>((color_ >> 8) & 255);
    blue_ = static_cast<std::int32_t>(color_ >> 16);
}

float LineGS::AngleStep(std::int32_t Radius, std::int32_t Thickness)
{
    // A negative radius uses its magnitude, so the step stays positive; radius 0 uses the base
    // itself.
    const float base = Thickness == 1 ? 0.5340707f : 1.0681413f;
    if (Radius > 0)
        return base / static_cast<float>(Radius);
    if (Radius == 0)
        return base;
    return -base / static_cast<float>(Radius);
}

void LineGS::BlendPixel(std::int32_t x, std::int32_t y, std::int32_t Alpha)
{
    // Above 252 the colour is set outright, with no background read.
    if (Alpha > 252) {
        SetPixelV(hDC_, x, y, color_);
        return;
    }
    // Outside the clip area GetPixel gives CLR_INVALID, whose channels read as white.
    const COLORREF back = GetPixel(hDC_, x, y);
    const std::int32_t red = Mix(red_, static_cast<std::int32_t>(back & 255), Alpha);
    const std::int32_t green = Mix(green_, static_cast<std::int32_t>((back >> 8) & 255), Alpha);
    const std::int32_t blue = Mix(blue_, static_cast<std::int32_t>((back >> 16) & 255), Alpha);
    SetPixelV(hDC_, x, y, RGB(ToByte(red), ToByte(green), ToByte(blue)));
}

void LineGS::BlendPixelDIB(std::int32_t x, std::int32_t y, std::int32_t Alpha)
{
    // Pixels outside the W1 by H1 array are dropped silently.
    if (x < 0 || y < 0 || x >= w1_ || y >= h1_)
        return;
    // Rows have w1_ pixels each, top row first, with bytes in blue, green, red order.
    auto* px = reinterpret_cast<std::uint8_t*>(pixels_.data() + static_cast<std::size_t>(y) * w1_ + x);
    // Byte 3 is the caller's and stays as it is.
    if (Alpha > 252) {
        px[2] = static_cast<std::uint8_t>(ToByte(red_));
        px[1] = static_cast<std::uint8_t>(ToByte(green_));
        px[0] = static_cast<std::uint8_t>(ToByte(blue_));
        return;
    }
    px[2] = static_cast<std::uint8_t>(ToByte(Mix(red_, px[2], Alpha)));
    px[1] = static_cast<std::uint8_t>(ToByte(Mix(green_, px[1], Alpha)));
    px[0] = static_cast<std::uint8_t>(ToByte(Mix(blue_, px[0], Alpha)));
}

void LineGS::Blend(Target Where, std::int32_t x, std::int32_t y, std::int32_t Alpha)
{
    if (Where == Target::Device)
        BlendPixel(x, y, Alpha);
    else
        BlendPixelDIB(x, y, Alpha);
}

// The differences and their magnitudes must fit 16 bits, as the callers' coordinates do.
void LineGS::CheckDeltas(std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2)
{
    const std::int32_t dx = static_cast<std::int32_t>(X2) - x1;
    const std::int32_t dy = static_cast<std::int32_t>(Y2) - y1;
    // x1 -20000 and X2 20000 give dx 40000, which throws error 6.
    if (dx < -32767 || dx > 32767 || dy < -32767 || dy > 32767)
        throw NumberedError(kOverflow, L"LineGS", L"Overflow");
}

void LineGS::DrawLine(Target Where, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2,
                      bool Caps)
{
    std::int32_t dx = static_cast<std::int32_t>(X2) - x1;
    std::int32_t dy = static_cast<std::int32_t>(Y2) - y1;
    const std::int32_t sx = dx < 0 ? -1 : 1;
    const std::int32_t sy = dy < 0 ? -1 : 1;
    dx = std::abs(dx);
    dy = std::abs(dy);
    // A zero-length line draws nothing, which also keeps major, the divisor below, above zero.
    if (dx + dy == 0)
        return;

    // When dx equals dy the line is walked along y.
    const bool shallow = dx > dy;
    // Walk along the major axis; (major, minor) map back to (x, y) at each blend.
    const std::int32_t major = shallow ? dx : dy;
    const std::int32_t minor = shallow ? dy : dx;
    const std::int32_t sMajor = shallow ? sx : sy;
    const std::int32_t sMinor = shallow ? sy : sx;
    auto put = [&](std::int32_t a, std::int32_t b, std::int32_t alpha) {
        if (shallow)
            Blend(Where, a, b, alpha);
        else
            Blend(Where, b, a, alpha);
    };
    const std::int32_t a1 = shallow ? x1 : y1;
    const std::int32_t b1 = shallow ? y1 : x1;
    const std::int32_t a2 = shallow ? X2 : Y2;
    const std::int32_t b2 = shallow ? Y2 : X2;

    // Caps blend one pixel at 127 just beyond each end, plus a diagonal neighbour at e. Minor 3
    // over major 6 gives e = 42.
    if (Caps) {
        const std::int32_t e = (minor * 85) / major;
        put(a1 - sMajor, b1 - sMinor, e);
        put(a1 - sMajor, b1, 127);
        put(a2 + sMajor, b2 + sMinor, e);
        put(a2 + sMajor, b2, 127);
    }

    // Starting at half of major puts the first minor step halfway along a run.
    std::int32_t err = major / 2;
    std::int32_t a = a1;
    std::int32_t b = b1;
    for (std::int32_t i = 0; i <= major; ++i) {
        put(a, b, 255);  // full strength: set, never read
        // With err 3 of major 6, soft is 127: the neighbour behind gets 128 and the one ahead gets
        // 127.
        const std::int32_t soft = (err * 255) / major;
        put(a, b - sMinor, 255 - soft);
        put(a, b + sMinor, soft);
        err += minor;
        // Major 6 and minor 3: err goes 3, then 6, which wraps to 0 and moves b one step.
        if (err >= major) {
            err -= major;
            b += sMinor;
        }
        a += sMajor;
    }
}

void LineGS::LineGP(HDC hDC, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color)
{
    hDC_ = hDC;
    CheckDeltas(x1, y1, X2, Y2);
    // Equal ends return only after the overflow check has run.
    if (X2 == x1 && Y2 == y1)
        return;
    SetRGBComponents(Color);
    DrawLine(Target::Device, x1, y1, X2, Y2, true);
}

void LineGS::LineS(HDC hDC, std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color)
{
    hDC_ = hDC;
    CheckDeltas(x1, y1, X2, Y2);
    if (X2 == x1 && Y2 == y1)
        return;
    // LineS splits Color arithmetically with no OLE translation and keeps it as color_ for
    // full-strength pixels.
    const auto value = static_cast<std::int32_t>(Color);
    red_ = value & 255;
    green_ = (value / 256) & 255;
    blue_ = value / 65536;
    color_ = Color;
    DrawLine(Target::Device, x1, y1, X2, Y2, true);
}

void LineGS::LineDIB(std::int16_t x1, std::int16_t y1, std::int16_t X2, std::int16_t Y2, COLORREF Color)
{
    // Without an array, LineDIB returns silently; CircleDIB and ArcDIB show a prompt instead.
    if (!arrayHeld_)
        return;
    CheckDeltas(x1, y1, X2, Y2);
    if (X2 == x1 && Y2 == y1)
        return;
    SetRGBComponents(Color);
    // Lines in the array get no end caps.
    DrawLine(Target::Array, x1, y1, X2, Y2, false);
}

void LineGS::Splat(Target Where, float fx, float fy)
{
    const float rx = RoundHalfEven(fx);
    const float ry = RoundHalfEven(fy);
    const float ry2 = RoundHalfEven(fy + 1.0f);
    // fx 3.2 gives wl 76.5 and wr 178.5; fy 5.2 gives wt 0.3 and wb 0.7. The four alphas are then
    // 23, 54, 54 and 125.
    const float wl = 255.0f * (rx + 0.5f - fx);
    const float wr = 255.0f - wl;
    const float wt = ry + 0.5f - fy;
    const float wb = (fy + 1.0f) - ry2 + 0.5f;
    const auto ix = static_cast<std::int32_t>(rx);
    const auto iy = static_cast<std::int32_t>(ry);
    const auto iy2 = static_cast<std::int32_t>(ry2);
    Blend(Where, ix, iy, AlphaByte(wl * wt));
    Blend(Where, ix + 1, iy, AlphaByte(wr * wt));
    Blend(Where, ix, iy2, AlphaByte(wb * wl));
    Blend(Where, ix + 1, iy2, AlphaByte(wb * wr));
}

void LineGS::Ellipse(Target Where, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                     std::int32_t Thickness)
{
    // The step shrinks as the larger radius grows, so bigger ellipses are walked in finer angles.
    const float step = AngleStep(std::max(RadiusX, RadiusY), Thickness);
    const auto cx = static_cast<float>(x1);
    const auto cy = static_cast<float>(y1);
    // Only the first quarter turn is walked; each point is mirrored into all four quadrants around
    // the centre.
    for (float t = 0.0f; t <= kRightAngle; t = NextAngle(t, step)) {
        const float dx = Nudge(static_cast<float>(RadiusX) * std::cos(t));
        const float dy = Nudge(static_cast<float>(RadiusY) * std::sin(t));
        Splat(Where, cx + dx - 0.5f, cy - dy - 0.5f);
        Splat(Where, cx + dx - 0.5f, cy + dy - 0.5f);
        Splat(Where, cx - dx - 0.5f, cy + dy - 0.5f);
        Splat(Where, cx - dx - 0.5f, cy - dy - 0.5f);
    }
}

void LineGS::Arc(Target Where, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                 float StartAngle, float StopAngle, std::int32_t Thickness)
{
    const float step = AngleStep(std::max(RadiusX, RadiusY), Thickness);
    // A start above the stop wraps round: 350 to 10 becomes 350 to 370.
    if (StartAngle > StopAngle)
        StopAngle += 360.0f;
    const float start = StartAngle * kDegreesToRadians;
    const float stop = StopAngle * kDegreesToRadians;
    const auto cx = static_cast<float>(x1);
    const auto cy = static_cast<float>(y1);
    // NaN bounds make the loop run zero times.
    for (float t = start; t <= stop; t = NextAngle(t, step)) {
        // Shifting by a right angle makes 0 degrees the point RadiusY above the centre (y grows
        // down), with angles turning clockwise.
        const float dx = Nudge(static_cast<float>(RadiusX) * std::cos(t - kRightAngle));
        const float dy = Nudge(static_cast<float>(RadiusY) * std::sin(t - kRightAngle));
        Splat(Where, cx + dx - 0.5f, cy + dy - 0.5f);
    }
}

void LineGS::CircleGP(HDC hDC, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                      COLORREF Color, std::int32_t Thickness)
{
    hDC_ = hDC;
    SetRGBComponents(Color);
    Ellipse(Target::Device, x1, y1, RadiusX, RadiusY, Thickness);
}

void LineGS::ArcGP(HDC hDC, std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                   float StartAngle, float StopAngle, COLORREF Color, std::int32_t Thickness)
{
    hDC_ = hDC;
    SetRGBComponents(Color);
    Arc(Target::Device, x1, y1, RadiusX, RadiusY, StartAngle, StopAngle, Thickness);
}

bool LineGS::ArrayHeldOrWarn(const wchar_t* Member) const
{
    if (arrayHeld_)
        return true;
    // A missing array only shows this message; nothing is thrown.
    const std::wstring text = std::wstring(L"You must create a DIB array\r\nbefore calling ") + Member + L".";
    ImagePrompt::ShowMessage(text);
    return false;
}

void LineGS::CircleDIB(std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                       COLORREF Color, std::int32_t Thickness)
{
    if (!ArrayHeldOrWarn(L"CircleDIB"))
        return;
    SetRGBComponents(Color);
    Ellipse(Target::Array, x1, y1, RadiusX, RadiusY, Thickness);
}

void LineGS::ArcDIB(std::int32_t x1, std::int32_t y1, std::int32_t RadiusX, std::int32_t RadiusY,
                    float StartAngle, float StopAngle, COLORREF Color, std::int32_t Thickness)
{
    if (!ArrayHeldOrWarn(L"ArcDIB"))
        return;
    SetRGBComponents(Color);
    Arc(Target::Array, x1, y1, RadiusX, RadiusY, StartAngle, StopAngle, Thickness);
}

void LineGS::DIB(HDC hDC, HBITMAP Handle, std::int32_t W1, std::int32_t H1)
{
    hDC_ = hDC;
    bitmap_ = Handle;
    w1_ = W1;
    h1_ = H1;
    // The same context and bitmap serve Array2Pic's write-back.
    ReadDIBits();
}

void LineGS::ReadDIBits()
{
    const std::int64_t count = static_cast<std::int64_t>(w1_) * h1_;
    // Negative sizes, or more than INT32_MAX pixels (50000 by 50000 is 2.5 billion), throw before
    // any allocation.
    if (w1_ < 0 || h1_ < 0 || count > INT32_MAX)
        throw NumberedError(kOverflow, L"LineGS", L"Overflow");
    pixels_.assign(static_cast<std::size_t>(count), 0);
    header_ = BITMAPINFOHEADER{};
    header_.biSize = sizeof(BITMAPINFOHEADER);
    header_.biWidth = w1_;
    // A negative height asks for top-down rows, so y indexes rows directly in BlendPixelDIB.
    header_.biHeight = -h1_;
    header_.biPlanes = 1;
    header_.biBitCount = 32;
    header_.biCompression = BI_RGB;
    header_.biSizeImage = static_cast<DWORD>(count);
    // An empty bitmap skips GetDIBits but still counts as a held array.
    if (count > 0) {
        // GetDIBits may fill in header fields; the write-back uses the header as built here.
        BITMAPINFOHEADER header = header_;
        GetDIBits(hDC_, bitmap_, 0, static_cast<UINT>(h1_), pixels_.data(),
                  reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
    }
    arrayHeld_ = true;
}

void LineGS::Array2Pic()
{
    if (!arrayHeld_)
        return;
    // Either way arrayHeld_ clears, so a new DIB call is needed before drawing into the array
    // again.
    if (!pixels_.empty())
        SetDIBits(hDC_, bitmap_, 0, static_cast<UINT>(h1_), pixels_.data(),
                  reinterpret_cast<const BITMAPINFO*>(&header_), DIB_RGB_COLORS);
    arrayHeld_ = false;
}
