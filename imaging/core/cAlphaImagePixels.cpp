// cAlphaImage: pixel and region access, copies into other images, fitting a box.
#include "imaging/core/cAlphaImage.h"

#include "imaging/core/modParsers.h"

#include <cmath>
#include <cstring>

namespace {

// Cuts a rectangle (from the top-left) to the picture; false when nothing of it is left or the
// request is malformed.
bool ClipRectangle(int imageWidth, int imageHeight, int X, int Y, int& width, int& height)
{
    if (X < 0 || Y < 0 || width < 0 || height < 0)
        return false;
    if (width == 0)
        width = imageWidth;
    if (height == 0)
        height = imageHeight;
    if (static_cast<int64_t>(X) + width > imageWidth)
        width = imageWidth - X;
    if (static_cast<int64_t>(Y) + height > imageHeight)
        height = imageHeight - Y;
    return width > 0 && height > 0;
}

} // namespace

void cAlphaImage::ScaleImage(int destWidth, int destHeight, int& newWidth, int& newHeight,
                             int ScaleMode) const
{
    if (!dibHandle)
        return;
    if (ScaleMode == 0 || ScaleMode == 1) {
        float xRatio = static_cast<float>(static_cast<double>(destWidth) / picWidth);
        float yRatio = static_cast<float>(static_cast<double>(destHeight) / picHeight);
        if (ScaleMode == 1 && xRatio > 1 && yRatio > 1)
            xRatio = yRatio = 1;
        const double ratio = yRatio < xRatio ? yRatio : xRatio;
        newWidth = static_cast<int>(std::floor(picWidth * ratio));
        newHeight = static_cast<int>(std::floor(picHeight * ratio));
    } else if (ScaleMode == 2) {
        newWidth = destWidth;
        newHeight = destHeight;
    } else {
        newWidth = picWidth;
        newHeight = picHeight;
    }
}

int32_t cAlphaImage::GetPixel(int X, int Y, int& AlphaValue, bool asPreMultiplied) const
{
    AlphaValue = 0;
    if (!dibHandle || X < 0 || X >= picWidth || Y < 0 || Y >= picHeight)
        return -1;
    GdiFlush();
    const uint8_t* p =
        bitsAddress + static_cast<size_t>(picHeight - 1 - Y) * scanWidth() + static_cast<size_t>(X) * 4;
    const int a = p[3];
    AlphaValue = a;
    int b = p[0], g = p[1], r = p[2];
    if (!asPreMultiplied && a != 0 && a != 255) {
        b = b * 255 / a;
        g = g * 255 / a;
        r = r * 255 / a;
    }
    return r + g * 256 + b * 65536;
}

uint8_t* cAlphaImage::SetPixel(int X, int Y, COLORREF Color, int AlphaValue, bool isPreMultiplied)
{
    if (!dibHandle || AlphaValue < 0 || AlphaValue > 255 || X < 0 || X >= picWidth || Y < 0 ||
        Y >= picHeight)
        return nullptr;
    GdiFlush();
    uint8_t* p =
        bitsAddress + static_cast<size_t>(picHeight - 1 - Y) * scanWidth() + static_cast<size_t>(X) * 4;
    if (AlphaValue == 0) {
        std::memset(p, 0, 4);
        alphaKind = alphaPartial;
        return p;
    }
    int r = Color & 255, g = (Color >> 8) & 255, b = (Color >> 16) & 255;
    if (!isPreMultiplied && AlphaValue < 255) {
        r = r * AlphaValue / 255;
        g = g * AlphaValue / 255;
        b = b * AlphaValue / 255;
    } else {
        // A colour declared premultiplied may still exceed its alpha: bring it into range.
        if (r > AlphaValue)
            r = r * AlphaValue / 255;
        if (g > AlphaValue)
            g = g * AlphaValue / 255;
        if (b > AlphaValue)
            b = b * AlphaValue / 255;
    }
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    p[3] = static_cast<uint8_t>(AlphaValue);
    if (AlphaValue != 255)
        alphaKind = alphaPartial;
    return p;
}

