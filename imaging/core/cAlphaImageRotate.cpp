// cAlphaImage: RenderRotated, drawing turned by an angle (GDI+ first, else the own rotation).
#include "imaging/core/cAlphaImage.h"

#include "imaging/core/modParsers.h"

#include <cmath>
#include <new>

bool cAlphaImage::RenderRotated(HDC destinationDC, float Angle, int left, int top, int destWidth,
                                int destHeight, int SrcX, int SrcY, int srcWidth, int srcHeight,
                                int Opacity, cAlphaImage* destHostDIB, int grayScale,
                                float LightAdjustment)
{
    if (isGDIplusEnabled()) {
        // A wrapper made here is not kept: rotation is rare and would pin GDI+ for nothing.
        std::unique_ptr<cGDIPlus> fresh;
        cGDIPlus& gdiplus = GDIplusFor(fresh, false);
        if (gdiplus.RenderGDIplus(*this, destinationDC, Angle, Opacity, left, top, destWidth,
                                  destHeight, SrcX, SrcY, srcWidth, srcHeight, highQualityFlag_,
                                  grayScale, hostToken_, LightAdjustment))
            return true;
    }

    // An empty source or destination has no scale and nothing to turn.
    if (!dibHandle_ || srcWidth < 1 || srcHeight < 1 || destWidth == 0 || destHeight == 0 ||
        !std::isfinite(Angle) || SrcX < 0 || SrcY < 0 ||
        static_cast<int64_t>(SrcX) + srcWidth > picWidth_ ||
        static_cast<int64_t>(SrcY) + srcHeight > picHeight_)
        return false;

    try {
        GdiFlush();
        // Source: a mirrored or lightened copy of the rectangle, or the image's own pixels.
        std::vector<uint8_t> copy;
        const uint8_t* source = bitsAddress_;
        int sourceWidth = picWidth_, sourceRows = picHeight_;
        if (MirrorBits(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, copy, nullptr,
                       LightAdjustment)) {
            source = copy.data();
            sourceWidth = srcWidth;
            sourceRows = srcHeight;
        } else if (LightAdjustment != 0) {
            ApplyPixelEffects(this, LightAdjustment, copy, SrcX, SrcY, srcWidth, srcHeight);
            LightAdjustment = 0;
            source = copy.data();
            sourceWidth = srcWidth;
            sourceRows = srcHeight;
        }
        if (!source || destWidth < 1 || destHeight < 1 ||
            (source != bitsAddress_ &&
             copy.size() < static_cast<size_t>(sourceWidth) * sourceRows * 4))
            return false;

        const int bottomRow = sourceRows - srcHeight - SrcY;
        const double D0 = std::nearbyint(std::sqrt(static_cast<double>(destWidth) * destWidth +
                                                   static_cast<double>(destHeight) * destHeight));
        // The square buffer must be addressable as 32-bit sizes.
        if (!(D0 >= 1) || D0 * D0 * 4 > 2147483647.0)
            return false;
        const int D = static_cast<int>(D0);
        const int bufferLeft = left + destWidth / 2 - D / 2;
        const int bufferTop = top + destHeight / 2 - D / 2;

        // Whole degrees, ties to even; positive turns clockwise on the screen.
        const double A = std::nearbyint(static_cast<double>(Angle));
        const double pi = 4.0 * std::atan(1.0);
        const double theta = -std::fmod(A, 360.0) * pi / 180.0;
        const double sx = static_cast<double>(destWidth) / srcWidth;
        const double sy = static_cast<double>(destHeight) / srcHeight;
        const double cxp = std::cos(theta) / sx, sxp = std::sin(theta) / sx;
        const double cyp = std::cos(theta) / sy, syp = std::sin(theta) / sy;
        // Pixel centres are mapped, about the exact centres of the destination rectangle and of
        // the source rectangle, so that a quarter turn moves every pixel onto a pixel and the
        // picture lands where GDI+ puts it.
        const double Cx = SrcX + srcWidth / 2.0;
        const double Cy = bottomRow + srcHeight / 2.0;
        const double turnX = left + destWidth / 2.0 - bufferLeft;                 // from the left
        const double turnY = D - (top + destHeight / 2.0 - bufferTop);           // from the bottom

        std::vector<uint8_t> buffer(static_cast<size_t>(D) * D * 4, 0);
        const double left0 = SrcX, right0 = static_cast<double>(SrcX) + srcWidth;
        const double low0 = bottomRow, high0 = static_cast<double>(bottomRow) + srcHeight;
        const int lastColumn = SrcX + srcWidth - 1;
        const int topRow = bottomRow + srcHeight - 1;
        const size_t sourceStride = static_cast<size_t>(sourceWidth) * 4;

        for (int by = 0; by < D; ++by) {
            const double v = by + 0.5 - turnY;
            const double u0 = 0.5 - turnX;
            // Start of the row once; along it xs grows by cx' and ys falls by sy'.
            double xs = u0 * cxp + v * sxp + Cx;
            double ys = v * cyp - u0 * syp + Cy;
            uint8_t* out = buffer.data() + static_cast<size_t>(by) * D * 4;
            for (int bx = 0; bx < D; ++bx, xs += cxp, ys -= syp, out += 4) {
                // Sums of sines and cosines miss whole numbers by a hair; a point that close
                // to a pixel edge is taken as on it.
                double xp = std::nearbyint(xs), yp = std::nearbyint(ys);
                if (std::fabs(xs - xp) > 1e-9)
                    xp = xs;
                if (std::fabs(ys - yp) > 1e-9)
                    yp = ys;
                if (!(xp >= left0 && xp < right0 && yp >= low0 && yp < high0))
                    continue;
                if (!highQualityFlag_) {
                    const uint8_t* p = source + static_cast<size_t>(yp) * sourceStride +
                                       static_cast<size_t>(xp) * 4;
                    out[0] = p[0];
                    out[1] = p[1];
                    out[2] = p[2];
                    out[3] = p[3];
                    continue;
                }
                // Bilinear between the four pixel centres around the point, the rectangle's
                // edge pixels standing alone beyond their centres.
                double px = xp - 0.5, py = yp - 0.5;
                if (std::fabs(px - std::nearbyint(px)) <= 1e-9)
                    px = std::nearbyint(px);
                if (std::fabs(py - std::nearbyint(py)) <= 1e-9)
                    py = std::nearbyint(py);
                int ix = static_cast<int>(std::floor(px));
                int iy = static_cast<int>(std::floor(py));
                double fx = px - ix, f = py - iy;
                if (ix < SrcX) {
                    ix = SrcX;
                    fx = 0;
                } else if (ix >= lastColumn) {
                    ix = lastColumn;
                    fx = 0;
                }
                if (iy < bottomRow) {
                    iy = bottomRow;
                    f = 0;
                } else if (iy >= topRow) {
                    iy = topRow;
                    f = 0;
                }
                const uint8_t* lo = source + static_cast<size_t>(iy) * sourceStride +
                                    static_cast<size_t>(ix) * 4;
                BilinearPixel(lo, f != 0 ? lo + sourceStride : lo, fx, f, out);
            }
        }
        std::vector<uint8_t>().swap(copy);

        return BlendToDC(destinationDC, buffer, 0, 0, bufferLeft, bufferTop, D, D,
                         Opacity * 255 / 100, destHostDIB, grayScale, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
