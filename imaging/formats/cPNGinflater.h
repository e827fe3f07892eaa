#pragma once
// cPNGinflater: the PNG reader's own inflater, used when zlib is missing or fails. It decodes a
// zlib stream (two header bytes, then deflate data) into an output buffer whose size the image
// header fixes in advance. The two header bytes and the Adler-32 trailer are not examined: the
// reader's own decode path makes no checksum tests at all.
//
// Decoding is table driven: one lookup resolves a code of up to LitRootBits / DistRootBits bits
// (with a second-level table for longer codes), and each entry already carries the length or
// distance base and its extra-bit count. Every read stays inside the input and every write inside
// the output; a stream that ends early or holds an invalid code fails.

#include <cstddef>
#include <cstdint>

class cPNGinflater {
public:
    // Status of the last InflateData; only Ok is success.
    enum Status : int {
        Ok = 0,
        InputTooShort = 1,       // no room for the two header bytes
        StreamEndsEarly = 2,     // the input ran out before the final block ended
        BadBlockType = 3,        // block type 3
        StoredLengthMismatch = 4,// LEN is not the complement of NLEN
        OutputOverflow = 5,      // the data decodes to more bytes than the output holds
        BadCodeLengths = 6,      // over-subscribed or incomplete code, bad repeat, no end code
        InvalidCode = 7,         // a bit pattern no code owns, or symbol 286/287, distance 30/31
        DistanceTooFar = 8,      // a match reaching before the first output byte
    };

    // Decodes in[0..inLength) as a zlib stream into out[0..outLimit). produced receives the
    // number of bytes written. True only when the final block ended without fault.
    bool InflateData(uint8_t* out, size_t outLimit, const uint8_t* in, size_t inLength,
                     size_t& produced);
    // The same for raw deflate data without the zlib header.
    bool InflateRaw(uint8_t* out, size_t outLimit, const uint8_t* in, size_t inLength,
                    size_t& produced);

    Status LastStatus() const { return lastStatus_; }

    static constexpr int LitRootBits = 10;
    static constexpr int DistRootBits = 8;
    // Worst case for a root table plus second-level tables: every long code prefix opens a table
    // of at most 2^(15 - root) entries and needs at least (15 - root + 1) symbols to fill it.
    static constexpr int LitTableSize = (1 << LitRootBits) + (288 / (15 - LitRootBits + 1) + 1) *
                                                                 (1 << (15 - LitRootBits));
    static constexpr int DistTableSize = (1 << DistRootBits) + (32 / (15 - DistRootBits + 1) + 1) *
                                                                   (1 << (15 - DistRootBits));

private:
    struct BitReader;

    Status InflateBlocks(BitReader& br, uint8_t* out, size_t outLimit, size_t& produced);
    Status SetFixedTables();
    Status ReadDynamicTables(BitReader& br);
    Status DecodeHuffmanBlock(BitReader& br, uint8_t* outStart, uint8_t*& out, uint8_t* outEnd);

    // Builds a decode table from code lengths by symbol. kindOf maps a symbol to its entry.
    // Returns false for an over-subscribed code, or an incomplete one unless it is a single code
    // of length 1 (allowOneCode) or empty (allowEmpty).
    enum class TableKind { Literal, Distance, CodeLength };
    static bool BuildHuffmanTable(uint32_t* table, int tableCapacity, int rootBits,
                                  const uint8_t* lengths, int symbolCount, TableKind kind);

    uint32_t litTable_[LitTableSize];
    uint32_t distTable_[DistTableSize];
    uint32_t fixedLit_[LitTableSize];
    uint32_t fixedDist_[DistTableSize];
    bool fixedBuilt_ = false;
    const uint32_t* curLit_ = nullptr;
    const uint32_t* curDist_ = nullptr;
    Status lastStatus_ = Ok;
};
