// The GIF player on damaged files: every test GIF cut at many points and with bytes changed is
// loaded, drawn frame by frame, composed in a background and exported, in this process, so that
// a read outside a buffer shows as a crash here and not only as a failed exit code.

#include "GifTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace giftest;

namespace {

std::vector<std::vector<uint8_t>> TestGifs()
{
    std::vector<std::vector<uint8_t>> files;
    const std::wstring folder = std::wstring(VELMORA_TESTDATA) + L"/gif/";
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*.gif").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        UniqueHandle file(CreateFileW((folder + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        std::vector<uint8_t> bytes(found.nFileSizeLow);
        DWORD read = 0;
        if (file && ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
            files.push_back(std::move(bytes));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

// Everything a caller can do with a loaded file; none of it may fault.
void PlayEverything(const std::vector<uint8_t>& bytes, HWND timer)
{
    TempGif file(bytes);
    Canvas canvas(64, 64, RGB(1, 2, 3));
    Recorder owner;
    owner.target = canvas.dc();
    cGIFViewer v;
    const int32_t n = v.LoadGIF(file.path, 1, &owner, timer);
    if (n == 0)
        return;
    const int32_t count = n < 0 ? -n : n;
    v.SetAnimationBkg(0, 0xFFFFFF, 0, 0, 64, 64, 0);
    for (int32_t i = 1; i <= count && i <= 8; ++i) {
        v.SetAnimationState(i == 1 ? 4 : 3);
        v.RenderFrame(i, canvas.dc(), nullptr, false, 0, 0, 64, 64, 0);
    }
    v.FrameImage(1, 0);
    v.FrameImage(count, 1);
}

TEST(cGIFViewerDamaged, CutAndChangedFilesNeverFault)
{
    const std::vector<std::vector<uint8_t>> files = TestGifs();
    ASSERT_GE(files.size(), 10u);
    TimerWindow timer;
    std::mt19937 random(16);
    for (const std::vector<uint8_t>& whole : files) {
        // Every file cut at 24 points, more of them near the start where the sizes are.
        for (int k = 1; k <= 24; ++k) {
            const size_t cut = k <= 8 ? static_cast<size_t>(k) * 100 : random() % whole.size();
            if (cut < whole.size())
                PlayEverything(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut)),
                               timer.hwnd);
        }
        // And with 1 to 4 bytes changed, 24 times.
        for (int k = 0; k < 24; ++k) {
            std::vector<uint8_t> changed = whole;
            const int spots = 1 + static_cast<int>(random() % 4);
            for (int s = 0; s < spots; ++s) {
                const uint8_t values[] = {0x00, 0xFF, 0x2C, 0x21, static_cast<uint8_t>(random())};
                changed[6 + random() % (changed.size() - 6)] = values[random() % 5];
            }
            PlayEverything(changed, timer.hwnd);
        }
    }
}

} // namespace
