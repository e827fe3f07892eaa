// cGIFViewer, playback: loading and unloading, the animation states, the one-shot frame timer and
// drawing frames with their transparency and palettes.
#include "controls/cGIFViewer.h"


#include <cmath>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>

namespace {

// The players whose timers may fire. The timer id is the player's address; an id not in here
// (a player gone or unloaded) is never followed.
std::mutex& LiveMutex()
{
    static std::mutex m;
    return m;
}
std::set<const void*>& LivePlayers()
{
    static std::set<const void*> players;
    return players;
}

// Both screen and memory DCs count as device contexts. Any other handle is treated as a window by
// the callers.
bool IsDeviceContext(HDC dc)
{
    const DWORD type = GetObjectType(dc);
    return type == OBJ_DC || type == OBJ_MEMDC;
}

} // namespace

// ---- Loading ------------------------------------------------------------------------------------

int32_t cGIFViewer::LoadGIF(const std::wstring& gifFileName, int32_t ViewerID, IGifRender* GIFRenderInterface,
                            HWND timerHwnd)
{
    // Unloading first means a failed load leaves nothing of an earlier GIF behind.
    UnloadGIF();
    viewerID_ = ViewerID;
    logicalWidth_ = logicalHeight_ = 0;
    loopCount_ = 0;
    restoreToPrevious_ = 0;
    bkgColorIndex_ = 0;
    hasGlobalTable_ = false;
    try {
        // The result is the number of frames read, or 0 on failure.
        int32_t n = ReadGifFile(gifFileName);
        if (n == 0) {
            UnloadGIF();
            return 0;
        }
        // A window handle that is not valid is treated as no window at all, so the GIF loads
        // without animation.
        if (timerHwnd && !IsWindow(timerHwnd))
            timerHwnd = nullptr;
        if (GIFRenderInterface && timerHwnd) {
            render_ = GIFRenderInterface;
            BindTimerCallback();
            timerHwnd_ = timerHwnd;
            // A timer can only be set on a window of this thread: try one. (Wine sets it on any
            // window, and its ticks would then run on the other thread: the owner is asked too.)
            const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
            // The timer id is the player's address. The 60-second probe is killed at once: it only
            // shows that a timer can be set.
            if (GetWindowThreadProcessId(timerHwnd, nullptr) == GetCurrentThreadId() &&
                SetTimer(timerHwnd, id, 60000, &cGIFViewer::TimerCallback)) {
                KillTimer(timerHwnd, id);
            } else {
                // A negative count tells the owner the frames loaded but cannot animate. Both the
                // callback and the renderer are dropped.
                n = -n;
                FreeTimerCallback();
                holdsCallback_ = false;
                render_ = nullptr;
            }
            // Freeing only removes the player from the live set. holdsCallback_ and the renderer
            // stay, so backgrounds and drawing still work.
            if (n == 1)
                FreeTimerCallback();  // a single frame never needs the timer
        }
        // The magnitude is still the frame count. For example, 5 frames without a renderer give
        // −5.
        if (!GIFRenderInterface || !timerHwnd)
            n = -n;
        // Progress is reported with 0 before frames are built and 100 after.
        if (render_)
            render_->Rendered(viewerID_, 1, 1, 0);
        if (!BuildFrames()) {
            UnloadGIF();
            return 0;
        }
        ReleaseLoadingData();
        if (render_ && n != 0)
            render_->Rendered(viewerID_, std::abs(n), 1, 100);
        return n;
    } catch (const std::exception&) {
        UnloadGIF();
        return 0;
    }
}

