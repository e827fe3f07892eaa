// The look of a rich-edit control. Border, SingleLine, AlwaysShowScrollBars,
// HideSelectionWhenWindowInactive and RightToLeft shape the window and count at Init; the
// rest act on the live window, and before it exists they are only stored.
#pragma once

#include <windows.h>

#include <richedit.h>

#include <optional>

#include "common/UserSettings.h"

class RichEditView {
public:
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool TrueForWrap);
    bool AlwaysShowScrollBars() const { return alwaysShowScrollBars_; }
    void SetAlwaysShowScrollBars(bool TrueForAlwaysShow);
    void SetAutoURLDetect(bool bState);
    bool AutoURLDetect() const { return autoURLDetect_; }
    // Get keeps the value held before the window's background changed.
    COLORREF BgColor() const { return bgColor_; }
    void SetBgColor(COLORREF oColor);
    bool Border() const { return border_; }
    void SetBorder(bool bState);
    bool SingleLine() const { return singleLine_; }
    void SetSingleLine(bool bState);
    bool TrapTab() const { return trapTab_; }
    void SetTrapTab(bool bState) { trapTab_ = bState; }
    bool HideSelectionWhenWindowInactive() const { return hideSelection_; }
    void SetHideSelectionWhenWindowInactive(bool bState);
    // -1: no limit. With a window, its real limit.
    long MaxLength() const;
    void SetMaxLength(long MinusOneForUnlimited);
    bool ShowVScroll() const { return showVScroll_; }
    void SetShowVScroll(bool TrueToShow);
    bool ShowHScroll() const { return showHScroll_; }
    void SetShowHScroll(bool TrueToShow);
    bool PlainText() const { return plainText_; }
    void SetPlainText(bool TrueForPlainText);
    void SetRightToLeft(bool TrueForRTL);
    bool RightToLeft() const { return rightToLeft_; }
    const std::optional<StdFont>& DefaultFont() const { return defaultFont_; }
    void SetDefaultFont(const StdFont& NewFont);
    void SetMarginRight(int RightMarginPixels);
    int MarginRight() const { return marginRight_; }
    void SetMarginLeft(int LeftMarginPixels);
    int MarginLeft() const { return marginLeft_; }

private:
    friend class Qel_RichEdit;
    void SetHwnd(HWND hWnd) { hWnd_ = hWnd; }
    bool SetStyleBit(LONG bit, bool on);
    void ChangeFrame();

    HWND hWnd_ = nullptr;
    bool rightToLeft_ = false;
    bool wordWrap_ = false;
    bool alwaysShowScrollBars_ = false;
    bool autoURLDetect_ = false;
    COLORREF bgColor_ = 0xFFFFFF;
    bool border_ = false;
    bool singleLine_ = false;
    bool trapTab_ = true;
    bool hideSelection_ = false;
    bool showHScroll_ = false;
    bool showVScroll_ = false;
    bool plainText_ = false;
    std::optional<StdFont> defaultFont_;
    long maxLength_ = -1;
    int marginRight_ = 8;
    int marginLeft_ = 8;
};

// The window limit that stands for "no limit": the largest a rich edit takes.
constexpr LPARAM kUnlimitedText = 0x7FFFFFFE;

// Fills a character format with the font: effects, size in twips and face name (at most 31
// characters). The mask covers exactly those.
void FontToCharFormat(const StdFont& font, CHARFORMAT2W& format);
