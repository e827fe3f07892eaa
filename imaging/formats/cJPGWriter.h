#pragma once
// cJPGWriter: saves a cAlphaImage as a baseline sequential JPEG in the JFIF 1.01 layout: three
// components (Y, Cb, Cr) at full resolution, the example tables of ITU T.81 Annex K scaled by a
// quality number, and Huffman tables optimised for each image (two passes over the coefficients).
// Transparent and partly transparent pixels are flattened over a fill colour.
//
// cJPGWriter.cpp holds the configuration, the quality scaling, the segments and the save;
// cJPGWriterBlocks.cpp the block coding (sampling, transform, quantisation, Huffman, scans).

#include <cstdint>
#include <string>
#include <vector>

class cAlphaImage;

class cJPGWriter {
public:
    cJPGWriter();

    // FileName not empty: writes that file (replacing an existing one only once the new one is
    // complete; nothing is left behind on failure). Empty: outStream receives the JPEG from index 0.
    // quality 1 to 255 (above 100 acts as 100; 0 fails); fillColor is a COLORREF (red in the low
    // byte), the background of transparent pixels. True when the whole JPEG was written.
    bool SaveAsJPG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                   const cAlphaImage* target, uint8_t quality, int32_t fillColor);

private:
    struct QuantSlot {
        uint16_t entries[64] = {};  // zigzag order
        float divisors[64] = {};    // zigzag order; coefficient x divisor = quantised value
    };
    struct HuffmanSlot {
        uint8_t bits[17] = {};      // bits[l]: number of codes of length l (1 to 16)
        uint8_t huffval[256] = {};  // symbols by code length, then by number
        int symbolCount = 0;
        uint16_t code[256] = {};
        uint8_t length[256] = {};   // 0 = the symbol has no code
    };
    struct Component {
        int id = 0;
        int h = 1;
        int v = 1;
        int quantSlot = 0;
        std::vector<int16_t> coefficients;  // blocks in raster order, 64 zigzag values each
    };
    // The three parallel lists of one set of scans: component, DC slot and AC slot per position.
    struct ScanList {
        int component[3];
        int dcSlot[3];
        int acSlot[3];
    };

    // ---- block coding (cJPGWriterBlocks.cpp) ----
    void ForwardDCT(float* block) const;
    void OptimizeHuffmanTable(HuffmanSlot& slot, uint64_t* frequencies) const;
    void BuildHuffmanCodes(HuffmanSlot& slot, int largestSymbol) const;
    void ResetBitWriter();
    void FlushBits();
    void PutBits(uint32_t value, int count);
    void EncodeBlock(const int16_t* block, int& previousDC, const HuffmanSlot& dc,
                     const HuffmanSlot& ac);
    static void CountACSymbols(const std::vector<int16_t>& coefficients, uint64_t* frequencies);
    static void CountDCSymbols(const std::vector<int16_t>& coefficients, uint64_t* frequencies);

    // ---- configuration and quantisation (cJPGWriter.cpp) ----
    void ScaleQuantTable(int slot);
    void QuantizeBlock(const float* block, int16_t* out, const float* divisors) const;
    void SetQuality(uint8_t quality);
    void SetSamplingFactors(int h1, int v1, int h2, int v2, int h3, int v3);
    bool SampleImage(const cAlphaImage& target, int32_t fillColor);
    void FetchBlock(const cAlphaImage& target, int x, int y, uint32_t fill, uint8_t* block) const;

    // ---- segments ----
    void WriteAPP0();
    void WriteSOF(uint8_t markerCode);
    void WriteDQT(int slot);
    void WriteDHT(int slot, bool isAC);
    void WriteMarker(uint8_t code);
    void WriteScan(int component, int dcSlot, int acSlot);
    void WriteInterleavedScan(const ScanList& lists, int first, int last);
    void WriteScans(const ScanList& lists, int first, int last);
    uint64_t OptimizeTables(const ScanList& lists, int first, int last);
    // Where the scans of positions first..last split: the position after each scan's last one.
    int ScanEnd(const ScanList& lists, int first, int last) const;

    void PutByte(uint8_t b) { output_.push_back(b); }
    void Put16(uint32_t v)
    {
        output_.push_back(static_cast<uint8_t>(v >> 8));
        output_.push_back(static_cast<uint8_t>(v));
    }

    uint8_t zigzag_[8][8] = {};  // [v][u]: zigzag index of column u, row v
    uint16_t baseLuminance_[64] = {};
    uint16_t baseChrominance_[64] = {};
    QuantSlot quant_[4];
    HuffmanSlot dcTables_[4];
    HuffmanSlot acTables_[4];
    Component components_[3];
    int componentCount_ = 0;
    int maxH_ = 1;
    int maxV_ = 1;
    int precision_ = 8;
    int imageHeight_ = 0;
    int imageWidth_ = 0;

    // The file being assembled. Its room is reserved from the size estimate; every write goes
    // through the vector, so stuffed bytes beyond the estimate can never run past its end.
    std::vector<uint8_t> output_;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
};
