// GIF encoding into a byte array: a 1920 x 1080 screenshot-like image of 256 colours (exact
// palette), and a 1920 x 1080 photo-like image with the adaptive and with the fixed palette.
// Median time of repeated runs and the size of the output.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cGIFparser.h"
#include "save_bench_data.h"

namespace {

using savebench::MedianMs;
using savebench::Next;
using savebench::Photo;

// Windows, bars and lines of text in 256 colours.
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
            int k = ((x / 240) + (y / 90) * 8) % 64;  // window backgrounds
            if (y % 18 > 4 && y % 18 < 14 && (x / 7 + y / 18) % 11 > 2)
                k = 64 + (x / 7 * 31 + y / 18 * 17) % 192;  // text
            p[x] = palette[k];
        }
    }
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

} // namespace

int main()
{
    cAlphaImage screen, photo;
    Screenshot(screen, 1920, 1080);
    Photo(photo, 1920, 1080);

    struct Case {
        const char* name;
        cAlphaImage* image;
        bool adaptive;
    };
    const Case cases[] = {
        {"screenshot, exact palette ", &screen, true},
        {"photo, adaptive palette   ", &photo, true},
        {"photo, fixed palette      ", &photo, false},
    };
    std::printf("GIF encoding into a byte array, 1920 x 1080 (median of 7)\n");
    for (const Case& c : cases) {
        std::vector<uint8_t> gif;
        bool ok = true, matched = false;
        const double ms = MedianMs([&] {
            bool adaptive = c.adaptive;
            uint8_t tolerance = 128;
            ok = cGIFparser().SaveAsGIF(*c.image, std::wstring(), gif, adaptive, tolerance) && ok;
            matched = adaptive;
        });
        std::printf("  %s %8.1f ms  %8zu bytes  %s%s\n", c.name, ms, gif.size(),
                    matched ? "nearest-colour matching" : "exact colours", ok ? "" : "  (FAILED)");
    }
    std::printf("save_gif_bench done\n");
    return 0;
}
