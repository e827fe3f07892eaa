// Qel_StyleButton, painting: the face of each style or the system's visual style, the region,
// the caption, the picture and the drop-down symbol.
#include "controls/Qel_StyleButton.h"

#include "common/AnsiText.h"
#include "controls/Qel_StyleButtonPrivate.h"
#include "controls/StyleButtonDraw.h"
#include "imaging/core/cAlphaImage.h"

#include <algorithm>
#include <cwctype>

using namespace StyleButtonDraw;
using StyleButtonPrivate::Round;
using StyleButtonPrivate::UxTheme;

namespace {

// The high bit plus a system colour index is the OLE form of a system colour, which
// `TranslateColor` resolves to the current `COLOR_GRAYTEXT` value.
constexpr COLORREF kOleGrayText = 0x80000000 | COLOR_GRAYTEXT;

// The push-button part of the "Button" visual-style class and its states.
constexpr int kPushButtonPart = 1;
// These match the push-button state ids of the system's visual styles, from normal through
// defaulted.
constexpr int kPushNormal = 1, kPushHot = 2, kPushPressed = 3, kPushDisabled = 4, kPushDefaulted = 5;

void Offset(RECT& r, int dx, int dy)
{
    OffsetRect(&r, dx, dy);
}

}  // namespace

// ---- Painting --------------------------------------------------------------------------------

void Qel_StyleButton::Redraw()
{
    // Without a window there is nothing to paint.
    if (!hWnd()) return;
    Cls();
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    clientRect_ = {0, 0, width_, height_};
    // For a set toggle or option, `buttonState_` itself becomes pressed in every style except
    // Standard and ToolbarSilver, so mouse moves cannot lift it.
    if (mode_ != 0 && buttonStyle_ != StyleStandard && buttonStyle_ != StyleToolbarSilver && value_)
        buttonState_ = StatePressed;
    if (buttonStyle_ == StyleThemed) {
        if (IsThemed()) {
            DrawThemedButton(buttonState_);
        } else {
            // Without visual styles the themed look falls back to the rounded one for good.
            buttonStyle_ = StyleRoundedScheme;
            colorScheme_ = SchemeBlue;
            SetStyleColors();
            PaintFace(buttonState_);
        }
    } else if (buttonStyle_ >= StyleStandard && buttonStyle_ < StyleThemed) {
        PaintFace(buttonState_);
    }
    Refresh();
}

void Qel_StyleButton::ShowLook(std::int32_t State, bool Focused)
{
    buttonState_ = State;
    hasFocus_ = Focused;
    parentActive_ = true;
    mouseOver_ = State != StateIdle;
    mouseDown_ = State == StatePressed;
    Redraw();
}

void Qel_StyleButton::PaintFace(std::int32_t State)
{
    // The face record carries all state that `PaintStyleFace` needs. The two callbacks let the
    // painter draw the caption and set the region at its own point in the sequence.
    StyleButtonFace face;
    face.hDC = hDC();
    face.width = ScaleWidth();
    face.height = ScaleHeight();
    face.buttonStyle = buttonStyle_;
    face.colorScheme = colorScheme_;
    face.enabled = enabled_;
    face.mode = mode_;
    face.value = value_;
    face.backColor = TranslateColor(backColor_);
    face.showFocusRect = showFocusRect_;
    face.hasFocus = hasFocus_;
    face.isDefault = isDefault_;
    face.parentActive = parentActive_;
    face.mouseOver = mouseOver_;
    face.mouseDown = mouseDown_;
    face.userMode = AmbientUserMode();
    face.drawCaptionAndPicture = [this](std::optional<COLORREF> color) { DrawCaptionAndPicture(color); };
    face.setButtonRegion = [this] { SetButtonRegion(); };
    // A state outside idle to pressed is drawn as idle.
    const std::int32_t state = State >= StateIdle && State <= StatePressed ? State : StateIdle;
    width_ = face.width;
    height_ = face.height;
    PaintStyleFace(face, static_cast<ButtonState>(state));
}

