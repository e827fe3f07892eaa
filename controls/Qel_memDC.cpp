/*
 * Builds and tears down the off-screen surface. Create makes a memory context compatible with a
 * temporary display context and selects a new bitmap into it. Resize remakes the surface only when
 * it must grow. DestroyMemDC undoes Create in reverse order: it selects the saved bitmap and font
 * back in before deleting the bitmap and the context, so nothing it owns is still selected when it
 * goes.
 */
#include "controls/Qel_memDC.h"

#include <memory>
#include <type_traits>

namespace {

// Lets the temporary display context be released when Create returns, on every return path.
struct DisplayDCDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using DisplayDC = std::unique_ptr<std::remove_pointer_t<HDC>, DisplayDCDeleter>;

} // namespace

Qel_memDC::~Qel_memDC()
{
    DestroyMemDC();
}

bool Qel_memDC::Create(int Width, int Height)
{
    DestroyMemDC();
    DisplayDC display(CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    if (!display)
        return false;
    hDC_ = CreateCompatibleDC(display.get());
    if (pixels_ == Pixels::Display) {
        // From the display context, not the memory one: a memory context starts monochrome.
        bitmap_ = CreateCompatibleBitmap(display.get(), Width, Height);
    } else {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = Width;
        bi.bmiHeader.biHeight = Height; // positive: bottom-up
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(display.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    }
    // A fresh context's first SelectObject returns its initial bitmap, which is kept so
    // DestroyMemDC can put it back before deleting ours. A failed select leaves it null, and the
    // next test sends Create down the failure path.
    if (hDC_ && bitmap_)
        savedBitmap_ = SelectObject(hDC_, bitmap_);
    if (hDC_ && bitmap_ && savedBitmap_) {
        width_ = Width;
        height_ = Height;
        return true;
    }
    if (!hDC_ && bitmap_) {
        // DestroyMemDC only releases what hangs off a context.
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }
    DestroyMemDC();
    return false;
}

bool Qel_memDC::Resize(int newWidth, int newHeight)
{
    // Example: a 100 x 20 surface asked for 80 x 30 is remade at 80 x 30, because the height grew;
    // asked for 90 x 20 it stays as it is.
    if (newWidth <= width_ && newHeight <= height_)
        return true;
    // A new context starts in opaque mode with its initial font, so the mode is read before Create
    // and both are applied again after it.
    const bool transparent = MaskTransparentGet();
    const bool created = Create(newWidth, newHeight);
    MaskTransparentSet(transparent);
    if (currentFont_)
        FontSet(currentFont_);
    return created;
}

void Qel_memDC::FontSet(HFONT hFont)
{
    // The first object displaced is the context's initial font. Later calls leave savedFont_
    // alone, so DestroyMemDC restores that font and not one of the caller's.
    HGDIOBJ displaced = SelectObject(hDC_, hFont);
    currentFont_ = hFont;
    if (!savedFont_)
        savedFont_ = displaced;
}

void Qel_memDC::MaskTransparentSet(bool TrueForTrans)
{
    SetBkMode(hDC_, TrueForTrans ? TRANSPARENT : OPAQUE);
}

bool Qel_memDC::MaskTransparentGet() const
{
    return GetBkMode(hDC_) == TRANSPARENT;
}

void Qel_memDC::DestroyMemDC()
{
    if (hDC_) {
        if (savedBitmap_) {
            SelectObject(hDC_, savedBitmap_);
            savedBitmap_ = nullptr;
        }
        if (bitmap_) {
            DeleteObject(bitmap_);
            bitmap_ = nullptr;
        }
        if (savedFont_)
            SelectObject(hDC_, savedFont_);
        DeleteDC(hDC_);
        hDC_ = nullptr;
    }
    width_ = 0;
    height_ = 0;
}
