#include "controls/Qel_StyleButton.h"

#include "common/AnsiText.h"
#include "common/ModuleProbe.h"
#include "controls/StyleButtonDraw.h"
#include "controls/frmFakeToolTip.h"
#include "forms/App.h"
#include "forms/Conversion.h"
#include "forms/DoEvents.h"
#include "forms/Form.h"
#include "imaging/core/cAlphaImage.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <variant>

using namespace StyleButtonDraw;

namespace {

constexpr COLORREF kOleButtonText = 0x80000000 | COLOR_BTNTEXT;   // 0x80000012
constexpr COLORREF kOleInfoBack = 0x80000000 | COLOR_INFOBK;      // 0x80000018
constexpr COLORREF kOleGrayText = 0x80000000 | COLOR_GRAYTEXT;

// The push-button part of the "Button" visual-style class and its states.
constexpr int kPushButtonPart = 1;
constexpr int kPushNormal = 1, kPushHot = 2, kPushPressed = 3, kPushDisabled = 4, kPushDefaulted = 5;

int Round(double value)
{
    return static_cast<int>(Conversion::RoundHalfEven(value));
}

COLORREF ButtonFace()
{
    return GetSysColor(COLOR_BTNFACE);
}

void Offset(RECT& r, int dx, int dy)
{
    OffsetRect(&r, dx, dy);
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

}  // namespace

// ---- The property table: key, member, read default, write default, write position ---------

struct Qel_StyleButton::Property {
    using Member =
        std::variant<std::int32_t Qel_StyleButton::*, COLORREF Qel_StyleButton::*, bool Qel_StyleButton::*,
                     std::wstring Qel_StyleButton::*, std::uint8_t Qel_StyleButton::*,
                     std::int16_t Qel_StyleButton::*, forms::StdFont Qel_StyleButton::*,
                     forms::Picture Qel_StyleButton::*>;
    using Default = forms::PropertyValue (*)(const Qel_StyleButton&);

    const wchar_t* key;
    Member member;
    Default readDefault;
    Default writeDefault;  // the same as readDefault unless the two sides differ
    int writeOrder;
};

namespace {

template <auto V>
forms::PropertyValue Fixed(const Qel_StyleButton&)
{
    return V;
}
forms::PropertyValue True_(const Qel_StyleButton&) { return true; }
forms::PropertyValue False_(const Qel_StyleButton&) { return false; }
forms::PropertyValue Empty(const Qel_StyleButton&) { return std::wstring(); }
forms::PropertyValue NoPicture(const Qel_StyleButton&) { return forms::Picture(); }
forms::PropertyValue Face(const Qel_StyleButton&) { return static_cast<std::int32_t>(ButtonFace()); }
forms::PropertyValue ButtonText(const Qel_StyleButton&)
{
    return static_cast<std::int32_t>(TranslateColor(kOleButtonText));
}
forms::PropertyValue InfoBack(const Qel_StyleButton&)
{
    return static_cast<std::int32_t>(TranslateColor(kOleInfoBack));
}
forms::PropertyValue Ambient(const Qel_StyleButton& b) { return b.AmbientFont(); }
forms::PropertyValue ReadCaption(const Qel_StyleButton&) { return std::wstring(L"rombutton"); }
forms::PropertyValue WriteCaption(const Qel_StyleButton&) { return std::wstring(L"rombutton1"); }

}  // namespace

const std::vector<Qel_StyleButton::Property>& Qel_StyleButton::Properties()
{
    using B = Qel_StyleButton;
    // In reading order; the last column is the position among the written keys.
    static const std::vector<Property> table = {
        {L"ButtonStyle", &B::buttonStyle_, Fixed<std::int32_t{1}>, nullptr, 1},
        {L"ShowFocusRect", &B::showFocusRect_, False_, nullptr, 2},
        {L"Font", &B::font_, Ambient, nullptr, 4},
        {L"BackColor", &B::backColor_, Face, nullptr, 5},
        {L"Enabled", &B::enabled_, True_, nullptr, 3},
        // Read against "rombutton", written against "rombutton1": a caption of exactly
        // "rombutton1" is not stored and comes back as "rombutton".
        {L"Caption", &B::caption_, ReadCaption, WriteCaption, 6},
        {L"Value", &B::value_, False_, nullptr, 10},
        {L"MousePointer", &B::mousePointer_, Fixed<std::int32_t{0}>, nullptr, 11},
        {L"HandPointer", &B::handPointer_, False_, nullptr, 12},
        {L"MouseIcon", &B::mouseIcon_, NoPicture, nullptr, 13},
        {L"PictureNormal", &B::pictureNormal_, NoPicture, nullptr, 14},
        {L"PictureHot", &B::pictureHot_, NoPicture, nullptr, 15},
        {L"PictureDown", &B::pictureDown_, NoPicture, nullptr, 16},
        {L"PictureShadow", &B::pictureShadow_, False_, nullptr, 21},
        {L"PictureOpacity", &B::pictureOpacity_, Fixed<std::int32_t{255}>, nullptr, 22},
        {L"PictureOpacityOnOver", &B::pictureOpacityOnOver_, Fixed<std::int32_t{255}>, nullptr, 23},
        {L"DisabledPictureMode", &B::disabledPictureMode_, Fixed<std::int32_t{0}>, nullptr, 24},
        {L"PicturePushOnHover", &B::picturePushOnHover_, False_, nullptr, 20},
        {L"PictureEffectOnOver", &B::pictureEffectOnOver_, Fixed<std::int32_t{1}>, nullptr, 18},
        {L"PictureEffectOnDown", &B::pictureEffectOnDown_, Fixed<std::int32_t{2}>, nullptr, 19},
        {L"MaskColor", &B::maskColor_, Fixed<std::int32_t{0xE0E0E0}>, nullptr, 27},
        {L"UseMaskColor", &B::useMaskColor_, True_, nullptr, 26},
        // Written against an empty text, which no number equals: always stored, 0 included.
        {L"CaptionEffects", &B::captionEffects_, Fixed<std::int32_t{0}>, Empty, 25},
        {L"Mode", &B::mode_, Fixed<std::int32_t{0}>, nullptr, 9},
        {L"PictureAlign", &B::pictureAlign_, Fixed<std::int32_t{1}>, nullptr, 17},
        {L"CaptionAlign", &B::captionAlign_, Fixed<std::int32_t{1}>, nullptr, 28},
        {L"ForeColor", &B::foreColor_, ButtonText, nullptr, 7},
        {L"ForeColorHover", &B::foreColorHover_, ButtonText, nullptr, 8},
        {L"DropDownSeparator", &B::dropDownSeparator_, False_, nullptr, 36},
        {L"TooltipTitle", &B::tooltipTitle_, Empty, nullptr, 32},
        {L"ToolTip", &B::toolTip_, Empty, nullptr, 29},
        {L"TooltipIcon", &B::toolTipIcon_, Fixed<std::int32_t{0}>, nullptr, 31},
        {L"TooltipType", &B::toolTipType_, Fixed<std::int32_t{0}>, nullptr, 30},
        {L"TooltipBackColor", &B::tooltipBackColor_, InfoBack, nullptr, 33},
        {L"RightToLeft", &B::rightToLeft_, False_, nullptr, 34},
        {L"DropDownSymbol", &B::dropDownSymbol_, Fixed<std::int32_t{0}>, nullptr, 35},
        {L"ColorScheme", &B::colorScheme_, Fixed<std::int32_t{0}>, nullptr, 37},
    };
    return table;
}

// ---- Creation and end ------------------------------------------------------------------------

Qel_StyleButton::Qel_StyleButton()
{
    shell32_.reset(LoadLibraryA("shell32.dll"));
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExA(&version)) isNT_ = (version.dwPlatformId & 2) == 2;
#pragma GCC diagnostic pop
    picture_ = std::make_unique<cAlphaImage>();
    timer_ = std::make_unique<CTimer>();
    timer_->ThatTime = [this] { mTimer_ThatTime(); };
    SetAutoRedraw(true);
}