void Qel_StyleButton::SetButtonRegion()
{
    if (!hWnd()) return;
    HRGN region = nullptr;
    // Styles 2, 3, 7 and 9 get corners of size 3, styles 6 and 10 corners of size 4, and all
    // others a plain rectangle.
    switch (buttonStyle_) {
    case 2: case 3: case 7: case 9:
        region = CreateRoundRectRgn(0, 0, width_ + 1, height_ + 1, 3, 3);
        break;
    case 6: case 10:
        region = CreateRoundRectRgn(0, 0, width_ + 1, height_ + 1, 4, 4);
        break;
    default:
        region = CreateRectRgn(0, 0, ScaleWidth(), ScaleHeight());
        break;
    }
    // After `SetWindowRgn` succeeds the region must not be deleted; on failure it is deleted here.
    if (region && SetWindowRgn(hWnd(), region, TRUE))
        region_ = region;  // the window owns it now
    else if (region)
        DeleteObject(region);
}

void Qel_StyleButton::DrawThemedButton(std::int32_t State)
{
    // The themed look always sets the system button face as back colour.
    forms::Control::SetBackColor(0x80000000 | COLOR_BTNFACE);
    int stateId = kPushDisabled;
    if (enabled_) {
        // Idle with focus or default status, under an active parent, shows the defaulted state.
        stateId = State == StateHot ? kPushHot : State == StatePressed ? kPushPressed : kPushNormal;
        if (State == StateIdle && (hasFocus_ || isDefault_) && parentActive_) stateId = kPushDefaulted;
    }
    DrawThemePart(L"Button", kPushButtonPart, stateId);
    DrawCaptionAndPicture(std::nullopt);
}

void Qel_StyleButton::DrawThemePart(const wchar_t* ClassList, int PartId, int StateId)
{
    const UxTheme& ux = UxTheme::Bound();
    if (!ux.OpenThemeData || !ux.DrawThemeBackground || !ux.CloseThemeData) return;
    HANDLE theme = ux.OpenThemeData(hWnd(), ClassList);
    if (!theme) return;
    // The region is asked for one pixel beyond each side and two below. A 100×30 client rectangle
    // becomes -1,-1 to 101,32.
    RECT grown{clientRect_.left - 1, clientRect_.top - 1, clientRect_.right + 1, clientRect_.bottom + 2};
    HRGN region = nullptr;
    // The theme's shape becomes the window region, with the same ownership rule as
    // `SetButtonRegion`.
    if (ux.GetThemeBackgroundRegion &&
        SUCCEEDED(ux.GetThemeBackgroundRegion(theme, hDC(), PartId, StateId, &grown, &region)) && region) {
        if (SetWindowRgn(hWnd(), region, TRUE))
            region_ = region;
        else
            DeleteObject(region);
    }
    // This relies on `clientRect_` having been set by `Redraw` before painting.
    ux.DrawThemeBackground(theme, hDC(), PartId, StateId, &clientRect_, &clientRect_);
    ux.CloseThemeData(theme);
}

