// Saving PNG into a byte array: the own writer (default filters and the per-row choice) beside
// GDI+'s PNG encoder, on a 1920 x 1080 photo-like image and a screenshot-like image of 256
// colours. Median time of repeated runs and the size of the output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/cGDIPlus.h"
#include "imaging/formats/cPNGwriter.h"

namespace {

// A fixed number of runs, 7 by default, with the median at index 3 after sorting.
template <class Fn>
double MedianMs(Fn fn, int runs = 7)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        fn();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

uint32_t Next(uint32_t& seed)
{
    // Returns the upper 16 bits of the new 32-bit state, always in 0..65535.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Smooth light falling over a scene, with sensor noise: thousands of colours, opaque.
void Photo(cAlphaImage& image, int w, int h)
{
    image.InitializeDIB(w, h);
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y) {
        // Row y goes to scan line h-1-y, so the top of the picture is the last row in memory.
        // scanWidth is the row stride.
        uint8_t* p = image.BitsPointer() + static_cast<size_t>(h - 1 - y) * image.scanWidth();
        for (int x = 0; x < w; ++x, p += 4) {
            int n = static_cast<int>(Next(seed) % 7) - 3;
            // The same noise value, from -3 to 3, shifts all three channels; the bytes are stored
            // as blue, green, red, alpha.
            int r = 90 + 80 * x / w + (y * 37 / h) + n, g = 60 + 120 * y / h + n, b = 160 - 90 * x / w + n;
            p[0] = static_cast<uint8_t>(std::clamp(b, 0, 255));
            p[1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp(r, 0, 255));
            p[3] = 255;
        }
    }
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

// Windows, bars and lines of text in at most 256 colours.
void Screenshot(cAlphaImage& image, int w, int h)
{
    image.InitializeDIB(w, h);
    uint32_t seed = 5;
    uint32_t palette[256];
    for (uint32_t& c : palette)
        c = 0xFF000000u | (Next(seed) << 8 & 0xFFFF00) | (Next(seed) & 0xFF);
    for (int y = 0; y < h; ++y) {
        uint32_t* p = reinterpret_cast<uint32_t*>(image.BitsPointer() + static_cast<size_t>(h - 1 - y) * image.scanWidth());
        for (int x = 0; x < w; ++x) {
            // The picture splits into 480 x 270 tiles, four per tile row. x=1000, y=300 gives 2 +
            // 4 = 6, so palette[120]; the largest index is 11*20 = 220.
            int window = (x / 480 + y / 270 * 4) % 12;
            uint32_t c = palette[window * 20];
            // The first 24 lines of each 270-line band are drawn as a title bar.
            if (y % 270 < 24)
                c = palette[250];  // title bar
            else if (y % 18 < 11 && x % 480 > 20 && x % 480 < 440 && (x * 7 + y * 3) % 11 < 5)
                c = palette[(window * 20 + 1 + (x + y) % 19) % 256];  // text
            p[x] = c;
        }
    }
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

} // namespace

int main()
{
    cAlphaImage host;
    // A zero token means GDI+ did not start, and every GDI+ timing is then skipped.
    const ULONG_PTR token = host.CreateGDIplusToken();
    struct Sample {
        const char* name;
        void (*make)(cAlphaImage&, int, int);
    } samples[] = {{"photo 1920x1080", Photo}, {"screenshot 1920x1080, 256 colours", Screenshot}};

    double ratioSum = 0;
    int ratios = 0;
    for (const Sample& s : samples) {
        cAlphaImage image;
        s.make(image, 1920, 1080);
        // Each image is saved with two filter-choice settings; only the first is compared with
        // GDI+.
        for (int choice : {0, 6}) {
            cPNGwriter writer;
            writer.PropertySet(cPNGwriter::pngFilterChoice, choice);
            std::vector<uint8_t> out;
            // The printed size comes from the output of the last timed run.
            double ms = MedianMs([&] { writer.SaveAsPNG(image, L"", out); });
            std::printf("%-36s own writer, filter choice %d: %8.1f ms %9zu bytes\n", s.name, choice, ms, out.size());
            if (choice == 0) {
                std::vector<uint8_t> gdip;
                double gms = -1;
                if (token) {
                    gms = MedianMs([&] {
                        cGDIPlus g;
                        g.SaveToPNG(L"", gdip, image, token);
                    });
                }
                std::printf("%-36s GDI+ encoder:                 %8.1f ms %9zu bytes\n", s.name, gms, gdip.size());
                // Only images that have a GDI+ time count toward the mean ratio.
                if (gms > 0) {
                    ratioSum += ms / gms;
                    ++ratios;
                }
            }
        }
    }
    if (token)
        host.DestroyGDIplusToken(token);
    // With no ratios, 0 is printed rather than dividing by zero.
    std::printf("pngw_save_bench done: mean time ratio own/GDI+ %.2f over %d images\n",
                ratios ? ratioSum / ratios : 0.0, ratios);
    return 0;
}
