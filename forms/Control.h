// A user control of our forms runtime: a child window of a form (or of another control) with
// its own drawing surface, the runtime's events as virtual handlers, and the extender that the
// form sees (position in twips, Visible, Enabled, Name/Index, tab order, ToolTipText).
//
// Life cycle: the object is made (its Initialize is the constructor), then Create places its
// window on the container and runs ReadProperties (with a bag) or InitProperties (without),
// then Resize and Show; events follow; Terminate is the destructor. Events that a control
// raises to its form are std::function members of the derived class.
//
// Drawing: hDC() is the surface. With a persistent image (SetAutoRedraw(true)) it is a memory
// DC as large as the control; what is drawn stays, WM_PAINT copies it to the screen, and
// Refresh() shows new drawing at once. Without, hDC() is the window's own DC and
// UserControl_Paint is called for every WM_PAINT. Cls() fills the surface with BackColor.
//
// Input: mouse handlers get Button (1 left, 2 right, 4 middle), Shift (1 Shift, 2 Ctrl,
// 4 Alt) and X, Y in the control's pixels; a press captures the mouse until every button is
// up, so a release outside still arrives (with X or Y outside 0..ScaleWidth/Height). When
// the cursor leaves, UserControl_MouseLeave is called (leave tracking is built in). A second
// left press within the double-click time calls UserControl_DblClick instead of MouseDown.
// Keys: Tab/Shift+Tab move the form's focus unless WantedKeys() asks for them; Enter goes to
// the form's default button and Escape to its cancel button unless the focused control wants
// them (DLGC_WANTALLKEYS, or DLGC_UNDEFPUSHBUTTON for a button that clicks itself on Enter);
// Alt+letter calls UserControl_AccessKeyPress of the control whose AccessKeys hold it.
//
// A minimal control:
//
//   class Swatch : public forms::Control {
//   public:
//       std::function<void()> Click;                 // raised to the form
//   protected:
//       void UserControl_InitProperties() override { SetBackColor(0x0000FF); }
//       void UserControl_ReadProperties(const forms::PropertyBag& bag) override
//       {
//           SetBackColor(bag.Read(L"BackColor", std::int32_t{0x0000FF}));
//       }
//       void UserControl_WriteProperties(forms::PropertyBag& bag) override
//       {
//           bag.Write(L"BackColor", std::int32_t(BackColor()), std::int32_t{0x0000FF});
//       }
//       void UserControl_Resize() override { Cls(); Refresh(); }
//       void UserControl_MouseUp(int& Button, int&, float& X, float& Y) override
//       {
//           if (Button == 1 && X >= 0 && Y >= 0 && X < ScaleWidth() && Y < ScaleHeight() && Click)
//               Click();
//       }
//   };
//
//   // in Form_Load of the form that places it:
//   swatch_.SetAutoRedraw(true);
//   swatch_.Create(*this, L"Swatch1", 8, 8, 40, 20);   // pixels; a bag as 7th argument reads it
//   swatch_.Click = [this] { ... };
#pragma once

#include "common/Handles.h"
#include "forms/PropertyBag.h"
#include "forms/StdFont.h"
#include "forms/Window.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace forms {

class Form;
class MenuItem;

class Control : public Window {
public:
    Control() = default;
    ~Control() override;

    // Places the control: a visible child window of the container at (left, top) with the
    // size width x height, all in pixels of the container's client area; then the
    // properties (read from the bag, or the defaults of a new instance), Resize and Show.
    // False when the window cannot be made.
    bool Create(Window& container, const std::wstring& name, int left, int top, int width,
                int height, const PropertyBag* bag = nullptr, int index = -1);

    // Asks the control to save itself (the runtime's WriteProperties).
    void WriteProperties(PropertyBag& bag);

    // --- The extender: what the form sees -----------------------------------------------
    const std::wstring& Name() const { return name_; }
    int Index() const { return index_; }             // -1 outside a control array
    Form* Parent() const { return form_; }            // the form the control lives on
    Window* Container() const { return container_; }  // its direct container
    // Position and size in twips of the container.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int twips);
    void SetTop(int twips);
    void SetWidth(int twips);
    void SetHeight(int twips);
    // Any argument below 0 keeps that value.
    void Move(int left, int top = -1, int width = -1, int height = -1);
    bool Visible() const;
    void SetVisible(bool visible);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    // The container's tip for the control, shown by the form's tooltip window.
    const std::wstring& ToolTipText() const { return toolTipText_; }
    void SetToolTipText(const std::wstring& text);
    int TabIndex() const;
    void SetTabIndex(int index);
    bool TabStop() const { return tabStop_; }
    void SetTabStop(bool tabStop) { tabStop_ = tabStop; }
    // Gives the control the keyboard focus.
    void SetFocus();
    bool HasFocus() const { return hWnd() && GetFocus() == hWnd(); }
    // Visible, enabled, a tab stop and able to take the focus.
    bool CanTakeFocus() const;

    // --- Ambient properties: what the container tells the control --------------------------
    bool AmbientUserMode() const { return userMode_; }
    bool AmbientDisplayAsDefault() const;
    StdFont AmbientFont() const;
    std::wstring AmbientDisplayName() const;
    // Design time for tests and tools: UserMode is True unless this was called before Create.
    void SetAmbientUserMode(bool userMode) { userMode_ = userMode; }

