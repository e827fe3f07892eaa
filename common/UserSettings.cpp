/*
 * Keeps one process-wide copy of the system font descriptions, loaded on first use and reloaded
 * while incomplete, and turns a chosen one into a StdFont.
 */
#include "common/UserSettings.h"

#include <cmath>
#include <cstring>

#include "common/AnsiText.h"
#include "common/DefPrefsHandles.h"

namespace {

SystemFontDescriptions g_fonts;
bool g_loaded = false;

} // namespace

bool LoadNonClientMetrics()
{
    g_fonts.Read();
    // Both reads must succeed; until then every GetSystemFont call reads again.
    g_loaded = g_fonts.metricsRead && g_fonts.iconTitleRead;
    return g_loaded;
}

std::optional<StdFont> GetSystemFont(HDC hDC, int kind)
{
    if (!g_loaded)
        LoadNonClientMetrics();
    if (kind < 1 || kind > 6)
        return std::nullopt;
    StdFont font;
    LogFontToStdFont(hDC, g_fonts.Get(kind), font);
    return font;
}

void LogFontToStdFont(HDC hDC, const LOGFONTA& description, StdFont& font)
{
    const size_t nameLen = strnlen(description.lfFaceName, LF_FACESIZE);
    font.Name = AnsiToWide(std::string_view(description.lfFaceName, nameLen));
    // A positive height is taken as the size unchanged; zero or negative is converted from pixels.
    if (description.lfHeight >= 1) {
        font.Size = description.lfHeight;
    } else {
        int dpi = ::GetDeviceCaps(hDC, LOGPIXELSY);
        if (dpi <= 0) {
            // A context without a resolution (or none at all) takes the screen's.
            HDC screen = ::GetDC(nullptr);
            dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
            ::ReleaseDC(nullptr, screen);
        }
        // lfHeight -16 at 96 dpi gives 72 / 96 * 16 = 12 points; a resolution still not positive
        // gives 0.
        font.Size = dpi > 0 ? std::fabs(72.0 / dpi * description.lfHeight) : 0.0;
    }
    font.Charset = description.lfCharSet;
    font.Italic = description.lfItalic != 0;
    font.Underline = description.lfUnderline != 0;
    font.Strikethrough = description.lfStrikeOut != 0;
    // Weight 400 stays normal; 401 and up is bold.
    font.Bold = description.lfWeight >= 401;
}
