// cAlphaImage: Render (choice of engine) and the own resampler ScaleToBits.
#include "imaging/core/cAlphaImage.h"

#include "imaging/core/modParsers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// AbsInt maps INT_MIN to INT_MAX because negating INT_MIN overflows int.
int AbsInt(int v)
{
    return v < 0 ? (v == INT_MIN ? INT_MAX : -v) : v;
}

// Selects an image's DIB into a memory DC for the length of one draw and restores what it found:
// a temporary DC is deleted, the own DC gets its previous bitmap back.
class SourceDC {
public:
    // SourceDC uses the image's own DC when it has one, and selects the DIB into it only when it
    // is not selected already. Otherwise it creates a temporary DC compatible with the screen.
    // previous_ is set only when a selection was made, and the destructor restores it.
    SourceDC(HDC imageDC, bool selected, HBITMAP dib) : ownDC_(imageDC)
    {
        if (ownDC_) {
            dc_ = ownDC_;
            if (!selected)
                previous_ = SelectObject(dc_, dib);
            return;
        }
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        if (dc_)
            previous_ = SelectObject(dc_, dib);
    }
    ~SourceDC()
    {
        if (dc_ && previous_)
            SelectObject(dc_, previous_);
        if (dc_ && !ownDC_)
            DeleteDC(dc_);
    }
    SourceDC(const SourceDC&) = delete;
    SourceDC& operator=(const SourceDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC ownDC_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// The destination host's DC for one draw; released afterwards only when it was not selected
// before, so a caller's own selection stays as it was.
class HostDC {
public:
    // With no host image, the caller's DC is used as is and never released. With a host, its DIB
    // is selected into its DC, and release_ records whether that selection must be undone.
    HostDC(cAlphaImage* host, HDC fallback, bool hostWasSelected) : host_(host)
    {
        if (!host_) {
            dc_ = fallback;
            return;
        }
        release_ = !hostWasSelected;
        dc_ = host_->LoadDIBinDC(true);
    }
    ~HostDC()
    {
        if (host_ && release_)
            host_->LoadDIBinDC(false);
    }
    HostDC(const HostDC&) = delete;
    HostDC& operator=(const HostDC&) = delete;
    HDC get() const { return dc_; }

private:
    cAlphaImage* host_ = nullptr;
    HDC dc_ = nullptr;
    bool release_ = false;
};

} // namespace

// GDIplusFor reuses a kept engine if one exists, and keepIt creates that kept one. Otherwise the
// engine lives in the caller's fresh pointer, which must outlive every use of the returned
// reference.
cGDIPlus& cAlphaImage::GDIplusFor(std::unique_ptr<cGDIPlus>& fresh, bool keepIt)
{
    if (keptGDIplus_)
        return *keptGDIplus_;
    if (keepIt) {
        keptGDIplus_ = std::make_unique<cGDIPlus>();
        return *keptGDIplus_;
    }
    fresh = std::make_unique<cGDIPlus>();
    return *fresh;
}

// Render normalises sizes, source rectangle, opacity and angle. It then picks one engine:
// rotation, GDI+, GDI AlphaBlend, or the own mirror/scale/blend path.
bool cAlphaImage::Render(HDC destinationDC, int destX, int destY, int destWidth, int destHeight,
                         int SrcX, int SrcY, int srcWidth, int srcHeight, int Opacity,
                         bool /*Blend*/, bool SetHalfTone, cAlphaImage* destHostDIB,
                         int grayScale, float LightAdjustment, float Angle,
                         bool CenterOnDestXY)
{
    // An opacity below 1 draws nothing. The call still reports success when a picture exists.
    if (Opacity < 1)
        return dibHandle_ != nullptr;
    if (!dibHandle_)
        return false;
    if (!destinationDC && !destHostDIB)
        return false;
    if (destHostDIB && !destHostDIB->Handle())
        return false;

    // A destination size of 0 means the picture's own size. A negative one mirrors.
    if (destWidth == 0)
        destWidth = picWidth_;
    if (destHeight == 0)
        destHeight = picHeight_;
    if (SrcX < 0)
        SrcX = 0;
    if (SrcY < 0)
        SrcY = 0;
    // A negative source size mirrors like a negative destination size.
    if (srcWidth == 0) {
        srcWidth = picWidth_;
    } else if (srcWidth < 0) {
        // For example, srcWidth -50 with destWidth 80 becomes a 50-wide source drawn at -80, which
        // is mirrored.
        srcWidth = AbsInt(srcWidth);
        destWidth = -destWidth;
    }
    if (srcHeight == 0) {
        srcHeight = picHeight_;
    } else if (srcHeight < 0) {
        srcHeight = AbsInt(srcHeight);
        destHeight = -destHeight;
    }
    // The source rectangle is cut to the picture. The 64-bit sum avoids int overflow.
    if (static_cast<int64_t>(SrcX) + srcWidth > picWidth_)
        srcWidth = picWidth_ - SrcX;
    if (static_cast<int64_t>(SrcY) + srcHeight > picHeight_)
        srcHeight = picHeight_ - SrcY;
    // Nothing of the picture is left to draw: no engine can do anything sensible with it.
    if (srcWidth < 1 || srcHeight < 1)
        return false;

    if (!std::isfinite(Angle))
        return false;
    // Only whole multiples of 360 count as unrotated. For example, 720 is unrotated, while 90 and
    // 360.5 rotate.
    const bool rotated = !(Angle == std::floor(Angle) && std::fmod(Angle, 360.0f) == 0.0f);
    // An opacity of 100 wraps to 0 and is restored to 100. Values above 100 wrap, so 150 and 250
    // both become 50.
    Opacity %= 100;
    if (Opacity == 0)
        Opacity = 100;
    // NaN fails both comparisons and is reset to 0, as is any value outside -100..100.
    if (!(LightAdjustment >= -100.0f && LightAdjustment <= 100.0f))
        LightAdjustment = 0;
    // Centering uses the absolute size, so a mirrored width of -80 moves the origin left by 40.
    if (CenterOnDestXY) {
        destX -= AbsInt(destWidth) / 2;
        destY -= AbsInt(destHeight) / 2;
    }
    // This is read before any HostDC selects the host, so each HostDC knows whether to release the
    // host afterwards.
    const bool hostWasSelected = destHostDIB && destHostDIB->replacedBitmap_ != nullptr;

    if (rotated) {
        HostDC dc(destHostDIB, destinationDC, hostWasSelected);
        return RenderRotated(dc.get(), Angle, destX, destY, destWidth, destHeight, SrcX, SrcY,
                             srcWidth, srcHeight, Opacity, destHostDIB, grayScale,
                             LightAdjustment);
    }

    // Sizes of 0 were replaced above, so a value below 1 here means a negative size, which
    // mirrors.
    const bool mirrored = destWidth < 1 || destHeight < 0;
    const bool stretched = AbsInt(destWidth) != srcWidth || AbsInt(destHeight) != srcHeight;

    // AlphaBlend is used only when no GDI+ engine is kept, GDI+ is unavailable, and the image
    // suits it. It also requires no mirroring, no grayscale, no light change, and no high-quality
    // stretching.
    const bool useAlphaBlend = !keepGDIplusFlag_ && (!isGDIplusEnabled() || !hostToken_) &&
                               isAlphaBlendFriendly() && !mirrored && grayScale == -1 &&
                               LightAdjustment == 0 && (!stretched || !highQualityFlag_);
    // For example, opacity 50 becomes a constant alpha of 50*255/100 = 127.
    const int level = Opacity * 255 / 100;

    if (!useAlphaBlend && isGDIplusEnabled()) {
        std::unique_ptr<cGDIPlus> fresh;
        cGDIPlus& gdiplus = GDIplusFor(fresh, keepGDIplusFlag_);
        HostDC dc(destHostDIB, destinationDC, hostWasSelected);
        return gdiplus.RenderGDIplus(*this, dc.get(), 0, Opacity, destX, destY, destWidth,
                                     destHeight, SrcX, SrcY, srcWidth, srcHeight,
                                     highQualityFlag_, grayScale, hostToken_, LightAdjustment);
    }

    if (useAlphaBlend) {
        SourceDC source(ownDC_, replacedBitmap_ != nullptr, dibHandle_);
        if (!source.get())
            return false;
        HostDC dc(destHostDIB, destinationDC, hostWasSelected);
        if (!dc.get())
            return false;
        int previousMode = 0;
        // Halftone stretching is set only with capNT. The old mode is restored afterwards, and a
        // return of 0 from SetStretchBltMode means nothing is restored.
        if (SetHalfTone && (capabilityFlags_ & capNT))
            previousMode = SetStretchBltMode(dc.get(), HALFTONE);
        // Per-pixel alpha is used only when alphaKind_ is positive. Otherwise only the constant
        // level applies.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(level),
                            static_cast<BYTE>(alphaKind_ > 0 ? AC_SRC_ALPHA : 0)};
        const bool ok = AlphaBlend(dc.get(), destX, destY, destWidth, destHeight, source.get(),
                                   SrcX, SrcY, srcWidth, srcHeight, blend) != FALSE;
        if (previousMode)
            SetStretchBltMode(dc.get(), previousMode);
        return ok;
    }

