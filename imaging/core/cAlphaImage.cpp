// cAlphaImage: life cycle, properties, the DIB section, GDI+ tokens and swapping.
#include "imaging/core/cAlphaImage.h"

#include "common/ModuleProbe.h"
#include "common/WinAPIError.h"
#include "imaging/core/modParsers.h"

#include <cstring>
#include <utility>

namespace {

// The platform's version decides the capability flags once per object.
uint32_t PlatformCapabilities()
{
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        info = OSVERSIONINFOEXA{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    }
#pragma GCC diagnostic pop
    uint32_t flags = 0;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion >= 5)
            flags = cAlphaImage::capNT5 | cAlphaImage::capAlphaBlend;
        else if (info.wServicePackMajor < 6)
            flags = cAlphaImage::capNoGDIplus;
        flags |= cAlphaImage::capNT;
    } else {
        flags = info.dwMinorVersion != 0 ? cAlphaImage::capWin98 : cAlphaImage::capNoGDIplus;
    }
    return flags;
}

} // namespace

cAlphaImage::cAlphaImage()
{
    capabilityFlags = PlatformCapabilities();
    SetGDIplusEnabled(true);
    if (isGDIplusEnabled())
        highQualityFlag = true;
    imageTypeCode = srcNone;
}

cAlphaImage::~cAlphaImage()
{
    DestroyDIB();
}

void cAlphaImage::SetManageOwnDC(bool bManage)
{
    if (!bManage) {
        ReleaseOwnDC();
    } else if (!ownDC && dibHandle) {
        HDC screen = GetDC(nullptr);
        ownDC = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
    }
    manageDCFlag = bManage;
}

// Takes the DIB out of ownDC (when selected) and deletes the DC.
void cAlphaImage::ReleaseOwnDC()
{
    if (!ownDC)
        return;
    if (replacedBitmap)
        SelectObject(ownDC, replacedBitmap);
    replacedBitmap = nullptr;
    DeleteDC(ownDC);
    ownDC = nullptr;
}

void cAlphaImage::SetAlphaBlendFriendly(bool Enabled)
{
    if (!Enabled)
        capabilityFlags &= ~capAlphaBlend;
    else if (capabilityFlags & (capNT5 | capWin98))
        capabilityFlags |= capAlphaBlend;
}

void cAlphaImage::SetGDIplusEnabled(bool Enabled)
{
    if (Enabled == isGDIplusEnabled())
        return;
    capabilityFlags &= ~capGDIplus;
    if (Enabled && !(capabilityFlags & capNoGDIplus)) {
        ULONG_PTR token = 0;
        bool ok;
        if (keptGDIplus) {
            ok = keptGDIplus->isGDIplusOk(&token, false);
        } else {
            cGDIPlus probe;
            ok = probe.isGDIplusOk(&token, false);
        }
        if (ok)
            capabilityFlags |= capGDIplus;
    }
    // Without GDI+ nothing may keep a wrapper for it.
    if (!isGDIplusEnabled() && keepGDIplusFlag) {
        keepGDIplusFlag = false;
        keptGDIplus.reset();
    }
}

void cAlphaImage::SetGdiToken(ULONG_PTR Token)
{
    hostToken = Token;
    if (keepGDIplusFlag)
        keptGDIplus.reset();
}

void cAlphaImage::SetKeepGDIplusActive(bool keepActive)
{
    if (keepActive) {
        keepGDIplusFlag = isGDIplusEnabled();
    } else {
        keepGDIplusFlag = false;
        keptGDIplus.reset();
    }
}

bool cAlphaImage::isZlibEnabled() const
{
    return !FindZlibExport("crc32").empty();
}

void cAlphaImage::SetZlibAllowed(bool allowed)
{
    if (allowed)
        capabilityFlags &= ~capNoZlib;
    else
        capabilityFlags |= capNoZlib;
}

std::string cAlphaImage::FindZlibExport(const char* exportName) const
{
    if (!ZlibAllowed())
        return {};
    for (const char* file : {"zlib1.dll", "zlib.dll"})
        if (IsFunctionExported(exportName, file))
            return file;
    return {};
}

bool cAlphaImage::GetOrginalFormat(std::vector<uint8_t>& outStream) const
{
    outStream = sourceBytes;
    return !outStream.empty();
}

HDC cAlphaImage::LoadDIBinDC(bool bLoad)
{
    if (bLoad) {
        if (!dibHandle)
            return nullptr;
        if (!ownDC) {
            HDC screen = GetDC(nullptr);
            SetLastError(0);
            ownDC = CreateCompatibleDC(screen);
            const DWORD error = GetLastError();
            ReleaseDC(nullptr, screen);
            if (!ownDC) {
                NoteLoadFailure(screen ? L"CreateCompatibleDC" : L"CreateCompatibleDC (GetDC of the screen gave none)",
                                error);
                return nullptr;
            }
        }
        if (!replacedBitmap) {
            SetLastError(0);
            replacedBitmap = SelectObject(ownDC, dibHandle);
            if (!replacedBitmap)
                NoteLoadFailure(L"SelectObject of the picture into its DC", GetLastError());
        }
        return ownDC;
    }
    if (replacedBitmap) {
        SelectObject(ownDC, replacedBitmap);
        replacedBitmap = nullptr;
        if (!manageDCFlag) {
            DeleteDC(ownDC);
            ownDC = nullptr;
        }
    }
    return nullptr;
}

