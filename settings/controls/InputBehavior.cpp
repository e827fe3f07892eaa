/*
 * Keeps the read-only flag until the edit window exists, then sets and reads the window's style.
 */
#include "settings/controls/InputBehavior.h"

#include "common/user32.h"

void InputBehavior::SetReadOnly(bool TrueForReadOnly)
{
    readOnly_ = TrueForReadOnly;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETREADONLY, TrueForReadOnly ? 1 : 0, 0);
}

bool InputBehavior::ReadOnly() const
{
    // Once the window is attached, its style answers rather than the stored flag.
    if (hWnd_)
        return (GetWindowStyle(hWnd_) & ES_READONLY) != 0;
    return readOnly_;
}
