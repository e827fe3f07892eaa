/*
 * Builds the settings window by hand at load time. The window has start and stop buttons, a log-on
 * check box, four name boxes with six key buttons, and save and exit buttons; most controls are
 * placed relative to ones already made, using Place. The text labels and the separator line are
 * not windows. They are drawn once into a 600 x 600 memory image, which WM_PAINT copies onto the
 * client area. LoadSettings fills the controls, and Apply_Click passes the names to WriteSettings.
 * Form_Resize pins the height to 50 pixels below Apply.
 */
#include "settings/mainWin.h"

#include <shellapi.h>

#include "common/EventNames.h"
#include "common/UserSettings.h"
#include "controls/GraphicsHelpers.h"
#include "controls/frmFakeToolTip.h"
#include "forms/App.h"
#include "forms/Conversion.h"
#include "forms/MsgBox.h"
#include "settings/Dialog.h"
#include "settings/SettingsKey.h"
#include "settings/ShortCutKeys.h"
#include "settings/StartStop.h"
#include "settings/frmSplash.h"
#include "settings/mainCN.h"
#include "settings/controls/RegistryWrite.h"

namespace {

// The control ID given to the raw check box; WM_COMMAND matches clicks by it.
constexpr int kCheck1Id = 101;
// Converted to pixels in Open and in Form_Resize. At 15 twips per pixel (96 dpi), this gives 514
// pixels.
constexpr int kWindowWidthTwips = 7710;
constexpr int kImageWidth = 600;   // the persistent image covers any client area the window gets
constexpr int kImageHeight = 600;

int Round(double value)
{
    return static_cast<int>(Conversion::RoundHalfEven(value));
}

// Input boxes are moved in twips, so the pixel positions computed below pass through these.
int Tx(int pixels) { return forms::Form::PixelsToTwipsX(pixels); }
int Ty(int pixels) { return forms::Form::PixelsToTwipsY(pixels); }

}  // namespace

bool mainWin::Open()
{
    forms::FormStyle style;
    style.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    style.width = forms::Form::TwipsToPixelsX(kWindowWidthTwips);
    // This height is only the first one; once set-up has run, Form_Resize replaces it with
    // fixedHeight_.
    style.height = 480;
    return Load(L"Cendrel - Velmora2", style);
}

