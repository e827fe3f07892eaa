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
    // If the call refuses the extended size, the structure is zeroed and asked again at the basic
    // size, so platform and version still arrive while wServicePackMajor stays 0.
    if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) {
        info = OSVERSIONINFOEXA{};
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
    }
#pragma GCC diagnostic pop
    uint32_t flags = 0;
    // NT platform: version 5 or later gets capNT5 and capAlphaBlend; earlier versions below
    // service pack 6 get capNoGDIplus; every NT version gets capNT. Example: version 4 with
    // service pack 6 gives capNT alone (64).
    if (info.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion >= 5)
            flags = cAlphaImage::capNT5 | cAlphaImage::capAlphaBlend;
        else if (info.wServicePackMajor < 6)
            flags = cAlphaImage::capNoGDIplus;
        flags |= cAlphaImage::capNT;
    } else {
        // On the other platform id, a minor version above 0 gives capWin98 and minor 0 gives
        // capNoGDIplus; neither gets capNT.
        flags = info.dwMinorVersion != 0 ? cAlphaImage::capWin98 : cAlphaImage::capNoGDIplus;
    }
    return flags;
}

} // namespace

cAlphaImage::cAlphaImage()
{
    // The flags must be set first: SetGDIplusEnabled reads capNoGDIplus. PlatformCapabilities
    // never sets capGDIplus, so the call below always runs the probe, and high-quality
    // interpolation is on only when the probe succeeded.
    capabilityFlags_ = PlatformCapabilities();
    SetGDIplusEnabled(true);
    if (isGDIplusEnabled())
        highQualityFlag_ = true;
    imageTypeCode_ = srcNone;
}

cAlphaImage::~cAlphaImage()
{
    DestroyDIB();
}

void cAlphaImage::SetManageOwnDC(bool bManage)
{
    // Switching on makes a DC only when a picture exists (InitializeDIB makes it otherwise) and
    // does not select the DIB; LoadDIBinDC does that.
    if (!bManage) {
        ReleaseOwnDC();
    } else if (!ownDC_ && dibHandle_) {
        HDC screen = GetDC(nullptr);
        ownDC_ = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
    }
    manageDCFlag_ = bManage;
}

// Takes the DIB out of ownDC_ (when selected) and deletes the DC.
void cAlphaImage::ReleaseOwnDC()
{
    if (!ownDC_)
        return;
    // The original bitmap goes back before DeleteDC, so the DIB is no longer selected anywhere and
    // can be deleted or selected into another DC.
    if (replacedBitmap_)
        SelectObject(ownDC_, replacedBitmap_);
    replacedBitmap_ = nullptr;
    DeleteDC(ownDC_);
    ownDC_ = nullptr;
}

void cAlphaImage::SetAlphaBlendFriendly(bool Enabled)
{
    // Enabling takes effect only with capNT5 or capWin98; otherwise the call changes nothing.
    if (!Enabled)
        capabilityFlags_ &= ~capAlphaBlend;
    else if (capabilityFlags_ & (capNT5 | capWin98))
        capabilityFlags_ |= capAlphaBlend;
}

void cAlphaImage::SetGDIplusEnabled(bool Enabled)
{
    if (Enabled == isGDIplusEnabled())
        return;
    // The bit is cleared first, so a failed or refused probe leaves GDI+ off.
    capabilityFlags_ &= ~capGDIplus;
    if (Enabled && !(capabilityFlags_ & capNoGDIplus)) {
        ULONG_PTR token = 0;
        bool ok;
        // The probe uses the kept wrapper when there is one, else a temporary wrapper that lives
        // only for this call.
        if (keptGDIplus_) {
            ok = keptGDIplus_->isGDIplusOk(&token, false);
        } else {
            cGDIPlus probe;
            ok = probe.isGDIplusOk(&token, false);
        }
        if (ok)
            capabilityFlags_ |= capGDIplus;
    }
    // Without GDI+ nothing may keep a wrapper for it.
    if (!isGDIplusEnabled() && keepGDIplusFlag_) {
        keepGDIplusFlag_ = false;
        keptGDIplus_.reset();
    }
}

void cAlphaImage::SetGdiToken(ULONG_PTR Token)
{
    hostToken_ = Token;
    if (keepGDIplusFlag_)
        keptGDIplus_.reset();
}

