#include "switcher/mainW.h"

#include "common/ClipboardOpen.h"
#include "common/CompDefaultPrefs.h"
#include "common/DefPrefsHandles.h"
#include "common/ErrLog.h"
#include "common/GlobalMemory.h"
#include "common/HotKeyName.h"
#include "common/Rounding.h"
#include "common/StartProgram.h"
#include "common/EventNames.h"
#include "common/NumberedError.h"
#include "common/Registry.h"
#include "common/UserSettings.h"
#include "common/WinAPIError.h"
#include "common/WindowMark.h"
#include "controls/GraphicsHelpers.h"
#include "forms/App.h"
#include "forms/Conversion.h"
#include "forms/DoEvents.h"
#include "switcher/Transparent.h"
#include "switcher/modResize.h"

#include <cstring>
#include <optional>
#include <shellapi.h>

namespace {

// Unloading destroys the window, which must not happen while its procedure is dispatching.
constexpr UINT kMsgUnload = WM_APP + 1;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kOwnFrame = 0x0000FF;
constexpr COLORREF kOtherFrame = 0x808080;
constexpr COLORREF kButtonBackColor = 0xFFD0AD;
// Design sizes: the bar that holds the two buttons, and a label before its text sizes it.
constexpr int kBarWidth = 449;
constexpr int kBarHeight = 57;
constexpr int kLabelDesignWidth = 120;
constexpr int kLabelDesignHeight = 25;
// Gap between the boxes and the screen's edges, and between the boxes.
constexpr int kGap = 70;
// Space a label leaves around its text.
constexpr int kLabelMargin = 6;
const wchar_t kSettingsKey[] = L"Software\\Velmora";
constexpr wchar_t kThumbFormatName[] = L"qelware_velmora2";

} // namespace

mainW::mainW(std::wstring CommandLine) : commandLine_(std::move(CommandLine)), hook_(*this), formBg_(*this)
{
    Qel_SysTray1.MouseDown = [this](int Button) { Qel_SysTray1_MouseDown(Button); };
    for (int k = 1; k <= 4; ++k) {
        picture1_[static_cast<size_t>(k - 1)].Paint = [this, k] { Picture1_Paint(k); };
        picture1_[static_cast<size_t>(k - 1)].Click = [this, k] { Picture1_Click(k); };
        deskName_[static_cast<size_t>(k - 1)].Paint = [this, k] { DeskName_Paint(k); };
    }
    cmdStartCN_.Click = [this] { cmdStartCN_Click(); };
    cmdHelp_.Click = [this] { cmdHelp_Click(); };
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
    return Load(L"Tarvel", FormBg::ScreenStyle());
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
    return static_cast<int>(RoundHalfEven((ScreenPixels - 210) / 2.0));
}

void mainW::EndStart()
{
    busyGif_.reset();
    startFailed_ = true;
}

void mainW::CreateControls()
{
    // The design: boxes and labels get their places from the layout; every label has the
    // same design size until its text sizes it.
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int k = 1; k <= 4; ++k) {
        picture1_[static_cast<size_t>(k - 1)].Create(hWnd(), 0, 0, 320, 240, kWhite);
        deskName_[static_cast<size_t>(k - 1)].Create(hWnd(), 0, 0, kLabelDesignWidth, kLabelDesignHeight, kWhite);
    }
    picBottom_.Create(hWnd(), 0, 0, kBarWidth, kBarHeight, face);
    cmdStartCN_.Create(picBottom_, L"cmdStartCN", 16, 8, 201, 41);
    cmdHelp_.Create(picBottom_, L"cmdHelp", 232, 8, 201, 41);
}

