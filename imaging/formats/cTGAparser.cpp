// cTGAparser, reading half: Targa types 1, 2, 3, 9, 10 and 11 into premultiplied 32-bit pixels.
#include "imaging/formats/cTGAparser.h"

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"

#include <cstring>

namespace {

// The footer signature is matched with case folded, by upper-casing the file's lowercase letters.
constexpr char kFooterText[] = "TRUEVISION-XFILE.";
constexpr size_t kFooterTextLen = sizeof(kFooterText) - 1;
// The fixed Targa header comes before the image ID and the colour map.
constexpr size_t kHeaderSize = 18;

// Position of the footer text inside the last `tail` bytes of the window, or -1.
int64_t FindFooterText(const ReaderWindow& src, size_t tail)
{
    if (src.size < tail)
        return -1;
    // Every start that fits is tried, and the first match wins; with a tail of 22 and 17 signature
    // characters, that is six starts.
    for (size_t p = src.size - tail; p + kFooterTextLen <= src.size; ++p) {
        size_t i = 0;
        for (; i < kFooterTextLen; ++i) {
            uint8_t c = src.U8(p + i);
            if (c >= 'a' && c <= 'z')
                c = static_cast<uint8_t>(c - 32);
            if (c != static_cast<uint8_t>(kFooterText[i]))
                break;
        }
        if (i == kFooterTextLen)
            return static_cast<int64_t>(p);
    }
    return -1;
}

// A depth of 15 or 16 takes two bytes. Any depth not listed gives 0, which callers treat as
// unsupported.
int BytesForDepth(int bits)
{
    switch (bits) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
    }
}

} // namespace

bool cTGAparser::LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset,
                            int32_t streamLength)
{
    ReaderWindow src = MakeReaderWindow(inStream, streamOffset, streamLength);
    Header h;
    if (!CheckTGAHeader(src, h))
        return false;
    // Types 1 and 9 are colour-mapped; 2, 3, 10 and 11 are true-colour or grey.
    if (h.imageType == 1 || h.imageType == 9)
        ReadColorMappedTGA(src, h, cHost);
    else
        ReadTrueColorTGA(src, h, cHost);
    // The readers return nothing; success means the host holds a bitmap afterwards, because a
    // reader that fails either never creates one or destroys it.
    return cHost.Handle() != nullptr;
}

bool cTGAparser::CheckTGAHeader(const ReaderWindow& src, Header& h) const
{
    bool footer = src.size > 23 && FindFooterText(src, 22) >= 0;
    // At least one byte must follow the 18-byte header.
    if (src.size <= kHeaderSize)
        return false;
    h.idLength = src.U8(0);
    h.mapType = src.U8(1);
    h.imageType = src.U8(2);
    h.mapFirst = src.U16(3);
    h.mapLength = src.U16(5);
    h.mapEntryBits = src.U8(7);
    h.width = src.U16(12);
    h.height = src.U16(14);
    h.pixelDepth = src.U8(16);
    h.descriptor = src.U8(17);

    switch (h.imageType) {
    case 1: case 2: case 3: case 9: case 10: case 11: break;
    default: return false;
    }
    if (h.width < 1 || h.height < 1)
        return false;
    h.bytesPerPixel = BytesForDepth(h.pixelDepth);
    if (h.bytesPerPixel == 0)
        return false;
    bool colorMapped = h.imageType == 1 || h.imageType == 9;
    // Colour-mapped images must use 8-bit indexes and carry a colour map.
    if (colorMapped && (h.pixelDepth != 8 || h.mapType != 1))
        return false;
    h.mapBytes = 0;
    if (h.mapType == 1) {
        int entryBytes = BytesForDepth(h.mapEntryBits);
        if (h.mapLength < 1 || entryBytes == 0)
            return false;
        // The file holds mapLength entries; the first index only numbers them.
        h.mapBytes = static_cast<size_t>(h.mapLength) * entryBytes;
    }
    // Pixel data starts after the header, the image ID and the colour map.
    h.dataStart = kHeaderSize + h.idLength + h.mapBytes;
    uint64_t required = h.dataStart;
    const uint64_t pixels = static_cast<uint64_t>(h.width) * h.height;
    // Bit 3 marks the run-length types 9, 10 and 11.
    if ((h.imageType & 8) == 0)
        required += pixels * h.bytesPerPixel;
    else
        required += (pixels + 127) / 128 * (1 + static_cast<uint64_t>(h.bytesPerPixel));  // one run per 128 pixels at least
    // When the signature was found, the file must also hold the 26 bytes of its footer.
    if (footer)
        required += 26;
    return required <= src.size;
}

