#include "switcher/mainW.h"

#include "common/ErrLog.h"
#include "common/EventNames.h"
#include "common/WinAPIError.h"
#include "controls/GraphicsHelpers.h"
#include "forms/App.h"
#include "forms/Conversion.h"
#include "forms/DoEvents.h"
#include "switcher/modResize.h"

#include <cstring>

namespace {

// Unloading destroys the window, which must not happen while its procedure is dispatching.
constexpr UINT kMsgUnload = WM_APP + 1;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr wchar_t kThumbFormatName[] = L"qelware_velmora2";

// Event numbers in the system's table.
int BlockEvent(int switcher, int k)
{
    return (switcher - 1) * 12 + k;
}
int SwitchToDesktopEvent(int k)
{
    return 48 + k;
}

class ClipboardOpen {
public:
    ClipboardOpen() : open_(OpenClipboard(nullptr) != FALSE) {}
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

class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL h) : handle_(h), data_(GlobalLock(h)) {}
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

} // namespace

mainW::mainW(std::wstring CommandLine) : commandLine_(std::move(CommandLine)), hook_(*this)
{
    Qel_SysTray1.MouseDown = [this](int Button) { Qel_SysTray1_MouseDown(Button); };
}

mainW::~mainW()
{
    // The window (and with it the hooks) must go while the members still exist.
    if (hWnd()) {
        UnhookMessage(&hook_, hWnd(), WM_COPYDATA);
        UnhookMessage(&hook_, hWnd(), taskbarCreatedMsg_);
        Qel_SysTray1.Remove();
    }
}

bool mainW::LoadForm()
{
    forms::FormStyle style;
    style.style = WS_POPUP;
    style.exStyle = WS_EX_TOOLWINDOW;
    style.x = 0;
    style.y = 0;
    style.width = GetSystemMetrics(SM_CXSCREEN);
    style.height = GetSystemMetrics(SM_CYSCREEN);
    return Load(L"Tarvel", style);
}

int mainW::ReadDesktopNumber(const std::wstring& CommandLine)
{
    std::int16_t number = 0;
    // A number beyond 16 bits is refused like any other bad value.
    if (!Conversion::CInt(Conversion::Val(CommandLine), number))
        return 0;
    return number >= 1 && number <= 4 ? number : 0;
}

