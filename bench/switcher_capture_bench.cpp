// The switcher's thumbnail: a capture of the screen plus ResampleDIB24 into the thumbnail box,
// and the resampler alone from a 1920 x 1080 picture into 855 x 435. Medians over repeated runs.
// Run it under a 1920 x 1080 screen (Xvfb and Wine's X11 driver) for the capture figures.

#include "controls/Qel_memDC.h"
#include "switcher/modResize.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main()
{
    constexpr int kRuns = 25;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int boxW = static_cast<int>(std::nearbyint((screenW - 210) / 2.0));
    const int boxH = static_cast<int>(std::nearbyint((screenH - 210) / 2.0));

    // A picture with detail everywhere, so no tap is cheaper than another.
    const int w = 1920, h = 1080;
    std::vector<std::uint8_t> source(static_cast<size_t>(modResize::RowStride(w) * h));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    std::vector<std::uint8_t> target;
    std::vector<double> resample;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        modResize::ResampleDIB24(source, target, w, h, 855, 435);
        resample.push_back(Milliseconds(std::chrono::steady_clock::now() - t0));
    }
    std::printf("ResampleDIB24 1920x1080 -> 855x435: median %.2f ms over %d runs\n", Median(resample), kRuns);

    Qel_memDC thumb;
    if (!thumb.Create(boxW, boxH)) {
        std::printf("no memory surface of %dx%d\n", boxW, boxH);
        return 1;
    }
    std::vector<double> capture, scale, both;
    for (int run = 0; run < kRuns; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        modResize::CaptureScreen();
        const auto t1 = std::chrono::steady_clock::now();
        modResize::DrawCaptureScaled(thumb.hDC(), boxW, boxH);
        const auto t2 = std::chrono::steady_clock::now();
        capture.push_back(Milliseconds(t1 - t0));
        scale.push_back(Milliseconds(t2 - t1));
        both.push_back(Milliseconds(t2 - t0));
    }
    std::printf("CaptureScreen %dx%d: median %.2f ms\n", screenW, screenH, Median(capture));
    std::printf("DrawCaptureScaled -> %dx%d: median %.2f ms\n", boxW, boxH, Median(scale));
    std::printf("switcher_capture_bench: capture plus resample %dx%d -> %dx%d median %.2f ms over %d runs\n", screenW,
                screenH, boxW, boxH, Median(both), kRuns);
    return 0;
}
