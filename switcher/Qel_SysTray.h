#pragma once
// One icon of the owner window in the taskbar's notification area. The shell reports clicks on
// the icon to the owner window as WM_MOUSEMOVE with the mouse message as x coordinate; the
// control listens to the owner's mouse moves and turns those into MouseDown, MouseUp and
// MouseDblClick events (Button 1 left, 2 right).

#include "common/MSubclass.h"

#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>

class Qel_SysTray : private ISubclass {
public:
    using MouseHandler = std::function<void(int Button)>;

    // Scale modes of the owner, as the forms runtime numbers them: the mouse x arrives in it.
    static constexpr int vbTwips = 1;
    static constexpr int vbPixels = 3;

    explicit Qel_SysTray(HWND OwnerForm = nullptr);
    ~Qel_SysTray() override;

    // The owner whose window shows the icon and receives its notifications.
    void SetOwnerForm(HWND OwnerForm) { owner_ = OwnerForm; }
    void SetOwnerScaleMode(int ScaleMode) { scaleMode_ = ScaleMode; }

    void Remove();
    void Modify();
    // True when the shell took the icon. Without an Icon nothing is asked of the shell.
    bool Add();

    // The icon stays owned by the caller and must outlive the shown icon.
    void SetIcon(HICON vData) { icon_ = vData; }
    HICON Icon() const { return icon_; }

    void SetToolTip(const std::wstring& vData) { tip_ = vData + L'\0'; }
    std::wstring ToolTip() const { return tip_.empty() ? std::wstring() : tip_.substr(0, tip_.size() - 1); }

    MouseHandler MouseDown;
    MouseHandler MouseUp;
    MouseHandler MouseDblClick;

    // The mouse message a notification carries: X in the owner's scale, back to pixels and
    // rounded halves to even.
    static int DecodeMessage(double X, int ScaleMode, int TwipsPerPixelX);

    // The owner's MouseMove: X in the owner's scale. Raises the event of a click message;
    // a notification that arrives while an event handler runs is dropped.
    void OwnerForm_MouseMove(int Button, int Shift, double X, double Y);

    // The record as the shell was last given it (tests read it).
    const NOTIFYICONDATAA& Record() const { return record_; }

private:
    void FillRecord();
    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;

    NOTIFYICONDATAA record_{};
    std::wstring tip_;
    HICON icon_ = nullptr;
    HWND owner_ = nullptr;
    HWND listening_ = nullptr;
    int scaleMode_ = vbPixels;
    bool busy_ = false;
    int lastMessage_ = 0;
};
