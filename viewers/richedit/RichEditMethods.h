// The text of a rich-edit control: insertion, search, ranges, selection, lines and the
// character and paragraph formats. Every member acts on the window handed over; before it
// exists they answer 0, -1, False or "".
#pragma once

#include <windows.h>

#include <richedit.h>

#include <string>

#include "common/UserSettings.h"

class RichEditMethods {
public:
    // Replaces the selection (or inserts at the caret) with the text, whole, through a stream.
    void InsertText(const std::wstring& theText);
    // The first match at or after StartPos and before EndPos (-1: the end), or -1.
    long Find(const std::wstring& sText, long StartPos, long EndPos, bool WholeWord, bool MatchCase) const;
    // The characters from StartChar up to EndChar; an end of -1 or past the text means the end
    // of the text, and an empty or reversed range gives "".
    std::wstring TextInRangeGet(long StartChar, long EndChar) const;
    long CharacterCount() const;
    void Paste();
    std::wstring SelectedText() const;
    void SelectionCharRangeGet(long& StartChar, long& EndChar) const;
    void SelectionCharRangeSet(long StartChar, long EndChar);
    void SelectAll() { SelectionCharRangeSet(0, -1); }
    void SelectNone();
    bool ModifiedGet() const;
    void ModifiedSet(bool bModified);
    long LineForCharacterIndex(long lIndex) const;
    long LineCount() const;
    long FirstVisibleLine() const;
    long CurrentLine() const;

    // Range: SCF_SELECTION (1), SCF_WORD | SCF_SELECTION (3), SCF_ALL (4) or SCF_DEFAULT (0).
    // A Get reads the effect as the window reports it: mixed formatting reads as not set.
    bool FormatBoldGet(int Range) const { return EffectGet(CFM_BOLD, CFE_BOLD, Range); }
    void FormatBoldSet(bool bBold, int Range) { EffectSet(CFM_BOLD, CFE_BOLD, bBold, Range); }
    bool FormatItalicGet(int Range) const { return EffectGet(CFM_ITALIC, CFE_ITALIC, Range); }
    void FormatItalicSet(bool bItalic, int Range) { EffectSet(CFM_ITALIC, CFE_ITALIC, bItalic, Range); }
    bool FormatUnderlineGet(int Range) const { return EffectGet(CFM_UNDERLINE, CFE_UNDERLINE, Range); }
    void FormatUnderlineSet(bool bUnderline, int Range) { EffectSet(CFM_UNDERLINE, CFE_UNDERLINE, bUnderline, Range); }
    bool FormatStrikeOutGet(int Range) const { return EffectGet(CFM_STRIKEOUT, CFE_STRIKEOUT, Range); }
    void FormatStrikeOutSet(bool bStrikeOut, int Range) { EffectSet(CFM_STRIKEOUT, CFE_STRIKEOUT, bStrikeOut, Range); }
    bool FormatLinkGet(int Range) const { return EffectGet(CFM_LINK, CFE_LINK, Range); }
    void FormatLinkSet(bool bState, int Range) { EffectSet(CFM_LINK, CFE_LINK, bState, Range); }
    bool FormatProtectedGet(int Range) const { return EffectGet(CFM_PROTECTED, CFE_PROTECTED, Range); }
    void FormatProtectedSet(bool bState, int Range) { EffectSet(CFM_PROTECTED, CFE_PROTECTED, bState, Range); }
    bool FormatSuperScriptGet(int Range) const { return EffectGet(CFM_SUPERSCRIPT | CFM_SUBSCRIPT, CFE_SUPERSCRIPT, Range); }
    void FormatSuperScriptSet(bool bState, int Range) { EffectSet(CFM_SUPERSCRIPT | CFM_SUBSCRIPT, CFE_SUPERSCRIPT, bState, Range); }
    bool FormatSubScriptGet(int Range) const { return EffectGet(CFM_SUPERSCRIPT | CFM_SUBSCRIPT, CFE_SUBSCRIPT, Range); }
    void FormatSubScriptSet(bool bState, int Range) { EffectSet(CFM_SUPERSCRIPT | CFM_SUBSCRIPT, CFE_SUBSCRIPT, bState, Range); }
    // -1 (CLR_INVALID) stands for the automatic colour.
    COLORREF FormatColourGet(int Range) const;
    void FormatColourSet(COLORREF oColour, int Range);
    COLORREF FormatBgColourGet(int Range) const;
    void FormatBgColourSet(COLORREF oColor, int Range);
    StdFont FormatFontGet(int Range) const;
    void FormatFontSet(const StdFont& NewFont, int Range);
    long ParagraphNumberingGet() const;
    void ParagraphNumberingSet(long eStyle);

private:
    friend class Qel_RichEdit;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }
    CHARFORMAT2W FormatGet(DWORD mask, int Range) const;
    void FormatSet(CHARFORMAT2W& format, int Range);
    bool EffectGet(DWORD mask, DWORD effect, int Range) const;
    void EffectSet(DWORD mask, DWORD effect, bool on, int Range);
    // CLR_INVALID stands for the automatic colour (autoEffect); any other colour is translated.
    void ColourSet(DWORD mask, DWORD autoEffect, COLORREF CHARFORMAT2W::*field, COLORREF colour, int Range);

    HWND hWnd_ = nullptr;
};