Qel_StyleButton::~Qel_StyleButton()
{
    UnsetPopupMenu();
    if (hooked_ && hWnd()) {
        UnhookMessage(this, hWnd(), WM_MOUSELEAVE);
        UnhookMessage(this, hWnd(), WM_THEMECHANGED);
        if (themed_.value_or(false)) UnhookMessage(this, hWnd(), WM_SYSCOLORCHANGE);
    }
    if (hooked_ && parentHwnd_ && IsWindow(parentHwnd_))
        UnhookMessage(this, parentHwnd_, ParentActivationMessage());
    timer_.reset();
    picture_.reset();
}

// ---- Properties ------------------------------------------------------------------------------

void Qel_StyleButton::UserControl_InitProperties()
{
    enabled_ = true;
    buttonStyle_ = StyleThemed;
    caption_ = AmbientDisplayName();
    forms::StdFont font = forms::Control::Font();
    font.Name = L"Tahoma";
    font_ = font;
    FontChanged();
    pictureOpacity_ = 255;
    pictureOpacityOnOver_ = 255;
    pictureAlign_ = 1;
    captionAlign_ = 1;
    useMaskColor_ = true;
    maskColor_ = 0xE0E0E0;
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    SetStyleScheme();
    SetStyleColors();
    Refresh();
}

void Qel_StyleButton::UserControl_ReadProperties(const forms::PropertyBag& bag)
{
    for (const Property& p : Properties()) {
        const forms::PropertyValue def = p.readDefault(*this);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, COLORREF>)
                    this->*member = static_cast<COLORREF>(bag.Read(p.key, std::get<std::int32_t>(def)));
                else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t>)
                    this->*member = bag.Read(p.key, static_cast<T>(std::get<std::int32_t>(def)));
                else
                    this->*member = bag.Read(p.key, std::get<T>(def));
            },
            p.member);
    }
    forms::Control::SetFont(font_);
    forms::Control::SetMousePointer(mousePointer_);
    forms::Control::SetMouseIcon(mouseIcon_ && mouseIcon_->PictureType() == forms::StdPicture::Type::Icon
                                     ? static_cast<HCURSOR>(mouseIcon_->Handle())
                                     : nullptr);
    forms::Control::SetForeColor(foreColor_);

    forms::Control::SetEnabled(enabled_);
    SetAccessKey();
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    parentHwnd_ = Parent() ? Parent()->hWnd() : GetAncestor(hWnd(), GA_ROOT);
    if (handPointer_) {
        handCursor_ = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
        handPointer_ = handCursor_ != nullptr;
    }
    UserControl_Resize();
    if (AmbientUserMode()) RunTimeSetup();
}