void Qel_StyleButton::DrawCaptionAndPicture(std::optional<COLORREF> captionColor)
{
    HDC dc = hDC();
    const int w = ScaleWidth();
    const int h = ScaleHeight();
    width_ = w;
    height_ = h;
    pictureHeight_ = picture_->Height();
    pictureWidth_ = picture_->Width();
    const int pw = pictureWidth_, ph = pictureHeight_;
    const bool dropDown = WithDropDown();
    // The right margin is 8, or with a drop-down 24 for right-side pictures (2 and 3) and 16
    // otherwise.
    const int margin = !dropDown ? 8 : (pictureAlign_ == 2 || pictureAlign_ == 3) ? 24 : 16;
    captionRect_ = {0, 0, w - margin, h};

    const UINT rtl = rightToLeft_ ? DT_RTLREADING : 0;
    RECT R = captionRect_;
    // `DT_CALCRECT` only measures: R shrinks to the wrapped text and nothing is drawn.
    DrawTextW(dc, caption_.c_str(), -1, &R, DT_CALCRECT | DT_WORDBREAK | rtl);
    switch (captionAlign_) {
    case 0:
        Offset(R, 2, (h - R.bottom) / 2);
        break;
    case 1:
        // Centre alignment adds the picture width. With w 100, text 40 wide and pw 16, the offset
        // is (100-40+16)/2 = 38, giving 38 to 78.
        Offset(R, (w - R.right + pw) / 2, (h - R.bottom) / 2);
        if (dropDown) Offset(R, -8, 0);
        if (pictureAlign_ >= 5 && pictureAlign_ <= 8) Offset(R, -(pw / 2), 0);
        break;
    case 2:
        Offset(R, w - R.right - 4, (h - R.bottom) / 2);
        break;
    default:
        break;
    }
    // Left-side pictures push an overlapping caption right of them, right-side ones pull it left,
    // pictures on top move it down by half the picture height, and pictures below move it up.
    if (pictureNormal_ && pictureAlign_ >= 0 && pictureAlign_ <= 8) {
        switch (pictureAlign_) {
        case 0: case 1:
            if (captionAlign_ != 1 && R.left < pw + 4) {
                R.right = R.right + pw + 4;
                R.left = pw + 4;
            }
            break;
        case 2: case 3:
            if (R.right > w - pw - 4) {
                R.right = w - pw - 4;
                R.left = R.left - pw - 4;
            }
            if (captionAlign_ == 1) Offset(R, -12, 0);
            break;
        case 4:
            if (captionAlign_ == 1) Offset(R, -16, 0);
            break;
        case 5: case 6:
            Offset(R, 0, ph / 2);
            break;
        default:  // 7, 8
            Offset(R, 0, -(ph / 2));
            break;
        }
    }
    if (captionAlign_ == 2 && dropDown) Offset(R, -16, 0);
    if (buttonStyle_ == StyleThemed) {
        // Themed buttons keep the caption 4 pixels inside every edge.
        R.left = std::max<LONG>(R.left, 4);
        R.top = std::max<LONG>(R.top, 4);
        if (w - 4 < R.right) R.right = w - 4;
        if (h - 4 < R.bottom) R.bottom = h - 4;
    }
    captionRect_ = R;
    // `LayoutPicture` reads the `captionRect_` just set, so it must come after.
    LayoutPicture();
    if (dropDownSymbol_ != 0)
        symbolRect_ = {w - 15, Round(h / 2.0 - 7), w, Round(h / 2.0 + 8)};
    if (dropDownSeparator_ && w - 8 > captionRect_.right) {
        // The separator colours are a darker and a lighter shade of the face pixel at (7,7), read
        // after the face was painted.
        COLORREF c = GetPixel(dc, 7, 7);
        DrawLine(dc, w - 16, 3, w - 16, h - 3, ShadeColor(c, -0.1f));
        c = GetPixel(dc, 7, 7);
        DrawLine(dc, w - 15, 3, w - 15, h - 3, ShadeColor(c, 0.1f));
    }
    const std::int32_t s = buttonStyle_;
    const bool pressed = buttonState_ == StatePressed;
    // For these styles, a pressed button shifts caption, picture and symbol one pixel down-right.
    if (pressed && (s == 0 || s == 1 || s == 5 || s == 6 || s == 7 || s == 10 || s == 11 || s == 12)) {
        Offset(captionRect_, 1, 1);
        Offset(pictureRect_, 1, 1);
        Offset(symbolRect_, 1, 1);
    }
    // Push-on-hover draws the picture twice, the second copy raised 2 pixels up-left, and skips
    // the shadow.
    if (picturePushOnHover_ && buttonState_ == StateHot) {
        RenderPicture(pictureRect_);
        RECT raised = pictureRect_;
        Offset(raised, -2, -2);
        RenderPicture(raised);
    } else {
        RenderPicture(pictureRect_);
    }
    if (pictureShadow_ && (!picturePushOnHover_ || buttonState_ != StateHot)) DrawPictureShadow();

    // A painter's own caption colour stands in for ForeColor without overwriting the property.
    const COLORREF fore = captionColor ? *captionColor : TranslateColor(foreColor_);
    // The effects draw their own full caption; the caption below is drawn over it again.
    if (captionEffects_ != 0) DrawCaptionEffects(fore);
    COLORREF color = GetSysColor(COLOR_GRAYTEXT);
    if (enabled_) color = buttonState_ == StateHot ? TranslateColor(foreColorHover_) : fore;
    DrawCaption(captionRect_, color, 0, 0);
    if (dropDownSymbol_ != 0) {
        // Together with the shift above, these styles move the symbol two pixels when pressed.
        if (pressed && (s == 0 || s == 1 || s == 6 || s == 7 || s == 11 || s == 12)) Offset(symbolRect_, 1, 1);
        // The symbol uses the current text colour, so it is set here first.
        SetTextColor(dc, enabled_ ? fore : TranslateColor(kOleGrayText));
        DrawDropDownSymbol(dropDownSymbol_);
    }
}

