#pragma once
// The own desktop's thumbnail: a capture of the primary screen, scaled with a tent filter into
// bottom-up 24-bit rows (blue, green, red; each row padded with zeros to a multiple of 4 bytes).

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace modResize {

// Bytes in one 24-bit row of Width pixels: 3 x Width rounded up to a multiple of 4.
std::int64_t RowStride(std::int64_t Width);

// The header of a bottom-up 24-bit BI_RGB DIB of that size, as the thumbnail rows are laid out.
BITMAPINFO Header24(int Width, int Height);

// Triangle of height 0.5 and radius 2: 0.5 - |d| / 4 for |d| < 2, else 0.
double TentWeight(double d);

// Scales a Ws x Hs picture in Source (at least RowStride(Ws) x Hs bytes) to Wt x Ht into
// Target, which is sized to RowStride(Wt) x Ht bytes (row ends zero). Every target pixel sums up
// to 4 x 4 source pixels, edge pixels repeated, weighted by TentWeight; the exact sum is rounded
// halves to even. The first and last target pixel of a row or column sample the first and last
// source pixel; a target of width or height 1 samples the first column or row. A source that is
// empty or shorter than its size says gives a black target. Work tables are kept between calls
// of the same sizes, and a Target already of the right size is reused.
void ResampleDIB24(const std::uint8_t* Source, std::size_t SourceBytes, std::vector<std::uint8_t>& Target,
                   int Ws, int Hs, int Wt, int Ht);
void ResampleDIB24(const std::vector<std::uint8_t>& Source, std::vector<std::uint8_t>& Target,
                   int Ws, int Hs, int Wt, int Ht);

// The vector instructions the resampler may use: all that the processor has (the default), at
// most SSSE3, or only the SSE2 that every x64 processor has. Every choice gives the same bytes.
enum class VectorPaths { Best, Ssse3, Sse2 };
void SetVectorPaths(VectorPaths Paths);

// Makes the capture surface for the present screen, takes one capture into it that is never
// used (a process's first capture is the slow one), and makes the resampler's tables and rows for
// scaling to BoxWidth x BoxHeight, so that the first switch allocates nothing on its way.
void PrepareCapture(int BoxWidth, int BoxHeight);

// Copies the whole primary screen (layered windows included) with one BitBlt into a kept
// 24-bit DIB section of the screen's size. A capture still pending is replaced. A copy that
// fails gives a black capture, never the one before.
void CaptureScreen();
// The same copy from another device context, read from (0, 0) at the screen's size.
void CaptureFrom(HDC Source);

// Scales the pending capture, in place, to BoxWidth x BoxHeight into ThumbBits and draws
// ThumbBits into TargetDC at (0, 0). Without a pending capture nothing changes.
void DrawCaptureScaled(HDC TargetDC, int BoxWidth, int BoxHeight);

// The last scaled thumbnail of the own desktop.
const std::vector<std::uint8_t>& ThumbBits();

// True between CaptureScreen and DrawCaptureScaled.
bool CapturePending();

} // namespace modResize