std::wstring mainW::WindowsFolder()
{
    wchar_t buffer[256];
    const UINT n = GetWindowsDirectoryW(buffer, 256);
    std::wstring folder(buffer, n < 256 ? n : 0);
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

int mainW::ThumbSizeFor(int ScreenPixels)
{
    return static_cast<int>(Conversion::RoundHalfEven((ScreenPixels - 210) / 2.0));
}

void mainW::EndStart()
{
    // Preview popup, not built yet: release of its line painter and busy animation player.
    startFailed_ = true;
}

void mainW::Form_Load()
{
    // Preview popup, not built yet: set-up A (its line painter and busy animation player).

    thumbFormat_ = RegisterClipboardFormatW(kThumbFormatName);

    // Preview popup, not built yet: set-up B (the bar's two buttons).

    explorerPath_ = WindowsFolder() + L"\\explorer.exe";

    ownDesk_ = static_cast<std::int16_t>(ReadDesktopNumber(commandLine_));
    if (ownDesk_ == 0) {
        WriteErrLog(L"Tarvel: Invalid or non-existent command line argument.");
        EndStart();
        return;
    }

    taskbarCreatedMsg_ = RegisterWindowMessageA("TaskbarCreated");
    HookMessage(&hook_, hWnd(), taskbarCreatedMsg_);
    HookMessage(&hook_, hWnd(), WM_COPYDATA);

    const std::wstring digit = std::to_wstring(ownDesk_);
    SetCaption(L"Tarvel" + digit);
    SetPropA(hWnd(), ("Velmora2_APP" + std::to_string(ownDesk_)).c_str(), reinterpret_cast<HANDLE>(1));

    InitEventNames();
    for (int i = 1; i <= kEventCount; ++i) {
        const std::string name = GetEventName(i);
        eventHandles_[static_cast<size_t>(i - 1)].reset(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
        if (!eventHandles_[static_cast<size_t>(i - 1)]) {
            const DWORD error = GetLastError();
            WriteErrLog(L"Tarvel" + digit + L": Failed to open event " + std::wstring(name.begin(), name.end()) +
                        L" (" + GetAPIErrorText(error) + L")");
            EndStart();
            return;
        }
    }

    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    thumbWidth_ = ThumbSizeFor(screenWidth);
    thumbHeight_ = ThumbSizeFor(screenHeight);

    for (int k = 1; k <= 4; ++k) {
        // Preview popup, not built yet: set-up C (the memory image of name label k).
        Qel_memDC& thumb = thumbDC_[static_cast<size_t>(k - 1)];
        thumb.Create(thumbWidth_, thumbHeight_);
        GraphicsHelpers::FillSolidRect(thumb.hDC(), RECT{0, 0, thumbWidth_, thumbHeight_}, kWhite);
    }

    // Preview popup, not built yet: ReadDesktopLabels (the four name labels).

    for (int k = 1; k <= 4; ++k)
        image1_[static_cast<size_t>(k - 1)].reset(static_cast<HICON>(
            LoadImageW(forms::App::hInstance(), (L"DIGIT" + std::to_wstring(k)).c_str(), IMAGE_ICON, 32, 32, 0)));

    if (FindWindowA("Shell_TrayWnd", "")) {
        AddTrayIcon();
    } else if (ownDesk_ != 1) {
        // A desktop of our own has no shell yet: start one. Its taskbar announces itself with
        // "TaskbarCreated", and the icon follows then.
        STARTUPINFOW si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_SHOWMINIMIZED;
        PROCESS_INFORMATION pi{};
        std::wstring commandLine = L"\"" + explorerPath_ + L"\"";
        if (CreateProcessW(explorerPath_.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &si, &pi)) {
            UniqueHandle process(pi.hProcess);
            UniqueHandle thread(pi.hThread);
        }
    }

    SetWindowPos(hWnd(), nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);

    // Preview popup, not built yet: set-up D (loading the busy animation).
}

void mainW::AddTrayIcon()
{
    Qel_SysTray1.SetOwnerForm(hWnd());
    Qel_SysTray1.SetIcon(image1_[static_cast<size_t>(ownDesk_ - 1)].get());
    Qel_SysTray1.SetToolTip(L"Velmora2");
    Qel_SysTray1.Add();
}

void mainW::Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/)
{
    UnhookMessage(&hook_, hWnd(), WM_COPYDATA);
    UnhookMessage(&hook_, hWnd(), taskbarCreatedMsg_);
    // Preview popup, not built yet: release of the busy animation player, then the line painter.
    for (UniqueHandle& handle : eventHandles_)
        handle.reset();
    // Preview popup, not built yet: unloading the backdrop form.
}

LRESULT mainW::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgUnload:
        Unload(forms::vbFormCode);
        return 0;
    case WM_DESTROY:
        // The tray control ends with the form, and its icon with it.
        Qel_SysTray1.Remove();
        break;
    default:
        break;
    }
    return Form::WindowProc(msg, wParam, lParam);
}

int mainW::Hook::MsgResponse(UINT& /*CurrentMessage*/)
{
    return kResponseAfter;
}

LRESULT mainW::Hook::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    form_.ISubclass_WindowProc(hWnd, iMsg, wParam, lParam);
    return 0;
}

void mainW::ISubclass_WindowProc(HWND window, UINT iMsg, WPARAM /*wParam*/, LPARAM lParam)
{
    if (window != hWnd())
        return;
    if (iMsg == taskbarCreatedMsg_) {
        if (FindWindowA("Shell_TrayWnd", ""))
            AddTrayIcon();
        return;
    }
    if (iMsg != WM_COPYDATA)
        return;
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!data || data->cbData < 1 || !data->lpData)
        return;
    // Every byte counts: a counted terminator is part of the name and matches nothing.
    const std::string name(static_cast<const char*>(data->lpData), data->cbData);
    try {
        OnEventName(name);
    } catch (...) {
        // A failing reaction must not take the switcher down.
    }
}

