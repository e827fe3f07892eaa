#pragma once
// An off-screen drawing surface: a memory device context holding a bitmap in the display's
// colour format, with an optional font and a text background mode. Owners paint into it and
// copy it to a window with BlitCopy.

#include <windows.h>

class Qel_memDC {
public:
    Qel_memDC() = default;
    ~Qel_memDC();
    Qel_memDC(const Qel_memDC&) = delete;
    Qel_memDC& operator=(const Qel_memDC&) = delete;

    // The memory device context, 0 while none exists. Invalid after every Create or growing
    // Resize: read it again.
    HDC hDC() const { return hDC_; }

    // Releases what the object held, then makes a Width x Height surface. False (and empty)
    // when a GDI object cannot be made.
    bool Create(int Width, int Height);

    // Never shrinks: a size that fits changes nothing. Otherwise a new surface of exactly the
    // requested size, losing the old picture but keeping the background mode and the font.
    bool Resize(int newWidth, int newHeight);

    // What the surfaces made from now on hold: a bitmap in the display's colour format (the
    // default), or a bottom-up 24-bit DIB section, whose rows the owner may also write in memory
    // (after GdiFlush). Takes effect at the next Create or growing Resize.
    enum class Pixels { Display, Rgb24Section };
    void PixelsSet(Pixels Kind) { pixels_ = Kind; }

    // Selects the caller's font (the caller keeps owning it) and remembers it for later surfaces.
    void FontSet(HFONT hFont);

    void MaskTransparentSet(bool TrueForTrans);
    bool MaskTransparentGet() const;

    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    void DestroyMemDC();

    HDC hDC_ = nullptr;
    HGDIOBJ savedFont_ = nullptr;   // recorded once: the stock font every new context starts with
    HFONT currentFont_ = nullptr;   // not owned
    HBITMAP bitmap_ = nullptr;      // owned
    HGDIOBJ savedBitmap_ = nullptr;
    int height_ = 0;
    int width_ = 0;
    Pixels pixels_ = Pixels::Display;
};
