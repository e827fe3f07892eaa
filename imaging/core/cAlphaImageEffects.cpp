// cAlphaImage: pixel effects and mirroring. Every effect keeps the premultiplied form: no colour
// byte exceeds its pixel's alpha.
#include "imaging/core/cAlphaImage.h"

#include "common/Handles.h"
#include "common/Rounding.h"
#include "imaging/core/modParsers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Calls f(pixel, alpha) for every pixel whose alpha is not 0; rows are walked by pointer.
template <class F>
void ForEachVisiblePixel(uint8_t* bits, int width, int height, F&& f)
{
    // Each row is width times 4 bytes with no padding, so row r starts at scan * r. The walk does
    // not depend on the bottom-up order, since every visible pixel is visited once.
    const size_t scan = static_cast<size_t>(width) * 4;
    for (int r = 0; r < height; ++r) {
        uint8_t* p = bits + scan * r;
        for (int x = 0; x < width; ++x, p += 4)
            if (p[3])
                f(p, static_cast<unsigned>(p[3]));
    }
}

} // namespace

bool cAlphaImage::CreateCheckerBoard(int CheckerSize, COLORREF FirstColor, COLORREF SecondColor)
{
    if (!dibHandle_ || CheckerSize < 1)
        return false;
    // Whether the DIB was already selected into a DC before this call (replacedBitmap_ is set).
    // Only a selection made here is undone after painting.
    const bool wasSelected = replacedBitmap_ != nullptr;
    HDC dc = LoadDIBinDC(true);
    if (!dc)
        return false;
    // A square larger than the image paints the same; the cap keeps the coordinates in range.
    CheckerSize = std::min(CheckerSize, std::max(picWidth_, picHeight_));
    const UniqueBrush brushes[2] = {UniqueBrush(CreateSolidBrush(FirstColor)),
                                    UniqueBrush(CreateSolidBrush(SecondColor))};
    int rowStart = 0;
    // rowStart flips on each row and which flips on each square, so neighbours differ across and
    // down. With picWidth_ 10 and CheckerSize 4, squares start at x 0, 4 and 8, and the last one
    // reaches past the edge, where GDI clips it.
    for (int y = 0; y <= picHeight_ - 1; y += CheckerSize, rowStart ^= 1) {
        int which = rowStart;
        for (int x = 0; x <= picWidth_ - 1; x += CheckerSize, which ^= 1) {
            RECT square{x, y, x + CheckerSize, y + CheckerSize};
            FillRect(dc, &square, brushes[which].get());
        }
    }
    // GDI must finish drawing before the bits are written directly below.
    GdiFlush();
    if (!wasSelected)
        LoadDIBinDC(false);

    // The brushes set only the colour bytes. Every alpha byte is then set to 255, so each colour
    // is a valid premultiplied value of an opaque pixel.
    const size_t pixels = static_cast<size_t>(picWidth_) * picHeight_;
    uint8_t* p = bitsAddress_;
    for (size_t i = 0; i < pixels; ++i, p += 4)
        p[3] = 255;
    alphaKind_ = alphaOpaque;
    imageTypeCode_ = srcCheckerBoard;
    return true;
}

bool cAlphaImage::MakeGrayScale(int Formula)
{
    // -1 is the value that means no grayscale, as in BlendToDC.
    if (!dibHandle_ || Formula == -1)
        return false;
    float wr, wg, wb;
    GrayScaleWeights(Formula, wr, wg, wb);
    ForEachVisiblePixel(bitsAddress_, picWidth_, picHeight_, [&](uint8_t* p, unsigned a) {
        // Pixels are stored blue, green, red, alpha, so p[2] takes the red weight. A
        // half-transparent pixel with alpha 128 and all colours 100 gets a gray near 100, which is
        // within 128 and so is written.
        const long gray = RoundHalfEvenToLong(p[2] * wr + p[1] * wg + p[0] * wb);
        // A value beyond the pixel's alpha would break the premultiplied form: skip it.
        if (gray >= 0 && gray <= static_cast<long>(a))
            p[0] = p[1] = p[2] = static_cast<uint8_t>(gray);
    });
    return true;
}

