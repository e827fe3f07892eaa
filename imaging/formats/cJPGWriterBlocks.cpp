// cJPGWriter, block coding: pixels to Y, Cb, Cr blocks, the scaled AAN transform, quantisation,
// optimal Huffman tables (T.81 Annex K.2) and the entropy-coded scan.
#include "imaging/formats/cJPGWriter.h"

#include "common/NumberedError.h"
#include "imaging/core/cAlphaImage.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

// Bits of a value's magnitude: 0 for 0, 1 for +-1, 2 for +-2..3, ... 11 for +-1024..2047.
inline int Category(int value)
{
    // The magnitude is taken before bit_width, so -5 and 5 both give 3. The result is the Huffman
    // category and also the count of extra bits sent after the code.
    return std::bit_width(static_cast<unsigned>(value < 0 ? -value : value));
}

// Baseline AC values have at most 10 magnitude bits; DC values fit 11 bits of difference.
inline int16_t ClampCoefficient(long value, bool isDC)
{
    // AC values stay within ±1023, so their category is at most 10. DC may reach -1024; the
    // difference of two clamped DC values (at most 2047 in size) still has category 11 at most,
    // the largest DC symbol BuildHuffmanCodes accepts.
    if (value > 1023)
        value = 1023;
    if (value < (isDC ? -1024 : -1023))
        value = isDC ? -1024 : -1023;
    return static_cast<int16_t>(value);
}

[[noreturn]] void BadHuffmanTable()
{
    // Each table check in BuildHuffmanCodes ends here, and nothing in this file catches the
    // exception.
    throw NumberedError(1, std::wstring(), L"Bad Huffman Table");
}

} // namespace

// ---- sampling -----------------------------------------------------------------------------------

void cJPGWriter::FetchBlock(const cAlphaImage& target, int x, int y, uint32_t fill, uint8_t* block) const
{
    const int width = target.Width();
    const int height = target.Height();
    // fill has blue in its low byte, as SampleImage converts it, matching the pixel bytes blue,
    // green, red, alpha.
    const uint8_t fillB = static_cast<uint8_t>(fill);
    const uint8_t fillG = static_cast<uint8_t>(fill >> 8);
    const uint8_t fillR = static_cast<uint8_t>(fill >> 16);
    // Only the last block column can be partial: with width 13 and x 8, columns is 5, and the loop
    // below copies pixel 4 into columns 5 to 7.
    const int columns = x + 8 <= width ? 8 : width - x;
    int filled = 0;
    for (int r = 0; r < 8; ++r) {
        // Rows are stored bottom-up: picture row y + r sits at stored row height - 1 - y - r, so a
        // negative value means the block has run past the picture's bottom.
        const int viewRow = height - 1 - y - r;
        if (viewRow < 0)
            break;
        const uint8_t* src = target.BitsPointer() + static_cast<size_t>(viewRow) * target.scanWidth() +
                             static_cast<size_t>(x) * 4;
        // Block rows are packed at 24 bytes, 8 pixels of 3 bytes each; source pixels take 4 bytes.
        uint8_t* out = block + r * 24;
        for (int c = 0; c < columns; ++c, src += 4, out += 3) {
            const unsigned a = src[3];
            // Fully opaque pixels are copied and fully transparent ones take the fill, so these
            // two cases skip the arithmetic.
            if (a == 255) {
                out[0] = src[0];
                out[1] = src[1];
                out[2] = src[2];
            } else if (a == 0) {
                out[0] = fillB;
                out[1] = fillG;
                out[2] = fillR;
            } else {
                // The fill counts in proportion to the missing opacity: with a 128 and a fill
                // channel of 200, it adds 200 * 127 / 255 = 99 to the source byte.
                const unsigned rest = 255 - a;
                out[0] = static_cast<uint8_t>(fillB * rest / 255 + src[0]);
                out[1] = static_cast<uint8_t>(fillG * rest / 255 + src[1]);
                out[2] = static_cast<uint8_t>(fillR * rest / 255 + src[2]);
            }
        }
        // Columns beyond the picture repeat its last pixel.
        for (int c = columns; c < 8; ++c, out += 3)
            std::memcpy(out, out - 3, 3);
        // filled is at least 1 when called from SampleImage, since y is then a multiple of 8 below
        // height, so row r = 0 always exists.
        ++filled;
    }
    // Rows beyond the picture's bottom repeat the last row that was filled.
    for (int r = filled; r < 8; ++r)
        std::memcpy(block + r * 24, block + (filled - 1) * 24, 24);
}

