// cICOparser: icon and cursor files and handles into premultiplied 32-bit pixels.
#include "imaging/formats/cICOparser.h"

#include "common/Handles.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"
#if __has_include("imaging/formats/cPNGparser.h")
#include "imaging/formats/cPNGparser.h"
// Defined only when the PNG reader's header is present. Without it, LoadStream still picks PNG
// entries but returns false for them.
#define ICO_HAS_PNG_READER 1
#endif

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Bytes of one row of `bits` bits per pixel, padded to 4 bytes, in 64 bits (never overflows for
// the 16-bit bit counts and the widths of 1 to 256 that reach it).
int64_t RowBytes(int64_t bits, int64_t width)
{
    // Example: 4 bits by 20 pixels is 80 bits; adding 31 gives 111, clearing the low five bits
    // gives 96, and 96 / 8 gives 12 bytes.
    return ((bits * width + 31) & ~int64_t{31}) / 8;
}

int SizeOf(uint8_t b)
{
    // A directory byte holds only 0 to 255, so 0 stands for 256.
    return b == 0 ? 256 : b;
}

// Empties the source view when the call ends, whichever way it ends.
struct DetachSource {
    ReaderWindow& view;
    // Because this runs from the destructor, source_ stops pointing into the caller's buffer even
    // when Entry throws part way through a load.
    ~DetachSource() { view = ReaderWindow{}; }
};

} // namespace

// ---- Entry properties -----------------------------------------------------------------------

const cICOparser::IconDirEntry& cICOparser::Entry(int Index) const
{
    // Both headerCount_ and entries_.size() are checked, so an index is refused when they
    // disagree. For example, ConvertstdPicTo32bpp sets headerCount_ to 0 while entries_ still
    // holds one entry.
    if (Index < 1 || Index > headerCount_ || Index > static_cast<int>(entries_.size()))
        throw std::out_of_range("cICOparser: entry index out of range");
    return entries_[static_cast<size_t>(Index) - 1];
}

int cICOparser::Height(int Index) const { return SizeOf(Entry(Index).height); }
int cICOparser::Width(int Index) const { return SizeOf(Entry(Index).width); }
// The value 255 is set only by CheckPngEntry; LoadStream resets every entry's planes to 1 before
// that.
bool cICOparser::IsIconPNG(int Index) const { return Entry(Index).planes == 255; }
int cICOparser::bitDepth(int Index) const { return Entry(Index).bitCount; }

int64_t cICOparser::XorMaskSize(int Index) const
{
    // Example: a 32 by 32 entry at 8 bits has rows of 32 bytes, so its colour data is 32 * 32 =
    // 1024 bytes.
    return RowBytes(Entry(Index).bitCount, Width(Index)) * Height(Index);
}

int64_t cICOparser::AndMaskSize(int Index) const
{
    return RowBytes(1, Width(Index)) * Height(Index);
}

int64_t cICOparser::MaskByteOffset(int Index) const
{
    const IconDirEntry& e = Entry(Index);
    // The AND mask is taken as the last bytes of the entry's data. At width 32 a mask row is 4
    // bytes, so a 32-high mask starts 128 bytes before the entry's end.
    return static_cast<int64_t>(e.offset) + e.size - AndMaskSize(Index);
}

int cICOparser::ColorCount(int Index) const
{
    const IconDirEntry& e = Entry(Index);
    // Only paletted depths below 9 bits with a readable first byte get a count. That byte is taken
    // as the header length h.
    if (e.bitCount >= 9 || !source_.Has(e.offset, 1))
        return 0;
    int64_t h = source_.U8(e.offset);
    // Example: 16 by 16 at 4 bits, size 296, h 40. The colour data is 128 bytes and the mask 64
    // bytes, so (296 - 232) / 4 = 16 entries.
    return static_cast<int>((static_cast<int64_t>(e.size) - (XorMaskSize(Index) + AndMaskSize(Index) + h)) / 4);
}

int64_t cICOparser::ColorOffset(int Index) const
{
    const IconDirEntry& e = Entry(Index);
    if (!source_.Has(e.offset, 4))
        return -1;
    // Starts from the header length stored in the entry's first 4 bytes. Below 16 bits, the pixel
    // data follows a palette of 2^bitCount four-byte entries; at 8 bits it begins 40 + 1024 bytes
    // in.
    int64_t at = static_cast<int64_t>(e.offset) + source_.U32(e.offset);
    if (e.bitCount >= 0 && e.bitCount < 16)
        at += int64_t{4} << e.bitCount;
    return at;
}

