// cAlphaImage: resizing, trimming, tiling, drop shadows and the sizes of a source icon file.
#include "imaging/core/cAlphaImage.h"

#include "imaging/formats/cICOparser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Copies a block of pixels between images, rows counted from the top, cut to both images.
void CopyBlock(cAlphaImage& dst, int dx, int dy, const cAlphaImage& src, int sx, int sy, int w, int h)
{
    // Negative source or destination offsets are clipped by moving both corners and shrinking the
    // block, so sx = -3, dx = 5, w = 10 becomes sx = 0, dx = 8, w = 7.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    // The block is then cut to what remains of both images, so a copy that runs past either edge
    // simply loses its overhang.
    w = std::min({w, src.Width() - sx, dst.Width() - dx});
    h = std::min({h, src.Height() - sy, dst.Height() - dy});
    if (w < 1 || h < 1)
        return;
    for (int r = 0; r < h; ++r) {
        // DIB rows are stored bottom-up, so row sy + r counted from the top sits at stored row
        // Height - 1 - (sy + r), with 4 bytes per pixel.
        const uint8_t* from = src.BitsPointer() + static_cast<size_t>(src.Height() - 1 - (sy + r)) * src.scanWidth() +
                              4 * static_cast<size_t>(sx);
        uint8_t* to = dst.BitsPointer() + static_cast<size_t>(dst.Height() - 1 - (dy + r)) * dst.scanWidth() +
                      4 * static_cast<size_t>(dx);
        // TileImage copies between parts of the same image, where source and destination can
        // overlap, so memmove is needed rather than memcpy.
        std::memmove(to, from, 4 * static_cast<size_t>(w));
    }
}

} // namespace

// Returns null when the DIB cannot be made, so a caller can keep its current picture.
std::unique_ptr<cAlphaImage> cAlphaImage::MakeDerivedImage(int width, int height, bool withRenderSettings) const
{
    auto image = std::make_unique<cAlphaImage>();
    image->SetGdiToken(gdiToken());
    if (withRenderSettings) {
        image->SetGDIplusEnabled(isGDIplusEnabled());
        image->SetHighQualityInterpolation(HighQualityInterpolation());
    }
    if (!image->InitializeDIB(width, height))
        return nullptr;
    image->SetAlpha(Alpha());
    image->SetImageType(ImageType());
    image->SetSourceBytes(sourceBytes_);
    image->SetTag(tagValue_);
    return image;
}

