// cGIFViewer, background: the bands in which frames are composed and disposed of, and the
// scaling of the animation into its destination.
#include "controls/cGIFViewer.h"

#include "forms/Conversion.h"

#include <cmath>
#include <optional>

namespace {

int32_t Floor(float value)
{
    return static_cast<int32_t>(std::floor(value));
}

int32_t Round(double value)
{
    return static_cast<int32_t>(Conversion::RoundHalfEven(value));
}

} // namespace

// Puts the DC's original bitmap back before the bands bitmap and the DC are destroyed, because GDI
// does not delete a bitmap while it is still selected into a DC. The placement fields (X, Y, cX,
// cY, ratios) are left as they are.
void cGIFViewer::ReleaseBackground()
{
    if (bkg_.hDC && bkg_.hOldBitmap)
        SelectObject(bkg_.hDC.get(), bkg_.hOldBitmap);
    bkg_.hOldBitmap = nullptr;
    bkg_.bands.reset();
    bkg_.hDC.reset();
    bkg_.hBrush.reset();
}

HBRUSH cGIFViewer::MakeBrush(int32_t color) const
{
    // A negative value names a system colour by its low byte. For example, 0x80000005 gives
    // GetSysColor(5). A value of 0 or more is used directly as a COLORREF.
    return CreateSolidBrush(color < 0 ? GetSysColor(color & 255) : static_cast<COLORREF>(color));
}