void Qel_StyleButton::UserControl_WriteProperties(forms::PropertyBag& bag)
{
    std::vector<const Property*> order;
    for (const Property& p : Properties()) order.push_back(&p);
    std::sort(order.begin(), order.end(),
              [](const Property* a, const Property* b) { return a->writeOrder < b->writeOrder; });
    mousePointer_ = static_cast<std::int16_t>(forms::Control::MousePointer());
    for (const Property* p : order) {
        const forms::PropertyValue def = (p->writeDefault ? p->writeDefault : p->readDefault)(*this);
        forms::PropertyValue value = std::visit(
            [&](auto member) -> forms::PropertyValue {
                using T = std::remove_reference_t<decltype(this->*member)>;
                if constexpr (std::is_same_v<T, COLORREF> || std::is_same_v<T, std::uint8_t> ||
                              std::is_same_v<T, std::int16_t>)
                    return static_cast<std::int32_t>(this->*member);
                else
                    return this->*member;
            },
            p->member);
        bag.Write(p->key, value, def);
    }
}

void Qel_StyleButton::SetStyleScheme()
{
    switch (buttonStyle_) {
    case 0: case 1: case 2: case 4: case 6: case 7: case 8: case 10:
        colorScheme_ = SchemeBlue;
        break;
    case 3: case 9:
        colorScheme_ = SchemeSilver;
        break;
    default:
        break;  // 5, 11, 12, 13 and anything else keep their scheme
    }
}

void Qel_StyleButton::SetStyleColors()
{
    // Schemes 0, 1 and 2 of the styles with fixed tones; scheme 3 and any other keep BackColor.
    struct Tones {
        COLORREF blue, olive, silver;
    };
    std::optional<Tones> tones;
    switch (buttonStyle_) {
    case 0: case 1: case 4: case 6: case 7: case 11: case 12:
        backColor_ = TranslateColor(ButtonFace());
        break;
    case 2:
        tones = Tones{0xE7EBEC, 0xDBEEF3, 0xFCF1F0};
        break;
    case 3:
        tones = Tones{0xFDECE0, 0xDEEDE8, ShadeColor(0xD4D4D4, 0.06f)};
        break;
    case 5:
        tones = Tones{0xFCE1CA, 0xBAD6D4, ShadeColor(0xBA9EA0, 0.15f)};
        break;
    case 8: case 10:
        tones = Tones{0xFFD1AD, 0xBAD6D4, 0xE3DFE0};
        break;
    case 9:
        tones = Tones{0xFFD1AD, 0xBAD6D4, 0xE1D6D5};
        break;
    default:
        break;
    }
    if (tones) {
        if (colorScheme_ == SchemeBlue) backColor_ = TranslateColor(tones->blue);
        if (colorScheme_ == SchemeOlive) backColor_ = TranslateColor(tones->olive);
        if (colorScheme_ == SchemeSilver) backColor_ = TranslateColor(tones->silver);
    }
    foreColor_ = TranslateColor(kOleButtonText);
    showFocusRect_ = buttonStyle_ == 0 || buttonStyle_ == 1 || buttonStyle_ == 9;
    if (buttonStyle_ == StyleToolbarScheme) picturePushOnHover_ = true;
}

void Qel_StyleButton::SetBackColor(COLORREF value)
{
    backColor_ = value;
    if (buttonStyle_ != StyleToolbarScheme) colorScheme_ = SchemeCustom;
    Redraw();
    PropertyChanged(L"BackColor");
}

void Qel_StyleButton::SetButtonStyle(std::int32_t value)
{
    buttonStyle_ = value;
    SetStyleScheme();
    SetStyleColors();
    SetButtonRegion();
    Redraw();
    PropertyChanged(L"ButtonStyle");
}

void Qel_StyleButton::SetCaption(const std::wstring& value)
{
    caption_ = value;
    SetAccessKey();
    Redraw();
    PropertyChanged(L"Caption");
}

