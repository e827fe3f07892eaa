// cGIFparser, writing half: one image as GIF89a with a global colour table, coded by our own
// variable-length-code LZW (12 bits at most, a clear code when the table fills).
#include "imaging/formats/cGIFparserWriter.h"

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/WriterFile.h"

#include <cstring>
#include <exception>

namespace {

// Table for the LZW strings. The slot formula below always yields values under 4096, so every
// first probe lands inside the 5003 slots.
constexpr int kHashSize = 5003;  // a prime a little above the 4096 codes
constexpr int kHashShift = 4;
// Exact palettes are sorted, so this value lands at the last position, GIF index paletteCount - 1.
// That is the index PaletteIndexAt gives transparent pixels and that the control extension names.
constexpr int32_t kTransparentValue = 0x7FFFFFFF;  // above every colour, so it sorts last

// GIF stores 16-bit fields little-endian, low byte first.
void Put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

// Fills st.colors with one value per pixel, in the bitmap's own row order. An opaque pixel packs
// as red | green << 8 | blue << 16, the COLORREF layout. A transparent pixel becomes -1, and a
// partly transparent one has its channels divided back by alpha, e.g. a = 128, channel 64 gives 64
// * 255 / 128 = 127.
void cGIFparser::PreparePixels(WriterState& st, const cAlphaImage& cHost, uint8_t tolerance)
{
    st.alphaKind = ScanImageAlpha(cHost);

    st.width = cHost.Width();
    st.height = cHost.Height();
    st.colors.resize(static_cast<size_t>(st.width) * st.height);
    int32_t* out = st.colors.data();
    bool anyTransparent = false;
    for (int y = 0; y < st.height; ++y) {
        const uint8_t* p = cHost.BitsPointer() + static_cast<size_t>(y) * cHost.scanWidth();
        for (int x = 0; x < st.width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a == 255) {
                *out++ = p[2] | p[1] << 8 | p[0] << 16;
            } else if (a == 0 || a < tolerance) {
                *out++ = -1;
                anyTransparent = true;
            } else {
                *out++ = static_cast<int32_t>((p[2] * 255u / a) | (p[1] * 255u / a) << 8 |
                                              (p[0] * 255u / a) << 16);
            }
        }
    }
    // Alpha bytes that are all 0 count as "no alpha", yet every pixel is transparent: such an
    // image is written as one transparent colour, so the encoder never meets a missing entry.
    if (st.alphaKind == 0 && anyTransparent)
        st.alphaKind = 1;
}

// Collects the distinct colours in ascending order at palette positions 1..count, with an
// insertion shift for each new colour. It returns false as soon as one colour more than limit
// appears, which leaves the choice to SaveAsGIF.
bool cGIFparser::BuildExactPalette(WriterState& st)
{
    const int limit = st.alphaKind != 0 ? 255 : 256;
    int count = 0;
    // -2 matches no pixel value, since pixels are -1 or non-negative. Runs of one colour then cost
    // a single search.
    int32_t previous = -2;
    for (int32_t value : st.colors) {
        if (value < 0 || value == previous)
            continue;
        previous = value;
        bool notFound = false;
        const int32_t at = SortedLongSearch(st.palette, value, count, notFound);
        if (!notFound)
            continue;
        if (count + 1 > limit)
            return false;
        // The entries from at through count move up one place, which opens position at for the new
        // value.
        std::memmove(st.palette + at + 1, st.palette + at, static_cast<size_t>(count - at + 1) * 4);
        st.palette[at] = value;
        ++count;
    }
    if (st.alphaKind != 0)
        st.palette[++count] = kTransparentValue;
    st.paletteCount = count;
    return true;
}

// 216 entries of a 6-level colour cube, 31 greys from 8 to 248, then black. That makes 248
// entries, or 249 with the transparent one last.
void cGIFparser::BuildFixedPalette(WriterState& st)
{
    static constexpr int kLevels[6] = {0, 51, 102, 153, 204, 255};
    int n = 0;
    for (int r : kLevels)
        for (int g : kLevels)
            for (int b : kLevels)
                st.palette[++n] = r + 256 * g + 65536 * b;
    for (int v = 8; v <= 248; v += 8)
        st.palette[++n] = v * 0x010101;
    st.palette[++n] = 0;  // black
    if (st.alphaKind != 0)
        st.palette[++n] = 0;  // the transparent entry
    st.paletteCount = n;
}