bool cGIFViewer::SetAnimationBkg(int32_t bkgMethod, intptr_t bkgDC_Color, int32_t destX, int32_t destY,
                                 int32_t destCx, int32_t destCY, int32_t StretchMode, int32_t bkgDC_X,
                                 int32_t* bkgDC_Y)
{
    // Only a player that holds the timer callback, meaning one loaded with both a renderer and a
    // timer window, accepts a background.
    if (!holdsCallback_)
        return false;
    // A playing animation waits while its background changes, whatever the way out.
    struct Resume {
        cGIFViewer* player;
        bool active;
        // Runs on every return, the early false ones included, so a paused animation always starts
        // playing again.
        ~Resume()
        {
            if (active)
                player->SetAnimationState(1);
        }
    } resume{this, animationState_ == 1};
    if (resume.active)
        SetAnimationState(2);

    // Only the placement is kept, with null handles. It is written back if the source turns out to
    // be unusable.
    const BackgroundInfo savedPlace{nullptr, nullptr, nullptr, nullptr, bkg_.StretchMode, bkg_.X, bkg_.Y,
                                    bkg_.cX, bkg_.cY, bkg_.XRatio, bkg_.YRatio};
    // A width or height below 1 falls back to the animation's logical screen size.
    if (destCx < 1)
        destCx = logicalWidth_;
    if (destCY < 1)
        destCY = logicalHeight_;
    bkg_.X = destX;
    bkg_.Y = destY;
    bkg_.cX = destCx;
    bkg_.cY = destCY;
    bkg_.StretchMode = StretchMode;

    // Bands are needed only when composing frames onto the owner's DC directly would look wrong.
    // For a single frame that means only transparency. For several frames it means transparency,
    // disposal 2 or 3, or any frame that does not cover the whole logical screen.
    bool needed = false;
    const int32_t n = FrameCount();
    for (const GifFrameInfo& f : frames_) {
        if (n == 1)
            needed = f.TransFlag != 0;
        else if (f.TransFlag || f.Disposal == 2 || f.Disposal == 3 || f.Width != logicalWidth_ ||
                 f.Height != logicalHeight_)
            needed = true;
    }
    // An unusable source leaves everything as it was, the old background included, so it is
    // checked before the old brush goes.
    HDC source = nullptr;
    std::optional<WindowDC> sourceWindow;
    // In method 1, bkgDC_Color carries a DC or a window handle. In any other method it carries a
    // colour.
    if (needed && bkgMethod == 1) {
        source = reinterpret_cast<HDC>(bkgDC_Color);
        const DWORD type = GetObjectType(source);
        // A handle that is not a DC is taken as a window. Its DC is borrowed through WindowDC and
        // given back when the function returns.
        if (type != OBJ_DC && type != OBJ_MEMDC) {
            const HWND window = reinterpret_cast<HWND>(bkgDC_Color);
            if (window)
                sourceWindow.emplace(window);
            if (!window || !IsWindow(window) || !sourceWindow->get()) {
                bkg_.StretchMode = savedPlace.StretchMode;
                bkg_.X = savedPlace.X;
                bkg_.Y = savedPlace.Y;
                bkg_.cX = savedPlace.cX;
                bkg_.cY = savedPlace.cY;
                bkg_.XRatio = savedPlace.XRatio;
                bkg_.YRatio = savedPlace.YRatio;
                return false;
            }
            source = sourceWindow->get();
        }
    }

    bkg_.hBrush.reset();
    if (!needed) {
        ReleaseBackground();
        return true;  // frames go straight onto the owner's DC
    }

    // The number of band rows is the working band, plus a pristine copy of the source in method 1,
    // plus a saved area when a frame restores to previous. For example, restoreToPrevious_ set
    // with a DC source gives 3, and a colour background without it gives 1.
    const int32_t bands = (restoreToPrevious_ ? 3 : 2) - (bkgMethod == 1 ? 0 : 1);

    UniqueBitmap bitmap;
    {
        WindowDC screen(nullptr);
        // Index 0 turns the requested box into the scaled size of the whole animation and its
        // ratios. The bands are then sized to that scaled size, not to the requested box.
        ScaleToDestination(0, bkg_.X, bkg_.Y, bkg_.cX, bkg_.cY, bkg_.StretchMode, bkg_.XRatio, bkg_.YRatio);
        // The memory DC outlives calls and is created only once, with halftone stretching.
        if (!bkg_.hDC) {
            bkg_.hDC.reset(CreateCompatibleDC(screen.get()));
            if (bkg_.hDC)
                SetStretchBltMode(bkg_.hDC.get(), HALFTONE);
        }
        // The product is computed in 64 bits, so a huge request such as cY 1,000,000,000 with 3
        // bands is refused instead of wrapping.
        const int64_t height = static_cast<int64_t>(bkg_.cY) * bands;
        if (bkg_.hDC && bkg_.cX > 0 && bkg_.cY > 0 && height <= INT32_MAX)
            bitmap.reset(CreateCompatibleBitmap(screen.get(), bkg_.cX, static_cast<int>(height)));
    }
    // Everything is released. The placement is reset to the requested values, because
    // ScaleToDestination has already changed them.
    if (!bitmap) {
        ReleaseBackground();
        bkg_.X = destX;
        bkg_.Y = destY;
        bkg_.cX = destCx;
        bkg_.cY = destCY;
        return false;
    }
    // Only the first selection is remembered. On later calls, what gets displaced is the previous
    // bands bitmap.
    const HGDIOBJ displaced = SelectObject(bkg_.hDC.get(), bitmap.get());
    if (!bkg_.hOldBitmap)
        bkg_.hOldBitmap = displaced;
    bkg_.bands = std::move(bitmap);  // the bands of an earlier call, now deselected, go

    const HDC band = bkg_.hDC.get();
    if (bkgMethod == 1) {
        // A negative source X, or a null or negative source Y, means the source is read at the
        // destination position. The Y actually used is reported back through the pointer.
        const int32_t sx = bkgDC_X < 0 ? bkg_.X : bkgDC_X;
        int32_t sy = bkgDC_Y ? *bkgDC_Y : -1;
        if (sy < 0) {
            sy = bkg_.Y;
            if (bkgDC_Y)
                *bkgDC_Y = sy;
        }
        // The source goes into band 1 first, and band 0 is then copied from it. Band 1 stays
        // untouched for disposal 2 to restore from.
        BitBlt(band, 0, bkg_.cY, bkg_.cX, bkg_.cY, source, sx, sy, SRCCOPY);
        BitBlt(band, 0, 0, bkg_.cX, bkg_.cY, band, 0, bkg_.cY, SRCCOPY);
    } else {
        // A colour fills only the working band. The brush that remains is what later marks the
        // background as a colour.
        bkg_.hBrush.reset(MakeBrush(static_cast<int32_t>(bkgDC_Color)));
        const RECT r{0, 0, bkg_.cX, bkg_.cY};
        FillRect(band, &r, bkg_.hBrush.get());
    }
    return true;
}

