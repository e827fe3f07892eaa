/*
 * Builds test images from pixel lists given top row first, and takes written PNG bytes apart for
 * checking. Chunks splits the bytes and tests each checksum with Crc32. Types and Find look into
 * the chunk list. ReadImageData takes width, height and colour type from IHDR and inflates the
 * single IDAT through zlib1.dll. Unfilter turns that Decoded result into raw rows. Problems are
 * reported with ADD_FAILURE or EXPECT so the test goes on, and the helper returns an empty or
 * partial result instead of stopping.
 */
#pragma once
// Helpers for the PNG writer tests: images built pixel by pixel, the chunks of a written PNG read
// back with their checksums tested by a CRC of our own, and zlib streams inflated with zlib.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGwriter.h"

namespace pngw {

struct Pixel {
    // Holds the premultiplied values exactly as they are written into the image.
    uint8_t r, g, b, a;  // premultiplied, as the image holds it
};

// Fills an image from rows given top row first.
inline void Fill(cAlphaImage& image, int width, int height, const std::vector<Pixel>& pixels, int alphaKind)
{
    // An ASSERT inside a void helper returns only from Fill. The calling test keeps running with
    // an image that may not be filled.
    ASSERT_TRUE(image.InitializeDIB(width, height));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel& p = pixels[static_cast<size_t>(y) * width + x];
            // Image rows are stored bottom-up, so top row y goes to stored row height-1-y, with
            // bytes in BGRA order.
            uint8_t* d = image.BitsPointer() + static_cast<size_t>(height - 1 - y) * image.scanWidth() + 4 * x;
            d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
        }
    // The alpha kind is taken from the caller and is not worked out from the pixels.
    image.SetAlpha(alphaKind);
}

// Computes CRC-32 bit by bit with the reflected polynomial that PNG uses, starting from all ones
// and inverting at the end, without a lookup table.
inline uint32_t Crc32(const uint8_t* data, size_t n)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

inline uint32_t BigEndian(const uint8_t* p)
{
    // PNG chunk lengths and CRCs are stored with the most significant byte first.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// The chunks of a PNG; fails the test on a bad signature, a chunk that runs past the end or a
// wrong checksum.
inline std::vector<Chunk> Chunks(const std::vector<uint8_t>& png)
{
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<Chunk> chunks;
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    while (at < png.size()) {
        // Every chunk needs at least 12 bytes: length, type and CRC.
        if (png.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk at " << at;
            break;
        }
        uint32_t length = BigEndian(&png[at]);
        // The remaining size is already known to be at least 12, so this subtraction cannot wrap.
        // For example, 20 bytes left with length 9 gives 8 < 9, which is reported.
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk runs past the end at " << at;
            break;
        }
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        c.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // The CRC covers the type and the data but not the length. A mismatch is a non-fatal
        // expectation, so the chunk is still returned.
        EXPECT_EQ(BigEndian(&png[at + 8 + length]), Crc32(&png[at + 4], length + 4)) << "CRC of " << c.type;
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return chunks;
}

inline std::vector<std::string> Types(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> t;
    for (const Chunk& c : chunks)
        t.push_back(c.type);
    return t;
}

inline const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type)
{
    // Returns the first chunk of that type. The pointer stays valid only as long as the vector
    // lives and is not changed.
    for (const Chunk& c : chunks)
        if (c.type == type)
            return &c;
    return nullptr;
}

// zlib's uncompress, called directly from zlib1.dll.
inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected)
{
    using Uncompress = int(__cdecl*)(uint8_t*, unsigned long*, const uint8_t*, unsigned long);
    // Loaded once per process and never freed. If the DLL is missing, every call reports a
    // failure.
    static HMODULE zlib = LoadLibraryW(L"zlib1.dll");
    auto uncompress = zlib ? reinterpret_cast<Uncompress>(reinterpret_cast<void*>(GetProcAddress(zlib, "uncompress"))) : nullptr;
    if (!uncompress) {
        ADD_FAILURE() << "zlib1.dll is needed to read the written streams back";
        return {};
    }
    // One spare byte lets a stream that is exactly one byte too long inflate successfully, so the
    // size check in Unfilter reports it. A longer stream makes uncompress return an error.
    std::vector<uint8_t> out(expected + 1);
    unsigned long length = static_cast<unsigned long>(out.size());
    int rc = uncompress(out.data(), &length, stream.data(), static_cast<unsigned long>(stream.size()));
    EXPECT_EQ(rc, 0) << "zlib stream does not inflate";
    // When uncompress fails, the result is empty rather than a partly filled buffer.
    out.resize(rc == 0 ? length : 0);
    return out;
}

