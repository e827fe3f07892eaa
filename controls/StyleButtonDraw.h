#pragma once
// The style button's drawing and colour procedures. The looks of its styles are built from
// these formulas, so their arithmetic is exact: channels come out of a colour by truncating
// division, real values round halves to the even neighbour, shading works on the single-precision
// amount as stored. Every pen and brush lives within one call.
//
// Colours passed to the channel arithmetic are COLORREF values; OLE system colours go through
// TranslateColor first. AverageColor is the one average of two colours for every control.

#include "controls/GraphicsHelpers.h"

#include <windows.h>

namespace StyleButtonDraw {

// DrawGradient's directions. Any other value paints the rectangle black.
enum GradientDirection : int {
    GradientLeftToRight = 0,   // Color1 in the left column, Color2 in the right one
    GradientTopToBottom = 1,   // Color1 in the top row, Color2 in the bottom one
    GradientTopLeftToBottomRight = 2,
    GradientBottomLeftToTopRight = 3,
};

// A 1-pixel solid line from (X1, Y1) towards (X2, Y2); the end point itself is not drawn.
void DrawLine(HDC hDC, int X1, int Y1, int X2, int Y2, COLORREF Color);

// A 1-pixel frame just inside (X, Y, X + Width, Y + Height).
void DrawFrameRect(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color);

// Fills a rectangle: the shared procedure, not a second one.
using GraphicsHelpers::FillSolidRect;

// A two-colour linear gradient over (X, Y, Width, Height), drawn from a 32-bit pixel buffer
// with one StretchDIBits. Nothing for Width < 1 or Height < 1. Channel i of n steps is
// c1 + (c2 - c1) * i / n, truncated; a single step is c2 / 2 + c1 / 2, each truncated.
void DrawGradient(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color1, COLORREF Color2,
                  int Direction);

// Sets the four pixels one in from each corner of a Width x Height face:
// (1, 1), (1, Height - 2), (Width - 2, 1), (Width - 2, Height - 2).
void DrawCornerPixels(HDC hDC, int Width, int Height, COLORREF Color);

// The COLORREF of an OLE colour (a system colour has the high bit set); CLR_INVALID
// (0xFFFFFFFF, the -1 of the system) when it cannot be translated.
COLORREF TranslateColor(COLORREF OleColor, HPALETTE hPal = nullptr);

// Color lightened (Amount > 0) or darkened (Amount <= 0) by Amount x 255 per channel, rounded
// halves to even; only the bound in the direction of the shade is applied.
COLORREF ShadeColor(COLORREF Color, float Amount);

// The channel-wise average, halves to even: black and white give RGB(128, 128, 128).
COLORREF AverageColor(COLORREF Color1, COLORREF Color2);

} // namespace StyleButtonDraw