bool cAlphaImage::Resize(int newWidth, int newHeight)
{
    if (!Handle())
        return false;
    // A zero width or height keeps that side. A negative one mirrors along that axis and its
    // absolute value is the size, so Resize(-200, 0) on a 100 x 80 picture gives a mirrored 200 x
    // 80 image.
    if (newWidth == 0)
        newWidth = picWidth_;
    if (newHeight == 0)
        newHeight = picHeight_;
    // A same-size mirror such as -100 for width 100 is not caught by this test and still runs.
    if (newWidth == picWidth_ && newHeight == picHeight_)
        return true;
    const int width = std::abs(newWidth), height = std::abs(newHeight);
    std::unique_ptr<cAlphaImage> image = MakeDerivedImage(width, height, true);
    if (!image)
        return false;  // the current picture stays

    bool drawn = false;
    if (isGDIplusEnabled() && HighQualityInterpolation()) {
        HDC dc = image->LoadDIBinDC(true);
        // If the picture is already selected into a DC (replacedBitmap_ set), that selection is
        // reused and left alone; otherwise the picture is selected only for this draw.
        const bool selectHere = replacedBitmap_ == nullptr;
        if (selectHere)
            LoadDIBinDC(true);
        std::unique_ptr<cGDIPlus> fresh;
        // A kept GDI+ wrapper is used when there is one; otherwise a temporary one lives until the
        // end of this block.
        cGDIPlus& gdi = keptGDIplus_ ? *keptGDIplus_ : *(fresh = std::make_unique<cGDIPlus>());
        // Angle 0 and opacity 100 draw the whole picture at 0, 0 with the signed new size, so GDI+
        // does any mirroring itself. A false result falls through to the branches below.
        drawn = gdi.RenderGDIplus(*this, dc, 0, 100, 0, 0, newWidth, newHeight, 0, 0, picWidth_, picHeight_, true, -1,
                                  gdiToken(), 0);
        if (selectHere)
            LoadDIBinDC(false);
        image->LoadDIBinDC(false);
    }
    if (!drawn && (newWidth < 0 || newHeight < 0)) {
        // Mirror at the image's own size; another size is then resampled from the mirrored copy
        // (the mirror alone would not fit the new image).
        int srcX = 0, srcY = 0, dw = newWidth, dh = newHeight;
        float light = 0;
        std::vector<uint8_t> mirrored;
        // At the same size MirrorBits is given the new image itself. At any other size it mirrors
        // into a buffer at the old size, which ScaleToBits then resamples: -200 x 100 from 100 x
        // 100 mirrors at 100 x 100, then stretches to 200 x 100.
        if (width == picWidth_ && height == picHeight_) {
            drawn = MirrorBits(srcX, srcY, picWidth_, picHeight_, dw, dh, mirrored, image.get(), light);
        } else if (MirrorBits(srcX, srcY, picWidth_, picHeight_, dw, dh, mirrored, nullptr, light)) {
            std::vector<uint8_t> unused;
            int outW = width, outH = height;
            drawn = ScaleToBits(nullptr, unused, mirrored, picWidth_, picHeight_, image.get(), 0, 0, picWidth_,
                                picHeight_, 0, 0, outW, outH, light);
        }
    } else if (!drawn && (!isAlphaBlendFriendly() || HighQualityInterpolation())) {
        // This is the same scaler, but it gets an empty buffer and zero sizes instead of a
        // mirrored copy.
        std::vector<uint8_t> unused, none;
        int outW = width, outH = height;
        float light = 0;
        drawn = ScaleToBits(nullptr, unused, none, 0, 0, image.get(), 0, 0, picWidth_, picHeight_, 0, 0, outW, outH,
                            light);
    } else if (!drawn) {
        // Render runs with capAlphaBlend cleared from capabilityFlags_, and the bit is set again
        // afterwards whether or not the draw succeeded.
        capabilityFlags_ &= ~capAlphaBlend;
        HDC dc = image->LoadDIBinDC(true);
        drawn = Render(dc, 0, 0, newWidth, newHeight, 0, 0, picWidth_, picHeight_, 100, true, false, image.get());
        image->LoadDIBinDC(false);
        capabilityFlags_ |= capAlphaBlend;
    }
    // On any failure the new image is dropped, and the current picture and size stay as they were.
    if (!drawn)
        return false;
    SwapDIBs(image.get());
    return true;
}

bool cAlphaImage::TrimImage(bool UpdateDIB, int Method, int& X, int& Y, int& Width, int& Height)
{
    if (!Handle() || Method < 0)
        return false;
    // The low four bits of Method pick the sides to trim: 1 left, 2 top, 4 right, 8 bottom. If
    // none is set, all four are trimmed; a negative Method fails.
    int sides = Method & 15;
    if (sides == 0)
        sides = 15;
    const int w = picWidth_, h = picHeight_;
    // This points at the alpha byte (offset 3 of each pixel) of row y counted from the top.
    auto alphaRow = [this, h](int y) { return bitsAddress_ + static_cast<size_t>(h - 1 - y) * scanWidth() + 3; };
    auto rowUsed = [&](int y) {
        const uint8_t* a = alphaRow(y);
        for (int x = 0; x < w; ++x)
            if (a[4 * x])
                return true;
        return false;
    };

    int top = 0, bottom = h - 1, left = 0, right = w - 1;
    bool empty = false;
    if (sides & 2) {
        while (top < h && !rowUsed(top))
            ++top;
        empty = top == h;
    }
    if (!empty && (sides & 8)) {
        // The bottom scan stops at top, so rows already dropped from the top are not read again.
        while (bottom >= top && !rowUsed(bottom))
            --bottom;
        empty = bottom < top;
    }
    if (!empty && (sides & 1)) {
        left = w;
        // Only rows between top and bottom are scanned, each only left of the best column so far.
        // If one row's first visible pixel is at x = 5 and a later one's at x = 2, left ends at 2,
        // and reaching 0 stops the scan.
        for (int y = top; y <= bottom && left > 0; ++y) {
            const uint8_t* a = alphaRow(y);
            for (int x = 0; x < left; ++x)
                if (a[4 * x]) {
                    left = x;
                    break;
                }
        }
        // This is only true when no pixel is visible, for instance on a fully transparent picture
        // whose top and bottom were not trimmed.
        empty = left == w;
    }
    if (!empty && (sides & 4)) {
        right = -1;
        // This mirrors the left scan, moving inward from the right edge and stopping once right
        // reaches the last column.
        for (int y = top; y <= bottom && right < w - 1; ++y) {
            const uint8_t* a = alphaRow(y);
            for (int x = w - 1; x > right; --x)
                if (a[4 * x]) {
                    right = x;
                    break;
                }
        }
        empty = right < 0;
    }
    if (empty) {
        X = Y = Width = Height = 0;
        return false;
    }
    // X and Y are offsets within the untrimmed picture, counted from its top-left corner.
    X = left;
    Y = top;
    Width = right - left + 1;
    Height = bottom - top + 1;
    if (UpdateDIB && (Width != w || Height != h)) {
        std::unique_ptr<cAlphaImage> image = MakeDerivedImage(Width, Height, false);
        // If the smaller image cannot be made, the picture stays as it is and X, Y keep their
        // offsets, still returning true. Otherwise the picture becomes the cropped copy and its
        // origin is 0, 0.
        if (image) {
            CopyBlock(*image, 0, 0, *this, X, Y, Width, Height);
            SwapDIBs(image.get());
            X = 0;
            Y = 0;
        }
    }
    return true;
}