bool cJPGWriter::SampleImage(const cAlphaImage& target, int32_t fillColor)
{
    try {
        precision_ = 8;
        imageHeight_ = target.Height();
        imageWidth_ = target.Width();
        // Both sizes round up to a multiple of 8 (13 becomes 16), so every block is whole;
        // FetchBlock supplies the padding.
        const int alignedWidth = (imageWidth_ + 7) & ~7;
        const int alignedHeight = (imageHeight_ + 7) & ~7;
        // One int16 per aligned pixel, which is 64 per block, stored block after block in raster
        // order.
        const size_t values = static_cast<size_t>(alignedWidth) * alignedHeight;
        for (int i = 0; i < 3; ++i) {
            components_[i].id = i + 1;
            components_[i].coefficients.assign(values, 0);
        }
        // COLORREF (red low) to the pixels' byte order (blue low).
        const uint32_t fill = (static_cast<uint32_t>(fillColor) & 0xFF) << 16 |
                              (static_cast<uint32_t>(fillColor) & 0xFF00) |
                              (static_cast<uint32_t>(fillColor) >> 16 & 0xFF);

        // Rows give Y, Cb, Cr from red, green, blue. Y subtracts 128 as the level shift. The
        // chroma weights sum to zero, so the usual +128 chroma offset and the shift cancel. A
        // white pixel gives Y 127 and Cb, Cr 0.
        static constexpr float kWeights[3][4] = {
            {0.299f, 0.587f, 0.114f, -128.0f},
            {-0.16874f, -0.33126f, 0.5f, 0.0f},
            {0.5f, -0.41869f, -0.08131f, 0.0f},
        };
        uint8_t pixels[8 * 24];
        float block[64];
        size_t position = 0;
        for (int y = 0; y < alignedHeight; y += 8) {
            for (int x = 0; x < alignedWidth; x += 8, position += 64) {
                FetchBlock(target, x, y, fill, pixels);
                for (int i = 0; i < 3; ++i) {
                    const float* w = kWeights[i];
                    for (int p = 0; p < 64; ++p) {
                        const uint8_t* bgr = pixels + p * 3;
                        // bgr[2] is red and bgr[0] blue, the byte order FetchBlock keeps.
                        block[p] = w[0] * bgr[2] + w[1] * bgr[1] + w[2] * bgr[0] + w[3];
                    }
                    ForwardDCT(block);
                    // Each block is transformed and quantised at once, so only coefficients are
                    // stored. The quant_ divisors of the component's slot must already be filled
                    // when this runs.
                    QuantizeBlock(block, components_[i].coefficients.data() + position,
                                  quant_[components_[i].quantSlot].divisors);
                }
            }
        }
        return true;
    } catch (const std::exception&) {
        // An allocation failure in assign ends up here and makes sampling fail.
        return false;
    }
}

// ---- transform and quantisation -----------------------------------------------------------------

