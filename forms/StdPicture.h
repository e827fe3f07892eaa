// A picture object of the forms runtime: a bitmap or an icon that the object owns. Properties
// that hold pictures keep a shared reference; "none" is an empty reference.
#pragma once

#include <windows.h>

#include <memory>

namespace forms {

class StdPicture {
public:
    enum class Type { Bitmap, Icon };

    // Takes ownership of the handle; nullptr for a null handle.
    static std::shared_ptr<const StdPicture> FromBitmap(HBITMAP bitmap);
    static std::shared_ptr<const StdPicture> FromIcon(HICON icon);

    ~StdPicture();
    StdPicture(const StdPicture&) = delete;
    StdPicture& operator=(const StdPicture&) = delete;

    Type PictureType() const { return type_; }
    HANDLE Handle() const { return handle_; }
    int Width() const { return width_; }    // pixels
    int Height() const { return height_; }

private:
    StdPicture(Type type, HANDLE handle);

    Type type_;
    HANDLE handle_;
    int width_ = 0;
    int height_ = 0;
};

using Picture = std::shared_ptr<const StdPicture>;

}  // namespace forms