    // Own blend: GDI may still hold drawing into our pixels in its batch.
    GdiFlush();
    // copy stays empty unless the picture is mirrored. An empty block makes BlendToDC and
    // ScaleToBits read the image's own pixels.
    std::vector<uint8_t> copy;
    int copyWidth = 0, copyHeight = 0;
    // The mirrored block has the source rectangle's size, which ScaleToBits receives as its block
    // size.
    if (mirrored) {
        MirrorBits(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, copy, nullptr,
                   LightAdjustment);
        copyWidth = srcWidth;
        copyHeight = srcHeight;
    }
    // Without stretching, the pixels are blended at their own size straight from the image or the
    // mirrored block.
    if (!stretched) {
        return BlendToDC(destinationDC, copy, SrcX, SrcY, destX, destY, destWidth, destHeight,
                         level, destHostDIB, grayScale, LightAdjustment);
    }
    std::vector<uint8_t> scaled;
    // ScaleToBits trims the part before the left or top edge and writes back the size it actually
    // produced.
    int scaledWidth = destWidth, scaledHeight = destHeight;
    if (!ScaleToBits(nullptr, scaled, copy, copyWidth, copyHeight, nullptr, SrcX, SrcY, srcWidth,
                     srcHeight, destX, destY, scaledWidth, scaledHeight, LightAdjustment))
        return false;
    // The part before the left or top edge is already cut off.
    return BlendToDC(destinationDC, scaled, 0, 0, destX < 0 ? 0 : destX, destY < 0 ? 0 : destY,
                     scaledWidth, scaledHeight, level, destHostDIB, grayScale, LightAdjustment);
}