    // --- The user control's own surface ---------------------------------------------------
    HDC hDC() const;
    int ScaleWidth() const;   // client size in pixels
    int ScaleHeight() const;
    // Colours may be OLE system colours (0x800000nn).
    COLORREF BackColor() const { return backColor_; }
    void SetBackColor(COLORREF color);
    COLORREF ForeColor() const { return foreColor_; }
    void SetForeColor(COLORREF color);
    const StdFont& Font() const { return font_; }
    void SetFont(const StdFont& font);
    bool AutoRedraw() const { return autoRedraw_; }
    void SetAutoRedraw(bool autoRedraw);
    // Fills the surface with BackColor.
    void Cls();
    // Shows the surface on the screen now.
    void Refresh();
    // The letters (lower case) that reach UserControl_AccessKeyPress with Alt.
    const std::wstring& AccessKeys() const { return accessKeys_; }
    void SetAccessKeys(const std::wstring& keys);
    // Whether the control takes the focus at all (a label-like control does not).
    bool CanGetFocus() const { return canGetFocus_; }
    void SetCanGetFocus(bool can) { canGetFocus_ = can; }
    // The control's own mouse pointer: 0 default (the class cursor), 99 custom (MouseIcon),
    // else a system cursor id such as IDC_HAND.
    int MousePointer() const { return mousePointer_; }
    void SetMousePointer(int pointer) { mousePointer_ = pointer; }
    HCURSOR MouseIcon() const { return mouseIcon_; }
    void SetMouseIcon(HCURSOR cursor) { mouseIcon_ = cursor; }
    // The design-time notice that a property changed (marks the form changed); the last name.
    void PropertyChanged(std::wstring_view name) { lastChanged_ = name; }
    const std::wstring& LastPropertyChanged() const { return lastChanged_; }

    // Shows the sub-items of the menu at (x, y) of the control's pixels with the TPM_ flags,
    // modally; the chosen item's Click runs before this returns. The default item is bold.
    void PopupMenu(MenuItem& menu, UINT flags = 0, float x = -1, float y = -1,
                   MenuItem* defaultItem = nullptr);

    // Raised by the form (dialog keys) and the runtime; public so that the form can reach them.
    void FireAccessKey(int keyAscii);
    void NotifyAmbientChanged(const std::wstring& propertyName);

protected:
    // The runtime's events of a user control. Arguments are by reference, as the runtime
    // passes them.
    virtual void UserControl_InitProperties() {}
    virtual void UserControl_ReadProperties(const PropertyBag& /*bag*/) {}
    virtual void UserControl_WriteProperties(PropertyBag& /*bag*/) {}
    virtual void UserControl_Resize() {}
    virtual void UserControl_Paint() {}
    virtual void UserControl_Show() {}
    virtual void UserControl_Hide() {}
    virtual void UserControl_MouseDown(int& /*Button*/, int& /*Shift*/, float& /*X*/, float& /*Y*/) {}
    virtual void UserControl_MouseMove(int& /*Button*/, int& /*Shift*/, float& /*X*/, float& /*Y*/) {}
    virtual void UserControl_MouseUp(int& /*Button*/, int& /*Shift*/, float& /*X*/, float& /*Y*/) {}
    virtual void UserControl_MouseLeave() {}
    virtual void UserControl_Click() {}
    virtual void UserControl_DblClick() {}
    virtual void UserControl_KeyDown(int& /*KeyCode*/, int& /*Shift*/) {}
    virtual void UserControl_KeyUp(int& /*KeyCode*/, int& /*Shift*/) {}
    virtual void UserControl_KeyPress(int& /*KeyAscii*/) {}
    virtual void UserControl_GotFocus() {}
    virtual void UserControl_LostFocus() {}
    virtual void UserControl_AccessKeyPress(int& /*KeyAscii*/) {}
    virtual void UserControl_AmbientChanged(const std::wstring& /*PropertyName*/) {}

    // The WM_GETDLGCODE answer: which keys the control keeps from dialog navigation.
    virtual UINT WantedKeys() const { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void WindowDestroyed() override;

private:
    friend class Form;
    void MouseButton(UINT msg, WPARAM wParam, LPARAM lParam);
    void KeyMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    void ResizeSurface();
    void ApplySurfaceState(HDC dc) const;
    bool SetPointer();
    void ReleaseSurface();
    static int ShiftState();
    RECT PlaceInContainer() const;
    void SetPlaceInContainer(int left, int top, int width, int height);

    std::wstring name_;
    int index_ = -1;
    Form* form_ = nullptr;
    Window* container_ = nullptr;
    std::wstring toolTipText_;
    bool tabStop_ = true;
    bool canGetFocus_ = true;
    bool userMode_ = true;
    bool loaded_ = false;        // properties read: Resize events from now on
    COLORREF backColor_ = 0x8000000F;  // button face
    COLORREF foreColor_ = 0x80000012;  // button text
    StdFont font_;
    UniqueFont fontHandle_;
    bool autoRedraw_ = false;
    UniqueDC memDC_;
    UniqueBitmap memBitmap_;
    HGDIOBJ memOldBitmap_ = nullptr;
    HGDIOBJ memOldFont_ = nullptr;
    HGDIOBJ ownOldFont_ = nullptr;
    SIZE memSize_{};
    std::wstring accessKeys_;
    int mousePointer_ = 0;
    HCURSOR mouseIcon_ = nullptr;
    std::wstring lastChanged_;
    HDC ownDC_ = nullptr;        // the class's own DC: never released
    bool visible_ = true;        // until the window exists
    bool enabled_ = true;
    bool swallowChar_ = false;   // the character of a key the form took
    bool tracking_ = false;      // a WM_MOUSELEAVE has been asked for
    bool leftDownInside_ = false;
};

}  // namespace forms