void cJPGWriter::ForwardDCT(float* block) const
{
    // One pass over the columns (stride 8), then one over the rows (stride 1).
    for (int pass = 0; pass < 2; ++pass) {
        const int step = pass == 0 ? 8 : 1;
        const int next = pass == 0 ? 1 : 8;
        for (int line = 0; line < 8; ++line) {
            float* d = block + line * next;
            // Sums feed the even outputs 0, 2, 4, 6; differences feed the odd outputs.
            const float t0 = d[0] + d[7 * step], t7 = d[0] - d[7 * step];
            const float t1 = d[step] + d[6 * step], t6 = d[step] - d[6 * step];
            const float t2 = d[2 * step] + d[5 * step], t5 = d[2 * step] - d[5 * step];
            const float t3 = d[3 * step] + d[4 * step], t4 = d[3 * step] - d[4 * step];

            const float e10 = t0 + t3, e13 = t0 - t3, e11 = t2 + t1;
            const float z1 = (t1 - t2 + e13) * 0.707106781186548f;
            // Outputs keep per-coefficient AAN scale factors. QuantizeBlock only multiplies, so
            // any correction for that scale must be folded into the divisors.
            d[0] = e10 + e11;
            d[4 * step] = e10 - e11;
            d[2 * step] = e13 + z1;
            d[6 * step] = e13 - z1;

            const float o10 = t5 + t4, o11 = t5 + t6, o12 = t6 + t7;
            // The shared term w lets the two rotations z2 and z4 share one multiply.
            const float w = (o12 - o10) * 0.382683432365091f;
            const float z2 = o10 * 0.541196100146196f - w;
            const float z4 = o12 * 1.30656296487638f - w;
            const float z3 = o11 * 0.707106781186548f;
            const float z11 = z3 + t7, z13 = t7 - z3;
            d[step] = z11 + z4;
            d[7 * step] = z11 - z4;
            d[5 * step] = z2 + z13;
            d[3 * step] = z13 - z2;
        }
    }
}

void cJPGWriter::QuantizeBlock(const float* block, int16_t* out, const float* divisors) const
{
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            // The transform leaves coefficients row-major. zigzag_ maps (v, u) to the stored
            // position, and position 0, the DC value, gets the wider clamp.
            const int z = zigzag_[v][u];
            out[z] = ClampCoefficient(std::lrintf(block[v * 8 + u] * divisors[z]), z == 0);
        }
}

// ---- Huffman tables -----------------------------------------------------------------------------

void cJPGWriter::CountDCSymbols(const std::vector<int16_t>& coefficients, uint64_t* frequencies)
{
    // Starts at 0 and follows block order, the same prediction the scans make when they reset
    // previousDC to 0.
    int previous = 0;
    for (size_t p = 0; p < coefficients.size(); p += 64) {
        ++frequencies[Category(coefficients[p] - previous)];
        previous = coefficients[p];
    }
}

void cJPGWriter::CountACSymbols(const std::vector<int16_t>& coefficients, uint64_t* frequencies)
{
    for (size_t p = 0; p < coefficients.size(); p += 64) {
        const int16_t* block = coefficients.data() + p;
        int run = 0;
        for (int k = 1; k < 64; ++k) {
            if (block[k] == 0) {
                ++run;
                continue;
            }
            // Each 16 zeros before a non-zero value count one ZRL (0xF0). A run of 20 and then the
            // value 3 counts one 0xF0 and symbol 0x42 (run 4, category 2).
            for (; run > 15; run -= 16)
                ++frequencies[0xF0];
            ++frequencies[run * 16 + Category(block[k])];
            run = 0;
        }
        // Trailing zeros count one end-of-block (0x00); a block whose last coefficient is non-zero
        // has none.
        if (run > 0)
            ++frequencies[0x00];
    }
}

