// What the switcher's tests read and write from outside: the clipboard with the thumbnail
// format and text, and the shared error log.
#pragma once

#include "common/ErrLog.h"
#include "common/Handles.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cliptest {

using Bytes = std::vector<std::uint8_t>;

inline std::string ReadLog()
{
    const std::wstring path = ErrLogFolder() + kErrLogFileName;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    return text;
}

inline UINT ThumbFormat()
{
    return RegisterClipboardFormatW(L"qelware_velmora2");
}

// Empties the clipboard and puts a block of the thumbnail format and/or text on it.
inline bool PutOnClipboard(const Bytes* block, const char* text)
{
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    auto put = [](UINT format, const void* data, size_t size) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(h), data, size);
        GlobalUnlock(h);
        SetClipboardData(format, h);
    };
    if (block)
        put(ThumbFormat(), block->data(), block->size());
    if (text)
        put(CF_TEXT, text, std::strlen(text) + 1);
    CloseClipboard();
    return true;
}

struct ClipboardContents {
    bool hasBlock = false;
    Bytes block;
    std::string text;
};

inline ClipboardContents ReadClipboard()
{
    ClipboardContents c;
    // The other switchers open the clipboard as soon as they hear of a new block: wait for them.
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!OpenClipboard(nullptr)) {
        if (GetTickCount64() >= end)
            return c;
        Sleep(10);
    }
    if (HANDLE h = GetClipboardData(ThumbFormat())) {
        c.hasBlock = true;
        const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
        c.block.assign(p, p + GlobalSize(h));
        GlobalUnlock(h);
    }
    if (HANDLE t = GetClipboardData(CF_TEXT)) {
        c.text = static_cast<const char*>(GlobalLock(t));
        GlobalUnlock(t);
    }
    CloseClipboard();
    return c;
}

} // namespace cliptest
