// Qel_StyleButton, properties: the property table, defaults and persistence, creation and end,
// and the property procedures.
#include "controls/Qel_StyleButton.h"

#include "controls/StyleButtonDraw.h"
#include "controls/frmFakeToolTip.h"
#include "imaging/core/cAlphaImage.h"

#include <algorithm>
#include <variant>

using namespace StyleButtonDraw;

namespace {

// The high bit marks an OLE system colour and the low bits hold the GetSysColor index, so this
// value names the button-text colour rather than holding fixed RGB values; TranslateColor resolves
// it when a default is asked for.
constexpr COLORREF kOleButtonText = 0x80000000 | COLOR_BTNTEXT;   // 0x80000012
constexpr COLORREF kOleInfoBack = 0x80000000 | COLOR_INFOBK;      // 0x80000018

// Reads the current system colour on each call, so BackColor defaults follow the colour scheme in
// force when the properties are read, written or reset.
COLORREF ButtonFace()
{
    return GetSysColor(COLOR_BTNFACE);
}

}  // namespace

// ---- The property table: key, member, read default, write default, write position ---------

struct Qel_StyleButton::Property {
    using Member =
        std::variant<std::int32_t Qel_StyleButton::*, COLORREF Qel_StyleButton::*, bool Qel_StyleButton::*,
                     std::wstring Qel_StyleButton::*, std::uint8_t Qel_StyleButton::*,
                     std::int16_t Qel_StyleButton::*, forms::StdFont Qel_StyleButton::*,
                     forms::Picture Qel_StyleButton::*>;
    using Default = forms::PropertyValue (*)(const Qel_StyleButton&);

    // The name under which the value is stored in the property bag.
    const wchar_t* key;
    // A pointer to the member that holds the value; its type in the variant decides how
    // ReadProperties and WriteProperties convert between the member and the bag's PropertyValue.
    Member member;
    // Called with the button each time, so defaults such as the ambient font or system colours are
    // worked out at read time.
    Default readDefault;
    Default writeDefault;  // the same as readDefault unless the two sides differ
    // The position among written keys; the 37 rows use each of 1 to 37 once, so the order after
    // sorting is fully fixed.
    int writeOrder;
};

namespace {

// Yields a compile-time constant; the table uses it with int32 values, including for COLORREF,
// uint8 and int16 members, which ReadProperties converts after extracting the int32.
template <auto V>
forms::PropertyValue Fixed(const Qel_StyleButton&)
{
    return V;
}
forms::PropertyValue True_(const Qel_StyleButton&) { return true; }
forms::PropertyValue False_(const Qel_StyleButton&) { return false; }
forms::PropertyValue Empty(const Qel_StyleButton&) { return std::wstring(); }
forms::PropertyValue NoPicture(const Qel_StyleButton&) { return forms::Picture(); }
// Cast to int32 because that is the alternative ReadProperties extracts for COLORREF members
// before converting back.
forms::PropertyValue Face(const Qel_StyleButton&) { return static_cast<std::int32_t>(ButtonFace()); }
forms::PropertyValue ButtonText(const Qel_StyleButton&)
{
    return static_cast<std::int32_t>(TranslateColor(kOleButtonText));
}
forms::PropertyValue InfoBack(const Qel_StyleButton&)
{
    return static_cast<std::int32_t>(TranslateColor(kOleInfoBack));
}
// Takes the font from the host at the moment of reading, so a button without a stored Font follows
// its container.
forms::PropertyValue Ambient(const Qel_StyleButton& b) { return b.AmbientFont(); }
forms::PropertyValue ReadCaption(const Qel_StyleButton&) { return std::wstring(L"rombutton"); }
forms::PropertyValue WriteCaption(const Qel_StyleButton&) { return std::wstring(L"rombutton1"); }

}  // namespace