void cGIFViewer::UnloadGIF()
{
    // The pending tick is killed and the player is taken out of the live set before anything is
    // freed, so a late tick finds nothing to follow.
    if (holdsCallback_ && timerHwnd_)
        KillTimer(timerHwnd_, reinterpret_cast<UINT_PTR>(this));
    FreeTimerCallback();
    holdsCallback_ = false;
    render_ = nullptr;
    timerHwnd_ = nullptr;

    frames_.clear();
    animationState_ = 0;
    animationIndex_ = 0;

    ReleaseBackground();

    // The strip DC gets its original bitmap back before the DC and the strip bitmap are destroyed.
    if (stripDC_ && stripOldBitmap_)
        SelectObject(stripDC_.get(), stripOldBitmap_);
    stripOldBitmap_ = nullptr;
    stripDC_.reset();
    stripBitmap_.reset();
    stripBits_ = nullptr;
    stripWidth_ = stripHeight_ = 0;
    stripRowBytes_ = 0;

    paletteTable_.clear();
    maskPalette_.clear();
    paletteNumber_ = 0;
    ReleaseLoadingData();
}

// ---- The timer ----------------------------------------------------------------------------------

void cGIFViewer::BindTimerCallback()
{
    // The player registers under the lock that TimerCallback uses to check membership.
    std::lock_guard<std::mutex> lock(LiveMutex());
    LivePlayers().insert(this);
    timerBound_ = true;
    holdsCallback_ = true;
}

void cGIFViewer::FreeTimerCallback()
{
    // Repeated calls do nothing once the player is unbound.
    if (!timerBound_)
        return;
    std::lock_guard<std::mutex> lock(LiveMutex());
    LivePlayers().erase(this);
    timerBound_ = false;
}

void CALLBACK cGIFViewer::TimerCallback(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime)
{
    // idEvent is dereferenced only after it is found in the live set.
    cGIFViewer* player = reinterpret_cast<cGIFViewer*>(idEvent);
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        if (!LivePlayers().count(player))
            player = nullptr;
    }
    if (!player) {
        // The tick belongs to a player that is gone or unloaded, so the timer is removed instead
        // of firing again.
        KillTimer(hWnd, idEvent);
        return;
    }
    try {
        player->AnimationTimerProc(hWnd, uMsg, idEvent, dwTime);
    } catch (const std::exception&) {
        // No timer is pending any more: the animation has stopped, and says so.
        player->animationState_ = 0;
    }
}

bool cGIFViewer::ArmTimer(HWND hWnd, int32_t delay)
{
    // Each delay arms a single tick, which the next AnimationTimerProc kills and may rearm.
    if (SetTimer(hWnd, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(delay), &cGIFViewer::TimerCallback))
        return true;
    // Without a pending timer the animation cannot go on: "playing" would be a lie.
    animationState_ = 0;
    return false;
}

void cGIFViewer::AnimationTimerProc(HWND hWnd, UINT /*uMsg*/, UINT_PTR idEvent, DWORD /*dwTime*/)
{
    // Windows timers repeat, so the tick is killed first. A null hWnd means a direct call with
    // nothing to kill.
    if (hWnd)
        KillTimer(hWnd, idEvent);  // every timer is one-shot
    const int32_t n = FrameCount();
    if (n == 0)
        return;
    bool wrapped = false;
    // Stepping past the last frame wraps to 1, and that wrap counts as one finished loop.
    if (++animationIndex_ > n) {
        animationIndex_ = 1;
        wrapped = true;
    }
    DrawCurrentFrame();

    bool goOn = true;
    if (n == 1) {
        loopCounter_ = 1;
        animationState_ = 0;
        goOn = false;
    } else if (wrapped && loopCount_ != 0) {
        if (++loopCounter_ == loopCount_) {
            animationState_ = 0;
            goOn = false;
        }
    }
    if (hWnd) {
        // The wait before the next frame is the delay of the frame just drawn.
        if (goOn)
            ArmTimer(hWnd, FrameProperty(animationIndex_, 0));
        else if (render_)
            render_->Rendered(viewerID_, animationIndex_, 2, loopCounter_);
    }
}

// ---- States -------------------------------------------------------------------------------------

