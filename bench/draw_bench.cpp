// Drawing hot paths: the own resampler and the own compositor, as every button and thumbnail
// drawn without AlphaBlend or GDI+ uses them. Prints the time per call and the pixel rate.
#include "imaging/core/cAlphaImage.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// The first call is left untimed. After that the call repeats until 400 ms have passed. The
// elapsed time is divided by the count, and pixelsPerCall/ms/1000 gives Mpixel/s: 262144 pixels in
// 2 ms gives 131.1.
void Measure(const char* name, long long pixelsPerCall, const std::function<void()>& call)
{
    call();  // warm up
    int calls = 0;
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    // A do-while makes at least one timed call, so calls is never zero in the division.
    do {
        call();
        ++calls;
        now = std::chrono::steady_clock::now();
    } while (now - start < std::chrono::milliseconds(400));
    const double ms = std::chrono::duration<double, std::milli>(now - start).count() / calls;
    std::printf("%-44s %9.3f ms/call %9.1f Mpixel/s\n", name, ms, pixelsPerCall / ms / 1000.0);
}

// a = (i*7) % 256 cycles through every alpha value. Each colour byte stays at or below its pixel's
// alpha byte, for example p[0] = a*(i%13)/12 with i%13 at most 12.
void Paint(cAlphaImage& img)
{
    uint8_t* p = img.BitsPointer();
    // Pixels are walked as one run of width*height 4-byte entries, without any row stride.
    for (int i = 0; i < img.Width() * img.Height(); ++i, p += 4) {
        const int a = (i * 7) % 256;
        p[0] = static_cast<uint8_t>(a * (i % 13) / 12);
        p[1] = static_cast<uint8_t>(a / 2);
        p[2] = static_cast<uint8_t>(a);
        p[3] = static_cast<uint8_t>(a);
    }
    img.SetAlpha(cAlphaImage::alphaPartial);
}

} // namespace

int main()
{
    cAlphaImage src;
    src.InitializeDIB(256, 256);
    Paint(src);
    // Both switches go off before timing, so every measured call runs with GDI+ and
    // AlphaBlend-friendliness disabled.
    src.SetGDIplusEnabled(false);
    src.SetAlphaBlendFriendly(false);

    // Each interpolation mode times a shrink to 64 and an enlargement to 512. The pixel count is
    // the output size, so 512*512 = 262144.
    for (bool hq : {false, true}) {
        src.SetHighQualityInterpolation(hq);
        for (int size : {64, 512}) {
            char name[80];
            std::snprintf(name, sizeof name, "ScaleToBits 256 -> %d %s", size, hq ? "bilinear" : "nearest");
            Measure(name, static_cast<long long>(size) * size, [&] {
                // The vectors and w, h are fresh in each call, so output allocation is part of the
                // time and every call starts from the same size.
                std::vector<uint8_t> out, none;
                int w = size, h = size;
                float light = 0;
                src.ScaleToBits(nullptr, out, none, 0, 0, nullptr, 0, 0, 256, 256, 0, 0, w, h, light);
            });
        }
    }

    cAlphaImage host;
    host.InitializeDIB(512, 512);
    // Four cases: full and half opacity, each with gray -1 and 0.
    for (int opacity : {255, 128})
        for (int gray : {-1, 0}) {
            char name[80];
            std::snprintf(name, sizeof name, "BlendToDC 256x256 into image op %d gray %d", opacity, gray);
            Measure(name, 256LL * 256, [&] {
                std::vector<uint8_t> none;
                // The target is the host image, not a DC.
                src.BlendToDC(nullptr, none, 0, 0, 10, 10, 256, 256, opacity, &host, gray, 0);
            });
        }

    // The screen DC only serves to create a compatible DC and bitmap, and is released at once.
    HDC screen = GetDC(nullptr);
    HDC memDC = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 512, 512);
    ReleaseDC(nullptr, screen);
    // The old bitmap is kept so it can be selected back before the canvas is deleted; a bitmap
    // still selected into a DC should not be deleted.
    HGDIOBJ old = SelectObject(memDC, canvas);
    Measure("BlendToDC 256x256 onto a memory DC op 255", 256LL * 256, [&] {
        std::vector<uint8_t> none;
        src.BlendToDC(memDC, none, 0, 0, 10, 10, 256, 256, 255, nullptr, -1, 0);
    });
    src.SetHighQualityInterpolation(false);
    Measure("Render own, 256 -> 48x48 thumbnail on a DC", 48LL * 48,
            [&] { src.Render(memDC, 4, 4, 48, 48); });
    SelectObject(memDC, old);
    DeleteObject(canvas);
    DeleteDC(memDC);
    std::printf("draw_bench done\n");
    return 0;
}
