// Every look of the style button on one form: one row per ButtonStyle (0 to 13), and for each
// ColorScheme (0 to 3) the idle, hot, pressed, disabled and focused looks. The grid stays the
// same from commit to commit, so two pictures of it can be compared by eye.
//
//   controls_gallery.exe                 shows the form until it is closed
//   controls_gallery.exe --shot FILE.png saves the form's own pixels as PNG and exits (0 when saved)
#include "controls/Qel_StyleButton.h"
#include "forms/Form.h"
#include "forms/MessageLoop.h"
#include "imaging/core/cAlphaImage.h"

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Style names are drawn in this left strip, so the first button column starts at x = 130.
constexpr int kLabelWidth = 130;
constexpr int kTop = 44;
constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 24;
// A column step is the button width plus a 4-pixel gap (80), and a row step is the button height
// plus an 8-pixel gap (32).
constexpr int kColumnStep = kButtonWidth + 4;
constexpr int kRowStep = kButtonHeight + 8;
constexpr int kSchemeGap = 12;
// These counts size the name arrays below and every layout loop, so a new style or look must
// change both the count and its array.
constexpr int kLooks = 5;
constexpr int kSchemes = 4;
constexpr int kStyles = 14;

const wchar_t* const kStyleNames[kStyles] = {
    L"0 Standard",       L"1 Flat",           L"2 RoundedScheme", L"3 Glass",
    L"4 ToolbarScheme",  L"5 OrangeHot",      L"6 ToolbarSilver", L"7 ToolbarBlue",
    L"8 OrangeGloss",    L"9 WhiteGradient",  L"10 TintedGradient", L"11 RaisedOnHover",
    L"12 FlatOnHover",   L"13 Themed"};
const wchar_t* const kSchemeNames[kSchemes] = {L"Scheme 0 Blue", L"Scheme 1 Olive", L"Scheme 2 Silver",
                                               L"Scheme 3 Custom"};
const wchar_t* const kLookNames[kLooks] = {L"Idle", L"Hot", L"Pressed", L"Disabled", L"Focus"};

// Each scheme group is 5 × 80 + 12 = 412 pixels wide; for example, scheme 1, look 2 gives 130 +
// 412 + 160 = 702.
int ColumnX(int scheme, int look)
{
    return kLabelWidth + scheme * (kLooks * kColumnStep + kSchemeGap) + look * kColumnStep;
}

class frmGallery : public forms::Form {
public:
    // ColumnX(4, 0) = 130 + 4 × 412 = 1778, which is the start of a fifth group that does not
    // exist, so the width ends with the last group's gaps.
    int ClientWidth() const { return ColumnX(kSchemes, 0); }
    // 44 + 14 × 32 + 8 = 500 pixels: the header band, fourteen rows and a small bottom margin.
    int ClientHeight() const { return kTop + kStyles * kRowStep + 8; }

    // The labels and the buttons' surfaces, each clipped to its window region, into one DC.
    void DrawInto(HDC dc) const
    {
        // PaintLabels fills the whole client area first, so the target DC starts from the form's
        // background before any button is copied in.
        PaintLabels(dc);
        for (const auto& b : buttons_) {
            RECT at{};
            GetWindowRect(b->hWnd(), &at);
            // GetWindowRect gives screen coordinates; the RECT is passed as two POINTs to move
            // both corners into the form's client coordinates.
            MapWindowPoints(nullptr, hWnd(), reinterpret_cast<POINT*>(&at), 2);
            HRGN clip = CreateRectRgn(0, 0, 0, 0);
            // ERROR means the button has no window region, so its full ScaleWidth × ScaleHeight
            // rectangle is used; a region it does have is in its own coordinates and must still be
            // offset.
            if (GetWindowRgn(b->hWnd(), clip) == ERROR) SetRectRgn(clip, 0, 0, b->ScaleWidth(), b->ScaleHeight());
            OffsetRgn(clip, at.left, at.top);
            SelectClipRgn(dc, clip);
            // The pixels come from the button's own hDC, not from the screen.
            BitBlt(dc, at.left, at.top, b->ScaleWidth(), b->ScaleHeight(), b->hDC(), 0, 0, SRCCOPY);
            // The clip is reset before the next button, and the region can be deleted because
            // SelectClipRgn keeps its own copy.
            SelectClipRgn(dc, nullptr);
            DeleteObject(clip);
        }
    }

