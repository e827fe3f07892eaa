// A font as the forms runtime describes it: a value (name, size in points, style flags,
// character set) from which a control makes its own GDI font. Two fonts are equal when every
// attribute is.
#pragma once

#include "common/Handles.h"

#include <windows.h>

#include <string>

namespace forms {

struct StdFont {
    std::wstring Name = L"Tahoma";
    double Size = 8.0;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    int Charset = DEFAULT_CHARSET;

    // A new GDI font for a device of the given vertical resolution (0: the screen's).
    UniqueFont CreateHandle(int logPixelsY = 0) const;
    // The description of a GDI font (its size read at the screen's resolution).
    static StdFont FromLogFont(const LOGFONTW& font, int logPixelsY = 0);

    bool operator==(const StdFont&) const = default;
};

}  // namespace forms
