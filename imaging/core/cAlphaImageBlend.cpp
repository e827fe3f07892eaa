// cAlphaImage: BlendToDC, the own compositor of premultiplied pixels over a DC or an image.
#include "imaging/core/cAlphaImage.h"

#include "imaging/core/modParsers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// Rows of source and destination pixels, walked top to bottom. Memory is bottom-up, so each row
// step goes backwards by the stride.
struct BlendJob {
    const uint8_t* srcTop;   // first source pixel of the top row
    ptrdiff_t srcStep;       // bytes from one row to the next one down
    uint8_t* dstTop;         // first destination pixel of the top row
    ptrdiff_t dstStep;
    int width, height;       // pixels to blend
    int op;                  // 0 to 255
    float wr, wg, wb;        // grayscale weights
};

inline void Put(uint8_t& d, int v)
{
    // Only a source that is not premultiplied can overflow: that byte keeps its old value.
    if (v <= 255)
        d = static_cast<uint8_t>(v);
}

inline int GrayLevel(const uint8_t* s, const BlendJob& job)
{
    const double gray = static_cast<double>(s[0]) * job.wb + static_cast<double>(s[1]) * job.wg +
                        static_cast<double>(s[2]) * job.wr;
    // Halves to even, without a library call per pixel (gray is never negative).
    int level = static_cast<int>(gray);
    const double fraction = gray - level;
    if (fraction > 0.5 || (fraction == 0.5 && (level & 1)))
        ++level;
    return level;
}

// One loop per destination kind (3 or 4 bytes), grayscale and full opacity, chosen once per call;
// the inner loop tests nothing but the pixel's alpha.
template <int DstBytes, bool Gray, bool Full>
void BlendRows(const BlendJob& job)
{
    const int op = job.op;
    for (int y = 0; y < job.height; ++y) {
        const uint8_t* s = job.srcTop + y * job.srcStep;
        uint8_t* d = job.dstTop + y * job.dstStep;
        for (int x = 0; x < job.width; ++x, s += 4, d += DstBytes) {
            const int a = s[3];
            if (a == 0)
                continue;
            if constexpr (!Gray && Full) {
                if (a == 255) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    if constexpr (DstBytes == 4)
                        d[3] = 255;
                    continue;
                }
                const int inv = 255 - a;
                for (int c = 0; c < DstBytes; ++c)
                    Put(d[c], d[c] * inv / 255 + s[c]);
            } else if constexpr (!Gray) {
                const int inv = 255 - a * op / 255;
                for (int c = 0; c < DstBytes; ++c)
                    Put(d[c], (d[c] * inv + s[c] * op) / 255);
            } else if constexpr (Full) {
                if (a == 255) {
                    const int g = GrayLevel(s, job);
                    if (g >= 0)
                        for (int c = 0; c < 3; ++c)
                            Put(d[c], g);
                    if constexpr (DstBytes == 4)
                        d[3] = 255;
                    continue;
                }
                const int inv = 255 - a;
                const int gi = GrayLevel(s, job) & 0xFF;
                for (int c = 0; c < 3; ++c)
                    Put(d[c], d[c] * inv / 255 + gi);
                if constexpr (DstBytes == 4)
                    Put(d[3], d[3] * inv / 255 + a);
            } else {
                const int inv = 255 - a * op / 255;
                const int gi = GrayLevel(s, job) & 0xFF;
                for (int c = 0; c < 3; ++c)
                    Put(d[c], (d[c] * inv + gi * op) / 255);
                if constexpr (DstBytes == 4)
                    Put(d[3], (d[3] * inv + a * op) / 255);
            }
        }
    }
}

template <int DstBytes>
void BlendAll(const BlendJob& job, bool gray)
{
    if (gray) {
        if (job.op == 255)
            BlendRows<DstBytes, true, true>(job);
        else
            BlendRows<DstBytes, true, false>(job);
    } else {
        if (job.op == 255)
            BlendRows<DstBytes, false, true>(job);
        else
            BlendRows<DstBytes, false, false>(job);
    }
}

struct BitmapDelete {
    void operator()(HBITMAP b) const { DeleteObject(b); }
};
using BitmapPtr = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDelete>;

} // namespace