bool cAlphaImage::MakeImageInverse()
{
    if (!dibHandle_)
        return false;
    // a - c is the inverse taken in premultiplied form. With alpha 200 and colour 50 the result is
    // 150; an opaque pixel gets 255 - c.
    ForEachVisiblePixel(bitsAddress_, picWidth_, picHeight_, [](uint8_t* p, unsigned a) {
        for (int c = 0; c < 3; ++c)
            if (p[c] <= a)  // a colour above its alpha would go negative: skip it
                p[c] = static_cast<uint8_t>(a - p[c]);
    });
    return true;
}

bool cAlphaImage::MakeTransparent(COLORREF TransparentColor, bool Revert)
{
    if (!dibHandle_)
        return false;
    // The colour as one 32-bit pixel read from little-endian memory (bytes B, G, R, A) with alpha
    // 255. Only fully opaque pixels of that colour can match.
    const uint32_t key = 0xFF000000u | (static_cast<uint32_t>(GetRValue(TransparentColor)) << 16) |
                         (static_cast<uint32_t>(GetGValue(TransparentColor)) << 8) |
                         GetBValue(TransparentColor);
    ArrayView view;
    MapLongArray(view, 2, picHeight_, picWidth_, bitsAddress_);
    if (!Revert) {
        bool changed = false;
        for (int r = 0; r < picHeight_; ++r) {
            uint32_t* p = view.LongRow(r);
            for (int x = 0; x < picWidth_; ++x)
                if (p[x] == key) {
                    // All four bytes become zero, which is fully transparent in premultiplied
                    // form.
                    p[x] = 0;
                    changed = true;
                }
        }
        MapLongArray(view, 2, 0, 0, nullptr);
        if (changed) {
            // Marked alphaBinary only when a pixel was actually cleared; an image with no match
            // keeps its flags.
            alphaKind_ = alphaBinary;
            if (imageTypeCode_ == srcBitmap)
                imageTypeCode_ = srcBitmapPremultiplied;
        }
        return true;
    }
    // Revert turns every all-zero pixel back into the opaque key colour, including pixels that
    // were transparent before any call.
    for (int r = 0; r < picHeight_; ++r) {
        uint32_t* p = view.LongRow(r);
        for (int x = 0; x < picWidth_; ++x)
            if (p[x] == 0)
                p[x] = key;
    }
    MapLongArray(view, 2, 0, 0, nullptr);
    ArrayView bytes;
    MapDIBPixels(bytes, this);
    int kind = 0, type = 0;
    // The alpha kind and type are worked out again from the pixels, because after reverting the
    // image may be fully opaque or may still hold other transparency.
    CheckAlphaChannel(bytes, false, kind, type);
    MapDIBPixels(bytes, nullptr, true);
    alphaKind_ = kind;
    if (kind == alphaOpaque &&
        (imageTypeCode_ == srcBitmapStraightAlpha || imageTypeCode_ == srcBitmapPremultiplied))
        imageTypeCode_ = srcBitmap;
    return true;
}

bool cAlphaImage::MirrorImage(bool MirrorAxisX, bool MirrorAxisY)
{
    if (!dibHandle_ || (!MirrorAxisX && !MirrorAxisY))
        return false;
    int srcX = 0, srcY = 0;
    // A negative size is how MirrorBits is told to flip along that axis.
    int destWidth = MirrorAxisX ? -picWidth_ : picWidth_;
    int destHeight = MirrorAxisY ? -picHeight_ : picHeight_;
    float light = 0.0f;
    std::vector<uint8_t> mirrored;
    // The whole picture is mirrored into a separate array, then copied back over the pixels in one
    // step.
    if (!MirrorBits(srcX, srcY, picWidth_, picHeight_, destWidth, destHeight, mirrored, nullptr, light))
        return false;
    std::memcpy(bitsAddress_, mirrored.data(), static_cast<size_t>(scanWidth()) * picHeight_);
    return true;
}

