/*
 * Setters store each value in the object and, once a window handle has been set, also pass it to
 * the window; before that, only the fields change.
 */
#include "viewers/richedit/RichEditBehavior.h"

#include <richedit.h>

#include "common/user32.h"

void RichEditBehavior::SetEnabled(bool TrueForEnabled)
{
    enabled_ = TrueForEnabled;
    if (hWnd_)
        ::EnableWindow(hWnd_, TrueForEnabled ? TRUE : FALSE);
}

void RichEditBehavior::SetWantEvents(bool FalseForNoEvents)
{
    // Acts only on a real change. Switching off saves the mask that EM_SETEVENTMASK returns and
    // sets it to 0; switching on puts the saved mask back. So a repeated False cannot overwrite
    // the saved mask with 0.
    if (FalseForNoEvents != wantEvents_ && hWnd_) {
        if (!FalseForNoEvents)
            savedEventMask_ = SendWindowMessage(hWnd_, EM_SETEVENTMASK, 0, 0);
        else
            SendWindowMessage(hWnd_, EM_SETEVENTMASK, 0, savedEventMask_);
    }
    wantEvents_ = FalseForNoEvents;
}

void RichEditBehavior::SetReadOnly(bool TrueForReadOnly)
{
    readOnly_ = TrueForReadOnly;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETREADONLY, TrueForReadOnly ? 1 : 0, 0);
}

bool RichEditBehavior::ReadOnly() const
{
    if (hWnd_)
        return (GetWindowStyle(hWnd_) & ES_READONLY) != 0;
    return readOnly_;
}

void RichEditBehavior::SetRedraw(bool TrueForRedraw)
{
    if (TrueForRedraw != redraw_ && hWnd_) {
        SendWindowMessage(hWnd_, WM_SETREDRAW, TrueForRedraw ? 1 : 0, 0);
        if (TrueForRedraw) {
            ::InvalidateRect(hWnd_, nullptr, TRUE);
            ::UpdateWindow(hWnd_);
        }
    }
    redraw_ = TrueForRedraw;
}
