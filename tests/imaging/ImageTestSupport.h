/*
 * Shared header-only helpers for the image tests. Pixel access goes through At, which maps a
 * top-left (x, y) onto the bottom-up rows of the image's DIB buffer, and the image getters,
 * setters and fills build on it. Builders assemble input byte by byte: little- and big-endian
 * words, zlib streams of stored blocks with their Adler-32, PNG chunks with their CRC-32, and a
 * deflate bit writer. The reading side splits a written PNG into chunks, inflates its IDAT through
 * zlib1.dll and undoes the row filters so tests can compare raw samples. Temporary files and
 * folders carry the process id and are removed by their destructors.
 */
#pragma once
// Helpers for the image library's tests: pixels read and written by (x, y) from the top-left,
// byte and PNG builders with one CRC, the chunks of a written PNG read back, drawing engines and
// canvases, and files of their own in the temporary folder.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGwriter.h"

namespace imagingtest {

using Bytes = std::vector<uint8_t>;

// ---- Pixels ------------------------------------------------------------------------------------

// The stored pixel (x, y) counted from the top-left: B, G, R, A, premultiplied.
inline uint8_t* At(const cAlphaImage& img, int x, int y)
{
    // Rows are stored bottom-up, so top-left y maps to row Height - 1 - y, each scanWidth bytes
    // long, with 4 bytes a pixel; in a 4 x 2 image with 16-byte rows, (3, 0) is at 16 + 12 = 28.
    return img.BitsPointer() + static_cast<size_t>(img.Height() - 1 - y) * img.scanWidth() + x * 4;
}

// A pixel as the writers' tests give it.
struct Pixel {
    // Named in R, G, B, A order while the image stores B, G, R, A; the fill and read helpers below
    // swap the order.
    uint8_t r, g, b, a;  // premultiplied, as the image holds it
};

// ---- Files in the temporary folder -------------------------------------------------------------

inline std::wstring TempPath(const wchar_t* name)
{
    // GetTempPathW ends the folder with a backslash, so the name is appended directly; the name is
    // not made unique here.
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    return std::wstring(dir) + name;
}

// ---- Drawing ------------------------------------------------------------------------------------

struct Px {
    // Int fields in stored order, so differences between channels can go negative without
    // wrapping.
    int b, g, r, a;
    bool operator==(const Px& o) const { return b == o.b && g == o.g && r == o.r && a == o.a; }
};

// Lets gtest print a Px when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Px& p)
{
    return os << "(B" << p.b << " G" << p.g << " R" << p.r << " A" << p.a << ")";
}

inline Px Get(const cAlphaImage& img, int x, int y)
{
    // Finishes GDI drawing still batched for the DIB, so the bytes read are the ones drawn.
    GdiFlush();
    const uint8_t* p = At(img, x, y);
    return Px{p[0], p[1], p[2], p[3]};
}

inline void Put(cAlphaImage& img, int x, int y, Px v)
{
    // No bounds check, so x and y must lie inside the image; values outside 0 to 255 keep only
    // their low byte, and no flush is done.
    uint8_t* p = At(img, x, y);
    p[0] = static_cast<uint8_t>(v.b);
    p[1] = static_cast<uint8_t>(v.g);
    p[2] = static_cast<uint8_t>(v.r);
    p[3] = static_cast<uint8_t>(v.a);
}

inline void Fill(cAlphaImage& img, Px v)
{
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            Put(img, x, y, v);
}

// The engines a draw can take; tests switch the others off on the image itself.
enum class Engine { AlphaBlend, GDIplus, Own };

inline const char* EngineName(Engine e)
{
    return e == Engine::AlphaBlend ? "AlphaBlend" : e == Engine::GDIplus ? "GDI+" : "own";
}

inline void UseEngine(cAlphaImage& img, Engine e)
{
    // Own is chosen by turning both other engines off.
    img.SetGDIplusEnabled(e == Engine::GDIplus);
    img.SetAlphaBlendFriendly(e == Engine::AlphaBlend);
}

inline std::unique_ptr<cAlphaImage> NewImage(int w, int h, Px fill = Px{0, 0, 0, 0})
{
    auto img = std::make_unique<cAlphaImage>();
    // EXPECT rather than ASSERT, so the helper still returns its image.
    EXPECT_TRUE(img->InitializeDIB(w, h));
    Fill(*img, fill);
    return img;
}

// The source picture most drawing tests use, 4 x 2, premultiplied:
//   top:    red, green, blue, half-transparent white
//   bottom: black, transparent, half-transparent red, white
inline std::unique_ptr<cAlphaImage> SourcePicture()
{
    auto img = NewImage(4, 2);
    Put(*img, 0, 0, {0, 0, 255, 255});
    Put(*img, 1, 0, {0, 255, 0, 255});
    Put(*img, 2, 0, {255, 0, 0, 255});
    Put(*img, 3, 0, {128, 128, 128, 128});
    Put(*img, 0, 1, {0, 0, 0, 255});
    Put(*img, 1, 1, {0, 0, 0, 0});
    Put(*img, 2, 1, {0, 0, 128, 128});
    Put(*img, 3, 1, {255, 255, 255, 255});
    // The half-transparent pixels keep every channel at or below their alpha, as premultiplied
    // data needs; the image is then marked as partly transparent and premultiplied.
    img->SetAlpha(cAlphaImage::alphaPartial);
    img->SetImageType(cAlphaImage::srcBitmapPremultiplied);
    return img;
}

inline int MaxDifference(const cAlphaImage& a, const cAlphaImage& b, bool withAlpha, int* atX = nullptr,
                         int* atY = nullptr)
{
    // b must be at least a's size. atX and atY are written only when a larger difference turns up,
    // so with equal images they keep what the caller put there, and on ties the first pixel in row
    // order from the top wins.
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const Px p = Get(a, x, y), q = Get(b, x, y);
            // Largest per-channel difference; for example (B10 G0 R0 A0) against (B3 G0 R0 A255)
            // gives 7 without alpha and 255 with it.
            int d = std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r)});
            if (withAlpha)
                d = std::max(d, std::abs(p.a - q.a));
            if (d > worst) {
                worst = d;
                if (atX)
                    *atX = x;
                if (atY)
                    *atY = y;
            }
        }
    return worst;
}

