/*
 * Wraps a bitmap or icon handle that it owns, reading its pixel size once in the constructor and
 * freeing the handle in the destructor. The factories turn a null handle into an empty Picture.
 */
#include "forms/StdPicture.h"

namespace forms {

StdPicture::StdPicture(Type type, HANDLE handle) : type_(type), handle_(handle)
{
    if (type == Type::Bitmap) {
        BITMAP bm{};
        // When GetObjectW fails, the size stays 0 by 0.
        if (GetObjectW(handle, sizeof(bm), &bm)) {
            width_ = bm.bmWidth;
            height_ = bm.bmHeight;
        }
        return;
    }
    ICONINFO info{};
    if (GetIconInfo(static_cast<HICON>(handle), &info)) {
        BITMAP bm{};
        // A colour icon is measured by its colour bitmap; a monochrome one has only the mask.
        HBITMAP shape = info.hbmColor ? info.hbmColor : info.hbmMask;
        if (GetObjectW(shape, sizeof(bm), &bm)) {
            width_ = bm.bmWidth;
            // A mask-only icon stacks its AND and XOR masks in one bitmap.
            height_ = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
        }
        // GetIconInfo hands out copies of the icon's bitmaps, which the caller has to delete.
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
    }
}

StdPicture::~StdPicture()
{
    if (type_ == Type::Bitmap)
        DeleteObject(handle_);
    else
        DestroyIcon(static_cast<HICON>(handle_));
}

Picture StdPicture::FromBitmap(HBITMAP bitmap)
{
    if (!bitmap) return nullptr;
    return Picture(new StdPicture(Type::Bitmap, bitmap));
}

Picture StdPicture::FromIcon(HICON icon)
{
    if (!icon) return nullptr;
    return Picture(new StdPicture(Type::Icon, icon));
}

}  // namespace forms
