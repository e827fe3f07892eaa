#include "imaging/formats/cPNGinflater.h"

#include <cstring>

namespace {

// A table entry packs everything one decode step needs:
//   bits 0-7   bits to consume (the whole code length; the root width for a link entry)
//   bits 8-11  extra bits that follow the code (length/distance), or a link's table width
//   bits 12-15 kind
//   bits 16-31 value: literal byte, length or distance base, code-length symbol, link offset
enum : uint32_t { kLiteral = 0, kBase = 1, kEndOfBlock = 2, kLink = 3, kInvalid = 4 };

constexpr uint32_t MakeEntry(uint32_t kind, uint32_t bits, uint32_t extra, uint32_t value) {
    return bits | (extra << 8) | (kind << 12) | (value << 16);
}
inline uint32_t EntryBits(uint32_t e) { return e & 0xFF; }
inline uint32_t EntryExtra(uint32_t e) { return (e >> 8) & 0xF; }
inline uint32_t EntryKind(uint32_t e) { return (e >> 12) & 0xF; }
inline uint32_t EntryValue(uint32_t e) { return e >> 16; }

// The entry for the code at the low end of buf: a root entry, or the second-level entry it links to.
template <int RootBits>
inline uint32_t Lookup(const uint32_t* table, uint64_t buf) {
    const uint32_t e = table[buf & ((1u << RootBits) - 1)];
    if (EntryKind(e) != kLink) return e;
    return table[EntryValue(e) + ((buf >> RootBits) & ((1u << EntryExtra(e)) - 1))];
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                    33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);  // x64 is little-endian, as the deflate bit order wants
    return v;
}

}  // namespace

// Least-significant-bit-first reader. Near the end of the input missing bytes are counted as
// virtual zero bytes; consuming any of their bits means the stream ended early.
struct cPNGinflater::BitReader {
    const uint8_t* in_;
    const uint8_t* end_;
    uint64_t buf_ = 0;
    uint32_t count_ = 0;    // valid bits in buf (virtual zero bytes included)
    uint32_t virtualBytes_ = 0;

    // Guarantees at least 56 bits in the buffer.
    void Refill() {
        if (end_ - in_ >= 8) {
            // Whole-word load; the bits above 'count' belong to the byte 'in' now points at and are
            // OR-ed in again identically by the next load.
            buf_ |= Load64(in_) << count_;
            in_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            if (in_ < end_) {
                buf_ |= static_cast<uint64_t>(*in_++) << count_;
            } else {
                ++virtualBytes_;
            }
            count_ += 8;
        }
    }
    // True while no virtual bit has been consumed.
    bool Sound() const { return count_ >= virtualBytes_ * 8; }
    void Drop(uint32_t n) {
        buf_ >>= n;
        count_ -= n;
    }
    // n <= 32 and the buffer must hold n bits.
    uint32_t Take(uint32_t n) {
        const uint32_t v = static_cast<uint32_t>(buf_ & ((uint64_t{1} << n) - 1));
        Drop(n);
        return v;
    }
    uint32_t Get(uint32_t n) {
        if (count_ < n) Refill();
        return Take(n);
    }
};

