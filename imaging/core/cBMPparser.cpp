// cBMPparser: bitmap files, bitmap handles and OLE pictures into the image; the image into BMP.
#include "imaging/core/cBMPparser.h"

#include "common/Handles.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/ReaderWindow.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// This is the two bytes "BM" read as one little-endian 16-bit value.
constexpr uint16_t kBitmapSignature = 0x4D42;  // "BM"
// These are the sizes of the file header and of the 40-byte info header; their sum, 54, is where
// the pixels start in written files.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Each row is padded to a multiple of 4 bytes. For example, 3 pixels at 24 bits is 72 bits,
// rounded to 96, which is 12 bytes.
int64_t RowBytes(int64_t bits, int64_t width)
{
    return ((bits * width + 31) & ~int64_t{31}) / 8;
}

// The OLE picture loader hands the headers, colour table and pixels of a bitmap to GDI as they
// stand, without comparing them with the bytes it holds. Only bitmaps whose every part lies
// inside the window, of a kind GDI decodes, go to it.
bool BitmapFitsWindow(const ReaderWindow& src)
{
    // The window must hold the file header plus the 4-byte header-size field that follows it.
    if (!src.Has(0, kFileHeaderSize + 4))
        return false;
    const uint32_t pixelOffset = src.U32(10);
    const uint32_t headerSize = src.U32(14);
    if (!src.Has(kFileHeaderSize, headerSize))
        return false;
    int64_t width = 0, height = 0;
    int planes = 0, bits = 0;
    uint32_t compression = BI_RGB, colorsUsed = 0, sizeImage = 0;
    size_t entryBytes = 4;
    size_t masksBytes = 0;
    // A 12-byte header has 16-bit width and height and 3-byte colour entries.
    if (headerSize == 12) {
        width = src.U16(18);
        height = static_cast<int16_t>(src.U16(20));
        planes = src.U16(22);
        bits = src.U16(24);
        entryBytes = 3;
    } else if (headerSize >= kInfoHeaderSize) {
        width = src.S32(18);
        height = src.S32(22);
        planes = src.U16(26);
        bits = src.U16(28);
        compression = src.U32(30);
        sizeImage = src.U32(34);
        colorsUsed = src.U32(46);
        // Only a bare 40-byte header is followed by three separate masks; larger headers hold the
        // masks inside themselves.
        if (compression == BI_BITFIELDS && headerSize == kInfoHeaderSize)
            masksBytes = 12;
    } else {
        return false;
    }
    if (planes != 1 || width < 1 || height == 0)
        return false;
    const int64_t rows = height < 0 ? -height : height;
    // The pixel count × 4 bytes must fit a signed 32-bit value.
    if (width * rows > INT32_MAX / 4)
        return false;
    switch (bits) {
    case 1: case 4: case 8: case 24: break;
    // A 12-byte header cannot describe 16- or 32-bit pixels.
    case 16: case 32: if (headerSize == 12) return false; break;
    default: return false;
    }
    switch (compression) {
    case BI_RGB: break;
    // Run-length data must be stored bottom-up, so a negative height is refused.
    case BI_RLE8: if (bits != 8 || height < 0) return false; break;
    case BI_RLE4: if (bits != 4 || height < 0) return false; break;
    case BI_BITFIELDS: if (bits != 16 && bits != 32) return false; break;
    default: return false;
    }
    // The palette holds colorsUsed entries, or 2^bits when colorsUsed is 0 or larger than that,
    // capped at 256. For example, an 8-bit file with colorsUsed 0 needs 256 × 4 = 1024 bytes after
    // the header.
    int64_t entries = colorsUsed;
    if (bits <= 8 && (entries == 0 || entries > (int64_t{1} << bits)))
        entries = int64_t{1} << bits;
    if (entries > 256)
        entries = 256;
    if (!src.Has64(static_cast<int64_t>(kFileHeaderSize) + headerSize,
                   static_cast<int64_t>(masksBytes) + entries * static_cast<int64_t>(entryBytes)))
        return false;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        // Two bytes of run-length data give at most 255 pixels: a header that claims far more
        // would only make GDI allocate and fill a huge picture from a few bytes.
        return sizeImage >= 2 && src.Has(pixelOffset, sizeImage) && width * rows <= int64_t{128} * sizeImage;
    }
    // Uncompressed pixels must all lie in the window: padded row bytes × rows from pixelOffset.
    return src.Has64(pixelOffset, RowBytes(bits, width) * rows);
}