    // The looks, set once the form is shown (its activation returns every button to idle).
    void ApplyLooks()
    {
        for (size_t i = 0; i < buttons_.size(); ++i) {
            // Form_Load creates buttons with the look as the innermost loop, so i % 5 is the look;
            // for example, i = 7 is look 2, pressed.
            const int look = static_cast<int>(i % kLooks);
            // The disabled column (3) and the focus column (4) both use the idle state; disabled
            // comes from SetEnabled in Form_Load, and focus comes from the flag below.
            const std::int32_t state = look == 1 ? StateHot : look == 2 ? StatePressed : StateIdle;
            buttons_[i]->ShowLook(state, look == 4);
        }
    }

protected:
    void Form_Load() override
    {
        // This style, scheme, look nesting is the order ApplyLooks relies on when it derives the
        // look from the vector index.
        for (int style = 0; style < kStyles; ++style) {
            for (int scheme = 0; scheme < kSchemes; ++scheme) {
                for (int look = 0; look < kLooks; ++look) {
                    auto button = std::make_unique<Qel_StyleButton>();
                    forms::PropertyBag bag;
                    bag.Write(L"Caption", std::wstring(kLookNames[look]));
                    // The last argument equals the button's position in buttons_; for example,
                    // style 2, scheme 1, look 3 gives (8 + 1) × 5 + 3 = 48.
                    button->Create(*this, L"cmdLook", ColumnX(scheme, look), kTop + style * kRowStep,
                                   kButtonWidth, kButtonHeight, &bag,
                                   (style * kSchemes + scheme) * kLooks + look);
                    button->SetButtonStyle(style);
                    button->SetColorScheme(scheme);
                    // Scheme 3 buttons are given an explicit back colour, except those with
                    // StyleToolbarScheme.
                    if (scheme == 3 && style != StyleToolbarScheme) button->SetBackColor(0xC8E4F0);
                    if (look == 3) button->SetEnabled(false);
                    buttons_.push_back(std::move(button));
                }
            }
        }
    }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Only the background and labels are painted here, and the message is not passed on to
        // Form::WindowProc.
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hWnd(), &ps);
            PaintLabels(dc);
            EndPaint(hWnd(), &ps);
            return 0;
        }
        return Form::WindowProc(msg, wParam, lParam);
    }

private:
    void PaintLabels(HDC dc) const
    {
        RECT all{0, 0, ClientWidth(), ClientHeight()};
        // The fill covers the full computed client size with the button-face system colour.
        FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
        HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        // The previous font is kept so it can be selected back once the labels are drawn.
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int scheme = 0; scheme < kSchemes; ++scheme) {
            // A scheme title spans from its first column to ColumnX(scheme, 5) − 4, which is the
            // right edge of the fifth button; for scheme 0, that is 130 to 526.
            RECT r{ColumnX(scheme, 0), 6, ColumnX(scheme, kLooks) - 4, 22};
            DrawTextW(dc, kSchemeNames[scheme], -1, &r, DT_CENTER | DT_SINGLELINE);
            for (int look = 0; look < kLooks; ++look) {
                // Look captions sit in the band from y = 24 to y = 40, just above the first button
                // row at kTop = 44.
                RECT l{ColumnX(scheme, look), 24, ColumnX(scheme, look) + kButtonWidth, 40};
                DrawTextW(dc, kLookNames[look], -1, &l, DT_CENTER | DT_SINGLELINE);
            }
        }
        for (int style = 0; style < kStyles; ++style) {
            // Each style name is centred vertically against its row of buttons, from x = 8 to x =
            // 124.
            RECT r{8, kTop + style * kRowStep, kLabelWidth - 6, kTop + style * kRowStep + kButtonHeight};
            DrawTextW(dc, kStyleNames[style], -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        SelectObject(dc, old);
    }

    std::vector<std::unique_ptr<Qel_StyleButton>> buttons_;
};

bool SaveShot(const frmGallery& form, const std::wstring& file)
{
    const int w = form.ClientWidth(), h = form.ClientHeight();
    // 24 bits: GDI leaves the fourth byte of 32-bit pixels at 0, which would save as transparent.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    // A positive height makes a bottom-up DIB covering exactly the form's client size.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    // A failed bitmap or DC gives false, which wWinMain turns into exit code 1.
    if (!bitmap || !dc) return false;
    HGDIOBJ old = SelectObject(dc, bitmap);
    form.DrawInto(dc);
    // The bitmap is selected out of the DC before it is handed to cAlphaImage.
    SelectObject(dc, old);
    DeleteDC(dc);
    cAlphaImage image;
    // Saving is attempted only when loading the bitmap succeeded.
    bool saved = image.LoadPicture_ByHandle(bitmap) && image.SaveToFile_PNG(file, false);
    DeleteObject(bitmap);
    return saved;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring shot;
    // Stopping at i + 1 < argc ignores a trailing --shot that has no file; if --shot appears more
    // than once, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::wstring(argv[i]) == L"--shot") shot = argv[i + 1];
    // The file name has already been copied into shot, so the argument array can be freed.
    LocalFree(argv);

    frmGallery form;
    forms::FormStyle style;
    // There is no thick frame or maximise box, so the client size stays the computed one.
    style.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, form.ClientWidth(), form.ClientHeight()};
    // This grows the client rectangle to the outer frame size, making the client area exactly
    // ClientWidth × ClientHeight; left and top become negative, so width and height are taken as
    // differences.
    AdjustWindowRectEx(&frame, style.style, FALSE, 0);
    style.x = 20;
    style.y = 20;
    style.width = frame.right - frame.left;
    style.height = frame.bottom - frame.top;
    // Exit code 2 means the form could not be loaded.
    if (!form.Load(L"Style button gallery", style)) return 2;
    form.Show();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) forms::DispatchOne(msg);
    form.ApplyLooks();
    // Pending painting is done now, before the shot reads the buttons' surfaces.
    UpdateWindow(form.hWnd());
    if (!shot.empty()) {
        const bool saved = SaveShot(form, shot);
        form.Unload();
        // Exit code 0 means the PNG was saved; 1 means it was not.
        return saved ? 0 : 1;
    }
    // Without --shot, the form stays up until it is closed.
    return forms::RunMessageLoop();
}