// ScaleToBits resamples the source rectangle either into the whole of destDIB or into outBits
// sized |destWidth| x |destHeight|. It writes the produced size back, empties srcBits, and applies
// LightAdjustment once, resetting it to 0.
bool cAlphaImage::ScaleToBits(HDC /*hDC*/, std::vector<uint8_t>& outBits,
                              std::vector<uint8_t>& srcBits, int srcBitsWidth, int srcBitsHeight,
                              cAlphaImage* destDIB, int SrcX, int SrcY, int srcWidth,
                              int srcHeight, int destX, int destY, int& destWidth,
                              int& destHeight, float& LightAdjustment)
{
    if (srcWidth == 0)
        srcWidth = picWidth_;
    if (srcHeight == 0)
        srcHeight = picHeight_;
    if (srcWidth < 1 || srcHeight < 1)
        return false;

    int W, H, columnOffset = 0;
    if (destDIB) {
        W = destDIB->Width();
        H = destDIB->Height();
        if (W < 1 || H < 1 || !destDIB->BitsPointer())
            return false;
    } else {
        W = AbsInt(destWidth);
        H = AbsInt(destHeight);
        if (W < 1 || H < 1)
            return false;
    }
    // The ratios are taken before any trimming, so cutting off the left or top part does not
    // change the scale.
    const double xr = static_cast<double>(srcWidth) / W;
    const double yr = static_cast<double>(srcHeight) / H;
    if (!destDIB) {
        // For example, destX -10 with W 100 gives W 90 and columnOffset 10, so output column 0
        // samples where column 10 would have.
        if (destX < 0) {
            W += destX;
            columnOffset = -destX;
        }
        if (destY < 0)
            H += destY;  // rows count from the bottom: the kept rows are the lower ones
    }
    if (W < 1 || H < 1)
        return false;

    // Source: the given block or the image's own pixels; the rectangle must lie inside it.
    const uint8_t* source;
    int sourceWidth, sourceRows;
    // A given block is read as sourceWidth x sourceRows pixels of 4 bytes each, stored bottom-up
    // like the image.
    if (!srcBits.empty()) {
        sourceWidth = srcBitsWidth;
        sourceRows = srcBitsHeight;
        if (sourceWidth < 1 || sourceRows < 1 ||
            srcBits.size() < static_cast<size_t>(sourceWidth) * sourceRows * 4)
            return false;
        source = srcBits.data();
    } else {
        sourceWidth = picWidth_;
        sourceRows = picHeight_;
        source = bitsAddress_;
        if (!source)
            return false;
    }
    // Unlike Render, this rejects a rectangle that sticks out rather than clipping it.
    if (SrcX < 0 || SrcY < 0 || static_cast<int64_t>(SrcX) + srcWidth > sourceWidth ||
        static_cast<int64_t>(SrcY) + srcHeight > sourceRows)
        return false;
    // For example, with 100 rows, SrcY 10 and srcHeight 30, bottomRow is 60 and topRow is 89, the
    // stored index of top-based row 10.
    const int bottomRow = sourceRows - srcHeight - SrcY;  // lowest row of the rectangle
    const int lastColumn = SrcX + srcWidth - 1;
    const int topRow = bottomRow + srcHeight - 1;
    const size_t sourceStride = static_cast<size_t>(sourceWidth) * 4;

    uint8_t* out;
    try {
        if (destDIB) {
            out = destDIB->BitsPointer();
        } else {
            outBits.assign(static_cast<size_t>(W) * H * 4, 0);
            out = outBits.data();
        }
        const size_t outStride = static_cast<size_t>(W) * 4;

        if (!highQualityFlag_) {
            // Nearest neighbour: one source column per output column, computed once.
            std::vector<int> columns(static_cast<size_t>(W));
            for (int x = 0; x < W; ++x) {
                // For example, with xr = 2 and SrcX = 5, output column 3 reads column 11, clamped
                // to the rectangle.
                int cx = static_cast<int>(std::floor((x + columnOffset) * xr + SrcX));
                columns[x] = cx > lastColumn ? lastColumn : (cx < SrcX ? SrcX : cx);
            }
            // Output rows are in storage order, so y = 0 is the bottom row, sampled from
            // bottomRow.
            for (int y = H - 1; y >= 0; --y) {
                int sy = static_cast<int>(std::floor(y * yr)) + bottomRow;
                if (sy > topRow)
                    sy = topRow;
                const uint32_t* srcRow =
                    reinterpret_cast<const uint32_t*>(source + static_cast<size_t>(sy) * sourceStride);
                uint32_t* outRow = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
                for (int x = 0; x < W; ++x)
                    outRow[x] = srcRow[columns[x]];
            }
        } else {
            // Bilinear: column ix weighs 1 - fx and ix + 1 weighs fx, row iy weighs 1 - f and
            // the row above it f; the last column and the top row of the rectangle stand alone.
            // A weight of exactly 0 is not read.
            std::vector<int> ixs(static_cast<size_t>(W));
            std::vector<double> fxs(static_cast<size_t>(W));
            for (int x = 0; x < W; ++x) {
                const double xs = (x + columnOffset) * xr + SrcX;
                int ix = static_cast<int>(std::floor(xs));
                double fx = xs - ix;
                // At or past the last column, the weight of the next column is 0, so nothing right
                // of the rectangle is read. For example, xs = 7.25 gives ix 7 and fx 0.25.
                if (ix >= lastColumn) {
                    ix = lastColumn;
                    fx = 0;
                }
                ixs[x] = ix;
                fxs[x] = fx;
            }
            for (int y = H - 1; y >= 0; --y) {
                const double ys = y * yr + bottomRow;
                int iy = static_cast<int>(std::floor(ys));
                double f = ys - iy;
                if (iy >= topRow) {
                    iy = topRow;
                    f = 0;
                }
                const uint8_t* rowLo = source + static_cast<size_t>(iy) * sourceStride;
                // With a weight of 0, the row above is replaced by the row itself, so nothing
                // above topRow is touched.
                const uint8_t* rowHi = f != 0 ? rowLo + sourceStride : rowLo;
                uint8_t* outRow = out + static_cast<size_t>(y) * outStride;
                for (int x = 0; x < W; ++x) {
                    const size_t at = static_cast<size_t>(ixs[x]) * 4;
                    BilinearPixel(rowLo + at, rowHi + at, fxs[x], f, outRow + static_cast<size_t>(x) * 4);
                }
            }
        }

        destWidth = W;
        destHeight = H;
        // Swapping with an empty vector frees the caller's source block, not just its contents.
        std::vector<uint8_t>().swap(srcBits);

        if (LightAdjustment != 0) {
            int x0 = 0, y0 = 0;
            // ApplyPixelEffects works on a vector, so the target's pixels are copied out, adjusted
            // and copied back.
            if (destDIB) {
                std::vector<uint8_t> block(out, out + static_cast<size_t>(W) * H * 4);
                ApplyPixelEffects(nullptr, LightAdjustment, block, x0, y0, W, H);
                std::memcpy(out, block.data(), block.size());
            } else {
                ApplyPixelEffects(nullptr, LightAdjustment, outBits, x0, y0, W, H);
            }
            // Resetting the caller's value keeps a later BlendToDC call from applying the light
            // change a second time.
            LightAdjustment = 0;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
