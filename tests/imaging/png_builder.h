#pragma once
// Small PNG and deflate builders for the PNG reader tests: chunks with their CRC, zlib streams of
// stored blocks, and a least-significant-bit-first writer for hand-made deflate blocks.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline uint32_t Adler32(const Bytes& d) {
    uint32_t a = 1, b = 0;
    for (uint8_t c : d) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

inline void PutBE32(Bytes& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A zlib stream of stored blocks holding data.
inline Bytes ZlibStored(const Bytes& data) {
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(65535, data.size() - pos);
        const bool last = pos + n == data.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), data.begin() + pos, data.begin() + pos + n);
        pos += n;
    } while (pos < data.size());
    PutBE32(z, Adler32(data));
    return z;
}

struct Png {
    Bytes bytes = {137, 80, 78, 71, 13, 10, 26, 10};

    Png& Chunk(const char* type, const Bytes& data, bool goodCrc = true) {
        PutBE32(bytes, static_cast<uint32_t>(data.size()));
        const size_t start = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        uint32_t crc = Crc32(bytes.data() + start, 4 + data.size());
        if (!goodCrc) crc ^= 0x00010000;
        PutBE32(bytes, crc);
        return *this;
    }
    Png& IHDR(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
        Bytes d;
        PutBE32(d, w);
        PutBE32(d, h);
        d.insert(d.end(), {depth, colorType, 0, 0, interlace});
        return Chunk("IHDR", d);
    }
    Png& IDAT(const Bytes& zlibData) { return Chunk("IDAT", zlibData); }
    Png& IEND() { return Chunk("IEND", {}); }
};

// Rows of raw samples, each behind filter type 0.
inline Bytes Unfiltered(const std::vector<Bytes>& rows) {
    Bytes out;
    for (const Bytes& r : rows) {
        out.push_back(0);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

// Bits least significant first, as deflate packs them.
struct BitWriter {
    Bytes out;
    uint32_t acc = 0;
    int n = 0;
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            acc |= ((value >> i) & 1u) << n;
            if (++n == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                n = 0;
            }
        }
    }
    // A Huffman code goes most significant bit first.
    void PutCode(uint32_t code, int len) {
        for (int i = len - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    Bytes Finish() {
        if (n) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
        return out;
    }
};

// The pixel at column x, row y (from the top) of a premultiplied image: 0xAARRGGBB.
inline uint32_t PixelAt(const uint8_t* bits, int width, int height, int x, int y) {
    uint32_t v;
    std::memcpy(&v, bits + (static_cast<size_t>(height - 1 - y) * width + x) * 4, 4);
    return v;
}

inline std::wstring TempPath(const wchar_t* name) {
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

}  // namespace pngtest
