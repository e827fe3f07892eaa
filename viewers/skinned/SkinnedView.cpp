/*
 * Holds the button's size and icon and calls back into the owning button to redraw its strip.
 * SetOwner, called from the button's constructor, links the surface and the owner. Until then,
 * setters only store values.
 */
#include "viewers/skinned/SkinnedView.h"

#include <cmath>

#include "viewers/skinned/Qel_SkinnedButton.h"

void SkinnedView::SetOwner(Qel_memDC* surface, Qel_SkinnedButton* owner)
{
    surface_ = surface;
    owner_ = owner;
    // Resets to 16 × 16, matching the 64 × 16 surface the button creates first.
    width_ = 16;
    height_ = 16;
}

void SkinnedView::SetAutoSize(bool TrueForAutoSize)
{
    autoSize_ = TrueForAutoSize;
    // An icon that is not loaded has width 0, so the size stays as it is.
    if (TrueForAutoSize && icon_.Width() > 0) {
        width_ = icon_.Width();
        height_ = icon_.Height();
    }
}

void SkinnedView::SetWidth(int TheWidth)
{
    width_ = TheWidth;
    if (owner_)
        owner_->RebuildSkin();
}

void SkinnedView::SetHeight(int theHeight)
{
    height_ = theHeight;
    if (owner_)
        owner_->RebuildSkin();
}

bool SkinnedView::LoadIcoFromFile(const std::wstring& FullFilePath)
{
    const bool loaded = icon_.LoadPicture_File(FullFilePath, 32, 32, false, 32);
    // A failed load does not rebuild the skin.
    if (loaded && owner_)
        owner_->RebuildSkin();
    return loaded;
}

bool SkinnedView::LoadIcoFromRes(const std::wstring& Path, const std::wstring& ResSection)
{
    const bool loaded = icon_.LoadPicture_Resource(Path.c_str(), ResSection.c_str(), nullptr, 32, 32, 0, 0, 32);
    if (loaded && owner_)
        owner_->RebuildSkin();
    return loaded;
}

void SkinnedView::DrawSkinIcon(int x, int /*y*/, int w, int h, bool enabled)
{
    if (!surface_ || icon_.Width() <= 0)
        return;
    // For x = 16, w = 16 and h = 16, the centre is (24, 8). y is ignored because every slot starts
    // at row 0.
    const int cx = static_cast<int>(std::nearbyint(x + w / 2.0));
    const int cy = static_cast<int>(std::nearbyint(h / 2.0));
    icon_.Render(surface_->hDC(), cx, cy, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, enabled ? -1 : 2, 0, 0,
                 true);
}