#define QEL_REDRAWN_PROPERTY(Name, member, Type)          \
    void Qel_StyleButton::Set##Name(Type value)           \
    {                                                     \
        member = value;                                   \
        Redraw();                                         \
        PropertyChanged(L## #Name);                       \
    }
QEL_REDRAWN_PROPERTY(CaptionAlign, captionAlign_, std::int32_t)
QEL_REDRAWN_PROPERTY(CaptionEffects, captionEffects_, std::int32_t)
QEL_REDRAWN_PROPERTY(DropDownSymbol, dropDownSymbol_, std::int32_t)
QEL_REDRAWN_PROPERTY(DropDownSeparator, dropDownSeparator_, bool)
QEL_REDRAWN_PROPERTY(DisabledPictureMode, disabledPictureMode_, std::int32_t)
QEL_REDRAWN_PROPERTY(MaskColor, maskColor_, COLORREF)
QEL_REDRAWN_PROPERTY(PictureShadow, pictureShadow_, bool)
QEL_REDRAWN_PROPERTY(PictureEffectOnOver, pictureEffectOnOver_, std::int32_t)
QEL_REDRAWN_PROPERTY(PictureEffectOnDown, pictureEffectOnDown_, std::int32_t)
QEL_REDRAWN_PROPERTY(PicturePushOnHover, picturePushOnHover_, bool)
QEL_REDRAWN_PROPERTY(PictureOpacity, pictureOpacity_, std::uint8_t)
QEL_REDRAWN_PROPERTY(PictureOpacityOnOver, pictureOpacityOnOver_, std::uint8_t)
QEL_REDRAWN_PROPERTY(TooltipTitle, tooltipTitle_, const std::wstring&)
QEL_REDRAWN_PROPERTY(ToolTip, toolTip_, const std::wstring&)
QEL_REDRAWN_PROPERTY(ForeColorHover, foreColorHover_, COLORREF)
QEL_REDRAWN_PROPERTY(RightToLeft, rightToLeft_, bool)
QEL_REDRAWN_PROPERTY(ToolTipType, toolTipType_, std::int32_t)
#undef QEL_REDRAWN_PROPERTY

void Qel_StyleButton::SetTooltipBackColor(COLORREF value)
{
    tooltipBackColor_ = value;
    Redraw();
    PropertyChanged(L"TooltipBackcolor");
}

void Qel_StyleButton::SetToolTipIcon(std::int32_t value)
{
    toolTipIcon_ = value;
    Redraw();
    PropertyChanged(L"TooltipIcon");
}

void Qel_StyleButton::SetShowFocusRect(bool value)
{
    showFocusRect_ = value;
    PropertyChanged(L"ShowFocusRect");
}

void Qel_StyleButton::SetPictureAlign(std::int32_t value)
{
    pictureAlign_ = value;
    if (pictureNormal_) Redraw();
    PropertyChanged(L"PictureAlign");
}

void Qel_StyleButton::SetUseMaskColor(bool value)
{
    useMaskColor_ = value;
    if (pictureNormal_) Redraw();
    PropertyChanged(L"UseMaskColor");
}

void Qel_StyleButton::SetEnabled(bool value)
{
    enabled_ = value;
    forms::Control::SetEnabled(value);
    Redraw();
    PropertyChanged(L"Enabled");
    ApplyBlinkTimer();
}

void Qel_StyleButton::ApplyBlinkTimer()
{
    if (enabled_ && blink_) {
        timer_->SetInterval(600);
        return;
    }
    timer_->SetInterval(0);
    blinkPhase_ = false;
    blinkTicks_ = 0;
    frmFakeToolTip& balloon = frmFakeToolTip::DefaultInstance();
    if (balloon.Visible()) balloon.Hide();
}

void Qel_StyleButton::SetFont(const forms::StdFont& value)
{
    font_ = value;
    forms::Control::SetFont(font_);
    Refresh();
    Redraw();
    PropertyChanged(L"Font");
    FontChanged();
}

void Qel_StyleButton::FontChanged()
{
    forms::Control::SetFont(font_);
    Refresh();
    Redraw();
    PropertyChanged(L"Font");
}

void Qel_StyleButton::SetForeColor(COLORREF value)
{
    foreColor_ = value;
    forms::Control::SetForeColor(value);
    Redraw();
    PropertyChanged(L"ForeColor");
}

void Qel_StyleButton::SetHandPointer(bool value)
{
    handPointer_ = value;
    if (value) {
        forms::Control::SetMousePointer(0);
        mousePointer_ = 0;
        if (!handCursor_) handCursor_ = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
    }
    Redraw();
    PropertyChanged(L"HandPointer");
}

void Qel_StyleButton::SetMouseIcon(const forms::Picture& value)
{
    mouseIcon_ = value;
    if (!value) {
        forms::Control::SetMouseIcon(nullptr);
        SetMousePointer(0);
    } else {
        forms::Control::SetMouseIcon(value->PictureType() == forms::StdPicture::Type::Icon
                                         ? static_cast<HCURSOR>(value->Handle())
                                         : nullptr);
        handPointer_ = false;
        PropertyChanged(L"HandPointer");
        mousePointer_ = 99;
        forms::Control::SetMousePointer(99);
    }
    PropertyChanged(L"MouseIcon");
}

void Qel_StyleButton::SetMousePointer(std::int16_t value)
{
    mousePointer_ = value;
    forms::Control::SetMousePointer(value);
    PropertyChanged(L"MousePointer");
}

void Qel_StyleButton::SetMode(std::int32_t value)
{
    mode_ = value;
    if (value == 0) buttonState_ = StateIdle;
    Redraw();
    PropertyChanged(L"Value");
    PropertyChanged(L"Mode");
}

void Qel_StyleButton::SetValue(bool value)
{
    if (mode_ == 1 || mode_ == 2) {
        value_ = value;
        if (!value) buttonState_ = StateIdle;
        Redraw();
        PropertyChanged(L"Value");
        return;
    }
    buttonState_ = StateIdle;
    Redraw();
}

void Qel_StyleButton::SetPictureNormal(const forms::Picture& value)
{
    pictureNormal_ = value;
    if (!value) {
        pictureHot_.reset();
        pictureDown_.reset();
        UserControl_Resize();
        PropertyChanged(L"PictureHot");
        PropertyChanged(L"PictureDown");
        return;
    }
    Redraw();
    PropertyChanged(L"PictureNormal");
}

void Qel_StyleButton::SetPictureHot(const forms::Picture& value)
{
    if (!pictureNormal_) {
        pictureNormal_ = value;
        PropertyChanged(L"PictureNormal");
        return;
    }
    pictureHot_ = value;
    PropertyChanged(L"PictureHot");
    Redraw();
}

void Qel_StyleButton::SetPictureDown(const forms::Picture& value)
{
    if (!pictureNormal_) {
        pictureNormal_ = value;
        PropertyChanged(L"PictureNormal");
        return;
    }
    pictureDown_ = value;
    PropertyChanged(L"PictureDown");
    Redraw();
}

void Qel_StyleButton::SetColorScheme(std::int32_t value)
{
    colorScheme_ = value;
    SetStyleColors();
    Redraw();
    PropertyChanged(L"ColorScheme");
}

void Qel_StyleButton::SetBlink(bool value)
{
    blink_ = value;  // the timer starts only through Enabled
}

void Qel_StyleButton::picLocation(const std::wstring& path, const std::wstring& ResSection)
{
    picture_->LoadPicture_Resource(path.c_str(), ResSection.c_str(), nullptr, 32, 32, 0, 0, 32);
}

void Qel_StyleButton::SetPopupMenu(forms::MenuItem* Menu, std::int32_t Align, std::int32_t Flags,
                                   forms::MenuItem* DefaultMenu)
{
    if (!Menu) return;
    popupMenu_ = Menu;
    popupAlign_ = Align;
    popupFlags_ = Flags;
    defaultMenu_ = DefaultMenu;
    hasPopup_ = true;
}

void Qel_StyleButton::UnsetPopupMenu()
{
    popupMenu_ = nullptr;
    defaultMenu_ = nullptr;
    hasPopup_ = false;
    menuGuard_ = false;
}

// ---- Behaviour -------------------------------------------------------------------------------

UINT Qel_StyleButton::ParentActivationMessage() const
{
    const bool mdiChild = parentHwnd_ && (GetWindowLongW(parentHwnd_, GWL_EXSTYLE) & WS_EX_MDICHILD);
    return mdiChild ? WM_NCACTIVATE : WM_ACTIVATE;
}

void Qel_StyleButton::RunTimeSetup()
{
    if (hooked_) return;
    try {
        trackUser32_ = IsFunctionExported("TrackMouseEvent", "User32");
        if (!trackUser32_) trackComCtl32_ = IsFunctionExported("_TrackMouseEvent", "ComCtl32");
        hooked_ = true;
        HookMessage(this, hWnd(), WM_MOUSELEAVE);
        HookMessage(this, hWnd(), WM_THEMECHANGED);
        if (IsThemed()) HookMessage(this, hWnd(), WM_SYSCOLORCHANGE);
    } catch (...) {
        return;  // the button works without the leave, theme and colour messages
    }
    try {
        if (parentHwnd_) HookMessage(this, parentHwnd_, ParentActivationMessage());
    } catch (...) {
    }
}

int Qel_StyleButton::MsgResponse(UINT& /*CurrentMessage*/)
{
    return kResponseAfter;
}

LRESULT Qel_StyleButton::WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    if (hWnd == this->hWnd()) {
        switch (iMsg) {
        case WM_MOUSELEAVE:
            mouseOver_ = false;
            if (hasPopup_ && menuOpen_) {
                // The leave came from the open menu: no MouseLeave, no change.
                menuOpen_ = false;
                menuGuard_ = true;
                return 0;
            }
            if (hasPopup_) menuGuard_ = false;
            if (!spaceDown_) {
                if (buttonState_ != StateIdle) SetState(StateIdle);
                if (MouseLeave) MouseLeave();
            }
            return 0;
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE:
            Redraw();
            return 0;
        default:
            return 0;
        }
    }
    if (hWnd == parentHwnd_ && (iMsg == WM_ACTIVATE || iMsg == WM_NCACTIVATE)) {
        if (LOWORD(wParam) != 0) {
            parentActive_ = true;
        } else {
            mouseDown_ = false;
            spaceDown_ = false;
            hasFocus_ = false;
            parentActive_ = false;
        }
        buttonState_ = StateIdle;
        Redraw();
    }
    return 0;
}