void mainW::StyleBarButtons()
{
    std::wstring menuFace;
    {
        const WindowDC dc(hWnd());
        if (const std::optional<StdFont> menu = GetSystemFont(dc.get(), kFontMenu))
            menuFace = menu->Name;
    }
    auto fontOf = [&](const Qel_StyleButton& button) {
        forms::StdFont font = button.Font();
        if (!menuFace.empty())
            font.Name = menuFace;
        font.Size = 8.25;
        font.Bold = false;
        return font;
    };
    cmdStartCN_.SetFont(fontOf(cmdStartCN_));
    cmdStartCN_.SetCaption(L"Start Velmora Cendrel");
    cmdStartCN_.SetButtonStyle(13);
    cmdStartCN_.SetBackColor(kButtonBackColor);

    cmdHelp_.SetFont(fontOf(cmdHelp_));
    cmdHelp_.SetCaption(L"Lanthel");
    cmdHelp_.SetWidth(cmdStartCN_.Width());
    cmdHelp_.SetHeight(cmdStartCN_.Height());
    cmdHelp_.SetTop(cmdStartCN_.Top());
    cmdHelp_.SetButtonStyle(13);
    cmdHelp_.SetBackColor(kButtonBackColor);
}

void mainW::StartFromBar(const wchar_t* fileName)
{
    if (IsWindowVisible(hWnd()))
        Hide();
    if (IsWindowVisible(formBg_.hWnd()))
        formBg_.Hide();
    const std::wstring path = forms::App::Path() + L"\\" + fileName;
    // No owner window and no working folder; the program ignores the "1".
    ShellExecuteW(nullptr, L"open", path.c_str(), L"1", nullptr, SW_SHOWNORMAL);
}

void mainW::cmdStartCN_Click()
{
    StartFromBar(L"Cendrel-Velmora2.exe");
}

void mainW::cmdHelp_Click()
{
    StartFromBar(L"Lanthel.exe");
}

void mainW::Form_Load()
{
    CreateControls();
    busyGif_ = std::make_unique<cGIFViewer>();

    thumbFormat_ = RegisterClipboardFormatW(kThumbFormatName);

    StyleBarButtons();

    explorerPath_ = WindowsFolder() + L"\\explorer.exe";

    ownDesk_ = static_cast<std::int16_t>(ReadDesktopNumber(commandLine_));
    if (ownDesk_ == 0) {
        WriteErrLog(L"Tarvel: Invalid or non-existent command line argument.");
        EndStart();
        return;
    }

    const std::wstring digit = std::to_wstring(ownDesk_);
    taskbarCreatedMsg_ = RegisterWindowMessageA("TaskbarCreated");
    try {
        HookMessage(&hook_, hWnd(), taskbarCreatedMsg_);
        HookMessage(&hook_, hWnd(), WM_COPYDATA);
    } catch (const NumberedError& e) {
        // Without its hooks the switcher would hear no event: a start-up failure like any other.
        WriteErrLog(L"Tarvel" + digit + L": " + e.Description());
        EndStart();
        return;
    }

    SetCaption(L"Tarvel" + digit);
    SetWindowMark(hWnd(), ownDesk_);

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
        Qel_memDC& label = labelDC_[static_cast<size_t>(k - 1)];
        label.Create(deskName_[0].ScaleWidth(), deskName_[0].ScaleHeight());
        label.MaskTransparentSet(true);
        label.FontSet(GetDefaultFontHandle(kFontMenu));
        Qel_memDC& thumb = thumbDC_[static_cast<size_t>(k - 1)];
        // In the thumbnail's own layout, so a scaled capture lands in it as a plain copy.
        thumb.PixelsSet(Qel_memDC::Pixels::Rgb24Section);
        thumb.Create(thumbWidth_, thumbHeight_);
        GraphicsHelpers::FillSolidRect(thumb.hDC(), RECT{0, 0, thumbWidth_, thumbHeight_}, kWhite);
    }

    ReadDesktopLabels();

    for (int k = 1; k <= 4; ++k)
        image1_[static_cast<size_t>(k - 1)].reset(static_cast<HICON>(
            LoadImageW(forms::App::hInstance(), (L"DIGIT" + std::to_wstring(k)).c_str(), IMAGE_ICON, 32, 32, 0)));

    if (FindWindowA("Shell_TrayWnd", "")) {
        AddTrayIcon();
    } else if (ownDesk_ != 1) {
        // A desktop of our own has no shell yet: start one. Its taskbar announces itself with
        // "TaskbarCreated", and the icon follows then.
        ProgramStart how;
        how.show = SW_SHOWMINIMIZED;
        StartProgram(explorerPath_, how);
    }

    laidOut_ = true;
    SetWindowPos(hWnd(), nullptr, 0, 0, screenWidth, screenHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // The window was made at the screen's size, so the move alone may not change it.
    Form_Resize();

    // The capture surface and the scaling tables for the own box, made now rather than on the
    // first switch.
    const SIZE box = ThumbBoxSize(ownDesk_);
    modResize::PrepareCapture(box.cx, box.cy);

    LoadBusyAnimation();
}