void Qel_StyleButton::LayoutPicture()
{
    // When `ImageType()` is 0, `pictureRect_` keeps its previous value.
    if (picture_->ImageType() == 0) return;
    RECT& P = pictureRect_;
    const RECT& C = captionRect_;
    const int w = width_, h = height_, pw = pictureWidth_, ph = pictureHeight_;
    const bool dropDown = WithDropDown();
    std::wstring trimmed = caption_;
    // Leading spaces are trimmed, so an all-space caption centres the picture like alignment 4.
    // With w 100, h 30 and a 16×16 picture, it lands at 42,7, or 34,7 with a drop-down.
    trimmed.erase(0, trimmed.find_first_not_of(L' '));
    if (!trimmed.empty() && pictureAlign_ != 4) {
        switch (pictureAlign_) {
        case 0: P.left = 3; P.top = (h - ph) / 2; break;
        case 1: P.left = C.left - pw - 4; P.top = (h - ph) / 2; break;
        case 2: P.left = w - pw - 3; P.top = (h - ph) / 2; break;
        case 3: P.left = C.right + 4; P.top = (h - ph) / 2; break;
        case 5: P.left = (w - pw) / 2; P.top = 4; break;
        case 6: P.left = (w - pw) / 2; P.top = C.top - ph - 2; break;
        case 7: P.left = (w - pw) / 2; P.top = h - ph - 4; break;
        case 8: P.left = (w - pw) / 2; P.top = C.bottom + 2; break;
        default: break;
        }
        if (dropDown) {
            if (pictureAlign_ == 2 || pictureAlign_ == 3) P.left -= 16;
            if (pictureAlign_ >= 5 && pictureAlign_ <= 8) P.left -= 8;
        }
        // A right-side picture is kept at least 2 pixels right of the caption.
        if ((pictureAlign_ == 2 || pictureAlign_ == 3) && P.left < C.right + 2) P.left = C.right + 2;
    } else {
        P.left = (w - pw) / 2;
        P.top = (h - ph) / 2;
        if (dropDown) P.left -= 8;
    }
    P.right = P.left + pw;
    P.bottom = P.top + ph;
}

void Qel_StyleButton::RenderPicture(const RECT& Rect)
{
    // With blink on, grey alternates on every render call, so the three renders of a shadow go
    // grey, normal, grey.
    bool grey = !enabled_;
    if (blink_ && enabled_) {
        grey = blinkPhase_;
        blinkPhase_ = !blinkPhase_;
    }
    picture_->Render(hDC(), Rect.left, Rect.top, pictureWidth_, pictureHeight_, 0, 0, 0, 0, 100, true,
                     true, nullptr, grey ? 2 : -1, 0, 0, false);
}

void Qel_StyleButton::DrawPictureShadow()
{
    // The picture itself is drawn at +2 and then +1, and the final copy at its place covers both.
    RECT S = pictureRect_;
    Offset(S, 2, 2);
    RenderPicture(S);
    Offset(S, -1, -1);
    RenderPicture(S);
    RenderPicture(pictureRect_);
}

