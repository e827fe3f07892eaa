#include "controls/Qel_memDC.h"

#include <memory>
#include <type_traits>

namespace {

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
    m_hDC = CreateCompatibleDC(display.get());
    // From the display context, not the memory one: a memory context starts monochrome.
    m_Bitmap = CreateCompatibleBitmap(display.get(), Width, Height);
    if (m_hDC && m_Bitmap)
        m_SavedBitmap = SelectObject(m_hDC, m_Bitmap);
    if (m_hDC && m_Bitmap && m_SavedBitmap) {
        m_Width = Width;
        m_Height = Height;
        return true;
    }
    if (!m_hDC && m_Bitmap) {
        // DestroyMemDC only releases what hangs off a context.
        DeleteObject(m_Bitmap);
        m_Bitmap = nullptr;
    }
    DestroyMemDC();
    return false;
}

bool Qel_memDC::Resize(int newWidth, int newHeight)
{
    if (newWidth <= m_Width && newHeight <= m_Height)
        return true;
    const bool transparent = MaskTransparentGet();
    const bool created = Create(newWidth, newHeight);
    MaskTransparentSet(transparent);
    if (m_CurrentFont)
        FontSet(m_CurrentFont);
    return created;
}

void Qel_memDC::FontSet(HFONT hFont)
{
    HGDIOBJ displaced = SelectObject(m_hDC, hFont);
    m_CurrentFont = hFont;
    if (!m_SavedFont)
        m_SavedFont = displaced;
}

void Qel_memDC::MaskTransparentSet(bool TrueForTrans)
{
    SetBkMode(m_hDC, TrueForTrans ? TRANSPARENT : OPAQUE);
}

bool Qel_memDC::MaskTransparentGet() const
{
    return GetBkMode(m_hDC) == TRANSPARENT;
}

void Qel_memDC::DestroyMemDC()
{
    if (m_hDC) {
        if (m_SavedBitmap) {
            SelectObject(m_hDC, m_SavedBitmap);
            m_SavedBitmap = nullptr;
        }
        if (m_Bitmap) {
            DeleteObject(m_Bitmap);
            m_Bitmap = nullptr;
        }
        if (m_SavedFont)
            SelectObject(m_hDC, m_SavedFont);
        DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    m_Width = 0;
    m_Height = 0;
}
