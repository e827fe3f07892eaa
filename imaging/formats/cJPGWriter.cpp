// cJPGWriter: configuration, quality scaling, the segments of the file and the save itself.
#include "imaging/formats/cJPGWriter.h"

#include "common/NumberedError.h"
#include "common/Rounding.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/WriterFile.h"

#include <cmath>
#include <cstring>

namespace {

// ITU T.81 Annex K tables K.1 (luminance) and K.2 (chrominance), row by row.
constexpr uint8_t kLuminanceK1[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Both tables are row-major (v * 8 + u). The constructor reorders them into zigzag order.
constexpr uint8_t kChrominanceK2[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// f(k) = 1 / (2 sqrt 2 s(k)), s(0) = 1, s(k) = sqrt 2 cos(k pi / 16): the normalisation that the
// scaled transform leaves to the quantiser.
constexpr double kScaleFactors[8] = {0.353553390593273, 0.25489778955208,  0.270598050073098,
                                     0.300672443467523, 0.353553390593273, 0.449988111568207,
                                     0.653281482438186, 1.28145772387074};

[[noreturn]] void RaiseWriterError(const wchar_t* text)
{
    // Every sampling and table check raises number 1 with an empty second field.
    throw NumberedError(1, std::wstring(), text);
}

} // namespace

cJPGWriter::cJPGWriter()
{
    // Walk the diagonals from (0, 0): odd diagonals run down to the left, even ones up to the right.
    int index = 0;
    // s is the diagonal u + v, from 0 to 14. s = 1 gives [0][1] = 1 and [1][0] = 2; s = 2 gives
    // [2][0] = 3, [1][1] = 4 and [0][2] = 5.
    for (int s = 0; s <= 14; ++s) {
        if (s & 1) {
            for (int u = s < 8 ? s : 7; u >= 0 && s - u <= 7; --u)
                zigzag_[s - u][u] = static_cast<uint8_t>(index++);
        } else {
            for (int u = s < 8 ? 0 : s - 7; u <= s && u <= 7; ++u)
                zigzag_[s - u][u] = static_cast<uint8_t>(index++);
        }
    }
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            // The base tables are kept in zigzag order, the order in which WriteDQT emits them.
            baseLuminance_[zigzag_[v][u]] = kLuminanceK1[v * 8 + u];
            baseChrominance_[zigzag_[v][u]] = kChrominanceK2[v * 8 + u];
        }
    // The default is 1 by 1 for all three components, with no subsampling.
    SetSamplingFactors(1, 1, 1, 1, 1, 1);
}

void cJPGWriter::SetSamplingFactors(int h1, int v1, int h2, int v2, int h3, int v3)
{
    const int factors[6] = {h1, v1, h2, v2, h3, v3};
    for (int f : factors)
        if (f < 1 || f > 4)
            RaiseWriterError(L"Invalid Sampling Value");
    componentCount_ = 3;
    maxH_ = maxV_ = 1;
    for (int i = 0; i < 3; ++i) {
        components_[i].h = factors[2 * i];
        components_[i].v = factors[2 * i + 1];
        // The first component uses table 0; the other two share table 1.
        components_[i].quantSlot = i == 0 ? 0 : 1;
        if (components_[i].h > maxH_)
            maxH_ = components_[i].h;
        if (components_[i].v > maxV_)
            maxV_ = components_[i].v;
    }
}

void cJPGWriter::SetQuality(uint8_t quality)
{
    if (quality == 0)
        throw NumberedError(11, std::wstring(), L"Division by zero");
    double scale;
    // Quality 25 gives scale 200 and quality 75 gives 50. Quality 100 gives 0, and so does
    // anything above 100, so every entry clamps to 1.
    if (quality < 50)
        scale = RoundHalfEven(5000.0 / quality);
    else if (quality <= 100)
        scale = 200 - 2 * quality;
    else
        scale = 0;
    for (int i = 0; i < 64; ++i) {
        // Example at quality 75: (16 * 50 + 50) / 100 = 8.5, which rounds half-even to 8. At
        // quality 50, 16.5 rounds to 16.
        double lum = RoundHalfEven((baseLuminance_[i] * scale + 50) / 100);
        double chrom = RoundHalfEven((baseChrominance_[i] * scale + 50) / 100);
        // Clamping to 1 to 255 keeps each entry within 8-bit precision and never 0, which
        // ScaleQuantTable divides by.
        quant_[0].entries[i] = static_cast<uint16_t>(lum <= 0 ? 1 : (lum > 255 ? 255 : lum));
        quant_[1].entries[i] = static_cast<uint16_t>(chrom <= 0 ? 1 : (chrom > 255 ? 255 : chrom));
    }
    ScaleQuantTable(0);
    ScaleQuantTable(1);
}

void cJPGWriter::ScaleQuantTable(int slot)
{
    QuantSlot& q = quant_[slot];
    for (int i = 0; i < 64; ++i)
        if (q.entries[i] < 1 || q.entries[i] > 255)
            RaiseWriterError(L"Bad Quantization Table");
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) {
            const int z = zigzag_[v][u];
            // Each divisor joins the row and column factors with the quantiser step. The DC term
            // at quality 50 gets 0.125 / 16 = 0.0078125.
            q.divisors[z] = static_cast<float>(kScaleFactors[u] * kScaleFactors[v] / q.entries[z]);
        }
}