// A memory DC over a 32-bit DIB of its own, for draws onto a device context.
class MemoryCanvas {
public:
    MemoryCanvas(int w, int h, Px fill)
    {
        // The fill goes into the bits before the DC is taken, and the image manages its own DC so
        // LoadDIBinDC(true) hands back a DC over those bits.
        image_.InitializeDIB(w, h);
        Fill(image_, fill);
        image_.SetManageOwnDC(true);
        dc_ = image_.LoadDIBinDC(true);
    }
    // The matching LoadDIBinDC(false) lets the DC go before the image member is destroyed.
    ~MemoryCanvas() { image_.LoadDIBinDC(false); }
    HDC dc() const { return dc_; }
    const cAlphaImage& image() const { return image_; }

private:
    cAlphaImage image_;
    HDC dc_ = nullptr;
};

// ---- Loading ------------------------------------------------------------------------------------

inline void Put16(Bytes& b, uint32_t v)
{
    // Little-endian: low byte first.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    // Two little-endian halves, so 0x12345678 becomes 78 56 34 12.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// The stored pixel at (x, y) from the top-left as 0xAARRGGBB (premultiplied, as stored).
inline uint32_t PixelAt(const cAlphaImage& image, int x, int y)
{
    const uint8_t* p = At(image, x, y);
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void SetPixelAt(cAlphaImage& image, int x, int y, uint32_t argb)
{
    uint8_t* p = At(image, x, y);
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

// An image that reaches our own readers only (GDI+ off).
struct OwnImage : cAlphaImage {
    OwnImage() { SetGDIplusEnabled(false); }
};

// A file in the test data folder, read whole.
inline Bytes ReadTestFile(const std::wstring& relative)
{
    Bytes bytes;
    std::wstring path = std::wstring(VELMORA_TESTDATA) + L"/" + relative;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(h, nullptr), read = 0;
    bytes.resize(size);
    if (!ReadFile(h, bytes.data(), size, &read, nullptr))
        read = 0;
    bytes.resize(read);
    CloseHandle(h);
    return bytes;
}

// A file of its own in the temporary folder, removed when the object goes.
struct TempFile {
    std::wstring path;
    explicit TempFile(const Bytes& content, const wchar_t* name = L"velmora-load.bin")
    {
        path = TempPath((std::to_wstring(GetCurrentProcessId()) + L"-" + name).c_str());
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (h != INVALID_HANDLE_VALUE) {
            WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
            CloseHandle(h);
        }
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
};

// ---- PNG and deflate builders -------------------------------------------------------------------

inline uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    // The bitwise reflected CRC-32, inverted on the way in and out; passing an earlier result as
    // crc continues the sum over more bytes.
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only after shifting out a one bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline uint32_t Adler32(const Bytes& d) {
    uint32_t a = 1, b = 0;
    for (uint8_t c : d) {
        // Both sums are kept modulo 65521 as Adler-32 defines them; an empty input gives 1.
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

inline void PutBE32(Bytes& out, uint32_t v) {
    // Most significant byte first, as PNG lengths and CRCs and the zlib trailer need.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// A zlib stream of stored blocks holding data.
inline Bytes ZlibStored(const Bytes& data) {
    // Two-byte zlib header, then stored deflate blocks and the Adler-32 of the data.
    Bytes z = {0x78, 0x01};
    size_t pos = 0;
    // A do/while so even empty data gets one final block of length 0; 70000 bytes become a
    // 65535-byte block and a final one of 4465.
    do {
        const size_t n = std::min<size_t>(65535, data.size() - pos);
        const bool last = pos + n == data.size();
        // The final flag sits in the lowest bit and block type 0, stored, in the next two; stored
        // data starts at the next byte boundary, so the rest of the byte is padding.
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        // LEN and then its one's complement NLEN, both little-endian.
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), data.begin() + pos, data.begin() + pos + n);
        pos += n;
    } while (pos < data.size());
    PutBE32(z, Adler32(data));
    return z;
}

struct Png {
    // Starts with the 8-byte PNG signature, and each chunk is appended after it.
    Bytes bytes = {137, 80, 78, 71, 13, 10, 26, 10};

    Png& Chunk(const char* type, const Bytes& data, bool goodCrc = true) {
        // The length counts only the data; the CRC covers type and data but not the length.
        PutBE32(bytes, static_cast<uint32_t>(data.size()));
        const size_t start = bytes.size();
        bytes.insert(bytes.end(), type, type + 4);
        bytes.insert(bytes.end(), data.begin(), data.end());
        uint32_t crc = Crc32(bytes.data() + start, 4 + data.size());
        // Flipping one bit leaves a stored CRC that no longer matches the chunk.
        if (!goodCrc) crc ^= 0x00010000;
        PutBE32(bytes, crc);
        return *this;
    }
    Png& IHDR(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
        Bytes d;
        PutBE32(d, w);
        PutBE32(d, h);
        // After width and height: bit depth, colour type, compression and filter method 0, and the
        // interlace method, 13 bytes in all.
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
        // Each row starts with its filter type byte; 0 means the samples follow unchanged.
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
    // Appends the low bits of value, lowest first, filling each byte from its least significant
    // bit; a byte goes out as soon as it holds 8 bits.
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
        // Fed to Put one bit at a time from the top, so the code's highest bit is written first.
        for (int i = len - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    Bytes Finish() {
        // A partial last byte goes out with its unused high bits zero; out keeps its bytes, so a
        // later Put appends after them.
        if (n) out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
        return out;
    }
};

// The pixel at column x, row y (from the top) of a premultiplied image: 0xAARRGGBB.
inline uint32_t PixelAt(const uint8_t* bits, int width, int height, int x, int y) {
    uint32_t v;
    // Bottom-up rows of exactly width pixels, copied as a little-endian word, so the bytes B, G,
    // R, A read as 0xAARRGGBB.
    std::memcpy(&v, bits + (static_cast<size_t>(height - 1 - y) * width + x) * 4, 4);
    return v;
}

// ---- Written PNGs read back ----------------------------------------------------------------------

// Fills an image from rows given top row first.
inline void Fill(cAlphaImage& image, int width, int height, const std::vector<Pixel>& pixels, int alphaKind)
{
    // ASSERT in a helper returns only from the helper; the calling test goes on unless it checks
    // for a fatal failure.
    ASSERT_TRUE(image.InitializeDIB(width, height));
    // pixels holds width x height entries, row by row from the top.
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel& p = pixels[static_cast<size_t>(y) * width + x];
            uint8_t* d = At(image, x, y);
            d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
        }
    image.SetAlpha(alphaKind);
}

inline uint32_t BigEndian(const uint8_t* p)
{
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
    // Anything under 8 bytes or not starting with the signature fails at once with no chunks.
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) {
        ADD_FAILURE() << "no PNG signature";
        return chunks;
    }
    size_t at = 8;
    while (at < png.size()) {
        // Each chunk needs at least 12 bytes: length, type and CRC.
        if (png.size() - at < 12) {
            ADD_FAILURE() << "truncated chunk at " << at;
            break;
        }
        uint32_t length = BigEndian(&png[at]);
        // size - at is at least 12 here, so the unsigned subtraction cannot wrap.
        if (png.size() - at - 12 < length) {
            ADD_FAILURE() << "chunk runs past the end at " << at;
            break;
        }
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[at + 4]), 4);
        c.data.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
        // A wrong CRC is reported, but the chunk is kept and parsing goes on.
        EXPECT_EQ(BigEndian(&png[at + 8 + length]), Crc32(&png[at + 4], length + 4)) << "CRC of " << c.type;
        chunks.push_back(std::move(c));
        // The next chunk starts after length, type, data and CRC.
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

// The first chunk of that type, pointing into chunks, so it stays valid only while that vector
// lives unchanged; null when there is none.
inline const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (const Chunk& c : chunks)
        if (c.type == type)
            return &c;
    return nullptr;
}

// zlib's uncompress, called directly from zlib1.dll.
inline std::vector<uint8_t> Inflate(const std::vector<uint8_t>& stream, size_t expected)
{
    using Uncompress = int(__cdecl*)(uint8_t*, unsigned long*, const uint8_t*, unsigned long);
    // Loaded once for the process and never freed; when the DLL or its uncompress export is
    // missing, every call fails the test and returns nothing.
    static HMODULE zlib = LoadLibraryW(L"zlib1.dll");
    auto uncompress = zlib ? reinterpret_cast<Uncompress>(reinterpret_cast<void*>(GetProcAddress(zlib, "uncompress"))) : nullptr;
    if (!uncompress) {
        ADD_FAILURE() << "zlib1.dll is needed to read the written streams back";
        return {};
    }
    // One byte more than expected, so data that inflates to more than expected never comes back
    // with exactly the expected length; Unfilter then sees the size mismatch.
    std::vector<uint8_t> out(expected + 1);
    unsigned long length = static_cast<unsigned long>(out.size());
    int rc = uncompress(out.data(), &length, stream.data(), static_cast<unsigned long>(stream.size()));
    EXPECT_EQ(rc, 0) << "zlib stream does not inflate";
    // A failed inflate gives an empty vector rather than partial data.
    out.resize(rc == 0 ? length : 0);
    return out;
}

// The IHDR fields of interest and the inflated, still filtered image data.
struct Decoded {
    uint32_t width = 0, height = 0;
    int colorType = -1;
    std::vector<uint8_t> filtered;
};

inline int BytesPerPixel(int colorType)
{
    // Assumes 8-bit samples: colour type 2 (RGB) takes 3 bytes a pixel, 6 (RGBA) 4, and any other
    // type is counted as 1.
    return colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
}

inline Decoded ReadImageData(const std::vector<uint8_t>& png)
{
    Decoded d;
    std::vector<Chunk> chunks = Chunks(png);
    const Chunk* ihdr = Find(chunks, "IHDR");
    // IHDR data must be 13 bytes: width at 0, height at 4, bit depth at 8, colour type at 9.
    if (!ihdr || ihdr->data.size() != 13) {
        ADD_FAILURE() << "no IHDR";
        return d;
    }
    d.width = BigEndian(&ihdr->data[0]);
    d.height = BigEndian(&ihdr->data[4]);
    d.colorType = ihdr->data[9];
    int idats = 0;
    std::vector<uint8_t> stream;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") {
            ++idats;
            // The data of the last IDAT is kept; the check below requires exactly one.
            stream = c.data;
        }
    EXPECT_EQ(idats, 1);
    // One filter byte per row plus its samples: a 3 x 2 RGBA image gives 2 x (3 x 4 + 1) = 26
    // bytes.
    d.filtered = Inflate(stream, static_cast<size_t>(d.height) * (d.width * BytesPerPixel(d.colorType) + 1));
    return d;
}

// The rows without their filters, as the PNG standard undoes them; one vector per row, top first.
inline std::vector<std::vector<uint8_t>> Unfilter(const Decoded& d)
{
    const int bpp = BytesPerPixel(d.colorType);
    const size_t rowLength = d.width * bpp;
    std::vector<std::vector<uint8_t>> rows;
    // A wrong total size fails and returns no rows rather than reading past the data.
    if (d.filtered.size() != d.height * (rowLength + 1)) {
        ADD_FAILURE() << "image data of " << d.filtered.size() << " bytes";
        return rows;
    }
    // An all-zero row stands above the first row, as the PNG filters assume.
    std::vector<uint8_t> prior(rowLength, 0);
    for (uint32_t y = 0; y < d.height; ++y) {
        const uint8_t* f = &d.filtered[y * (rowLength + 1)];
        std::vector<uint8_t> row(rowLength);
        for (size_t x = 0; x < rowLength; ++x) {
            // Left and upper-left are 0 within the first pixel, the first bpp bytes of a row.
            int left = x >= static_cast<size_t>(bpp) ? row[x - bpp] : 0;
            int up = prior[x];
            int ul = x >= static_cast<size_t>(bpp) ? prior[x - bpp] : 0;
            int pred = 0;
            switch (f[0]) {
            case 0: pred = 0; break;
            case 1: pred = left; break;
            case 2: pred = up; break;
            // The average filter rounds down.
            case 3: pred = (left + up) / 2; break;
            case 4: {
                int p = left + up - ul, pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - ul);
                // Paeth picks whichever neighbour is closest to left + up - upper-left, ties going
                // to left, then to up.
                pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : ul);
                break;
            }
            // An unknown filter type fails the test and leaves the byte with no prediction.
            default: ADD_FAILURE() << "filter type " << int(f[0]); break;
            }
            // The byte cast adds the prediction modulo 256, which undoes the filter: stored 250
            // with prediction 10 gives 4.
            row[x] = static_cast<uint8_t>(f[1 + x] + pred);
        }
        // The finished row becomes the row above for the next one.
        prior = row;
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::vector<uint8_t> SaveToBytes(cPNGwriter& writer, cAlphaImage& image)
{
    std::vector<uint8_t> out;
    // EXPECT, not ASSERT, so a failed save still returns out as the writer left it.
    EXPECT_TRUE(writer.SaveAsPNG(image, L"", out));
    return out;
}

inline std::vector<uint8_t> TextBytes(const char* text)
{
    // The text's bytes without the terminating zero.
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// ---- Saving -------------------------------------------------------------------------------------

// Fills a width x height image; pixel(x, y) counts y from the top row.
inline void Fill(cAlphaImage& image, int width, int height, const std::function<Pixel(int, int)>& pixel)
{
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            uint8_t* d = At(image, x, y);
            d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
        }
    // Always marks the image opaque, whatever alpha the pixels were given.
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

// The pixel at (x, y) from the top row, as stored.
inline Pixel StoredPixel(const cAlphaImage& image, int x, int y)
{
    const uint8_t* d = At(image, x, y);
    // Stored B, G, R, A turned back into a Pixel's R, G, B, A fields.
    return Pixel{d[2], d[1], d[0], d[3]};
}

inline bool operator==(const Pixel& a, const Pixel& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A small deterministic noise source.
inline uint32_t Noise(uint32_t& state)
{
    // One linear congruential step on state; the low 8 bits are dropped, so results lie below 2^24
    // and the same seed always gives the same sequence.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A folder of its own under the temporary folder; its files go with it.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH, base);
        // The process id and a running counter keep the folders of one process apart from each
        // other and from other runs; the creation result is not checked.
        path = std::wstring(base) + L"velmora_save_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(counter++);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        for (const std::wstring& name : Files()) {
            std::wstring full = path + L"\\" + name;
            // Read-only files are made normal first so DeleteFileW can remove them; the emptied
            // folder goes last.
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(full.c_str());
        }
        RemoveDirectoryW(path.c_str());
    }
    std::wstring File(const std::wstring& name) const { return path + L"\\" + name; }
    // The names of the files in the folder.
    std::vector<std::wstring> Files() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            // Directory entries, "." and ".." among them, are left out, and only bare names are
            // returned, not full paths.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }

private:
    std::wstring path;
    // An inline static, so one counter is shared by every test file that includes this header.
    static inline int counter = 0;
};

inline bool Exists(const std::wstring& name)
{
    // True for any existing path, file or folder.
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::vector<uint8_t> ReadAll(const std::wstring& name)
{
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    // Sized from the file, then cut to what ReadFile delivered; an empty file skips the read and a
    // missing one gives an empty vector.
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(h);
    bytes.resize(read);
    return bytes;
}

inline void WriteAll(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // ASSERT here leaves only this helper; a short write fails the test after the handle has been
    // closed.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, bytes.size());
}

}  // namespace imagingtest