void cTGAparser::BuildFiveBitTable()
{
    // Entry 31 is 255 once the table is built, so it marks the table as ready.
    if (fiveBitTable_[31] != 0)
        return;
    for (int v = 0; v < 32; ++v)
        fiveBitTable_[v] = static_cast<uint8_t>(v * 8 | (v & 7));
}

bool cTGAparser::AlphaFromExtension(const ReaderWindow& src) const
{
    // Any file without a readable extension area counts as carrying alpha.
    if (src.size <= 43)
        return true;
    int64_t at = FindFooterText(src, 29);
    // The extension offset is read from the 8 bytes before the signature, and they must lie inside
    // the last 29 bytes.
    if (at < 0 || at < static_cast<int64_t>(src.size - 29 + 8))
        return true;
    uint32_t extOffset = src.U32(static_cast<size_t>(at - 8));
    // The area must be inside the window, 495 bytes long, and begin with its own size.
    if (extOffset < 1 || !src.Has(extOffset, 495) || src.U16(extOffset) != 495)
        return true;
    // Attributes types 3 (alpha) and 4 (premultiplied alpha) carry alpha; 0 to 2 do not.
    return src.U8(extOffset + 494) > 2;
}

void cTGAparser::ConvertPixel(const uint8_t* p, PixelForm form, uint8_t* out) const
{
    switch (form) {
    case PixelForm::Grey8:
        out[0] = out[1] = out[2] = p[0];
        out[3] = 0;
        break;
    case PixelForm::GreyAlpha16:
        out[0] = out[1] = out[2] = p[0];
        out[3] = p[1];
        break;
    case PixelForm::Rgb15:
    case PixelForm::Rgb16Alpha: {
        // Bits 0 to 4 are blue, bits 5 to 9 green and bits 10 to 14 red; bit 15 is the top bit of
        // p[1].
        unsigned v = p[0] | (p[1] & 0x7F) << 8;
        out[0] = fiveBitTable_[v & 31];
        out[1] = fiveBitTable_[(v >> 5) & 31];
        out[2] = fiveBitTable_[(v >> 10) & 31];
        // For example, bytes 0x1F, 0x80 give blue 255, green 0, red 0 and alpha 0, because bit 15
        // is set.
        out[3] = (form == PixelForm::Rgb16Alpha && (p[1] & 0x80) == 0) ? 255 : 0;
        break;
    }
    case PixelForm::Bgr24:
    case PixelForm::Bgr32NoAlpha:
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = 0;
        break;
    case PixelForm::Bgra32:
        std::memcpy(out, p, 4);
        break;
    }
}

void cTGAparser::PlaceRow(cAlphaImage& cHost, const Header& h, int fileRow, const uint8_t* row)
{
    // Descriptor bit 0x20 reverses the row order, so file row 0 goes to the last memory row.
    int memRow = (h.descriptor & 0x20) ? h.height - 1 - fileRow : fileRow;
    uint8_t* dst = cHost.BitsPointer() + static_cast<size_t>(memRow) * cHost.scanWidth();
    // Descriptor bit 0x10 mirrors each row from left to right.
    if (h.descriptor & 0x10) {
        for (int x = 0; x < h.width; ++x)
            std::memcpy(dst + 4 * static_cast<size_t>(h.width - 1 - x), row + 4 * static_cast<size_t>(x), 4);
    } else {
        std::memcpy(dst, row, static_cast<size_t>(h.width) * 4);
    }
}

