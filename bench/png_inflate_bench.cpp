// The PNG reader's own inflater against zlib's uncompress (zlib1.dll) on the same zlib streams:
// the image data of a small, a medium and a large PNG. Medians of repeated runs.
#include <cstdio>

#include "bench/png_bench_data.h"
#include "imaging/formats/cPNGinflater.h"

using namespace pngbench;

int main() {
    const Uncompress uncompress = ZlibFn<Uncompress>("uncompress");
    std::string closing = "inflate ratio own/zlib (below 1 = faster):";
    for (const Sample& s : kSamples) {
        const Bytes raw = FilteredImage(s.width, s.height);
        const Bytes z = ZlibStream(raw);
        Bytes out(raw.size());
        cPNGinflater inflater;

        size_t produced = 0;
        if (!inflater.InflateData(out.data(), out.size(), z.data(), z.size(), produced) || out != raw) {
            std::printf("%s: own inflater gave other bytes\n", s.name);
            return 1;
        }
        const double own = MedianMs([&] { inflater.InflateData(out.data(), out.size(), z.data(), z.size(), produced); });
        const double zlib = MedianMs([&] {
            unsigned long n = static_cast<unsigned long>(out.size());
            uncompress(out.data(), &n, z.data(), static_cast<unsigned long>(z.size()));
        });
        const double mb = raw.size() / 1e6;
        std::printf("%-16s %8zu -> %9zu bytes   own %8.3f ms (%6.0f MB/s)   zlib %8.3f ms (%6.0f MB/s)   own/zlib %.2f\n",
                    s.name, z.size(), raw.size(), own, mb / own * 1000, zlib, mb / zlib * 1000, own / zlib);
        char part[64];
        std::snprintf(part, sizeof part, " %s %.2f;", s.name, own / zlib);
        closing += part;
    }
    std::printf("%s\n", closing.c_str());
    return 0;
}
