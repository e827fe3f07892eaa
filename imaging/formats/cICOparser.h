#pragma once
// cICOparser: Windows icon (.ico) and cursor (.cur) files. Picks the entry that best fits a
// wanted size and colour depth and decodes it into a cAlphaImage: PNG entries through the PNG
// reader, bitmap entries by our own decoder (so the result never depends on the screen's colour
// depth), with transparency from the AND mask or, at 32 bits, from the alpha bytes. Also turns an
// icon or cursor handle into a cAlphaImage.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/formats/ReaderWindow.h"

class cAlphaImage;

class cICOparser {
public:
    // Entry properties of the last source read; Index counts from 1 and a value outside
    // 1..IconCount throws std::out_of_range.
    int Height(int Index) const;
    int Width(int Index) const;
    bool IsIconPNG(int Index) const;
    int bitDepth(int Index) const;
    int IconCount() const { return headerCount_; }
    int ColorCount(int Index) const;
    int ColorByteOffset(int Index) const;

    // False: not an icon or cursor file, cHost untouched. True: an icon or cursor; cHost then
    // holds the best-fitting entry, or no picture when that entry cannot be decoded. Without a
    // target (cHost null) only the directory is read. streamLength 0 = the whole array, handed
    // back. streamOffset is where the file starts in inStream; every entry offset counts from it.
    bool LoadStream(std::vector<uint8_t>& inStream, int desiredWidth, int desiredHeight,
                    cAlphaImage* cHost, int32_t& streamOffset, int32_t& streamLength,
                    int32_t& icoBitDepth, ULONG_PTR GlobalToken = 0);

    // An icon or cursor handle into cHost. True when cHost holds the picture.
    bool ConvertstdPicTo32bpp(HICON Handle, cAlphaImage& cHost);

private:
    struct IconDirEntry {
        uint8_t width = 0;       // 0 = 256
        uint8_t height = 0;      // 0 = 256
        uint8_t colorCount = 0;
        uint8_t reserved = 0;
        uint16_t planes = 0;     // 1 bitmap entry, 255 PNG entry
        int16_t bitCount = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };

    const IconDirEntry& Entry(int Index) const;
    int64_t MaskByteOffset(int Index) const;
    int64_t XorMaskSize(int Index) const;
    int64_t AndMaskSize(int Index) const;
    int64_t ColorOffset(int Index) const;  // -1 when the header length lies outside the source
    // Mask or alpha into the decoded colour pixels; false when the mask is outside the source.
    bool ApplyIconMask(int Index, cAlphaImage& cHost);
    int BestEntryIndex(int desiredWidth, int desiredHeight, int icoBitDepth) const;
    bool CheckPngEntry(int Index);
    // Colour pixels of a bitmap entry into cHost; false when it cannot be decoded.
    bool DecodeBitmapEntry(int Index, cAlphaImage& cHost);

    int16_t headerReserved_ = 0;
    int16_t headerType_ = 0;
    int16_t headerCount_ = 0;
    std::vector<IconDirEntry> entries_;  // entries_[0] is entry 1
    ReaderWindow source_;                // the bytes being read; empty between calls
};