bool cGIFViewer::SetAnimationBkgColor(int32_t bkgColor)
{
    // Only a colour background, which is the one case that keeps a brush, can be recoloured.
    if (!bkg_.hBrush)
        return false;
    const bool resume = animationState_ == 1;
    if (resume)
        SetAnimationState(2);
    // The whole band is refilled, so whatever was composed there is gone until the next frames are
    // drawn.
    bkg_.hBrush.reset(MakeBrush(bkgColor));
    const RECT r{0, 0, bkg_.cX + 1, bkg_.cY + 1};
    FillRect(bkg_.hDC.get(), &r, bkg_.hBrush.get());
    if (resume)
        SetAnimationState(1);
    return true;
}

COLORREF cGIFViewer::WindowBkgColor() const
{
    if (paletteTable_.empty())
        return 0;
    // Entries hold red in bits 16–23 and blue in bits 0–7, the reverse of COLORREF. RGB reorders
    // them, so 0x112233 becomes 0x332211.
    const uint32_t entry = paletteTable_[bkgColorIndex_];
    return RGB((entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
}

void cGIFViewer::ScaleToDestination(int32_t Index, int32_t& X, int32_t& Y, int32_t& cX, int32_t& cY, int32_t Mode,
                                    float& xRatio, float& yRatio) const
{
    const int32_t W = logicalWidth_, H = logicalHeight_;
    if (!FramesLoaded() || W < 1 || H < 1)
        return;
    // An index outside the frames means the whole animation.
    if (Index < 1 || Index > FrameCount())
        Index = 0;
    // Bit 8 asks for centring. The rest selects the mode: 0 draws unscaled, 2 stretches each axis
    // on its own, 3 fits without enlarging, and any other mode fits keeping the aspect ratio.
    const bool centre = (Mode & 8) != 0;
    const int32_t m = Mode & ~8;
    if (m == 0) {
        xRatio = yRatio = 1;
        if (centre) {
            // Example: W 100 in a box 300 wide gives X += 100 and cX = 100.
            if (W < cX) {
                X += (cX - W) / 2;
                cX = W;
            }
            if (H < cY) {
                Y += (cY - H) / 2;
                cY = H;
            }
        }
        if (Index == 0) {
            if (W < cX)
                cX = W;
            if (H < cY)
                cY = H;
        } else {
            const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
            // A frame that runs past the box is cut at it. For example, Left 80 and Width 40 in a
            // box 100 wide give cX = 20 and X += 80.
            cX = f.Left + f.Width > cX ? cX - f.Left : f.Width;
            X += f.Left;
            cY = f.Top + f.Height > cY ? cY - f.Top : f.Height;
            Y += f.Top;
        }
        return;
    }

    // Example: a 100×50 animation in a 300×100 box gives ratios 3 and 2. Mode 2 keeps both. Mode 3
    // keeps 1 and 1 only when both ratios exceed 1. Otherwise both become 2.
    xRatio = static_cast<float>(cX) / static_cast<float>(W);
    yRatio = static_cast<float>(cY) / static_cast<float>(H);
    if (m == 3 && xRatio > 1 && yRatio > 1)
        xRatio = yRatio = 1;
    else if (m != 2)
        xRatio = yRatio = std::min(xRatio, yRatio);
    if (m != 2 && centre) {
        // Half the unused width is added. With the example above, (300 − 200) / 2 moves X by 50.
        X += Round(cX - Floor(xRatio * W)) / 2;
        Y += Round(cY - Floor(yRatio * H)) / 2;
    }
    if (Index == 0) {
        if (m != 2) {
            // With the example above, the box shrinks to 200×100.
            cX = Round(xRatio * W);
            cY = Round(yRatio * H);
        }
        return;
    }
    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    // Frame offsets and sizes are scaled and floored. For example, Left 15 at ratio 2 lands 30
    // pixels into the box.
    X = Round(Floor(f.Left * xRatio) + static_cast<double>(X));
    Y = Round(Floor(f.Top * yRatio) + static_cast<double>(Y));
    cX = Floor(f.Width * xRatio);
    cY = Floor(f.Height * yRatio);
}
