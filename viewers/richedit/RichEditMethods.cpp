/*
 * Turns a rich-edit window's messages into plain calls. Most methods check the handle that
 * Qel_RichEdit passes in through SetHwnd and, when it is set, send one or more messages; otherwise
 * they return 0, -1, an empty string or a zeroed format. Character-format getters and setters go
 * through FormatGet and FormatSet, which fill in CHARFORMAT2W's size and mask. The effect and
 * colour setters build a format holding only the masked bits, so other attributes stay as they
 * were.
 */
#include "viewers/richedit/RichEditMethods.h"

#include <vector>

#include "common/user32.h"
#include "controls/StyleButtonDraw.h"
#include "viewers/richedit/RichEditView.h"
#include "viewers/richedit/mRichEdit.h"

namespace {

// The search flags of the common dialogs, which the rich edit shares.
constexpr WPARAM kFindDown = 1;
constexpr WPARAM kFindWholeWord = 2;
constexpr WPARAM kFindMatchCase = 4;

}  // namespace

void RichEditMethods::InsertText(const std::wstring& theText)
{
    if (!hWnd_)
        return;
    EDITSTREAM stream{};
    stream.pfnCallback = EditStreamCallback;
    // The text is set before EM_STREAMIN because the window pulls it through EditStreamCallback
    // while that message runs; SFF_SELECTION makes it replace the selection rather than the whole
    // text.
    SetStreamText(theText);
    SendWindowMessage(hWnd_, EM_STREAMIN, SF_TEXT | SF_UNICODE | SFF_SELECTION, reinterpret_cast<LPARAM>(&stream));
}

long RichEditMethods::Find(const std::wstring& sText, long StartPos, long EndPos, bool WholeWord, bool MatchCase) const
{
    if (!hWnd_)
        return -1;
    FINDTEXTW find{};
    find.chrg.cpMin = StartPos;
    find.chrg.cpMax = EndPos;
    find.lpstrText = sText.c_str();
    // kFindDown is always set, so the search runs forward from cpMin toward cpMax, and an EndPos
    // of -1 lets it reach the end of the text. The result is the start of the match, or -1.
    const WPARAM flags = kFindDown | (WholeWord ? kFindWholeWord : 0) | (MatchCase ? kFindMatchCase : 0);
    return static_cast<long>(SendWindowMessage(hWnd_, EM_FINDTEXTW, flags, reinterpret_cast<LPARAM>(&find)));
}

std::wstring RichEditMethods::TextInRangeGet(long StartChar, long EndChar) const
{
    if (!hWnd_)
        return {};
    // The window copies whatever the range asks for: an open or too large end would write
    // past a buffer sized from it.
    GETTEXTLENGTHEX howLong{GTL_PRECISE | GTL_NUMCHARS, 1200};
    // Code page 1200 asks for the count in UTF-16 units, the same units the buffer is sized in.
    const long length = static_cast<long>(SendWindowMessage(hWnd_, EM_GETTEXTLENGTHEX,
                                                            reinterpret_cast<WPARAM>(&howLong), 0));
    if (StartChar < 0)
        StartChar = 0;
    // Example: with 10 characters, StartChar 3 and EndChar -1 become 3 to 10, so the buffer holds
    // 7 characters plus the terminator.
    if (EndChar < 0 || EndChar > length)
        EndChar = length;
    if (EndChar <= StartChar)
        return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(EndChar - StartChar) + 1);
    TEXTRANGEW range{};
    range.chrg.cpMin = StartChar;
    range.chrg.cpMax = EndChar;
    range.lpstrText = buffer.data();
    const long copied = static_cast<long>(SendWindowMessage(hWnd_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)));
    if (copied <= 0)
        return {};
    // The copied count is capped at the buffer size minus its terminator, so the string never
    // reads past what was allocated.
    return std::wstring(buffer.data(), std::min<size_t>(static_cast<size_t>(copied), buffer.size() - 1));
}

long RichEditMethods::CharacterCount() const
{
    return hWnd_ ? static_cast<long>(SendWindowMessage(hWnd_, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

void RichEditMethods::Paste()
{
    if (hWnd_)
        SendWindowMessage(hWnd_, WM_PASTE, 0, 0);
}

std::wstring RichEditMethods::SelectedText() const
{
    long start = 0, end = 0;
    SelectionCharRangeGet(start, end);
    // Without a window the range reads 0 to 0, so this check also covers the no-window case.
    if (!hWnd_ || start == end)
        return {};
    // An end of -1 sizes the buffer from the whole text; otherwise from the range, so 2 to 5 gives
    // 4, and the vector adds one more slot.
    const long size = end < 0 ? CharacterCount() + 1 : end - start + 1;
    std::vector<wchar_t> buffer(static_cast<size_t>(size) + 1);
    const long copied = static_cast<long>(SendWindowMessage(hWnd_, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer.data())));
    return std::wstring(buffer.data(), std::min<size_t>(static_cast<size_t>(std::max(copied, 0L)), buffer.size() - 1));
}

void RichEditMethods::SelectionCharRangeGet(long& StartChar, long& EndChar) const
{
    CHARRANGE range{};
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    StartChar = range.cpMin;
    EndChar = range.cpMax;
}

void RichEditMethods::SelectionCharRangeSet(long StartChar, long EndChar)
{
    CHARRANGE range{StartChar, EndChar};
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
}

void RichEditMethods::SelectNone()
{
    SelectionCharRangeSet(0, 0);
}

bool RichEditMethods::ModifiedGet() const
{
    return hWnd_ && SendWindowMessage(hWnd_, EM_GETMODIFY, 0, 0) != 0;
}

void RichEditMethods::ModifiedSet(bool bModified)
{
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETMODIFY, bModified ? 1 : 0, 0);
}

long RichEditMethods::LineForCharacterIndex(long lIndex) const
{
    return hWnd_ ? static_cast<long>(SendWindowMessage(hWnd_, EM_EXLINEFROMCHAR, 0, lIndex)) : 0;
}

long RichEditMethods::LineCount() const
{
    return hWnd_ ? static_cast<long>(SendWindowMessage(hWnd_, EM_GETLINECOUNT, 0, 0)) : 0;
}

long RichEditMethods::FirstVisibleLine() const
{
    return hWnd_ ? static_cast<long>(SendWindowMessage(hWnd_, EM_GETFIRSTVISIBLELINE, 0, 0)) : 0;
}

long RichEditMethods::CurrentLine() const
{
    long start = 0, end = 0;
    SelectionCharRangeGet(start, end);
    // The line is taken from the start of the selection, which is the caret when nothing is
    // selected.
    return LineForCharacterIndex(start);
}

CHARFORMAT2W RichEditMethods::FormatGet(DWORD mask, int Range) const
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = mask;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_GETCHARFORMAT, static_cast<WPARAM>(Range), reinterpret_cast<LPARAM>(&format));
    return format;
}