// The IHDR fields of interest and the inflated, still filtered image data.
struct Decoded {
    uint32_t width = 0, height = 0;
    // -1 means no IHDR was read.
    int colorType = -1;
    std::vector<uint8_t> filtered;
};

inline int BytesPerPixel(int colorType)
{
    // Assumes 8 bits per sample: colour type 2 gives 3 bytes, type 6 gives 4, and every other
    // type, including palette and grey, gives 1.
    return colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
}

inline Decoded ReadImageData(const std::vector<uint8_t>& png)
{
    Decoded d;
    std::vector<Chunk> chunks = Chunks(png);
    const Chunk* ihdr = Find(chunks, "IHDR");
    // An IHDR chunk always has 13 data bytes.
    if (!ihdr || ihdr->data.size() != 13) {
        ADD_FAILURE() << "no IHDR";
        return d;
    }
    d.width = BigEndian(&ihdr->data[0]);
    d.height = BigEndian(&ihdr->data[4]);
    d.colorType = ihdr->data[9];
    int idats = 0;
    std::vector<uint8_t> stream;
    // If there are several IDAT chunks only the last one is kept, and the expectation below
    // reports that there was more than one.
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") {
            ++idats;
            stream = c.data;
        }
    EXPECT_EQ(idats, 1);
    // Each row holds a filter byte plus width*bpp bytes. A 3 by 2 palette image gives 2 × (3 + 1)
    // = 8 bytes.
    d.filtered = Inflate(stream, static_cast<size_t>(d.height) * (d.width * BytesPerPixel(d.colorType) + 1));
    return d;
}

// The rows without their filters, as the PNG standard undoes them; one vector per row, top first.
inline std::vector<std::vector<uint8_t>> Unfilter(const Decoded& d)
{
    const int bpp = BytesPerPixel(d.colorType);
    const size_t rowLength = d.width * bpp;
    std::vector<std::vector<uint8_t>> rows;
    // A size that does not match, including an empty result after a failed inflate, gives no rows.
    if (d.filtered.size() != d.height * (rowLength + 1)) {
        ADD_FAILURE() << "image data of " << d.filtered.size() << " bytes";
        return rows;
    }
    // The row above the first row counts as zeros, so the Up, Average and Paeth filters see 0
    // there.
    std::vector<uint8_t> prior(rowLength, 0);
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* f = &d.filtered[y * (rowLength + 1)];
        std::vector<uint8_t> row(rowLength);
        for (size_t x = 0; x < rowLength; ++x) {
            // Bytes of the first pixel in a row have no left or upper-left neighbour, and 0 is
            // used for them.
            int left = x >= static_cast<size_t>(bpp) ? row[x - bpp] : 0;
            int up = prior[x];
            int ul = x >= static_cast<size_t>(bpp) ? prior[x - bpp] : 0;
            int pred = 0;
            switch (f[0]) {
            case 0: pred = 0; break;
            case 1: pred = left; break;
            case 2: pred = up; break;
            // Integer division rounds the average down, as the standard requires.
            case 3: pred = (left + up) / 2; break;
            case 4: {
                int p = left + up - ul, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - ul);
                // When there is a tie, left wins over up, and up wins over upper-left.
                pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : ul);
                break;
            }
            default: ADD_FAILURE() << "filter type " << int(f[0]); break;
            }
            // The cast wraps the sum modulo 256.
            row[x] = static_cast<uint8_t>(f[1 + x] + pred);
        }
        // The next row is predicted from this row after it has been unfiltered, not from its
        // filtered bytes.
        prior = row;
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::vector<uint8_t> SaveToBytes(cPNGwriter& writer, cAlphaImage& image)
{
    std::vector<uint8_t> out;
    // An empty name selects byte-array mode. A failed save is reported, but the vector is still
    // returned.
    EXPECT_TRUE(writer.SaveAsPNG(image, L"", out));
    return out;
}

inline std::vector<uint8_t> Bytes(const char* text)
{
    // Only the characters are kept, without the terminating zero.
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

} // namespace pngw
