// cPNGwriter: the PNG row filters (one type for every row, or the cheapest per row), and the single
// IDAT chunk: the filtered rows, top row first, compressed by zlib in one call.
#include "imaging/formats/cPNGwriter.h"

#include "imaging/core/cAlphaImage.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The rows a filter works on: the source row, the row above it (null for the top row) and the
// filtered row behind its type byte.
struct FilterRow {
    const uint8_t* raw;
    const uint8_t* up;
    uint8_t* filtered;
    int length;  // bytes in the row
    int bpp;     // bytes per pixel
};

// The predictor of the PNG standard: the neighbour nearest to left + up - upperLeft; on a tie
// left before up before upper-left.
inline int PaethValue(int left, int up, int upperLeft)
{
    int p = left + up - upperLeft;
    int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc)
        return left;
    if (pb <= pc)
        return up;
    return upperLeft;
}

// Measuring: the filter wins when its cost does not exceed the bound; the bound then becomes the
// cost (1 for a cost of 0, since 0 is no bound) and the row's type byte the filter's type. The
// running cost is compared after each byte, so a filter that cannot win stops early.
inline bool Settle(uint32_t cost, uint32_t& bound, uint8_t* typeByte, uint8_t type)
{
    bound = cost == 0 ? 1 : cost;
    *typeByte = type;
    return true;
}

bool FilterNone(const FilterRow& r, uint32_t& bound)
{
    uint32_t cost = 0;
    for (int x = 0; x < r.length; ++x) {
        cost += r.raw[x];
        if (cost > bound)
            return false;
    }
    return Settle(cost, bound, r.filtered - 1, 0);
}

bool FilterSub(const FilterRow& r, uint32_t& bound)
{
    if (bound == 0) {
        for (int x = 0; x < r.bpp && x < r.length; ++x)
            r.filtered[x] = r.raw[x];
        for (int x = r.bpp; x < r.length; ++x)
            r.filtered[x] = static_cast<uint8_t>(r.raw[x] - r.raw[x - r.bpp]);
        r.filtered[-1] = 1;
        return true;
    }
    uint32_t cost = 0;
    for (int x = 0; x < r.bpp && x < r.length; ++x)
        cost += r.raw[x];
    for (int x = r.bpp; x < r.length; ++x) {
        cost += static_cast<uint32_t>(std::abs(r.raw[x] - r.raw[x - r.bpp]));
        if (cost > bound)
            return false;
    }
    return Settle(cost, bound, r.filtered - 1, 1);
}

// Up, Average and Paeth differ only in their prediction: raw - prediction, modulo 256 when
// applied, its absolute value summed when measured.
template <class Predict>
bool FilterPredicted(const FilterRow& r, uint32_t& bound, uint8_t type, Predict predict)
{
    if (bound == 0) {
        for (int x = 0; x < r.length; ++x)
            r.filtered[x] = static_cast<uint8_t>(r.raw[x] - predict(x));
        r.filtered[-1] = type;
        return true;
    }
    uint32_t cost = 0;
    for (int x = 0; x < r.length; ++x) {
        cost += static_cast<uint32_t>(std::abs(r.raw[x] - predict(x)));
        if (cost > bound)
            return false;
    }
    return Settle(cost, bound, r.filtered - 1, type);
}

bool FilterUp(const FilterRow& r, uint32_t& bound)
{
    return FilterPredicted(r, bound, 2, [&r](int x) { return r.up ? static_cast<int>(r.up[x]) : 0; });
}

bool FilterAverage(const FilterRow& r, uint32_t& bound)
{
    return FilterPredicted(r, bound, 3, [&r](int x) {
        int left = x >= r.bpp ? r.raw[x - r.bpp] : 0;
        int up = r.up ? r.up[x] : 0;
        return (left + up) / 2;
    });
}