void cAlphaImage::SetKeepGDIplusActive(bool keepActive)
{
    if (keepActive) {
        // Keeping turns on only while GDI+ is enabled; no wrapper is created here.
        keepGDIplusFlag_ = isGDIplusEnabled();
    } else {
        keepGDIplusFlag_ = false;
        keptGDIplus_.reset();
    }
}

bool cAlphaImage::isZlibEnabled() const
{
    // Also false when zlib is switched off, because FindZlibExport checks ZlibAllowed first.
    return !FindZlibExport("crc32").empty();
}

void cAlphaImage::SetZlibAllowed(bool allowed)
{
    if (allowed)
        capabilityFlags_ &= ~capNoZlib;
    else
        capabilityFlags_ |= capNoZlib;
}

std::string cAlphaImage::FindZlibExport(const char* exportName) const
{
    if (!ZlibAllowed())
        return {};
    // "zlib1.dll" is tried before "zlib.dll"; the first file exporting the name wins.
    for (const char* file : {"zlib1.dll", "zlib.dll"})
        if (IsFunctionExported(exportName, file))
            return file;
    return {};
}

bool cAlphaImage::GetOrginalFormat(std::vector<uint8_t>& outStream) const
{
    // Copies the kept bytes; false, with outStream emptied, when none were kept.
    outStream = sourceBytes_;
    return !outStream.empty();
}

HDC cAlphaImage::LoadDIBinDC(bool bLoad)
{
    if (bLoad) {
        // Without a picture there is nothing to select, so no DC is made.
        if (!dibHandle_)
            return nullptr;
        if (!ownDC_) {
            HDC screen = GetDC(nullptr);
            // The error is cleared before and read before ReleaseDC, so the code reported is
            // CreateCompatibleDC's own.
            SetLastError(0);
            ownDC_ = CreateCompatibleDC(screen);
            const DWORD error = GetLastError();
            ReleaseDC(nullptr, screen);
            if (!ownDC_) {
                NoteLoadFailure(screen ? L"CreateCompatibleDC" : L"CreateCompatibleDC (GetDC of the screen gave none)",
                                error);
                return nullptr;
            }
        }
        // The DIB is selected once; replacedBitmap_ records the DC's previous bitmap so it can be
        // restored.
        if (!replacedBitmap_) {
            SetLastError(0);
            replacedBitmap_ = SelectObject(ownDC_, dibHandle_);
            if (!replacedBitmap_)
                NoteLoadFailure(L"SelectObject of the picture into its DC", GetLastError());
        }
        return ownDC_;
    }
    // Unloading restores the previous bitmap; the DC itself survives only while ManageOwnDC is on.
    // A DC whose DIB is not selected is left alone.
    if (replacedBitmap_) {
        SelectObject(ownDC_, replacedBitmap_);
        replacedBitmap_ = nullptr;
        if (!manageDCFlag_) {
            DeleteDC(ownDC_);
            ownDC_ = nullptr;
        }
    }
    return nullptr;
}

bool cAlphaImage::InitializeDIB(int Width, int Height)
{
    // Sizes are checked and the new DIB made before the old picture goes, so a refused or
    // failed call leaves the current picture as it was.
    if (Width < 0 || Height == 0 || Height == INT32_MIN) {
        // Negative widths, a zero height and INT32_MIN (whose negation overflows an int) are
        // refused.
        NoteLoadFailure(L"InitializeDIB: no picture is " + std::to_wstring(Width) + L" x " + std::to_wstring(Height));
        return false;
    }
    // Example: -16 becomes 16.
    if (Height < 0)
        Height = -Height;  // always bottom-up
    // 64-bit arithmetic. Example: 30000 x 20000 x 4 = 2,400,000,000, above INT32_MAX, so refused;
    // 1000 x 1000 needs 4,000,000 bytes.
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
    // A handle without bits is no usable picture, so it is deleted and the call fails.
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
    // DestroyDIB also clears the kept source bytes, the image type and the alpha kind of the old
    // picture.
    DestroyDIB();
    dibHandle_ = dib;
    bitsAddress_ = static_cast<uint8_t*>(bits);
    // The same screen DC serves before it is released; the DIB is not selected here.
    if (manageDCFlag_ && !ownDC_)
        ownDC_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    picWidth_ = Width;
    picHeight_ = Height;
    // Starts every new picture as fully transparent black, typed srcBlank.
    EraseDIB();
    return true;
}