bool cPNGinflater::BuildHuffmanTable(uint32_t* table, int tableCapacity, int rootBits,
                                     const uint8_t* lengths, int symbolCount, TableKind kind) {
    int count[16] = {};
    for (int s = 0; s < symbolCount; ++s) ++count[lengths[s]];
    count[0] = 0;

    int maxLen = 0;
    for (int l = 1; l <= 15; ++l)
        if (count[l]) maxLen = l;

    // Kraft sum: left ends at 0 for a complete code, below 0 when over-subscribed.
    int left = 1;
    for (int l = 1; l <= 15; ++l) {
        left = 2 * left - count[l];
        if (left < 0) return false;
    }
    const int used = symbolCount - [&] {
        int z = 0;
        for (int s = 0; s < symbolCount; ++s) z += lengths[s] == 0;
        return z;
    }();
    if (left > 0) {
        // Deflate allows one lone code of one bit (a single distance code, or a block that only
        // ends) and a distance code with no codes at all (a block of literals only).
        const bool oneCode = used == 1 && maxLen == 1;
        const bool empty = used == 0 && kind == TableKind::Distance;
        if (!oneCode && !empty) return false;
    }

    const int rootSize = 1 << rootBits;
    const uint32_t invalid = MakeEntry(kInvalid, 0, 0, 0);
    for (int i = 0; i < rootSize; ++i) table[i] = invalid;
    if (used == 0) return true;

    // Canonical codes (RFC 1951, 3.2.2).
    uint32_t nextCode[17] = {};
    uint32_t code = 0;
    for (int l = 1; l <= 15; ++l) {
        code = (code + count[l - 1]) << 1;
        nextCode[l] = code;
    }

    auto reversed = [](uint32_t v, int n) {
        uint32_t r = 0;
        for (int i = 0; i < n; ++i) {
            r = (r << 1) | (v & 1);
            v >>= 1;
        }
        return r;
    };
    auto entryFor = [&](int sym, int len) -> uint32_t {
        switch (kind) {
        case TableKind::Literal:
            if (sym < 256) return MakeEntry(kLiteral, len, 0, sym);
            if (sym == 256) return MakeEntry(kEndOfBlock, len, 0, 0);
            if (sym <= 285) return MakeEntry(kBase, len, kLengthExtra[sym - 257], kLengthBase[sym - 257]);
            return MakeEntry(kInvalid, len, 0, 0);  // 286 and 287 never occur in valid data
        case TableKind::Distance:
            if (sym < 30) return MakeEntry(kBase, len, kDistExtra[sym], kDistBase[sym]);
            return MakeEntry(kInvalid, len, 0, 0);  // 30 and 31 likewise
        case TableKind::CodeLength:
            return MakeEntry(kLiteral, len, 0, sym);
        }
        return invalid;
    };

    // Each long-code prefix (its first rootBits bits) opens one second-level table wide enough for
    // the longest code under it.
    uint32_t codes[288];
    uint8_t widest[1 << 10] = {};  // by prefix; rootBits <= 10
    for (int s = 0; s < symbolCount; ++s) {
        const int len = lengths[s];
        if (!len) continue;
        codes[s] = reversed(nextCode[len]++, len);
        if (len > rootBits) {
            uint8_t& w = widest[codes[s] & (rootSize - 1)];
            if (len - rootBits > w) w = static_cast<uint8_t>(len - rootBits);
        }
    }
    int next = rootSize;
    for (int p = 0; p < rootSize; ++p) {
        if (!widest[p]) continue;
        const int size = 1 << widest[p];
        if (next + size > tableCapacity) return false;
        table[p] = MakeEntry(kLink, rootBits, widest[p], next);
        for (int i = 0; i < size; ++i) table[next + i] = invalid;
        next += size;
    }
    for (int s = 0; s < symbolCount; ++s) {
        const int len = lengths[s];
        if (!len) continue;
        const uint32_t e = entryFor(s, len);
        const uint32_t r = codes[s];
        if (len <= rootBits) {
            for (uint32_t i = r; i < static_cast<uint32_t>(rootSize); i += 1u << len) table[i] = e;
        } else {
            const uint32_t link = table[r & (rootSize - 1)];
            uint32_t* sub = table + EntryValue(link);
            const uint32_t subSize = 1u << EntryExtra(link);
            for (uint32_t i = r >> rootBits; i < subSize; i += 1u << (len - rootBits)) sub[i] = e;
        }
    }
    return true;
}

cPNGinflater::Status cPNGinflater::SetFixedTables() {
    if (!fixedBuilt_) {
        uint8_t lengths[288];
        std::memset(lengths, 8, 144);
        std::memset(lengths + 144, 9, 112);
        std::memset(lengths + 256, 7, 24);
        std::memset(lengths + 280, 8, 8);
        // 32 five-bit distance codes; 30 and 31 become invalid entries.
        uint8_t dist[32];
        std::memset(dist, 5, 32);
        if (!BuildHuffmanTable(fixedLit_, LitTableSize, LitRootBits, lengths, 288, TableKind::Literal))
            return BadCodeLengths;
        if (!BuildHuffmanTable(fixedDist_, DistTableSize, DistRootBits, dist, 32, TableKind::Distance))
            return BadCodeLengths;
        fixedBuilt_ = true;
    }
    curLit_ = fixedLit_;
    curDist_ = fixedDist_;
    return Ok;
}

