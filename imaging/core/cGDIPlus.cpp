// cGDIPlus: binding of gdiplus.dll, start-up, shut-down and the token rule.
#include "imaging/core/cGDIPlus.h"

#include "common/ModuleProbe.h"
#include "imaging/core/modParsers.h"

namespace {

// GDI+'s start-up input record, in the platform's own layout.
struct GdiplusStartupInputRecord {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

using GdiplusStartupFn = int(WINAPI*)(ULONG_PTR*, const GdiplusStartupInputRecord*, void*);
using GdiplusShutdownFn = void(WINAPI*)(ULONG_PTR);
using GdipDisposeImageFn = int(WINAPI*)(void*);

// gdiplus.dll stays loaded for the life of the process once found: GDI+ may hold threads and
// tokens that outlive any one wrapper.
HMODULE GdiplusModule()
{
    static HMODULE module = LoadLibrarySafe(std::wstring(L"gdiplus.dll"));
    return module;
}

} // namespace

FARPROC cGDIPlus::GdiplusProc(const char* name)
{
    HMODULE module = GdiplusModule();
    return module ? GetProcAddress(module, name) : nullptr;
}

cGDIPlus::cGDIPlus() = default;

cGDIPlus::~cGDIPlus()
{
    InitializeGDIplus(ownToken_, true);
}

bool cGDIPlus::InitializeGDIplus(ULONG_PTR& Token, bool shutDown)
{
    if (shutDown) {
        if (cachedBitmap_) {
            if (auto dispose = GdiplusFn<GdipDisposeImageFn>("GdipDisposeImage"))
                dispose(cachedBitmap_);
            cachedBitmap_ = nullptr;
        }
        if (Token) {
            if (auto shutdown = GdiplusFn<GdiplusShutdownFn>("GdiplusShutdown"))
                shutdown(Token);
        }
        Token = 0;
        orientation_ = 0;
        return false;
    }
    auto startup = GdiplusFn<GdiplusStartupFn>("GdiplusStartup");
    if (!startup) {
        Token = 0;
        return false;
    }
    GdiplusStartupInputRecord input;
    ULONG_PTR started = 0;
    if (startup(&started, &input, nullptr) != 0) {
        Token = 0;
        return false;
    }
    Token = started;
    return Token != 0;
}

bool cGDIPlus::isGDIplusOk(ULONG_PTR* gdiToken, bool KeepToken)
{
    if (ownToken_)
        return true;
    if (!IsFunctionExported("GdiplusStartup", "gdiplus.dll"))
        return false;
    ULONG_PTR local = 0;
    ULONG_PTR& token = gdiToken ? *gdiToken : local;
    const bool started = InitializeGDIplus(token, false);
    if (!KeepToken) {
        // Ends only the start-up made here; the cached bitmap belongs to the own token's work.
        if (token) {
            if (auto shutdown = GdiplusFn<GdiplusShutdownFn>("GdiplusShutdown"))
                shutdown(token);
        }
        token = 0;
    }
    return started;
}

ULONG_PTR cGDIPlus::OperationToken(ULONG_PTR GlobalToken, bool checkLibrary)
{
    if (GlobalToken)
        return GlobalToken;
    if (ownToken_)
        return ownToken_;
    if (checkLibrary && !IsFunctionExported("GdiplusStartup", "gdiplus.dll"))
        return 0;
    InitializeGDIplus(ownToken_, false);
    return ownToken_;
}
