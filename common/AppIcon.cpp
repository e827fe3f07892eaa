/*
 * Loads the program's named icon at the system's big and small icon sizes and sends each to the
 * window, and optionally also to the last window of its owner chain.
 */
#include "common/AppIcon.h"

#include "common/AnsiText.h"

namespace {

// LR_SHARED takes the icon from the executable's module; a missing resource gives a null handle,
// which is still sent.
HICON LoadAppIcon(const std::string& name, int cxMetric, int cyMetric)
{
    return static_cast<HICON>(::LoadImageA(::GetModuleHandleW(nullptr), name.c_str(), IMAGE_ICON,
                                           ::GetSystemMetrics(cxMetric), ::GetSystemMetrics(cyMetric),
                                           LR_SHARED));
}

} // namespace

void SetIcon(HWND window, const std::wstring& iconName, bool alsoOnOwner)
{
    HWND topOwner = window;
    if (alsoOnOwner) {
        // Follows GW_OWNER until a window has no owner; a window without an owner stays its own
        // topOwner.
        while (HWND owner = ::GetWindow(topOwner, GW_OWNER))
            topOwner = owner;
    }
    const std::string name = WideToAnsi(iconName);

    // Shared icons belong to the system's cache and are never destroyed here.
    HICON big = LoadAppIcon(name, SM_CXICON, SM_CYICON);
    if (alsoOnOwner)
        ::SendMessageW(topOwner, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));

    HICON smallIcon = LoadAppIcon(name, SM_CXSMICON, SM_CYSMICON);
    if (alsoOnOwner)
        ::SendMessageW(topOwner, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}