// Maps the control's screen rectangle into its parent's client coordinates, treating the RECT as
// two POINTs. The result is in the same units Create and Move take here, so later controls can be
// placed from it.
RECT mainWin::Place(const forms::Control& control) const
{
    RECT r{};
    ::GetWindowRect(control.hWnd(), &r);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(control.hWnd()), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void mainWin::Form_Load()
{
    // Runs before SetUpStartStop, whose SystemRunning check picks which of Start and Shutdown is
    // enabled.
    InitEventNames();
    frmFakeToolTip::DefaultInstance().SubClsOwner(hWnd());

    // The persistent image: the button face, and whatever the set-up draws on it.
    const HDC screen = ::GetDC(hWnd());
    // The bitmap is made compatible with the screen DC, not with the new memory DC, so it gets the
    // screen's colour format. A bitmap compatible with a fresh memory DC would be monochrome.
    image_.reset(::CreateCompatibleDC(screen));
    imageBitmap_.reset(::CreateCompatibleBitmap(screen, kImageWidth, kImageHeight));
    menuFont_.Name = L"Tahoma";
    menuFont_.Size = 8.25;
    // When GetSystemFont returns nothing, the face stays Tahoma.
    if (const auto systemFont = GetSystemFont(screen, 4))
        menuFont_.Name = systemFont->Name;  // only the face: size and style stay as designed
    ::ReleaseDC(hWnd(), screen);
    // The old bitmap is kept so WM_DESTROY can select it back into the DC before the handles are
    // released.
    imageOldBitmap_ = ::SelectObject(image_.get(), imageBitmap_.get());
    const RECT all{0, 0, kImageWidth, kImageHeight};
    GraphicsHelpers::FillSolidRect(image_.get(), all, ::GetSysColor(COLOR_BTNFACE));
    // Made after the face is settled; the check box and every drawn label use it.
    windowFont_ = menuFont_.CreateHandle();

    // The order matters: the buttons first, then the names and keys (whose labels are drawn from
    // the controls' final positions), then the stored values into those controls.
    SetUpStartStop();
    SetUpNamesAndKeys();
    LoadSettings();
    Show();
}

void mainWin::SetUpStartStop()
{
    btnBar_.Create(*this, L"btnBar", 0, 0, kImageWidth, 28);

    cmdStart_.Create(*this, L"cmdStart", 72, 49, 173, 32);
    cmdStart_.SetFont(menuFont_);
    cmdStart_.SetCaption(L"Start Velmora");
    cmdStart_.SetButtonStyle(10);
    cmdStart_.SetBackColor(0x80FF80);
    cmdStart_.Click = [this] { cmdStart_Click(); };

    // Stop takes its top, width and height from Start's actual placement, so the pair always
    // matches.
    const RECT start = Place(cmdStart_);
    cmdStop_.Create(*this, L"cmdStop", 266, start.top, start.right - start.left, start.bottom - start.top);
    cmdStop_.SetFont(menuFont_);
    cmdStop_.SetCaption(L"Shutdown Velmora");
    cmdStop_.SetButtonStyle(10);
    cmdStop_.SetBackColor(0x8080FF);
    cmdStop_.Click = [this] { cmdStop_Click(); };

    // Any of the 54 events present: the system runs, so only Shutdown makes sense.
    if (SystemRunning())
        cmdStart_.SetEnabled(false);
    // Exactly one of the two is enabled: Stop is always the opposite of Start.
    cmdStop_.SetEnabled(!cmdStart_.Enabled());

    // A raw Win32 check box rather than a form control; its clicks come back through WindowProc as
    // WM_COMMAND.
    check1_ = ::CreateWindowExW(0, L"Button", L"Automatically start Velmora when you log on to Windows",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 59, 98, 419, 26, hWnd(),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCheck1Id)), forms::App::hInstance(),
                                nullptr);
    ::SendMessageW(check1_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_.get()), FALSE);
    if (StartAtLogonSet()) {
        ::SendMessageW(check1_, BM_SETCHECK, BST_CHECKED, 0);
        // Without this call, the stored value would keep whatever folder was recorded when it was
        // set.
        Check1_Click();  // writes the value again with the program's current folder
    }
}

void mainWin::PlaceKeyButton(Qel_StyleButton& button, int index, int left, int top, int height)
{
    button.Create(*this, L"Rec", left, top, 170, height, nullptr, index);
    button.SetCaption(L"Press to set key");
    button.SetButtonStyle(13);
    button.SetFont(menuFont_);
    button.Click = [this, index] { Rec_Click(index); };
}

