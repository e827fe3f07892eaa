#pragma once
// modGIFlzw: the one GIF LZW decoder of the system (the image library's reader and the GIF player
// both decode with it), and the row order of interlaced images.

#include <cstddef>
#include <cstdint>

// Decodes LZW data (the image's data sub-blocks joined, without their length bytes) with the
// given minimum code size into one colour index per pixel, at most outSize of them. Decoding
// ends at the end code, at a code the table does not hold, at a first code that is neither a
// clear code nor a literal, or when the data runs out; pixels not reached are left as they were.
// Returns the number of pixels written, so a caller can tell how far a damaged image got. A
// minimum code size outside 1 to 11 decodes nothing.
size_t DecodeGifLzw(const uint8_t* data, size_t size, int minCodeSize, uint8_t* out, size_t outSize);

// The most pixels LZW data of dataBytes bytes can decode to (0 for a minimum code size outside
// 1 to 11), so that a frame claiming more is refused before anything of its size is allocated.
uint64_t MostGifLzwPixels(size_t dataBytes, int minCodeSize);

// The image row that stored row `storedRow` (0-based, in file order) fills: the row itself, or
// for an interlaced image the row of its pass (every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1). Any height from 1 up works, rows below 8 included.
int GifImageRow(int storedRow, int height, bool interlaced);