bool cAlphaImage::TileImage(HDC destinationDC, int destX, int destY, int destWidth, int destHeight, int TileWidth,
                            int TileHeight, int ColumnGap, int RowGap, bool StaggerRows, bool FlipAlternateTilesX,
                            bool FlipAlternateTilesY, int Opacity, int grayScale, float LightAdjustment)
{
    if (!destinationDC || !Handle() || destWidth == 0 || destHeight == 0)
        return false;
    // A zero tile size means the picture's own size. A negative one flips the tile along that
    // axis, and its absolute value is the size.
    if (TileWidth == 0)
        TileWidth = picWidth_;
    if (TileHeight == 0)
        TileHeight = picHeight_;
    ColumnGap = std::abs(ColumnGap);
    RowGap = std::abs(RowGap);
    const int tw = std::abs(TileWidth), th = std::abs(TileHeight);

    // A destination smaller than one tile in both directions is drawn with a single Render and no
    // work image.
    if (destWidth < tw && destHeight < th)
        return Render(destinationDC, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity, true, true, nullptr,
                      grayScale, LightAdjustment);

    // One tile drawn into an image of ours. An opaque picture is tiled without interpolation;
    // the caller's setting is given back afterwards.
    const bool callerQuality = HighQualityInterpolation();
    auto drawTile = [&](cAlphaImage& into, int w, int h) {
        if (Alpha() == alphaOpaque)
            SetHighQualityInterpolation(false);
        HDC dc = into.LoadDIBinDC(true);
        Render(dc, 0, 0, w, h, 0, 0, 0, 0, 100, true, true, &into, grayScale, LightAdjustment);
        into.LoadDIBinDC(false);
        SetHighQualityInterpolation(callerQuality);
    };

    std::unique_ptr<cAlphaImage> second;
    // A separate tile is needed for flipped alternates. It is also needed for staggered rows when
    // the work image is narrower than a tile, because the half tile could then not be copied from
    // the work image's own first tile.
    if (FlipAlternateTilesX || FlipAlternateTilesY || (StaggerRows && destWidth < tw)) {
        second = std::make_unique<cAlphaImage>();
        if (!second->InitializeDIB(tw, th))
            return false;
        drawTile(*second, FlipAlternateTilesX ? -TileWidth : TileWidth, FlipAlternateTilesY ? -TileHeight : TileHeight);
    }
    cAlphaImage work;
    work.SetGDIplusEnabled(isGDIplusEnabled());
    work.SetGdiToken(gdiToken());
    if (!work.InitializeDIB(destWidth, destHeight))
        return false;
    const int fullWidth = work.Width(), fullHeight = work.Height();
    // Only this first tile at the top-left is rendered; every other tile is copied from it.
    drawTile(work, TileWidth, TileHeight);

    // This is the tile pitch: a 32-pixel tile with a 4-pixel gap repeats every 36 pixels.
    const int cx = tw + ColumnGap, cy = th + RowGap;
    int filledWidth = cx;
    if (FlipAlternateTilesX || FlipAlternateTilesY) {
        // The flipped tile goes beside the first and is cut at the right edge when the pair does
        // not fit: fullWidth 60, tw 32, gap 4 gives w2 = 24. filledWidth then spans the pair and
        // its gaps.
        int w2 = (2 * tw + ColumnGap >= fullWidth) ? fullWidth - cx : tw;
        int h2 = std::min(th, fullHeight);
        if (w2 >= 1) {
            CopyBlock(work, cx, 0, *second, 0, 0, w2, h2);
            filledWidth = cx + w2 + ColumnGap;
        }
    }
    const int half = tw / 2;
    if (StaggerRows) {
        // This starts the second row by copying the right half of a tile to x = 0, cut at the
        // bottom edge if the row does not fit.
        int h5 = (2 * cy - RowGap < fullHeight) ? th : fullHeight - cy;
        if (h5 >= 1)
            CopyBlock(work, 0, cy, second ? *second : work, half, 0, half, h5);
    }
    second.reset();

    // The top strip includes the row gap but not the second row started above.
    const int stripHeight = std::min(cy, fullHeight);
    while (filledWidth < fullWidth) {
        // The filled strip is doubled rightward until it would pass the edge, then the rest is
        // copied once. With fullWidth 200, starting from 36 it becomes 72, then 144, then 56 more
        // reach 200.
        int t = (2 * filledWidth >= fullWidth) ? fullWidth - filledWidth : filledWidth;
        if (t < 1)
            break;
        CopyBlock(work, filledWidth, 0, work, 0, 0, t, stripHeight);
        filledWidth += t;
    }
    int filledHeight = cy;
    if (StaggerRows) {
        int v = (2 * cy >= fullHeight) ? fullHeight - cy : cy;
        // The second row is the first row shifted right by half a tile plus a gap, so it continues
        // after the half tile: tw 32 and gap 4 give half 16 and shift 20.
        int shift = (tw + 2 * ColumnGap) / 2;
        if (v >= 1 && fullWidth - half >= 1) {
            CopyBlock(work, shift, cy, work, 0, 0, fullWidth - shift, v);
            filledHeight = cy + v;
        }
    }
    while (filledHeight < fullHeight) {
        // The same doubling runs downward over full-width bands, starting from one row, or from
        // two rows when staggered.
        int r = (2 * filledHeight >= fullHeight) ? fullHeight - filledHeight : filledHeight;
        if (r < 1)
            break;
        CopyBlock(work, 0, filledHeight, work, 0, 0, fullWidth, r);
        filledHeight += r;
    }
    // The tile already received grayScale and LightAdjustment when drawn; only Opacity is applied
    // here.
    work.Render(destinationDC, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity, true, true, nullptr, -1, 0);
    return true;
}