bool cAlphaImage::GetDIBbits(std::vector<uint8_t>& outStream, bool /*as2dArray*/,
                             bool asBGRformat, bool as32bpp, bool asWordAligned, bool asBottomUp,
                             int X, int Y, int Width, int Height, bool asPreMultiplied) const
{
    if (!dibHandle || !ClipRectangle(picWidth, picHeight, X, Y, Width, Height))
        return false;
    const int bytesPerPixel = as32bpp ? 4 : 3;
    const size_t rowLength = as32bpp ? static_cast<size_t>(Width) * 4
                             : asWordAligned ? static_cast<size_t>(ScanLineBytes(24, Width))
                                             : static_cast<size_t>(Width) * 3;
    GdiFlush();
    if (as32bpp && asBGRformat && asBottomUp && asPreMultiplied && Width == picWidth &&
        Height == picHeight) {
        outStream.assign(bitsAddress, bitsAddress + static_cast<size_t>(scanWidth()) * picHeight);
        return true;
    }
    outStream.assign(rowLength * Height, 0);
    for (int row = 0; row < Height; ++row) {
        const int pictureRow = Y + row;  // from the top
        const uint8_t* s = bitsAddress + static_cast<size_t>(picHeight - 1 - pictureRow) * scanWidth() +
                           static_cast<size_t>(X) * 4;
        const size_t arrayRow = asBottomUp ? static_cast<size_t>(Height - 1 - row) : row;
        uint8_t* d = outStream.data() + arrayRow * rowLength;
        for (int x = 0; x < Width; ++x, s += 4, d += bytesPerPixel) {
            const int a = s[3];
            int b = s[0], g = s[1], r = s[2];
            if (!asPreMultiplied && a != 255) {
                if (a == 0) {
                    b = g = r = 0;
                } else {
                    b = b * 255 / a;
                    g = g * 255 / a;
                    r = r * 255 / a;
                }
            }
            d[0] = static_cast<uint8_t>(asBGRformat ? b : r);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(asBGRformat ? r : b);
            if (as32bpp)
                d[3] = static_cast<uint8_t>(a);
        }
    }
    return true;
}

bool cAlphaImage::SetDIBbits(const std::vector<uint8_t>& inStream, bool isBGRformat,
                             bool is32bpp, bool isWordAligned, bool isBottomUp, int dstX, int dstY,
                             int dstWidth, int dstHeight)
{
    if (!dibHandle || inStream.empty() ||
        !ClipRectangle(picWidth, picHeight, dstX, dstY, dstWidth, dstHeight))
        return false;
    const int bytesPerPixel = is32bpp ? 4 : 3;
    const size_t rowLength = is32bpp ? static_cast<size_t>(dstWidth) * 4
                             : isWordAligned ? static_cast<size_t>(ScanLineBytes(24, dstWidth))
                                             : static_cast<size_t>(dstWidth) * 3;
    // The array is measured against the picture's full height, which also covers every row read.
    if (inStream.size() < rowLength * picHeight)
        return false;
    GdiFlush();
    for (int row = 0; row < dstHeight; ++row) {
        const int pictureRow = dstY + row;
        uint8_t* d = bitsAddress + static_cast<size_t>(picHeight - 1 - pictureRow) * scanWidth() +
                     static_cast<size_t>(dstX) * 4;
        const size_t arrayRow = isBottomUp ? static_cast<size_t>(dstHeight - 1 - row) : row;
        const uint8_t* s = inStream.data() + arrayRow * rowLength;
        for (int x = 0; x < dstWidth; ++x, s += bytesPerPixel, d += 4) {
            d[0] = isBGRformat ? s[0] : s[2];
            d[1] = s[1];
            d[2] = isBGRformat ? s[2] : s[0];
            if (is32bpp)
                d[3] = s[3];
        }
    }
    ArrayView view;
    MapDIBPixels(view, this);
    int kind = 0, typeCode = 0;
    CheckAlphaChannel(view, true, kind, typeCode);
    MapDIBPixels(view, nullptr, true);
    alphaKind = kind;
    return true;
}

bool cAlphaImage::GetAlphaMask(std::vector<uint8_t>& outStream, bool /*as2dArray*/,
                               bool asWordAligned, bool asBottomUp, int X, int Y, int Width,
                               int Height) const
{
    if (!dibHandle || !ClipRectangle(picWidth, picHeight, X, Y, Width, Height))
        return false;
    const size_t rowLength = asWordAligned ? static_cast<size_t>(ScanLineBytes(8, Width))
                                           : static_cast<size_t>(Width);
    GdiFlush();
    outStream.assign(rowLength * Height, 0);
    for (int row = 0; row < Height; ++row) {
        const uint8_t* s = bitsAddress + static_cast<size_t>(picHeight - 1 - (Y + row)) * scanWidth() +
                           static_cast<size_t>(X) * 4 + 3;
        const size_t arrayRow = asBottomUp ? static_cast<size_t>(Height - 1 - row) : row;
        uint8_t* d = outStream.data() + arrayRow * rowLength;
        for (int x = 0; x < Width; ++x, s += 4)
            d[x] = *s;
    }
    return true;
}

