// The receiving end of the debug output, as a debugger listens: the buffer and the two events
// that OutputDebugString of every process of the session looks for. One listener at a time.
#pragma once

#include "common/Handles.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

namespace testsupport {

class DebugListener {
public:
    DebugListener()
        : ready_(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY")),
          data_(CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY")),
          mapping_(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER"))
    {
        if (mapping_)
            view_ = static_cast<const char*>(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 4096));
        if (ready_)
            SetEvent(ready_.get());
    }
    ~DebugListener()
    {
        if (view_)
            UnmapViewOfFile(view_);
    }
    DebugListener(const DebugListener&) = delete;
    DebugListener& operator=(const DebugListener&) = delete;
    bool Ok() const { return view_ && ready_ && data_; }

    // The next line that starts with Prefix, or nothing when none came within the time.
    std::optional<std::string> Next(const char* prefix, DWORD timeoutMs)
    {
        const ULONGLONG end = GetTickCount64() + timeoutMs;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= end || WaitForSingleObject(data_.get(), static_cast<DWORD>(end - now)) != WAIT_OBJECT_0)
                return std::nullopt;
            std::string line(view_ + 4, strnlen(view_ + 4, 4096 - 4));
            SetEvent(ready_.get());
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
    }

private:
    UniqueHandle ready_, data_, mapping_;
    const char* view_ = nullptr;
};

} // namespace testsupport