void mainW::LoadBusyAnimation()
{
    const std::wstring file = forms::App::Path() + L"\\ajax-loader.gif";
    if (busyGif_->LoadGIF(file, 1, this, hWnd()) >= 1) {
        // The animation draws into the own box's device context (GetRenderDC), so its place is
        // given in the box's own coordinates, not the form's.
        const forms::PictureBox& own = picture1_[static_cast<size_t>(ownDesk_ - 1)];
        busyGif_->SetAnimationBkg(0, 0xFFFFFF, own.ScaleLeft(), own.ScaleTop(), own.ScaleWidth(), own.ScaleHeight(),
                                  8, -1);
    } else {
        // Without the file the preview runs without the animation.
        busyGif_->UnloadGIF();
    }
}

void mainW::GetRenderDC(int32_t /*ViewerID*/, int32_t /*FrameIndex*/, HDC& destDC, HWND& hwndRefresh,
                        bool& /*bAutoRedraw*/, bool& /*PostNotify*/)
{
    const forms::PictureBox& own = picture1_[static_cast<size_t>(ownDesk_ - 1)];
    destDC = own.hDC();
    hwndRefresh = own.hWnd();
}

void mainW::AddTrayIcon()
{
    Qel_SysTray1.SetOwnerForm(hWnd());
    Qel_SysTray1.SetIcon(image1_[static_cast<size_t>(ownDesk_ - 1)].get());
    Qel_SysTray1.SetToolTip(L"Velmora2");
    Qel_SysTray1.Add();
}

void mainW::Form_Unload(int& /*cancel*/)
{
    // Not in Form_QueryUnload: a log-off that another program cancels asks that too, and the
    // switcher must keep hearing its events afterwards.
    UnhookMessage(&hook_, hWnd(), WM_COPYDATA);
    UnhookMessage(&hook_, hWnd(), taskbarCreatedMsg_);
    busyGif_.reset();
    for (UniqueHandle& handle : eventHandles_)
        handle.reset();
    formBg_.Unload();
}

LRESULT mainW::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case kMsgUnload:
        Unload(forms::vbFormCode);
        return 0;
    case WM_SIZE:
        if (laidOut_)
            Form_Resize();
        break;
    case WM_DISPLAYCHANGE:
        // The form always covers the screen, whatever its size.
        Transparent::CoverScreen(hWnd());
        break;
    case WM_ENDSESSION:
        // The session really ends now; a cancelled log-off leaves the switcher as it was.
        if (wParam)
            Unload(forms::vbAppWindows);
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
    for (; k <= kEventBlockSize; ++k)
        if (name == GetEventName(EventIndex(ownDesk_, k)))
            break;
    if (k > kEventBlockSize)
        return;
    if (k < kUpdate) {
        const int desk = k - kSwitchTo + 1;
        if (desk == ownDesk_)
            MessageBeep(MB_OK);
        else
            GoToDesktop(desk);
    } else if (k < kReadRegSwitcher) {
        LoadThumbnailFromClipboard(k - kUpdate + 1);
    } else if (k == kReadRegSwitcher) {
        ReadDesktopLabels();
        for (int d = 1; d <= 4; ++d)
            DrawDeskName(d);
        Transparent::ShapeFormToPictures(hWnd());
    } else if (k == kShutdownSwitcher) {
        PostMessageW(hWnd(), kMsgUnload, 0, 0);
    } else if (k == kShowPreview) {
        if (!IsWindowVisible(formBg_.hWnd())) {
            ShowPreviewPopup();
        } else {
            formBg_.Hide();
            Hide();
        }
    }
    // kShowPopup: nothing.
}