void mainW::OnEventName(const std::string& name)
{
    int k = 1;
    for (; k <= 12; ++k)
        if (name == GetEventName(BlockEvent(ownDesk_, k)))
            break;
    if (k > 12)
        return;
    if (k <= 4) {
        if (k == ownDesk_)
            MessageBeep(MB_OK);
        else
            GoToDesktop(k);
    } else if (k <= 8) {
        LoadThumbnailFromClipboard(k - 4);
    } else if (k == 9) {
        // Preview popup, not built yet: ReadDesktopLabels, DrawDeskName 1 to 4 and
        // ShapeFormToPictures.
    } else if (k == 10) {
        PostMessageW(hWnd(), kMsgUnload, 0, 0);
    } else if (k == 11) {
        // Preview popup, not built yet: ShowPreviewPopup when the backdrop is hidden, else
        // hiding the backdrop and the form.
    }
    // k = 12: nothing.
}

SIZE mainW::ThumbBoxSize(int /*k*/) const
{
    // Preview popup, not built yet: the inner size of box Picture1(k). Its layout gives every
    // box the thumbnail size, so that size stands in for it.
    return SIZE{thumbWidth_, thumbHeight_};
}

void mainW::ShowPreviewPopup()
{
    // Preview popup, not built yet: capture, show backdrop and form, scale the own thumbnail.
}

void mainW::Qel_SysTray1_MouseDown(int /*Button*/)
{
    ShowPreviewPopup();
}

void mainW::GoToDesktop(int k)
{
    if (k < 1 || k > 4)
        return;
    // Preview popup, not built yet: with the preview shown, hide form and backdrop, set
    // "SwitchToDesktop" k, let messages run and publish the thumbnail made when the preview
    // opened, without a new capture. Until then the preview is never shown.
    modResize::CaptureScreen();
    SetEvent(eventHandles_[static_cast<size_t>(SwitchToDesktopEvent(k) - 1)].get());
    forms::DoEvents();
    const SIZE box = ThumbBoxSize(ownDesk_);
    modResize::DrawCaptureScaled(thumbDC_[static_cast<size_t>(ownDesk_ - 1)].hDC(), box.cx, box.cy);
    PutThumbnailOnClipboard();
    SignalOthersUpdate();
}

void mainW::SignalOthersUpdate()
{
    for (int i = 1; i <= 4; ++i)
        if (i != ownDesk_)
            SetEvent(eventHandles_[static_cast<size_t>(BlockEvent(i, 4 + ownDesk_) - 1)].get());
}

void mainW::PutThumbnailOnClipboard()
{
    const std::vector<std::uint8_t>& bits = modResize::ThumbBits();
    ClipboardOpen clipboard;
    if (!clipboard || bits.empty())
        return;
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, bits.size());
    if (!h)
        return;
    {
        GlobalLockGuard lock(h);
        if (!lock.get()) {
            GlobalFree(h);
            return;
        }
        std::memcpy(lock.get(), bits.data(), bits.size());
    }
    // The clipboard owns the block once it took it; a refused block is still ours.
    if (!SetClipboardData(thumbFormat_, h))
        GlobalFree(h);
}

void mainW::LoadThumbnailFromClipboard(int k)
{
    if (k < 1 || k > 4)
        return;
    ClipboardOpen clipboard;
    if (!clipboard)
        return;
    if (!IsClipboardFormatAvailable(thumbFormat_))
        return;
    HANDLE h = GetClipboardData(thumbFormat_);
    if (!h)
        return;
    const SIZE_T n = GlobalSize(h);
    if (n == 0)
        return;
    // Any program can put a block of this format on the clipboard: one shorter than a
    // thumbnail of the box's size is refused, and the box keeps its picture.
    const SIZE box = ThumbBoxSize(k);
    if (box.cx <= 0 || box.cy <= 0)
        return;
    const std::int64_t needed = modResize::RowStride(box.cx) * box.cy;
    if (static_cast<std::uint64_t>(n) < static_cast<std::uint64_t>(needed))
        return;
    {
        GlobalLockGuard lock(h);
        if (!lock.get())
            return;
        receiveBits_.assign(static_cast<const std::uint8_t*>(lock.get()),
                             static_cast<const std::uint8_t*>(lock.get()) + needed);
    }
    BITMAPINFO bi = modResize::Header24(box.cx, box.cy);
    SetDIBitsToDevice(thumbDC_[static_cast<size_t>(k - 1)].hDC(), 0, 0, static_cast<DWORD>(box.cx),
                      static_cast<DWORD>(box.cy), 0, 0, 0, static_cast<UINT>(box.cy), receiveBits_.data(), &bi,
                      DIB_RGB_COLORS);
    // Preview popup, not built yet: DrawThumbFrame(k) and Picture1_Paint(k).
}
