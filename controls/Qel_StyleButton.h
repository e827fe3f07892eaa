#pragma once
// The owner-drawn button of the switcher and the settings program: fourteen looks
// (ButtonStyle 0 to 13) in four colour schemes, push, toggle and option modes, an access key
// from its caption, an optional popup menu, its own tooltip window and a blink mode with the
// program's balloon. It paints on its persistent surface; the faces of styles 0 to 12 come from
// the painters (StyleButtonPainters.h), style 13 through the system's visual style.
//
// A form places it like any user control and handles its events:
//
//   Qel_StyleButton cmdStart_;
//   cmdStart_.Create(*this, L"cmdStart", 10, 10, 90, 25, &bag);   // or no bag: a new button
//   cmdStart_.SetCaption(L"&Start");
//   cmdStart_.Click = [this] { cmdStart_Click(); };

#include "common/MSubclass.h"
#include "common/MTimer.h"
#include "common/Handles.h"
#include "controls/StyleButtonPainters.h"
#include "forms/Control.h"
#include "forms/MenuItem.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class cAlphaImage;

class Qel_StyleButton : public forms::Control, public ISubclass {
public:
    Qel_StyleButton();   // the runtime's Initialize
    ~Qel_StyleButton() override;  // its Terminate

    // --- Events ------------------------------------------------------------------------------
    std::function<void()> Click;
    std::function<void()> DblClick;
    std::function<void()> MouseEnter;
    std::function<void()> MouseLeave;
    std::function<void(int& Button, int& Shift, float& X, float& Y)> MouseMove;  // never raised
    std::function<void(int& Button, int& Shift, float& X, float& Y)> MouseUp;
    std::function<void(int& Button, int& Shift, float& X, float& Y)> MouseDown;
    std::function<void(int& KeyCode, int& Shift)> KeyDown;
    std::function<void(int& KeyCode, int& Shift)> KeyUp;
    std::function<void(int& KeyAscii)> KeyPress;

    // --- Public members ----------------------------------------------------------------------
    // Loads the picture from the program's resources (name path, type ResSection); shown from
    // the next paint on.
    void picLocation(const std::wstring& path, const std::wstring& ResSection);
    // Attaches a popup menu (its sub-items) that a press opens; Align 0 to 7 chooses where.
    void SetPopupMenu(forms::MenuItem* Menu, std::int32_t Align = 0, std::int32_t Flags = 0,
                      forms::MenuItem* DefaultMenu = nullptr);
    void UnsetPopupMenu();

