/*
 * Loads a PNG into a cAlphaImage, either from a slice of a byte vector or from an open file.
 * ParsePNG checks the signature and tries GDI+ first when the target allows it; otherwise it walks
 * the chunks itself, with IHDR fixing size and format, PLTE and tRNS filling palette_ and
 * transparency_, and IDAT bytes gathered into imageData_. DecodeImageData then inflates that data
 * with zlib's uncompress when a zlib export is found, or with cPNGinflater otherwise. It unfilters
 * each row and writes premultiplied B, G, R, A pixels bottom-up into the DIB. Chunk CRCs are
 * tested only when zlib is present.
 */
#include "imaging/formats/cPNGparser.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/cCDECL.h"
#include "imaging/core/cGDIPlus.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/cPNGinflater.h"
#include "imaging/formats/modPNGfilters.h"

namespace {

// The eight bytes every PNG stream begins with, compared by IsPNGSignature.
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// PNG stores its integers most significant byte first: 00 00 01 02 gives 258.
inline uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Compares exactly the four type bytes, case included; neither side needs a terminator.
inline bool IsType(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// A pixel as the image keeps it: B, G, R, A with the colours premultiplied, truncated.
inline uint32_t PremultipliedPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // A fully transparent pixel is 0 whatever its colour, and an opaque one skips the divisions;
    // for a=128, r=255 the red byte becomes 255*128/255 = 128.
    if (a == 0) return 0;
    if (a == 255) return b | (g << 8) | (r << 16) | 0xFF000000u;
    return (b * a / 255) | ((g * a / 255) << 8) | ((r * a / 255) << 16) | (a << 24);
}

// Samples per pixel: 2 is RGB, 4 grey plus alpha, 6 RGBA; grey and palette have one. Unknown types
// never get this far, since DepthAllowed rejects them in ReadIHDR.
int ChannelCount(int colorType) {
    switch (colorType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;  // grey, palette
    }
}

// Unknown colour types return false, so ReadIHDR refuses them as damaged.
bool DepthAllowed(int colorType, int depth) {
    switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

}  // namespace

cPNGparser::cPNGparser() = default;
cPNGparser::~cPNGparser() = default;

bool cPNGparser::LoadStream(const std::vector<uint8_t>& Stream, cAlphaImage& dibClass,
                            int streamOffset, int streamLength, ULONG_PTR* GlobalToken) {
    // A negative offset or one past the end fails. streamLength of zero or less means the rest of
    // the vector, and a larger one is clipped: for size 100 and offset 20, length 50 stays 50,
    // while 200 becomes 80.
    if (streamOffset < 0 || static_cast<size_t>(streamOffset) > Stream.size()) return false;
    size_t length = Stream.size() - static_cast<size_t>(streamOffset);
    if (streamLength > 0 && static_cast<size_t>(streamLength) < length)
        length = static_cast<size_t>(streamLength);
    // view_ points into the caller's vector, which must stay unchanged until the call returns.
    view_ = Stream.data() + streamOffset;
    sourceSize_ = length;
    target_ = &dibClass;
    const SourceReset reset{this};
    // INVALID_HANDLE_VALUE tells ParsePNG to read view_ instead of a file.
    return ParsePNG(INVALID_HANDLE_VALUE, std::wstring(), GlobalToken);
}

bool cPNGparser::LoadFile(HANDLE FileHandle, const std::wstring& FileName, cAlphaImage& dibClass,
                          ULONG_PTR* GlobalToken) {
    target_ = &dibClass;
    const SourceReset reset{this};
    return ParsePNG(FileHandle, FileName, GlobalToken);
}

bool cPNGparser::IsPNGSignature(const uint8_t* bytes, size_t count) {
    return bytes && count >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

bool cPNGparser::ParsePNG(HANDLE fileHandle, const std::wstring& fileName, ULONG_PTR* GlobalToken) {
    // -1 means no tRNS was seen; the other readers test against it.
    transparencyKey_ = -1;
    const bool fileMode = fileHandle != INVALID_HANDLE_VALUE;
    std::vector<uint8_t> fileBytes;
    // result records only that the signature was found. It is what ParsePNG returns even when
    // later decoding fails, so true means "a PNG" rather than "pixels decoded".
    bool result = false;

    if (fileMode) {
        // A file that cannot be read raises ReadFailure: it is neither "no PNG" nor damaged.
        const LARGE_INTEGER start{};
        // Rewinds so the signature is read from the first byte.
        if (!SetFilePointerEx(fileHandle, start, nullptr, FILE_BEGIN)) throw ReadFailure(GetLastError());
        // Files of 56 bytes or less are not tested: only GDI+ may still take them.
        if (OpenFileSize(fileHandle) > 56) {
            uint8_t head[8] = {};
            ReadFileExactly(fileHandle, head, sizeof head);
            if (!IsPNGSignature(head, sizeof head)) return false;
            result = true;
        }
    } else {
        if (!IsPNGSignature(view_, sourceSize_)) return false;
        result = true;
    }

    // GDI+ is tried before the own decoder, even for a recognised PNG; when it succeeds, the chunk
    // walk below never runs.
    if (target_->isGDIplusEnabled()) {
        // No token passed means 0 is handed on.
        const ULONG_PTR token = GlobalToken ? *GlobalToken : 0;
        cGDIPlus gdip;
        // A named file goes to GDI+ by name; otherwise it gets the bytes in view_.
        const bool decoded = fileMode && !fileName.empty()
                                 ? gdip.LoadPictureGDIplus(fileName, nullptr, 0, *target_, token)
                                 : gdip.LoadPictureGDIplus(std::wstring(), view_, sourceSize_, *target_, token);
        if (decoded) {
            width_ = target_->Width();
            height_ = target_->Height();
            return true;
        }
    }
    // No signature was seen, so only GDI+ could have taken it.
    if (!result) return false;

    if (fileMode) {
        // The own decoder reads the file once, whole, and walks it like a stream.
        ReadWholeFile(fileHandle, fileBytes);
        view_ = fileBytes.data();
        sourceSize_ = fileBytes.size();
        // view_ now points at the whole-file copy, so the signature is tested again there.
        if (!IsPNGSignature(view_, sourceSize_)) return result;
    }

    // A reader used again starts from nothing, as a new one would.
    width_ = height_ = 0;
    bitDepth_ = colorType_ = interlace_ = 0;
    expectedSize_ = 0;
    palette_.clear();
    transparency_.clear();
    bool damaged = false;
    // reserve, insert and the pixel buffer may throw here; the catch below leaves no picture.
    try {
        imageData_.clear();
        // Half the source is a first guess at the IDAT total; the loop grows it if needed.
        imageData_.reserve(sourceSize_ / 2 + 1);
        // Must run before the loop: whether zlib_ exists decides both CRC testing and which
        // decompressor is tried first.
        IsZlibAvailable();

        // The first chunk follows the 8-byte signature.
        size_t pos = 8;
        for (;;) {
            // Each chunk takes 4 length, 4 type, n data and 4 CRC bytes, 12 + n in all. The test
            // at the next step keeps pos + 12 + n within sourceSize_, so this subtraction never
            // wraps.
            if (sourceSize_ - pos < 12) {  // no room for length, type and CRC: no IEND
                damaged = true;
                break;
            }
            const uint32_t n = BigEndian32(view_ + pos);
            // PNG lengths never use the top bit, and n must fit what remains: with 100 bytes and
            // pos 33, n may be at most 55.
            if ((n & 0x80000000u) || n > sourceSize_ - pos - 12) {
                damaged = true;
                break;
            }
            const uint8_t* type = view_ + pos + 4;
            const uint8_t* data = type + 4;
            // Without zlib, crc is 0 and each reader skips its CRC test; a test is made only for a
            // non-zero crc.
            const uint32_t crc = zlib_ ? BigEndian32(data + n) : 0;
            // IEND ends the walk without damage, even if no IHDR came before it.
            if (IsType(type, "IEND")) break;
            // Empty chunks are stepped over without being looked at.
            if (n != 0) {
                if (IsType(type, "IHDR")) {
                    damaged = ReadIHDR(data, n, type, crc) == ChunkResult::Damaged;
                } else if (IsType(type, "PLTE")) {
                    damaged = ReadPLTE(data, n, type, crc) == ChunkResult::Damaged;
                } else if (IsType(type, "tRNS")) {
                    // A tRNS fault never marks the file as damaged; the chunk is just left out.
                    ReadTRNS(data, n, type, crc);
                } else if (IsType(type, "IDAT")) {
                    // n + 4 covers the type and data bytes, the span the stored CRC is over.
                    if (crc != 0 && !CheckChunkCRC(type, n + 4, crc)) {
                        damaged = true;
                    } else {
                        // When the next IDAT will not fit, room for it plus a quarter of the
                        // source is reserved, so many small chunks don't each reallocate: for a
                        // source of 1000 with 500 stored and n = 100, capacity becomes 851.
                        if (imageData_.size() + n > imageData_.capacity())
                            imageData_.reserve(imageData_.size() + n + sourceSize_ / 4 + 1);
                        imageData_.insert(imageData_.end(), data, data + n);
                    }
                }
                if (damaged) break;
            }
            // Steps over length, type, data and CRC to the next chunk.
            pos += 12 + static_cast<size_t>(n);
        }
        // Decoding needs no damage, some IDAT data and an IHDR (width_ > 0). Its result is not
        // passed on.
        if (!damaged && !imageData_.empty() && width_ > 0) DecodeImageData();
    } catch (const std::exception&) {
        // Memory for the image data or its pixels could not be had: no picture.
        if (target_->Handle()) target_->DestroyDIB();
    }
    // Assigning an empty vector frees the capacity, which clear would keep.
    imageData_ = std::vector<uint8_t>();
    return result;
}

cPNGparser::ChunkResult cPNGparser::ReadIHDR(const uint8_t* data, uint32_t n,
                                             const uint8_t* typeAndData, uint32_t crc) {
    // The CRC is tested before any field is trusted.
    if (crc != 0 && !CheckChunkCRC(typeAndData, n + 4, crc)) return ChunkResult::Damaged;
    // The fields are 13 bytes; a shorter chunk would have them read from the next chunk.
    if (n < 13) return ChunkResult::Damaged;
    // Values with the top bit set turn negative here and fail the next test.
    const int32_t w = static_cast<int32_t>(BigEndian32(data));
    const int32_t h = static_cast<int32_t>(BigEndian32(data + 4));
    const uint8_t depth = data[8], type = data[9], compression = data[10], filter = data[11],
                  lace = data[12];
    if (w < 1 || h < 1) return ChunkResult::Damaged;
    // Only compression 0 and filter 0 are accepted; lace is 0 for none or 1 for Adam7.
    if (compression != 0 || filter != 0 || lace > 1) return ChunkResult::Damaged;
    if (!DepthAllowed(type, depth)) return ChunkResult::Damaged;
    // At most 67,108,863 pixels: width * 32 * height must fit a signed 32-bit number.
    if (static_cast<int64_t>(w) * 32 * h > INT32_MAX) return ChunkResult::Damaged;
    width_ = w;
    height_ = h;
    bitDepth_ = depth;
    colorType_ = type;
    interlace_ = lace;
    // Fixed once from these fields; DecodeImageData sizes its buffer and its sanity test by it.
    expectedSize_ = RawDataSize();
    return ChunkResult::Ok;
}

cPNGparser::ChunkResult cPNGparser::ReadPLTE(const uint8_t* data, uint32_t n,
                                             const uint8_t* typeAndData, uint32_t crc) {
    // colorType_ still holds its reset 0 if PLTE comes before IHDR, so such a palette is ignored
    // too.
    if (colorType_ == 0 || colorType_ == 4) return ChunkResult::Ok;  // grey images ignore it
    if (crc != 0 && !CheckChunkCRC(typeAndData, n + 4, crc)) return ChunkResult::Damaged;
    // The palette must be whole R, G, B triples; a later PLTE replaces an earlier one.
    if (n % 3 != 0) return ChunkResult::Damaged;
    palette_.assign(data, data + n);
    return ChunkResult::Ok;
}

void cPNGparser::ReadTRNS(const uint8_t* data, uint32_t n, const uint8_t* typeAndData, uint32_t crc) {
    if (colorType_ > 3) return;  // images with an alpha channel ignore it
    if (crc != 0 && !CheckChunkCRC(typeAndData, n + 4, crc)) return;
    // For grey, the key is the low byte of the 16-bit sample; the full bytes stay in transparency_
    // for 16-bit matching.
    if (colorType_ == 0) {
        if (n < 2) return;
        transparency_.assign(data, data + n);
        transparencyKey_ = data[1];
    } else if (colorType_ == 2) {
        if (n < 6) return;
        transparency_.assign(data, data + n);
        // The low bytes of the three 16-bit samples are packed as 0xRRGGBB, the form
        // ConvertTrueColor8 compares pixels in.
        transparencyKey_ = (data[1] << 16) | (data[3] << 8) | data[5];
    } else {
        // For a palette, each byte is an entry's alpha; the key of 0 only marks that tRNS exists.
        transparency_.assign(data, data + n);
        if (transparency_.size() < 256) transparency_.resize(256, 255);  // the rest stay opaque
        transparencyKey_ = 0;
    }
}

bool cPNGparser::IsZlibAvailable() {
    // An empty name means no usable export was found, and zlib_ is dropped.
    zlibFile_ = target_->FindZlibExport("uncompress");
    if (zlibFile_.empty()) {
        zlib_.reset();
        return false;
    }
    // The caller object is made once and kept across parses.
    if (!zlib_) zlib_ = std::make_unique<cCDECL>();
    return true;
}

bool cPNGparser::CheckChunkCRC(const uint8_t* typeAndData, uint32_t byteCount, uint32_t storedCRC) {
    // Callers reach this only with a non-zero crc, which needs zlib_, so this branch does not
    // normally fire.
    if (!zlib_) return false;
    try {
        const VARIANT v = zlib_->CallFunc(zlibFile_, 2, "crc32", 0, typeAndData, byteCount);
        const uint32_t computed = static_cast<uint32_t>(v.lVal);
        // A computed value of 0 is counted as a mismatch, as is any exception from the call.
        return computed != 0 && computed == storedCRC;
    } catch (...) {
        return false;
    }
}

bool cPNGparser::ZlibUncompress(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
    // Both sizes must fit the 32-bit length types the call takes.
    if (!zlib_ || outSize > 0xFFFFFFFFu || inSize > 0xFFFFFFFFu) return false;
    unsigned long produced = static_cast<unsigned long>(outSize);  // zlib's uLongf: 32 bits here
    try {
        const VARIANT v = zlib_->CallFunc(zlibFile_, 2, "uncompress", out, &produced, in,
                                         static_cast<unsigned long>(inSize));
        // Image data that falls short of the header's size is damage, not black rows.
        return v.lVal == 0 && produced == outSize;
    } catch (...) {
        return false;
    }
}

bool cPNGparser::InflateData(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize) {
    // Four tables of 2592 and 896 entries, about 27.9 KB, are too big for the stack, so the
    // inflater lives on the heap; a new one is made each call.
    auto inflater = std::make_unique<cPNGinflater>();
    size_t produced = 0;
    // As with zlib, output shorter than the header's size is a failure.
    return inflater->InflateData(out, outSize, in, inSize, produced) && produced == outSize;
}

bool cPNGparser::DecodeImageData() {
    // Deflate turns one byte into at most 1,032: image data too short to fill the header's size
    // is refused before a buffer of that size is made.
    constexpr uint64_t kMostInflatedPerByte = 1032;
    // For 100 bytes of IDAT at most 103,200 bytes can come out; a header asking for more fails
    // before allocating.
    if (expectedSize_ > static_cast<uint64_t>(imageData_.size()) * kMostInflatedPerByte) return false;
    // Both decompressors must fill every byte, so the buffer needs no zeroing first.
    const size_t rawSize = static_cast<size_t>(expectedSize_);
    const auto raw = std::make_unique_for_overwrite<uint8_t[]>(rawSize);
    bool ok = ZlibUncompress(raw.get(), rawSize, imageData_.data(), imageData_.size());
    // cPNGinflater takes over when zlib is missing or refuses the data.
    if (!ok) ok = InflateData(raw.get(), rawSize, imageData_.data(), imageData_.size());
    // The compressed data is freed before the DIB is allocated.
    imageData_ = std::vector<uint8_t>();
    if (!ok) return false;

    // Must run before BuildPixelTable, which reads palette_.
    PrepareGrayPalette();
    if (!target_->InitializeDIB(width_, height_)) {
        target_->DestroyDIB();
        return false;
    }
    BuildPixelTable();
    const bool converted = interlace_ ? DecodeInterlaced(raw.get()) : DecodeNonInterlaced(raw.get());
    if (!converted) {
        target_->DestroyDIB();
        return false;
    }
    // Alpha channels give partial alpha; otherwise a tRNS key gives binary alpha, and none gives
    // opaque.
    if (colorType_ == 4 || colorType_ == 6)
        target_->SetAlpha(cAlphaImage::alphaPartial);
    else
        target_->SetAlpha(transparencyKey_ == -1 ? cAlphaImage::alphaOpaque : cAlphaImage::alphaBinary);
    target_->SetImageType(cAlphaImage::srcPNG);
    return true;
}

void cPNGparser::GetPixelFormat(int& srcBitsPerPixel, int& filterStep) const {
    // RGB at 16 bits gives 48 bits, so step 6; palette at 2 bits gives 2 bits, step 1.
    srcBitsPerPixel = ChannelCount(colorType_) * bitDepth_;
    // filterStep is the byte distance back to the same byte of the previous pixel, never below 1.
    filterStep = std::max(1, srcBitsPerPixel / 8);
}

uint64_t cPNGparser::RawDataSize() const {
    int bpp = 0, step = 0;
    GetPixelFormat(bpp, step);
    // Every row is preceded by one filter-type byte.
    if (!interlace_) return static_cast<uint64_t>(height_) * (PNGRowBytes(width_, bpp) + 1);
    uint64_t total = 0;
    // Passes are taken from kPNGPasses entries 1 to 7, in the order the data stores them.
    for (int p = 1; p <= 7; ++p) {
        const PNGPass& pass = kPNGPasses[p];
        const int pw = PassExtent(width_, pass.firstColumn, pass.columnStep);
        const int ph = PassExtent(height_, pass.firstRow, pass.rowStep);
        // An empty pass (no columns or no rows) has no rows at all, not even filter bytes.
        if (pw && ph) total += static_cast<uint64_t>(ph) * (PNGRowBytes(pw, bpp) + 1);
    }
    return total;
}

void cPNGparser::PrepareGrayPalette() {
    // Runs only for grey or palette images that have no PLTE.
    if ((colorType_ != 0 && colorType_ != 3) || !palette_.empty()) return;
    palette_.assign(768, 0);
    if (colorType_ == 0 && bitDepth_ <= 8) {
        const int top = (1 << bitDepth_) - 1;
        // Spreads the grey levels over 0..255: depth 2 gives a step of 85, so 0, 85, 170, 255;
        // depth 4 gives 17.
        const int stepGrey = 255 / top;
        for (int i = 1; i <= top; ++i) std::memset(&palette_[3 * i], i * stepGrey, 3);
    }
    // For grey, entry 1 is already white; this makes a palette image without PLTE black and white
    // too.
    if (bitDepth_ == 1) std::memset(&palette_[3], 255, 3);
}

// Palette and grey samples of up to 8 bits go through a table of finished pixels.
bool cPNGparser::BuildPixelTable() {
    pixelTableCount_ = 0;
    if (colorType_ == 3) {
        // At most 256 entries; any sample index at or past pixelTableCount_ makes
        // ConvertIndexedGray fail.
        int count = static_cast<int>(std::min<size_t>(palette_.size() / 3, 256));
        if (transparencyKey_ != -1) count = std::min<int>(count, static_cast<int>(transparency_.size()));
        for (int v = 0; v < count; ++v) {
            const uint32_t a = transparencyKey_ == -1 ? 255 : transparency_[v];
            pixelTable_[v] = PremultipliedPixel(palette_[3 * v], palette_[3 * v + 1], palette_[3 * v + 2], a);
        }
        pixelTableCount_ = count;
    } else if (colorType_ == 0 && bitDepth_ <= 8) {
        const int count = static_cast<int>(std::min<size_t>(palette_.size() / 3, size_t{1} << bitDepth_));
        for (int v = 0; v < count; ++v) {
            const uint32_t g = palette_[3 * v];
            // The grey key is compared with the sample value itself; a match gives the transparent
            // pixel 0.
            pixelTable_[v] = v == transparencyKey_ ? 0 : PremultipliedPixel(g, g, g, 255);
        }
        pixelTableCount_ = count;
    }
    return true;
}

// dx is the column step between written pixels: 1, or the Adam7 pass step.
bool cPNGparser::ConvertTrueColor8(const uint8_t* s, uint32_t* dst, int dx, int count) const {
    switch (colorType_) {
    case 6:
        for (int i = 0; i < count; ++i, s += 4, dst += dx) *dst = PremultipliedPixel(s[0], s[1], s[2], s[3]);
        return true;
    case 4:
        for (int i = 0; i < count; ++i, s += 2, dst += dx) *dst = PremultipliedPixel(s[0], s[0], s[0], s[1]);
        return true;
    case 2: {
        const bool keyed = transparencyKey_ != -1;
        const uint32_t key = static_cast<uint32_t>(transparencyKey_);
        for (int i = 0; i < count; ++i, s += 3, dst += dx) {
            // Packed as 0xRRGGBB, both to match the tRNS key and to sit in the B, G, R byte order
            // of the image; opaque pixels need no premultiplying.
            const uint32_t rgb = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
            *dst = keyed && rgb == key ? 0 : rgb | 0xFF000000u;
        }
        return true;
    }
    default: return false;
    }
}

bool cPNGparser::ConvertDepth16(const uint8_t* s, uint32_t* dst, int dx, int count) const {
    // Every sample is reduced to its high byte; the transparency key is matched against the whole
    // 16-bit samples, so only the pixels the file marks become transparent.
    switch (colorType_) {
    case 6:
        // Sample bytes 12 34 keep only 12, so the even bytes of each pixel are used.
        for (int i = 0; i < count; ++i, s += 8, dst += dx) *dst = PremultipliedPixel(s[0], s[2], s[4], s[6]);
        return true;
    case 4:
        for (int i = 0; i < count; ++i, s += 4, dst += dx) *dst = PremultipliedPixel(s[0], s[0], s[0], s[2]);
        return true;
    case 2: {
        const bool keyed = transparencyKey_ != -1;
        if (keyed && transparency_.size() < 6) return false;
        for (int i = 0; i < count; ++i, s += 6, dst += dx)
            *dst = keyed && std::memcmp(s, transparency_.data(), 6) == 0
                       ? 0
                       : PremultipliedPixel(s[0], s[2], s[4], 255);
        return true;
    }
    case 0: {
        const bool keyed = transparencyKey_ != -1;
        if (keyed && transparency_.size() < 2) return false;
        for (int i = 0; i < count; ++i, s += 2, dst += dx)
            *dst = keyed && s[0] == transparency_[0] && s[1] == transparency_[1]
                       ? 0
                       : PremultipliedPixel(s[0], s[0], s[0], 255);
        return true;
    }
    default: return false;
    }
}

bool cPNGparser::ConvertIndexedGray(const uint8_t* s, uint32_t* dst, int dx, int count) const {
    const uint32_t limit = static_cast<uint32_t>(pixelTableCount_);
    // 8-bit samples index the table directly.
    if (bitDepth_ == 8) {
        for (int i = 0; i < count; ++i, dst += dx) {
            const uint32_t v = s[i];
            if (v >= limit) return false;  // index beyond the palette
            *dst = pixelTable_[v];
        }
        return true;
    }
    const int d = bitDepth_;
    const uint32_t mask = (1u << d) - 1;
    // Packed samples are read from the high bits down: at depth 2 the shifts are 6, 4, 2, 0, then
    // the next byte. Padding bits at the row's end are never read.
    int shift = 8 - d;
    for (int i = 0; i < count; ++i, dst += dx) {
        const uint32_t v = (*s >> shift) & mask;
        if (v >= limit) return false;
        *dst = pixelTable_[v];
        if (shift == 0) {
            ++s;
            shift = 8 - d;
        } else {
            shift -= d;
        }
    }
    return true;
}

bool cPNGparser::ConvertRow(const uint8_t* src, int y, int x0, int dx) {
    // The number of pixels this pass writes in the row: width_ itself when x0 is 0 and dx is 1.
    const int count = PassExtent(width_, x0, dx);
    // DIB rows run bottom-up at 4 bytes per pixel: with a height of 10, image row 0 is DIB row 9.
    uint32_t* dst = reinterpret_cast<uint32_t*>(target_->BitsPointer() +
                                                static_cast<size_t>(height_ - 1 - y) * width_ * 4) + x0;
    if (bitDepth_ == 16) return ConvertDepth16(src, dst, dx, count);
    if (colorType_ == 0 || colorType_ == 3) return ConvertIndexedGray(src, dst, dx, count);
    return ConvertTrueColor8(src, dst, dx, count);
}

bool cPNGparser::DecodeNonInterlaced(uint8_t* data) {
    int bpp = 0, step = 0;
    GetPixelFormat(bpp, step);
    const size_t rowBytes = static_cast<size_t>(PNGRowBytes(width_, bpp));
    const size_t stride = rowBytes + 1;
    for (int y = 0; y < height_; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * stride;
        // An unknown filter type leaves its row as it is.
        UnfilterRow(row[0], row + 1, y ? row + 1 - stride : nullptr, rowBytes, step);
        if (!ConvertRow(row + 1, y, 0, 1)) return false;
    }
    return true;
}

bool cPNGparser::DecodeInterlaced(uint8_t* data) {
    int bpp = 0, step = 0;
    GetPixelFormat(bpp, step);
    size_t offset = 0;
    for (int p = 1; p <= 7; ++p) {
        const PNGPass& pass = kPNGPasses[p];
        const int pw = PassExtent(width_, pass.firstColumn, pass.columnStep);
        const int ph = PassExtent(height_, pass.firstRow, pass.rowStep);
        // Empty passes are skipped, matching RawDataSize, which gives them no bytes, so the
        // offsets stay aligned.
        if (!pw || !ph) continue;
        const size_t rowBytes = static_cast<size_t>(PNGRowBytes(pw, bpp));
        const size_t stride = rowBytes + 1;
        // Each pass's rows lie together in the data and are reversed in place; its first row
        // sees zeros above.
        uint8_t* rows = data + offset;
        for (int j = 0; j < ph; ++j) {
            uint8_t* row = rows + static_cast<size_t>(j) * stride;
            if (!UnfilterRow(row[0], row + 1, j ? row + 1 - stride : nullptr, rowBytes, step))
                return false;
            // The pass's j-th row is image row firstRow + j * rowStep.
            if (!ConvertRow(row + 1, pass.firstRow + j * pass.rowStep, pass.firstColumn, pass.columnStep))
                return false;
        }
        // The next pass's rows start right after this pass's last row.
        offset += static_cast<size_t>(ph) * stride;
    }
    return true;
}