bool cAlphaImage::BlendToDC(HDC destinationDC, std::vector<uint8_t>& srcBits, int SrcX, int SrcY,
                            int destX, int destY, int destWidth, int destHeight, int Opacity,
                            cAlphaImage* destHostDIB, int grayScale, float LightAdjustment)
{
    // The given block is used up by this call whatever happens.
    struct Eraser {
        std::vector<uint8_t>& bits;
        ~Eraser() { std::vector<uint8_t>().swap(bits); }
    } eraser{srcBits};

    if (Opacity < 0)
        Opacity = 0;
    if (Opacity > 255)
        Opacity = 255;

    // 1. Source and clipping.
    const uint8_t* srcTop = nullptr;
    ptrdiff_t srcStep = 0;
    try {
        if (!srcBits.empty()) {
            if (destWidth < 1 || destHeight < 1 ||
                srcBits.size() < static_cast<size_t>(destWidth) * destHeight * 4)
                return false;
            const ptrdiff_t stride = static_cast<ptrdiff_t>(destWidth) * 4;
            int firstColumn = 0;
            if (destX < 0) {
                destWidth += destX;
                firstColumn = -destX;
                destX = 0;
            }
            if (destY < 0) {
                destHeight += destY;
                destY = 0;
            }
            if (destWidth < 1 || destHeight < 1)
                return false;
            // The lowest destHeight rows are used: the cut rows are the top ones.
            srcTop = srcBits.data() + (destHeight - 1) * stride + firstColumn * 4;
            srcStep = -stride;
        } else if (LightAdjustment != 0) {
            if (!dibHandle_ || SrcX < 0 || SrcY < 0 || destWidth < 1 || destHeight < 1 ||
                static_cast<int64_t>(SrcX) + destWidth > picWidth_ ||
                static_cast<int64_t>(SrcY) + destHeight > picHeight_)
                return false;
            ApplyPixelEffects(this, LightAdjustment, srcBits, SrcX, SrcY, destWidth, destHeight);
            if (srcBits.size() < static_cast<size_t>(destWidth) * destHeight * 4)
                return false;
            const ptrdiff_t stride = static_cast<ptrdiff_t>(destWidth) * 4;
            srcTop = srcBits.data() + (destHeight - 1) * stride;
            srcStep = -stride;
        } else {
            if (!dibHandle_)
                return false;
            if (destX < 0) {
                SrcX -= destX;
                destWidth += destX;
                destX = 0;
            }
            if (destY < 0) {
                SrcY -= destY;
                destHeight += destY;
                destY = 0;
            }
            // Never read outside the picture, whatever the caller asked for.
            if (SrcX < 0 || SrcY < 0 || SrcX >= picWidth_ || SrcY >= picHeight_)
                return false;
            if (destWidth > picWidth_ - SrcX)
                destWidth = picWidth_ - SrcX;
            if (destHeight > picHeight_ - SrcY)
                destHeight = picHeight_ - SrcY;
            const ptrdiff_t stride = static_cast<ptrdiff_t>(picWidth_) * 4;
            srcTop = bitsAddress_ + (picHeight_ - 1 - SrcY) * stride + SrcX * 4;
            srcStep = -stride;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // 2., 3. A destination image limits the size.
    if (destHostDIB) {
        if (!destHostDIB->Handle())
            return false;
        if (destWidth > destHostDIB->Width())
            destWidth = destHostDIB->Width();
        if (destHeight > destHostDIB->Height())
            destHeight = destHostDIB->Height();
    }
    if (destWidth < 1 || destHeight < 1)
        return false;

    BlendJob job{};
    job.op = Opacity;
    const bool gray = grayScale != -1;
    if (gray)
        GrayScaleWeights(grayScale, job.wr, job.wg, job.wb);

    if (destHostDIB) {
        // Only the part of the rectangle that lies inside the host is touched.
        GdiFlush();
        const int hostW = destHostDIB->Width(), hostH = destHostDIB->Height();
        const int x0 = destX < 0 ? -destX : 0;
        const int y0 = destY < 0 ? -destY : 0;
        const int64_t x1 = std::min<int64_t>(destWidth, static_cast<int64_t>(hostW) - destX);
        const int64_t y1 = std::min<int64_t>(destHeight, static_cast<int64_t>(hostH) - destY);
        if (x1 <= x0 || y1 <= y0)
            return true;
        const ptrdiff_t hostStride = static_cast<ptrdiff_t>(hostW) * 4;
        job.srcTop = srcTop + y0 * srcStep + x0 * 4;
        job.srcStep = srcStep;
        job.dstTop = destHostDIB->BitsPointer() + (hostH - 1 - (destY + y0)) * hostStride +
                     static_cast<ptrdiff_t>(destX + x0) * 4;
        job.dstStep = -hostStride;
        job.width = static_cast<int>(x1 - x0);
        job.height = static_cast<int>(y1 - y0);
        BlendAll<4>(job, gray);
        return true;
    }

    // A DC: read the rectangle into a 24-bit buffer once, blend, write it back once.
    if (!destinationDC)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = destWidth;
    info.bmiHeader.biHeight = destHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC memDC = CreateCompatibleDC(screen);
    void* bufferBits = nullptr;
    BitmapPtr buffer(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bufferBits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!memDC || !buffer || !bufferBits) {
        if (memDC)
            DeleteDC(memDC);
        return false;
    }
    HGDIOBJ previous = SelectObject(memDC, buffer.get());
    BitBlt(memDC, 0, 0, destWidth, destHeight, destinationDC, destX, destY, SRCCOPY);
    SelectObject(memDC, previous);
    DeleteDC(memDC);
    GdiFlush();

    const ptrdiff_t bufferStride = ScanLineBytes(24, destWidth);
    job.srcTop = srcTop;
    job.srcStep = srcStep;
    job.dstTop = static_cast<uint8_t*>(bufferBits) + (destHeight - 1) * bufferStride;
    job.dstStep = -bufferStride;
    job.width = destWidth;
    job.height = destHeight;
    BlendAll<3>(job, gray);

    SetDIBitsToDevice(destinationDC, destX, destY, destWidth, destHeight, 0, 0, 0, destHeight,
                      bufferBits, &info, DIB_RGB_COLORS);
    return true;
}