void RichEditMethods::FormatSet(CHARFORMAT2W& format, int Range)
{
    format.cbSize = sizeof format;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETCHARFORMAT, static_cast<WPARAM>(Range), reinterpret_cast<LPARAM>(&format));
}

bool RichEditMethods::EffectGet(DWORD mask, DWORD effect, int Range) const
{
    return (FormatGet(mask, Range).dwEffects & effect) != 0;
}

void RichEditMethods::EffectSet(DWORD mask, DWORD effect, bool on, int Range)
{
    CHARFORMAT2W format{};
    format.dwMask = mask;
    // Only the masked attributes change. Superscript and subscript share one two-bit mask: turning
    // superscript on also clears subscript, and turning either off clears both.
    format.dwEffects = on ? effect : 0;
    FormatSet(format, Range);
}

COLORREF RichEditMethods::FormatColourGet(int Range) const
{
    return FormatGet(CFM_COLOR, Range).crTextColor;
}

void RichEditMethods::ColourSet(DWORD mask, DWORD autoEffect, COLORREF CHARFORMAT2W::*field, COLORREF colour,
                                int Range)
{
    CHARFORMAT2W format{};
    format.dwMask = mask;
    // CLR_INVALID sets the automatic-colour effect and leaves the colour field 0. Any other colour
    // clears that effect, since dwEffects stays 0, and is written through the member pointer after
    // TranslateColor.
    if (colour == CLR_INVALID)
        format.dwEffects = autoEffect;
    else
        format.*field = StyleButtonDraw::TranslateColor(colour);
    FormatSet(format, Range);
}

void RichEditMethods::FormatColourSet(COLORREF oColour, int Range)
{
    ColourSet(CFM_COLOR, CFE_AUTOCOLOR, &CHARFORMAT2W::crTextColor, oColour, Range);
}

COLORREF RichEditMethods::FormatBgColourGet(int Range) const
{
    return FormatGet(CFM_BACKCOLOR, Range).crBackColor;
}

void RichEditMethods::FormatBgColourSet(COLORREF oColor, int Range)
{
    ColourSet(CFM_BACKCOLOR, CFE_AUTOBACKCOLOR, &CHARFORMAT2W::crBackColor, oColor, Range);
}

StdFont RichEditMethods::FormatFontGet(int Range) const
{
    const CHARFORMAT2W format =
        FormatGet(CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_FACE, Range);
    StdFont font;
    // yHeight is in twips, twenty to a point, and integer division drops the remainder: 240 gives
    // 12, 190 gives 9.
    font.Size = format.yHeight / 20;
    font.Bold = (format.dwEffects & CFE_BOLD) != 0;
    font.Italic = (format.dwEffects & CFE_ITALIC) != 0;
    font.Underline = (format.dwEffects & CFE_UNDERLINE) != 0;
    font.Strikethrough = (format.dwEffects & CFE_STRIKEOUT) != 0;
    // wcsnlen caps the face name at LF_FACESIZE in case the array holds no terminator.
    font.Name.assign(format.szFaceName, wcsnlen(format.szFaceName, LF_FACESIZE));
    return font;
}

void RichEditMethods::FormatFontSet(const StdFont& NewFont, int Range)
{
    CHARFORMAT2W format;
    FontToCharFormat(NewFont, format);
    FormatSet(format, Range);
}

long RichEditMethods::ParagraphNumberingGet() const
{
    PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    para.dwMask = PFM_NUMBERING;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
    return para.wNumbering;
}

void RichEditMethods::ParagraphNumberingSet(long eStyle)
{
    PARAFORMAT2 para{};
    para.cbSize = sizeof para;
    para.dwMask = PFM_NUMBERING | PFM_NUMBERINGSTART;
    para.wNumbering = static_cast<WORD>(eStyle);
    // Numbering restarts at 1 each time a style is set; eStyle is truncated to a WORD.
    para.wNumberingStart = 1;
    if (hWnd_)
        SendWindowMessage(hWnd_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&para));
}