bool FilterPaeth(const FilterRow& r, uint32_t& bound)
{
    return FilterPredicted(r, bound, 4, [&r](int x) {
        int left = x >= r.bpp ? r.raw[x - r.bpp] : 0;
        if (!r.up)
            return left;  // up and upper-left are 0: the nearest to `left` is left itself
        int upperLeft = x >= r.bpp ? r.up[x - r.bpp] : 0;
        return PaethValue(left, r.up[x], upperLeft);
    });
}

} // namespace

int32_t cPNGwriter::CalcRowBytes(int32_t width, int32_t bitsPerPixel)
{
    return static_cast<int32_t>((static_cast<int64_t>(width) * bitsPerPixel + 7) / 8);
}

bool cPNGwriter::EncodeImageData(Output& out, const cAlphaImage& cHost, int filterChoiceValue)
{
    const int width = cHost.Width();
    const int height = cHost.Height();
    int choice = filterChoiceValue < 0 || filterChoiceValue > 6 ? 0 : filterChoiceValue;
    if (choice == 0)
        choice = colorType_ == 0 || colorType_ == 3 ? 1 : 5;  // None for grey and palette, else Paeth

    int bpp, rowLength;
    switch (colorType_) {
    case 2:
        bpp = 3;
        rowLength = CalcRowBytes(width, 24);
        break;
    case 6:
        bpp = 4;
        rowLength = cHost.scanWidth();
        break;
    default:
        bpp = 1;
        rowLength = width;
        break;
    }

    const uint64_t n = static_cast<uint64_t>(height) * (static_cast<uint64_t>(rowLength) + 1);
    const uint64_t capacity = CompressCapacity(n);
    if (capacity > std::numeric_limits<uint32_t>::max() - 4u)
        return false;  // beyond what one zlib call and one chunk can take
    std::vector<uint8_t> filtered(static_cast<size_t>(n), 0);

    for (int i = 0; i < height; ++i) {
        FilterRow r;
        r.raw = pixelBytes_.data() + static_cast<size_t>(height - 1 - i) * pixelRowStride_;
        r.up = i > 0 ? r.raw + pixelRowStride_ : nullptr;
        r.filtered = filtered.data() + static_cast<size_t>(i) * (rowLength + 1) + 1;
        r.length = rowLength;
        r.bpp = bpp;
        uint8_t& type = r.filtered[-1];
        if (choice == 6) {
            // Every filter is measured against the cheapest so far; an equal cost wins too, so a
            // tie goes to the later filter.
            type = 0;
            uint32_t bound = static_cast<uint32_t>(rowLength) * 254u;
            if (bound == 0)
                bound = 1;
            FilterNone(r, bound);
            FilterSub(r, bound);
            if (i > 0) {
                FilterUp(r, bound);
                FilterAverage(r, bound);
                FilterPaeth(r, bound);
            }
        } else {
            type = static_cast<uint8_t>(choice - 1);
        }
        uint32_t apply = 0;
        switch (type) {
        case 1: FilterSub(r, apply); break;
        case 2: FilterUp(r, apply); break;
        case 3: FilterAverage(r, apply); break;
        case 4: FilterPaeth(r, apply); break;
        default: std::memcpy(r.filtered, r.raw, static_cast<size_t>(rowLength)); break;
        }
    }
    pixelBytes_ = {};  // the converted rows and the compressed data are never held together

    std::vector<uint8_t> compressed(4 + static_cast<size_t>(capacity));
    uint32_t length = static_cast<uint32_t>(capacity);
    if (!ZlibCompress(compressed.data() + 4, length, filtered.data(), static_cast<uint32_t>(n)))
        return false;
    filtered = {};
    return WriteImageData(out, compressed, length);
}

bool cPNGwriter::WriteImageData(Output& out, std::vector<uint8_t>& compressed, uint32_t compressedLength)
{
    try {
        std::memcpy(compressed.data(), "IDAT", 4);
        return WriteChunk(out, compressed.data(), compressedLength);
    } catch (...) {
        return false;
    }
}