SIZE mainW::ThumbBoxSize(int k) const
{
    const forms::PictureBox& box = picture1_[static_cast<size_t>(k - 1)];
    return SIZE{box.ScaleWidth(), box.ScaleHeight()};
}

void mainW::Qel_SysTray1_MouseDown(int /*Button*/)
{
    ShowPreviewPopup();
}

void mainW::GoToDesktop(int k)
{
    if (k < 1 || k > 4)
        return;
    HANDLE switchTo = eventHandles_[static_cast<size_t>(EventIndex(kManagerOwner, kSwitchToDesktop - 1 + k) - 1)].get();
    // The same seven moments in both branches; a step a branch does not take ends at once.
    switchTimes_.Start();
    if (IsWindowVisible(hWnd())) {
        // The thumbnail made when the preview opened is the one published: no new capture.
        Hide();
        if (IsWindowVisible(formBg_.hWnd()))
            formBg_.Hide();
        switchTimes_.Mark();
        SetEvent(switchTo);
        switchTimes_.Mark();
        forms::DoEvents();
        switchTimes_.Mark();
        switchTimes_.Mark();
    } else {
        modResize::CaptureScreen();
        switchTimes_.Mark();
        SetEvent(switchTo);
        switchTimes_.Mark();
        forms::DoEvents();
        switchTimes_.Mark();
        const SIZE box = ThumbBoxSize(ownDesk_);
        modResize::DrawCaptureScaled(thumbDC_[static_cast<size_t>(ownDesk_ - 1)].hDC(), box.cx, box.cy);
        switchTimes_.Mark();
    }
    // The others read whatever block the clipboard holds: signalled without a fresh one, they
    // would show another desktop's picture as this one's.
    const bool published = PutThumbnailOnClipboard();
    switchTimes_.Mark();
    if (published)
        SignalOthersUpdate();
    switchTimes_.Mark();
    switchTimes_.Report(ownDesk_, k);
}

void mainW::SignalOthersUpdate()
{
    for (int i = 1; i <= 4; ++i)
        if (i != ownDesk_)
            SetEvent(eventHandles_[static_cast<size_t>(EventIndex(i, kUpdate - 1 + ownDesk_) - 1)].get());
}

bool mainW::PutThumbnailOnClipboard()
{
    const std::vector<std::uint8_t>& bits = modResize::ThumbBits();
    ClipboardOpen clipboard;
    if (!clipboard || bits.empty())
        return false;
    UniqueGlobal block = GlobalCopy(bits.data(), bits.size(), GMEM_FIXED);
    // The clipboard owns the block once it took it; a refused block is still ours.
    if (!block || !SetClipboardData(thumbFormat_, block.get()))
        return false;
    block.release();
    return true;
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
    DrawThumbFrame(k);
    Picture1_Paint(k);
}

// ---------------------------------------------------------------------------------------
// The preview

COLORREF mainW::FrameColor(int k) const
{
    return k == ownDesk_ ? kOwnFrame : kOtherFrame;
}

namespace {

// The default virtual key of desktop k's hot key (numeric pad 1 to 4).
constexpr int kDefaultDesktopKey[4] = {97, 98, 99, 100};

bool ReadNumber(const std::wstring& valueName, int& out)
{
    RegValue value;
    if (!ReadRegValue(HKEY_CURRENT_USER, kSettingsKey, valueName, REG_DWORD, value))
        return false;
    const auto* number = std::get_if<std::int32_t>(&value);
    // A key beyond 16 bits names no key: it counts as unreadable.
    if (!number || *number < INT16_MIN || *number > INT16_MAX)
        return false;
    out = *number;
    return true;
}

} // namespace