// ---- segments -----------------------------------------------------------------------------------

void cJPGWriter::WriteMarker(uint8_t code)
{
    PutByte(0xFF);
    PutByte(code);
}

void cJPGWriter::WriteAPP0()
{
    static constexpr uint8_t app0[18] = {0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00,
                                         0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
    output_.insert(output_.end(), app0, app0 + sizeof app0);
}

void cJPGWriter::WriteDQT(int slot)
{
    WriteMarker(0xDB);
    // The length is patched in afterwards and counts itself but not the marker: 2 + 1 + 64 = 67.
    const size_t lengthAt = output_.size();
    Put16(0);
    PutByte(static_cast<uint8_t>(slot));
    for (int i = 0; i < 64; ++i) {
        if (quant_[slot].entries[i] > 255)
            RaiseWriterError(L"Illegal precission in Quantization Table");
        PutByte(static_cast<uint8_t>(quant_[slot].entries[i]));
    }
    const size_t length = output_.size() - lengthAt;
    output_[lengthAt] = static_cast<uint8_t>(length >> 8);
    output_[lengthAt + 1] = static_cast<uint8_t>(length);
}

void cJPGWriter::WriteSOF(uint8_t markerCode)
{
    WriteMarker(markerCode);
    // Eight bytes plus three per component: 17 for three components.
    Put16(8 + 3 * componentCount_);
    PutByte(static_cast<uint8_t>(precision_));
    Put16(static_cast<uint32_t>(imageHeight_));
    Put16(static_cast<uint32_t>(imageWidth_));
    PutByte(static_cast<uint8_t>(componentCount_));
    for (int i = 0; i < componentCount_; ++i) {
        PutByte(static_cast<uint8_t>(components_[i].id));
        // The horizontal factor goes in the high nibble and the vertical one in the low nibble.
        PutByte(static_cast<uint8_t>(components_[i].h * 16 + components_[i].v));
        PutByte(static_cast<uint8_t>(components_[i].quantSlot));
    }
}

void cJPGWriter::WriteDHT(int slot, bool isAC)
{
    const HuffmanSlot& table = isAC ? acTables_[slot] : dcTables_[slot];
    WriteMarker(0xC4);
    const size_t lengthAt = output_.size();
    Put16(0);
    // AC tables carry 1 in the high nibble; DC tables carry 0.
    PutByte(static_cast<uint8_t>(isAC ? 0x10 + slot : slot));
    for (int l = 1; l <= 16; ++l)
        PutByte(table.bits[l]);
    // The 16 code-length counts are followed by symbolCount symbol values.
    output_.insert(output_.end(), table.huffval, table.huffval + table.symbolCount);
    const size_t length = output_.size() - lengthAt;
    output_[lengthAt] = static_cast<uint8_t>(length >> 8);
    output_[lengthAt + 1] = static_cast<uint8_t>(length);
}

// ---- save ---------------------------------------------------------------------------------------

bool cJPGWriter::SaveAsJPG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                           const cAlphaImage* target, uint8_t quality, int32_t fillColor)
{
    if (!target || !target->Handle())
        return false;
    // The frame header holds 16-bit sizes: a larger picture cannot be described, only mangled.
    if (target->Width() > 65535 || target->Height() > 65535)
        return false;

    bool result = false;
    try {
        // SetQuality throws on quality 0. The handler below turns that, like any writer error,
        // into a false result.
        SetQuality(quality);
        if (SampleImage(*target, fillColor)) {
            const ScanList lists{{0, 1, 2}, {0, 1, 1}, {0, 1, 1}};
            const uint64_t estimate = OptimizeTables(lists, 0, 2);
            // The estimate from OptimizeTables sizes the buffer. An estimate of 10000 reserves
            // 14001 bytes.
            const double room = RoundHalfEven(static_cast<double>(estimate) * 1.3 + 1000);
            output_.clear();
            output_.reserve(static_cast<size_t>(room) + 1);

            WriteMarker(0xD8);
            WriteAPP0();
            WriteDQT(0);
            WriteDQT(1);
            WriteSOF(0xC0);
            WriteDHT(0, false);
            WriteDHT(0, true);
            WriteDHT(1, false);
            WriteDHT(1, true);
            WriteScans(lists, 0, 2);
            WriteMarker(0xD9);

            // An empty file name returns the bytes in outStream instead of writing a file.
            if (FileName.empty()) {
                outStream = output_;
                result = true;
            } else {
                result = WriteWholeFile(FileName, output_.data(), output_.size());
            }
        }
    } catch (const std::exception&) {
        result = false;
    }
    // Assigning empty vectors releases the buffers' memory, not just their contents, whether or
    // not the save succeeded.
    output_ = std::vector<uint8_t>();
    for (Component& c : components_)
        c.coefficients = std::vector<int16_t>();
    return result;
}
