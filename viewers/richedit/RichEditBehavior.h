// How a rich-edit control reacts: Enter, enabling, notifications, read-only and redrawing.
// Before the window exists the values are only stored.
#pragma once

#include <windows.h>

class RichEditBehavior {
public:
    bool ConsumeEnter() const { return consumeEnter_; }
    void SetConsumeEnter(bool TrueToNotInsert) { consumeEnter_ = TrueToNotInsert; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool TrueForEnabled);
    // False silences every notification; True brings back the mask the window had.
    void SetWantEvents(bool FalseForNoEvents);
    bool WantEvents() const { return wantEvents_; }
    void SetReadOnly(bool TrueForReadOnly);
    // The window's own state once it exists.
    bool ReadOnly() const;
    bool Redraw() const { return redraw_; }
    void SetRedraw(bool TrueForRedraw);

private:
    friend class Qel_RichEdit;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }

    HWND hWnd_ = nullptr;
    LRESULT savedEventMask_ = 0;
    bool consumeEnter_ = false;
    bool enabled_ = true;
    bool wantEvents_ = true;
    bool readOnly_ = false;
    bool redraw_ = true;
};