void Qel_StyleButton::SetState(std::int32_t state)
{
    buttonState_ = state;
    Redraw();
}

bool Qel_StyleButton::CursorOverButton() const
{
    POINT at{};
    GetCursorPos(&at);
    return WindowFromPoint(at) == hWnd();
}

void Qel_StyleButton::SetHandCursor() const
{
    if (handPointer_) SetCursor(handCursor_);
}

void Qel_StyleButton::UserControl_Resize()
{
    if (resizing_) return;  // the minimum size below comes back here through WM_SIZE
    resizing_ = true;
    if (Height() < 220) forms::Control::SetHeight(220);
    if (Width() < 220) forms::Control::SetWidth(220);
    resizing_ = false;
    SetButtonRegion();
    Redraw();
}

void Qel_StyleButton::UserControl_Show()
{
    // While the button shows, only its own tooltip window shows a tip.
    SetToolTipText(L"");
}

void Qel_StyleButton::UserControl_Hide()
{
    SetToolTipText(toolTip_);
}

void Qel_StyleButton::UserControl_AmbientChanged(const std::wstring& PropertyName)
{
    isDefault_ = AmbientDisplayAsDefault();
    if (PropertyName == L"DisplayAsDefault" || PropertyName == L"BackColor") Redraw();
}

void Qel_StyleButton::UserControl_MouseMove(int& /*Button*/, int& /*Shift*/, float& /*X*/, float& /*Y*/)
{
    SetHandCursor();
    mouseOver_ = CursorOverButton();
    if (mouseOver_) {
        TrackMouseLeave(hWnd());
        if (MouseEnter) MouseEnter();
    }
    if (spaceDown_) return;
    if (!mouseOver_) {
        if (buttonState_ != StateIdle) SetState(StateIdle);
    } else if (mouseDown_) {
        if (buttonState_ != StatePressed) SetState(StatePressed);
    } else if (buttonState_ != StateHot) {
        SetState(StateHot);
        CreateToolTip();
    }
}

void Qel_StyleButton::UserControl_MouseDown(int& Button, int& Shift, float& X, float& Y)
{
    lastButton_ = Button;
    lastShift_ = Shift;
    lastX_ = X;
    lastY_ = Y;
    SetHandCursor();
    if (Button != 1 && !menuGuard_) return;
    hasFocus_ = true;
    mouseDown_ = true;
    if (!spaceDown_ && buttonState_ != StatePressed) SetState(StatePressed);
    if (!hasPopup_) {
        if (MouseDown) MouseDown(Button, Shift, X, Y);
    } else if (!menuGuard_) {
        ShowPopupMenu();
    }
}

