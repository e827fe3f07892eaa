// Small owners for Win32 handles, so that every GDI and kernel handle is released by the
// object that made it: kernel handles, GDI objects, device contexts, registry keys,
// icons, modules and window DCs, plus a guard for SelectObject.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace handles_detail {
struct KernelCloser {
    void operator()(HANDLE h) const noexcept
    {
        if (h && h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};
struct GdiCloser {
    void operator()(void* h) const noexcept { ::DeleteObject(static_cast<HGDIOBJ>(h)); }
};
struct DCCloser {
    void operator()(HDC h) const noexcept { ::DeleteDC(h); }
};
struct KeyCloser {
    void operator()(HKEY h) const noexcept { ::RegCloseKey(h); }
};
struct IconCloser {
    void operator()(HICON h) const noexcept { ::DestroyIcon(h); }
};
struct ModuleCloser {
    void operator()(HMODULE h) const noexcept { ::FreeLibrary(h); }
};
} // namespace handles_detail

// A kernel handle (event, process, thread, file). INVALID_HANDLE_VALUE counts as empty:
// use Valid() rather than a plain bool test for handles from CreateFileW.
class UniqueHandle {
public:
    UniqueHandle() noexcept = default;
    explicit UniqueHandle(HANDLE h) noexcept : h_(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept
    {
        if (this != &o)
            reset(std::exchange(o.h_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const noexcept { return h_; }
    bool Valid() const noexcept { return h_ && h_ != INVALID_HANDLE_VALUE; }
    explicit operator bool() const noexcept { return Valid(); }
    HANDLE release() noexcept { return std::exchange(h_, nullptr); }
    void reset(HANDLE h = nullptr) noexcept
    {
        HANDLE old = std::exchange(h_, h);
        handles_detail::KernelCloser{}(old);
    }

private:
    HANDLE h_ = nullptr;
};

// A GDI object of one type (HFONT, HBITMAP, HBRUSH, HPEN, HRGN), deleted with DeleteObject.
template <class T>
using UniqueGdi = std::unique_ptr<std::remove_pointer_t<T>, handles_detail::GdiCloser>;
using UniqueFont = UniqueGdi<HFONT>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniquePen = UniqueGdi<HPEN>;
using UniqueRegion = UniqueGdi<HRGN>;

// A memory device context from CreateCompatibleDC / CreateDCW.
using UniqueDC = std::unique_ptr<std::remove_pointer_t<HDC>, handles_detail::DCCloser>;
// An opened registry key.
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, handles_detail::KeyCloser>;
// An icon that is not shared (not LR_SHARED).
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, handles_detail::IconCloser>;
// A library loaded with LoadLibrary.
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, handles_detail::ModuleCloser>;

// A window's DC from GetDC, given back with ReleaseDC.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) noexcept : hwnd_(hwnd), dc_(::GetDC(hwnd)) {}
    ~WindowDC()
    {
        if (dc_)
            ::ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND hwnd_;
    HDC dc_;
};

// Selects an object into a DC and puts the old one back when it goes.
class SelectGuard {
public:
    SelectGuard(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(obj ? ::SelectObject(dc, obj) : nullptr) {}
    ~SelectGuard()
    {
        if (old_)
            ::SelectObject(dc_, old_);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};
