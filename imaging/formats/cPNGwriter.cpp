// cPNGwriter: the writer object, chunk output to a file or a byte array, the zlib calls, the
// framing chunks (signature with IHDR, IEND) and the save flow that puts every chunk in its place.
#include "imaging/formats/cPNGwriter.h"

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/cCDECL.h"
#include "imaging/formats/WriterFile.h"

#include <cstring>

namespace {

// The eight bytes that open every PNG; WriteHeader puts them ahead of IHDR, whether the output is
// a file or a byte array.
constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// PNG stores lengths, sizes and checksums most significant byte first, so 13 is written as 0, 0,
// 0, 13.
void PutBigEndian(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

bool WriteAll(HANDLE file, const void* data, uint32_t count)
{
    DWORD written = 0;
    // A short write counts as a failure as well as a failed WriteFile, so the caller never goes on
    // after a partial chunk.
    return WriteFile(file, data, count, &written, nullptr) && written == count;
}

} // namespace

cPNGwriter::cPNGwriter() = default;
cPNGwriter::~cPNGwriter() = default;

// ---- zlib ---------------------------------------------------------------------------------------

bool cPNGwriter::FindZlibCompress(const cAlphaImage& cHost)
{
    // compress2 is preferred because it takes the level 9 that ZlibCompress passes; useCompress2_
    // tells ZlibCompress which of the two exports was found.
    useCompress2_ = true;
    std::string file = cHost.FindZlibExport("compress2");
    if (file.empty()) {
        useCompress2_ = false;
        file = cHost.FindZlibExport("compress");
    }
    if (file.empty())
        return false;
    zlibFile_ = file;
    // The caller lives for one save only, since ReleaseSaveFields resets it, so this must run
    // again before each save.
    zlibCaller_ = std::make_unique<cCDECL>();
    return true;
}

uint32_t cPNGwriter::CalcChunkCRC(const uint8_t* address, uint32_t byteCount)
{
    if (!zlibCaller_)
        return 0;
    // crc32 starts from 0 here, so each chunk gets its own checksum over byteCount bytes.
    VARIANT v = zlibCaller_->CallFunc(zlibFile_, 2, "crc32", 0, address, byteCount);
    return static_cast<uint32_t>(v.lVal);
}

bool cPNGwriter::ZlibCompress(uint8_t* destination, uint32_t& capacity, const uint8_t* source,
                              uint32_t length)
{
    if (!zlibCaller_)
        return false;
    // zlib's length type is a 32-bit unsigned long on Windows.
    unsigned long destLength = capacity;
    // destLength goes in as the room at destination and comes back as the bytes zlib actually
    // wrote.
    VARIANT v = useCompress2_
        ? zlibCaller_->CallFunc(zlibFile_, 2, "compress2", destination, &destLength, source, length, 9)
        : zlibCaller_->CallFunc(zlibFile_, 2, "compress", destination, &destLength, source, length);
    // Any nonzero zlib result, such as too little room, fails the call and leaves capacity
    // unchanged.
    if (v.lVal != 0)
        return false;
    capacity = static_cast<uint32_t>(destLength);
    return true;
}

uint64_t cPNGwriter::CompressCapacity(uint64_t n)
{
    // Rounds the hundredth half to even: n = 150 gives 163 with rest 50 and an odd total, so 164;
    // n = 250 gives 264 with rest 50 and an even total, so it stays 264.
    uint64_t whole = n + 12 + n / 100;
    uint64_t rest = n % 100;  // hundredths beyond `whole`
    if (rest > 50 || (rest == 50 && (whole & 1)))
        ++whole;
    return whole;
}

// ---- chunk output -------------------------------------------------------------------------------

bool cPNGwriter::WriteChunk(Output& out, const uint8_t* buffer, uint32_t dataLength)
{
    uint8_t length[4], crc[4];
    PutBigEndian(length, dataLength);
    // The checksum covers the four type letters and the data, hence dataLength + 4, but not the
    // length field.
    PutBigEndian(crc, CalcChunkCRC(buffer, dataLength + 4));
    if (out.file) {
        return WriteAll(out.file, length, 4) && WriteAll(out.file, buffer, dataLength + 4) &&
               WriteAll(out.file, crc, 4);
    }
    std::vector<uint8_t>& s = *out.stream;
    // In byte-array mode each chunk is appended, relying on WriteHeader having reset the array
    // first.
    s.insert(s.end(), length, length + 4);
    s.insert(s.end(), buffer, buffer + dataLength + 4);
    s.insert(s.end(), crc, crc + 4);
    return true;
}

bool cPNGwriter::WriteHeader(Output& out, const cAlphaImage& cHost, int interlace)
{
    try {
        uint8_t buffer[17] = {'I', 'H', 'D', 'R'};
        PutBigEndian(buffer + 4, static_cast<uint32_t>(cHost.Width()));
        PutBigEndian(buffer + 8, static_cast<uint32_t>(cHost.Height()));
        // Sample depth is always 8; the compression and filter method bytes are 0.
        buffer[12] = 8;
        buffer[13] = static_cast<uint8_t>(colorType_);
        buffer[14] = 0;
        buffer[15] = 0;
        // The sign of interlace is dropped; SaveToOutput passes 0, so files are never interlaced.
        buffer[16] = static_cast<uint8_t>(interlace < 0 ? -interlace : interlace);
        if (out.file) {
            if (!WriteAll(out.file, kSignature, 4) || !WriteAll(out.file, kSignature + 4, 4))
                return false;
            return WriteChunk(out, buffer, 13);
        }
        // The byte array starts anew: nothing from before the save stays in it.
        out.stream->assign(kSignature, kSignature + 8);
        return WriteChunk(out, buffer, 13);
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::WriteEnd(Output& out)
{
    try {
        static constexpr uint8_t buffer[4] = {'I', 'E', 'N', 'D'};
        return WriteChunk(out, buffer, 0);
    } catch (...) {
        return false;
    }
}

// ---- save flow ----------------------------------------------------------------------------------

bool cPNGwriter::SaveAsPNG(cAlphaImage& cHost, const std::wstring& FileName,
                           std::vector<uint8_t>& outStream)
{
    // An image without pixels has nothing to save.
    if (!cHost.Handle())
        return false;
    if (!FindZlibCompress(cHost))
        return false;

    if (!FileName.empty()) {
        // The picture goes into a file of its own beside the target, which replaces the old file
        // only once it is complete: a failed save keeps what was there and leaves no partial file.
        ReplacementFile file;
        if (!file.Begin(FileName))
            return false;
        FileHandlePtr handle(OpenFileHandle(file.Name(), false, true));
        if (handle.get() == INVALID_HANDLE_VALUE)
            return false;
        Output out{handle.get(), nullptr};
        bool ok = SaveToOutput(cHost, out);
        // The per-save buffers and the zlib caller are freed whether or not the save succeeded.
        ReleaseSaveFields();
        // The handle is closed even after a failed save, and a failed close fails the save too.
        ok = CloseHandle(handle.release()) && ok;
        return ok && file.Commit();  // on failure the unfinished file goes with `file`
    }

    Output out{nullptr, &outStream};
    bool ok = SaveToOutput(cHost, out);
    ReleaseSaveFields();
    if (!ok)
        outStream.clear();
    return ok;
}

bool cPNGwriter::SaveToOutput(cAlphaImage& cHost, Output& out)
{
    bool ok = false;
    try {
        MapByteArray(sourceView_, 2, cHost.Height(), cHost.scanWidth(), cHost.BitsPointer());
        transparentValue_ = -1;
        // BuildPalette gives up when the image has more than 256 distinct pixel values; true
        // colour then takes over.
        if (!BuildPalette(cHost.Alpha()))
            BuildTrueColor(cHost.Alpha());
        sourceView_ = ArrayView{};  // the analysis is the only reader of the pixels

        bool skipBackground = false;
        // PLTE must come before bKGD and tRNS, and all three before IDAT. skipBackground is set
        // when a full 256-entry palette has no room for the background colour, and bKGD is then
        // left out. The chain stops at the first chunk that fails.
        ok = WriteHeader(out, cHost, 0) &&
             WriteStandardTexts(out, true) &&
             WritePalette(out, skipBackground) &&
             (skipBackground || WriteBackground(out)) &&
             WriteTransparency(out) &&
             EncodeImageData(out, cHost, filterChoice_) &&
             WriteTime(out) &&
             WriteStandardTexts(out, false) &&
             WriteCustomTexts(out) &&
             WriteEnd(out);
    } catch (...) {
        ok = false;
    }
    return ok;
}

void cPNGwriter::ReleaseSaveFields()
{
    // Only the fields of one save are reset; text, time, background and filter properties stay for
    // the next save.
    sourceView_ = ArrayView{};
    alphaTable_ = {};
    paletteBuffer_ = {};
    pixelBytes_ = {};
    paletteCount_ = 0;
    backgroundIndex_ = -1;
    zlibCaller_.reset();
}
