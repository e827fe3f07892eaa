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
    // ClipRectangle rejects a negative origin or size. A width or height of 0 means "up to the far
    // edge". For example, with a 100-wide picture, X = 30 and width = 0, the width first becomes
    // 100 and is then cut to 70.
    if (X < 0 || Y < 0 || width < 0 || height < 0)
        return false;
    if (width == 0)
        width = imageWidth;
    if (height == 0)
        height = imageHeight;
    // The sum is taken in 64 bits so that a large X plus width cannot overflow int before it is
    // compared.
    if (static_cast<int64_t>(X) + width > imageWidth)
        width = imageWidth - X;
    if (static_cast<int64_t>(Y) + height > imageHeight)
        height = imageHeight - Y;
    // An origin at or past the edge leaves a size of 0 or less. For example, X = 120 in a 100-wide
    // picture gives width -20, so the call returns false.
    return width > 0 && height > 0;
}

} // namespace

// ScaleImage leaves the outputs untouched when there is no DIB. Mode 0 fits the picture inside the
// box and keeps its aspect, even if that enlarges it. Mode 2 takes the box as given, and any other
// mode keeps the picture's size. For example, 200x100 into 100x100 gives ratios 0.5 and 1, so the
// result is 100x50.
void cAlphaImage::ScaleImage(int destWidth, int destHeight, int& newWidth, int& newHeight,
                             int ScaleMode) const
{
    if (!dibHandle_)
        return;
    if (ScaleMode == 0 || ScaleMode == 1) {
        float xRatio = static_cast<float>(static_cast<double>(destWidth) / picWidth_);
        float yRatio = static_cast<float>(static_cast<double>(destHeight) / picHeight_);
        // Mode 1 only refuses to enlarge when both ratios exceed 1. If just one does, the smaller
        // ratio already shrinks or keeps the picture. For example, 200x100 into a 400x300 box
        // stays 200x100.
        if (ScaleMode == 1 && xRatio > 1 && yRatio > 1)
            xRatio = yRatio = 1;
        const double ratio = yRatio < xRatio ? yRatio : xRatio;
        newWidth = static_cast<int>(std::floor(picWidth_ * ratio));
        newHeight = static_cast<int>(std::floor(picHeight_ * ratio));
    } else if (ScaleMode == 2) {
        newWidth = destWidth;
        newHeight = destHeight;
    } else {
        newWidth = picWidth_;
        newHeight = picHeight_;
    }
}

// GetPixel returns the colour as r + g*256 + b*65536, or -1 with alpha 0 when out of range. Pixels
// are 4 bytes in BGRA order, premultiplied, and rows are stored bottom-up, so top-based Y maps to
// stored row picHeight_-1-Y. GdiFlush makes pending GDI drawing visible in the bits first.
int32_t cAlphaImage::GetPixel(int X, int Y, int& AlphaValue, bool asPreMultiplied) const
{
    AlphaValue = 0;
    if (!dibHandle_ || X < 0 || X >= picWidth_ || Y < 0 || Y >= picHeight_)
        return -1;
    GdiFlush();
    const uint8_t* p =
        bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - Y) * scanWidth() + static_cast<size_t>(X) * 4;
    const int a = p[3];
    AlphaValue = a;
    int b = p[0], g = p[1], r = p[2];
    // This undoes the premultiplication. For example, a = 128 with a stored blue of 64 gives
    // 64*255/128 = 127. Alpha 0 is skipped to avoid dividing by zero, and alpha 255 needs no
    // change.
    if (!asPreMultiplied && a != 0 && a != 255) {
        b = b * 255 / a;
        g = g * 255 / a;
        r = r * 255 / a;
    }
    return r + g * 256 + b * 65536;
}

