// cAlphaImage: text onto the image. GDI draws the text into a picture of its own; that picture
// gets premultiplied alpha (the glyph coverage when there is no background) and is rendered.
#include "imaging/core/cAlphaImage.h"

#include "common/Rounding.h"
#include "common/Twips.h"
#include "imaging/core/modParsers.h"

#include <ocidl.h>
#include <olectl.h>

#include <cmath>
#include <cstring>

namespace {

// This deleter lets fonts created here be freed on every return path, including after RenderText.
struct FontDelete {
    void operator()(HFONT f) const { DeleteObject(f); }
};
using FontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDelete>;

// Only the pair CR LF splits lines; a lone CR or LF stays inside its line. "a\r\nb" gives
// {"a","b"}, "a\r\n" gives {"a",""}, and an empty text gives one empty line.
std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        // The scan skips both characters of the separator before looking for the next one.
        start = end + 2;
    }
}

} // namespace

// The IFont's properties are turned into a GDI font, which is drawn through RenderText and deleted
// afterwards.
bool cAlphaImage::DrawText_stdFont(IFont* theFont, const std::wstring& theText, int Alignment,
                                   int destX, int destY, int destWidth, int destHeight,
                                   COLORREF ForeColor, int32_t BackColor, int Opacity,
                                   int grayScale, float Angle, bool CenterOnDestXY)
{
    if (!theFont)
        return false;
    CY size{};
    SHORT weight = 0, charset = 0;
    BOOL italic = FALSE, underline = FALSE, strike = FALSE;
    BSTR name = nullptr;
    // Only a failed size read aborts. Other getters that fail leave their zero, FALSE or null
    // defaults in the font.
    if (FAILED(theFont->get_Size(&size)))
        return false;
    theFont->get_Weight(&weight);
    theFont->get_Italic(&italic);
    theFont->get_Underline(&underline);
    theFont->get_Strikethrough(&strike);
    theFont->get_Charset(&charset);
    theFont->get_Name(&name);

    // Height in pixels: -(points * 20 \ twips per pixel), the twips rounded half to even first.
    const double n = RoundHalfEven(static_cast<double>(size.int64) / 10000.0 * 20.0);
    LOGFONTA font{};
    font.lfHeight = -static_cast<LONG>(std::trunc(n / TwipsPerPixelX()));
    font.lfWeight = weight;
    font.lfItalic = italic ? 1 : 0;
    font.lfUnderline = underline ? 1 : 0;
    font.lfStrikeOut = strike ? 1 : 0;
    font.lfCharSet = static_cast<BYTE>(charset);
    font.lfQuality = 6;
    // The face buffer starts as spaces. The memcpy below overwrites only the name and its
    // terminator.
    std::memset(font.lfFaceName, ' ', sizeof(font.lfFaceName));
    char face[LF_FACESIZE + 1] = {};
    if (name) {
        // The name is converted to the ANSI code page into at most LF_FACESIZE bytes, and the BSTR
        // is freed right away.
        WideCharToMultiByte(CP_ACP, 0, name, -1, face, LF_FACESIZE, nullptr, nullptr);
        SysFreeString(name);
    }
    face[LF_FACESIZE - 1] = 0;  // the name is cut, but always terminated
    // The copy is at most LF_FACESIZE bytes including the terminator, so it stays inside
    // lfFaceName.
    std::memcpy(font.lfFaceName, face, std::strlen(face) + 1);

    // FontPtr deletes the font after RenderText returns, whatever its result.
    FontPtr created(CreateFontIndirectA(&font));
    if (!created)
        return false;
    return RenderText(created.get(), theText, Alignment, destX, destY, destWidth, destHeight,
                      ForeColor, BackColor, Opacity, grayScale, Angle, CenterOnDestXY);
}

// The caller's font handle is never deleted. When needed, only an upright copy is created and
// freed here.
bool cAlphaImage::DrawText_hFont(HFONT theFontHandle, const std::wstring& theText, int Alignment,
                                 int destX, int destY, int destWidth, int destHeight,
                                 COLORREF ForeColor, int32_t BackColor, int Opacity,
                                 int grayScale, float Angle, bool CenterOnDestXY)
{
    if (!theFontHandle)
        return false;
    // Turning is Angle's work, never the font's.
    FontPtr upright;
    LOGFONTA font{};
    // Only a complete LOGFONTA read counts. Otherwise the handle is used as it stands.
    if (GetObjectA(theFontHandle, sizeof(font), &font) == sizeof(font) &&
        (font.lfEscapement != 0 || font.lfOrientation != 0)) {
        font.lfEscapement = 0;
        font.lfOrientation = 0;
        // If the copy cannot be created, `upright` stays empty and the original font is used with
        // its own turn.
        upright.reset(CreateFontIndirectA(&font));
    }
    return RenderText(upright ? upright.get() : theFontHandle, theText, Alignment, destX, destY,
                      destWidth, destHeight, ForeColor, BackColor, Opacity, grayScale, Angle,
                      CenterOnDestXY);
}

