/*
 * Shapes a borderless form's window region to its direct picture-box children, and stretches a
 * form over the screen. The region starts empty, each box rectangle is XORed into it during child
 * enumeration, and then the window takes it over.
 */
#include "switcher/Transparent.h"

#include "common/Handles.h"
#include "forms/MsgBox.h"
#include "forms/PictureBox.h"

namespace Transparent {

void ShapeFormToPictures(HWND Form)
{
    if (!IsWindow(Form))
        return;
    if (GetWindowLongW(Form, GWL_STYLE) & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) {
        forms::MsgBox(L"Change the borderstyle to 0!", MB_OK | MB_ICONHAND, L"ACK!");
        ExitProcess(1);
    }
    struct Shape {
        HWND form;
        UniqueRegion region;
    } shape{Form, UniqueRegion(CreateRectRgn(0, 0, 0, 0))};
    // Without the empty start region the form keeps its shape.
    if (!shape.region)
        return;
    EnumChildWindows(
        Form,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Shape*>(p);
            // Enumeration also reaches nested windows, so only direct children that are picture
            // boxes count.
            if (GetParent(child) != s->form || !forms::PictureBox::IsPictureBox(child))
                return TRUE;
            RECT r{};
            GetWindowRect(child, &r);
            // Converts from screen to the form's client coordinates by mapping the rectangle's two
            // corners as points.
            MapWindowPoints(nullptr, s->form, reinterpret_cast<POINT*>(&r), 2);
            // A box that overlaps another cuts the common part out.
            UniqueRegion box(CreateRectRgn(r.left, r.top, r.right, r.bottom));
            if (box)
                CombineRgn(s->region.get(), s->region.get(), box.get(), RGN_XOR);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&shape));
    // The window owns the region from here on.
    if (SetWindowRgn(Form, shape.region.get(), TRUE))
        shape.region.release();
}

void CoverScreen(HWND Form)
{
    SetWindowPos(Form, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace Transparent
