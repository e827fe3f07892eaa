// GlobalMemory: owners for the global-memory blocks that the clipboard and OLE streams trade in.
#pragma once

#include <windows.h>

#include <cstddef>
#include <utility>

// A block's lock for one scope; get() is null when the block could not be locked.
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL h) : handle_(h), data_(h ? GlobalLock(h) : nullptr) {}
    ~GlobalLockGuard()
    {
        if (data_)
            GlobalUnlock(handle_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    void* get() const { return data_; }

private:
    HGLOBAL handle_;
    void* data_;
};

// A block we own until release() hands it on (to the clipboard or a stream).
class UniqueGlobal {
public:
    UniqueGlobal() noexcept = default;
    explicit UniqueGlobal(HGLOBAL h) noexcept : h_(h) {}
    UniqueGlobal(UniqueGlobal&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueGlobal& operator=(UniqueGlobal&& o) noexcept
    {
        if (this != &o) {
            if (h_)
                GlobalFree(h_);
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    UniqueGlobal(const UniqueGlobal&) = delete;
    UniqueGlobal& operator=(const UniqueGlobal&) = delete;
    ~UniqueGlobal()
    {
        if (h_)
            GlobalFree(h_);
    }
    HGLOBAL get() const noexcept { return h_; }
    HGLOBAL release() noexcept { return std::exchange(h_, nullptr); }
    explicit operator bool() const noexcept { return h_ != nullptr; }

private:
    HGLOBAL h_ = nullptr;
};

// A new block holding a copy of the bytes; empty when it could not be made.
UniqueGlobal GlobalCopy(const void* bytes, std::size_t count, UINT flags = GMEM_MOVEABLE);