void SetAllAlpha(cAlphaImage& cHost, uint8_t value)
{
    uint8_t* px = cHost.BitsPointer();
    const size_t count = static_cast<size_t>(cHost.Width()) * cHost.Height();
    for (size_t k = 0; k < count; ++k)
        px[4 * k + 3] = value;
}


} // namespace

// Only uncompressed 32-bit bitmaps are decoded here. Every other kind goes to the OLE picture
// loader after BitmapFitsWindow has checked it.
bool cBMPparser::LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset,
                            int32_t streamLength)
{
    ReaderWindow src = MakeReaderWindow(inStream, streamOffset, streamLength);
    // 34 bytes reach through the compression field at offset 30, the last field read before the
    // choice below.
    if (!src.Has(0, 34) || src.U16(0) != kBitmapSignature)
        return false;
    // These fields are read at the info-header positions whatever the header size. Other layouts
    // only use them to pick the path.
    const int bits = src.U16(28);
    const int32_t width = src.S32(18);
    const int32_t height = src.S32(22);
    if (width < 1 || height == 0)
        return false;

    // A negative height marks top-down rows, and the row count is its magnitude.
    const int64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
    const uint32_t pixelOffset = src.U32(10);
    const int64_t rowBytes = RowBytes(bits, width);
    const bool fits = src.Has64(pixelOffset, rowBytes * rows);

    if (fits && bits == 32 && src.U32(30) == BI_RGB && rows <= INT32_MAX &&
        cHost.InitializeDIB(width, static_cast<int>(rows))) {
        // Our own decoder: rows as the file holds them.
        const size_t scan = static_cast<size_t>(cHost.scanWidth());
        const uint8_t* pixels = src.data + pixelOffset;
        if (height > 0) {
            // A positive height means bottom-up rows, the same order as the image, so one copy
            // takes all rows.
            std::memcpy(cHost.BitsPointer(), pixels, scan * static_cast<size_t>(rows));
        } else {
            // Top-down rows are reversed so that the file's last row lands first.
            for (int64_t r = 0; r < rows; ++r)
                std::memcpy(cHost.BitsPointer() + r * scan, pixels + (rows - 1 - r) * scan, scan);
        }
        int typeCode = 0;
        // FixImageAlpha inspects the copied fourth bytes and chooses both the alpha kind and the
        // image type code.
        const int alphaKind = FixImageAlpha(cHost, typeCode);
        cHost.SetAlpha(alphaKind);
        cHost.SetImageType(typeCode);
        return true;
    }

    // Everything not decoded above must pass the window check before GDI sees its bytes.
    if (!BitmapFitsWindow(src))
        return false;
    PicturePtr picture = BytesToPicture(src.data, src.size);
    if (!picture)
        return false;
    return ConvertstdPicTo32bpp(picture.get(), nullptr, cHost, bits);
}

int cBMPparser::HimetricToPixels(int32_t value, bool horizontal)
{
    // value × 1440 / 2540 gives twips, which are then divided by twips per pixel. For example,
    // 2540 (one inch) at 96 dpi is 1440 / 15 = 96 pixels.
    int64_t scaled = static_cast<int64_t>(value) * 1440;
    if (scaled > INT32_MAX || scaled < INT32_MIN)
        throw std::overflow_error("Overflow");
    WindowDC screen(nullptr);
    int dpi = GetDeviceCaps(screen.get(), horizontal ? LOGPIXELSX : LOGPIXELSY);
    // A device that reports no DPI is treated as 96.
    if (dpi <= 0)
        dpi = 96;
    const double twipsPerPixel = 1440.0 / dpi;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    double pixels = std::nearbyint(static_cast<double>(scaled) / 2540.0 / twipsPerPixel);
    if (pixels > INT32_MAX || pixels < INT32_MIN)
        throw std::overflow_error("Overflow");
    return static_cast<int>(pixels);
}

