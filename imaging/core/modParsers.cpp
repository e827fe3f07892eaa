// modParsers: byte routines, OLE pictures, safe library loading, alpha classification, files,
// array views and the sorted search.
#include "imaging/core/modParsers.h"

#include "common/AnsiText.h"
#include "common/GlobalMemory.h"
#include "common/Handles.h"

#include <cstring>
#include <limits>
#include <new>

// Reads four bytes through memcpy, so the address need not be aligned for int32_t; the bytes are
// taken in the machine's own order.
int32_t ReadLongAt(const void* address)
{
    int32_t value;
    std::memcpy(&value, address, sizeof value);
    return value;
}

int32_t ScanLineBytes(uint8_t bitsPerPixel, int32_t width)
{
    // Widening to 64 bits before the multiply keeps bitsPerPixel times width from wrapping.
    const int64_t bits = static_cast<int64_t>(bitsPerPixel) * width;
    // Testing bits + 31 covers the rounding step as well, so the final cast to int32_t cannot lose
    // bits.
    if (bits + 31 > std::numeric_limits<int32_t>::max() || bits < std::numeric_limits<int32_t>::min())
        throw std::overflow_error("Overflow");
    // Adding 31 and clearing the low five bits rounds up to whole 32-bit words; e.g. 24 bits x 10
    // pixels = 240 bits, rounded to 256, gives 32 bytes.
    return static_cast<int32_t>(((bits + 31) & ~int64_t{31}) / 8);
}

PicturePtr BytesToPicture(const std::vector<uint8_t>& bytes, size_t start, size_t count)
{
    // Written as count > size - start rather than start + count > size, so a huge count cannot
    // wrap the sum past the check.
    if (start > bytes.size() || count > bytes.size() - start)
        return nullptr;
    return BytesToPicture(bytes.data() + start, count);
}

PicturePtr BytesToPicture(const uint8_t* bytes, size_t count)
{
    if (!bytes || count == 0)
        return nullptr;
    // CreateStreamOnHGlobal works on an HGLOBAL, so the bytes are first copied into global memory.
    UniqueGlobal memory = GlobalCopy(bytes, count);
    if (!memory)
        return nullptr;
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, &stream)) || !stream)
        return nullptr;
    // With fDeleteOnRelease TRUE the stream frees the block on its last release, so memory must
    // let go here or the block is freed twice; it is released only after the stream exists, so a
    // failed stream creation still frees it.
    memory.release();  // the stream frees it
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
    // Drops this function's reference whether or not the load succeeded.
    stream->Release();
    if (FAILED(hr))
        return nullptr;
    return PicturePtr(picture);
}

PicturePtr HandleToPicture(HANDLE handle, int pictureKind)
{
    // Zero-initialising clears every union member before one of them is set.
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof(PICTDESC);
    desc.picType = static_cast<UINT>(pictureKind);
    // Only these four kinds are accepted; any other kind returns null without touching the handle.
    switch (pictureKind) {
    case PICTYPE_BITMAP: desc.bmp.hbitmap = static_cast<HBITMAP>(handle); break;
    case PICTYPE_ICON: desc.icon.hicon = static_cast<HICON>(handle); break;
    case PICTYPE_METAFILE: desc.wmf.hmeta = static_cast<HMETAFILE>(handle); break;
    case PICTYPE_ENHMETAFILE: desc.emf.hemf = static_cast<HENHMETAFILE>(handle); break;
    default: return nullptr;
    }
    IPicture* picture = nullptr;
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture))))
        return nullptr;
    return PicturePtr(picture);
}

namespace {

bool UseWide(bool wide)
{
    // wide true always picks the wide functions; otherwise the desktop window's Unicode state
    // decides.
    return wide || IsWindowUnicode(GetDesktopWindow());
}

} // namespace