void mainW::ReadDesktopLabels()
{
    for (int k = 1; k <= 4; ++k) {
        const std::wstring digit = std::to_wstring(k);
        std::wstring name = L"Desktop " + digit;
        RegValue stored;
        if (ReadRegValue(HKEY_CURRENT_USER, kSettingsKey, L"Desktop" + digit + L"Name", REG_SZ, stored))
            if (const auto* text = std::get_if<std::wstring>(&stored))
                // The settings program stores a NUL behind the name; it is no part of it.
                name = text->substr(0, text->find(L'\0'));
        std::wstring label = name + L"   (";

        int key = 0;
        int modifiers = 0;
        if (!ReadNumber(L"Desktop" + digit + L"Key", key) || !ReadNumber(L"Desktop" + digit + L"KeyMod", modifiers)) {
            key = kDefaultDesktopKey[k - 1];
            modifiers = 3;
        }
        if (modifiers == 2 || modifiers == 3)
            label += L"CTRL + ";
        if (modifiers == 1 || modifiers == 3)
            label += L"ALT + ";
        label += HotKeyName(key) + L")";
        labelText_[static_cast<size_t>(k - 1)] = label;

        Qel_memDC& image = labelDC_[static_cast<size_t>(k - 1)];
        RECT text = GraphicsHelpers::MeasureText(image.hDC(), label);
        const int w = text.right + 2 * kLabelMargin;
        const int h = text.bottom + 2 * kLabelMargin;
        image.Resize(w, h);
        forms::PictureBox& box = deskName_[static_cast<size_t>(k - 1)];
        box.Move(box.Left(), box.Top(), w, h);
        const HDC dc = image.hDC();
        GraphicsHelpers::FillSolidRect(dc, RECT{0, 0, w, h}, kWhite);
        OffsetRect(&text, kLabelMargin, kLabelMargin);
        GraphicsHelpers::DrawTextInRect(dc, label, text, DT_SINGLELINE);
        // The bottom stays open: the label stands on its box, whose frame goes on from here.
        const COLORREF c = FrameColor(k);
        linePainter_.LineGP(dc, 0, 0, 0, static_cast<std::int16_t>(h), c);
        linePainter_.LineGP(dc, static_cast<std::int16_t>(w - 1), 0, static_cast<std::int16_t>(w - 1),
                            static_cast<std::int16_t>(h), c);
        linePainter_.LineGP(dc, 0, 0, static_cast<std::int16_t>(w), 0, c);
        box.Refresh();
    }
}

void mainW::Form_Resize()
{
    thumbWidth_ = ThumbSizeFor(GetSystemMetrics(SM_CXSCREEN));
    thumbHeight_ = ThumbSizeFor(GetSystemMetrics(SM_CYSCREEN));
    for (Qel_memDC& thumb : thumbDC_)
        thumb.Resize(thumbWidth_, thumbHeight_);

    RECT client{};
    GetClientRect(hWnd(), &client);
    const int x = client.right;
    const int y = client.bottom;
    const int right = x - thumbWidth_ - kGap;
    const int bottom = y - thumbHeight_ - kGap;
    const POINT places[4] = {{kGap, kGap}, {right, kGap}, {kGap, bottom}, {right, bottom}};
    for (int k = 1; k <= 4; ++k) {
        const POINT p = places[k - 1];
        picture1_[static_cast<size_t>(k - 1)].Move(p.x, p.y, thumbWidth_, thumbHeight_);
        forms::PictureBox& label = deskName_[static_cast<size_t>(k - 1)];
        const int lw = label.ScaleWidth();
        const int lh = label.ScaleHeight();
        label.Move(p.x, p.y - lh, lw, lh);
    }
    // Centred, and hanging 2 pixels below the form's bottom edge.
    const int barWidth = picBottom_.ScaleWidth();
    const int barHeight = picBottom_.ScaleHeight();
    picBottom_.Move(static_cast<int>(Conversion::RoundHalfEven((x - barWidth) / 2.0)), y - barHeight + 2, barWidth,
                    barHeight);

    for (int k = 1; k <= 4; ++k)
        DrawThumbFrame(k);
    Transparent::ShapeFormToPictures(hWnd());
}

