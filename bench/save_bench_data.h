/*
 * Shared helpers for the JPEG and GIF save benchmarks. MedianMs gives the median of a fixed number
 * of timed runs. Next is a seeded pseudo-random step. Photo uses Next to paint an opaque picture
 * whose pixels depend only on its seed and size. The picture has sky, wavy ground, 60 shaded discs
 * and per-pixel noise.
 */
#pragma once
// Shared by the JPEG and GIF encoding benchmarks: timing and a 1920 x 1080 photo-like picture.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "imaging/core/cAlphaImage.h"

namespace savebench {

template <class Fn>
inline double MedianMs(Fn fn, int runs = 7)
{
    // Seven runs by default; after sorting, index 3 is the median.
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline uint32_t Next(uint32_t& seed)
{
    // Returns the upper 16 bits of the state, in 0..65535.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// A sky gradient, soft hills, scattered objects with shading, and sensor noise.
inline void Photo(cAlphaImage& image, int w, int h)
{
    image.InitializeDIB(w, h);
    uint32_t seed = 17;
    // A disc: its centre, its radius and its colour.
    struct Blob {
        int x, y, r, cr, cg, cb;
    };
    std::vector<Blob> blobs;
    // Sixty discs with radius 20..159. Their centres lie anywhere in the picture.
    for (int i = 0; i < 60; ++i)
        blobs.push_back({static_cast<int>(Next(seed) % w), static_cast<int>(Next(seed) % h),
                         20 + static_cast<int>(Next(seed) % 140), static_cast<int>(Next(seed) % 256),
                         static_cast<int>(Next(seed) % 256), static_cast<int>(Next(seed) % 256)});
    for (int y = 0; y < h; ++y) {
        // Picture row y is written to scan line h-1-y, so the first row painted is the last in
        // memory.
        uint8_t* p = image.BitsPointer() + static_cast<size_t>(h - 1 - y) * image.scanWidth();
        for (int x = 0; x < w; ++x, p += 4) {
            double r, g, b;
            // Rows above this wavy line, which sits near 60% of the height, are sky; rows below it
            // get a ripple texture.
            const double ground = h * 0.6 + 70 * std::sin(x * 0.004) + 25 * std::sin(x * 0.031);
            if (y < ground) {
                r = 90 + 80.0 * y / h;
                g = 140 + 70.0 * y / h;
                b = 235 - 30.0 * y / h;
            } else {
                const double t = std::sin(x * 0.05 + y * 0.07) * 12;
                r = 70 + t + 40.0 * (y - ground) / h;
                g = 120 + t;
                b = 50 + t / 2;
            }
            // Later discs overwrite earlier ones. The shade falls from 1 at the centre to 0.5 at
            // the rim.
            for (const Blob& o : blobs) {
                const double dx = x - o.x, dy = y - o.y, d2 = dx * dx + dy * dy;
                if (d2 < o.r * o.r) {
                    const double shade = 1.0 - 0.5 * std::sqrt(d2) / o.r;
                    r = o.cr * shade;
                    g = o.cg * shade;
                    b = o.cb * shade;
                }
            }
            // Noise from -4 to 4 is shared by the three channels.
            const int n = static_cast<int>(Next(seed) % 9) - 4;
            p[0] = static_cast<uint8_t>(std::clamp(static_cast<int>(b) + n, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(static_cast<int>(g) + n, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(static_cast<int>(r) + n, 0, 255));
            p[3] = 255;
        }
    }
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

}  // namespace savebench
