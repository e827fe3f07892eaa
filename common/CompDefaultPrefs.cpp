/*
 * Keeps one function-local static DefPrefsHandles, built on first call, and forwards font queries
 * to it.
 */
#include "common/CompDefaultPrefs.h"

#include <cstdlib>

#include "common/DefPrefsHandles.h"

DefPrefsHandles& DefaultPrefs()
{
    static DefPrefsHandles prefs;
    return prefs;
}

HFONT GetDefaultFontHandle(int kind)
{
    return DefaultPrefs().GetHandle(kind);
}

int GetDefaultFontHeight(int kind, HDC hDC)
{
    return std::abs(DefaultPrefs().GetHeightInPixel(kind, hDC));
}
