// Screenshots for looking at: the whole screen saved as a PNG in the build's artifacts folder
// (beside bin/), through our own image library.
#pragma once

#include "common/Handles.h"
#include "imaging/core/cAlphaImage.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace testsupport {

// The path of artifacts/<name>; the folder is made when missing.
inline std::wstring ArtifactPath(const std::wstring& name)
{
    const std::wstring folder = BinFolder() + L"\\..\\artifacts";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder + L"\\" + name;
}

// The screen, or the part of it given in screen coordinates, copied into a bottom-up 24-bit
// DIB section whose rows are DWORD-aligned; bits points at its first (bottom) row. Null on
// failure.
inline UniqueBitmap CaptureScreen(const RECT* area, const std::uint8_t** bits)
{
    const RECT whole{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const RECT r = area ? *area : whole;
    const int w = r.right - r.left, h = r.bottom - r.top;
    WindowDC screen(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    void* pixels = nullptr;
    UniqueBitmap shot(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &pixels, nullptr, 0));
    UniqueDC dc(CreateCompatibleDC(screen.get()));
    if (!shot || !dc)
        return nullptr;
    const HGDIOBJ old = SelectObject(dc.get(), shot.get());
    const BOOL copied = BitBlt(dc.get(), 0, 0, w, h, screen.get(), r.left, r.top, SRCCOPY | CAPTUREBLT);
    SelectObject(dc.get(), old);
    if (!copied)
        return nullptr;
    if (bits)
        *bits = static_cast<const std::uint8_t*>(pixels);
    return shot;
}

// Saves the screen, or the part of it given in screen coordinates, as artifacts/<name>; returns
// the file's path, or empty on failure.
inline std::wstring SaveScreenshot(const std::wstring& name, const RECT* area = nullptr)
{
    const UniqueBitmap shot = CaptureScreen(area, nullptr);
    if (!shot)
        return {};
    const std::wstring path = ArtifactPath(name);
    cAlphaImage image;
    if (!image.LoadPicture_ByHandle(shot.get()) || !image.SaveToFile_PNG(path, false))
        return {};
    return path;
}

} // namespace testsupport