void mainWin::SetUpNamesAndKeys()
{
    int H = 0;
    for (int i = 0; i < 4; ++i) {
        Qel_InputBox& box = deskName_[i];
        // Each box is first created at a provisional spot, so its real height can be measured
        // after Init.
        box.Create(*this, L"deskName", 100, 170, 180, 20, nullptr, i);
        box.Init();
        H = Place(box).bottom - Place(box).top;
        // Moves box i to row 170 + i x (H + 6). With H = 20, the rows start at 170, 196, 222 and
        // 248.
        box.Move(Tx(100), Ty(170 + i * (H + 6)), Tx(180), Ty(H));
        box.SetVisible(true);
        const RECT r = Place(box);
        // The key button sits 20 pixels right of its box, starting 2 pixels higher and 4 pixels
        // taller, so it is centred on the box.
        PlaceKeyButton(rec_[i], i, r.right + 20, r.top - 2, H + 4);
    }
    // Slots 5 and 6 line up at the left of the fourth key button, 20 and then 10 pixels below it.
    const RECT key4 = Place(rec_[3]);
    PlaceKeyButton(rec_[4], 4, key4.left, key4.bottom + 20, H + 4);
    const RECT key5 = Place(rec_[4]);
    PlaceKeyButton(rec_[5], 5, key5.left, key5.bottom + 10, H + 4);

    // Must follow the loop and the two extra buttons, because the labels are placed from their
    // positions.
    DrawLabels();

    const RECT key6 = Place(rec_[5]);
    apply_.Create(*this, L"Apply", 101, key6.bottom + 30, 147, 30);
    apply_.SetButtonStyle(13);
    apply_.SetFont(menuFont_);
    apply_.SetCaption(L"Save changes");
    apply_.Click = [this] { Apply_Click(); };
    const RECT apply = Place(apply_);
    // Exit copies Apply's top and size, as Stop does with Start.
    appExit_.Create(*this, L"AppExit", 263, apply.top, apply.right - apply.left, apply.bottom - apply.top);
    appExit_.SetButtonStyle(13);
    appExit_.SetFont(menuFont_);
    appExit_.SetCaption(L"Exit");
    appExit_.Click = [this] { AppExit_Click(); };

    btnBar_.SetHeightInPix(28);
    const wchar_t* pictures[2] = {L"lanthview", L"homepage"};
    const wchar_t* tips[2] = {L"Lanthel (F1)", L"Opens Velmora's web page in your default browser"};
    const int lefts[2] = {15, 48};
    for (int i = 0; i < 2; ++i) {
        Qel_StyleButton& tool = toolBtn_[i];
        // The tool buttons are children of the button bar, so their lefts are bar coordinates.
        tool.Create(btnBar_, L"toolBtn", lefts[i], 0, 28, 28, nullptr, i);
        tool.picLocation(pictures[i], L"CUSTOM");
        tool.SetToolTip(tips[i]);
        tool.SetButtonStyle(8);
        tool.SetCaption(L"");
        tool.Click = [this, i] { toolBtn_Click(i); };
    }

    // Set last, because Form_Resize does nothing while this is 0.
    fixedHeight_ = apply.bottom + 50;
    Form_Resize();
}