void cJPGWriter::OptimizeHuffmanTable(HuffmanSlot& slot, uint64_t* frequencies) const
{
    // T.81 K.2: frequencies 0..256, the last reserving the code point of all 1 bits.
    int codeSize[257] = {};
    int others[257];
    for (int& o : others)
        o = -1;
    // Symbol 256 gets count 1 so it takes a code that is later dropped. frequencies is overwritten
    // here, so callers copy it first.
    frequencies[256] = 1;
    for (;;) {
        // Each round picks the two smallest non-zero counts, c1 first. The <= test means ties go
        // to the highest symbol number.
        int c1 = -1, c2 = -1;
        uint64_t v = UINT64_MAX;
        // Among equal smallest frequencies the highest symbol number wins.
        for (int i = 0; i <= 256; ++i)
            if (frequencies[i] && frequencies[i] <= v) {
                v = frequencies[i];
                c1 = i;
            }
        v = UINT64_MAX;
        for (int i = 0; i <= 256; ++i)
            if (frequencies[i] && frequencies[i] <= v && i != c1) {
                v = frequencies[i];
                c2 = i;
            }
        // With no second count, only one tree is left and building ends.
        if (c2 < 0) {
            if (c1 >= 0)
                frequencies[c1] = 0;
            break;
        }
        // The trees merge under c1. Every member of both chains, linked through others, grows one
        // bit, and c2's chain is appended to the end of c1's.
        frequencies[c1] += frequencies[c2];
        frequencies[c2] = 0;
        ++codeSize[c1];
        while (others[c1] >= 0) {
            c1 = others[c1];
            ++codeSize[c1];
        }
        others[c1] = c2;
        ++codeSize[c2];
        while (others[c2] >= 0) {
            c2 = others[c2];
            ++codeSize[c2];
        }
    }

    // K.3: fold every code longer than 16 bits back.
    int counts[258] = {};
    int longest = 0;
    for (int i = 0; i <= 256; ++i)
        if (codeSize[i]) {
            ++counts[codeSize[i]];
            if (codeSize[i] > longest)
                longest = codeSize[i];
        }
    // For each pair of codes longer than 16, the pair leaves length l and its prefix becomes one
    // code at l - 1. A code at the longest shorter length j in use becomes the prefix of two codes
    // at j + 1, so the Kraft sum stays exact.
    for (int l = longest; l > 16; --l) {
        while (counts[l] > 0) {
            int j = l - 2;
            while (j > 1 && counts[j] == 0)
                --j;
            counts[l] -= 2;
            counts[l - 1] += 1;
            counts[j + 1] += 2;
            counts[j] -= 1;
        }
    }
    // Drop the reserved code point from the longest length in use.
    int l = 16;
    while (l > 0 && counts[l] == 0)
        --l;
    // One code of the longest length is removed, standing for symbol 256, which the listing below
    // leaves out.
    if (l > 0)
        --counts[l];

    std::memset(slot.bits, 0, sizeof slot.bits);
    for (int i = 1; i <= 16; ++i)
        slot.bits[i] = static_cast<uint8_t>(counts[i]);
    slot.symbolCount = 0;
    // The lengths before folding fix only the order of huffval, by length and then by number. The
    // folded bits[] decides which lengths are handed out in that order.
    for (int size = 1; size <= longest; ++size)
        for (int s = 0; s <= 255; ++s)
            if (codeSize[s] == size)
                slot.huffval[slot.symbolCount++] = static_cast<uint8_t>(s);
}

void cJPGWriter::BuildHuffmanCodes(HuffmanSlot& slot, int largestSymbol) const
{
    // Codes are canonical: within a length they rise by 1 in huffval order, and the next length
    // doubles the next free code.
    std::memset(slot.length, 0, sizeof slot.length);
    uint32_t code = 0;
    int total = 0;
    int k = 0;
    for (int length = 1; length <= 16; ++length) {
        total += slot.bits[length];
        // More codes than listed symbols, or more than 256, make the table invalid.
        if (total > 256 || total > slot.symbolCount)
            BadHuffmanTable();
        for (int i = 0; i < slot.bits[length]; ++i, ++k) {
            const int symbol = slot.huffval[k];
            // A symbol above largestSymbol (11 for DC) or one listed twice fails.
            if (symbol > largestSymbol || slot.length[symbol])
                BadHuffmanTable();
            slot.code[symbol] = static_cast<uint16_t>(code);
            slot.length[symbol] = static_cast<uint8_t>(length);
            ++code;
        }
        // A table whose codes fill their whole space would leave a code of all 1 bits.
        if (code >= (1u << length))
            BadHuffmanTable();
        // Example: bits 1, 1, 1 gives 0, 10 and 110. Bits 1, 1, 2 would give 0, 10, 110 and 111,
        // so it throws at length 3.
        code <<= 1;
    }
    // An empty table also fails; OptimizeHuffmanTable leaves one when no symbol was counted.
    if (total == 0)
        BadHuffmanTable();
}

