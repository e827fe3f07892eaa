#include "settings/controls/InputMethods.h"

#include "common/user32.h"

std::wstring InputMethods::TextGet() const
{
    if (!hWnd_)
        return {};
    const LRESULT n = SendWindowMessage(hWnd_, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0)
        return {};
    // The stored names carry the terminator, as the registry layout always had them.
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendWindowMessage(hWnd_, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data()));
    return text;
}

void InputMethods::TextSet(const std::wstring& NewContent)
{
    if (hWnd_)
        SendWindowMessage(hWnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(NewContent.c_str()));
}
