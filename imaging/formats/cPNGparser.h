#pragma once
// cPNGparser: reads a PNG image from bytes or from an open file into a cAlphaImage as premultiplied
// 32-bit BGRA pixels. GDI+ is offered the source first (when the image allows GDI+); otherwise
// the reader walks the chunks itself, decompresses the image data with zlib's "uncompress" when
// zlib is present (and allowed for the image) or with its own inflater, reverses the row filters
// and Adam7 interlacing, and converts every colour type and bit depth.
//
// Both loaders return true when the source was taken as PNG (GDI+ decoded it, or it starts with
// the PNG signature); whether pixels came out shows in the target (Handle not null). False means
// the source is no PNG and the target was not touched.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cAlphaImage;
class cCDECL;

class cPNGparser {
public:
    cPNGparser();
    ~cPNGparser();
    cPNGparser(const cPNGparser&) = delete;
    cPNGparser& operator=(const cPNGparser&) = delete;

    // Reads the streamLength bytes of Stream that begin at streamOffset (0: to the end). A window
    // reaching past the array is cut at its end; an offset outside it is no PNG.
    bool LoadStream(const std::vector<uint8_t>& Stream, cAlphaImage& dibClass, int streamOffset = 0,
                    int streamLength = 0, ULONG_PTR* GlobalToken = nullptr);
    // Reads the file through FileHandle (opened for reading; neither moved back nor closed here)
    // and hands FileName to GDI+. A file that cannot be read raises ReadFailure (modParsers).
    bool LoadFile(HANDLE FileHandle, const std::wstring& FileName, cAlphaImage& dibClass,
                  ULONG_PTR* GlobalToken = nullptr);

    // Header of the last load (GDI+ decodes fill width and height only).
    int Width() const { return width_; }
    int Height() const { return height_; }
    int BitDepth() const { return bitDepth_; }
    int ColorType() const { return colorType_; }
    int Interlace() const { return interlace_; }

private:
    enum class ChunkResult { Ok, Damaged };
    // Forgets the source of one load when the load ends, also when it ends by an exception.
    struct SourceReset {
        cPNGparser* parser;
        ~SourceReset() {
            parser->view_ = nullptr;
            parser->sourceSize_ = 0;
            parser->target_ = nullptr;
        }
    };

    bool ParsePNG(HANDLE fileHandle, const std::wstring& fileName, ULONG_PTR* GlobalToken);
    bool DecodeImageData();
    uint64_t RawDataSize() const;
    void GetPixelFormat(int& srcBitsPerPixel, int& filterStep) const;

    ChunkResult ReadIHDR(const uint8_t* data, uint32_t n, const uint8_t* typeAndData, uint32_t crc);
    ChunkResult ReadPLTE(const uint8_t* data, uint32_t n, const uint8_t* typeAndData, uint32_t crc);
    void ReadTRNS(const uint8_t* data, uint32_t n, const uint8_t* typeAndData, uint32_t crc);
    void PrepareGrayPalette();
    static bool IsPNGSignature(const uint8_t* bytes, size_t count);

    bool IsZlibAvailable();
    bool CheckChunkCRC(const uint8_t* typeAndData, uint32_t byteCount, uint32_t storedCRC);
    bool ZlibUncompress(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);
    bool InflateData(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize);

    bool DecodeNonInterlaced(uint8_t* data);
    bool DecodeInterlaced(uint8_t* data);
    // Writes one unfiltered row of a pass to image row y, from column x0 in steps of dx.
    bool ConvertRow(const uint8_t* src, int y, int x0, int dx);
    bool ConvertTrueColor8(const uint8_t* src, uint32_t* dst, int dx, int count) const;
    bool ConvertIndexedGray(const uint8_t* src, uint32_t* dst, int dx, int count) const;
    bool ConvertDepth16(const uint8_t* src, uint32_t* dst, int dx, int count) const;
    bool BuildPixelTable();

    // Source of one load: bytes in place (stream mode) or the file handle (file mode).
    const uint8_t* view_ = nullptr;
    size_t sourceSize_ = 0;
    cAlphaImage* target_ = nullptr;

    // Image header; all 0 until an IHDR is read.
    int width_ = 0;
    int height_ = 0;
    uint8_t bitDepth_ = 0;
    uint8_t colorType_ = 0;
    uint8_t interlace_ = 0;
    uint64_t expectedSize_ = 0;  // decompressed bytes the header asks for

    std::vector<uint8_t> palette_;       // 3 bytes an entry
    std::vector<uint8_t> transparency_;  // raw tRNS data (padded to 256 for palette images)
    int32_t transparencyKey_ = -1;       // -1: no transparency applies
    std::vector<uint8_t> imageData_;     // joined IDAT data

    std::string zlibFile_;           // file that exports "uncompress"
    std::unique_ptr<cCDECL> zlib_;   // absent without zlib

    uint32_t pixelTable_[256] = {};  // palette and grey samples as premultiplied pixels
    int pixelTableCount_ = 0;        // valid entries of pixelTable
};
