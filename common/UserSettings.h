// UserSettings: the system fonts as font objects (face name, point size, style, charset)
// for controls that take a font rather than a GDI handle.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct StdFont {
    std::wstring Name;
    double Size = 0.0;  // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strikethrough = false;
    short Charset = 0;
};

// Reads the non-client metrics and the icon-title font; false when either read failed
// (the next GetSystemFont then tries again).
bool LoadNonClientMetrics();

// A new font object for the kind 1 to 6 (4 = menu font), sized with the device context's
// LOGPIXELSY; nothing for any other kind.
std::optional<StdFont> GetSystemFont(HDC hDC, int kind);

// Copies an 8-bit font description into a font object.
void LogFontToStdFont(HDC hDC, const LOGFONTA& description, StdFont& font);