bool cAlphaImage::InitializeDIB(int Width, int Height)
{
    // Sizes are checked and the new DIB made before the old picture goes, so a refused or
    // failed call leaves the current picture as it was.
    if (Width < 0 || Height == 0 || Height == INT32_MIN) {
        NoteLoadFailure(L"InitializeDIB: no picture is " + std::to_wstring(Width) + L" x " + std::to_wstring(Height));
        return false;
    }
    if (Height < 0)
        Height = -Height;  // always bottom-up
    const int64_t bytes = static_cast<int64_t>(Width) * Height * 4;
    if (bytes > INT32_MAX) {
        NoteLoadFailure(L"InitializeDIB: " + std::to_wstring(Width) + L" x " + std::to_wstring(Height) +
                        L" is beyond 2 GB");
        return false;
    }

    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = Width;
    bmi.bmiHeader.biHeight = Height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);

    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    SetLastError(0);
    HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        const DWORD error = GetLastError();
        ReleaseDC(nullptr, screen);
        NoteLoadFailure(L"CreateDIBSection " + std::to_wstring(Width) + L" x " + std::to_wstring(Height) +
                            (screen ? L"" : L" (GetDC of the screen gave none)"),
                        error);
        if (dib)
            DeleteObject(dib);
        return false;
    }
    DestroyDIB();
    dibHandle = dib;
    bitsAddress = static_cast<uint8_t*>(bits);
    if (manageDCFlag && !ownDC)
        ownDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    picWidth = Width;
    picHeight = Height;
    EraseDIB();
    return true;
}

void cAlphaImage::NoteLoadFailure(const std::wstring& step, DWORD error)
{
    if (!loadFailure_.empty())
        return;
    loadFailure_ = step;
    if (error) {
        std::wstring text = GetAPIErrorText(error);
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.pop_back();
        loadFailure_ += L" (error " + std::to_wstring(error) + (text.empty() ? L"" : L": " + text) + L")";
    }
}

void cAlphaImage::DestroyDIB()
{
    keptGDIplus.reset();
    ReleaseOwnDC();
    if (dibHandle) {
        DeleteObject(dibHandle);
        sourceBytes.clear();
        sourceBytes.shrink_to_fit();
    }
    picWidth = 0;
    picHeight = 0;
    dibHandle = nullptr;
    bitsAddress = nullptr;
    replacedBitmap = nullptr;
    alphaKind = alphaOpaque;
    imageTypeCode = srcNone;
}

void cAlphaImage::EraseDIB()
{
    if (!dibHandle)
        return;
    std::memset(bitsAddress, 0, static_cast<size_t>(scanWidth()) * picHeight);
    imageTypeCode = srcBlank;
    alphaKind = alphaBinary;
}

ULONG_PTR cAlphaImage::CreateGDIplusToken()
{
    ULONG_PTR token = 0;
    bool ok;
    if (keptGDIplus) {
        ok = keptGDIplus->isGDIplusOk(&token, true);
    } else {
        cGDIPlus wrapper;
        ok = wrapper.isGDIplusOk(&token, true);
    }
    return ok ? token : 0;
}

bool cAlphaImage::DestroyGDIplusToken(ULONG_PTR Token)
{
    if (!Token)
        return false;
    if (keptGDIplus) {
        keptGDIplus->InitializeGDIplus(Token, true);
    } else {
        cGDIPlus wrapper;
        wrapper.InitializeGDIplus(Token, true);
    }
    return true;
}

void cAlphaImage::SwapDIBs(cAlphaImage* SwapFromDIB)
{
    if (!SwapFromDIB || SwapFromDIB == this)
        return;
    cAlphaImage& other = *SwapFromDIB;
    keptGDIplus.reset();
    other.keptGDIplus.reset();

    // A DIB selected into a DC cannot be selected into another: take both out first.
    const bool hadDC = ownDC != nullptr;
    const bool otherHadDC = other.ownDC != nullptr;
    if (hadDC)
        LoadDIBinDC(false);
    if (otherHadDC)
        other.LoadDIBinDC(false);

    std::swap(dibHandle, other.dibHandle);
    std::swap(bitsAddress, other.bitsAddress);
    std::swap(picWidth, other.picWidth);
    std::swap(picHeight, other.picHeight);
    std::swap(imageTypeCode, other.imageTypeCode);
    std::swap(alphaKind, other.alphaKind);
    std::swap(sourceBytes, other.sourceBytes);

    if (hadDC && dibHandle)
        LoadDIBinDC(true);
    if (otherHadDC && other.dibHandle)
        other.LoadDIBinDC(true);
}