    COLORREF BackColor() const { return backColor_; }
    void SetBackColor(COLORREF value);
    std::int32_t ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(std::int32_t value);
    const std::wstring& Caption() const { return caption_; }
    void SetCaption(const std::wstring& value);
    std::int32_t CaptionAlign() const { return captionAlign_; }
    void SetCaptionAlign(std::int32_t value);
    std::int32_t DropDownSymbol() const { return dropDownSymbol_; }
    void SetDropDownSymbol(std::int32_t value);
    bool DropDownSeparator() const { return dropDownSeparator_; }
    void SetDropDownSeparator(bool value);
    std::int32_t DisabledPictureMode() const { return disabledPictureMode_; }
    void SetDisabledPictureMode(std::int32_t value);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    const forms::StdFont& Font() const { return font_; }
    void SetFont(const forms::StdFont& value);
    COLORREF ForeColor() const { return foreColor_; }
    void SetForeColor(COLORREF value);
    COLORREF ForeColorHover() const { return foreColorHover_; }
    void SetForeColorHover(COLORREF value);
    bool HandPointer() const { return handPointer_; }
    void SetHandPointer(bool value);
    COLORREF MaskColor() const { return maskColor_; }
    void SetMaskColor(COLORREF value);
    std::int32_t Mode() const { return mode_; }
    void SetMode(std::int32_t value);
    const forms::Picture& MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(const forms::Picture& value);
    std::int16_t MousePointer() const { return mousePointer_; }
    void SetMousePointer(std::int16_t value);
    const forms::Picture& PictureNormal() const { return pictureNormal_; }
    void SetPictureNormal(const forms::Picture& value);
    const forms::Picture& PictureHot() const { return pictureHot_; }
    void SetPictureHot(const forms::Picture& value);
    const forms::Picture& PictureDown() const { return pictureDown_; }
    void SetPictureDown(const forms::Picture& value);
    std::int32_t PictureAlign() const { return pictureAlign_; }
    void SetPictureAlign(std::int32_t value);
    bool PictureShadow() const { return pictureShadow_; }
    void SetPictureShadow(bool value);
    std::int32_t PictureEffectOnOver() const { return pictureEffectOnOver_; }
    void SetPictureEffectOnOver(std::int32_t value);
    std::int32_t PictureEffectOnDown() const { return pictureEffectOnDown_; }
    void SetPictureEffectOnDown(std::int32_t value);
    bool PicturePushOnHover() const { return picturePushOnHover_; }
    void SetPicturePushOnHover(bool value);
    std::uint8_t PictureOpacity() const { return pictureOpacity_; }
    void SetPictureOpacity(std::uint8_t value);
    std::uint8_t PictureOpacityOnOver() const { return pictureOpacityOnOver_; }
    void SetPictureOpacityOnOver(std::uint8_t value);
    bool RightToLeft() const { return rightToLeft_; }
    void SetRightToLeft(bool value);
    std::int32_t CaptionEffects() const { return captionEffects_; }
    void SetCaptionEffects(std::int32_t value);
    bool ShowFocusRect() const { return showFocusRect_; }
    void SetShowFocusRect(bool value);
    bool UseMaskColor() const { return useMaskColor_; }
    void SetUseMaskColor(bool value);
    bool Value() const { return value_; }
    void SetValue(bool value);
    const std::wstring& TooltipTitle() const { return tooltipTitle_; }
    void SetTooltipTitle(const std::wstring& value);
    const std::wstring& ToolTip() const { return toolTip_; }
    void SetToolTip(const std::wstring& value);
    COLORREF TooltipBackColor() const { return tooltipBackColor_; }
    void SetTooltipBackColor(COLORREF value);
    std::int32_t ToolTipIcon() const { return toolTipIcon_; }
    void SetToolTipIcon(std::int32_t value);
    std::int32_t ToolTipType() const { return toolTipType_; }
    void SetToolTipType(std::int32_t value);
    std::int32_t ColorScheme() const { return colorScheme_; }
    void SetColorScheme(std::int32_t value);
    void SetBlink(bool value);

    // What the button shows now, for its form and its tests.
    std::int32_t State() const { return buttonState_; }
    HWND ToolTipWnd() const { return toolTipWnd_; }
    const RECT& CaptionRect() const { return captionRect_; }
    const RECT& SymbolRect() const { return symbolRect_; }
    bool Themed() { return IsThemed(); }

    // Paints the whole button again (the runtime's paint does the same).
    void Redraw();
    // Paints the button as it looks in a state, with or without the focus, on an active form,
    // without any input: for galleries of the looks.
    void ShowLook(std::int32_t State, bool Focused);

protected:
    void UserControl_InitProperties() override;
    void UserControl_ReadProperties(const forms::PropertyBag& bag) override;
    void UserControl_WriteProperties(forms::PropertyBag& bag) override;
    void UserControl_Resize() override;
    void UserControl_Paint() override { Redraw(); }
    void UserControl_Show() override;
    void UserControl_Hide() override;
    void UserControl_AmbientChanged(const std::wstring& PropertyName) override;
    void UserControl_MouseMove(int& Button, int& Shift, float& X, float& Y) override;
    void UserControl_MouseDown(int& Button, int& Shift, float& X, float& Y) override;
    void UserControl_MouseUp(int& Button, int& Shift, float& X, float& Y) override;
    void UserControl_DblClick() override;
    void UserControl_KeyDown(int& KeyCode, int& Shift) override;
    void UserControl_KeyPress(int& KeyAscii) override;
    void UserControl_KeyUp(int& KeyCode, int& Shift) override;
    void UserControl_AccessKeyPress(int& KeyAscii) override;
    void UserControl_GotFocus() override;
    void UserControl_LostFocus() override;
    // Enter reaches the focused button itself, as it does a push button of a dialog.
    UINT WantedKeys() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_UNDEFPUSHBUTTON; }

    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;
    using forms::Control::WindowProc;