void cTGAparser::FinishImage(cAlphaImage& cHost)
{
    int typeCode = 0;
    // The alpha state of the image is decided by FixImageAlpha over the finished pixels.
    cHost.SetAlpha(FixImageAlpha(cHost, typeCode));
    cHost.SetImageType(cAlphaImage::srcTarga);
}

void cTGAparser::ReadTrueColorTGA(const ReaderWindow& src, const Header& h, cAlphaImage& cHost)
{
    PixelForm form = PixelForm::Bgra32;
    // The low three bits are 3 for both grey types, 3 and 11.
    bool grey = (h.imageType & 7) == 3;
    switch (h.pixelDepth) {
    case 8: form = PixelForm::Grey8; break;
    case 15: BuildFiveBitTable(); form = PixelForm::Rgb15; break;
    case 16: {
        // Alpha is used only when the descriptor's low four bits, the attribute bits, are non-zero
        // and the extension area does not rule it out.
        bool useAlpha = (h.descriptor & 0x0F) != 0 && AlphaFromExtension(src);
        if (grey) {
            // A 16-bit grey Targa is 8 bits of grey followed by 8 bits of alpha, not 5-5-5 colour.
            form = useAlpha ? PixelForm::GreyAlpha16 : PixelForm::Grey8;
        } else {
            BuildFiveBitTable();
            form = useAlpha ? PixelForm::Rgb16Alpha : PixelForm::Rgb15;
        }
        break;
    }
    case 24: form = PixelForm::Bgr24; break;
    // 32-bit true-colour pixels always keep their fourth byte as alpha, with no check of the
    // extension area.
    default: form = PixelForm::Bgra32; break;
    }

    // The first colour-map index is a signed 16-bit number to this reader: one above 32767 in
    // front of true-colour pixels gives no picture.
    if (h.mapType == 1 && h.mapFirst > 32767)
        return;
    if (!cHost.InitializeDIB(h.width, h.height))
        return;
    const int bpp = h.bytesPerPixel;
    const size_t rowBytes = static_cast<size_t>(h.width) * 4;
    size_t pos = h.dataStart;

    if ((h.imageType & 8) == 0) {
        // The header check made sure that all raw rows are inside the data.
        const size_t fileRowBytes = static_cast<size_t>(h.width) * bpp;
        // 32-bit pixels with neither flip bit set go across in a single copy.
        if (bpp == 4 && (h.descriptor & 0x30) == 0) {
            std::memcpy(cHost.BitsPointer(), src.data + pos, fileRowBytes * h.height);
        } else {
            std::vector<uint8_t> row(rowBytes);
            for (int y = 0; y < h.height; ++y, pos += fileRowBytes) {
                const uint8_t* p = src.data + pos;
                for (int x = 0; x < h.width; ++x, p += bpp)
                    ConvertPixel(p, form, row.data() + 4 * static_cast<size_t>(x));
                PlaceRow(cHost, h, y, row.data());
            }
        }
    } else {
        std::vector<uint8_t> row(rowBytes);
        for (int y = 0; y < h.height; ++y) {
            // One bad packet discards the whole bitmap, so LoadStream reports failure.
            if (!DecodeRLERow(src, pos, row.data(), bpp, h.width, form)) {
                cHost.DestroyDIB();
                return;
            }
            PlaceRow(cHost, h, y, row.data());
        }
    }
    FinishImage(cHost);
}