bool cBMPparser::ConvertstdPicTo32bpp(IPicture* stdPic, HBITMAP Handle, cAlphaImage& cHost, int /*bitCount*/)
{
    int width = 0, height = 0;
    short pictureType = PICTYPE_NONE;
    OLE_XSIZE_HIMETRIC himetricWidth = 0;
    OLE_YSIZE_HIMETRIC himetricHeight = 0;
    DIBSECTION dib{};

    // For a plain bitmap, GetObjectW fills only the BITMAP part of the DIBSECTION, which is all
    // that is read before the 32-bit test.
    if (!stdPic && Handle) {
        if (GetObjectW(Handle, sizeof(DIBSECTION), &dib) == 0)
            return false;
        width = dib.dsBm.bmWidth;
        // A top-down DIB section reports a negative height, so its magnitude is used.
        height = std::abs(dib.dsBm.bmHeight);
    } else if (stdPic && SUCCEEDED(stdPic->get_Type(&pictureType)) && pictureType != PICTYPE_NONE &&
               pictureType != PICTYPE_UNINITIALIZED) {
        stdPic->get_Width(&himetricWidth);
        stdPic->get_Height(&himetricHeight);
        OLE_HANDLE handle = 0;
        if (pictureType == PICTYPE_ENHMETAFILE && (himetricWidth == 0 || himetricHeight == 0) &&
            SUCCEEDED(stdPic->get_Handle(&handle))) {
            // Some picture objects leave an enhanced metafile without a size: its frame is in
            // the same unit (0.01 mm).
            ENHMETAHEADER header{};
            // OLE_HANDLE is 32-bit, so it is sign-extended back to a pointer-sized handle.
            HENHMETAFILE emf = reinterpret_cast<HENHMETAFILE>(static_cast<LONG_PTR>(static_cast<LONG>(handle)));
            if (GetEnhMetaFileHeader(emf, sizeof header, &header)) {
                himetricWidth = header.rclFrame.right - header.rclFrame.left;
                himetricHeight = header.rclFrame.bottom - header.rclFrame.top;
            }
        }
        // These calls may throw std::overflow_error for huge sizes, which leaves this function by
        // exception.
        width = HimetricToPixels(himetricWidth, true);
        height = HimetricToPixels(himetricHeight, false);
    } else {
        return false;
    }
    if (width < 1 || height < 1 || !cHost.InitializeDIB(width, height))
        return false;

    HDC hostDC = cHost.LoadDIBinDC(true);
    bool is32 = false;
    if (!stdPic) {
        // 32-bit bitmaps (DIB sections of either row order too) come through GetDIBits, which
        // hands their rows over bottom-up with the fourth byte as it is.
        if (dib.dsBm.bmBitsPixel == 32) {
            BITMAPINFO bi{};
            bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi.bmiHeader.biWidth = width;
            // A positive height asks GetDIBits for bottom-up rows, the order of the image's own
            // bits.
            bi.bmiHeader.biHeight = height;
            bi.bmiHeader.biPlanes = 1;
            bi.bmiHeader.biBitCount = 32;
            bi.bmiHeader.biCompression = BI_RGB;
            WindowDC screen(nullptr);
            is32 = GetDIBits(screen.get(), Handle, 0, static_cast<UINT>(height), cHost.BitsPointer(), &bi,
                             DIB_RGB_COLORS) != 0;
        }
        if (!is32) {
            // Other bitmaps are copied with BitBlt. SelectGuard restores the memory DC's old
            // bitmap before the DC itself is deleted.
            UniqueDC memDC(CreateCompatibleDC(hostDC));
            {
                SelectGuard select(memDC.get(), Handle);
                BitBlt(hostDC, 0, 0, width, height, memDC.get(), 0, 0, SRCCOPY);
            }
        }
    } else {
        if (pictureType == PICTYPE_METAFILE || pictureType == PICTYPE_ENHMETAFILE)
            std::memset(cHost.BitsPointer(), 255, static_cast<size_t>(cHost.scanWidth()) * height);
        // The source starts at himetricHeight with a negative height because HIMETRIC y grows
        // upward. This flips the picture into screen order.
        stdPic->Render(hostDC, 0, 0, width, height, 0, himetricHeight, himetricWidth, -himetricHeight, nullptr);
    }
    cHost.LoadDIBinDC(false);

    int alphaKind = cAlphaImage::alphaOpaque;
    int typeCode = cAlphaImage::srcBitmap;
    if (!stdPic) {
        if (is32) {
            alphaKind = FixImageAlpha(cHost, typeCode);
        } else {
            SetAllAlpha(cHost, 255);
        }
    } else if (pictureType == PICTYPE_METAFILE || pictureType == PICTYPE_ENHMETAFILE) {
        // What the metafile did not paint is still the opaque white of the fill: transparent.
        uint32_t* px = reinterpret_cast<uint32_t*>(cHost.BitsPointer());
        const size_t count = static_cast<size_t>(width) * height;
        bool anyTransparent = false;
        for (size_t k = 0; k < count; ++k) {
            if ((px[k] >> 24) == 255) {
                // Unpainted pixels become 0 in all four bytes, the premultiplied form of
                // transparent.
                px[k] = 0;
                anyTransparent = true;
            } else {
                px[k] |= 0xFF000000u;
            }
        }
        alphaKind = anyTransparent ? cAlphaImage::alphaBinary : cAlphaImage::alphaOpaque;
        // For OLE pictures, the picture type is stored as the image's type code.
        typeCode = pictureType;
    } else {
        SetAllAlpha(cHost, 255);
        typeCode = pictureType;
    }
    cHost.SetAlpha(alphaKind);
    cHost.SetImageType(typeCode);
    return true;
}