private:
    struct Property;
    static const std::vector<Property>& Properties();

    // Properties, defaults and persistence (Qel_StyleButton.cpp)
    void SetStyleScheme();
    void SetStyleColors();
    void FontChanged();
    void ApplyBlinkTimer();
    bool Checked() const { return mode_ != 0 && value_; }

    // Input, states, hooks, blink, tooltips and menu (Qel_StyleButtonInput.cpp)
    void RunTimeSetup();
    void SetState(std::int32_t state);
    void ShowPopupMenu();
    void CreateToolTip();
    void ReleaseOtherOptions();
    void TrackMouseLeave(HWND hWnd);
    bool IsUxThemeAvailable();
    bool IsThemed();
    void mTimer_ThatTime();
    bool CursorOverButton() const;
    void SetHandCursor() const;
    UINT ParentActivationMessage() const;

    // Painting (Qel_StyleButtonPaint.cpp)
    void SetButtonRegion();
    void PaintFace(std::int32_t State);
    void DrawThemedButton(std::int32_t State);
    void DrawThemePart(const wchar_t* ClassList, int PartId, int StateId);
    void DrawCaptionAndPicture(std::optional<COLORREF> captionColor);
    void LayoutPicture();
    void RenderPicture(const RECT& Rect);
    void DrawPictureShadow();
    void DrawCaptionEffects(COLORREF foreColor);
    void DrawCaption(const RECT& Rect, COLORREF Color, int DX, int DY);
    void DrawDropDownSymbol(std::int32_t Symbol);
    void SetAccessKey();
    bool WithDropDown() const { return dropDownSymbol_ != 0 || dropDownSeparator_; }

    // --- Stored property values ---
    std::int32_t buttonStyle_ = 0;
    std::int32_t colorScheme_ = 0;
    COLORREF backColor_ = 0;
    COLORREF foreColor_ = 0;
    COLORREF foreColorHover_ = 0;
    std::wstring caption_;
    std::int32_t captionAlign_ = 0;
    std::int32_t captionEffects_ = 0;
    bool rightToLeft_ = false;
    forms::StdFont font_;
    bool enabled_ = false;
    std::int32_t mode_ = 0;
    bool value_ = false;
    bool showFocusRect_ = false;
    bool handPointer_ = false;
    std::int16_t mousePointer_ = 0;
    forms::Picture mouseIcon_;
    forms::Picture pictureNormal_;
    forms::Picture pictureHot_;
    forms::Picture pictureDown_;
    std::int32_t pictureAlign_ = 0;
    bool pictureShadow_ = false;
    bool picturePushOnHover_ = false;
    std::int32_t pictureEffectOnOver_ = 0;
    std::int32_t pictureEffectOnDown_ = 0;
    std::uint8_t pictureOpacity_ = 0;
    std::uint8_t pictureOpacityOnOver_ = 0;
    std::int32_t disabledPictureMode_ = 0;
    bool useMaskColor_ = false;
    COLORREF maskColor_ = 0;
    std::int32_t dropDownSymbol_ = 0;
    bool dropDownSeparator_ = false;
    std::wstring toolTip_;
    std::wstring tooltipTitle_;
    std::int32_t toolTipIcon_ = 0;
    std::int32_t toolTipType_ = 0;
    COLORREF tooltipBackColor_ = 0;
    bool blink_ = false;

    // --- Button state ---
    std::int32_t buttonState_ = StateIdle;
    bool mouseDown_ = false;
    bool mouseOver_ = false;
    bool spaceDown_ = false;
    bool hasFocus_ = false;
    bool isDefault_ = false;
    bool parentActive_ = false;
    bool isNT_ = true;
    HWND parentHwnd_ = nullptr;
    HCURSOR handCursor_ = nullptr;
    HWND toolTipWnd_ = nullptr;        // owned by the button's window, which destroys it
    UniqueModule shell32_;
    bool trackUser32_ = false;
    bool trackComCtl32_ = false;
    std::optional<bool> uxThemeAvailable_;
    std::optional<bool> themed_;
    bool hooked_ = false;
    bool resizing_ = false;
    bool hasPopup_ = false;
    bool menuOpen_ = false;
    bool menuGuard_ = false;
    forms::MenuItem* popupMenu_ = nullptr;
    forms::MenuItem* defaultMenu_ = nullptr;
    std::int32_t popupAlign_ = 0;
    std::int32_t popupFlags_ = 0;
    int lastButton_ = 0;
    int lastShift_ = 0;
    float lastX_ = 0;
    float lastY_ = 0;
    std::unique_ptr<CTimer> timer_;
    std::int16_t blinkTicks_ = 0;
    bool blinkTipDone_ = false;

    // --- Painting ---
    std::unique_ptr<cAlphaImage> picture_;
    int width_ = 0;
    int height_ = 0;
    RECT clientRect_{};
    RECT captionRect_{};
    RECT pictureRect_{};
    RECT symbolRect_{};
    int pictureWidth_ = 0;
    int pictureHeight_ = 0;
    HRGN region_ = nullptr;            // handed to the window, which owns it
    bool blinkPhase_ = false;
};