void cGIFViewer::SetAnimationState(int32_t Action)
{
    if (!render_)
        return;
    // Action 0 stops, 1 plays, 2 pauses, 3 steps and 4 redraws. Anything else is taken as 0.
    if (Action < 0 || Action > 4)
        Action = 0;
    const int32_t n = FrameCount();
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(this);
    switch (Action) {
    case 0:
    case 2:
        // Pausing a paused animation, or stopping or pausing a single frame, leaves it stopped.
        // Otherwise a running timer is killed first.
        if (n == 1 || animationState_ == 2) {
            animationState_ = 0;
        } else {
            if (animationState_ == 1)
                KillTimer(timerHwnd_, id);
            animationState_ = Action;
        }
        break;
    case 1:
        if (animationState_ == 1)
            return;
        // Playing from a stop restarts at frame 1 with no loops counted. From a pause or a step it
        // goes on from the next frame.
        if (animationState_ == 0) {
            loopCounter_ = 0;
            animationIndex_ = 1;
        } else {
            ++animationIndex_;  // past the end, drawing takes it back to 1
        }
        animationState_ = 1;
        DrawCurrentFrame();
        // A single frame is drawn once and reported finished immediately.
        if (n > 1) {
            ArmTimer(timerHwnd_, FrameProperty(animationIndex_, 0));
        } else {
            animationState_ = 0;
            render_->Rendered(viewerID_, 1, 2, 1);
        }
        break;
    case 3:
        if (n == 1) {
            animationState_ = 0;
        } else {
            // Stepping while playing stops on the frame already shown and clears the loop count.
            // Otherwise it advances one frame, wrapping past the end.
            if (animationState_ == 1) {
                KillTimer(timerHwnd_, id);
                loopCounter_ = 0;
            } else {
                ++animationIndex_;
            }
            animationState_ = 3;
        }
        DrawCurrentFrame();
        break;
    default:
        DrawCurrentFrame();
        break;
    }
}

void cGIFViewer::DrawCurrentFrame()
{
    const int32_t n = FrameCount();
    if (n == 0 || !render_)
        return;
    // An index out of range falls back to frame 1.
    if (animationIndex_ < 1 || animationIndex_ > n)
        animationIndex_ = 1;
    HDC dc = nullptr;
    HWND hwndRefresh = nullptr;
    bool autoRedraw = false;
    bool postNotify = false;
    // The renderer supplies the DC and the refresh choices for each draw. No DC means nothing is
    // drawn.
    render_->GetRenderDC(viewerID_, animationIndex_, dc, hwndRefresh, autoRedraw, postNotify);
    if (dc)
        PresentFrame(animationIndex_, dc, hwndRefresh, autoRedraw, postNotify, true, 0, 0, 0, 0, 0);
}

// ---- Properties ---------------------------------------------------------------------------------

int32_t cGIFViewer::FrameProperty(int32_t Index, int32_t propID) const
{
    if (!FramesLoaded() || Index < 1 || Index > FrameCount())
        return 0;
    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    switch (propID) {
    // Delays are never shorter than the minimum delay.
    case 0: return f.DelayMs < minimumDelay_ ? minimumDelay_ : f.DelayMs;
    case 1: return f.Left;
    case 2: return f.Top;
    case 3: return f.Width;
    case 4: return f.Height;
    case 5: return f.Disposal;
    case 6: return FrameCount();
    default: return 0;
    }
}

void cGIFViewer::SetLoopCount(int32_t newCount)
{
    // −1 means forever (0). Other values keep their low 16 bits, so 65537 becomes 1 and −2 becomes
    // 65534.
    loopCount_ = newCount == -1 ? 0 : (newCount & 0xFFFF);
}

void cGIFViewer::SetMinimumDelay(int32_t newMinimum)
{
    // Only the low 16 bits count. For example, −1 becomes 65535 and throws, and 5 is raised to 10.
    const int32_t value = newMinimum & 0xFFFF;
    if (value > 32767)
        throw std::overflow_error("MinimumDelay above 32767");
    minimumDelay_ = value < 10 ? 10 : value;
}

// ---- Drawing ------------------------------------------------------------------------------------

