/*
 * Divides 1440 by the screen's logical pixels per inch, with 96 when no screen context or no
 * positive value exists.
 */
#include "common/Twips.h"

#include <windows.h>

namespace {

int LogPixels(int index)
{
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, index) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

int TwipsPerPixelX()
{
    return 1440 / LogPixels(LOGPIXELSX);
}

int TwipsPerPixelY()
{
    return 1440 / LogPixels(LOGPIXELSY);
}
