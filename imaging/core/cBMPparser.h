#pragma once
// cBMPparser: reads Windows bitmap files (32-bit uncompressed ones itself, every other kind
// through the OLE picture loader), converts bitmap handles and OLE pictures into the image's
// premultiplied 32-bit form, and writes the image as a BMP file or byte array.

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstdint>
#include <string>
#include <vector>

class cAlphaImage;

class cBMPparser {
public:
    // False without touching cHost when the bytes are no "BM" bitmap or its width is below 1 or
    // its height 0. Otherwise true when cHost holds the picture (false and no picture when the
    // bitmap cannot be read). streamLength 0 = the rest of the array.
    bool LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset = 0,
                    int32_t streamLength = 0);

    // A bitmap handle (stdPic null) or an OLE picture into cHost. bitCount is informational.
    bool ConvertstdPicTo32bpp(IPicture* stdPic, HBITMAP Handle, cAlphaImage& cHost, int bitCount = 0);

    // A non-empty FileName writes that file, an empty one fills outStream. 24-bit when the
    // image is opaque or Keep32bppFormat is false (flattened over TransparentFillColor, red in
    // the low byte), 32-bit premultiplied otherwise.
    bool SaveAsBMP(cAlphaImage& cHost, const std::wstring& FileName, std::vector<uint8_t>& outStream,
                   bool Keep32bppFormat, COLORREF TransparentFillColor);

    // HIMETRIC to screen pixels along one axis, halves to even. Throws std::overflow_error when
    // value x 1440 or the result leaves the signed 32-bit range.
    static int HimetricToPixels(int32_t value, bool horizontal);
};
