#pragma once
// cGIFViewer: the animated-GIF player. It reads a GIF with a parser of its own, decodes every
// frame as colour indices into one 8-bit DIB section (the frame strip) and blits frames from it
// with their palettes, driven by a one-shot window timer bound to the player object. Owners
// hear from it through IGifRender.

#include "controls/IGifRender.h"
#include "common/Handles.h"
#include "imaging/core/modParsers.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class cGIFViewer {
public:
    cGIFViewer() = default;
    ~cGIFViewer();
    cGIFViewer(const cGIFViewer&) = delete;
    cGIFViewer& operator=(const cGIFViewer&) = delete;

    // Frame count: N > 0 loaded and timer-driven; -N loaded without a timer (no interface, no
    // window of this thread); 0 nothing loaded.
    int32_t LoadGIF(const std::wstring& gifFileName, int32_t ViewerID, IGifRender* GIFRenderInterface = nullptr,
                    HWND timerHwnd = nullptr);
    void UnloadGIF();

    // Draws frame Index straight onto hDC (a DC, or a window cast to HDC), without background
    // or disposal. A size below 1 is the frame's own.
    bool RenderFrame(int32_t Index, HDC hDC, HWND hWnd2Refresh = nullptr, bool AutoRedraw = false,
                     int32_t destX = 0, int32_t destY = 0, int32_t destCx = 0, int32_t destCY = 0,
                     int32_t StretchMode = 3);
    // propID 0 delay (ms, at least MinimumDelay), 1 Left, 2 Top, 3 Width, 4 Height, 5 Disposal,
    // 6 frame count; 0 for a bad index or propID.
    int32_t FrameProperty(int32_t Index, int32_t propID) const;

    int32_t AnimationIndex() const { return animationIndex_; }
    int32_t AnimationState() const { return animationState_; }
    // 0 stop, 1 play, 2 pause, 3 step, 4 draw the current frame.
    void SetAnimationState(int32_t Action);

    bool SetAnimationBkgColor(int32_t bkgColor);
    // bkgMethod 1: bkgDC_Color is a DC (or a window cast to one) to copy the background from;
    // otherwise a colour (negative: a system colour).
    bool SetAnimationBkg(int32_t bkgMethod, intptr_t bkgDC_Color, int32_t destX = 0, int32_t destY = 0,
                         int32_t destCx = 0, int32_t destCY = 0, int32_t StretchMode = 3,
                         int32_t bkgDC_X = -1, int32_t* bkgDC_Y = nullptr);
    void ScaleToDestination(int32_t Index, int32_t& X, int32_t& Y, int32_t& cX, int32_t& cY, int32_t Mode,
                            float& xRatio, float& yRatio) const;
    COLORREF WindowBkgColor() const;

    int32_t Height() const { return logicalHeight_; }
    int32_t Width() const { return logicalWidth_; }
    int32_t LoopCount() const { return loopCount_; }
    void SetLoopCount(int32_t newCount);
    int32_t MinimumDelay() const { return minimumDelay_; }
    // Throws std::overflow_error when the low 16 bits exceed 32767.
    void SetMinimumDelay(int32_t newMinimum);

    // The frame's 256 colours, red x 65536 + green x 256 + blue; always 256 entries.
    bool FramePalette(int32_t Index, std::vector<int32_t>& Palette) const;
    // PicType 1: an 8-bit bitmap with the frame's palette; otherwise a one-image GIF picture.
    PicturePtr FrameImage(int32_t Index, int32_t PicType);