// Returns the 0-based GIF index for a pixel value. Transparent pixels (-1) take the last entry.
// With no GDI palette the value is in the sorted exact palette, and the 1-based position drops by
// one.
int cGIFparser::PaletteIndexAt(WriterState& st, int32_t value)
{
    if (value < 0)
        return st.paletteCount - 1;
    if (!st.gdiPalette) {
        bool notFound = false;
        return SortedLongSearch(st.palette, value, st.paletteCount, notFound) - 1;
    }
    // GDI answers the nearest entry; each colour is asked once.
    const size_t mask = st.nearestKeys.size() - 1;
    // Multiplicative hashing with linear probing. The mask works because the slot count is always
    // a power of two (4096 doubled), and -1 marks an empty slot.
    size_t slot = (static_cast<uint32_t>(value) * 2654435761u) >> 8 & mask;
    while (st.nearestKeys[slot] != -1) {
        if (st.nearestKeys[slot] == value)
            return st.nearestIndex[slot];
        slot = (slot + 1) & mask;
    }
    UINT index = GetNearestPaletteIndex(st.gdiPalette, static_cast<COLORREF>(value));
    // An invalid or out-of-range answer falls back to entry 0, so the index always fits the table
    // written.
    if (index == CLR_INVALID || index >= static_cast<UINT>(st.paletteCount))
        index = 0;
    // A cache three quarters full stops remembering, so every probe still meets an empty slot.
    if (st.nearestFilled < mask / 4 * 3) {
        st.nearestKeys[slot] = value;
        st.nearestIndex[slot] = static_cast<uint8_t>(index);
        ++st.nearestFilled;
    }
    return static_cast<int>(index);
}

// Packs codes low bit first into the accumulator. Since fewer than 8 bits remain between calls and
// codes have at most 12 bits, it never holds more than 19. Byte 0 of subBlock is kept for the
// length, and a block of 254 data bytes goes out whenever it is full. A negative code flushes the
// leftover bits and any partial block.
void cGIFparser::OutputCode(WriterState& st, int code)
{
    std::vector<uint8_t>& out = st.output;
    if (code >= 0) {
        st.accumulator |= static_cast<uint32_t>(code) << st.bitCount;
        st.bitCount += st.codeWidth;
        while (st.bitCount >= 8) {
            st.subBlock[st.fillIndex] = static_cast<uint8_t>(st.accumulator);
            st.accumulator >>= 8;
            st.bitCount -= 8;
            if (st.fillIndex == 254) {
                st.subBlock[0] = 254;
                out.insert(out.end(), st.subBlock, st.subBlock + 255);
                st.fillIndex = 0;
            }
            ++st.fillIndex;
        }
        return;
    }
    if (st.bitCount > 0) {
        st.subBlock[st.fillIndex++] = static_cast<uint8_t>(st.accumulator);
        st.accumulator = 0;
        st.bitCount = 0;
    }
    // No data bytes are pending, so no empty sub-block is written; a zero-length block would end
    // the image data.
    if (st.fillIndex == 1)
        return;
    st.subBlock[0] = static_cast<uint8_t>(st.fillIndex - 1);
    out.insert(out.end(), st.subBlock, st.subBlock + st.fillIndex);
    st.fillIndex = 1;
}