void Qel_StyleButton::UserControl_MouseUp(int& Button, int& Shift, float& X, float& Y)
{
    SetHandCursor();
    if (hasPopup_) {
        mouseDown_ = false;
        menuGuard_ = false;
        buttonState_ = StateIdle;
        Redraw();
        return;
    }
    if (Button == 1) {
        mouseDown_ = false;
        // The first pixel column and row are inside the button like any other.
        const bool inside = X >= 0 && X < ScaleWidth() && Y >= 0 && Y < ScaleHeight();
        if (inside) {
            if (mode_ == 1) {
                value_ = !value_;
                Redraw();
            } else if (mode_ == 2) {
                ReleaseOtherOptions();
                SetValue(true);
            }
            buttonState_ = StateIdle;
            Redraw();
            if (Click) Click();
        }
    }
    if (MouseUp) MouseUp(Button, Shift, X, Y);
}

void Qel_StyleButton::UserControl_DblClick()
{
    SetHandCursor();
    if (lastButton_ != 1) return;
    SetCapture(hWnd());
    buttonState_ = StatePressed;
    Redraw();
    int button = lastButton_, shift = lastShift_;
    float x = lastX_, y = lastY_;
    UserControl_MouseDown(button, shift, x, y);
    if (!hasPopup_) {
        if (DblClick) DblClick();
    } else if (!menuGuard_) {
        ShowPopupMenu();
    }
}

void Qel_StyleButton::UserControl_KeyDown(int& KeyCode, int& Shift)
{
    if (KeyCode == VK_RETURN) {
        if (Click) Click();
    } else if (KeyCode == VK_SPACE) {
        if (Shift == 4) return;  // Alt+Space is the system menu's
        if (mouseDown_) {
            const std::int32_t state = mouseOver_ ? StatePressed : StateIdle;
            if (state != buttonState_) SetState(state);
        } else {
            spaceDown_ = true;
            if (mode_ == 1) {
                SetValue(!value_);
            } else if (mode_ == 2) {
                ReleaseOtherOptions();
                SetValue(true);
            }
            if (buttonState_ != StatePressed) SetState(StatePressed);
        }
        if (GetCapture() != hWnd()) {
            ReleaseCapture();
            SetCapture(hWnd());
        }
    } else if (KeyCode >= VK_LEFT && KeyCode <= VK_DOWN) {
        // arrows change nothing
    } else if (spaceDown_) {
        spaceDown_ = false;  // another key cancels a space press without a Click
        SetState(StateIdle);
    }
    if (KeyDown) KeyDown(KeyCode, Shift);
}

void Qel_StyleButton::UserControl_KeyPress(int& KeyAscii)
{
    if (KeyPress) KeyPress(KeyAscii);
}

void Qel_StyleButton::UserControl_KeyUp(int& KeyCode, int& Shift)
{
    if (KeyCode != VK_SPACE) return;
    ReleaseCapture();
    std::int32_t state = StateHot;
    if (!mouseOver_)
        state = StateIdle;
    else if (mouseDown_)
        state = StatePressed;
    if (state != buttonState_) SetState(state);
    if (!mouseDown_ && spaceDown_ && state != StatePressed && Click) Click();
    if (KeyUp) KeyUp(KeyCode, Shift);
    spaceDown_ = false;
    mouseDown_ = false;
}

void Qel_StyleButton::UserControl_AccessKeyPress(int& KeyAscii)
{
    if (!enabled_) return;
    if (spaceDown_) {
        spaceDown_ = false;
        mouseDown_ = false;
    }
    const bool enterOrEscape = KeyAscii == 13 || KeyAscii == 27;
    if (mode_ == 1 && !enterOrEscape) {
        value_ = !value_;
        if (!value_) buttonState_ = StateIdle;
        Redraw();
        forms::DoEvents();
        if (Click) Click();
    } else if (mode_ == 2 && !enterOrEscape) {
        ReleaseOtherOptions();
        SetValue(true);
        Redraw();
        forms::DoEvents();
        if (Click) Click();
    } else if (mode_ != 1 && mode_ != 2) {
        forms::DoEvents();
        if (Click) Click();
    }
}

void Qel_StyleButton::UserControl_GotFocus()
{
    hasFocus_ = true;
}

void Qel_StyleButton::UserControl_LostFocus()
{
    hasFocus_ = false;
    mouseDown_ = false;
    spaceDown_ = false;
    buttonState_ = parentActive_ && mouseOver_ ? StateHot : StateIdle;
    Redraw();
}

void Qel_StyleButton::ReleaseOtherOptions()
{
    forms::Form* form = Parent();
    if (!form) return;
    HWND container = GetParent(hWnd());
    // A copy: setting a Value repaints, which must not disturb the walk.
    const std::vector<forms::Control*> controls = form->Controls();
    for (forms::Control* control : controls) {
        auto* other = dynamic_cast<Qel_StyleButton*>(control);
        if (!other || !other->hWnd() || other->hWnd() == hWnd()) continue;
        if (GetParent(other->hWnd()) != container || other->mode_ != 2) continue;
        other->SetValue(false);
    }
}

