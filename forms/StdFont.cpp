/*
 * Converts between the point-size font description and GDI's LOGFONTW, scaling by a device's
 * vertical pixels per inch. A resolution of 0 or less means the screen's, which is read anew on
 * each call.
 */
#include "forms/StdFont.h"

#include "forms/Conversion.h"

#include <cmath>
#include <cwchar>

namespace forms {

namespace {

int ScreenLogPixelsY()
{
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    // Falls back to 96 when no screen DC is available or it reports no positive value.
    return dpi > 0 ? dpi : 96;
}

}  // namespace

UniqueFont StdFont::CreateHandle(int logPixelsY) const
{
    const int dpi = logPixelsY > 0 ? logPixelsY : ScreenLogPixelsY();
    LOGFONTW lf{};
    // A negative height asks for the character height, which is what a point size means.
    lf.lfHeight = -static_cast<LONG>(Conversion::RoundHalfEven(Size * dpi / 72.0));
    lf.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = Italic;
    lf.lfUnderline = Underline;
    lf.lfStrikeOut = Strikethrough;
    lf.lfCharSet = static_cast<BYTE>(Charset);
    // Copies at most LF_FACESIZE - 1 characters into the zeroed array, so the last slot stays the
    // terminator and a longer name is cut.
    wcsncpy(lf.lfFaceName, Name.c_str(), LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&lf));
}

StdFont StdFont::FromLogFont(const LOGFONTW& font, int logPixelsY)
{
    const int dpi = logPixelsY > 0 ? logPixelsY : ScreenLogPixelsY();
    StdFont f;
    f.Name = font.lfFaceName;
    // The absolute value is taken, so a positive cell height is read as if it were a character
    // height.
    f.Size = std::abs(font.lfHeight) * 72.0 / dpi;
    f.Bold = font.lfWeight >= FW_BOLD;
    f.Italic = font.lfItalic != 0;
    f.Underline = font.lfUnderline != 0;
    f.Strikethrough = font.lfStrikeOut != 0;
    f.Charset = font.lfCharSet;
    return f;
}

}  // namespace forms
