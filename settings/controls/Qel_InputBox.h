// A text box for any Unicode text: a user control that hosts a Win32 "Edit" window, made by
// Init at run time. The form places the control (Create), sets ReadOnly and Border as it
// wants them, then calls Init. The text box is always one line of the menu font plus 4 pixels
// high.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "common/MSubclass.h"
#include "forms/Control.h"
#include "settings/controls/ITranslateAccelerator.h"
#include "settings/controls/InputBehavior.h"
#include "settings/controls/InputMethods.h"
#include "settings/controls/InputView.h"
#include "settings/controls/mIOLEInPlaceActiveObject.h"

class Qel_InputBox : public forms::Control, public ISubclass, public ITranslateAccelerator {
public:
    Qel_InputBox();
    ~Qel_InputBox() override;

    InputView View;
    InputBehavior Behavior;
    InputMethods Methods;

    // Makes the edit window; a second call replaces it with a fresh, empty one. A failure
    // leaves the control an empty window of its size.
    void Init();

    HWND EditWindow() const { return editWindow_; }

    // The place in the container, in its pixels.
    RECT Bounds() const;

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

protected:
    void UserControl_Resize() override;

private:
    IPAOHookRecord hookRecord_;
    HWND controlWindow_ = nullptr;
    HWND editWindow_ = nullptr;
};

// 1 Shift, 2 Ctrl, 4 Alt, as the keys are down now.
std::int16_t GetShiftState();
// 1 left, 2 right, 4 middle mouse button, as they are down now.
std::int16_t GetMouseButtons();