void cTGAparser::ReadColorMappedTGA(const ReaderWindow& src, const Header& h, cAlphaImage& cHost)
{
    const int entryBytes = BytesForDepth(h.mapEntryBits);
    PixelForm form = PixelForm::Bgr24;
    switch (h.mapEntryBits) {
    case 8: form = PixelForm::Grey8; break;
    case 15: BuildFiveBitTable(); form = PixelForm::Rgb15; break;
    case 16:
        BuildFiveBitTable();
        form = AlphaFromExtension(src) ? PixelForm::Rgb16Alpha : PixelForm::Rgb15;
        break;
    case 24: form = PixelForm::Bgr24; break;
    // 32-bit map entries keep alpha only when the extension area allows it.
    default: form = AlphaFromExtension(src) ? PixelForm::Bgra32 : PixelForm::Bgr32NoAlpha; break;
    }

    // Stored entry k is palette index first + k; indexes without an entry stay 0.
    uint32_t palette[256] = {};
    size_t mapStart = kHeaderSize + h.idLength;
    // Entries that would land past index 255 are skipped. With a first index of 250 and 10
    // entries, only k from 0 to 5 are stored.
    for (int k = 0; k < h.mapLength && h.mapFirst + k < 256; ++k) {
        uint8_t bgra[4];
        ConvertPixel(src.data + mapStart + static_cast<size_t>(k) * entryBytes, form, bgra);
        std::memcpy(&palette[h.mapFirst + k], bgra, 4);
    }

    if (!cHost.InitializeDIB(h.width, h.height))
        return;
    std::vector<uint8_t> row(static_cast<size_t>(h.width) * 4);
    uint32_t* out = reinterpret_cast<uint32_t*>(row.data());
    size_t pos = h.dataStart;
    for (int y = 0; y < h.height; ++y) {
        if ((h.imageType & 8) == 0) {
            // Each raw index row is checked against the window before it is read.
            if (!src.Has(pos, static_cast<size_t>(h.width))) {
                cHost.DestroyDIB();
                return;
            }
            for (int x = 0; x < h.width; ++x)
                out[x] = palette[src.U8(pos + x)];
            pos += static_cast<size_t>(h.width);
        } else if (!DecodeRLEIndexRow(src, pos, row.data(), h.width, palette)) {
            cHost.DestroyDIB();
            return;
        }
        PlaceRow(cHost, h, y, row.data());
    }
    FinishImage(cHost);
}

bool cTGAparser::DecodeRLERow(const ReaderWindow& src, size_t& pos, uint8_t* row, int bytesPerPixel,
                              int width, PixelForm form) const
{
    int x = 0;
    while (x < width) {
        if (!src.Has(pos, 1))
            return false;
        int header = src.U8(pos++);
        // A header of 128 or more is a run of one repeated pixel, and a smaller one is a raw
        // packet; either way it holds 1 to 128 pixels.
        int count = (header & 127) + 1;
        if (count > width - x)
            return false;  // packets never continue into the next row
        uint8_t* out = row + 4 * static_cast<size_t>(x);
        if (header < 128) {
            if (!src.Has(pos, static_cast<size_t>(count) * bytesPerPixel))
                return false;
            for (int i = 0; i < count; ++i, pos += bytesPerPixel)
                ConvertPixel(src.data + pos, form, out + 4 * i);
        } else {
            if (!src.Has(pos, static_cast<size_t>(bytesPerPixel)))
                return false;
            ConvertPixel(src.data + pos, form, out);
            pos += bytesPerPixel;
            // Fill the run by doubling the block already written.
            size_t filled = 4, total = 4 * static_cast<size_t>(count);
            while (filled < total) {
                size_t n = filled <= total - filled ? filled : total - filled;
                std::memcpy(out + filled, out, n);
                filled += n;
            }
        }
        x += count;
    }
    return true;
}

bool cTGAparser::DecodeRLEIndexRow(const ReaderWindow& src, size_t& pos, uint8_t* row, int width,
                                   const uint32_t* palette) const
{
    uint32_t* out = reinterpret_cast<uint32_t*>(row);
    int x = 0;
    while (x < width) {
        if (!src.Has(pos, 1))
            return false;
        int header = src.U8(pos++);
        int count = (header & 127) + 1;
        if (count > width - x)
            return false;
        // A raw packet needs one index per pixel, while a run needs a single index.
        size_t need = header < 128 ? static_cast<size_t>(count) : 1;
        if (!src.Has(pos, need))
            return false;
        if (header < 128) {
            for (int i = 0; i < count; ++i)
                out[x + i] = palette[src.U8(pos++)];
        } else {
            uint32_t v = palette[src.U8(pos++)];
            for (int i = 0; i < count; ++i)
                out[x + i] = v;
        }
        x += count;
    }
    return true;
}
