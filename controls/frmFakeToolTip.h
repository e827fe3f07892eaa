#pragma once
// A borderless, top-most speech balloon: a rounded rectangle with a small pointer on its upper
// edge. It shows one text with the pointer's apex at a screen point, never takes the activation,
// and hides whenever its owner window moves or is deactivated.

#include "common/Handles.h"
#include "common/MSubclass.h"
#include "forms/Form.h"

#include <windows.h>

#include <string>

class frmFakeToolTip : public forms::Form, public ISubclass {
public:
    frmFakeToolTip() = default;

    // The program's one balloon, loaded on its first use.
    static frmFakeToolTip& DefaultInstance();

    // Shows the balloon with its apex at (TipX, TipY), screen pixels, without activating it.
    void ShowTip(int TipX, int TipY);
    // Makes OwnerHWnd the window the balloon follows: its WM_MOVE and WM_ACTIVATE are hooked.
    // Raises the hook errors of HookMessage.
    void SubClsOwner(HWND OwnerHWnd);
    // Sets the text and reshapes the balloon around it. Only the width follows the text.
    void TextSet(const std::wstring& Text);
    // False from the owner's last deactivation until it is activated again.
    bool OwnerWindowActive() const { return ownerWindowActive_; }

    // What a click on the balloon does: with no window (the default) it hides the balloon;
    // with a window, that window gets the keyboard focus instead.
    void SetClickFocusWindow(HWND hWnd) { clickFocusWindow_ = hWnd; }

    bool Visible() const { return hWnd() && IsWindowVisible(hWnd()); }
    const std::wstring& Text() const { return text_; }

    // Loads the form when it is not loaded yet; every public member above does so itself.
    void EnsureLoaded();

    static constexpr COLORREF kBackColor = 0x00C0C0FF;
    static constexpr COLORREF kFrameColor = 0x008080FF;

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;

private:
    void Form_MouseDown();
    void Form_Paint(HDC hDC);
    LRESULT ISubclass_WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam);

    POINT triangle_[3]{};
    HRGN windowRgn_ = nullptr;  // handed to the window, which owns it
    UniqueRegion frameRgn_;     // the same shape, for painting the outline
    UniqueBrush frameBrush_;
    int pointerHeight_ = 8;     // also the top of the rounded rectangle
    int pointerLeft_ = 26;
    std::wstring text_;
    int margin_ = 8;
    RECT textRect_{};
    HWND owner_ = nullptr;
    bool ownerWindowActive_ = false;
    HFONT font_ = nullptr;      // the shared menu font, never deleted here
    HWND clickFocusWindow_ = nullptr;
};