std::unique_ptr<cAlphaImage> cAlphaImage::CreateDropShadow(int blurDepth, COLORREF Color) const
{
    if (!Handle())
        return nullptr;
    // The shadow grows by a = 2 * blurDepth on each axis, so blur 3 on a 100 x 50 picture gives a
    // 106 x 56 shadow.
    blurDepth = std::clamp(blurDepth, 0, 10);
    const int a = 2 * blurDepth;
    const int w = picWidth_, h = picHeight_;
    auto shadow = std::make_unique<cAlphaImage>();
    if (!shadow->InitializeDIB(w + a, h + a))
        return nullptr;
    // COLORREF keeps red in the low byte, then green, then blue.
    const uint32_t cR = Color & 255, cG = (Color >> 8) & 255, cB = (Color >> 16) & 255;
    // Each shadow pixel is the mean alpha of an (a + 1) x (a + 1) box, 49 pixels for a = 6, with
    // pixels outside the picture counting as zero.
    const uint32_t divisor = static_cast<uint32_t>((a + 1) * (a + 1));

    // Per shadow row the column sums of the a + 1 image rows above it (rows counted from the
    // top), then a running total over a + 1 columns: a fixed cost per pixel whatever the blur.
    std::vector<uint32_t> columnSum(static_cast<size_t>(w), 0);
    const int sw = w + a, sh = h + a;
    for (int y = 0; y < sh; ++y) {
        // Row y enters the column sums while inside the picture and row y - a - 1 leaves, so
        // columnSum covers image rows y - a to y.
        if (y < h) {
            const uint8_t* add = bitsAddress_ + static_cast<size_t>(h - 1 - y) * scanWidth() + 3;
            for (int x = 0; x < w; ++x)
                columnSum[x] += add[4 * x];
        }
        if (y - a - 1 >= 0 && y - a - 1 < h) {
            const uint8_t* drop = bitsAddress_ + static_cast<size_t>(h - 1 - (y - a - 1)) * scanWidth() + 3;
            for (int x = 0; x < w; ++x)
                columnSum[x] -= drop[4 * x];
        }
        uint8_t* out = shadow->BitsPointer() + static_cast<size_t>(sh - 1 - y) * shadow->scanWidth();
        uint32_t total = 0;
        for (int x = 0; x < sw; ++x, out += 4) {
            // The same window runs along the row, so total covers columns x - a to x. Its largest
            // value, 255 * 441, fits easily in 32 bits.
            if (x < w)
                total += columnSum[x];
            if (x - a - 1 >= 0 && x - a - 1 < w)
                total -= columnSum[x - a - 1];
            const uint32_t alpha = total / divisor;
            if (alpha == 0)
                continue;
            // Colors are stored premultiplied in BGRA order: blue 200 at alpha 128 stores 100, and
            // full alpha keeps the color exactly.
            out[0] = static_cast<uint8_t>(alpha == 255 ? cB : cB * alpha / 255);
            out[1] = static_cast<uint8_t>(alpha == 255 ? cG : cG * alpha / 255);
            out[2] = static_cast<uint8_t>(alpha == 255 ? cR : cR * alpha / 255);
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    // These labels match the bytes just written: partial alpha, premultiplied.
    shadow->SetAlpha(alphaPartial);
    shadow->SetImageType(srcBitmapPremultiplied);
    return shadow;
}

bool cAlphaImage::RenderDropShadow_JIT(HDC hDC, int X, int Y, int blurDepth, COLORREF Color, int Opacity,
                                       float LightAdjustment, cAlphaImage* destHostDIB) const
{
    // The shadow is rebuilt on every call and freed on return; nothing is cached.
    std::unique_ptr<cAlphaImage> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow)
        return false;
    return shadow->Render(hDC, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, destHostDIB, -1, LightAdjustment);
}

int cAlphaImage::SourceIconSizes(std::vector<IconEntrySize>& sizeArray) const
{
    // Any type other than icon or cursor returns 0 and leaves sizeArray untouched.
    switch (ImageType()) {
    case srcIcon: case srcCursor: case srcIconAlpha: case srcIconPNG: case srcCursorAlpha: break;
    default: return 0;
    }
    if (!Handle())
        return 0;
    // Without kept source bytes, the picture itself is reported as one 32-bit entry with ColorCode
    // -1, replacing anything already in sizeArray.
    if (sourceBytes_.empty()) {
        sizeArray.assign(1, IconEntrySize{picWidth_, picHeight_, 32, -1});
        return 1;
    }
    // The reader may write into the bytes it reads: it gets a copy.
    std::vector<uint8_t> bytes = sourceBytes_;
    cICOparser reader;
    int32_t offset = 0, length = 0, depth = 32;
    // A parse failure returns 0 and leaves sizeArray untouched.
    if (!reader.LoadStream(bytes, 32, 32, nullptr, offset, length, depth))
        return 0;
    const int n = reader.IconCount();
    sizeArray.assign(static_cast<size_t>(n), IconEntrySize{});
    // The reader numbers its entries from 1, the array from 0.
    for (int i = 1; i <= n; ++i) {
        IconEntrySize& e = sizeArray[static_cast<size_t>(i) - 1];
        e.Width = reader.Width(i);
        e.Height = reader.Height(i);
        e.bitDepth = reader.bitDepth(i);
        // Palette depths report their color count, so 1 bit gives 2 and 8 bits give 256. Other
        // depths below 24 give 0xFFFF00, 24 gives 0xFF000000, and anything else, such as 32, gives
        // -1.
        switch (e.bitDepth) {
        case 1: e.ColorCode = 2; break;
        case 2: e.ColorCode = 4; break;
        case 4: e.ColorCode = 16; break;
        case 8: e.ColorCode = 256; break;
        default:
            e.ColorCode = e.bitDepth < 24 ? 0xFFFF00 : e.bitDepth == 24 ? static_cast<int32_t>(0xFF000000u) : -1;
            break;
        }
    }
    return n;
}