// Built once, on the first call, as a function-local static; the row order is the order in which
// keys are read.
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
    // The handle is kept in shell32_; a failed load leaves it null.
    shell32_.reset(LoadLibraryA("shell32.dll"));
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Platform id 2 is the NT platform, tested here as a bit; if GetVersionExA fails, isNT_ keeps
    // its default of true.
    if (GetVersionExA(&version)) isNT_ = (version.dwPlatformId & 2) == 2;
#pragma GCC diagnostic pop
    picture_ = std::make_unique<cAlphaImage>();
    timer_ = std::make_unique<CTimer>();
    // The callback captures this, which is why the destructor resets timer_ before the other
    // members go away.
    timer_->ThatTime = [this] { mTimer_ThatTime(); };
    SetAutoRedraw(true);
}

Qel_StyleButton::~Qel_StyleButton()
{
    // Clears the menu pointers first, so nothing is left pointing at the menus while the rest is
    // torn down.
    UnsetPopupMenu();
    if (hooked_ && hWnd()) {
        UnhookMessage(this, hWnd(), WM_MOUSELEAVE);
        UnhookMessage(this, hWnd(), WM_THEMECHANGED);
        // Unhooked only when the theme check answered true; an unset themed_ counts as false.
        if (themed_.value_or(false)) UnhookMessage(this, hWnd(), WM_SYSCOLORCHANGE);
    }
    // The parent window may already be gone when the button ends, so IsWindow guards the unhook.
    if (hooked_ && parentHwnd_ && IsWindow(parentHwnd_))
        UnhookMessage(this, parentHwnd_, ParentActivationMessage());
    // The timer goes before the picture so that a late tick cannot reach a released image.
    timer_.reset();
    picture_.reset();
}

// ---- Properties ------------------------------------------------------------------------------

void Qel_StyleButton::UserControl_InitProperties()
{
    enabled_ = true;
    buttonStyle_ = StyleThemed;
    // A new button (one with no property bag) starts with the host's display name as its caption.
    caption_ = AmbientDisplayName();
    // A copy of the control's current font is given the Tahoma face and stored before FontChanged
    // pushes it back to the control.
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
    // Caches the client size that the painting and region code uses.
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    // The scheme has to be chosen first, because SetStyleColors picks its tone by colorScheme_.
    SetStyleScheme();
    SetStyleColors();
    Refresh();
}

void Qel_StyleButton::UserControl_ReadProperties(const forms::PropertyBag& bag)
{
    for (const Property& p : Properties()) {
        // Defaults are worked out per row, so a default taken from an ambient or system value
        // reflects the state at this moment.
        const forms::PropertyValue def = p.readDefault(*this);
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(this->*member)>;
                // COLORREF members are read with an int32 default and then cast back. For uint8
                // and int16 members the int32 default is narrowed so that bag.Read returns that
                // type; PictureOpacity, for example, reads with a uint8 default of 255. Any other
                // member needs a default of exactly its own type, or std::get throws
                // std::bad_variant_access.
                if constexpr (std::is_same_v<T, COLORREF>)
                    this->*member = static_cast<COLORREF>(bag.Read(p.key, std::get<std::int32_t>(def)));
                else if constexpr (std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t>)
                    this->*member = bag.Read(p.key, static_cast<T>(std::get<std::int32_t>(def)));
                else
                    this->*member = bag.Read(p.key, std::get<T>(def));
            },
            p.member);
    }
    // The stored values are pushed to the base control only after every key has been read, so
    // font, pointer, icon and colour are applied together.
    forms::Control::SetFont(font_);
    forms::Control::SetMousePointer(mousePointer_);
    // Only an icon-type picture becomes the cursor; any other picture gives a null cursor.
    forms::Control::SetMouseIcon(mouseIcon_ && mouseIcon_->PictureType() == forms::StdPicture::Type::Icon
                                     ? static_cast<HCURSOR>(mouseIcon_->Handle())
                                     : nullptr);
    forms::Control::SetForeColor(foreColor_);

    forms::Control::SetEnabled(enabled_);
    SetAccessKey();
    height_ = ScaleHeight();
    width_ = ScaleWidth();
    // Kept for the activation hook; a button with no Parent uses the root ancestor of its own
    // window.
    parentHwnd_ = Parent() ? Parent()->hWnd() : GetAncestor(hWnd(), GA_ROOT);
    if (handPointer_) {
        // A system cursor, loaded with a null module. If the load fails, the stored HandPointer is
        // turned off instead of staying true with no cursor.
        handCursor_ = LoadCursorA(nullptr, MAKEINTRESOURCEA(32649));
        handPointer_ = handCursor_ != nullptr;
    }
    // Runs after width_ and height_ are set, so the layout uses the size that was just read.
    UserControl_Resize();
    // The runtime hooks, timer and tooltips are set up only in user mode, not at design time.
    if (AmbientUserMode()) RunTimeSetup();
}