void CheckAlphaChannel(const ArrayView& pixels, bool fix, int& alphaKind, int& imageType)
{
    // clean while every pixel fits premultiplied form, tinted after a zero-alpha pixel with
    // colour, straight once a later alpha of 255 follows tinted or a partial alpha disagrees.
    enum class State { clean, tinted, straight };
    // count1 counts bytes, so four bytes make one pixel; e.g. count1 40 gives 10 pixels.
    const int width = pixels.count1 / 4;
    const int rows = pixels.count2;
    bool opaque = true;
    bool partialSeen = false;
    State state = State::clean;

    // With imageType -1 or a detached view nothing is scanned and opaque stays true.
    if (imageType != -1 && pixels.IsAttached()) {
        int64_t zeroCount = 0, fullCount = 0;
        // The outer test ends the scan once the inner break has set straight.
        for (int r = 0; r < rows && state != State::straight; ++r) {
            const uint8_t* p = pixels.Row(r);
            for (int x = 0; x < width; ++x, p += 4) {
                const uint8_t a = p[3];
                if (a == 0) {
                    ++zeroCount;
                    if (state == State::clean && (p[0] | p[1] | p[2]))
                        state = State::tinted;
                } else if (a == 255) {
                    if (state == State::tinted) {
                        state = State::straight;
                        break;
                    }
                    ++fullCount;
                } else {
                    // A colour byte above a partial alpha cannot be premultiplied; e.g. alpha 128
                    // with blue 200 proves straight alpha.
                    if (state == State::tinted || p[0] > a || p[1] > a || p[2] > a) {
                        state = State::straight;
                        break;
                    }
                    partialSeen = true;
                }
            }
        }
        // All-0 alpha counts as opaque just as all-255 does: a 2x2 block of alpha 0 gives
        // zeroCount 4 == total; an empty block gives 0 == 0.
        const int64_t total = static_cast<int64_t>(width) * rows;
        // A stopped scan proved the alpha is used; the counts then only cover part of it.
        opaque = state != State::straight && (zeroCount == total || fullCount == total);
    }

    // With fix every alpha byte becomes 255, so a block whose alpha was all 0 turns fully visible.
    if (opaque) {
        imageType = 1;
        alphaKind = 0;
        if (fix && pixels.IsAttached())
            for (int r = 0; r < rows; ++r) {
                uint8_t* p = pixels.Row(r);
                for (int x = 0; x < width; ++x)
                    p[4 * x + 3] = 255;
            }
        return;
    }
    // Mixed alpha whose colours fit premultiplied form: no pixel changes here, even with fix;
    // alphaKind is 2 only if some alpha between 1 and 254 was seen.
    if (state == State::clean) {
        imageType = 7;
        alphaKind = partialSeen ? 2 : 1;
        return;
    }
    // Straight alpha: the scan stopped at the proof, so the kind is counted over the whole
    // block, with or without fixing, or a partial alpha after (or at) the proof would be missed.
    imageType = 6;
    bool partial = false;
    for (int r = 0; r < rows; ++r) {
        uint8_t* p = pixels.Row(r);
        for (int x = 0; x < width; ++x, p += 4) {
            const unsigned a = p[3];
            if (a != 0 && a != 255)
                partial = true;
            if (!fix)
                continue;
            if (a == 0) {
                // A zero alpha clears the colour bytes, as premultiplied form needs.
                p[0] = p[1] = p[2] = 0;
            } else if (a != 255) {
                // Integer scaling by a / 255; e.g. 200 at alpha 128 gives 25600 / 255 = 100.
                p[0] = static_cast<uint8_t>(p[0] * a / 255);
                p[1] = static_cast<uint8_t>(p[1] * a / 255);
                p[2] = static_cast<uint8_t>(p[2] * a / 255);
            }
        }
    }
    alphaKind = partial ? 2 : 1;
}

void GrayScaleWeights(int formula, float& wr, float& wg, float& wb)
{
    // Every set but -1 sums to 1, so a weighted gray stays within 0..255; -1 sums to 3. Any
    // unlisted formula, 0 included, takes the default set.
    switch (formula) {
    case -1: wr = 1.0f; wg = 1.0f; wb = 1.0f; break;
    case 1: wr = 0.213f; wg = 0.715f; wb = 0.072f; break;
    case 2: wr = 0.333f; wg = 0.334f; wb = 0.333f; break;
    case 3: wr = 0.8f; wg = 0.1f; wb = 0.1f; break;
    case 4: wr = 0.1f; wg = 0.8f; wb = 0.1f; break;
    case 5: wr = 0.1f; wg = 0.1f; wb = 0.8f; break;
    case 6: wr = 0.45f; wg = 0.45f; wb = 0.1f; break;
    case 7: wr = 0.1f; wg = 0.45f; wb = 0.45f; break;
    default: wr = 0.299f; wg = 0.587f; wb = 0.114f; break;
    }
}

HANDLE OpenFileHandle(const std::wstring& fileName, bool forReading, bool wide)
{
    const bool useWide = UseWide(wide);
    DWORD access, share, disposition, attributes;
    // Reading opens only an existing file and lets others read it meanwhile.
    if (forReading) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ;
        disposition = OPEN_EXISTING;
        attributes = 0xA7;
    } else {
        // Writing replaces any existing file, shares nothing while open and keeps the old file's
        // attribute bits.
        access = GENERIC_READ | GENERIC_WRITE;
        share = 0;
        disposition = CREATE_ALWAYS;
        attributes = useWide ? GetFileAttributesW(fileName.c_str())
                             : GetFileAttributesA(WideToAnsi(fileName).c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, so it must be replaced before the mask or it
        // would keep all five bits.
        if (attributes == INVALID_FILE_ATTRIBUTES)
            attributes = FILE_ATTRIBUTE_NORMAL;
        // A folder's attributes would ask for a folder; only the file bits carry over.
        attributes &= FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;
        // Attributes with none of the kept bits, e.g. only FILE_ATTRIBUTE_DIRECTORY, mask to 0 and
        // fall back to FILE_ATTRIBUTE_NORMAL.
        if (!attributes)
            attributes = FILE_ATTRIBUTE_NORMAL;
    }
    // On failure CreateFile gives INVALID_HANDLE_VALUE, which FileHandleClose skips.
    if (useWide)
        return CreateFileW(fileName.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    return CreateFileA(WideToAnsi(fileName).c_str(), access, share, nullptr, disposition, attributes, nullptr);
}

bool RemoveFile(const std::wstring& fileName, bool wide)
{
    // The attributes are reset first so that a read-only file can be deleted; if the reset fails,
    // && skips the delete and false is returned.
    if (UseWide(wide))
        return SetFileAttributesW(fileName.c_str(), FILE_ATTRIBUTE_NORMAL) &&
               DeleteFileW(fileName.c_str());
    const std::string name = WideToAnsi(fileName);
    return SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL) && DeleteFileA(name.c_str());
}

