#include "switcher/Qel_SysTray.h"

#include "common/AnsiText.h"
#include "forms/Conversion.h"
#include "forms/Form.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

Qel_SysTray::Qel_SysTray(HWND OwnerForm) : owner_(OwnerForm) {}

Qel_SysTray::~Qel_SysTray()
{
    Remove();
    if (listening_)
        UnhookMessage(this, listening_, WM_MOUSEMOVE);
}

void Qel_SysTray::FillRecord()
{
    NOTIFYICONDATAA record{};
    // The first form of the record, at the platform's own size.
    record.cbSize = NOTIFYICONDATAA_V1_SIZE;
    record.hWnd = owner_;
    record.uID = 1;
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = WM_MOUSEMOVE;
    record.hIcon = icon_;
    // The text, its NUL, then blanks; a longer text fills the field without its NUL.
    const std::string tip = WideToAnsi(tip_);
    std::memset(record.szTip, ' ', sizeof record.szTip);
    std::memcpy(record.szTip, tip.data(), std::min(tip.size(), sizeof record.szTip));
    record_ = record;
}

bool Qel_SysTray::Add()
{
    if (owner_ && listening_ != owner_) {
        if (listening_)
            UnhookMessage(this, listening_, WM_MOUSEMOVE);
        listening_ = nullptr;
        try {
            HookMessage(this, owner_, WM_MOUSEMOVE);
            listening_ = owner_;
        } catch (...) {
            // Without the hook the icon still shows; it just reports no clicks.
        }
    }
    if (!icon_)
        return false;
    FillRecord();
    return Shell_NotifyIconA(NIM_ADD, &record_) != FALSE;
}

void Qel_SysTray::Modify()
{
    if (!icon_)
        return;
    FillRecord();
    Shell_NotifyIconA(NIM_MODIFY, &record_);
}

void Qel_SysTray::Remove()
{
    // A record never filled has no window; the shell refuses it.
    Shell_NotifyIconA(NIM_DELETE, &record_);
}

int Qel_SysTray::DecodeMessage(double X, int ScaleMode, int TwipsPerPixelX)
{
    double pixels = X;
    if (ScaleMode == vbTwips && TwipsPerPixelX > 0)
        pixels = X / TwipsPerPixelX;
    std::int32_t message = 0;
    Conversion::CLng(pixels, message);
    return message;
}

void Qel_SysTray::OwnerForm_MouseMove(int /*Button*/, int /*Shift*/, double X, double /*Y*/)
{
    lastMessage_ = DecodeMessage(X, scaleMode_, forms::Form::TwipsPerPixelX());
    if (busy_)
        return;
    busy_ = true;
    const MouseHandler* handler = nullptr;
    int button = 0;
    switch (lastMessage_) {
    case WM_LBUTTONDOWN: handler = &MouseDown; button = 1; break;
    case WM_RBUTTONDOWN: handler = &MouseDown; button = 2; break;
    case WM_LBUTTONUP: handler = &MouseUp; button = 1; break;
    case WM_RBUTTONUP: handler = &MouseUp; button = 2; break;
    case WM_LBUTTONDBLCLK: handler = &MouseDblClick; button = 1; break;
    case WM_RBUTTONDBLCLK: handler = &MouseDblClick; button = 2; break;
    default: break;
    }
    try {
        if (handler && *handler)
            (*handler)(button);
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
}

int Qel_SysTray::MsgResponse(UINT& /*CurrentMessage*/)
{
    // The owner's own handling of the move runs after the control has looked at it.
    return kResponseAfter;
}

LRESULT Qel_SysTray::WindowProc(HWND /*hWnd*/, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    if (iMsg != WM_MOUSEMOVE)
        return 0;
    int button = 0;
    if (wParam & MK_LBUTTON)
        button |= 1;
    if (wParam & MK_RBUTTON)
        button |= 2;
    if (wParam & MK_MBUTTON)
        button |= 4;
    int shift = 0;
    if (wParam & MK_SHIFT)
        shift |= 1;
    if (wParam & MK_CONTROL)
        shift |= 2;
    // The runtime hands the owner its mouse position in the owner's scale.
    double x = GET_X_LPARAM(lParam);
    double y = GET_Y_LPARAM(lParam);
    if (scaleMode_ == vbTwips) {
        x *= forms::Form::TwipsPerPixelX();
        y *= forms::Form::TwipsPerPixelY();
    }
    OwnerForm_MouseMove(button, shift, x, y);
    return 0;
}