HRGN cAlphaImage::CreateRegion(int Style, int xOffset, int yOffset) const
{
    if (!dibHandle || Style < 0 || Style > 2)
        return nullptr;
    GdiFlush();
    HRGN region = RegionFromAlpha(*this, Style);
    if (region && (xOffset != 0 || yOffset != 0))
        OffsetRgn(region, xOffset, yOffset);
    return region;
}

void cAlphaImage::CopyImageTo(std::unique_ptr<cAlphaImage>& cDIBclass, int newWidth,
                              int newHeight, bool CopyOriginalFormat)
{
    if (!dibHandle)
        return;
    if (!cDIBclass) {
        auto target = std::make_unique<cAlphaImage>();
        target->SetGdiToken(hostToken);
        target->SetGDIplusEnabled(isGDIplusEnabled());
        target->SetHighQualityInterpolation(highQualityFlag);
        cDIBclass = std::move(target);
    }
    CopyImageTo(*cDIBclass, newWidth, newHeight, CopyOriginalFormat);
}

void cAlphaImage::CopyImageTo(cAlphaImage& target, int newWidth, int newHeight,
                              bool CopyOriginalFormat)
{
    if (!dibHandle || &target == this)
        return;
    if (newWidth == 0)
        newWidth = picWidth;
    if (newHeight == 0)
        newHeight = picHeight;
    const int absWidth = newWidth < 0 ? -newWidth : newWidth;
    const int absHeight = newHeight < 0 ? -newHeight : newHeight;
    target.SetGdiToken(hostToken);
    if (!target.Handle() || target.Width() != absWidth || target.Height() != absHeight) {
        if (!target.InitializeDIB(absWidth, absHeight))
            return;
    }
    target.SetAlpha(alphaKind);
    target.SetImageType(imageTypeCode);
    GdiFlush();

    if (newWidth == picWidth && newHeight == picHeight) {
        std::memcpy(target.BitsPointer(), bitsAddress, static_cast<size_t>(scanWidth()) * picHeight);
    } else {
        // The copy replaces the target's pixels: none of its old picture may show through.
        std::memset(target.BitsPointer(), 0, static_cast<size_t>(target.scanWidth()) * absHeight);
        bool drawn = false;
        if (isGDIplusEnabled()) {
            std::unique_ptr<cGDIPlus> fresh;
            cGDIPlus& gdiplus = GDIplusFor(fresh, false);
            const bool targetWasSelected = target.replacedBitmap != nullptr;
            HDC targetDC = target.LoadDIBinDC(true);
            drawn = targetDC && gdiplus.RenderGDIplus(*this, targetDC, 0, 100, 0, 0, newWidth,
                                                      newHeight, 0, 0, picWidth, picHeight, true,
                                                      -1, hostToken, 0);
            if (!targetWasSelected)
                target.LoadDIBinDC(false);
            GdiFlush();
        }
        if (!drawn) {
            float light = 0;
            int sx = 0, sy = 0, dw = newWidth, dh = newHeight;
            if (newWidth < 0 || newHeight < 0) {
                if (absWidth == picWidth && absHeight == picHeight) {
                    std::vector<uint8_t> unused;
                    MirrorBits(sx, sy, picWidth, picHeight, dw, dh, unused, &target, light);
                } else {
                    // Mirroring keeps the picture's own size: mirror into a block first and
                    // scale that into the target, so nothing is written past the target.
                    std::vector<uint8_t> mirrored, unused;
                    MirrorBits(sx, sy, picWidth, picHeight, dw, dh, mirrored, nullptr, light);
                    ScaleToBits(nullptr, unused, mirrored, picWidth, picHeight, &target, 0, 0,
                                picWidth, picHeight, 0, 0, dw, dh, light);
                }
            } else {
                std::vector<uint8_t> unused, none;
                ScaleToBits(nullptr, unused, none, 0, 0, &target, 0, 0, picWidth, picHeight, 0, 0,
                            dw, dh, light);
            }
        }
    }
    if (CopyOriginalFormat)
        target.SetSourceBytes(sourceBytes);
}
