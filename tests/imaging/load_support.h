#pragma once
// Helpers for the loading tests: little-endian byte builders and pixel reads by (x, y) from the
// top-left of a cAlphaImage.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"

namespace loadtest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline void Append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

// The stored pixel at (x, y) from the top-left as 0xAARRGGBB (premultiplied, as stored).
inline uint32_t PixelAt(const cAlphaImage& image, int x, int y)
{
    const uint8_t* p = image.BitsPointer() + static_cast<size_t>(image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

inline void SetPixelAt(cAlphaImage& image, int x, int y, uint32_t argb)
{
    uint8_t* p = image.BitsPointer() + static_cast<size_t>(image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    p[0] = static_cast<uint8_t>(argb);
    p[1] = static_cast<uint8_t>(argb >> 8);
    p[2] = static_cast<uint8_t>(argb >> 16);
    p[3] = static_cast<uint8_t>(argb >> 24);
}

// An image that reaches our own readers only (GDI+ off).
struct OwnImage : cAlphaImage {
    OwnImage() { SetGDIplusEnabled(false); }
};

// A file in the test data folder, read whole.
inline Bytes ReadTestFile(const std::wstring& relative)
{
    Bytes bytes;
    std::wstring path = std::wstring(VELMORA_TESTDATA) + L"/" + relative;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD size = GetFileSize(h, nullptr), read = 0;
    bytes.resize(size);
    if (!ReadFile(h, bytes.data(), size, &read, nullptr))
        read = 0;
    bytes.resize(read);
    CloseHandle(h);
    return bytes;
}

// A file of its own in the temporary folder, removed when the object goes.
struct TempFile {
    std::wstring path;
    explicit TempFile(const Bytes& content, const wchar_t* name = L"velmora-load.bin")
    {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        path = std::wstring(dir) + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        if (h != INVALID_HANDLE_VALUE) {
            WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
            CloseHandle(h);
        }
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
};

} // namespace loadtest
