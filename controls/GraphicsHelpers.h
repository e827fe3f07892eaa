#pragma once
// Plain GDI drawing procedures shared by every program. They report nothing: a failing GDI
// call simply draws nothing.

#include <windows.h>

#include <string_view>

namespace GraphicsHelpers {

// DrawTextW on the rectangle; returns the rectangle as DrawTextW left it (DT_CALCRECT changes it).
RECT DrawTextInRect(HDC hDC, std::wstring_view Text, RECT& Rect, UINT Format);

// The text's extent in the context's current font: (0, 0, width, height). Lines break only at
// the text's own line breaks; the width is that of the widest line.
RECT MeasureText(HDC hDC, std::wstring_view Text);

void BlitCopy(HDC DestDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY);

// Fills with a brush made and deleted within the call.
void FillSolidRect(HDC hDC, const RECT& Rect, COLORREF Color);

// A linear gradient over the rectangle with Color2 at its start (left, top, top left or bottom
// left for Direction 0 to 3) and Color1 at its end: the style button's DrawGradient with the
// colours the other way round.
void DrawGradientRect(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color1, COLORREF Color2,
                      int Direction);

} // namespace GraphicsHelpers
