/*
 * Shows a captioned tool window, centred on the screen, whose client area is a 300 x 300
 * off-screen picture. Form_Load fills the picture white and renders the logo onto it once.
 * WindowProc then copies that picture for every paint or print request. Open loads the window only
 * the first time and shows it each time; closing it from the window menu only hides it.
 */
#include "settings/frmSplash.h"

#include "controls/GraphicsHelpers.h"
#include "forms/App.h"
#include "imaging/core/cAlphaImage.h"

namespace {

constexpr int kSide = 300;

}  // namespace

frmSplash::frmSplash() = default;
frmSplash::~frmSplash() = default;

bool frmSplash::Open()
{
    if (!Loaded()) {
        forms::FormStyle style;
        style.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        style.exStyle = WS_EX_TOOLWINDOW;
        // The picture fills the client area: the window is that much larger than 300 x 300.
        style.SetClientSize(kSide, kSide);
        style.x = (::GetSystemMetrics(SM_CXSCREEN) - style.width) / 2;
        style.y = (::GetSystemMetrics(SM_CYSCREEN) - style.height) / 2;
        // A failed Load returns false before Show, so nothing is shown.
        if (!Load(L"Velmora 2", style))
            return false;
    }
    Show();
    return true;
}

void frmSplash::Finish()
{
    Hide();
}

void frmSplash::Form_Load()
{
    logo_ = std::make_unique<cAlphaImage>();
    picture1_.Create(kSide, kSide);
    const RECT all{0, 0, kSide, kSide};
    GraphicsHelpers::FillSolidRect(picture1_.hDC(), all, 0xFFFFFF);
    // Drawn before the window first paints; a missing file leaves the white picture.
    logo_->LoadPicture_File(forms::App::Path() + L"\\velmora2logo.png", 32, 32, false, 32);
    logo_->Render(picture1_.hDC(), 0, 0, kSide, kSide, 0, 0, kSide, kSide, 100, true, true, nullptr, -1, 0, 0,
                  false);
}

void frmSplash::Form_QueryUnload(int& cancel, int unloadMode)
{
    // Only an unload from the window menu is turned into a hide; any other unload mode goes ahead.
    if (unloadMode == forms::vbFormControlMenu) {
        cancel = 1;
        Hide();
    }
}

LRESULT frmSplash::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // Returning 1 skips the background erase, because WM_PAINT always copies the whole 300 x 300
    // picture over it.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        const HDC dc = ::BeginPaint(hWnd(), &ps);
        GraphicsHelpers::BlitCopy(dc, 0, 0, kSide, kSide, picture1_.hDC(), 0, 0);
        ::EndPaint(hWnd(), &ps);
        return 0;
    }
    // WM_PRINTCLIENT passes the target DC in wParam, so a print request gets the same copy as a
    // paint.
    case WM_PRINTCLIENT:
        GraphicsHelpers::BlitCopy(reinterpret_cast<HDC>(wParam), 0, 0, kSide, kSide, picture1_.hDC(), 0, 0);
        return 0;
    default:
        return Form::WindowProc(msg, wParam, lParam);
    }
}