// SetPixel stores the pixel premultiplied. It returns a pointer to the 4 written bytes, or nullptr
// for a bad position or an alpha outside 0..255.
uint8_t* cAlphaImage::SetPixel(int X, int Y, COLORREF Color, int AlphaValue, bool isPreMultiplied)
{
    if (!dibHandle_ || AlphaValue < 0 || AlphaValue > 255 || X < 0 || X >= picWidth_ || Y < 0 ||
        Y >= picHeight_)
        return nullptr;
    GdiFlush();
    uint8_t* p =
        bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - Y) * scanWidth() + static_cast<size_t>(X) * 4;
    // A fully transparent pixel is stored as four zero bytes, whatever Color holds.
    if (AlphaValue == 0) {
        std::memset(p, 0, 4);
        alphaKind_ = alphaPartial;
        return p;
    }
    // COLORREF keeps red in the low byte and blue in the third byte.
    int r = Color & 255, g = (Color >> 8) & 255, b = (Color >> 16) & 255;
    if (!isPreMultiplied && AlphaValue < 255) {
        // Premultiplying: red 200 at alpha 128 becomes 200*128/255 = 100.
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
    // alphaKind_ is only ever lowered to partial here. Writing opaque pixels never raises it back.
    if (AlphaValue != 255)
        alphaKind_ = alphaPartial;
    return p;
}

// GetDIBbits copies the clipped rectangle into outStream in the requested layout. Rows are 4*Width
// bytes for 32bpp, and for 24bpp either 3*Width bytes packed or ScanLineBytes(24, Width) when
// word-aligned. The as2dArray flag is ignored.
bool cAlphaImage::GetDIBbits(std::vector<uint8_t>& outStream, bool /*as2dArray*/,
                             bool asBGRformat, bool as32bpp, bool asWordAligned, bool asBottomUp,
                             int X, int Y, int Width, int Height, bool asPreMultiplied) const
{
    if (!dibHandle_ || !ClipRectangle(picWidth_, picHeight_, X, Y, Width, Height))
        return false;
    const int bytesPerPixel = as32bpp ? 4 : 3;
    const size_t rowLength = as32bpp ? static_cast<size_t>(Width) * 4
                             : asWordAligned ? static_cast<size_t>(ScanLineBytes(24, Width))
                                             : static_cast<size_t>(Width) * 3;
    GdiFlush();
    // When the request matches the internal storage exactly, the raw scan lines are copied as they
    // are. After clipping, a width and height equal to the picture's own can only occur with X and
    // Y both 0.
    if (as32bpp && asBGRformat && asBottomUp && asPreMultiplied && Width == picWidth_ &&
        Height == picHeight_) {
        outStream.assign(bitsAddress_, bitsAddress_ + static_cast<size_t>(scanWidth()) * picHeight_);
        return true;
    }
    // The buffer is zero-filled first, so the padding bytes of word-aligned rows stay zero.
    outStream.assign(rowLength * Height, 0);
    for (int row = 0; row < Height; ++row) {
        const int pictureRow = Y + row;  // from the top
        const uint8_t* s = bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - pictureRow) * scanWidth() +
                           static_cast<size_t>(X) * 4;
        // For bottom-up output, the top picture row lands in the last array row, matching the
        // internal storage order.
        const size_t arrayRow = asBottomUp ? static_cast<size_t>(Height - 1 - row) : row;
        uint8_t* d = outStream.data() + arrayRow * rowLength;
        for (int x = 0; x < Width; ++x, s += 4, d += bytesPerPixel) {
            const int a = s[3];
            int b = s[0], g = s[1], r = s[2];
            // Fully transparent pixels come out black here, unlike GetPixel, which returns their
            // stored bytes.
            if (!asPreMultiplied && a != 255) {
                if (a == 0) {
                    b = g = r = 0;
                } else {
                    b = b * 255 / a;
                    g = g * 255 / a;
                    r = r * 255 / a;
                }
            }
            // Only the first and third bytes swap between BGR and RGB order. Green stays in the
            // middle.
            d[0] = static_cast<uint8_t>(asBGRformat ? b : r);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(asBGRformat ? r : b);
            if (as32bpp)
                d[3] = static_cast<uint8_t>(a);
        }
    }
    return true;
}

