// modParsers procedures that take an image: pixel views, regions from alpha and flattening.
#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"

#include "common/Handles.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

// The view lies over the image's own memory, scanWidth bytes per row by Height rows, so writes
// through it change the image; an image without a handle leaves a caller's earlier mapping in
// place.
void MapDIBPixels(ArrayView& view, const cAlphaImage* image, bool detach)
{
    if (detach) {
        MapByteArray(view, 2, 0, 0, nullptr);
        return;
    }
    if (image && image->Handle())
        MapByteArray(view, 2, image->Height(), image->scanWidth(), image->BitsPointer());
}

namespace {

int ImageAlphaKind(const cAlphaImage& image, bool fix, int& imageType)
{
    ArrayView view;
    // Without a handle the view stays detached, so CheckAlphaChannel reports opaque (alphaKind 0)
    // without scanning.
    MapDIBPixels(view, &image);
    int alphaKind = 0;
    // imageType 0 rather than -1, so an attached view is scanned.
    imageType = 0;
    CheckAlphaChannel(view, fix, alphaKind, imageType);
    // Detached at once so no view outlives this call.
    MapDIBPixels(view, nullptr, true);
    return alphaKind;
}

} // namespace

int ScanImageAlpha(const cAlphaImage& image)
{
    int imageType = 0;
    return ImageAlphaKind(image, false, imageType);
}

int FixImageAlpha(cAlphaImage& image, int& imageType)
{
    return ImageAlphaKind(image, true, imageType);
}

namespace {

// First and last column of a row whose alpha is not 0; false when the row has none.
bool RowSpan(const uint8_t* p, int width, int& firstX, int& lastX)
{
    // lastX is written only when some alpha is found; callers read it only when true is returned.
    firstX = -1;
    for (int x = 0; x < width; ++x)
        if (p[4 * x + 3]) {
            if (firstX < 0)
                firstX = x;
            lastX = x;
        }
    return firstX >= 0;
}

} // namespace

HRGN RegionFromRects(std::vector<RECT>& list, int first, int last, int left, int width)
{
    // first must be at least 2, since the two records before it take the header.
    if (first < 2 || last < first || static_cast<size_t>(last) >= list.size())
        return nullptr;
    const DWORD count = static_cast<DWORD>(last - first + 1);
    // The two records before `first` take the header, so the data goes to the platform in place.
    static_assert(sizeof(RGNDATAHEADER) == 2 * sizeof(RECT));
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = count;
    header.nRgnSize = count * sizeof(RECT);
    header.rcBound = {left, list[first].top, left + width, list[last].bottom};
    // Records first-2 and first-1 are lost; a later chunk starting at 2002 overwrites 2000 and
    // 2001, which an earlier chunk already used.
    std::memcpy(&list[first - 2], &header, sizeof header);
    return ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + count * sizeof(RECT),
                           reinterpret_cast<const RGNDATA*>(&list[first - 2]));
}

HRGN RegionFromRectChunks(std::vector<RECT>& list, int last, int left, int width)
{
    if (last < 2)
        return nullptr;
    UniqueRegion region;
    // Chunks share their end record (2..2002, 2002..4002), which RGN_OR merges harmlessly.
    for (int s = 2; s <= last; s += 2000) {
        const int e = std::min(s + 2000, last);
        UniqueRegion part(RegionFromRects(list, s, e, left, width));
        // One failed chunk drops the whole region; UniqueRegion frees what was built.
        if (!part)
            return nullptr;
        if (!region)
            region = std::move(part);
        else
            CombineRgn(region.get(), region.get(), part.get(), RGN_OR);
        if (e == last)
            break;
    }
    return region.release();
}