void Qel_StyleButton::ShowPopupMenu()
{
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    menuOpen_ = true;
    int x = 0, y = 0;
    std::int32_t flags = popupFlags_;
    switch (popupAlign_) {
    case 0: y = height_; break;
    case 1: popupFlags_ = flags = TPM_BOTTOMALIGN; break;
    case 2: popupFlags_ = flags = popupFlags_ | TPM_RIGHTALIGN; break;
    case 3: x = width_; break;
    case 4: popupFlags_ = flags = TPM_BOTTOMALIGN | TPM_RIGHTALIGN; break;
    case 5: y = height_; popupFlags_ = flags = popupFlags_ | TPM_RIGHTALIGN; break;
    case 6: x = width_; popupFlags_ = flags = TPM_BOTTOMALIGN; break;
    case 7: x = width_; y = height_; break;
    default:
        menuOpen_ = false;
        return;
    }
    if (popupMenu_)
        PopupMenu(*popupMenu_, static_cast<UINT>(flags), static_cast<float>(x), static_cast<float>(y),
                  defaultMenu_);
    if (CursorOverButton()) {
        menuGuard_ = true;
        return;
    }
    mouseDown_ = false;
    mouseOver_ = false;
    spaceDown_ = false;
    buttonState_ = StateIdle;
    menuGuard_ = false;
    menuOpen_ = false;
    Redraw();
}