bool cGIFViewer::RenderFrame(int32_t Index, HDC hDC, HWND hWnd2Refresh, bool AutoRedraw, int32_t destX,
                             int32_t destY, int32_t destCx, int32_t destCY, int32_t StretchMode)
{
    if (!FramesLoaded() || Index < 1 || Index > FrameCount())
        return false;
    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    // A missing size falls back to the frame's own size, not the animation's.
    if (destCx < 1)
        destCx = f.Width;
    if (destCY < 1)
        destCY = f.Height;
    // Direct renders never compose in the bands and never notify the renderer.
    return PresentFrame(Index, hDC, hWnd2Refresh, AutoRedraw, false, false, destX, destY, destCx, destCY,
                        StretchMode);
}

bool cGIFViewer::PresentFrame(int32_t Index, HDC dc, HWND hwndRefresh, bool AutoRedraw, bool PostNotify,
                              bool useBackground, int32_t destX, int32_t destY, int32_t destCx, int32_t destCY,
                              int32_t mode)
{
    if (!stripDC_ || Index < 1 || Index > FrameCount())
        return false;
    const HDC given = dc;
    std::optional<WindowDC> windowDC;
    // dc may also be a window handle. Its borrowed DC is given back before the refresh below.
    if (!IsDeviceContext(dc)) {
        const HWND window = reinterpret_cast<HWND>(dc);
        if (!IsWindow(window))
            return false;
        windowDC.emplace(window);
        dc = windowDC->get();
        if (!dc)
            return false;
    }
    // Without bands, the frame is drawn straight onto the DC at the placement stored by the last
    // background call.
    if (useBackground && !bkg_.hDC) {
        useBackground = false;
        destX = bkg_.X;
        destY = bkg_.Y;
        destCx = bkg_.cX;
        destCY = bkg_.cY;
        mode = bkg_.StretchMode;
    }

    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    const HDC band = bkg_.hDC.get();
    const int32_t cX = bkg_.cX, cY = bkg_.cY;
    int32_t x, y, w, h;
    int32_t saved = 0;  // top of the band that keeps what a restore-to-previous frame covers
    if (useBackground) {
        mode = bkg_.StretchMode;
        // In mode 0, band coordinates are the frame's own offsets, cut at the band. Scaled modes
        // floor the offsets and sizes times the ratios.
        if ((mode & ~8) == 0) {
            x = f.Left;
            y = f.Top;
            w = f.Left + f.Width > cX ? cX - f.Left : f.Width;
            h = f.Top + f.Height > cY ? cY - f.Top : f.Height;
        } else {
            x = static_cast<int32_t>(std::floor(f.Left * bkg_.XRatio));
            y = static_cast<int32_t>(std::floor(f.Top * bkg_.YRatio));
            w = static_cast<int32_t>(std::floor(f.Width * bkg_.XRatio));
            h = static_cast<int32_t>(std::floor(f.Height * bkg_.YRatio));
        }
        // A colour background has only the working band before the saved area. A DC source also
        // keeps its pristine copy, which pushes the saved area down to 2·cY.
        saved = bkg_.hBrush ? cY : 2 * cY;
        // A restore-to-previous frame first saves the band area it is about to cover.
        if (f.Disposal == 3 && w > 0 && h > 0)
            BitBlt(band, 0, saved, w, h, band, x, y, SRCCOPY);
        DrawFrame(Index, band, (mode & ~8) != 0, x, y, w, h, true);
        // The composed working band is copied to the destination whole, so transparent pixels show
        // the background behind them.
        BitBlt(dc, bkg_.X, bkg_.Y, cX, cY, band, 0, 0, SRCCOPY);
    } else {
        x = destX;
        y = destY;
        w = destCx;
        h = destCY;
        float xRatio = 0, yRatio = 0;
        // Each frame is placed and scaled on its own within the destination box.
        ScaleToDestination(Index, x, y, w, h, mode, xRatio, yRatio);
        DrawFrame(Index, dc, (mode & ~8) != 0, x, y, w, h, false);
    }
    windowDC.reset();

    // Disposal runs after the frame has been shown, so the next frame composes on the cleared
    // band. Disposal 2 restores from the pristine copy or the brush, and disposal 3 restores the
    // area saved before drawing.
    if (useBackground && w > 0 && h > 0) {
        if (f.Disposal == 2 && !bkg_.hBrush) {
            BitBlt(band, x, y, w, h, band, x, y + cY, SRCCOPY);
        } else if (f.Disposal == 2) {
            // Kept inside the working band: below it lies the area a restore-to-previous
            // frame saved.
            RECT r{x, y, static_cast<LONG>(std::floor((f.Left + f.Width) * bkg_.XRatio)),
                   static_cast<LONG>(std::floor((f.Top + f.Height) * bkg_.YRatio))};
            const RECT working{0, 0, cX, cY};
            IntersectRect(&r, &r, &working);
            FillRect(band, &r, bkg_.hBrush.get());
        } else if (f.Disposal == 3) {
            BitBlt(band, x, y, w, h, band, 0, saved, SRCCOPY);
        }
    }

    if (hwndRefresh) {
        // The refreshed area is the whole band placement when composing, or just the frame's
        // rectangle when drawing directly.
        const RECT r = useBackground ? RECT{bkg_.X, bkg_.Y, bkg_.X + cX, bkg_.Y + cY} : RECT{x, y, x + w, y + h};
        // AutoRedraw only invalidates the area, without erasing. Otherwise the area is validated
        // and any pending paint runs at once.
        if (AutoRedraw)
            InvalidateRect(hwndRefresh, &r, FALSE);
        else
            RedrawWindow(hwndRefresh, &r, nullptr, RDW_VALIDATE | RDW_UPDATENOW);
    }
    if (PostNotify && render_)
        render_->Rendered(viewerID_, Index, 0, reinterpret_cast<intptr_t>(given));
    return true;
}