void mainW::ClearFrameTop(int k)
{
    // Clears the old top line too, which may have started at a narrower label.
    GraphicsHelpers::FillSolidRect(thumbDC_[static_cast<size_t>(k - 1)].hDC(),
                                   RECT{1, 0, picture1_[static_cast<size_t>(k - 1)].ScaleWidth() - 1, 2}, kWhite);
}

void mainW::DrawFrameTop(int k)
{
    // The top line starts at the label's right edge: label and box read as one outline.
    const int lw = deskName_[static_cast<size_t>(k - 1)].ScaleWidth();
    linePainter_.LineGP(thumbDC_[static_cast<size_t>(k - 1)].hDC(), static_cast<std::int16_t>(lw - 1), 0,
                        static_cast<std::int16_t>(thumbWidth_), 0, FrameColor(k));
}

void mainW::DrawDeskName(int k)
{
    if (k < 1 || k > 4)
        return;
    ClearFrameTop(k);
    DrawFrameTop(k);
}

void mainW::DrawThumbFrame(int k)
{
    if (k < 1 || k > 4)
        return;
    ClearFrameTop(k);
    const HDC dc = thumbDC_[static_cast<size_t>(k - 1)].hDC();
    const COLORREF c = FrameColor(k);
    const auto tw = static_cast<std::int16_t>(thumbWidth_);
    const auto th = static_cast<std::int16_t>(thumbHeight_);
    linePainter_.LineGP(dc, 0, 0, 0, th, c);
    linePainter_.LineGP(dc, static_cast<std::int16_t>(tw - 1), 0, static_cast<std::int16_t>(tw - 1), th, c);
    DrawFrameTop(k);
    linePainter_.LineGP(dc, 0, static_cast<std::int16_t>(th - 1), tw, static_cast<std::int16_t>(th - 1), c);
}

void mainW::Picture1_Paint(int k)
{
    const forms::PictureBox& box = picture1_[static_cast<size_t>(k - 1)];
    GraphicsHelpers::BlitCopy(box.hDC(), 0, 0, box.ScaleWidth(), box.ScaleHeight(),
                              thumbDC_[static_cast<size_t>(k - 1)].hDC(), 0, 0);
}

void mainW::DeskName_Paint(int k)
{
    const forms::PictureBox& box = deskName_[static_cast<size_t>(k - 1)];
    GraphicsHelpers::BlitCopy(box.hDC(), 0, 0, box.ScaleWidth(), box.ScaleHeight(),
                              labelDC_[static_cast<size_t>(k - 1)].hDC(), 0, 0);
}

void mainW::Picture1_Click(int k)
{
    GoToDesktop(k);
}

void mainW::ShowPreviewPopup()
{
    // The capture comes before any window of the preview shows, and the slow scaling last, so
    // the preview appears at once.
    modResize::CaptureScreen();
    formBg_.Show(SW_SHOWNOACTIVATE);
    SetWindowPos(formBg_.hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);

    const size_t own = static_cast<size_t>(ownDesk_ - 1);
    const SIZE box = ThumbBoxSize(ownDesk_);
    GraphicsHelpers::FillSolidRect(thumbDC_[own].hDC(), RECT{0, 0, box.cx, box.cy}, kWhite);
    DrawThumbFrame(ownDesk_);

    Show();
    SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    // The backdrop goes to the back of the preview's two windows: just behind the form, still
    // above every other window.
    SetWindowPos(formBg_.hWnd(), hWnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    forms::DoEvents();
    if (busyGif_)
        busyGif_->SetAnimationState(1);
    forms::DoEvents();

    const SIZE scaled = ThumbBoxSize(ownDesk_);
    modResize::DrawCaptureScaled(thumbDC_[own].hDC(), scaled.cx, scaled.cy);
    DrawThumbFrame(ownDesk_);
    Picture1_Paint(ownDesk_);
    if (busyGif_)
        busyGif_->SetAnimationState(0);
}