// The text is drawn into a separate picture sized to the text, which is then blended into this
// image, or becomes this image when it is empty.
bool cAlphaImage::RenderText(HFONT hFont, const std::wstring& theText, int Alignment, int destX,
                             int destY, int destWidth, int destHeight, COLORREF ForeColor,
                             int32_t BackColor, int Opacity, int grayScale, float Angle,
                             bool CenterOnDestXY)
{
    // Empty text fails before any GDI object is made.
    if (!hFont || theText.empty())
        return false;

    // Measure every line with the font.
    const std::vector<std::wstring> lines = SplitLines(theText);
    // The picture width is the widest line plus the font's overhang, so the last glyph of a
    // slanted or bold line is not cut.
    int widest = 0, tallest = 0, overhang = 0;
    {
        // A memory DC compatible with the screen is enough for measuring, so the screen DC is
        // released at once.
        HDC screen = GetDC(nullptr);
        HDC measure = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        if (!measure)
            return false;
        HGDIOBJ previousFont = SelectObject(measure, hFont);
        for (const std::wstring& line : lines) {
            SIZE extent{};
            GetTextExtentPoint32W(measure, line.c_str(), static_cast<int>(line.size()), &extent);
            if (extent.cx > widest)
                widest = extent.cx;
            if (extent.cy > tallest)
                tallest = extent.cy;
        }
        TEXTMETRICA metrics{};
        if (GetTextMetricsA(measure, &metrics)) {
            overhang = metrics.tmOverhang;
            // When no line extent gave a height, the font's cell height is used as the line
            // height.
            if (tallest == 0)
                tallest = metrics.tmHeight;
        }
        SelectObject(measure, previousFont);
        DeleteDC(measure);
    }

    // The text picture draws with this image's engines, so the same switches hold for it.
    cAlphaImage picture;
    picture.SetGDIplusEnabled(isGDIplusEnabled());
    picture.SetAlphaBlendFriendly(isAlphaBlendFriendly());
    picture.SetHighQualityInterpolation(highQualityFlag_);
    picture.SetGdiToken(hostToken_);
    // The height is computed in 64 bits so that many tall lines are rejected instead of wrapping
    // to a small or negative int.
    const int64_t pictureHeight = static_cast<int64_t>(lines.size()) * tallest;
    if (pictureHeight > INT_MAX ||
        !picture.InitializeDIB(widest + overhang, static_cast<int>(pictureHeight)))
        return false;

    // true selects the picture's bitmap into a DC for GDI drawing; the call with false below
    // releases it.
    HDC dc = picture.LoadDIBinDC(true);
    if (!dc)
        return false;
    // A negative BackColor means no background: the text then gets its alpha from the glyph
    // coverage.
    const bool withBackground = BackColor >= 0;
    if (withBackground) {
        RECT all{0, 0, picture.Width() + 1, picture.Height() + 1};
        if (HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(BackColor))) {
            FillRect(dc, &all, brush);
            DeleteObject(brush);
        }
        SetTextColor(dc, ForeColor);
    } else {
        // Drawing white on black makes each pixel's channels equal to how much of it the glyphs
        // cover.
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, RGB(0, 0, 0));
    }
    HGDIOBJ previousFont = SelectObject(dc, hFont);
    // With TRANSPARENT mode only the glyphs are painted and the fill or black ground stays
    // untouched.
    SetBkMode(dc, TRANSPARENT);
    int x = 0;
    // TA_CENTER includes the TA_RIGHT bit, so the centre test must come before the right test. The
    // anchor x is then half the widest line, or the widest line.
    if ((Alignment & TA_CENTER) == TA_CENTER)
        x = widest / 2;
    else if (Alignment & TA_RIGHT)
        x = widest;
    const UINT previousAlign = SetTextAlign(dc, static_cast<UINT>(Alignment));
    for (size_t i = 0; i < lines.size(); ++i)
        TextOutW(dc, x, static_cast<int>(i) * tallest, lines[i].c_str(),
                 static_cast<int>(lines[i].size()));
    SetTextAlign(dc, previousAlign);
    SelectObject(dc, previousFont);
    picture.LoadDIBinDC(false);
    // GDI may batch drawing, so it is flushed before the pixels are read directly.
    GdiFlush();

    // Alpha: opaque over a background, else the coverage (drawn white on black) becomes alpha.
    uint8_t* bits = picture.BitsPointer();
    const size_t pixels = static_cast<size_t>(picture.Width()) * picture.Height();
    if (withBackground) {
        for (size_t i = 0; i < pixels; ++i)
            bits[i * 4 + 3] = 255;
        picture.SetImageType(srcBitmap);
        picture.SetAlpha(alphaOpaque);
    } else {
        // COLORREF keeps red in the low byte, while DIB pixels are stored blue, green, red, alpha.
        const int r = ForeColor & 255, g = (ForeColor >> 8) & 255, b = (ForeColor >> 16) & 255;
        bool partial = false;
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* p = bits + i * 4;
            // The blue byte serves as the coverage, since all channels are equal after
            // white-on-black drawing.
            const int c = p[0];
            if (c == 255) {
                p[0] = static_cast<uint8_t>(b);
                p[1] = static_cast<uint8_t>(g);
                p[2] = static_cast<uint8_t>(r);
                p[3] = 255;
            } else if (c == 0) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else {
                // This premultiplies the colour by the coverage. For example, c 128 with pure red
                // gives red 255 × 128 / 255 = 128, green and blue 0, and alpha 128.
                p[0] = static_cast<uint8_t>(b * c / 255);
                p[1] = static_cast<uint8_t>(g * c / 255);
                p[2] = static_cast<uint8_t>(r * c / 255);
                p[3] = static_cast<uint8_t>(c);
                partial = true;
            }
        }
        picture.SetImageType(srcBitmapPremultiplied);
        // The alpha kind is partial only when some pixel had coverage between 0 and 255. Otherwise
        // it is binary.
        picture.SetAlpha(partial ? alphaPartial : alphaBinary);
    }

    // With no image yet, the text picture becomes this image and the destination arguments are not
    // used.
    if (!dibHandle_) {
        SwapDIBs(&picture);
        return true;
    }
    keptGDIplus_.reset();
    // Drawn straight into this image's pixels, so its alpha is blended too and the text reaches
    // the picture even while the own DC holds another bitmap.
    return picture.Render(nullptr, destX, destY, destWidth, destHeight, 0, 0, 0, 0, Opacity, true,
                          true, this, grayScale, 0, Angle, CenterOnDestXY);
}
