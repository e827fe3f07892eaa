#pragma once
// The preview's backdrop: a borderless, translucent window of the screen's size behind the
// preview form. Releasing any mouse button on it closes the preview.

#include "forms/Form.h"
#include "forms/PictureBox.h"

#include <windows.h>

class FormBg : public forms::Form {
public:
    // Alpha of the layered window, of 255.
    static constexpr BYTE kAlpha = 80;
    // The backdrop's colour, seen at kAlpha over the screen: it dims what lies behind.
    static constexpr COLORREF kBackColor = RGB(0, 0, 0);

    // Preview: the form hidden together with the backdrop.
    explicit FormBg(forms::Form& Preview) : preview_(Preview) {}

    // Makes the hidden window without a taskbar button and runs Form_Load.
    bool LoadForm();

    // The style of both of the preview's forms: borderless, off the taskbar, covering the screen.
    static forms::FormStyle ScreenStyle();

    // Covers the form; takes no mouse input, so every release reaches the form.
    forms::PictureBox Picture1;

protected:
    void Form_Load() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Form_Resize();
    void Form_MouseUp(int Button);

    forms::Form& preview_;
};
