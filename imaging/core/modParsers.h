#pragma once
// modParsers: plain procedures shared by the image core and the format readers and writers.
// Nothing here keeps state between calls.

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ByteSwap.h"

class cAlphaImage;

// A non-owning view of foreign memory as a one- or two-dimensional array with zero-based
// indexes. A two-dimensional view is indexed (position within a row, row). Detach it before the
// memory behind it goes away; a detached view is empty and frees nothing.
struct ArrayView {
    uint8_t* data = nullptr;
    int elementSize = 1;  // 1 (bytes) or 4 (32-bit values)
    int dimensions = 0;   // 0 = detached
    int count1 = 0;       // elements in the first dimension (a row)
    int count2 = 0;       // elements in the last dimension (rows); 1 for a one-dimensional view

    bool IsAttached() const { return data != nullptr; }
    // Start of row r as bytes or as 32-bit values.
    uint8_t* Row(int r) const { return data + static_cast<size_t>(r) * count1 * elementSize; }
    uint32_t* LongRow(int r) const { return reinterpret_cast<uint32_t*>(Row(r)); }
    uint8_t& Byte(int i, int r) const { return Row(r)[i]; }
    size_t ByteCount() const { return static_cast<size_t>(count1) * count2 * elementSize; }
};

// Releases a COM object when its owner goes.
struct ComRelease {
    void operator()(IUnknown* p) const {
        if (p) p->Release();
    }
};
using PicturePtr = std::unique_ptr<IPicture, ComRelease>;

// ---- Bytes and sizes ---------------------------------------------------------------------------
int32_t ReadLongAt(const void* address);
// Bytes of one row padded to a multiple of 4; throws std::overflow_error beyond 32 bits.
int32_t ScanLineBytes(uint8_t bitsPerPixel, int32_t width);

// ---- OLE pictures ------------------------------------------------------------------------------
// count bytes from bytes[start] through OleLoadPicture; null when out of range or on failure.
PicturePtr BytesToPicture(const std::vector<uint8_t>& bytes, size_t start, size_t count);
PicturePtr BytesToPicture(const uint8_t* bytes, size_t count);
// A picture owning handle (destroyed with the picture); kind is PICTYPE_BITMAP, _ICON, ...
PicturePtr HandleToPicture(HANDLE handle, int pictureKind);

// ---- Alpha -------------------------------------------------------------------------------------
// Classifies the alpha of a two-dimensional byte view of 32-bit pixels and, with fix, brings the
// block into premultiplied form. imageType -1 on entry skips the scan (treated as opaque).
void CheckAlphaChannel(const ArrayView& pixels, bool fix, int& alphaKind, int& imageType);
void GrayScaleWeights(int formula, float& wr, float& wg, float& wb);

// ---- Files -------------------------------------------------------------------------------------
// wide false: the wide functions are chosen when the desktop window is a Unicode window.
HANDLE OpenFileHandle(const std::wstring& fileName, bool forReading, bool wide = false);
bool RemoveFile(const std::wstring& fileName, bool wide = false);
bool PathExists(const std::wstring& fileName, bool wide = false);
// Owns a file handle from OpenFileHandle.
struct FileHandleClose {
    void operator()(void* h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using FileHandlePtr = std::unique_ptr<void, FileHandleClose>;
// An open file that could not be read: the system's error code. It is kept apart from a file
// that is no picture or a damaged one, so that a load stops at once instead of offering bytes it
// never got to the next reader.
class ReadFailure : public std::runtime_error {
public:
    explicit ReadFailure(DWORD code);
    DWORD Code() const { return code_; }

private:
    DWORD code_;
};
// Size of the open file. Throws ReadFailure when the system cannot tell it.
uint64_t OpenFileSize(HANDLE file);
// The whole open file from its start, read until every byte is in. Throws ReadFailure when a
// read fails, the file ends before its size (ERROR_HANDLE_EOF) or it does not fit in memory.
void ReadWholeFile(HANDLE file, std::vector<uint8_t>& bytes);
// count bytes at the file's current position. Throws ReadFailure as ReadWholeFile does.
void ReadFileExactly(HANDLE file, uint8_t* into, size_t count);

// ---- Regions -----------------------------------------------------------------------------------
// Region of the pixels whose alpha is not 0, in image coordinates: style 0 bounding rectangle,
// 1 one rectangle per row, 2 one rectangle per run. The caller owns the region; 0 on failure.
HRGN RegionFromAlpha(const cAlphaImage& image, int style);
// list[first..last] become one region; records first-2 and first-1 are overwritten by the
// region-data header.
HRGN RegionFromRects(std::vector<RECT>& list, int first, int last, int left, int width);
HRGN RegionFromRectChunks(std::vector<RECT>& list, int last, int left, int width);

// ---- Views -------------------------------------------------------------------------------------
// dimensions 1: countLast elements; 2: countFirst per row x countLast rows. address null detaches.
void MapByteArray(ArrayView& view, int dimensions, int countLast, int countFirst, void* address);
void MapLongArray(ArrayView& view, int dimensions, int countLast, int countFirst, void* address);
size_t ArrayByteCount(const std::vector<uint8_t>& bytes);
// Two-dimensional byte view of the image's pixels (scanWidth x Height, row 0 = bottom). Without a
// picture the view stays as it was. detach true empties the view.
void MapDIBPixels(ArrayView& view, const cAlphaImage* image, bool detach = false);
// CheckAlphaChannel over the image's own pixels: the alpha kind, without changing a pixel.
int ScanImageAlpha(const cAlphaImage& image);
// The same, bringing the pixels into premultiplied form; imageType gets the scan's type code.
int FixImageAlpha(cAlphaImage& image, int& imageType);
// Opaque copy over a solid colour (COLORREF, red in the low byte): 24-bit rows padded to 4 bytes
// or 32-bit rows, bottom row first.
void FlattenToBackground(const cAlphaImage& image, COLORREF color, std::vector<uint8_t>& out,
                         bool form24);

// ---- Search ------------------------------------------------------------------------------------
// Binary search in list[1..count] (ascending; list[0] is not read). Returns the index found or,
// with notFound true, the index at which value would be inserted.
int32_t SortedLongSearch(const int32_t* list, int32_t value, int32_t count, bool& notFound);
