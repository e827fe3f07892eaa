// A whole PNG decode through the reader's own decoder (with zlib's uncompress, and with the own
// inflater) against GDI+'s decode of the same files. Medians of repeated runs.
#include <cstdio>

#include "bench/png_bench_data.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cPNGparser.h"

using namespace pngbench;

namespace {

double DecodeMs(const Bytes& png, bool gdiplus, bool zlib, ULONG_PTR token) {
    cAlphaImage probe;
    probe.SetGDIplusEnabled(gdiplus);
    probe.SetZlibAllowed(zlib);
    probe.SetGdiToken(token);
    cPNGparser check;
    ULONG_PTR t = token;
    if (!check.LoadStream(png, probe, 0, 0, &t) || !probe.Handle()) return -1;
    // The same image serves every run: making one probes GDI+, which is no part of decoding.
    cAlphaImage img;
    img.SetGDIplusEnabled(gdiplus);
    img.SetZlibAllowed(zlib);
    return MedianMs([&] {
        img.DestroyDIB();
        cPNGparser parser;
        ULONG_PTR tok = token;
        parser.LoadStream(png, img, 0, 0, &tok);
    });
}

}  // namespace

int main() {
    cAlphaImage host;
    // One GDI+ start-up for every run, as the programs keep it, so start-up costs stay out.
    const ULONG_PTR token = host.CreateGDIplusToken();
    std::string closing = "decode ratio own/GDI+ (below 1 = faster):";
    for (const Sample& s : kSamples) {
        const Bytes png = PngFile(s);
        const double ownInflate = DecodeMs(png, false, false, token);
        const double withZlib = DecodeMs(png, false, true, token);
        const double gdiplus = token ? DecodeMs(png, true, true, token) : -1;
        std::printf("%-16s %9zu bytes   own inflater %8.3f ms   zlib %8.3f ms   GDI+ %8.3f ms\n", s.name,
                    png.size(), ownInflate, withZlib, gdiplus);
        char part[96];
        std::snprintf(part, sizeof part, " %s %.2f (with zlib %.2f);", s.name, ownInflate / gdiplus,
                      withZlib / gdiplus);
        closing += part;
    }
    if (token) host.DestroyGDIplusToken(token);
    std::printf("%s\n", closing.c_str());
    return 0;
}