void Qel_StyleButton::UserControl_WriteProperties(forms::PropertyBag& bag)
{
    std::vector<const Property*> order;
    for (const Property& p : Properties()) order.push_back(&p);
    // std::sort is not stable, but the write positions are all distinct, so the key order is
    // fixed.
    std::sort(order.begin(), order.end(),
              [](const Property* a, const Property* b) { return a->writeOrder < b->writeOrder; });
    // Takes the pointer back from the base control, so a pointer that was set there directly is
    // also saved.
    mousePointer_ = static_cast<std::int16_t>(forms::Control::MousePointer());
    for (const Property* p : order) {
        // A row without its own write default falls back to its read default.
        const forms::PropertyValue def = (p->writeDefault ? p->writeDefault : p->readDefault)(*this);
        forms::PropertyValue value = std::visit(
            [&](auto member) -> forms::PropertyValue {
                using T = std::remove_reference_t<decltype(this->*member)>;
                // Narrow and colour members are widened to int32, the same type as their defaults,
                // so equal values compare equal.
                if constexpr (std::is_same_v<T, COLORREF> || std::is_same_v<T, std::uint8_t> ||
                              std::is_same_v<T, std::int16_t>)
                    return static_cast<std::int32_t>(this->*member);
                else
                    return this->*member;
            },
            p->member);
        // The default goes with each value. For Caption this is "rombutton1", so only that caption
        // is left out of the bag.
        bag.Write(p->key, value, def);
    }
}

void Qel_StyleButton::SetStyleScheme()
{
    // Only the style numbers listed are mapped. Styles 0, 1, 2, 4, 6, 7, 8 and 10 get the blue
    // scheme, and styles 3 and 9 get silver.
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
        // The background colour each style uses under the blue, olive and silver schemes.
        COLORREF blue, olive, silver;
    };
    std::optional<Tones> tones;
    switch (buttonStyle_) {
    case 0: case 1: case 4: case 6: case 7: case 11: case 12:
        // These styles take the button-face colour under every scheme, a custom one included.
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
    // Without a tone set, or under a scheme other than the three, backColor_ is left as it is; for
    // example, style 2 under the silver scheme gets 0xFCF1F0.
    if (tones) {
        if (colorScheme_ == SchemeBlue) backColor_ = TranslateColor(tones->blue);
        if (colorScheme_ == SchemeOlive) backColor_ = TranslateColor(tones->olive);
        if (colorScheme_ == SchemeSilver) backColor_ = TranslateColor(tones->silver);
    }
    // Every style change and scheme change resets ForeColor to the system button text, replacing
    // any colour set before.
    foreColor_ = TranslateColor(kOleButtonText);
    // The focus rectangle is turned on only for styles 0, 1 and 9, and turned off for every other
    // style.
    showFocusRect_ = buttonStyle_ == 0 || buttonStyle_ == 1 || buttonStyle_ == 9;
    // The toolbar style forces PicturePushOnHover on; other styles leave it unchanged.
    if (buttonStyle_ == StyleToolbarScheme) picturePushOnHover_ = true;
}

