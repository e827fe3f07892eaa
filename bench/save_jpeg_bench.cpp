// JPEG encoding with the own writer: a 1920 x 1080 photo-like image at quality 70 and 90, median
// time of repeated runs and the size of the file. The pixels and the files are written beside it
// (folder = first argument, else the current one), so that save_jpeg_bench.sh can run
// libjpeg-turbo's cjpeg on the same pixels and measure both files' quality.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/cJPGWriter.h"
#include "save_bench_data.h"

namespace {

using savebench::MedianMs;
using savebench::Photo;

bool WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Binary PPM, top row first.
bool WritePpm(const cAlphaImage& image, const std::string& name)
{
    const int w = image.Width(), h = image.Height();
    std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int y = 0; y < h; ++y) {
        const uint8_t* p = image.BitsPointer() + static_cast<size_t>(h - 1 - y) * image.scanWidth();
        for (int x = 0; x < w; ++x, p += 4) {
            bytes.push_back(p[2]);
            bytes.push_back(p[1]);
            bytes.push_back(p[0]);
        }
    }
    return WriteFile(name, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? std::string(argv[1]) + "/" : std::string();
    cAlphaImage image;
    Photo(image, 1920, 1080);
    if (!WritePpm(image, folder + "save_jpeg_bench.ppm"))
        std::printf("could not write %ssave_jpeg_bench.ppm\n", folder.c_str());

    std::printf("JPEG encoding, own writer, 1920 x 1080 photo-like image (median of 7)\n");
    for (int quality : {70, 90}) {
        std::vector<uint8_t> jpg;
        bool ok = true;
        const double ms = MedianMs([&] {
            ok = cJPGWriter().SaveAsJPG(std::wstring(), jpg, &image, static_cast<uint8_t>(quality), 0) && ok;
        });
        const std::string name = folder + "save_jpeg_bench_q" + std::to_string(quality) + ".jpg";
        WriteFile(name, jpg);
        std::printf("  quality %d: %8.1f ms  %8zu bytes%s\n", quality, ms, jpg.size(), ok ? "" : "  (FAILED)");
    }
    std::printf("save_jpeg_bench done\n");
    return 0;
}