void Qel_StyleButton::CreateToolTip()
{
    if (!enabled_ || menuGuard_ || buttonState_ == StatePressed) return;
    if (toolTipWnd_) DestroyWindow(toolTipWnd_);
    static const bool classesReady = [] {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)classesReady;
    const DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX | (toolTipType_ == 1 ? TTS_BALLOON : 0);
    const DWORD exStyle = rightToLeft_ ? WS_EX_LAYOUTRTL : 0;
    toolTipWnd_ = CreateWindowExA(exStyle, "tooltips_class32", nullptr, style, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hWnd(), nullptr,
                                  forms::App::hInstance(), nullptr);
    if (!toolTipWnd_) return;
    SetClassLongPtrA(toolTipWnd_, GCL_STYLE, GetClassLongPtrA(toolTipWnd_, GCL_STYLE) | CS_DROPSHADOW);
    RECT client{};
    GetClientRect(hWnd(), &client);
    if (isNT_) {
        // The first version of the record: every comctl32 accepts it.
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V1_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hWnd();
        tool.uId = reinterpret_cast<UINT_PTR>(hWnd());
        tool.rect = client;
        tool.hinst = forms::App::hInstance();
        tool.lpszText = const_cast<wchar_t*>(toolTip_.c_str());
        SendMessageW(toolTipWnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        if (!tooltipTitle_.empty() || toolTipIcon_ != 0)
            SendMessageW(toolTipWnd_, TTM_SETTITLEW, static_cast<WPARAM>(toolTipIcon_),
                         reinterpret_cast<LPARAM>(tooltipTitle_.c_str()));
    } else {
        std::string text = WideToAnsi(toolTip_);
        std::string title = WideToAnsi(tooltipTitle_);
        TTTOOLINFOA tool{};
        tool.cbSize = TTTOOLINFOA_V1_SIZE;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = hWnd();
        tool.uId = reinterpret_cast<UINT_PTR>(hWnd());
        tool.rect = client;
        tool.hinst = forms::App::hInstance();
        tool.lpszText = text.data();
        SendMessageA(toolTipWnd_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        if (!tooltipTitle_.empty() || toolTipIcon_ != 0)
            SendMessageA(toolTipWnd_, TTM_SETTITLEA, static_cast<WPARAM>(toolTipIcon_),
                         reinterpret_cast<LPARAM>(title.c_str()));
    }
    SendMessageW(toolTipWnd_, TTM_SETMAXTIPWIDTH, 0, 240);
    if (tooltipBackColor_ != 0)
        SendMessageW(toolTipWnd_, TTM_SETTIPBKCOLOR, TranslateColor(tooltipBackColor_), 0);
}

void Qel_StyleButton::TrackMouseLeave(HWND hWnd)
{
    TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hWnd, 0};
    if (trackUser32_)
        TrackMouseEvent(&tme);
    else if (trackComCtl32_)
        _TrackMouseEvent(&tme);
}

bool Qel_StyleButton::IsUxThemeAvailable()
{
    if (!uxThemeAvailable_) uxThemeAvailable_ = IsDllAvailable("uxtheme.dll");
    return *uxThemeAvailable_;
}

bool Qel_StyleButton::IsThemed()
{
    if (!themed_ && IsUxThemeAvailable()) {
        const UxTheme& ux = UxTheme::Bound();
        themed_ = ux.IsAppThemed && ux.IsAppThemed() != 0;
    }
    return themed_.value_or(false);
}

void Qel_StyleButton::mTimer_ThatTime()
{
    // The count stops short of its 16-bit limit; the button goes on blinking regardless.
    if (blinkTicks_ < 32767) ++blinkTicks_;
    if (!blinkTipDone_) {
        frmFakeToolTip& balloon = frmFakeToolTip::DefaultInstance();
        if (!balloon.Visible() && blinkTicks_ >= 7 && balloon.OwnerWindowActive()) {
            RECT r{};
            GetWindowRect(hWnd(), &r);
            const int x = r.left + Round((r.right - r.left) / 2.0);
            balloon.ShowTip(x, r.bottom - 10);
        }
        if (balloon.Visible() && blinkTicks_ >= 41) {
            balloon.Hide();
            blinkTipDone_ = true;
            blinkTicks_ = 0;
        }
    }
    Redraw();
}

// ---- Painting --------------------------------------------------------------------------------

void Qel_StyleButton::Redraw()
{
    if (!hWnd()) return;
    Cls();
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    clientRect_ = {0, 0, width_, height_};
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
    const std::int32_t state = State >= StateIdle && State <= StatePressed ? State : StateIdle;
    width_ = face.width;
    height_ = face.height;
    PaintStyleFace(face, static_cast<ButtonState>(state));
}

void Qel_StyleButton::SetButtonRegion()
{
    if (!hWnd()) return;
    HRGN region = nullptr;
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
    if (region && SetWindowRgn(hWnd(), region, TRUE))
        region_ = region;  // the window owns it now
    else if (region)
        DeleteObject(region);
}

void Qel_StyleButton::DrawThemedButton(std::int32_t State)
{
    forms::Control::SetBackColor(0x80000000 | COLOR_BTNFACE);
    int stateId = kPushDisabled;
    if (enabled_) {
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
    RECT grown{clientRect_.left - 1, clientRect_.top - 1, clientRect_.right + 1, clientRect_.bottom + 2};
    HRGN region = nullptr;
    if (ux.GetThemeBackgroundRegion &&
        SUCCEEDED(ux.GetThemeBackgroundRegion(theme, hDC(), PartId, StateId, &grown, &region)) && region) {
        if (SetWindowRgn(hWnd(), region, TRUE))
            region_ = region;
        else
            DeleteObject(region);
    }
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
    const int margin = !dropDown ? 8 : (pictureAlign_ == 2 || pictureAlign_ == 3) ? 24 : 16;
    captionRect_ = {0, 0, w - margin, h};

    const UINT rtl = rightToLeft_ ? DT_RTLREADING : 0;
    RECT R = captionRect_;
    DrawTextW(dc, caption_.c_str(), -1, &R, DT_CALCRECT | DT_WORDBREAK | rtl);
    switch (captionAlign_) {
    case 0:
        Offset(R, 2, (h - R.bottom) / 2);
        break;
    case 1:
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
        R.left = std::max<LONG>(R.left, 4);
        R.top = std::max<LONG>(R.top, 4);
        if (w - 4 < R.right) R.right = w - 4;
        if (h - 4 < R.bottom) R.bottom = h - 4;
    }
    captionRect_ = R;
    LayoutPicture();
    if (dropDownSymbol_ != 0)
        symbolRect_ = {w - 15, Round(h / 2.0 - 7), w, Round(h / 2.0 + 8)};
    if (dropDownSeparator_ && w - 8 > captionRect_.right) {
        COLORREF c = GetPixel(dc, 7, 7);
        DrawLine(dc, w - 16, 3, w - 16, h - 3, ShadeColor(c, -0.1f));
        c = GetPixel(dc, 7, 7);
        DrawLine(dc, w - 15, 3, w - 15, h - 3, ShadeColor(c, 0.1f));
    }
    const std::int32_t s = buttonStyle_;
    const bool pressed = buttonState_ == StatePressed;
    if (pressed && (s == 0 || s == 1 || s == 5 || s == 6 || s == 7 || s == 10 || s == 11 || s == 12)) {
        Offset(captionRect_, 1, 1);
        Offset(pictureRect_, 1, 1);
        Offset(symbolRect_, 1, 1);
    }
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
    if (captionEffects_ != 0) DrawCaptionEffects(fore);
    COLORREF color = GetSysColor(COLOR_GRAYTEXT);
    if (enabled_) color = buttonState_ == StateHot ? TranslateColor(foreColorHover_) : fore;
    DrawCaption(captionRect_, color, 0, 0);
    if (dropDownSymbol_ != 0) {
        if (pressed && (s == 0 || s == 1 || s == 6 || s == 7 || s == 11 || s == 12)) Offset(symbolRect_, 1, 1);
        SetTextColor(dc, enabled_ ? fore : TranslateColor(kOleGrayText));
        DrawDropDownSymbol(dropDownSymbol_);
    }
}

void Qel_StyleButton::LayoutPicture()
{
    if (picture_->ImageType() == 0) return;
    RECT& P = pictureRect_;
    const RECT& C = captionRect_;
    const int w = width_, h = height_, pw = pictureWidth_, ph = pictureHeight_;
    const bool dropDown = WithDropDown();
    std::wstring trimmed = caption_;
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
    const COLORREF remembered = GetTextColor(dc);
    RECT moved = Rect;
    Offset(moved, DX, DY);
    SetTextColor(dc, Color);
    const UINT format = DT_CENTER | DT_WORDBREAK | (rightToLeft_ ? DT_RTLREADING : 0);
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
    lf.lfHeight = 14;
    lf.lfCharSet = SYMBOL_CHARSET;
    lstrcpynA(lf.lfFaceName, "Marlett", LF_FACESIZE);
    UniqueFont font(CreateFontIndirectA(&lf));
    HDC dc = hDC();
    SelectGuard select(dc, font.get());
    const std::string digits = std::to_string(Symbol);
    DrawTextA(dc, digits.c_str(), 1, &symbolRect_, DT_WORDBREAK);
}

void Qel_StyleButton::SetAccessKey()
{
    SetAccessKeys(L"");
    if (caption_.size() < 2) return;
    const size_t i = caption_.find(L'&');
    if (i == std::wstring::npos || i + 1 >= caption_.size()) return;
    auto lower = [](wchar_t c) { return std::wstring(1, static_cast<wchar_t>(std::towlower(c))); };
    if (caption_[i + 1] != L'&') {
        SetAccessKeys(lower(caption_[i + 1]));
        return;
    }
    const size_t j = caption_.find(L'&', i + 2);
    if (j == std::wstring::npos || j + 1 >= caption_.size() || caption_[j + 1] == L'&') return;
    SetAccessKeys(lower(caption_[j + 1]));
}
