/*
 * Each setter either records its value in a member for later use or, once SetHwnd has attached a
 * window, pushes it to the control with a rich-edit message or a style rewrite. Style and
 * extended-style changes end in ChangeFrame, so the window redraws its frame without moving or
 * resizing. Some setters keep the new value only when the window accepted it, and others record it
 * first whatever the result. FontToCharFormat builds the CHARFORMAT2W that SetDefaultFont sends.
 */
#include "viewers/richedit/RichEditView.h"

#include <richedit.h>

#include <cmath>
#include <cwchar>

#include "common/user32.h"
#include "controls/StyleButtonDraw.h"

namespace {

// SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOOWNERZORDER
constexpr UINT kFrameChanged = 0x237;

}  // namespace

void FontToCharFormat(const StdFont& font, CHARFORMAT2W& format)
{
    // Zeroing first leaves every field outside the mask, such as colour and charset, at 0.
    format = {};
    format.cbSize = sizeof format;
    format.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_FACE;
    format.dwEffects = (font.Bold ? CFE_BOLD : 0) | (font.Italic ? CFE_ITALIC : 0) |
                       (font.Strikethrough ? CFE_STRIKEOUT : 0) | (font.Underline ? CFE_UNDERLINE : 0);
    // Points to twips: Size 9.5 gives 190, and Size 12 gives 240.
    format.yHeight = static_cast<LONG>(std::nearbyint(font.Size * 20.0));
    // wcsncpy stops at 31 characters and adds no terminator when the name is that long, so the
    // last slot is set by hand.
    std::wcsncpy(format.szFaceName, font.Name.c_str(), LF_FACESIZE - 1);
    format.szFaceName[LF_FACESIZE - 1] = L'\0';
}

void RichEditView::ChangeFrame()
{
    ::SetWindowPos(hWnd_, nullptr, 0, 0, 0, 0, kFrameChanged);
}

bool RichEditView::SetStyleBit(LONG bit, bool on)
{
    // The style is built from the current bits and read back after the frame change. The result is
    // true only when the window kept exactly that value, so a refused style reports false and the
    // caller keeps its old flag.
    const LONG style = on ? (GetWindowStyle(hWnd_) | bit) : (GetWindowStyle(hWnd_) & ~bit);
    ::SetWindowLongW(hWnd_, GWL_STYLE, style);
    ChangeFrame();
    return GetWindowStyle(hWnd_) == style;
}

void RichEditView::SetWordWrap(bool TrueForWrap)
{
    if (!hWnd_) {
        wordWrap_ = TrueForWrap;
        return;
    }
    // lParam 0 wraps at the window width and 1 turns wrapping off. A zero reply means failure and
    // leaves wordWrap_ unchanged.
    if (SendWindowMessage(hWnd_, EM_SETTARGETDEVICE, 0, TrueForWrap ? 0 : 1) != 0)
        wordWrap_ = TrueForWrap;
}

void RichEditView::SetAlwaysShowScrollBars(bool TrueForAlwaysShow)
{
    if (!hWnd_)
        alwaysShowScrollBars_ = TrueForAlwaysShow;
}

void RichEditView::SetAutoURLDetect(bool bState)
{
    // EM_AUTOURLDETECT answers 0 on success, so the flag is kept only when there is no window yet
    // or the window took it.
    if (!hWnd_ || SendWindowMessage(hWnd_, EM_AUTOURLDETECT, bState ? 1 : 0, 0) == 0)
        autoURLDetect_ = bState;
}

void RichEditView::SetBgColor(COLORREF oColor)
{
    if (!hWnd_) {
        bgColor_ = oColor;
        return;
    }
    // Once a window exists, the translated colour goes straight to the control and bgColor_ is
    // left as it was.
    SendWindowMessage(hWnd_, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(StyleButtonDraw::TranslateColor(oColor)));
}

void RichEditView::SetBorder(bool bState)
{
    border_ = bState;
    if (!hWnd_)
        return;
    const LONG style = GetWindowStyle(hWnd_);
    ::SetWindowLongW(hWnd_, GWL_STYLE, bState ? (style | ES_SUNKEN) : (style & ~ES_SUNKEN));
    const LONG ex = GetWindowExStyle(hWnd_);
    SetWindowExStyle(hWnd_, bState ? (ex | WS_EX_CLIENTEDGE) : (ex & ~WS_EX_CLIENTEDGE));
    ChangeFrame();
}

void RichEditView::SetSingleLine(bool bState)
{
    if (!hWnd_)
        singleLine_ = bState;
}

void RichEditView::SetHideSelectionWhenWindowInactive(bool bState)
{
    if (!hWnd_)
        hideSelection_ = bState;
}

long RichEditView::MaxLength() const
{
    // The live limit is returned instead of maxLength_, so after SetMaxLength(-1) this reports
    // kUnlimitedText, not -1.
    if (hWnd_)
        return static_cast<long>(SendWindowMessage(hWnd_, EM_GETLIMITTEXT, 0, 0));
    return maxLength_;
}

void RichEditView::SetMaxLength(long MinusOneForUnlimited)
{
    maxLength_ = MinusOneForUnlimited;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_EXLIMITTEXT, 0, MinusOneForUnlimited < 0 ? kUnlimitedText : MinusOneForUnlimited);
}

void RichEditView::SetShowVScroll(bool TrueToShow)
{
    // With a window, the flag is stored only when SetStyleBit reports that the style took effect.
    if (!hWnd_ || SetStyleBit(WS_VSCROLL, TrueToShow))
        showVScroll_ = TrueToShow;
}

void RichEditView::SetShowHScroll(bool TrueToShow)
{
    if (!hWnd_ || SetStyleBit(WS_HSCROLL, TrueToShow))
        showHScroll_ = TrueToShow;
}

void RichEditView::SetPlainText(bool TrueForPlainText)
{
    plainText_ = TrueForPlainText;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETTEXTMODE, TrueForPlainText ? 41 : 42, 0);
}

void RichEditView::SetRightToLeft(bool TrueForRTL)
{
    rightToLeft_ = TrueForRTL;
    if (!hWnd_)
        return;
    const LONG ex = GetWindowExStyle(hWnd_);
    SetWindowExStyle(hWnd_, TrueForRTL ? (ex | WS_EX_LAYOUTRTL) : (ex & ~WS_EX_LAYOUTRTL));
    ChangeFrame();
}

void RichEditView::SetDefaultFont(const StdFont& NewFont)
{
    defaultFont_ = NewFont;
    if (!hWnd_)
        return;
    CHARFORMAT2W format;
    FontToCharFormat(NewFont, format);
    // FontToCharFormat leaves the charset out of the mask, so it is added here for the default
    // font only.
    format.bCharSet = static_cast<BYTE>(NewFont.Charset);
    format.dwMask |= CFM_CHARSET;
    // SCF_DEFAULT changes the control's default character format, not the selection.
    SendWindowMessage(hWnd_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

void RichEditView::SetMarginRight(int RightMarginPixels)
{
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, RightMarginPixels));
    marginRight_ = RightMarginPixels;
}

void RichEditView::SetMarginLeft(int LeftMarginPixels)
{
    // The left margin goes in the low word, and EC_LEFTMARGIN makes the control ignore the high
    // word.
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(LeftMarginPixels, 0));
    marginLeft_ = LeftMarginPixels;
}