bool PathExists(const std::wstring& fileName, bool wide)
{
    // Any attributes count, so a folder exists as much as a file.
    if (UseWide(wide))
        return GetFileAttributesW(fileName.c_str()) != INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesA(WideToAnsi(fileName).c_str()) != INVALID_FILE_ATTRIBUTES;
}

ReadFailure::ReadFailure(DWORD code) : std::runtime_error("the file could not be read"), code_(code) {}

uint64_t OpenFileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        throw ReadFailure(GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
}

void ReadFileExactly(HANDLE file, uint8_t* into, size_t count)
{
    // ReadFile may hand over less than asked: go on until all is in. A read of 0 bytes is the
    // end of the file, which here comes too early.
    constexpr size_t kMostPerRead = size_t{1} << 30;
    while (count) {
        // Each request is capped at 1 GiB so it fits the DWORD count; e.g. 3 GiB takes at least
        // three reads.
        const DWORD want = static_cast<DWORD>(count < kMostPerRead ? count : kMostPerRead);
        DWORD got = 0;
        if (!ReadFile(file, into, want, &got, nullptr))
            throw ReadFailure(GetLastError());
        // got above want would push count below zero and wrap the size_t, so it fails like an
        // early end.
        if (got == 0 || got > want)
            throw ReadFailure(ERROR_HANDLE_EOF);
        into += got;
        count -= got;
    }
}

void ReadWholeFile(HANDLE file, std::vector<uint8_t>& bytes)
{
    const uint64_t size = OpenFileSize(file);
    // Source windows count in signed 32-bit numbers.
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw ReadFailure(ERROR_FILE_TOO_LARGE);
    try {
        // The bad_alloc is turned into ReadFailure so callers catch a single exception type for a
        // failed read.
        bytes.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        throw ReadFailure(ERROR_NOT_ENOUGH_MEMORY);
    }
    LARGE_INTEGER start{};
    // The size covers the whole file, but the handle's position may be anywhere, so it is rewound
    // first.
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        throw ReadFailure(GetLastError());
    ReadFileExactly(file, bytes.data(), bytes.size());
}

namespace {

void MapArray(ArrayView& view, int elementSize, int dimensions, int countLast, int countFirst,
              void* address)
{
    // A null address resets the view to its detached defaults.
    if (!address) {
        view = ArrayView{};
        return;
    }
    view.data = static_cast<uint8_t*>(address);
    view.elementSize = elementSize;
    // Any dimensions value other than 2 maps as one-dimensional.
    view.dimensions = dimensions == 2 ? 2 : 1;
    if (view.dimensions == 1) {
        view.count1 = countLast;
        view.count2 = 1;
    } else {
        view.count1 = countFirst;
        view.count2 = countLast;
    }
}

} // namespace

void MapByteArray(ArrayView& view, int dimensions, int countLast, int countFirst, void* address)
{
    MapArray(view, 1, dimensions, countLast, countFirst, address);
}

void MapLongArray(ArrayView& view, int dimensions, int countLast, int countFirst, void* address)
{
    MapArray(view, 4, dimensions, countLast, countFirst, address);
}

size_t ArrayByteCount(const std::vector<uint8_t>& bytes)
{
    return bytes.size();
}

int32_t SortedLongSearch(const int32_t* list, int32_t value, int32_t count, bool& notFound)
{
    notFound = true;
    // An empty list is not read: insertion point 1.
    if (count <= 0)
        return 1;
    int32_t low = 1, high = count, middle = 1;
    while (low <= high) {
        // low + (high - low) / 2 avoids the overflow of low + high.
        middle = low + (high - low) / 2;
        if (list[middle] == value) {
            notFound = false;
            return middle;
        }
        if (list[middle] > value)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // middle is the last probe; e.g. list[1..3] = 10, 20, 30 and value 25 probe 20 then 30, and
    // since 25 < 30 the result is 3, just before 30.
    return value > list[middle] ? middle + 1 : middle;
}
