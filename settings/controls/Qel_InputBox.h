// A text box for any Unicode text: a child window of its own that hosts a Win32 "Edit"
// window, made by Init at run time. The host places the control, sets ReadOnly and Border as
// it wants them, then calls Init. The text box is always one line of the menu font plus 4
// pixels high.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "common/MSubclass.h"
#include "settings/controls/ITranslateAccelerator.h"
#include "settings/controls/InputBehavior.h"
#include "settings/controls/InputMethods.h"
#include "settings/controls/InputView.h"
#include "settings/controls/mIOLEInPlaceActiveObject.h"

class Qel_InputBox : public ISubclass, public ITranslateAccelerator {
public:
    Qel_InputBox();
    ~Qel_InputBox() override;

    InputView View;
    InputBehavior Behavior;
    InputMethods Methods;

    // Places the control window (pixels, in the parent's client area), still without its edit
    // window. False when the window cannot be made.
    bool Create(HWND parent, int left, int top, int width, int height);

    // Makes the edit window; a second call replaces it with a fresh, empty one. A failure
    // leaves the control an empty window of its size.
    void Init();

    HWND hWnd() const { return controlWindow_; }
    HWND EditWindow() const { return editWindow_; }

    // The extender's placement, in the parent's pixels.
    void Move(int left, int top, int width, int height);
    RECT Bounds() const;
    void SetVisible(bool visible);

    // Raised after the edit window has acted on the key. KeyDown and KeyUp leave out Enter,
    // which raises KeyEnter on its press.
    std::function<void(std::int16_t KeyCode, std::int16_t Shift)> KeyDown;
    std::function<void(std::int16_t KeyAscii)> KeyPress;
    std::function<void(std::int16_t KeyCode, std::int16_t Shift)> KeyUp;
    std::function<void()> KeyEnter;

    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;
    int TranslateAccel(MSG& lpMsg) override;

private:
    void AttachEditMessages();
    void DetachEditMessages();
    void DestroyEditWindow();
    void UserControl_Resize();

    IPAOHookRecord hookRecord_;
    HWND controlWindow_ = nullptr;
    HWND editWindow_ = nullptr;
};

// 1 Shift, 2 Ctrl, 4 Alt, as the keys are down now.
std::int16_t GetShiftState();
// 1 left, 2 right, 4 middle mouse button, as they are down now.
std::int16_t GetMouseButtons();