void Qel_StyleButton::DrawCaptionEffects(COLORREF foreColor)
{
    const COLORREF b = TranslateColor(backColor_);
    struct Offsets {
        int dx, dy;
    };
    static const Offsets one[] = {{-1, -1}};
    static const Offsets down[] = {{1, 1}};
    static const Offsets around[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    COLORREF color = 0;
    const Offsets* first = nullptr;
    size_t count = 0;
    // Case 1 offsets up-left, cases 2 and 3 down-right, and cases 4 and 5 outline the four
    // diagonals lighter or darker. Case 3 uses a fixed colour instead of a shade of the back
    // colour, and unknown values draw only the caption.
    switch (captionEffects_) {
    case 1: color = ShadeColor(b, 0.14f); first = one; count = 1; break;
    case 2: color = ShadeColor(b, 0.14f); first = down; count = 1; break;
    case 3: color = TranslateColor(0xC0C0C0); first = down; count = 1; break;
    case 4: color = ShadeColor(b, 0.1f); first = around; count = 4; break;
    case 5: color = ShadeColor(b, -0.1f); first = around; count = 4; break;
    default: break;
    }
    for (size_t i = 0; i < count; ++i) DrawCaption(captionRect_, color, first[i].dx, first[i].dy);
    DrawCaption(captionRect_, enabled_ ? foreColor : GetSysColor(COLOR_GRAYTEXT), 0, 0);
}

void Qel_StyleButton::DrawCaption(const RECT& Rect, COLORREF Color, int DX, int DY)
{
    HDC dc = hDC();
    // The previous text colour is restored so later drawing is unaffected.
    const COLORREF remembered = GetTextColor(dc);
    RECT moved = Rect;
    Offset(moved, DX, DY);
    SetTextColor(dc, Color);
    const UINT format = DT_CENTER | DT_WORDBREAK | (rightToLeft_ ? DT_RTLREADING : 0);
    // `isNT_` chooses the wide call; otherwise the caption is converted to ANSI.
    if (isNT_) {
        DrawTextW(dc, caption_.c_str(), -1, &moved, format);
    } else {
        std::string text = WideToAnsi(caption_);
        DrawTextA(dc, text.c_str(), -1, &moved, format);
    }
    SetTextColor(dc, remembered);
}

void Qel_StyleButton::DrawDropDownSymbol(std::int32_t Symbol)
{
    LOGFONTA lf{};
    // Marlett draws symbols for digit characters.
    lf.lfHeight = 14;
    lf.lfCharSet = SYMBOL_CHARSET;
    lstrcpynA(lf.lfFaceName, "Marlett", LF_FACESIZE);
    UniqueFont font(CreateFontIndirectA(&lf));
    HDC dc = hDC();
    SelectGuard select(dc, font.get());
    const std::string digits = std::to_string(Symbol);
    // Only the first digit is drawn, so 6 draws "6" and 10 draws "1".
    DrawTextA(dc, digits.c_str(), 1, &symbolRect_, DT_WORDBREAK);
}

void Qel_StyleButton::SetAccessKey()
{
    // Keys are cleared first, so a caption without a usable `&` has no access key.
    SetAccessKeys(L"");
    if (caption_.size() < 2) return;
    const size_t i = caption_.find(L'&');
    if (i == std::wstring::npos || i + 1 >= caption_.size()) return;
    auto lower = [](wchar_t c) { return std::wstring(1, static_cast<wchar_t>(std::towlower(c))); };
    // A doubled `&` is a literal ampersand, so the search moves to the next `&`. "Save && &Exit"
    // gives "e", while a second doubled one gives no key.
    if (caption_[i + 1] != L'&') {
        SetAccessKeys(lower(caption_[i + 1]));
        return;
    }
    const size_t j = caption_.find(L'&', i + 2);
    if (j == std::wstring::npos || j + 1 >= caption_.size() || caption_[j + 1] == L'&') return;
    SetAccessKeys(lower(caption_[j + 1]));
}
