// DefPrefsHandles: GDI fonts of the system's non-client metrics, created on first request
// and cached per kind, and their heights in pixels. Kinds: 1 icon title, 2 caption,
// 3 small caption, 4 menu, 5 status bar, 6 message box.
#pragma once

#include <windows.h>

#include <array>

#include "common/Handles.h"

constexpr int kFontIconTitle = 1;
constexpr int kFontCaption = 2;
constexpr int kFontSmallCaption = 3;
constexpr int kFontMenu = 4;
constexpr int kFontStatus = 5;
constexpr int kFontMessage = 6;

// The system fonts as 8-bit font descriptions, read in their ANSI form. Index 1 to 6 by
// kind; a failed read leaves zeroed descriptions.
struct SystemFontDescriptions {
    NONCLIENTMETRICSA metrics{};
    LOGFONTA iconTitle{};
    bool metricsRead = false;
    bool iconTitleRead = false;

    void Read();
    // The description of kind 1 to 6. Raises NumberedError 9 (subscript out of range)
    // for any other kind.
    const LOGFONTA& Get(int kind) const;
};

class DefPrefsHandles {
public:
    DefPrefsHandles();
    DefPrefsHandles(const DefPrefsHandles&) = delete;
    DefPrefsHandles& operator=(const DefPrefsHandles&) = delete;

    // The cached font of the kind, created on first request (0 when creation failed).
    // The caller must not delete it. Raises NumberedError 9 for a kind outside 1 to 6.
    HFONT GetHandle(int FontType);

    // The kind's lfHeight * LOGPIXELSY / 72, rounded half to even, sign kept; 0 for a kind
    // outside 1 to 6.
    int GetHeightInPixel(int FontType, HDC hDC) const;

private:
    SystemFontDescriptions fonts_;
    std::array<UniqueFont, 6> handles_;
    std::array<bool, 6> created_{};
};

// The height rule of GetHeightInPixel: lfHeight * dpi / 72, halves to the even neighbour.
int FontHeightInPixels(LONG lfHeight, int dpiY);
