#pragma once
// modPNGfilters: the reverse of PNG's five row filters (filter method 0) and the Adam7 pass
// geometry. Rows are reversed in place; bytes left of the row and above the first row count as 0.

#include <cstddef>
#include <cstdint>

// Filter type 0 (none) to 4 (Paeth). A row of rowBytes bytes (after its filter-type byte); prior
// is the same span of the row above, or null for the first row of an image or a pass. step is the
// distance to the byte "left", the bytes of one pixel (at least 1).
void UnfilterSub(uint8_t* row, size_t rowBytes, size_t step);
void UnfilterUp(uint8_t* row, const uint8_t* prior, size_t rowBytes);
void UnfilterAverage(uint8_t* row, const uint8_t* prior, size_t rowBytes, size_t step);
void UnfilterPaeth(uint8_t* row, const uint8_t* prior, size_t rowBytes, size_t step);
uint8_t PaethPredictor(int left, int above, int upperLeft);
// Dispatches on the filter type; false for a type above 4 (the row is left unchanged).
bool UnfilterRow(uint8_t filterType, uint8_t* row, const uint8_t* prior, size_t rowBytes,
                 size_t step);

// One Adam7 pass (1 to 7), or pass 8: the whole image of a non-interlaced file.
struct PNGPass {
    int firstRow, firstColumn, rowStep, columnStep;
};
constexpr PNGPass kPNGPasses[9] = {
    {0, 0, 1, 1},  // index 0 unused
    {0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
    {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}, {0, 0, 1, 1},
};
// Columns (of width) or rows (of height) that a pass covers along one axis.
inline int PassExtent(int size, int first, int step) {
    return size > first ? (size - first + step - 1) / step : 0;
}
// Bytes of one filtered row of 'pixels' pixels, without the filter-type byte.
inline uint64_t PNGRowBytes(uint64_t pixels, int bitsPerPixel) {
    return (pixels * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
}
