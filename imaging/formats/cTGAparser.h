#pragma once
// cTGAparser: Targa images. The reader decodes colour-mapped (types 1, 9) and true-colour or grey
// (types 2, 3, 10, 11) images, raw or run-length encoded, into a cAlphaImage.

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/ReaderWindow.h"

class cAlphaImage;

class cTGAparser {
public:
    // Targa has no signature: the header is taken when it is plausible for streamLength bytes
    // (0 = the rest of the array). False: not taken, cHost untouched. Otherwise true exactly when
    // cHost holds the picture (a broken run-length row leaves it without one).
    bool LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset = 0,
                    int32_t streamLength = 0);

    // ==== Writer ===============================================================================
public:
    // Stores cHost as a Targa 2.0 file: built in outStream, then written to FileName when it is
    // not empty (an existing file is replaced only once the new one is complete). Colour-mapped
    // or grey 8-bit with ReduceBitDepth when the opaque image allows, else 24-bit, or 32-bit with
    // alpha (premultiplied as held, plus the extension area, with AllowPreMultipliedPixels).
    // Compress stores run-length rows when that is smaller. Sizes above 65535 are refused.
    bool SaveAsTGA(const std::wstring& FileName, std::vector<uint8_t>& outStream, cAlphaImage& cHost,
                   bool AllowPreMultipliedPixels, bool Compress, bool ReduceBitDepth);

private:
    bool WriteTGA(std::vector<uint8_t>& outStream, const cAlphaImage& cHost,
                  bool AllowPreMultipliedPixels, bool Compress, bool ReduceBitDepth);
    static void UnpremultiplyPixels(const cAlphaImage& cHost, bool withAlpha, std::vector<uint8_t>& data);
    // False when more than 256 colours occur; else data holds one byte per pixel and colorMap the
    // entries (empty for grey).
    static bool ReduceToEightBit(const cAlphaImage& cHost, std::vector<uint8_t>& data,
                                 std::vector<uint8_t>& colorMap);
    static size_t EncodeRLE(const std::vector<uint8_t>& data, int bytesPerPixel, int width, int height,
                            std::vector<uint8_t>& out);
    static size_t BuildExtensionArea(uint8_t* area);

    // ==== Reader internals =====================================================================
private:
    // How one stored pixel (or colour-map entry) becomes blue, green, red, alpha.
    enum class PixelForm { Grey8, GreyAlpha16, Rgb15, Rgb16Alpha, Bgr24, Bgra32, Bgr32NoAlpha };

    struct Header {
        size_t idLength = 0;
        int mapType = 0;
        int imageType = 0;
        int mapFirst = 0;
        int mapLength = 0;
        int mapEntryBits = 0;
        int width = 0;
        int height = 0;
        int pixelDepth = 0;
        int descriptor = 0;
        int bytesPerPixel = 0;
        size_t mapBytes = 0;
        size_t dataStart = 0;  // pixel data, from the start of the window
    };

    bool CheckTGAHeader(const ReaderWindow& src, Header& h) const;
    void ReadTrueColorTGA(const ReaderWindow& src, const Header& h, cAlphaImage& cHost);
    void ReadColorMappedTGA(const ReaderWindow& src, const Header& h, cAlphaImage& cHost);
    bool DecodeRLERow(const ReaderWindow& src, size_t& pos, uint8_t* row, int bytesPerPixel,
                      int width, PixelForm form) const;
    bool DecodeRLEIndexRow(const ReaderWindow& src, size_t& pos, uint8_t* row, int width,
                           const uint32_t* palette) const;
    void BuildFiveBitTable();
    bool AlphaFromExtension(const ReaderWindow& src) const;
    void ConvertPixel(const uint8_t* p, PixelForm form, uint8_t* out) const;
    // Puts a decoded file row (width x BGRA) into its place in cHost.
    static void PlaceRow(cAlphaImage& cHost, const Header& h, int fileRow, const uint8_t* row);
    static void FinishImage(cAlphaImage& cHost);

    // 5-bit channel to 8 bits: v * 8 | (v & 7); entry 31 non-zero marks the table as built.
    uint8_t fiveBitTable_[32] = {};
};