int cICOparser::ColorByteOffset(int Index) const
{
    int64_t at = ColorOffset(Index);
    // An offset that does not fit an int is reported as -1, like a header outside the source.
    return at > INT32_MAX ? -1 : static_cast<int>(at);
}

// ---- Reading a file -------------------------------------------------------------------------

bool cICOparser::LoadStream(std::vector<uint8_t>& inStream, int desiredWidth, int desiredHeight,
                            cAlphaImage* cHost, int32_t& streamOffset, int32_t& streamLength,
                            int32_t& icoBitDepth, ULONG_PTR GlobalToken)
{
    // An offset equal to the array size is allowed here and leaves zero bytes. The directory check
    // below then refuses it.
    if (streamOffset < 0 || static_cast<size_t>(streamOffset) > inStream.size())
        return false;
    const size_t avail = inStream.size() - static_cast<size_t>(streamOffset);
    // The caller gets the chosen length back through the reference.
    if (streamLength == 0)
        streamLength = static_cast<int32_t>(avail);
    if (streamLength < 0)
        return false;
    source_.data = inStream.data() + streamOffset;
    // The window is clipped to the bytes actually present, so an oversized streamLength cannot
    // reach past the array.
    source_.size = static_cast<size_t>(streamLength) < avail ? static_cast<size_t>(streamLength) : avail;
    DetachSource detach{source_};
    // This is the only way LoadStream writes into inStream: the bit count copy in the entry loop.
    uint8_t* writable = inStream.data() + streamOffset;

    // Directory.
    if (source_.size < 6)
        return false;
    headerReserved_ = static_cast<int16_t>(source_.U16(0));
    headerType_ = static_cast<int16_t>(source_.U16(2));
    headerCount_ = static_cast<int16_t>(source_.U16(4));
    // headerCount_ is an int16_t, so a stored count above 32767 reads as negative and is refused
    // here.
    if (headerCount_ < 1 || headerReserved_ != 0 || (headerType_ != 1 && headerType_ != 2))
        return false;
    // Each directory entry is 16 bytes after the 6-byte header; three entries end at byte 54.
    const size_t dirEnd = 6 + 16 * static_cast<size_t>(headerCount_);
    if (dirEnd > source_.size)
        return false;
    entries_.assign(static_cast<size_t>(headerCount_), IconDirEntry{});
    uint64_t dataTotal = 0;
    for (int i = 0; i < headerCount_; ++i) {
        size_t at = 6 + 16 * static_cast<size_t>(i);
        IconDirEntry& e = entries_[static_cast<size_t>(i)];
        e.width = source_.U8(at);
        e.height = source_.U8(at + 1);
        e.colorCount = source_.U8(at + 2);
        e.reserved = source_.U8(at + 3);
        e.planes = source_.U16(at + 4);
        e.bitCount = static_cast<int16_t>(source_.U16(at + 6));
        e.size = source_.U32(at + 8);
        e.offset = source_.U32(at + 12);
        // The sum is 64-bit, so many large entry sizes cannot wrap before the check below.
        dataTotal += e.size;
    }
    // This only checks that the directory plus all declared sizes fit. Each entry's own offset is
    // checked in the next loop.
    if (dirEnd + dataTotal > source_.size)
        return false;

    // Entries: the image header's bit count wins over the directory's; PNG entries are marked.
    bool verdict = true;
    for (int i = 1; i <= headerCount_; ++i) {
        IconDirEntry& e = entries_[static_cast<size_t>(i) - 1];
        // The directory's planes value is discarded, so a PNG mark can come only from
        // CheckPngEntry.
        e.planes = 1;
        // Sixteen bytes are needed because the bit count word of a bitmap header sits at offset
        // 14.
        if (!source_.Has(e.offset, 16))
            return false;  // an entry whose data lies outside the file
        int v = source_.U16(e.offset + 14);
        // This value at offset 14 sends the entry to CheckPngEntry, which then checks the full
        // signature and the IHDR name.
        if (v == 0x5244) {
            verdict = CheckPngEntry(i);
        } else if (v != 0) {
            e.bitCount = static_cast<int16_t>(v);
        } else if (e.bitCount != 0) {
            // The header says 0 but the directory gives a depth. That depth is written
            // little-endian into the header bytes in inStream, so later reads of the header agree
            // with it.
            writable[e.offset + 14] = static_cast<uint8_t>(e.bitCount & 0xFF);
            writable[e.offset + 15] = static_cast<uint8_t>((e.bitCount >> 8) & 0xFF);
        } else {
            // Neither the header nor the directory gives a depth, so the whole load fails.
            verdict = false;
        }
    }
    if (!verdict)
        return false;
    // With no target, only the directory and entry headers are read.
    if (!cHost)
        return true;

    // A missing or non-positive size falls back to 32 by 32.
    if (desiredWidth < 1 || desiredHeight < 1) {
        desiredWidth = 32;
        desiredHeight = 32;
    }
    int best = BestEntryIndex(desiredWidth, desiredHeight, icoBitDepth);
    // No usable entry: the source still counts as an icon, and cHost is left untouched.
    if (best == 0)
        return true;

    if (IsIconPNG(best)) {
        bool result = false;
#ifdef ICO_HAS_PNG_READER
        const IconDirEntry& e = Entry(best);
        cPNGparser png;
        ULONG_PTR token = GlobalToken;
        // The PNG reader gets the entry's position in the whole array, which is the stream offset
        // plus the entry offset, and the entry's size.
        result = png.LoadStream(inStream, *cHost, streamOffset + static_cast<int32_t>(e.offset),
                                static_cast<int32_t>(e.size), &token);
#else
        (void)GlobalToken;
#endif
        // The image type is set only when the PNG reader produced a picture.
        if (cHost->Handle())
            cHost->SetImageType(cAlphaImage::srcIconPNG);
        return result;
    }

    // If decoding or masking fails, the half-built picture is destroyed. The result stays true
    // because the source is still an icon or cursor.
    if (!DecodeBitmapEntry(best, *cHost) || !ApplyIconMask(best, *cHost))
        cHost->DestroyDIB();
    return true;
}