void cGIFViewer::DrawFrame(int32_t Index, HDC dc, bool stretch, int32_t x, int32_t y, int32_t w, int32_t h,
                           bool intoBackground)
{
    if (w < 1 || h < 1)
        return;
    int oldMode = 0;
    POINT oldOrigin{};
    // Direct draws switch to halftone stretching, which needs the brush origin reset. The band DC
    // already got halftone when it was created.
    if (!intoBackground) {
        oldMode = SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, &oldOrigin);
    }
    GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    const HDC strip = stripDC_.get();
    auto blit = [&](DWORD rop) {
        // Each frame sits in the strip at column Position, at its own unscaled size.
        if (stretch)
            StretchBlt(dc, x, y, w, h, strip, f.Position, 0, f.Width, f.Height, rop);
        else
            BitBlt(dc, x, y, w, h, strip, f.Position, 0, rop);
    };
    // This points into the table itself, because the transparent entry is changed there for a
    // moment.
    uint32_t* column = paletteTable_.data() + 256 * static_cast<size_t>(f.PaletteNo);
    if (f.TransFlag) {
        // Mask pass: the transparent index white, everything else black; ANDed, it clears the
        // frame's opaque pixels and keeps the destination under the transparent ones. The image
        // pass then ORs the colours in, with black (nothing) at the transparent index.
        maskPalette_[f.TransIndex] = 0xFFFFFF;
        // The mask colour is set only while the palette is loaded, so maskPalette_ is otherwise
        // all zero.
        LoadStripPalette(maskPalette_.data());
        maskPalette_[f.TransIndex] = 0;
        blit(SRCAND);
        // The frame's palette keeps its real colour at the transparent index. Only the strip's
        // loaded copy sees the zero.
        const uint32_t keep = column[f.TransIndex];
        column[f.TransIndex] = 0;
        LoadStripPalette(column);
        column[f.TransIndex] = keep;
        // The strip now holds an altered palette, so the cache is invalidated and the next opaque
        // frame reloads its palette.
        paletteNumber_ = -1;
        blit(SRCPAINT);
    } else {
        // The palette is reloaded only when the frame uses a different one from the palette last
        // loaded into the strip.
        if (f.PaletteNo != paletteNumber_) {
            LoadStripPalette(column);
            paletteNumber_ = f.PaletteNo;
        }
        blit(SRCCOPY);
    }
    if (!intoBackground) {
        SetStretchBltMode(dc, oldMode);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    }
}
