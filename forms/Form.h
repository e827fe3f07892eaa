// A form of our forms runtime: a top-level window and the object that handles its messages.
//
// A form is loaded (its window made, then Form_Load), shown and hidden, and unloaded
// (Form_QueryUnload, then Form_Unload, then its window destroyed; either handler may cancel).
// Unload may be called from inside the form's own window procedure, or from a handler of one
// of its controls: the window is then destroyed once that message has been handled. When the
// last loaded form of the program has gone, the message loop ends; popups that are forms only
// in shape (a balloon) say so with FormStyle::keepsProgramRunning = false.
//
// A form also keeps its user controls (forms/Control.h) in tab order and gives them dialog
// navigation: Tab and Shift+Tab move the focus, Alt+letter reaches the control with that
// access key, Enter the default button and Escape the cancel button.
#pragma once

#include "forms/MessageLoop.h"
#include "forms/Window.h"

#include <windows.h>
#include <string>
#include <vector>

namespace forms {

// Why a form is being unloaded, as Form_QueryUnload is told.
enum UnloadMode : int {
    vbFormControlMenu = 0,  // the user closed it (close box, system menu, Alt+F4)
    vbFormCode = 1,         // the program called Unload
    vbAppWindows = 2,       // Windows is ending the session
    vbAppTaskManager = 3,   // another program asked it to close
    vbFormMDIForm = 4,
    vbFormOwner = 5,
};

struct FormStyle {
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    HWND owner = nullptr;
    bool keepsProgramRunning = true;  // counted among the forms whose end ends the program

    // Sets width and height so that the client area is clientWidth x clientHeight pixels with
    // this style's frame.
    void SetClientSize(int clientWidth, int clientHeight)
    {
        RECT frame{0, 0, clientWidth, clientHeight};
        ::AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
    }
};

class Control;

class Form : public Window, private IMessageFilter {
public:
    Form() = default;
    ~Form() override;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Makes the window (hidden) and runs Form_Load. False when the window cannot be made.
    bool Load(const std::wstring& caption, const FormStyle& style = {});
    // Asks Form_QueryUnload and Form_Unload; true when the form is (or will be) gone.
    bool Unload(int mode = vbFormCode);

    void Show(int showCommand = SW_SHOWNORMAL);
    void Hide();
    // Shows the form modally: the owner (when given) is disabled until the form is hidden or
    // unloaded, and this call returns only then. A WM_QUIT met meanwhile is posted again.
    void ShowModal(HWND owner = nullptr);

    bool Loaded() const { return hWnd() != nullptr && !unloading_; }
    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);

    // Number of forms of this program whose windows exist.
    static int LoadedCount();

    // Screen twips per pixel (1440 twips to the logical inch).
    static int TwipsPerPixelX();
    static int TwipsPerPixelY();
    static int PixelsToTwipsX(int pixels) { return pixels * TwipsPerPixelX(); }
    static int PixelsToTwipsY(int pixels) { return pixels * TwipsPerPixelY(); }
    static int TwipsToPixelsX(int twips) { return twips / TwipsPerPixelX(); }
    static int TwipsToPixelsY(int twips) { return twips / TwipsPerPixelY(); }

    // The form's controls in tab order (creation order unless changed with SetTabIndex).
    const std::vector<Control*>& Controls() const { return controls_; }
    // The control that has (or last had) the focus, or nullptr.
    Control* ActiveControl() const { return activeControl_; }
    // Moves the focus to the next (or previous) control that can take it; false when none can.
    bool SelectNextControl(bool forward);
    // The button that Enter clicks (shown as default) and the one that Escape clicks.
    void SetDefaultButton(Control* control);
    void SetCancelButton(Control* control);
    Control* DefaultButton() const { return defaultButton_; }
    Control* CancelButton() const { return cancelButton_; }

    // The dialog keys of a key message aimed at this form or at a window on it: true when the
    // form used it (the message must then go no further).
    bool HandleDialogKey(HWND target, UINT msg, WPARAM key);

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}
    virtual void Form_Unload(int& /*cancel*/) {}
    // Every message of the window; the default handles closing and passes the rest to
    // DefWindowProcW. Overrides call Form::WindowProc for what they do not handle.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

    void WindowCreated() override;
    void WindowDestroyed() override;

private:
    friend class Control;
    void AddControl(Control* control);
    void RemoveControl(Control* control);
    void ControlFocused(Control* control);
    void MoveInTabOrder(Control* control, int tabIndex);
    void SetControlTip(Control* control, const std::wstring& text);
    bool PreTranslateMessage(MSG& msg) override;

    bool unloading_ = false;
    bool counted_ = false;
    bool keepsProgramRunning_ = true;
    bool modal_ = false;
    std::vector<Control*> controls_;
    Control* activeControl_ = nullptr;
    Control* defaultButton_ = nullptr;
    Control* cancelButton_ = nullptr;
    HWND tipWindow_ = nullptr;  // the controls' ToolTipText; owned by the form's window
};

}  // namespace forms