void cAlphaImage::NoteLoadFailure(const std::wstring& step, DWORD error)
{
    // Later reasons are echoes of the first and are dropped.
    if (!loadFailure_.empty())
        return;
    loadFailure_ = step;
    if (error) {
        std::wstring text = GetAPIErrorText(error);
        // Trailing line breaks and spaces are trimmed so the text fits inside the parentheses;
        // example: "Not enough memory.\r\n" ends at the full stop.
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.pop_back();
        loadFailure_ += L" (error " + std::to_wstring(error) + (text.empty() ? L"" : L": " + text) + L")";
    }
}

void cAlphaImage::DestroyDIB()
{
    // The own DC is released before DeleteObject, so the DIB is not deleted while selected.
    keptGDIplus_.reset();
    ReleaseOwnDC();
    if (dibHandle_) {
        DeleteObject(dibHandle_);
        // Source bytes are freed only when a picture existed; shrink_to_fit returns their memory.
        sourceBytes_.clear();
        sourceBytes_.shrink_to_fit();
    }
    picWidth_ = 0;
    picHeight_ = 0;
    dibHandle_ = nullptr;
    bitsAddress_ = nullptr;
    replacedBitmap_ = nullptr;
    alphaKind_ = alphaOpaque;
    imageTypeCode_ = srcNone;
}

void cAlphaImage::EraseDIB()
{
    if (!dibHandle_)
        return;
    // 32-bit rows need no padding: a 10 x 3 picture clears 40 x 3 = 120 bytes.
    std::memset(bitsAddress_, 0, static_cast<size_t>(scanWidth()) * picHeight_);
    imageTypeCode_ = srcBlank;
    alphaKind_ = alphaBinary;
}

ULONG_PTR cAlphaImage::CreateGDIplusToken()
{
    ULONG_PTR token = 0;
    bool ok;
    if (keptGDIplus_) {
        ok = keptGDIplus_->isGDIplusOk(&token, true);
    } else {
        cGDIPlus wrapper;
        ok = wrapper.isGDIplusOk(&token, true);
    }
    // 0 means no token.
    return ok ? token : 0;
}

bool cAlphaImage::DestroyGDIplusToken(ULONG_PTR Token)
{
    // A zero token is refused; any other is handed to InitializeGDIplus with true, and the call
    // answers true whatever happens there.
    if (!Token)
        return false;
    if (keptGDIplus_) {
        keptGDIplus_->InitializeGDIplus(Token, true);
    } else {
        cGDIPlus wrapper;
        wrapper.InitializeGDIplus(Token, true);
    }
    return true;
}

void cAlphaImage::SwapDIBs(cAlphaImage* SwapFromDIB)
{
    // A null pointer or a swap with itself does nothing.
    if (!SwapFromDIB || SwapFromDIB == this)
        return;
    cAlphaImage& other = *SwapFromDIB;
    // Kept wrappers are dropped on both sides before the pictures change hands.
    keptGDIplus_.reset();
    other.keptGDIplus_.reset();

    // A DIB selected into a DC cannot be selected into another: take both out first.
    const bool hadDC = ownDC_ != nullptr;
    const bool otherHadDC = other.ownDC_ != nullptr;
    if (hadDC)
        LoadDIBinDC(false);
    if (otherHadDC)
        other.LoadDIBinDC(false);

    // Only the picture and its state move; settings such as capability flags, DC management, Tag,
    // token and PNG properties stay with each object.
    std::swap(dibHandle_, other.dibHandle_);
    std::swap(bitsAddress_, other.bitsAddress_);
    std::swap(picWidth_, other.picWidth_);
    std::swap(picHeight_, other.picHeight_);
    std::swap(imageTypeCode_, other.imageTypeCode_);
    std::swap(alphaKind_, other.alphaKind_);
    std::swap(sourceBytes_, other.sourceBytes_);

    // Unloading deleted any unmanaged DC, so this reloading makes a new one; an object that had a
    // DC gets one again only when it now holds a picture.
    if (hadDC && dibHandle_)
        LoadDIBinDC(true);
    if (otherHadDC && other.dibHandle_)
        other.LoadDIBinDC(true);
}
