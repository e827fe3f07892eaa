#pragma once
// IGifRender: what a cGIFViewer asks of its owner. The owner says where each animation frame is
// drawn, and hears about drawn frames, loading progress and the end of the animation.

#include <windows.h>

#include <cstdint>

class IGifRender {
public:
    // Asked before every frame the animation draws; every answer starts 0 / false.
    // destDC: where to draw, 0 for nowhere this time; a window handle (cast to HDC) is taken as
    //         that window's DC for the one draw.
    // hwndRefresh: a window to refresh over the drawn rectangle, or 0.
    // bAutoRedraw: destDC is a window's persistent off-screen image: invalidate, don't update.
    // PostNotify: send Rendered message 0 once the frame is drawn.
    virtual void GetRenderDC(int32_t ViewerID, int32_t FrameIndex, HDC& destDC, HWND& hwndRefresh,
                             bool& bAutoRedraw, bool& PostNotify) = 0;

    // Message 0: frame FrameIndex was drawn into the DC in MsgValue.
    // Message 1: loading progress, MsgValue 0 to 100 percent.
    // Message 2: the animation ended on frame FrameIndex after MsgValue loops.
    virtual void Rendered(int32_t ViewerID, int32_t FrameIndex, int32_t Message, intptr_t MsgValue) = 0;

protected:
    ~IGifRender() = default;
};
