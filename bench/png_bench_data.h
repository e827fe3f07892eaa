/*
 * Builds test PNG files in memory and times functions for the PNG benchmarks. A seeded generator
 * paints an RGBA picture and filters its rows the way a PNG encoder does. zlib1.dll, loaded at run
 * time, compresses the rows at level 9 and computes each chunk's CRC. PngFile wraps the result in
 * a header chunk, 64 KiB data chunks and an end chunk. MedianMs times any callable. Every call of
 * PngFile rebuilds the file, and the same sample always gives the same bytes.
 */
#pragma once
// Pictures for the PNG benchmarks: photographic-looking RGBA images (smooth gradients, noise,
// flat areas, hard edges) filtered the way encoders do and compressed with zlib at level 9 into
// real PNG files, at three sizes.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace pngbench {

using Bytes = std::vector<uint8_t>;

// One benchmark picture: a printable label and its pixel size.
struct Sample {
    const char* name;
    int width, height;
};
constexpr Sample kSamples[] = {{"small 48x48", 48, 48}, {"medium 640x480", 640, 480}, {"large 2560x1600", 2560, 1600}};

using Compress2 = int(__cdecl*)(uint8_t*, unsigned long*, const uint8_t*, unsigned long, int);
using Uncompress = int(__cdecl*)(uint8_t*, unsigned long*, const uint8_t*, unsigned long);
using Crc32 = unsigned long(__cdecl*)(unsigned long, const uint8_t*, unsigned int);

// The library is loaded on the first use for each function type Fn and kept for the whole process.
// The process exits if it cannot be found, so callers never see a null module.
template <class Fn>
Fn ZlibFn(const char* name) {
    static HMODULE zlib = LoadLibraryA("zlib1.dll");
    if (!zlib) {
        std::printf("zlib1.dll not found\n");
        std::exit(1);
    }
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(zlib, name)));
}

// Filtered rows (type byte + RGBA) of a synthetic picture; Paeth for most rows, as encoders pick.
inline Bytes FilteredImage(int w, int h) {
    // The seed depends only on the size, so each run builds the same picture; 48x48 seeds with
    // 48*31+48 = 1536.
    std::mt19937 rng(w * 31 + h);
    const size_t stride = static_cast<size_t>(w) * 4;
    Bytes pixels(stride * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &pixels[y * stride + x * 4];
            // Tiles of 64 x 48 pixels where (x/64 + y/48) % 3 == 0 get no noise; the tile at x
            // 0..63, y 0..47 gives 0, so it is flat.
            const bool flat = (x / 64 + y / 48) % 3 == 0;
            // Noise lies in -3..3 and is added alike to the three colour channels.
            const int noise = flat ? 0 : static_cast<int>(rng() % 7) - 3;
            p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + noise, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(((x + y) / 8 % 2) * 120 + 60 + noise, 0, 255));
            p[3] = (x * x + y * y) % 997 < 40 ? 128 : 255;
        }
    Bytes out;
    // Each output row is one filter-type byte followed by the stride of filtered bytes.
    out.reserve((stride + 1) * h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* cur = &pixels[y * stride];
        const uint8_t* up = y ? cur - stride : nullptr;
        // Rows 0, 8, 16 and so on use the Sub filter (type 1); all other rows use Paeth (type 4).
        const uint8_t type = y % 8 == 0 ? 1 : 4;
        out.push_back(type);
        for (size_t i = 0; i < stride; ++i) {
            // a is the same channel one pixel to the left, b is the byte above and c is
            // above-left; each is 0 at the left edge or on the first row.
            const int a = i >= 4 ? cur[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
            int pred = a;
            if (type == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                // Ties go to a, then b. For a=10, b=20, c=15: p=15, pa=5, pb=5, pc=0, so c is
                // chosen.
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The uint8_t cast wraps the difference modulo 256, which is what a decoder expects.
            out.push_back(static_cast<uint8_t>(cur[i] - pred));
        }
    }
    return out;
}

inline Bytes ZlibStream(const Bytes& raw) {
    // The buffer holds the input plus 1% plus 64 bytes. compress2 then writes the real compressed
    // length back into size.
    unsigned long size = static_cast<unsigned long>(raw.size() + raw.size() / 100 + 64);
    Bytes z(size);
    ZlibFn<Compress2>("compress2")(z.data(), &size, raw.data(), static_cast<unsigned long>(raw.size()), 9);
    z.resize(size);
    return z;
}

inline void PutBE32(Bytes& b, uint32_t v) {
    // The most significant byte goes first: 0x00000100 gives 00 00 01 00.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

inline void Chunk(Bytes& png, const char* type, const uint8_t* data, size_t n) {
    PutBE32(png, static_cast<uint32_t>(n));
    // start marks the type bytes, so the CRC covers the type and the data but not the length.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data, data + n);
    PutBE32(png, static_cast<uint32_t>(ZlibFn<Crc32>("crc32")(0, png.data() + start, static_cast<unsigned>(n + 4))));
}

// A PNG file of the sample, its image data split into 64 KiB IDAT chunks as encoders write them.
inline Bytes PngFile(const Sample& s) {
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    Bytes ihdr;
    PutBE32(ihdr, s.width);
    PutBE32(ihdr, s.height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr.data(), ihdr.size());
    const Bytes z = ZlibStream(FilteredImage(s.width, s.height));
    // A 150000-byte stream becomes IDAT chunks of 65536, 65536 and 18928 bytes.
    for (size_t pos = 0; pos < z.size(); pos += 65536)
        Chunk(png, "IDAT", z.data() + pos, std::min<size_t>(65536, z.size() - pos));
    // With n = 0 the insert range is empty, so the null pointer is never read.
    Chunk(png, "IEND", nullptr, 0);
    return png;
}

// Median milliseconds of runs of fn, with at least 'minRuns' runs and about a second in total.
template <class Fn>
double MedianMs(Fn fn, int minRuns = 9) {
    std::vector<double> times;
    double total = 0;
    // The loop runs at least minRuns times, then keeps going until about 1000 ms in total,
    // stopping at 2000 runs.
    while (static_cast<int>(times.size()) < minRuns || (total < 1000 && times.size() < 2000)) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        times.push_back(ms);
        total += ms;
    }
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper middle value; 10 runs give index 5.
    return times[times.size() / 2];
}

}  // namespace pngbench