bool cICOparser::CheckPngEntry(int Index)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    IconDirEntry& e = entries_[static_cast<size_t>(Index) - 1];
    e.planes = 255;
    // Twenty-six bytes cover the 8-byte signature, chunk length, chunk name, width, height, bit
    // depth and colour type.
    if (!source_.Has(e.offset, 26) || std::memcmp(source_.data + e.offset, kSignature, 8) != 0 ||
        std::memcmp(source_.data + e.offset + 12, "IHDR", 4) != 0) {
        // A bit count of 0 marks the entry as unusable; BestEntryIndex skips it.
        e.bitCount = 0;
        return false;
    }
    // 256 is stored as 0, as in the directory. Any other size outside 1 to 255 zeroes bitCount,
    // which also stops the depth step below.
    auto takeSize = [&e](int32_t value, uint8_t& sizeByte) {
        if (value == 256)
            sizeByte = 0;
        else if (value >= 1 && value <= 255)
            sizeByte = static_cast<uint8_t>(value);
        else
            e.bitCount = 0;
    };
    // The IHDR width and height are big-endian, so both reads go through SwapLongBytes before the
    // range test.
    takeSize(SwapLongBytes(source_.S32(e.offset + 16)), e.width);
    takeSize(SwapLongBytes(source_.S32(e.offset + 20)), e.height);
    // A depth is derived only when the directory gave none; otherwise the directory's bit count is
    // kept.
    if (e.bitCount == 0) {
        int depth = source_.U8(e.offset + 24);
        int colorType = source_.U8(e.offset + 25);
        // Colour type numbers follow the PNG standard. Sixteen-bit samples, grey with alpha (4)
        // and RGB with alpha (6) count as 32 bits, RGB (2) as 24, and other types take their
        // sample depth.
        if (depth == 16)
            e.bitCount = 32;
        else if (depth == 0)
            e.bitCount = 0;
        else if (colorType == 4 || colorType == 6)
            e.bitCount = 32;
        else if (colorType == 2)
            e.bitCount = 24;
        else
            e.bitCount = static_cast<int16_t>(depth);
    }
    return e.bitCount >= 1;
}