bool cAlphaImage::MakeLighterDarker(float Percent)
{
    if (!dibHandle_)
        return false;
    // An out-of-range percent becomes 0 and then returns false. For example, 150 does nothing.
    if (Percent > 100.0f || Percent < -100.0f)
        Percent = 0.0f;
    if (Percent == 0.0f)
        return false;
    // Without a source image the array is adjusted in place, so the pixels are worked on directly.
    std::vector<uint8_t> adjusted;
    int srcX = 0, srcY = 0;
    ApplyPixelEffects(this, Percent, adjusted, srcX, srcY, picWidth_, picHeight_);
    // The copy is made only when the result covers the whole picture. If ApplyPixelEffects
    // returned early, adjusted stays empty and the pixels are left as they were, yet true is still
    // returned.
    if (adjusted.size() == static_cast<size_t>(scanWidth()) * picHeight_)
        std::memcpy(bitsAddress_, adjusted.data(), adjusted.size());
    return true;
}

bool cAlphaImage::BlendToColor(COLORREF BlendColor, int BlendOpacity)
{
    if (!dibHandle_)
        return false;
    // Zero or negative opacity leaves the image unchanged but counts as success. Values above 100
    // are capped as a percent.
    if (BlendOpacity < 1)
        return true;
    const unsigned op = static_cast<unsigned>(std::min(BlendOpacity, 100));
    // The colour is mixed in premultiplied form: out = c * (100 - op) + colour * a * op, / 100.
    // Mixing the straight colour term and then scaling by alpha as well darkened every partly
    // transparent pixel twice.
    const unsigned cr = GetRValue(BlendColor) * op;
    const unsigned cg = GetGValue(BlendColor) * op;
    const unsigned cb = GetBValue(BlendColor) * op;
    const unsigned keep = 100 - op;
    ForEachVisiblePixel(bitsAddress_, picWidth_, picHeight_, [&](uint8_t* p, unsigned a) {
        // This equals (c * keep + a * colour * op / 255) / 100, and min with a keeps the
        // premultiplied form. For example, red 255 at op 50 over an opaque pixel with c 0 gives
        // 255*255*50 / 25500 = 127. The largest terms are about 6.5 million, well within unsigned.
        p[0] = static_cast<uint8_t>(std::min(a, (p[0] * keep * 255 + a * cb) / 25500));
        p[1] = static_cast<uint8_t>(std::min(a, (p[1] * keep * 255 + a * cg) / 25500));
        p[2] = static_cast<uint8_t>(std::min(a, (p[2] * keep * 255 + a * cr) / 25500));
    });
    return true;
}

void cAlphaImage::ApplyPixelEffects(cAlphaImage* srcImage, float lightAdjust,
                                    std::vector<uint8_t>& bytes, int& SrcX, int& SrcY,
                                    int srcWidth, int srcHeight)
{
    // These early returns leave bytes, SrcX and SrcY untouched.
    if (lightAdjust == 0.0f || srcWidth < 1 || srcHeight < 1)
        return;
    if (srcImage && !srcImage->Handle())
        return;
    // k is the percent expressed on the 0 to 255 scale.
    const float k = lightAdjust / 100.0f * 255.0f;
    int delta[256];
    for (int a = 1; a < 256; ++a)
        delta[a] = static_cast<int>(RoundHalfEvenToLong(k * static_cast<float>(a)) / 255);
    delta[0] = 0;
    const bool lighter = lightAdjust > 0.0f;

    auto adjustRow = [&](uint8_t* d, const uint8_t* s, int count) {
        for (int x = 0; x < count; ++x, d += 4, s += 4) {
            const int a = s[3];
            if (!a)
                continue;
            const int dl = delta[a];
            for (int c = 0; c < 3; ++c) {
                const int v = s[c] + dl;
                // Lightening stops at the pixel's alpha and darkening stops at 0, so no colour
                // leaves the premultiplied range.
                d[c] = static_cast<uint8_t>(lighter ? std::min(v, a) : std::max(v, 0));
            }
            // Alpha is copied because the output may be a separate buffer. Transparent pixels are
            // skipped, so they stay zero in a fresh copy and unchanged in place.
            d[3] = static_cast<uint8_t>(a);
        }
    };

    const size_t outScan = static_cast<size_t>(srcWidth) * 4;
    if (srcImage) {
        // A copy of the rectangle, bottom-up; what lies outside the source stays transparent.
        bytes.assign(outScan * srcHeight, 0);
        const int w = srcImage->Width(), h = srcImage->Height();
        // Columns are clipped to the source. For example, with SrcX -2, width 5 and a source 10
        // wide, x0 is 0, x1 is 3, and writing starts 2 pixels into the output row.
        const int x0 = std::max(SrcX, 0), x1 = std::min(SrcX + srcWidth, w);
        for (int oy = 0; oy < srcHeight && x0 < x1; ++oy) {
            const int y = SrcY + oy;  // from the top of the source
            if (y < 0 || y >= h)
                continue;
            // Both buffers are bottom-up, so a row counted from the top is found at h - 1 - y in
            // the source and at srcHeight - 1 - oy in the output.
            const uint8_t* s = srcImage->BitsPointer() + static_cast<size_t>(h - 1 - y) * w * 4 + 4 * x0;
            uint8_t* d = bytes.data() + outScan * (srcHeight - 1 - oy) + 4 * (x0 - SrcX);
            adjustRow(d, s, x1 - x0);
        }
    } else {
        // In place: the array holds the rectangle itself, srcWidth pixels a row.
        if (SrcX == 0 && SrcY == 0 && bytes.size() >= outScan * srcHeight)
            for (int r = 0; r < srcHeight; ++r) {
                uint8_t* row = bytes.data() + outScan * r;
                adjustRow(row, row, srcWidth);
            }
    }
    // The output begins at its own origin, so the caller's source position is reset.
    SrcX = 0;
    SrcY = 0;
}

