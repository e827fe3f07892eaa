// The size and the icon of a skinned button. A new size or a loaded icon rebuilds the skin.
#pragma once

#include <windows.h>

#include <string>

#include "controls/Qel_memDC.h"
#include "imaging/core/cAlphaImage.h"

class Qel_SkinnedButton;

class SkinnedView {
public:
    // True also takes the icon's size (without rebuilding the skin).
    void SetAutoSize(bool TrueForAutoSize);
    bool AutoSize() const { return autoSize_; }
    int Width() const { return width_; }
    void SetWidth(int TheWidth);
    void SetHeight(int theHeight);
    int Height() const { return height_; }
    bool LoadIcoFromFile(const std::wstring& FullFilePath);
    // A resource of the program itself, of the type ResSection ("CUSTOM" for our PNGs).
    bool LoadIcoFromRes(const std::wstring& Path, const std::wstring& ResSection);

    const cAlphaImage& Icon() const { return icon_; }

private:
    friend class Qel_SkinnedButton;
    void SetOwner(Qel_memDC* surface, Qel_SkinnedButton* owner);
    // The icon at its own size, centred on (x + w / 2, h / 2); grey when disabled.
    void DrawSkinIcon(int x, int y, int w, int h, bool enabled);

    cAlphaImage icon_;
    Qel_memDC* surface_ = nullptr;
    bool autoSize_ = false;
    int width_ = 16;
    int height_ = 16;
    Qel_SkinnedButton* owner_ = nullptr;
};
