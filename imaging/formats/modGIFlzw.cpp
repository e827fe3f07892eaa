// modGIFlzw: GIF's variable-length LZW (codes of minimum size + 1 up to 12 bits, a clear code
// and an end code above the literals).
#include "imaging/formats/modGIFlzw.h"

size_t DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t outSize)
{
    if (minCodeSize < 1 || minCodeSize > 11 || out == nullptr)
        return 0;
    constexpr int kMaxCodes = 4096;
    uint16_t prefix[kMaxCodes];
    uint8_t suffix[kMaxCodes];
    uint8_t firstChar[kMaxCodes];
    uint16_t length[kMaxCodes];
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    for (int i = 0; i < clearCode; ++i) {
        prefix[i] = 0;
        suffix[i] = firstChar[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }

    int codeSize = minCodeSize + 1;
    int nextCode = clearCode + 2;
    int prev = -1;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    size_t in = 0;
    size_t outPos = 0;

    while (outPos < outSize) {
        while (bitCount < codeSize && in < size) {
            bitBuffer |= static_cast<uint32_t>(data[in++]) << bitCount;
            bitCount += 8;
        }
        if (bitCount < codeSize)
            break;
        int code = static_cast<int>(bitBuffer & ((1u << codeSize) - 1));
        bitBuffer >>= codeSize;
        bitCount -= codeSize;

        if (code == clearCode) {
            codeSize = minCodeSize + 1;
            nextCode = clearCode + 2;
            prev = -1;
            continue;
        }
        if (code == endCode)
            break;
        if (prev < 0) {
            if (code >= clearCode)
                break;
            out[outPos++] = static_cast<uint8_t>(code);
            prev = code;
            continue;
        }

        int emit = code;
        uint8_t newFirst;
        if (code < nextCode) {
            newFirst = firstChar[code];
        } else if (code == nextCode && nextCode < kMaxCodes) {
            newFirst = firstChar[prev];
        } else {
            break;
        }
        if (nextCode < kMaxCodes) {
            prefix[nextCode] = static_cast<uint16_t>(prev);
            suffix[nextCode] = newFirst;
            firstChar[nextCode] = firstChar[prev];
            length[nextCode] = static_cast<uint16_t>(length[prev] + 1);
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        // Write the string of `emit` backwards from its end; cut at the end of the image.
        size_t len = length[emit];
        size_t end = outPos + len;
        for (int c = emit; ; c = prefix[c]) {
            --end;
            if (end < outSize)
                out[end] = suffix[c];
            if (length[c] == 1)
                break;
        }
        outPos += len;
        prev = code;
    }
    return outPos < outSize ? outPos : outSize;
}

uint64_t MostGifLzwPixels(size_t dataBytes, int minCodeSize)
{
    // The k-th code after a clear code stands for at most k pixels, and no table entry for more
    // than 4,095 - clearCode; code widths grow as the decoder's do. Past a full table every
    // further code adds the longest string.
    if (minCodeSize < 1 || minCodeSize > 11)
        return 0;
    constexpr int kMaxCodes = 4096;
    const int clearCode = 1 << minCodeSize;
    const uint64_t longest = static_cast<uint64_t>(kMaxCodes - 1 - clearCode);
    uint64_t bits = static_cast<uint64_t>(dataBytes) * 8;
    uint64_t pixels = 0;
    int codeSize = minCodeSize + 1;
    int nextCode = clearCode + 2;
    for (uint64_t k = 1; bits >= static_cast<uint64_t>(codeSize); ++k) {
        bits -= static_cast<uint64_t>(codeSize);
        pixels += k < longest ? k : longest;
        if (k >= 2 && nextCode < kMaxCodes) {
            ++nextCode;
            if (nextCode == (1 << codeSize) && codeSize < 12)
                ++codeSize;
        }
        if (nextCode == kMaxCodes && k >= longest)
            return pixels + bits / static_cast<uint64_t>(codeSize) * longest;
    }
    return pixels;
}

int GifImageRow(int storedRow, int height, bool interlaced)
{
    if (!interlaced)
        return storedRow;
    static const int passStart[4] = {0, 4, 2, 1};
    static const int passStep[4] = {8, 8, 4, 2};
    int k = storedRow;
    for (int pass = 0; pass < 4; ++pass) {
        int rows = height > passStart[pass] ? (height - passStart[pass] + passStep[pass] - 1) / passStep[pass] : 0;
        if (k < rows)
            return passStart[pass] + k * passStep[pass];
        k -= rows;
    }
    return height - 1;  // past the last pass: only a caller's bad row number gets here
}