// A non-empty FileName writes the file and leaves outStream untouched; otherwise the whole bitmap
// goes to outStream.
bool cBMPparser::SaveAsBMP(cAlphaImage& cHost, const std::wstring& FileName, std::vector<uint8_t>& outStream,
                           bool Keep32bppFormat, COLORREF TransparentFillColor)
{
    if (!cHost.Handle())
        return false;
    FileHandlePtr file;
    if (!FileName.empty()) {
        HANDLE h = OpenFileHandle(FileName, false);
        // Both INVALID_HANDLE_VALUE and a null handle count as failure to open.
        if (h == INVALID_HANDLE_VALUE || !h)
            return false;
        file.reset(h);
    }

    const int alphaKind = ScanImageAlpha(cHost);

    const int width = cHost.Width();
    const int height = cHost.Height();
    std::vector<uint8_t> rows;
    int bits = 24;
    // ScanImageAlpha's verdict picks the layout: opaque becomes 24-bit, a kept 32-bit copy is
    // premultiplied as stored, and anything else is flattened to 24-bit.
    if (alphaKind == cAlphaImage::alphaOpaque) {
        // The colours as stored, whatever the alpha bytes say: an image whose alpha bytes are all
        // 0 (as GDI leaves them) counts as opaque and must not come out as the fill colour.
        if (!cHost.GetDIBbits(rows, true, true, false, true, true, 0, 0, 0, 0, true))
            return false;
    } else if (Keep32bppFormat) {
        bits = 32;
        rows.assign(cHost.BitsPointer(), cHost.BitsPointer() + static_cast<size_t>(cHost.scanWidth()) * height);
    } else {
        FlattenToBackground(cHost, TransparentFillColor, rows, true);
    }
    const int64_t pixelBytes = RowBytes(bits, width) * height;
    // The row buffer must be exactly the padded size the header will state; any other size fails
    // instead of writing a mismatched file.
    if (pixelBytes + 54 > INT32_MAX || static_cast<int64_t>(rows.size()) != pixelBytes)
        return false;

    // Zero-filled, so the reserved fields, compression (BI_RGB) and palette counts stay 0.
    uint8_t header[54] = {};
    auto put16 = [&header](size_t at, uint32_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&header](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put16(0, kBitmapSignature);
    put32(2, static_cast<uint32_t>(54 + pixelBytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    // A positive height declares bottom-up rows, matching the buffer's order.
    put32(22, static_cast<uint32_t>(height));
    put16(26, 1);
    put16(28, static_cast<uint32_t>(bits));
    put32(34, static_cast<uint32_t>(pixelBytes));

    if (!file) {
        outStream.assign(header, header + 54);
        outStream.insert(outStream.end(), rows.begin(), rows.end());
        return true;
    }
    // Signature, file size, reserved, offset, info header, pixels: one write each.
    static const size_t pieces[][2] = {{0, 2}, {2, 4}, {6, 4}, {10, 4}, {14, 40}};
    for (const auto& piece : pieces) {
        DWORD written = 0;
        if (!WriteFile(file.get(), header + piece[0], static_cast<DWORD>(piece[1]), &written, nullptr) ||
            written != piece[1])
            return false;
    }
    DWORD written = 0;
    // The file succeeds only when every pixel byte is written.
    return WriteFile(file.get(), rows.data(), static_cast<DWORD>(rows.size()), &written, nullptr) &&
           written == rows.size();
}