// ---- bit output ---------------------------------------------------------------------------------

void cJPGWriter::ResetBitWriter()
{
    bitBuffer_ = 0;
    bitCount_ = 0;
}

void cJPGWriter::PutBits(uint32_t value, int count)
{
    // count is at most 16, and fewer than 8 bits wait in the buffer: 24 bits at most.
    bitBuffer_ = (bitBuffer_ << count) | (value & ((1u << count) - 1));
    bitCount_ += count;
    // Bytes leave from the top of the buffer, most significant bit first. Each 0xFF is followed by
    // a stuffed 0x00 so it cannot be read as a marker.
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        const uint8_t b = static_cast<uint8_t>(bitBuffer_ >> bitCount_);
        output_.push_back(b);
        if (b == 0xFF)
            output_.push_back(0x00);
    }
    // Only the unwritten bits are kept, so the next shift stays within 32 bits.
    bitBuffer_ &= (1u << bitCount_) - 1;
}

// PutBits masks 0xFF down to 8 - bitCount_ bits: with 3 bits waiting, 5 one bits complete the
// byte.
void cJPGWriter::FlushBits()
{
    // The last byte is filled with 1 bits.
    if (bitCount_ > 0)
        PutBits(0xFF, 8 - bitCount_);
}

void cJPGWriter::EncodeBlock(const int16_t* block, int& previousDC, const HuffmanSlot& dc,
                             const HuffmanSlot& ac)
{
    // DC is coded as the difference from the previous block of the same component in this scan.
    // The caller's previousDC is updated for the next block.
    int diff = block[0] - previousDC;
    previousDC = block[0];
    int s = Category(diff);
    PutBits(dc.code[s], dc.length[s]);
    // Negative values are sent as value - 1 in s bits. For -3 (category 2), -4 ends in ...100, so
    // the bits are 00; for +3 they are 11.
    if (s > 0)
        PutBits(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), s);

    int run = 0;
    for (int k = 1; k < 64; ++k) {
        const int c = block[k];
        if (c == 0) {
            ++run;
            continue;
        }
        // These ZRL and end-of-block rules match CountACSymbols, so every symbol sent here was
        // counted and has a code.
        for (; run > 15; run -= 16)
            PutBits(ac.code[0xF0], ac.length[0xF0]);
        s = Category(c);
        const int symbol = run * 16 + s;
        PutBits(ac.code[symbol], ac.length[symbol]);
        PutBits(static_cast<uint32_t>(c < 0 ? c - 1 : c), s);
        run = 0;
    }
    if (run > 0)
        PutBits(ac.code[0x00], ac.length[0x00]);
}

// ---- scans --------------------------------------------------------------------------------------

int cJPGWriter::ScanEnd(const ScanList& lists, int first, int last) const
{
    // Up to three components and ten blocks per MCU go into one scan.
    int p = first, blocks = 0;
    // The first position is always taken, even beyond ten blocks. Later ones join while the total
    // stays at ten or below, three at most. With 1 x 1 sampling and three positions, the result is
    // first + 3.
    while (p <= last && p - first < 3) {
        const Component& c = components_[lists.component[p]];
        if (p > first && blocks + c.h * c.v > 10)
            break;
        blocks += c.h * c.v;
        ++p;
    }
    return p;
}

