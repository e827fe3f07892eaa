// CompDefaultPrefs: the one shared DefPrefsHandles of the program, made on first use and
// kept until the program ends.
#pragma once

#include <windows.h>

class DefPrefsHandles;

DefPrefsHandles& DefaultPrefs();

// The shared GDI font of the kind (1 to 6; 4 is the menu font). Never delete it.
HFONT GetDefaultFontHandle(int kind);

// The kind's font height in pixels for the device context, never negative.
int GetDefaultFontHeight(int kind, HDC hDC);
