/*
 * Sets the enabled flag and, once a window is attached, erases and redraws it at once so painting
 * picks the matching slot.
 */
#include "viewers/skinned/SkinnedBehavior.h"

void SkinnedBehavior::SetEnabled(bool TrueForEnabled)
{
    enabled_ = TrueForEnabled;
    if (hWnd_) {
        ::InvalidateRect(hWnd_, nullptr, TRUE);
        ::UpdateWindow(hWnd_);
    }
}
