/*
 * Wraps single GDI calls with no error reporting. FillSolidRect owns its brush only for the call.
 * DrawGradientRect forwards to StyleButtonDraw with the colours swapped.
 */
#include "controls/GraphicsHelpers.h"

#include "controls/StyleButtonDraw.h"

#include <memory>
#include <type_traits>

namespace GraphicsHelpers {

RECT DrawTextInRect(HDC hDC, std::wstring_view Text, RECT& Rect, UINT Format)
{
    DrawTextW(hDC, Text.data(), static_cast<int>(Text.size()), &Rect, Format);
    return Rect;
}

RECT MeasureText(HDC hDC, std::wstring_view Text)
{
    RECT rect{0, 0, 0, 0};
    // Starting from an empty rectangle, DT_CALCRECT only measures; nothing is drawn.
    DrawTextW(hDC, Text.data(), static_cast<int>(Text.size()), &rect, DT_CALCRECT);
    return rect;
}

void BlitCopy(HDC DestDC, int X, int Y, int Width, int Height, HDC SrcDC, int SrcX, int SrcY)
{
    BitBlt(DestDC, X, Y, Width, Height, SrcDC, SrcX, SrcY, SRCCOPY);
}

void FillSolidRect(HDC hDC, const RECT& Rect, COLORREF Color)
{
    struct BrushDeleter {
        void operator()(HBRUSH b) const { DeleteObject(b); }
    };
    // The deleter frees the brush on every return; a null brush skips the fill.
    std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter> brush(CreateSolidBrush(Color));
    if (brush)
        FillRect(hDC, &Rect, brush.get());
}

void DrawGradientRect(HDC hDC, int X, int Y, int Width, int Height, COLORREF Color1, COLORREF Color2,
                      int Direction)
{
    // Color2 goes first, so it lands where DrawGradient starts.
    StyleButtonDraw::DrawGradient(hDC, X, Y, Width, Height, Color2, Color1, Direction);
}

} // namespace GraphicsHelpers
