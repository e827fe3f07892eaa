// The switcher's thumbnail in this process: ResampleDIB24 at the full HD and 4K thumbnail sizes on
// every vector path, with the memory it takes per call; then CaptureScreen and DrawCaptureScaled
// on the present screen beside a bare BitBlt of the screen into a DIB section (the floor).
// Medians over repeated runs. For the resampler alone pin it to one core:
//   taskset -c 3 bench/run.sh switcher_capture_bench
// With the argument "capture" only the screen part runs, first thing in a fresh process.
// The capture figures need a real screen (Xvfb and Wine's X11 driver), which bench/run.sh gives.

#include "common/Handles.h"
#include "controls/GraphicsHelpers.h"
#include "controls/Qel_memDC.h"
#include "switcher/modResize.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

SIZE_T PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    return counters.PrivateUsage;
}

void Resample(int ws, int hs, int wt, int ht, double goalMs)
{
    constexpr int kRuns = 25;
    // A picture with detail everywhere, so no tap is cheaper than another.
    std::vector<std::uint8_t> source(static_cast<size_t>(modResize::RowStride(ws) * hs));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    const struct {
        modResize::VectorPaths paths;
        const char* name;
    } paths[] = {{modResize::VectorPaths::Best, "best"},
                 {modResize::VectorPaths::Ssse3, "ssse3"},
                 {modResize::VectorPaths::Sse2, "sse2"}};
    for (const auto& p : paths) {
        modResize::SetVectorPaths(p.paths);
        std::vector<std::uint8_t> target;
        modResize::ResampleDIB24(source, target, ws, hs, wt, ht); // tables and target made once
        const SIZE_T before = PrivateBytes();
        std::vector<double> ms;
        for (int run = 0; run < kRuns; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            modResize::ResampleDIB24(source, target, ws, hs, wt, ht);
            ms.push_back(Milliseconds(std::chrono::steady_clock::now() - t0));
        }
        const double grown = static_cast<double>(PrivateBytes() - before) / kRuns;
        std::printf("ResampleDIB24 %dx%d -> %dx%d (%s): median %.2f ms, min %.2f ms over %d runs, goal <= %.0f ms; "
                    "private bytes grown per call %.0f\n",
                    ws, hs, wt, ht, p.name, Median(ms), *std::min_element(ms.begin(), ms.end()), kRuns, goalMs, grown);
    }
    modResize::SetVectorPaths(modResize::VectorPaths::Best);
}

} // namespace

int main(int argc, char** argv)
{
    constexpr int kRuns = 25;
    // "capture": the screen part alone, in a process that has done nothing else yet.
    if (argc < 2 || std::strcmp(argv[1], "capture") != 0) {
        Resample(1920, 1080, 855, 435, 5);
        Resample(3840, 2160, 1815, 975, 12);
    }

    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int boxW = static_cast<int>(std::nearbyint((screenW - 210) / 2.0));
    const int boxH = static_cast<int>(std::nearbyint((screenH - 210) / 2.0));
    // The switcher's thumbnail image (a 24-bit section), and one in the display's format beside it.
    Qel_memDC thumb, displayThumb;
    thumb.PixelsSet(Qel_memDC::Pixels::Rgb24Section);
    if (!thumb.Create(boxW, boxH) || !displayThumb.Create(boxW, boxH)) {
        std::printf("no memory surface of %dx%d\n", boxW, boxH);
        return 1;
    }
    // White at the start, as the switcher makes them.
    GraphicsHelpers::FillSolidRect(thumb.hDC(), RECT{0, 0, boxW, boxH}, RGB(255, 255, 255));
    GraphicsHelpers::FillSolidRect(displayThumb.hDC(), RECT{0, 0, boxW, boxH}, RGB(255, 255, 255));

    // The first capture and scaling of a fresh process, prepared as the switcher prepares them
    // at start-up.
    auto t0 = std::chrono::steady_clock::now();
    modResize::PrepareCapture(boxW, boxH);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("PrepareCapture %.2f ms\n", Milliseconds(t1 - t0));
    std::printf("the first captures and scalings of the process (prepared), in order, ms:");
    std::chrono::steady_clock::time_point t2;
    for (int i = 0; i < 4; ++i) {
        t0 = std::chrono::steady_clock::now();
        modResize::CaptureScreen();
        t1 = std::chrono::steady_clock::now();
        modResize::DrawCaptureScaled(thumb.hDC(), boxW, boxH);
        t2 = std::chrono::steady_clock::now();
        std::printf(" %.2f + %.2f", Milliseconds(t1 - t0), Milliseconds(t2 - t1));
    }
    std::printf("\n");

    BITMAPINFO bi = modResize::Header24(screenW, screenH);
    void* bits = nullptr;
    UniqueDC dc(CreateCompatibleDC(nullptr));
    UniqueBitmap section(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    SelectObject(dc.get(), section.get());

    std::vector<double> floor, capture, scale, displayScale, resample, draw;
    std::vector<std::uint8_t> thumbBits;
    for (int run = 0; run < kRuns; ++run) {
        t0 = std::chrono::steady_clock::now();
        HWND desktop = GetDesktopWindow();
        HDC screen = GetWindowDC(desktop);
        BitBlt(dc.get(), 0, 0, screenW, screenH, screen, 0, 0, SRCCOPY | CAPTUREBLT);
        ReleaseDC(desktop, screen);
        GdiFlush();
        t1 = std::chrono::steady_clock::now();
        modResize::CaptureScreen();
        t2 = std::chrono::steady_clock::now();
        // Every other run into the display-format image.
        modResize::DrawCaptureScaled((run % 2 == 0 ? thumb : displayThumb).hDC(), boxW, boxH);
        const auto t3 = std::chrono::steady_clock::now();
        floor.push_back(Milliseconds(t1 - t0));
        capture.push_back(Milliseconds(t2 - t1));
        (run % 2 == 0 ? scale : displayScale).push_back(Milliseconds(t3 - t2));

        // The two halves of the scaling, bare: the resampler on the floor's own capture, and
        // drawing its rows into the thumbnail.
        const auto t4 = std::chrono::steady_clock::now();
        modResize::ResampleDIB24(static_cast<const std::uint8_t*>(bits),
                                 static_cast<size_t>(modResize::RowStride(screenW) * screenH), thumbBits, screenW,
                                 screenH, boxW, boxH);
        const auto t5 = std::chrono::steady_clock::now();
        BITMAPINFO tb = modResize::Header24(boxW, boxH);
        SetDIBitsToDevice(displayThumb.hDC(), 0, 0, static_cast<DWORD>(boxW), static_cast<DWORD>(boxH), 0, 0, 0,
                          static_cast<UINT>(boxH), thumbBits.data(), &tb, DIB_RGB_COLORS);
        GdiFlush();
        const auto t6 = std::chrono::steady_clock::now();
        resample.push_back(Milliseconds(t5 - t4));
        draw.push_back(Milliseconds(t6 - t5));
    }
    std::printf("screen %dx%d: CaptureScreen median %.2f ms beside a bare BitBlt into a DIB section %.2f ms\n", screenW,
                screenH, Median(capture), Median(floor));
    std::printf("DrawCaptureScaled -> %dx%d: median %.2f ms into a 24-bit section, %.2f ms into a display-format "
                "image; beside ResampleDIB24 of a capture %.2f ms plus SetDIBitsToDevice of its rows %.2f ms\n",
                boxW, boxH, Median(scale), Median(displayScale), Median(resample), Median(draw));
    return 0;
}
