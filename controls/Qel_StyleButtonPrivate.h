#pragma once
// What the style button's files share and no one else needs: the rounding of its layout and the
// visual-style functions, bound once for the program.

#include "forms/Conversion.h"

#include <windows.h>

namespace StyleButtonPrivate {

inline int Round(double value)
{
    return static_cast<int>(Conversion::RoundHalfEven(value));
}

// The visual-style functions, bound by name in uxtheme.dll at their first use.
struct UxTheme {
    using OpenFn = HANDLE(WINAPI*)(HWND, LPCWSTR);
    using RegionFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, HRGN*);
    using DrawFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);
    using CloseFn = HRESULT(WINAPI*)(HANDLE);
    using IsAppThemedFn = BOOL(WINAPI*)();

    OpenFn OpenThemeData = nullptr;
    RegionFn GetThemeBackgroundRegion = nullptr;
    DrawFn DrawThemeBackground = nullptr;
    CloseFn CloseThemeData = nullptr;
    IsAppThemedFn IsAppThemed = nullptr;

    template <class Fn>
    static Fn Bind(HMODULE module, const char* name)
    {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    static const UxTheme& Bound()
    {
        static const UxTheme theme = [] {
            UxTheme t;
            // Held for the program's life: the functions are called at every themed paint.
            HMODULE module = LoadLibraryW(L"uxtheme.dll");
            if (!module) return t;
            t.OpenThemeData = Bind<OpenFn>(module, "OpenThemeData");
            t.GetThemeBackgroundRegion = Bind<RegionFn>(module, "GetThemeBackgroundRegion");
            t.DrawThemeBackground = Bind<DrawFn>(module, "DrawThemeBackground");
            t.CloseThemeData = Bind<CloseFn>(module, "CloseThemeData");
            t.IsAppThemed = Bind<IsAppThemedFn>(module, "IsAppThemed");
            return t;
        }();
        return theme;
    }
};

}  // namespace StyleButtonPrivate