// Draws on the persistent image, not on the window, so the labels survive every repaint without
// being drawn again.
void mainWin::DrawLabels()
{
    const HDC dc = image_.get();
    const HGDIOBJ oldFont = ::SelectObject(dc, windowFont_.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    // Places text at the rounded position, in a rectangle exactly as large as the measured text.
    auto draw = [dc](const std::wstring& text, double left, double top) {
        const RECT size = GraphicsHelpers::MeasureText(dc, text);
        RECT r{Round(left), Round(top), 0, 0};
        r.right = r.left + size.right;
        r.bottom = r.top + size.bottom;
        GraphicsHelpers::DrawTextInRect(dc, text, r, DT_SINGLELINE);
    };
    auto width = [dc](const std::wstring& text) { return GraphicsHelpers::MeasureText(dc, text).right; };
    auto height = [dc](const std::wstring& text) { return GraphicsHelpers::MeasureText(dc, text).bottom; };

    const RECT key1 = Place(rec_[0]);
    const RECT name1 = Place(deskName_[0]);
    const std::wstring keys = L"Shortcut keys:";
    // Centres the heading over the first key button, 6 pixels above it. For a button at left 300
    // and 170 wide, the centre is 385, so text 80 wide starts at 345.
    draw(keys, key1.left + (key1.right - key1.left) / 2.0 - width(keys) / 2.0, key1.top - height(keys) - 6);
    const std::wstring names = L"Desktop name:";
    // Uses the key button's top rather than the name box's, so both headings stand on the same
    // row.
    draw(names, name1.left + (name1.right - name1.left) / 2.0 - width(names) / 2.0, key1.top - height(names) - 6);
    for (int i = 0; i < 4; ++i) {
        const RECT r = Place(deskName_[i]);
        const std::wstring text = L"Desktop " + std::to_wstring(i + 1) + L":";
        // Right-aligns each desktop label 6 pixels left of its box and centres it vertically.
        draw(text, r.left - width(text) - 6, r.top + (r.bottom - r.top) / 2.0 - height(text) / 2.0);
    }
    const std::wstring before[2] = {L"Shortcut key for switching to the previous desktop: ",
                                    L"Shortcut key for showing the preview window: "};
    for (int i = 0; i < 2; ++i) {
        const RECT r = Place(rec_[4 + i]);
        // The two long labels end 6 pixels left of key buttons 5 and 6.
        draw(before[i], r.left - width(before[i]) - 6, r.top + (r.bottom - r.top) / 2.0 - height(before[i]) / 2.0);
    }
    ::SelectObject(dc, oldFont);

    // Line1, the separator between the check box and the names: an etched line.
    const RECT shadow{18, 133, 478, 134};
    const RECT light{18, 134, 478, 135};
    // A shadow row above a highlight row, each one pixel tall, gives the etched look.
    GraphicsHelpers::FillSolidRect(dc, shadow, ::GetSysColor(COLOR_BTNSHADOW));
    GraphicsHelpers::FillSolidRect(dc, light, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::InvalidateRect(hWnd(), nullptr, FALSE);
}

void mainWin::LoadSettings()
{
    // The desktop numbers are 1 to 4; the boxes are indexed 0 to 3.
    for (int n = 1; n <= 4; ++n)
        deskName_[n - 1].Methods.TextSet(ReadDesktopName(n));
    // Fills ShortCutKeys and ShortCutMods before the six captions read them.
    ReadShortCutSlots();
    for (int slot = 1; slot <= 6; ++slot)
        SetNewShortCutKey(slot);
}

void mainWin::SetNewShortCutKey(int ShortCutKeyIndex)
{
    // Out-of-range slots are ignored; slot n is shown on rec_[n - 1].
    if (ShortCutKeyIndex < 1 || ShortCutKeyIndex > 6)
        return;
    rec_[ShortCutKeyIndex - 1].SetCaption(
        ShortCutCaption(ShortCutKeys[ShortCutKeyIndex - 1], ShortCutMods[ShortCutKeyIndex - 1]));
}

std::wstring mainWin::GetDesktopName()
{
    return ::GetDesktopName();
}

void mainWin::ShowBalloon(Qel_StyleButton& button, const std::wstring& text, bool atLowerEdge)
{
    RECT r{};
    ::GetWindowRect(button.hWnd(), &r);
    frmFakeToolTip& tip = frmFakeToolTip::DefaultInstance();
    tip.TextSet(text);
    // Points at the button's horizontal centre in screen coordinates, either at its lower edge or
    // 10 pixels above it. A button spanning 100 to 274 gives x = 187.
    tip.ShowTip(Round(r.left + (r.right - r.left) / 2.0), atLowerEdge ? r.bottom : r.bottom - 10);
}

void mainWin::cmdStart_Click()
{
    // Checks the current input desktop's name before anything else.
    if (!IsDesktopOne(::GetDesktopName())) {
        ShowBalloon(cmdStart_, L"Start can only be invoked from Desktop 1. (Click to close message)");
        return;
    }
    // When the system is already running, the buttons are only brought into line with it; no
    // second start is made.
    if (SystemRunning()) {
        cmdStart_.SetEnabled(false);
        cmdStop_.SetEnabled(true);
        ShowBalloon(cmdStart_, L"Velmora2 is already running. (Click to close message)");
        return;
    }
    // On failure the buttons keep their state, and the balloon points from the button's lower
    // edge.
    if (!StartManager(forms::App::Path())) {
        ShowBalloon(cmdStart_, L"Failed to start Velmora2. (Click to close message)", true);
        return;
    }
    cmdStart_.SetEnabled(false);
    cmdStop_.SetEnabled(true);
}

void mainWin::cmdStop_Click()
{
    if (!IsDesktopOne(::GetDesktopName())) {
        ShowBalloon(cmdStop_, L"Shutdown can only be invoked from Desktop 1. (Click to close message)");
        return;
    }
    // The buttons swap only when SetShutdownEvents reports success.
    if (!SetShutdownEvents()) {
        ShowBalloon(cmdStop_, L"Failed to shutdown parts of Velmora2. (Click to close message)");
        return;
    }
    cmdStart_.SetEnabled(true);
    cmdStop_.SetEnabled(false);
}

void mainWin::Check1_Click()
{
    // An auto check box has already toggled itself by the time BN_CLICKED arrives, so this reads
    // the new state.
    const bool ticked = ::SendMessageW(check1_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (SetStartAtLogon(ticked, forms::App::Path()))
        return;
    // A ticked box failed to set the Run value; an unticked one failed to delete it. The module's
    // last error text is appended.
    const std::wstring what = ticked ? L"set" : L"delete";
    forms::MsgBox(L"Cendrel: Unable to " + what +
                      L" registry value in HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run (" +
                      GetLastRegError() + L")",
                  MB_OK, {}, hWnd());
}

void mainWin::Apply_Click()
{
    std::array<std::wstring, 4> names;
    for (int i = 0; i < 4; ++i)
        names[i] = deskName_[i].Methods.TextGet();
    // The change is signalled only after WriteSettings returns.
    WriteSettings(names);
    SignalSettingsChanged();
}

void mainWin::AppExit_Click()
{
    Unload();
}

void mainWin::Rec_Click(int Index)
{
    // The button indices are 0 to 5; the dialog's slots are 1 to 6.
    Dialog::Record(*this, Index + 1);
}

void mainWin::toolBtn_Click(int Index)
{
    // No owner window and no working folder; the viewers ignore the "1".
    if (Index == 0)
        ::ShellExecuteW(nullptr, L"open", (forms::App::Path() + L"\\Lanthel.exe").c_str(), L"1", nullptr,
                        SW_SHOWNORMAL);
    else if (Index == 1)
        ::ShellExecuteW(nullptr, L"open", kHomePage, L"1", nullptr, SW_SHOWNORMAL);
}

void mainWin::Form_Resize()
{
    // Skipped before set-up has set the height, and while the window is minimised.
    if (fixedHeight_ == 0 || ::IsIconic(hWnd()))
        return;
    ::SetWindowPos(hWnd(), nullptr, 0, 0, forms::Form::TwipsToPixelsX(kWindowWidthTwips), fixedHeight_,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void mainWin::Form_Unload(int& /*cancel*/)
{
    // The splash was only hidden by Finish; it is unloaded here, together with the shared tooltip.
    frmFakeToolTip::DefaultInstance().Unload();
    Splash().Unload();
    ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
}

LRESULT mainWin::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SIZE:
        // Any size change is forced back to the fixed width and height.
        Form_Resize();
        break;
    case WM_ERASEBKGND:
        // Returning 1 skips the erase; WM_PAINT always copies the whole image over the client
        // area.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = ::BeginPaint(hWnd(), &ps);
        GraphicsHelpers::BlitCopy(dc, 0, 0, kImageWidth, kImageHeight, image_.get(), 0, 0);
        ::EndPaint(hWnd(), &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        GraphicsHelpers::BlitCopy(reinterpret_cast<HDC>(wParam), 0, 0, kImageWidth, kImageHeight, image_.get(), 0,
                                  0);
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        // Child controls draw transparently over a system button-face brush, which the system
        // owns.
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_COMMAND:
        // Only clicks from the check box are handled here; every other command goes on to
        // Form::WindowProc.
        if (LOWORD(wParam) == kCheck1Id && HIWORD(wParam) == BN_CLICKED) {
            Check1_Click();
            return 0;
        }
        break;
    case WM_DESTROY:
        // Puts the original bitmap back into the memory DC before the DC and bitmap handles are
        // released.
        if (image_ && imageOldBitmap_)
            ::SelectObject(image_.get(), imageOldBitmap_);
        break;
    default:
        break;
    }
    return Form::WindowProc(msg, wParam, lParam);
}