// SetDIBbits writes an array into the clipped rectangle. The bytes are stored as they come,
// without premultiplying, while every reader treats the storage as premultiplied. With 24bpp input
// the existing alpha bytes stay unchanged.
bool cAlphaImage::SetDIBbits(const std::vector<uint8_t>& inStream, bool isBGRformat,
                             bool is32bpp, bool isWordAligned, bool isBottomUp, int dstX, int dstY,
                             int dstWidth, int dstHeight)
{
    if (!dibHandle_ || inStream.empty() ||
        !ClipRectangle(picWidth_, picHeight_, dstX, dstY, dstWidth, dstHeight))
        return false;
    const int bytesPerPixel = is32bpp ? 4 : 3;
    const size_t rowLength = is32bpp ? static_cast<size_t>(dstWidth) * 4
                             : isWordAligned ? static_cast<size_t>(ScanLineBytes(24, dstWidth))
                                             : static_cast<size_t>(dstWidth) * 3;
    // The array is measured against the picture's full height, which also covers every row read.
    if (inStream.size() < rowLength * picHeight_)
        return false;
    GdiFlush();
    // Rows are walked from the picture's top downward. The array row is mirrored when the input is
    // bottom-up.
    for (int row = 0; row < dstHeight; ++row) {
        const int pictureRow = dstY + row;
        uint8_t* d = bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - pictureRow) * scanWidth() +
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
    // After writing, the whole picture is rescanned so that alphaKind_ reflects the new pixels.
    // The view is mapped onto this image and released by the second MapDIBPixels call, so the two
    // calls must stay paired. typeCode is discarded.
    ArrayView view;
    MapDIBPixels(view, this);
    int kind = 0, typeCode = 0;
    CheckAlphaChannel(view, true, kind, typeCode);
    MapDIBPixels(view, nullptr, true);
    alphaKind_ = kind;
    return true;
}

// GetAlphaMask returns one byte per pixel, taken from the alpha byte at offset 3 of each stored
// pixel. Rows are either Width bytes or ScanLineBytes(8, Width) bytes when word-aligned.
bool cAlphaImage::GetAlphaMask(std::vector<uint8_t>& outStream, bool /*as2dArray*/,
                               bool asWordAligned, bool asBottomUp, int X, int Y, int Width,
                               int Height) const
{
    if (!dibHandle_ || !ClipRectangle(picWidth_, picHeight_, X, Y, Width, Height))
        return false;
    const size_t rowLength = asWordAligned ? static_cast<size_t>(ScanLineBytes(8, Width))
                                           : static_cast<size_t>(Width);
    GdiFlush();
    outStream.assign(rowLength * Height, 0);
    for (int row = 0; row < Height; ++row) {
        const uint8_t* s = bitsAddress_ + static_cast<size_t>(picHeight_ - 1 - (Y + row)) * scanWidth() +
                           static_cast<size_t>(X) * 4 + 3;
        const size_t arrayRow = asBottomUp ? static_cast<size_t>(Height - 1 - row) : row;
        uint8_t* d = outStream.data() + arrayRow * rowLength;
        for (int x = 0; x < Width; ++x, s += 4)
            d[x] = *s;
    }
    return true;
}

// Only styles 0 to 2 are accepted and passed on to RegionFromAlpha. The returned HRGN belongs to
// the caller, who must free it with DeleteObject.
HRGN cAlphaImage::CreateRegion(int Style, int xOffset, int yOffset) const
{
    if (!dibHandle_ || Style < 0 || Style > 2)
        return nullptr;
    GdiFlush();
    HRGN region = RegionFromAlpha(*this, Style);
    if (region && (xOffset != 0 || yOffset != 0))
        OffsetRgn(region, xOffset, yOffset);
    return region;
}

// When no target exists, a new one is created that takes this image's token, GDI+ setting and
// interpolation quality, and is then filled by the overload below.
void cAlphaImage::CopyImageTo(std::unique_ptr<cAlphaImage>& cDIBclass, int newWidth,
                              int newHeight, bool CopyOriginalFormat)
{
    if (!dibHandle_)
        return;
    if (!cDIBclass) {
        auto target = std::make_unique<cAlphaImage>();
        target->SetGdiToken(hostToken_);
        target->SetGDIplusEnabled(isGDIplusEnabled());
        target->SetHighQualityInterpolation(highQualityFlag_);
        cDIBclass = std::move(target);
    }
    CopyImageTo(*cDIBclass, newWidth, newHeight, CopyOriginalFormat);
}

