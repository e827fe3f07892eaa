/*
 * Numeric-pad keys get fixed names, other keys take the layout's name, and a key with neither
 * falls back to its code.
 */
#include "common/HotKeyName.h"

#include <windows.h>

#include "common/ErrLog.h"

std::wstring HotKeyNameFrom(int virtualKey, const std::wstring& layoutName)
{
    // Only the low 16 bits count, so a code with flags above them, such as 0x10060, still names
    // Num 0.
    const int key = virtualKey & 0xFFFF;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return L"Num " + std::to_wstring(key - VK_NUMPAD0);
    switch (key) {
    case VK_MULTIPLY: return L"Num *";
    case VK_ADD: return L"Num +";
    case VK_SUBTRACT: return L"Num -";
    case VK_DECIMAL: return L"Num Del";
    case VK_DIVIDE: return L"Num /";
    default: break;
    }
    if (!layoutName.empty())
        return layoutName;
    return L"Key " + std::to_wstring(key);
}

std::wstring HotKeyName(int virtualKey)
{
    return HotKeyNameFrom(virtualKey, VirtualKeyName(virtualKey));
}
