#pragma once
// cPNGwriter: writes a cAlphaImage as a PNG file or into a byte array, in the smallest colour
// type that holds its pixels (palette, grey, RGB with or without a key colour, RGBA), always 8 bits
// per sample, not interlaced, all image data in one IDAT chunk. It keeps text, time, background
// and row-filter properties between saves. Compression and checksums come from zlib, found at run
// time; without zlib every save answers false.
//
// Only the image library calls it (the image's PNG saving and property members); tests call the
// same entry points directly.

#include <windows.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/modParsers.h"

class cAlphaImage;
class cCDECL;

class cPNGwriter {
public:
    // Property ids; each one is a single bit of the set of properties that are set.
    static constexpr int pngTitle = 1;
    static constexpr int pngAuthor = 2;
    static constexpr int pngDescription = 4;
    static constexpr int pngCopyright = 8;
    static constexpr int pngCreationTime = 16;
    static constexpr int pngSoftware = 32;
    static constexpr int pngDisclaimer = 64;
    static constexpr int pngWarning = 128;
    static constexpr int pngSource = 256;
    static constexpr int pngComment = 512;
    static constexpr int pngCustom = 1024;          // custom keyword texts (keyword beside the value)
    static constexpr int pngTime = 2048;            // modification time (SYSTEMTIME, local time)
    static constexpr int pngBackground = 4096;      // COLORREF-style colour, low 24 bits
    static constexpr int pngFilterChoice = 8192;    // row filter choice 0 to 6

    cPNGwriter();
    ~cPNGwriter();
    cPNGwriter(const cPNGwriter&) = delete;
    cPNGwriter& operator=(const cPNGwriter&) = delete;

    // Values: texts as std::wstring or const wchar_t*, whole numbers (int, long, long long,
    // unsigned, short, bool, double, float), times as SYSTEMTIME (local time) or a text that reads
    // as a date in the user's locale. An empty std::any counts as an empty text or 0.
    bool PropertySet(int PropertyID, const std::any& PropertyValue, const std::wstring& Keyword = {});
    bool PropertyRemove(int PropertyID, const std::wstring& Keyword = {});
    // std::wstring for the texts, SYSTEMTIME for the time (30 Dec 1899 00:00 when not set),
    // int32_t for the background (-1 when not set) and the filter choice; empty for an unknown id.
    std::any PropertyGet(int PropertyID, const std::wstring& Keyword = {}) const;

    // FileName not empty: writes the file (through a temporary file in the same folder that
    // replaces the old one only once it is complete); outStream is not touched. FileName empty:
    // outStream becomes the complete PNG. True only when everything through IEND was written.
    bool SaveAsPNG(cAlphaImage& cHost, const std::wstring& FileName, std::vector<uint8_t>& outStream);

private:
    struct CustomText {
        std::wstring keyword;  // as the latest PropertySet spelled it
        std::wstring text;
    };
    // Where a chunk goes: a file, or the end of the byte array.
    struct Output {
        HANDLE file = nullptr;
        std::vector<uint8_t>* stream = nullptr;
    };

    // ---- properties ----
    int PropertyIndex(int PropertyID, const std::wstring& Keyword) const;
    static std::wstring CleanText(const std::wstring& text);
    static int CleanKeyword(std::wstring& keyword);
    static int StandardKeywordId(const std::wstring& keyword);
    static bool IsValidPropertyID(int PropertyID);
    bool WriteStandardTexts(Output& out, bool beforeImage);
    bool WriteTime(Output& out);
    bool WriteCustomTexts(Output& out);

    // ---- colour analysis ----
    bool BuildPalette(int alphaKind);
    void BuildTrueColor(int alphaKind);
    bool WritePalette(Output& out, bool& skipBackground);
    bool WriteBackground(Output& out);
    bool WriteTransparency(Output& out);

    // ---- row filters and image data ----
    static int32_t CalcRowBytes(int32_t width, int32_t bitsPerPixel);
    bool EncodeImageData(Output& out, const cAlphaImage& cHost, int filterChoiceValue);
    bool WriteImageData(Output& out, std::vector<uint8_t>& compressed, uint32_t compressedLength);

    // ---- chunk output and zlib ----
    // Room for zlib's output: n + n / 100 + 12, rounded half to even; zlib's worst case fits.
    static uint64_t CompressCapacity(uint64_t n);
    bool FindZlibCompress(const cAlphaImage& cHost);
    uint32_t CalcChunkCRC(const uint8_t* address, uint32_t byteCount);
    bool ZlibCompress(uint8_t* destination, uint32_t& capacity, const uint8_t* source, uint32_t length);
    bool WriteHeader(Output& out, const cAlphaImage& cHost, int interlace);
    bool WriteEnd(Output& out);
    // buffer = four type letters followed by the data.
    bool WriteChunk(Output& out, const uint8_t* buffer, uint32_t dataLength);
    bool WriteChunk(Output& out, const std::vector<uint8_t>& buffer)
    {
        return WriteChunk(out, buffer.data(), static_cast<uint32_t>(buffer.size() - 4));
    }

    bool SaveToOutput(cAlphaImage& cHost, Output& out);
    void ReleaseSaveFields();

    // ---- kept between saves ----
    int32_t filterChoice_ = 0;
    int32_t backgroundColor_ = 0;
    std::vector<std::wstring> standardTexts_;  // slots 0 to 9, one per standard keyword
    SYSTEMTIME timeValue_{};                   // the time property, local time
    std::vector<CustomText> customTexts_;      // in the order their keywords were first set
    int32_t propertyFlags_ = 0;

    // ---- fields of one save ----
    std::unique_ptr<cCDECL> zlibCaller_;
    std::string zlibFile_;
    bool useCompress2_ = false;
    ArrayView sourceView_;
    int colorType_ = 0;
    int32_t transparentValue_ = -1;
    int paletteCount_ = 0;                 // entries in paletteBuffer
    int backgroundIndex_ = -1;             // palette slot of the background colour
    std::vector<uint8_t> paletteBuffer_;   // "PLTE" and 3 bytes per entry
    std::vector<uint8_t> alphaTable_;      // "tRNS" and the alphas of the leading non-opaque entries
    std::vector<uint8_t> pixelBytes_;      // rows in the chosen colour type, bottom row first
    int32_t pixelRowStride_ = 0;           // distance between rows in pixelBytes
};