void Qel_StyleButton::SetBackColor(COLORREF value)
{
    backColor_ = value;
    // Marks the scheme as custom except on the toolbar style, so the colour set here is tied to no
    // named scheme.
    if (buttonStyle_ != StyleToolbarScheme) colorScheme_ = SchemeCustom;
    Redraw();
    PropertyChanged(L"BackColor");
}

void Qel_StyleButton::SetButtonStyle(std::int32_t value)
{
    // The scheme, the colours and the region follow the new style in that order, and the button is
    // painted only after all three.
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

// Generates setters that store the value, repaint and announce the change. L## #Name joins the
// wide prefix to the quoted name, so CaptionAlign announces L"CaptionAlign".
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
    // The focus rectangle is not repainted here; the change shows at the next paint.
    PropertyChanged(L"ShowFocusRect");
}

void Qel_StyleButton::SetPictureAlign(std::int32_t value)
{
    pictureAlign_ = value;
    // Alignment matters only when there is a picture, so the button is repainted only if
    // PictureNormal is set.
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
    // Called last, so that enabling a blinking button starts its timer and disabling it stops the
    // blink.
    ApplyBlinkTimer();
}

void Qel_StyleButton::ApplyBlinkTimer()
{
    if (enabled_ && blink_) {
        // The blink ticks every 600 ms only while the button is both enabled and set to blink.
        timer_->SetInterval(600);
        return;
    }
    // Stopping the blink also resets its phase and tick count and hides the shared balloon, which
    // also happens when the balloon was opened by another button.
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
    // FontChanged applies, refreshes, repaints and announces the font again, so each SetFont
    // repeats those steps.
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
        // Switching the hand on resets the pointer to 0 without announcing MousePointer; switching
        // it off does not restore an earlier pointer.
        forms::Control::SetMousePointer(0);
        mousePointer_ = 0;
        // The cursor is loaded once and then kept for later toggles.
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
        // Goes through the public setter, so clearing the icon also announces MousePointer as 0.
        SetMousePointer(0);
    } else {
        forms::Control::SetMouseIcon(value->PictureType() == forms::StdPicture::Type::Icon
                                         ? static_cast<HCURSOR>(value->Handle())
                                         : nullptr);
        // A custom icon replaces the hand pointer and sets pointer 99. A picture that is not an
        // icon still sets 99 but gives a null cursor.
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
    // Mode 0 drops any pressed or checked look. Value is announced too because Checked depends on
    // the mode.
    if (value == 0) buttonState_ = StateIdle;
    Redraw();
    PropertyChanged(L"Value");
    PropertyChanged(L"Mode");
}

void Qel_StyleButton::SetValue(bool value)
{
    // Only modes 1 and 2 keep a value. In any other mode the call just resets the state and
    // repaints, leaving value_ as it was and announcing nothing.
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
    // Removing the normal picture removes the hot and down pictures too, and lays the button out
    // again instead of only repainting it.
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
    // Without a normal picture, the picture given here becomes the normal one, and the button is
    // not repainted in this case.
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
    // The scheme is applied through SetStyleColors, which also resets ForeColor and the focus
    // rectangle for the current style.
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
    // Loads into picture_; the button does not repaint here, so the picture appears from the next
    // paint.
    picture_->LoadPicture_Resource(path.c_str(), ResSection.c_str(), nullptr, 32, 32, 0, 0, 32);
}

void Qel_StyleButton::SetPopupMenu(forms::MenuItem* Menu, std::int32_t Align, std::int32_t Flags,
                                   forms::MenuItem* DefaultMenu)
{
    // A null menu is ignored and keeps any menu attached before.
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
    // Also clears menuGuard_, so a button that gets a new menu starts with the guard off.
    menuGuard_ = false;
}
