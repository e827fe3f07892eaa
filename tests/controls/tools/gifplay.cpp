// gifplay: loads a GIF with cGIFViewer and writes every frame as the player shows it: composed
// onto a white background after the disposal of the frame before, for the conformance scripts.
//
//   gifplay INPUT.gif OUTDIR
//
// Writes OUTDIR/frame-NNN.pam (RGB_ALPHA, top row first, NNN from 001) and OUTDIR/frames.txt with
// one line per frame: "index delay_ms disposal left top width height" (the delay as shown, at
// least the player's minimum). Exit code 0: at least one frame; 1: the file gives no frame (or
// frames too large to show); 2: wrong arguments or OUTDIR not writable.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../GifTestSupport.h"

namespace {

// Above this many pixels the picture is not written out: a damaged size, not an animation.
constexpr int64_t kMaxPixels = 16 << 20;

bool WriteAll(const std::wstring& name, const std::string& bytes)
{
    UniqueHandle file(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The owner: a white surface of the animation's size that every frame is drawn into.
class Surface : public IGifRender {
public:
    bool Create(int width, int height)
    {
        canvas_ = std::make_unique<giftest::Canvas>(width, height, RGB(255, 255, 255));
        return canvas_->Valid();
    }

    bool WritePam(const std::wstring& name) const
    {
        const int width = canvas_->Width(), height = canvas_->Height();
        char head[160];
        const int n = std::snprintf(head, sizeof head,
                                    "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                                    width, height);
        std::string bytes(head, static_cast<size_t>(n));
        bytes.reserve(bytes.size() + static_cast<size_t>(width) * height * 4);
        const uint8_t* p = canvas_->Bits();
        for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i, p += 4) {
            const char rgba[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                                  static_cast<char>(255)};
            bytes.append(rgba, 4);
        }
        return WriteAll(name, bytes);
    }

    void GetRenderDC(int32_t, int32_t, HDC& destDC, HWND&, bool&, bool&) override
    {
        destDC = canvas_ ? canvas_->dc() : nullptr;
    }
    void Rendered(int32_t, int32_t, int32_t, intptr_t) override {}

private:
    std::unique_ptr<giftest::Canvas> canvas_;
};

int Run(const std::wstring& input, const std::wstring& outDir)
{
    // A window of this thread for the player's timer; the frames are stepped by hand.
    HWND timerWindow = CreateWindowExW(0, L"STATIC", L"gifplay", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                       nullptr);
    Surface surface;
    cGIFViewer player;
    const int32_t loaded = player.LoadGIF(input, 1, &surface, timerWindow);
    const int32_t count = loaded < 0 ? -loaded : loaded;
    if (count == 0) {
        std::fprintf(stderr, "gifplay: no frame\n");
        return 1;
    }
    const int width = player.Width(), height = player.Height();
    if (static_cast<int64_t>(width) * height > kMaxPixels || !surface.Create(width, height)) {
        std::fprintf(stderr, "gifplay: %d x %d is too large to show\n", width, height);
        return 1;
    }
    player.SetAnimationBkg(0, RGB(255, 255, 255), 0, 0, width, height, 0);

    std::string lines;
    for (int32_t i = 1; i <= count; ++i) {
        player.SetAnimationState(i == 1 ? 4 : 3);  // draw frame 1, then step on
        wchar_t name[32];
        swprintf(name, 32, L"\\frame-%03d.pam", i);
        if (!surface.WritePam(outDir + name)) {
            std::fprintf(stderr, "gifplay: cannot write into the output folder\n");
            return 2;
        }
        char line[128];
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d\n", i, player.FrameProperty(i, 0),
                      player.FrameProperty(i, 5), player.FrameProperty(i, 1), player.FrameProperty(i, 2),
                      player.FrameProperty(i, 3), player.FrameProperty(i, 4));
        lines += line;
    }
    if (!WriteAll(outDir + L"\\frames.txt", lines)) {
        std::fprintf(stderr, "gifplay: cannot write frames.txt into the output folder\n");
        return 2;
    }
    std::printf("%d %d %d %d\n", count, width, height, player.LoopCount());
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3) {
        std::fprintf(stderr, "usage: gifplay INPUT.gif OUTDIR\n");
        return 2;
    }
    const std::wstring input = argv[1], outDir = argv[2];
    LocalFree(argv);
    // A fault while playing must show as a failed run, never as a crash dialog that hangs.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    return Run(input, outDir);
}
