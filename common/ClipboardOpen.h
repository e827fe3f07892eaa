// ClipboardOpen: the clipboard held open for one scope. Another program may hold it, so opening
// can fail: test the object before use.
#pragma once

#include <windows.h>

class ClipboardOpen {
public:
    explicit ClipboardOpen(HWND owner = nullptr) : open_(OpenClipboard(owner) != FALSE) {}
    ~ClipboardOpen()
    {
        if (open_)
            CloseClipboard();
    }
    ClipboardOpen(const ClipboardOpen&) = delete;
    ClipboardOpen& operator=(const ClipboardOpen&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};