int cICOparser::BestEntryIndex(int desiredWidth, int desiredHeight, int icoBitDepth) const
{
    const int count = headerCount_;
    // A lone entry is chosen unless its bit count is 0.
    if (count < 2)
        return entries_[0].bitCount != 0 ? 1 : 0;

    std::vector<int> score(static_cast<size_t>(count) + 1, 0);
    int minimum = 10000;
    int best = 0;
    for (int i = 1; i <= count; ++i) {
        int bits = bitDepth(i);
        if (bits == 0)
            continue;
        // Entries smaller than wanted get a doubled, negative difference. Want 32 by 32 at 32
        // bits: a 48 by 48 32-bit entry scores 32, a 32 by 32 8-bit entry scores 24 and wins, and
        // a 16 by 16 entry scores -64.
        int dw = Width(i) - desiredWidth;
        if (desiredWidth > Width(i))
            dw *= 2;
        int dh = Height(i) - desiredHeight;
        if (desiredHeight > Height(i))
            dh *= 2;
        int s = dw + dh + std::abs(icoBitDepth - bits);
        // Depths above 32 bits are forced negative, so they never win the first pass.
        if (bits > 32)
            s = -10000;
        score[static_cast<size_t>(i)] = s;
        // An exact fit in size and depth ends the search at once.
        if (s == 0) {
            best = i;
            break;
        }
        // Only positive scores compete here. Entries smaller than wanted usually score negative
        // and wait for the fallback.
        if (s > 0 && s < minimum) {
            minimum = s;
            best = i;
        }
    }
    if (best != 0)
        return best;

    // Nothing scored above 0: the closest by size, then nearest to 32 bits; ties go to the
    // higher index.
    for (int i = count; i >= 1; --i) {
        // Example, again wanting 32 by 32 at 32 bits: a 16 by 16 32-bit entry gives 64 + 0, and a
        // 16 by 16 8-bit entry gives 88 + 24, so the first wins.
        int s = std::abs(score[static_cast<size_t>(i)]) + std::abs(32 - bitDepth(i));
        if (s < minimum) {
            minimum = s;
            best = i;
        }
        // The result is never 0, even when no fallback score falls below the running minimum.
        if (best == 0)
            best = 1;
    }
    return best;
}