// A width or height of 0 means the picture's own size, and a negative one mirrors on that axis.
// The target is reinitialised only when it has no DIB or its size differs. Copying into itself is
// ignored.
void cAlphaImage::CopyImageTo(cAlphaImage& target, int newWidth, int newHeight,
                              bool CopyOriginalFormat)
{
    if (!dibHandle_ || &target == this)
        return;
    if (newWidth == 0)
        newWidth = picWidth_;
    if (newHeight == 0)
        newHeight = picHeight_;
    const int absWidth = newWidth < 0 ? -newWidth : newWidth;
    const int absHeight = newHeight < 0 ? -newHeight : newHeight;
    target.SetGdiToken(hostToken_);
    if (!target.Handle() || target.Width() != absWidth || target.Height() != absHeight) {
        if (!target.InitializeDIB(absWidth, absHeight))
            return;
    }
    target.SetAlpha(alphaKind_);
    target.SetImageType(imageTypeCode_);
    GdiFlush();

    // For the same size and no mirroring, both images have equal scan widths, so a single raw copy
    // reproduces the pixels.
    if (newWidth == picWidth_ && newHeight == picHeight_) {
        std::memcpy(target.BitsPointer(), bitsAddress_, static_cast<size_t>(scanWidth()) * picHeight_);
    } else {
        // The copy replaces the target's pixels: none of its old picture may show through.
        std::memset(target.BitsPointer(), 0, static_cast<size_t>(target.scanWidth()) * absHeight);
        bool drawn = false;
        // The GDI+ path draws into the target's DC. The DC is released only if the target was not
        // selected before, so a caller's selection stays as it was.
        if (isGDIplusEnabled()) {
            std::unique_ptr<cGDIPlus> fresh;
            cGDIPlus& gdiplus = GDIplusFor(fresh, false);
            const bool targetWasSelected = target.replacedBitmap_ != nullptr;
            HDC targetDC = target.LoadDIBinDC(true);
            drawn = targetDC && gdiplus.RenderGDIplus(*this, targetDC, 0, 100, 0, 0, newWidth,
                                                      newHeight, 0, 0, picWidth_, picHeight_, true,
                                                      -1, hostToken_, 0);
            if (!targetWasSelected)
                target.LoadDIBinDC(false);
            GdiFlush();
        }
        // If GDI+ is off or failed, the own code mirrors and scales directly into the target's
        // pixels.
        if (!drawn) {
            float light = 0;
            int sx = 0, sy = 0, dw = newWidth, dh = newHeight;
            if (newWidth < 0 || newHeight < 0) {
                // A mirror at the picture's own size fits the target exactly, so it is written
                // straight into it.
                if (absWidth == picWidth_ && absHeight == picHeight_) {
                    std::vector<uint8_t> unused;
                    MirrorBits(sx, sy, picWidth_, picHeight_, dw, dh, unused, &target, light);
                } else {
                    // Mirroring keeps the picture's own size: mirror into a block first and
                    // scale that into the target, so nothing is written past the target.
                    std::vector<uint8_t> mirrored, unused;
                    MirrorBits(sx, sy, picWidth_, picHeight_, dw, dh, mirrored, nullptr, light);
                    ScaleToBits(nullptr, unused, mirrored, picWidth_, picHeight_, &target, 0, 0,
                                picWidth_, picHeight_, 0, 0, dw, dh, light);
                }
            } else {
                // An empty source block makes ScaleToBits read this image's own pixels. It fills
                // the target's whole size.
                std::vector<uint8_t> unused, none;
                ScaleToBits(nullptr, unused, none, 0, 0, &target, 0, 0, picWidth_, picHeight_, 0, 0,
                            dw, dh, light);
            }
        }
    }
    // The source-format bytes are copied along only on request. Otherwise the target keeps
    // whatever it had.
    if (CopyOriginalFormat)
        target.SetSourceBytes(sourceBytes_);
}