private:
    friend struct cGIFViewerProbe;  // tests read the assembled and encoded bytes

    struct GifFrameInfo {
        int32_t Left = 0, Top = 0, Width = 0, Height = 0;
        int32_t DelayMs = 0;
        int32_t PaletteNo = 0;
        // While reading: offset of the frame's control extension (its 0x21), or of its image
        // separator when it has none, -1 before either. After building: x in the frame strip.
        int32_t Position = -1;
        uint8_t TransIndex = 0, TransFlag = 0, Disposal = 0;
    };
    struct GifDataSpan {
        int32_t Length = 0;   // image separator through the data's zero terminator
        int32_t FilePos = 0;  // offset of the image separator
    };
    struct BackgroundInfo {
        UniqueDC hDC;
        UniqueBitmap bands;
        HGDIOBJ hOldBitmap = nullptr;
        UniqueBrush hBrush;
        int32_t StretchMode = 0;
        int32_t X = 0, Y = 0, cX = 0, cY = 0;
        float XRatio = 0, YRatio = 0;
    };
    struct EndOfFile {};  // a read past the end of the file; handled inside ReadGifFile

    // Reading (cGIFViewer.cpp)
    uint16_t ReadGifFile(const std::wstring& path);
    uint8_t ReadGifByte();
    uint16_t ReadGifWord();
    void ReadGifBytes(size_t n);
    void ReadColorTable(int32_t paletteNo, int bits);
    void SkipSubBlocks();
    bool BuildFrames();
    void PrepareGifBuffer();
    // Assembles frame i's one-image GIF into gifBuffer_; returns its byte count.
    size_t AssembleFrameGif(int32_t i);
    // Decodes the one-image GIF in gifBuffer_ into frame i's columns of the strip.
    void DecodeFrameGif(int32_t i, size_t count);
    void LoadStripPalette(const uint32_t* colors);
    void ReleaseLoadingData();

    // Playback (cGIFViewerPlayback.cpp)
    static void CALLBACK TimerCallback(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
    void BindTimerCallback();
    void FreeTimerCallback();
    void AnimationTimerProc(HWND hWnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);
    bool ArmTimer(HWND hWnd, int32_t delay);
    void DrawCurrentFrame();
    bool PresentFrame(int32_t Index, HDC dc, HWND hwndRefresh, bool AutoRedraw, bool PostNotify, bool useBackground,
                      int32_t destX, int32_t destY, int32_t destCx, int32_t destCY, int32_t mode);
    void DrawFrame(int32_t Index, HDC dc, bool stretch, int32_t x, int32_t y, int32_t w, int32_t h,
                   bool intoBackground);
    bool FramesLoaded() const { return !frames_.empty(); }
    int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
    // Row r (0 = top) of frame f's columns in the strip, which is bottom-up in memory.
    uint8_t* StripRow(const GifFrameInfo& f, int32_t r) const
    {
        return stripBits_ + static_cast<size_t>(stripHeight_ - 1 - r) * stripRowBytes_ + static_cast<size_t>(f.Position);
    }
    const uint32_t* PaletteColumn(int32_t paletteNo) const { return paletteTable_.data() + 256 * static_cast<size_t>(paletteNo); }

    // Background (cGIFViewerBackground.cpp)
    void ReleaseBackground();
    HBRUSH MakeBrush(int32_t color) const;

    // Export (cGIFViewerExport.cpp)
    PicturePtr FrameToBitmap(int32_t Index);
    PicturePtr FrameToGif(int32_t Index);
    bool EncodeFrameGif(int32_t Index, std::vector<uint8_t>& out);

    // ---- Per file ----
    std::vector<GifFrameInfo> frames_;   // frame i is frames_[i - 1]
    std::vector<GifDataSpan> spans_;     // parallel to frames_ while loading
    std::vector<uint32_t> paletteTable_; // 256 entries per palette column
    int32_t paletteNumber_ = 0;          // last palette read; after building, the one in the strip (-1 none)
    int32_t logicalWidth_ = 0, logicalHeight_ = 0;
    int32_t loopCount_ = 0;
    uint8_t restoreToPrevious_ = 0;
    uint8_t bkgColorIndex_ = 0;
    bool hasGlobalTable_ = false;

    // The file, held in memory between reading and building.
    std::vector<uint8_t> file_;
    size_t seek_ = 0;
    std::vector<uint8_t> readBuffer_;
    std::vector<uint8_t> gifBuffer_;
    std::vector<uint8_t> indexBuffer_;   // one frame's decoded indices, top row first

    // The frame strip.
    UniqueDC stripDC_;
    UniqueBitmap stripBitmap_;
    HGDIOBJ stripOldBitmap_ = nullptr;
    uint8_t* stripBits_ = nullptr;
    int32_t stripWidth_ = 0, stripHeight_ = 0;
    size_t stripRowBytes_ = 0;
    std::vector<uint32_t> maskPalette_;

    // ---- Playback ----
    int32_t viewerID_ = 0;
    IGifRender* render_ = nullptr;
    HWND timerHwnd_ = nullptr;
    bool timerBound_ = false;       // the callback reaches this player
    bool holdsCallback_ = false;    // LoadGIF made a callback (SetAnimationBkg asks for it)
    int32_t animationState_ = 0;
    int32_t animationIndex_ = 0;
    int32_t loopCounter_ = 0;
    int32_t minimumDelay_ = 50;

    BackgroundInfo bkg_;
};