cPNGinflater::Status cPNGinflater::ReadDynamicTables(BitReader& br) {
    br.Refill();
    const int hlit = static_cast<int>(br.Take(5)) + 257;
    const int hdist = static_cast<int>(br.Take(5)) + 1;
    const int hclen = static_cast<int>(br.Take(4)) + 4;
    if (!br.Sound()) return StreamEndsEarly;
    if (hlit > 286) return BadCodeLengths;  // symbols 286 and 287 take no part in a valid code

    uint8_t clLengths[19] = {};
    for (int i = 0; i < hclen; ++i) clLengths[kCodeLengthOrder[i]] = static_cast<uint8_t>(br.Get(3));
    if (!br.Sound()) return StreamEndsEarly;
    // The code-length code has at most 7-bit codes, so its root table alone holds it.
    uint32_t clTable[1 << 7];
    if (!BuildHuffmanTable(clTable, 1 << 7, 7, clLengths, 19, TableKind::CodeLength))
        return BadCodeLengths;

    uint8_t lengths[288 + 32];
    const int total = hlit + hdist;
    int n = 0;
    while (n < total) {
        if (br.count_ < 16) br.Refill();
        const uint32_t e = clTable[br.buf_ & 0x7F];
        if (EntryKind(e) == kInvalid) return InvalidCode;
        br.Drop(EntryBits(e));
        const uint32_t sym = EntryValue(e);
        if (sym < 16) {
            lengths[n++] = static_cast<uint8_t>(sym);
            continue;
        }
        int repeat;
        uint8_t value = 0;
        if (sym == 16) {
            if (n == 0) return BadCodeLengths;  // nothing to repeat
            value = lengths[n - 1];
            repeat = 3 + static_cast<int>(br.Take(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(br.Take(3));
        } else {
            repeat = 11 + static_cast<int>(br.Take(7));
        }
        if (n + repeat > total) return BadCodeLengths;
        std::memset(lengths + n, value, repeat);
        n += repeat;
    }
    if (!br.Sound()) return StreamEndsEarly;
    if (lengths[256] == 0) return BadCodeLengths;  // a block could never end

    if (!BuildHuffmanTable(litTable_, LitTableSize, LitRootBits, lengths, hlit, TableKind::Literal))
        return BadCodeLengths;
    if (!BuildHuffmanTable(distTable_, DistTableSize, DistRootBits, lengths + hlit, hdist,
                           TableKind::Distance))
        return BadCodeLengths;
    curLit_ = litTable_;
    curDist_ = distTable_;
    return Ok;
}

cPNGinflater::Status cPNGinflater::DecodeHuffmanBlock(BitReader& br, uint8_t* outStart,
                                                      uint8_t*& outRef, uint8_t* outEnd) {
    const uint32_t* const lit = curLit_;
    const uint32_t* const dist = curDist_;
    uint8_t* out = outRef;
    auto leave = [&](Status st) {
        outRef = out;
        return st;
    };

    // Fast loop: enough input for a whole-word refill and room for the longest match plus the
    // overshoot of 8-byte copies, so no per-byte bound test is needed. One refill (>= 56 bits)
    // covers a length code (15), its extra bits (5), a distance code (15) and its extra bits (13).
    constexpr ptrdiff_t kOutSlack = 258 + 16;
    while (br.end_ - br.in_ >= 8 && outEnd - out >= kOutSlack) {
        br.Refill();
        const uint32_t e = Lookup<LitRootBits>(lit, br.buf_);
        br.Drop(EntryBits(e));
        if (EntryKind(e) == kLiteral) {
            *out++ = static_cast<uint8_t>(EntryValue(e));
            // A second literal fits in the bits left; anything else waits for the next refill.
            const uint32_t e2 = Lookup<LitRootBits>(lit, br.buf_);
            if (EntryKind(e2) == kLiteral) {
                br.Drop(EntryBits(e2));
                *out++ = static_cast<uint8_t>(EntryValue(e2));
            }
            continue;
        }
        if (EntryKind(e) != kBase)
            return leave(EntryKind(e) == kEndOfBlock ? Ok : InvalidCode);
        const uint32_t length = EntryValue(e) + br.Take(EntryExtra(e));
        const uint32_t d = Lookup<DistRootBits>(dist, br.buf_);
        if (EntryKind(d) != kBase)
            return leave(InvalidCode);
        br.Drop(EntryBits(d));
        const uint32_t distance = EntryValue(d) + br.Take(EntryExtra(d));
        if (distance > static_cast<size_t>(out - outStart))
            return leave(DistanceTooFar);
        const uint8_t* src = out - distance;
        uint8_t* const stop = out + length;
        if (distance >= 8) {
            // Each 8-byte load reads bytes already written. The copy may run up to 7 bytes past
            // 'stop', inside the slack; later output overwrites them, and nothing past
            // 'produced' counts.
            do {
                std::memcpy(out, src, 8);
                out += 8;
                src += 8;
            } while (out < stop);
        } else if (distance == 1) {
            std::memset(out, *src, length);
        } else {
            // Repeat the pattern of 'distance' bytes in 8-byte stores that advance by a multiple
            // of the distance.
            uint8_t pattern[8];
            for (int i = 0; i < 8; ++i) pattern[i] = src[i % distance];
            const uint32_t step = 8 - (8 % distance);
            do {
                std::memcpy(out, pattern, 8);
                out += step;
            } while (out < stop);
        }
        out = stop;
    }

    // Careful loop near the end of the input or the output (neither condition of the fast loop
    // can hold again): every bit and every byte checked.
    for (;;) {
        if (br.count_ < 48) br.Refill();
        const uint32_t e = Lookup<LitRootBits>(lit, br.buf_);
        br.Drop(EntryBits(e));
        if (!br.Sound())
            return leave(StreamEndsEarly);
        if (EntryKind(e) == kLiteral) {
            if (out == outEnd)
                return leave(OutputOverflow);
            *out++ = static_cast<uint8_t>(EntryValue(e));
            continue;
        }
        if (EntryKind(e) != kBase)
            return leave(EntryKind(e) == kEndOfBlock ? Ok : InvalidCode);
        const uint32_t length = EntryValue(e) + br.Take(EntryExtra(e));
        const uint32_t d = Lookup<DistRootBits>(dist, br.buf_);
        if (EntryKind(d) != kBase)
            return leave(br.Sound() ? InvalidCode : StreamEndsEarly);
        br.Drop(EntryBits(d));
        const uint32_t distance = EntryValue(d) + br.Take(EntryExtra(d));
        if (!br.Sound())
            return leave(StreamEndsEarly);
        if (distance > static_cast<size_t>(out - outStart))
            return leave(DistanceTooFar);
        if (length > static_cast<size_t>(outEnd - out))
            return leave(OutputOverflow);
        const uint8_t* src = out - distance;
        for (uint32_t i = 0; i < length; ++i) out[i] = src[i];
        out += length;
    }
}

cPNGinflater::Status cPNGinflater::InflateBlocks(BitReader& br, uint8_t* outStart, size_t outLimit,
                                                 size_t& produced) {
    uint8_t* out = outStart;
    uint8_t* const outEnd = outStart + outLimit;
    bool final = false;
    Status st = Ok;
    while (!final) {
        br.Refill();
        final = br.Take(1) != 0;
        const uint32_t type = br.Take(2);
        if (!br.Sound()) {
            st = StreamEndsEarly;
            break;
        }
        if (type == 0) {
            // Stored: drop the bits up to the byte boundary, give back the whole bytes still
            // buffered, and read LEN, NLEN and the data straight from the input.
            br.Drop(br.count_ & 7);
            if (!br.Sound()) {
                st = StreamEndsEarly;
                break;
            }
            const size_t buffered = br.count_ / 8 - br.virtualBytes_;
            const uint8_t* p = br.in_ - buffered;
            br.buf_ = 0;
            br.count_ = 0;
            br.virtualBytes_ = 0;
            if (br.end_ - p < 4) {
                st = StreamEndsEarly;
                break;
            }
            const uint32_t len = p[0] | (p[1] << 8);
            const uint32_t nlen = p[2] | (p[3] << 8);
            p += 4;
            if (len != (~nlen & 0xFFFF)) {
                st = StoredLengthMismatch;
                break;
            }
            if (static_cast<size_t>(br.end_ - p) < len) {
                st = StreamEndsEarly;
                break;
            }
            if (static_cast<size_t>(outEnd - out) < len) {
                st = OutputOverflow;
                break;
            }
            std::memcpy(out, p, len);
            out += len;
            br.in_ = p + len;
            continue;
        }
        if (type == 3) {
            st = BadBlockType;
            break;
        }
        st = type == 1 ? SetFixedTables() : ReadDynamicTables(br);
        if (st != Ok) break;
        st = DecodeHuffmanBlock(br, outStart, out, outEnd);
        if (st != Ok) break;
    }
    produced = static_cast<size_t>(out - outStart);
    return st;
}

bool cPNGinflater::InflateRaw(uint8_t* out, size_t outLimit, const uint8_t* in, size_t inLength,
                              size_t& produced) {
    produced = 0;
    BitReader br{in, in + inLength};
    lastStatus_ = InflateBlocks(br, out, outLimit, produced);
    return lastStatus_ == Ok;
}

bool cPNGinflater::InflateData(uint8_t* out, size_t outLimit, const uint8_t* in, size_t inLength,
                               size_t& produced) {
    produced = 0;
    if (!in || inLength < 2) {
        lastStatus_ = InputTooShort;
        return false;
    }
    return InflateRaw(out, outLimit, in + 2, inLength - 2, produced);
}