bool cAlphaImage::MirrorBits(int& SrcX, int& SrcY, int srcWidth, int srcHeight, int& destWidth,
                             int& destHeight, std::vector<uint8_t>& outBytes, cAlphaImage* target,
                             float& lightAdjust)
{
    // At least one size must ask for a flip. A width below 1 flips horizontally and a height below
    // 0 flips vertically.
    if (destWidth >= 1 && destHeight >= 1)
        return false;
    // The rectangle must lie inside the image, and a target must have the rectangle's size.
    if (!dibHandle_ || srcWidth < 1 || srcHeight < 1 || SrcX < 0 || SrcY < 0 ||
        srcWidth > picWidth_ - SrcX || srcHeight > picHeight_ - SrcY)
        return false;
    // The target is written directly, row for row, so its size must equal the rectangle's.
    if (target && (!target->Handle() || target->Width() != srcWidth || target->Height() != srcHeight))
        return false;

    const bool flipX = destWidth < 1;
    const bool flipY = destHeight < 0;
    const size_t outScan = static_cast<size_t>(srcWidth) * 4;
    uint8_t* out;
    if (target) {
        out = target->BitsPointer();
    } else {
        outBytes.assign(outScan * srcHeight, 0);
        out = outBytes.data();
    }
    for (int oy = 0; oy < srcHeight; ++oy) {
        const int sy = SrcY + (flipY ? srcHeight - 1 - oy : oy);  // from the top
        const uint32_t* s = reinterpret_cast<const uint32_t*>(
                                bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - sy) * scanWidth()) + SrcX;
        uint32_t* d = reinterpret_cast<uint32_t*>(out + outScan * (srcHeight - 1 - oy));
        // Reversing the row as 32-bit values moves whole pixels, keeping each pixel's bytes in
        // order.
        if (flipX)
            std::reverse_copy(s, s + srcWidth, d);
        else
            std::memcpy(d, s, outScan);
    }
    SrcX = 0;
    SrcY = 0;
    // The sizes are handed back positive, ready for drawing.
    destWidth = std::abs(destWidth);
    destHeight = std::abs(destHeight);
    // Light is applied only to the returned array, never to a target. lightAdjust is zeroed to
    // tell the caller it has been applied.
    if (lightAdjust != 0.0f && !target) {
        int x = 0, y = 0;
        ApplyPixelEffects(nullptr, lightAdjust, outBytes, x, y, srcWidth, srcHeight);
        lightAdjust = 0.0f;
    }
    return true;
}