uint64_t cJPGWriter::OptimizeTables(const ScanList& lists, int first, int last)
{
    uint64_t frequencies[257];
    uint64_t kept[257];
    uint64_t bitTotal = 0;
    // Each of the four DC and four AC slots gets one table, built from the summed counts of every
    // position that uses it.
    for (int k = 0; k < 4; ++k) {
        for (int isAC = 0; isAC < 2; ++isAC) {
            bool used = false;
            std::memset(frequencies, 0, sizeof frequencies);
            for (int p = first; p <= last; ++p) {
                if ((isAC ? lists.acSlot[p] : lists.dcSlot[p]) != k)
                    continue;
                used = true;
                // Each component keeps its blocks in the order its scan codes them (1 x 1 sampling).
                const std::vector<int16_t>& c = components_[lists.component[p]].coefficients;
                if (isAC)
                    CountACSymbols(c, frequencies);
                else
                    CountDCSymbols(c, frequencies);
            }
            if (!used)
                continue;
            // The copy keeps the original counts for the size estimate, since OptimizeHuffmanTable
            // clears the counts it merges.
            std::memcpy(kept, frequencies, sizeof kept);
            HuffmanSlot& slot = isAC ? acTables_[k] : dcTables_[k];
            OptimizeHuffmanTable(slot, frequencies);
            BuildHuffmanCodes(slot, isAC ? 255 : 11);
            // Each symbol costs its code length plus its extra bits: s for a DC category, the low
            // four bits for an AC run/size symbol.
            for (int s = 0; s <= 255; ++s)
                if (kept[s])
                    bitTotal += kept[s] * (slot.length[s] + (isAC ? (s & 15) : s));
        }
    }
    // Rounded up to whole bytes: 13 bits give 2. Stuffed bytes, scan padding and segment headers
    // are not included.
    return bitTotal / 8 + (bitTotal % 8 ? 1 : 0);
}

void cJPGWriter::WriteScans(const ScanList& lists, int first, int last)
{
    while (first <= last) {
        const int end = ScanEnd(lists, first, last);
        if (end - first == 1)
            WriteScan(lists.component[first], lists.dcSlot[first], lists.acSlot[first]);
        else
            WriteInterleavedScan(lists, first, end - 1);
        first = end;
    }
}

void cJPGWriter::WriteInterleavedScan(const ScanList& lists, int first, int last)
{
    const int n = last - first + 1;
    WriteMarker(0xDA);
    // The length counts itself (2), Ns (1), two bytes per component and three spectral bytes,
    // which is 12 for three components.
    Put16(static_cast<uint32_t>(6 + 2 * n));
    PutByte(static_cast<uint8_t>(n));
    for (int p = first; p <= last; ++p) {
        PutByte(static_cast<uint8_t>(components_[lists.component[p]].id));
        PutByte(static_cast<uint8_t>(lists.dcSlot[p] * 16 + lists.acSlot[p]));
    }
    // Ss 0, Se 63, Ah/Al 0 cover the whole spectrum in one sequential scan.
    PutByte(0x00);
    PutByte(0x3F);
    PutByte(0x00);

    ResetBitWriter();
    // Each position predicts DC from its own component only.
    int previousDC[3] = {0, 0, 0};
    // With 1 x 1 sampling an MCU is the block at the same place in each component.
    const size_t values = components_[lists.component[first]].coefficients.size();
    // The block count comes from the first position. b is the same offset in every component, so
    // the components must have equal sizes.
    for (size_t b = 0; b < values; b += 64)
        for (int p = first; p <= last; ++p)
            EncodeBlock(components_[lists.component[p]].coefficients.data() + b, previousDC[p - first],
                        dcTables_[lists.dcSlot[p]], acTables_[lists.acSlot[p]]);
    // Flushing pads the scan to a whole byte, so the next marker starts byte-aligned.
    FlushBits();
}

void cJPGWriter::WriteScan(int component, int dcSlot, int acSlot)
{
    // Marker FF DA, length 8 (2 + 1 + 2 for the one component + 3), and one component.
    static constexpr uint8_t head[5] = {0xFF, 0xDA, 0x00, 0x08, 0x01};
    output_.insert(output_.end(), head, head + 5);
    PutByte(static_cast<uint8_t>(components_[component].id));
    PutByte(static_cast<uint8_t>(dcSlot * 16 + acSlot));
    PutByte(0x00);
    PutByte(0x3F);
    PutByte(0x00);
    ResetBitWriter();
    int previousDC = 0;
    const std::vector<int16_t>& c = components_[component].coefficients;
    for (size_t b = 0; b < c.size(); b += 64)
        EncodeBlock(c.data() + b, previousDC, dcTables_[dcSlot], acTables_[acSlot]);
    FlushBits();
}
