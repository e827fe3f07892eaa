#pragma once
// Helpers for the saving tests: images filled from a function of (x, y), a private folder that is
// emptied afterwards, and whole files read and written.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/cAlphaImage.h"

namespace savetest {

struct Pixel {
    uint8_t r, g, b, a;  // premultiplied, as the image holds it
};

// Fills a width x height image; pixel(x, y) counts y from the top row.
inline void Fill(cAlphaImage& image, int width, int height, const std::function<Pixel(int, int)>& pixel)
{
    ASSERT_TRUE(image.InitializeDIB(width, height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = pixel(x, y);
            uint8_t* d = image.BitsPointer() + static_cast<size_t>(height - 1 - y) * image.scanWidth() + 4 * x;
            d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
        }
    image.SetAlpha(cAlphaImage::alphaOpaque);
}

// The pixel at (x, y) from the top row, as stored.
inline Pixel At(const cAlphaImage& image, int x, int y)
{
    const uint8_t* d = image.BitsPointer() + static_cast<size_t>(image.Height() - 1 - y) * image.scanWidth() + 4 * x;
    return Pixel{d[2], d[1], d[0], d[3]};
}

inline bool operator==(const Pixel& a, const Pixel& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A small deterministic noise source.
inline uint32_t Noise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A folder of its own under the temporary folder; its files go with it.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH + 1]{};
        GetTempPathW(MAX_PATH, base);
        path = std::wstring(base) + L"velmora_save_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
               std::to_wstring(counter++);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~TempFolder()
    {
        for (const std::wstring& name : Files()) {
            std::wstring full = path + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(full.c_str());
        }
        RemoveDirectoryW(path.c_str());
    }
    std::wstring File(const std::wstring& name) const { return path + L"\\" + name; }
    // The names of the files in the folder.
    std::vector<std::wstring> Files() const
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(found.cFileName);
        } while (FindNextFileW(h, &found));
        FindClose(h);
        return names;
    }

private:
    std::wstring path;
    static inline int counter = 0;
};

inline bool Exists(const std::wstring& name)
{
    return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline std::vector<uint8_t> ReadAll(const std::wstring& name)
{
    std::vector<uint8_t> bytes;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(h);
    bytes.resize(read);
    return bytes;
}

inline void WriteAll(const std::wstring& name, const std::vector<uint8_t>& bytes)
{
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    ASSERT_EQ(written, bytes.size());
}

}  // namespace savetest