bool cICOparser::DecodeBitmapEntry(int Index, cAlphaImage& cHost)
{
    const IconDirEntry& e = Entry(Index);
    const int bits = e.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    // Only uncompressed headers are decoded; the compression word is at offset 16 of the 40-byte
    // header.
    if (!source_.Has(e.offset, 40) || source_.U32(e.offset + 16) != BI_RGB)
        return false;
    const int width = Width(Index);
    const int height = Height(Index);
    const int64_t colorAt = ColorOffset(Index);
    const int64_t rowBytes = RowBytes(bits, width);
    // All the colour rows must lie inside the source. The 64-bit product cannot wrap for these
    // sizes.
    if (colorAt < 0 || !source_.Has64(colorAt, rowBytes * height))
        return false;
    uint32_t palette[256] = {};
    if (bits <= 8) {
        // The palette ends where the colour data begins. The top byte is masked off, so every
        // pixel starts with alpha 0 for ApplyIconMask to set.
        int64_t paletteAt = colorAt - (int64_t{4} << bits);
        for (int k = 0; k < (1 << bits); ++k)
            palette[k] = source_.U32(static_cast<size_t>(paletteAt) + 4 * static_cast<size_t>(k)) & 0x00FFFFFFu;
    }
    if (!cHost.InitializeDIB(width, height))
        return false;

    const uint8_t* in = source_.data + colorAt;
    // Source row y goes to cHost row y, so the file's row order is kept. Height is the
    // directory's, not the header's.
    for (int y = 0; y < height; ++y, in += rowBytes) {
        uint32_t* out = reinterpret_cast<uint32_t*>(cHost.BitsPointer() + static_cast<size_t>(y) * cHost.scanWidth());
        switch (bits) {
        case 1:
        case 4:
        case 8: {
            const int perByte = 8 / bits;
            const int mask = (1 << bits) - 1;
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel is in the high bits. At 4 bits, x = 3 gives shift 8 - 4 * 2 =
                // 0, the low nibble of byte 1.
                int shift = 8 - bits * (x % perByte + 1);
                out[x] = palette[(in[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 16:
            for (int x = 0; x < width; ++x) {
                unsigned v = in[2 * x] | in[2 * x + 1] << 8;
                // Each 5-bit channel is widened by repeating its top bits: 31 becomes 248 | 7 =
                // 255, and 16 becomes 128 | 4 = 132.
                unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
                out[x] = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                out[x] = in[3 * x] | in[3 * x + 1] << 8 | static_cast<uint32_t>(in[3 * x + 2]) << 16;
            break;
        default:
            // 32-bit rows keep their straight alpha; ApplyIconMask premultiplies them.
            std::memcpy(out, in, static_cast<size_t>(width) * 4);
            break;
        }
    }
    return true;
}

bool cICOparser::ApplyIconMask(int Index, cAlphaImage& cHost)
{
    const IconDirEntry& e = Entry(Index);
    const int width = cHost.Width();
    const int height = cHost.Height();
    const bool isIcon = headerType_ == 1;
    if (e.bitCount != 32) {
        // Mask path: the AND mask is the last bytes of the entry; a set bit is transparent.
        const int64_t maskRow = RowBytes(1, width);
        // The mask is computed from cHost's size rather than the entry's. For a handle, offset 0
        // and size equal the mask bytes, so maskAt is 0.
        const int64_t maskAt = static_cast<int64_t>(e.offset) + e.size - maskRow * height;
        if (!source_.Has64(maskAt, maskRow * height))
            return false;
        for (int y = 0; y < height; ++y) {
            const uint8_t* m = source_.data + maskAt + y * maskRow;
            uint8_t* px = cHost.BitsPointer() + static_cast<size_t>(y) * cHost.scanWidth();
            for (int x = 0; x < width; ++x, px += 4) {
                // Bit 7 of each byte is the leftmost pixel. A set bit clears the whole pixel; a
                // clear bit makes it opaque while keeping its colour.
                if (m[x >> 3] & (0x80 >> (x & 7)))
                    std::memset(px, 0, 4);
                else
                    px[3] = 255;
            }
        }
        cHost.SetImageType(isIcon ? cAlphaImage::srcIcon : cAlphaImage::srcCursor);
    } else {
        // Alpha path: the decoded pixels still carry the file's straight alpha.
        uint8_t* px = cHost.BitsPointer();
        const size_t count = static_cast<size_t>(width) * height;
        for (size_t k = 0; k < count; ++k, px += 4) {
            unsigned a = px[3];
            if (a == 0) {
                std::memset(px, 0, 4);
            } else if (a != 255) {
                // Example: alpha 128 and colour 200 give 200 * 128 / 255 = 100. Alpha 0 wipes the
                // colour as well.
                px[0] = static_cast<uint8_t>(px[0] * a / 255);
                px[1] = static_cast<uint8_t>(px[1] * a / 255);
                px[2] = static_cast<uint8_t>(px[2] * a / 255);
            }
        }
        cHost.SetImageType(isIcon ? cAlphaImage::srcIconAlpha : cAlphaImage::srcCursorAlpha);
    }
    cHost.SetAlpha(ScanImageAlpha(cHost));
    return true;
}

// ---- Icon handles ---------------------------------------------------------------------------

bool cICOparser::ConvertstdPicTo32bpp(HICON Handle, cAlphaImage& cHost)
{
    if (!Handle)
        return false;
    ICONINFO info{};
    if (!GetIconInfo(Handle, &info))
        return false;
    // GetIconInfo creates the colour and mask bitmaps for the caller. Both are held here for the
    // rest of the call.
    UniqueBitmap colorBitmap(info.hbmColor);
    UniqueBitmap maskBitmap(info.hbmMask);

    // headerCount_ doubles as a success flag: each failure sets it to 0 and the check below tests
    // it. headerType_ 1 or 0 lets ApplyIconMask choose the icon or cursor type.
    headerCount_ = 1;
    headerType_ = info.fIcon ? 1 : 0;
    entries_.assign(1, IconDirEntry{});
    IconDirEntry& e = entries_[0];
    std::vector<uint8_t> maskBytes;
    WindowDC screenDC(nullptr);
    HDC screen = screenDC.get();

    if (colorBitmap.get()) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        // The first GetDIBits call, with no buffer, only fills in the size. A top-down bitmap
        // reports a negative height, hence std::abs.
        if (!GetDIBits(screen, colorBitmap.get(), 0, 0, nullptr, &bi, DIB_RGB_COLORS) ||
            !cHost.InitializeDIB(bi.bmiHeader.biWidth, std::abs(bi.bmiHeader.biHeight))) {
            headerCount_ = 0;
        } else {
            BITMAPINFO bits{};
            bits.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            // A positive height asks for bottom-up rows at 32 bits, the layout cHost was
            // initialised with.
            bits.bmiHeader.biWidth = cHost.Width();
            bits.bmiHeader.biHeight = cHost.Height();
            bits.bmiHeader.biPlanes = 1;
            bits.bmiHeader.biBitCount = 32;
            bits.bmiHeader.biCompression = BI_RGB;
            GetDIBits(screen, colorBitmap.get(), 0, static_cast<UINT>(cHost.Height()), cHost.BitsPointer(), &bits,
                      DIB_RGB_COLORS);
            // If every alpha byte is 0, the bitmap carries no alpha and the mask path is used. A
            // single non-zero byte selects the alpha path.
            e.bitCount = 1;
            const uint8_t* px = cHost.BitsPointer();
            const size_t count = static_cast<size_t>(cHost.Width()) * cHost.Height();
            for (size_t k = 0; k < count; ++k) {
                if (px[4 * k + 3] != 0) {
                    e.bitCount = 32;
                    break;
                }
            }
            if (e.bitCount == 32) {
                int typeCode = 0;
                const int alphaKind = FixImageAlpha(cHost, typeCode);
                cHost.SetImageType(info.fIcon ? cAlphaImage::srcIconAlpha : cAlphaImage::srcCursorAlpha);
                cHost.SetAlpha(alphaKind);
            }
        }
    } else {
        e.bitCount = 1;
    }

    // The mask is read for a colour icon without alpha and for a monochrome icon.
    if (e.bitCount == 1 && headerCount_ == 1) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        if (!GetDIBits(screen, maskBitmap.get(), 0, 0, nullptr, &bi, DIB_RGB_COLORS)) {
            headerCount_ = 0;
        } else {
            const int maskHeight = std::abs(bi.bmiHeader.biHeight);
            bool ready = true;
            if (!colorBitmap.get()) {
                // A monochrome icon: its mask bitmap holds the AND mask above the XOR mask.
                ready = cHost.InitializeDIB(bi.bmiHeader.biWidth, maskHeight / 2);
                if (ready) {
                    HDC dc = cHost.LoadDIBinDC(true);
                    DrawIcon(dc, 0, 0, Handle);
                    cHost.LoadDIBinDC(false);
                }
            }
            if (!ready || !cHost.Handle()) {
                headerCount_ = 0;
            } else {
                const int w = cHost.Width();
                const int h = cHost.Height();
                // One bit per pixel with rows padded to 4 bytes matches the layout ApplyIconMask
                // expects.
                maskBytes.assign(static_cast<size_t>(RowBytes(1, w)) * h, 0);
                struct {
                    BITMAPINFOHEADER header;
                    RGBQUAD colors[2];
                } mono{};
                mono.header.biSize = sizeof(BITMAPINFOHEADER);
                mono.header.biWidth = w;
                mono.header.biHeight = maskHeight;
                mono.header.biPlanes = 1;
                mono.header.biBitCount = 1;
                mono.header.biClrUsed = 2;
                // White at index 1 keeps a set mask bit as 1 (transparent); index 0 stays black.
                mono.colors[1] = RGBQUAD{255, 255, 255, 0};
                // The AND mask is the top h rows of the mask bitmap: bottom-up, the lines from
                // maskHeight - h on (for a colour icon that is the whole mask).
                GetDIBits(screen, maskBitmap.get(), static_cast<UINT>(maskHeight - h), static_cast<UINT>(h),
                          maskBytes.data(), reinterpret_cast<BITMAPINFO*>(&mono), DIB_RGB_COLORS);
                e.width = static_cast<uint8_t>(w >= 256 ? 0 : w);
                e.height = static_cast<uint8_t>(h >= 256 ? 0 : h);
                // With offset 0 and size equal to the mask length, ApplyIconMask finds the mask at
                // byte 0 of maskBytes.
                e.size = static_cast<uint32_t>(maskBytes.size());
                e.offset = 0;
                e.bitCount = 1;
                e.planes = 1;
            }
        }
    }

    if (headerCount_ != 1)
        return false;
    if (e.bitCount == 1) {
        source_.data = maskBytes.data();
        source_.size = maskBytes.size();
        // The detach sits in this inner block, so source_ is emptied before maskBytes goes away at
        // return.
        DetachSource detach{source_};
        if (!ApplyIconMask(1, cHost)) {
            cHost.DestroyDIB();
            return false;
        }
    }
    // On the alpha path no mask step runs, so success rests only on cHost holding a picture.
    return cHost.Handle() != nullptr;
}