bool cGIFparser::SaveAsGIF(cAlphaImage& cHost, const std::wstring& FileName,
                           std::vector<uint8_t>& outStream, bool& AdaptivePalette,
                           uint8_t& OpaquenessTolerance)
{
    if (!cHost.Handle())
        return false;
    // The screen and image descriptors hold 16-bit sizes.
    if (cHost.Width() > 65535 || cHost.Height() > 65535)
        return false;

    try {
        WriterState st;
        PreparePixels(st, cHost, OpaquenessTolerance);

        // An exact palette needs no matching, whatever the caller asked. The fixed palette always
        // needs matching, hence AdaptivePalette is set to true after it.
        if (BuildExactPalette(st)) {
            AdaptivePalette = false;
        } else if (AdaptivePalette) {
            if (!BuildOctreePalette(st, 6))
                BuildFixedPalette(st);
        } else {
            BuildFixedPalette(st);
            AdaptivePalette = true;
        }
        const int n = st.paletteCount;

        if (AdaptivePalette) {
            // The transparent entry is never offered as a match.
            const int entries = st.alphaKind != 0 ? n - 1 : n;
            // LOGPALETTE already holds one PALETTEENTRY, so this buffer has room for more than the
            // 256 entries used. 0x300 is the version value GDI expects.
            std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
            LOGPALETTE* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = static_cast<WORD>(entries);
            for (int i = 0; i < entries; ++i) {
                const int32_t v = st.palette[i + 1];
                lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(v), static_cast<BYTE>(v >> 8),
                                                  static_cast<BYTE>(v >> 16), 0};
            }
            st.gdiPalette = CreatePalette(lp);
            if (!st.gdiPalette)
                return false;
            // Room for each pixel's colour up to a million slots, kept at most half full.
            size_t slots = 4096;
            // For example, 100 × 100 pixels need at least 20000 slots: 4096 doubles to 32768.
            while (slots < 2 * st.colors.size() && slots < (size_t{1} << 20))
                slots *= 2;
            st.nearestKeys.assign(slots, -1);
            st.nearestIndex.assign(slots, 0);
        }

        // Code size: the smallest power of two (at least 4 entries) that holds the palette.
        int c = 2;
        while ((1 << c) < n)
            ++c;

        const int width = st.width, height = st.height;
        std::vector<uint8_t>& out = st.output;
        out.reserve(static_cast<size_t>(width) * height + 801);
        static constexpr uint8_t kSignature[6] = {'G', 'I', 'F', '8', '9', 'a'};
        out.insert(out.end(), kSignature, kSignature + 6);
        Put16(out, width);
        Put16(out, height);
        // The high bit marks a global colour table of 2^c entries, and the table size is stored as
        // c - 1. A background index of 0 and an aspect byte of 0 follow.
        out.push_back(static_cast<uint8_t>(0x80 | (c - 1)));
        out.push_back(0);
        out.push_back(0);
        // The table is padded with black up to 2^c entries. The COLORREF layout gives the red,
        // green, blue byte order.
        for (int i = 1; i <= (1 << c); ++i) {
            const int32_t v = i <= n ? st.palette[i] : 0;
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v >> 16));
        }
        if (st.alphaKind != 0) {
            // Graphic control extension: block size 4, with flags 1 setting the transparency flag,
            // no delay, transparent index n - 1, then the block terminator.
            const uint8_t control[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, static_cast<uint8_t>(n - 1), 0x00};
            out.insert(out.end(), control, control + 8);
        }
        out.push_back(0x2C);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, width);
        Put16(out, height);
        // This byte means no local colour table and no interlacing. The LZW minimum code size c
        // follows.
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(c));

        // Palette indexes in coding order: top row first, each row left to right.
        std::vector<uint8_t> indexes(static_cast<size_t>(width) * height);
        {
            uint8_t* to = indexes.data();
            int32_t lastValue = -2;
            int lastIndex = 0;
            // The bitmap keeps its bottom row first, so rows are read from the end to emit the top
            // row first.
            for (int y = height - 1; y >= 0; --y) {
                const int32_t* row = st.colors.data() + static_cast<size_t>(y) * width;
                for (int x = 0; x < width; ++x) {
                    if (row[x] != lastValue) {
                        lastValue = row[x];
                        lastIndex = PaletteIndexAt(st, lastValue);
                    }
                    *to++ = static_cast<uint8_t>(lastIndex);
                }
            }
        }
        // The colour values are released before coding; only the indexes are needed from here on.
        st.colors = std::vector<int32_t>();

        // LZW: a string is its prefix code and the next index, hashed into 5003 slots.
        std::vector<int32_t> hashKeys(kHashSize, -1);
        std::vector<int32_t> hashCodes(kHashSize, 0);
        const int clearCode = 1 << c;
        const int endCode = clearCode + 1;
        const int initialWidth = c + 1;
        int nextCode = clearCode + 2;
        st.codeWidth = initialWidth;
        int maxCode = (1 << st.codeWidth) - 1;
        st.fillIndex = 1;
        st.accumulator = 0;
        st.bitCount = 0;
        OutputCode(st, clearCode);

        int prefix = indexes[0];
        const size_t total = indexes.size();
        for (size_t i = 1; i < total; ++i) {
            const int k = indexes[i];
            // The index k (at most 255) sits above 12 bits holding the prefix code (below 4096),
            // so each string has one key.
            const int32_t key = (k << 12) + prefix;
            int slot = (k << kHashShift) ^ prefix;
            if (hashKeys[slot] == key) {
                prefix = hashCodes[slot];
                continue;
            }
            if (hashKeys[slot] >= 0) {
                // Secondary probe with the step kHashSize - slot, wrapping below zero. It stops at
                // an empty slot, where the new string will be stored.
                const int step = slot == 0 ? 1 : kHashSize - slot;
                bool found = false;
                for (;;) {
                    slot -= step;
                    if (slot < 0)
                        slot += kHashSize;
                    if (hashKeys[slot] == key) {
                        found = true;
                        break;
                    }
                    if (hashKeys[slot] <= 0)
                        break;
                }
                if (found) {
                    prefix = hashCodes[slot];
                    continue;
                }
            }
            // The string is new: the code of its longest known prefix is sent, the string is
            // stored as nextCode, and k starts the next string.
            OutputCode(st, prefix);
            prefix = k;
            hashCodes[slot] = nextCode;
            hashKeys[slot] = key;
            // With c = 8, the clear code is 256, the end code 257 and the first free code 258 at 9
            // bits; code 512 raises the width to 10. nextCode = clearCode + 1 becomes clearCode +
            // 2 after the increment below.
            if (nextCode > maxCode) {
                if (nextCode == 4096) {
                    // The table is full: start again with a clear code, still at 12 bits.
                    OutputCode(st, clearCode);
                    std::fill(hashKeys.begin(), hashKeys.end(), -1);
                    nextCode = clearCode + 1;
                    st.codeWidth = initialWidth;
                } else {
                    ++st.codeWidth;
                }
                maxCode = (1 << st.codeWidth) - 1;
            }
            ++nextCode;
        }
        // The last pending string and the end code are sent, then the partial sub-block is
        // flushed. The 0x00 ends the image data and 0x3B is the GIF trailer.
        OutputCode(st, prefix);
        OutputCode(st, endCode);
        OutputCode(st, -1);
        out.push_back(0x00);
        out.push_back(0x3B);

        if (FileName.empty()) {
            outStream = out;
            return true;
        }
        // An existing read-only file is refused here, and the old file stays untouched on any
        // failure.
        return WriteWholeFile(FileName, out.data(), out.size());
    } catch (const std::exception&) {
        // Allocation failures, for large images among others, end the save with false.
        return false;
    }
}