HRGN RegionFromAlpha(const cAlphaImage& image, int style)
{
    const int width = image.Width();
    const int height = image.Height();
    // An opaque image gives its full rectangle without reading pixels, whatever the style.
    if (image.Alpha() == cAlphaImage::alphaOpaque)
        return CreateRectRgn(0, 0, width, height);
    if (width < 1 || height < 1 || !image.Handle())
        return nullptr;
    if (style < 0 || style > 2)
        return nullptr;

    ArrayView pixels;
    MapDIBPixels(pixels, &image);

    // Row 0 is the bottom, so rows flip to top-down y; e.g. height 10 with alpha only in row 0
    // gives y 9 to 10.
    if (style == 0) {
        int minX = width, maxX = -1, lowRow = -1, highRow = -1;
        for (int r = 0; r < height; ++r) {
            int firstX, lastX;
            if (!RowSpan(pixels.Row(r), width, firstX, lastX))
                continue;
            minX = std::min(minX, firstX);
            maxX = std::max(maxX, lastX);
            if (lowRow < 0)
                lowRow = r;
            highRow = r;
        }
        MapDIBPixels(pixels, nullptr, true);
        // maxX still -1 means no pixel had non-zero alpha.
        if (maxX < 0)
            return nullptr;
        return CreateRectRgn(minX, height - 1 - highRow, maxX + 1, height - lowRow);
    }

    UniqueRegion region;
    try {
        // Records 0 and 1 stay free for the region-data header.
        std::vector<RECT> list;
        const size_t step = 3 * static_cast<size_t>(width);
        list.reserve(step + 1);
        // Records 0 and 1 are placeholders for the header RegionFromRects writes.
        list.resize(2);
        for (int r = 0; r < height; ++r) {
            const uint8_t* p = pixels.Row(r);
            const LONG top = height - 1 - r;
            if (style == 1) {
                int firstX, lastX;
                if (RowSpan(p, width, firstX, lastX))
                    list.push_back(RECT{firstX, top, lastX + 1, top + 1});
            } else {
                int x = 0;
                while (x < width) {
                    // Skips clear pixels, then the next loop takes one run of non-zero alpha as
                    // one rectangle.
                    while (x < width && !p[4 * x + 3])
                        ++x;
                    if (x >= width)
                        break;
                    const int start = x;
                    while (x < width && p[4 * x + 3])
                        ++x;
                    list.push_back(RECT{start, top, x, top + 1});
                }
            }
        }
        // n rectangles sit at indexes 2..n+1.
        const int n = static_cast<int>(list.size()) - 2;
        if (n > 0) {
            region.reset(RegionFromRects(list, 2, n + 1, 0, width));
            // When a single call fails with over 2000 rectangles, the list is retried in chunks
            // merged by RGN_OR.
            if (!region && n > 2000)
                region.reset(RegionFromRectChunks(list, n + 1, 0, width));
        }
    } catch (const std::exception&) {
        region.reset();  // a partial region is not handed out
    }
    MapDIBPixels(pixels, nullptr, true);
    return region.release();
}

void FlattenToBackground(const cAlphaImage& image, COLORREF color, std::vector<uint8_t>& out,
                         bool form24)
{
    out.clear();
    // out stays empty when there is no image.
    if (!image.Handle())
        return;
    ArrayView pixels;
    MapDIBPixels(pixels, &image);
    const int width = image.Width();
    const int height = image.Height();
    const unsigned bgB = GetBValue(color), bgG = GetGValue(color), bgR = GetRValue(color);
    // 24-bit rows are padded through ScanLineBytes, e.g. width 5 gives 15 bytes, padded to 16;
    // 32-bit rows reuse the image's scanWidth.
    const size_t outScan = form24 ? static_cast<size_t>(ScanLineBytes(24, width))
                                  : static_cast<size_t>(image.scanWidth());
    out.assign(outScan * height, 0);
    const int stride = form24 ? 3 : 4;
    for (int r = 0; r < height; ++r) {
        const uint8_t* s = pixels.Row(r);
        uint8_t* d = out.data() + outScan * r;
        for (int x = 0; x < width; ++x, s += 4, d += stride) {
            const unsigned a = s[3];
            if (a == 255) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            } else if (a == 0) {
                d[0] = static_cast<uint8_t>(bgB);
                d[1] = static_cast<uint8_t>(bgG);
                d[2] = static_cast<uint8_t>(bgR);
            } else {
                // The source colour is added as it stands and the background is scaled by 255 - a;
                // e.g. a 128, s 64, background 255 gives 64 + 127 = 191.
                const unsigned inv = 255 - a;
                // A colour byte above its alpha (not premultiplied) must not wrap.
                d[0] = static_cast<uint8_t>(std::min(255u, s[0] + bgB * inv / 255));
                d[1] = static_cast<uint8_t>(std::min(255u, s[1] + bgG * inv / 255));
                d[2] = static_cast<uint8_t>(std::min(255u, s[2] + bgR * inv / 255));
            }
            // Only the 32-bit form has an alpha byte, set to 255 so the copy is opaque.
            if (!form24)
                d[3] = 255;
        }
    }
    MapDIBPixels(pixels, nullptr, true);
}
