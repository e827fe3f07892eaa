#include "imaging/formats/modPNGfilters.h"

#include <cstdlib>

void UnfilterSub(uint8_t* row, size_t rowBytes, size_t step) {
    for (size_t i = step; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
}

void UnfilterUp(uint8_t* row, const uint8_t* prior, size_t rowBytes) {
    if (!prior) return;
    for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
}

void UnfilterAverage(uint8_t* row, const uint8_t* prior, size_t rowBytes, size_t step) {
    const size_t lead = step < rowBytes ? step : rowBytes;
    if (!prior) {
        for (size_t i = step; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + (row[i - step] >> 1));
        return;
    }
    for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + (prior[i] >> 1));
    for (size_t i = step; i < rowBytes; ++i)
        row[i] = static_cast<uint8_t>(row[i] + ((row[i - step] + prior[i]) >> 1));
}

uint8_t PaethPredictor(int left, int above, int upperLeft) {
    const int p = left + above - upperLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - above);
    const int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
    if (pb <= pc) return static_cast<uint8_t>(above);
    return static_cast<uint8_t>(upperLeft);
}

void UnfilterPaeth(uint8_t* row, const uint8_t* prior, size_t rowBytes, size_t step) {
    if (!prior) {
        // With zeros above, the predictor is always "left": the Sub filter.
        UnfilterSub(row, rowBytes, step);
        return;
    }
    const size_t lead = step < rowBytes ? step : rowBytes;
    for (size_t i = 0; i < lead; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
    for (size_t i = step; i < rowBytes; ++i) {
        // pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|: the standard's distances, written
        // without the intermediate p so the loop stays branch-light.
        const int a = row[i - step], b = prior[i], c = prior[i - step];
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        row[i] = static_cast<uint8_t>(row[i] + pred);
    }
}

bool UnfilterRow(uint8_t filterType, uint8_t* row, const uint8_t* prior, size_t rowBytes,
                 size_t step) {
    switch (filterType) {
    case 0: return true;
    case 1: UnfilterSub(row, rowBytes, step); return true;
    case 2: UnfilterUp(row, prior, rowBytes); return true;
    case 3: UnfilterAverage(row, prior, rowBytes, step); return true;
    case 4: UnfilterPaeth(row, prior, rowBytes, step); return true;
    default: return false;
    }
}
