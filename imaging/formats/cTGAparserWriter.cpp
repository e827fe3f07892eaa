// cTGAparser, writing half: Targa 2.0 files, colour-mapped, grey, 24- or 32-bit, raw or
// run-length, always closed by the 26-byte footer.
#include "imaging/formats/cTGAparser.h"

#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/WriterFile.h"

#include <windows.h>

#include <cstring>
#include <exception>

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kExtensionSize = 495;
constexpr size_t kFooterSize = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE.";
constexpr char kSoftwareId[] = "Velmora Imaging";

void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

bool cTGAparser::SaveAsTGA(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                           cAlphaImage& cHost, bool AllowPreMultipliedPixels, bool Compress,
                           bool ReduceBitDepth)
{
    if (!cHost.Handle())
        return false;
    // The header holds 16-bit sizes.
    if (cHost.Width() > 65535 || cHost.Height() > 65535)
        return false;
    try {
        if (!WriteTGA(outStream, cHost, AllowPreMultipliedPixels, Compress, ReduceBitDepth))
            return false;
        if (FileName.empty())
            return true;
        return WriteWholeFile(FileName, outStream.data(), outStream.size());
    } catch (const std::exception&) {
        return false;
    }
}

bool cTGAparser::WriteTGA(std::vector<uint8_t>& outStream, const cAlphaImage& cHost,
                          bool AllowPreMultipliedPixels, bool Compress, bool ReduceBitDepth)
{
    const int width = cHost.Width();
    const int height = cHost.Height();
    if (width < 3)
        Compress = false;

    const int alphaKind = ScanImageAlpha(cHost);

    uint8_t header[kHeaderSize] = {};
    std::vector<uint8_t> data, colorMap;
    int pixelDepth = 0;
    bool reduced = false;
    if (ReduceBitDepth && alphaKind == 0 && ReduceToEightBit(cHost, data, colorMap)) {
        reduced = true;
        pixelDepth = 8;
        if (colorMap.empty()) {
            header[2] = 3;
        } else {
            header[1] = 1;
            header[2] = 1;
            Put16(header + 5, static_cast<uint32_t>(colorMap.size() / 3));
            header[7] = 24;
        }
    }
    if (!reduced) {
        if (AllowPreMultipliedPixels && alphaKind > 0) {
            data.assign(cHost.BitsPointer(), cHost.BitsPointer() + static_cast<size_t>(cHost.scanWidth()) * height);
            pixelDepth = 32;
        } else {
            UnpremultiplyPixels(cHost, alphaKind != 0, data);
            pixelDepth = alphaKind != 0 ? 32 : 24;
        }
        header[2] = 2;
    }
    Put16(header + 12, static_cast<uint32_t>(width));
    Put16(header + 14, static_cast<uint32_t>(height));
    header[16] = static_cast<uint8_t>(pixelDepth);

    if (Compress) {
        std::vector<uint8_t> packed;
        if (EncodeRLE(data, pixelDepth / 8, width, height, packed) < data.size()) {
            data.swap(packed);
            header[2] = static_cast<uint8_t>(header[2] + 8);
        }
    }
    if (alphaKind != 0)
        header[17] = 8;  // 8 alpha bits; origin bits 0: bottom row first, left to right

    const bool extension = alphaKind != 0 && AllowPreMultipliedPixels;
    const size_t total = kHeaderSize + colorMap.size() + data.size() +
                         (extension ? kExtensionSize : 0) + kFooterSize;
    outStream.assign(total, 0);
    uint8_t* out = outStream.data();
    std::memcpy(out, header, kHeaderSize);
    size_t at = kHeaderSize;
    if (!colorMap.empty())
        std::memcpy(out + at, colorMap.data(), colorMap.size());
    at += colorMap.size();
    if (!data.empty())
        std::memcpy(out + at, data.data(), data.size());
    at += data.size();
    uint32_t extensionOffset = 0;
    if (extension) {
        extensionOffset = static_cast<uint32_t>(at);
        at += BuildExtensionArea(out + at);
    }
    Put32(out + at, extensionOffset);
    Put32(out + at + 4, 0);
    std::memcpy(out + at + 8, kSignature, sizeof kSignature);  // with its closing 0 byte
    return true;
}

void cTGAparser::UnpremultiplyPixels(const cAlphaImage& cHost, bool withAlpha, std::vector<uint8_t>& data)
{
    const size_t pixels = static_cast<size_t>(cHost.Width()) * cHost.Height();
    data.resize(pixels * (withAlpha ? 4 : 3));
    const uint8_t* p = cHost.BitsPointer();
    uint8_t* out = data.data();
    if (!withAlpha) {
        for (size_t i = 0; i < pixels; ++i, p += 4, out += 3) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
        }
        return;
    }
    for (size_t i = 0; i < pixels; ++i, p += 4, out += 4) {
        const unsigned a = p[3];
        if (a == 255) {
            std::memcpy(out, p, 4);
        } else if (a == 0) {
            std::memset(out, 0, 4);
        } else {
            out[0] = static_cast<uint8_t>(p[0] * 255u / a);
            out[1] = static_cast<uint8_t>(p[1] * 255u / a);
            out[2] = static_cast<uint8_t>(p[2] * 255u / a);
            out[3] = static_cast<uint8_t>(a);
        }
    }
}

bool cTGAparser::ReduceToEightBit(const cAlphaImage& cHost, std::vector<uint8_t>& data,
                                  std::vector<uint8_t>& colorMap)
{
    const size_t pixels = static_cast<size_t>(cHost.Width()) * cHost.Height();
    const int32_t* p = reinterpret_cast<const int32_t*>(cHost.BitsPointer());
    int32_t list[257];  // entries 1 to 256, ascending
    int32_t count = 0;
    bool grey = true;
    int32_t previous = ~p[0];  // differs from the first pixel
    for (size_t i = 0; i < pixels; ++i) {
        const int32_t value = p[i];
        if (value == previous)
            continue;
        previous = value;
        bool notFound = false;
        const int32_t at = SortedLongSearch(list, value, count, notFound);
        if (!notFound)
            continue;
        if (count == 256)
            return false;
        std::memmove(list + at + 1, list + at, static_cast<size_t>(count - at + 1) * 4);
        list[at] = value;
        ++count;
        const uint32_t v = static_cast<uint32_t>(value);
        if ((v & 0xFF) != (v >> 8 & 0xFF) || (v & 0xFF) != (v >> 16 & 0xFF))
            grey = false;
    }

    data.resize(pixels);
    colorMap.clear();
    if (grey) {
        for (size_t i = 0; i < pixels; ++i)
            data[i] = static_cast<uint8_t>(p[i]);
        return true;
    }
    previous = ~p[0];
    uint8_t index = 0;
    for (size_t i = 0; i < pixels; ++i) {
        if (p[i] != previous) {
            previous = p[i];
            bool notFound = false;
            index = static_cast<uint8_t>(SortedLongSearch(list, p[i], count, notFound) - 1);
        }
        data[i] = index;
    }
    colorMap.resize(static_cast<size_t>(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = static_cast<uint32_t>(list[i + 1]);
        colorMap[i * 3] = static_cast<uint8_t>(v);
        colorMap[i * 3 + 1] = static_cast<uint8_t>(v >> 8);
        colorMap[i * 3 + 2] = static_cast<uint8_t>(v >> 16);
    }
    return true;
}

size_t cTGAparser::EncodeRLE(const std::vector<uint8_t>& data, int bytesPerPixel, int width, int height,
                             std::vector<uint8_t>& out)
{
    const size_t b = static_cast<size_t>(bytesPerPixel);
    const size_t rowBytes = static_cast<size_t>(width) * b;
    out.clear();
    out.reserve(data.size());
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + static_cast<size_t>(y) * rowBytes;
        auto same = [row, b](int i, int j) { return std::memcmp(row + i * b, row + j * b, b) == 0; };
        int i = 0;
        while (i < width) {
            int j = i + 1;
            if (j < width && same(i, j)) {
                // A run of equal neighbours, 128 pixels at most.
                while (j < width && j - i < 128 && same(i, j))
                    ++j;
                out.push_back(static_cast<uint8_t>(128 + (j - i - 1)));
                out.insert(out.end(), row + i * b, row + (i + 1) * b);
            } else {
                // Literals up to (not including) the first of two equal neighbours.
                while (j < width && j - i < 128 && !same(j, j - 1))
                    ++j;
                if (j < width && j - i < 128)
                    --j;  // pixels j - 1 and j are equal: j - 1 starts the next run
                out.push_back(static_cast<uint8_t>(j - i - 1));
                out.insert(out.end(), row + i * b, row + j * b);
            }
            i = j;
        }
    }
    return out.size();
}

size_t cTGAparser::BuildExtensionArea(uint8_t* area)
{
    std::memset(area, 0, kExtensionSize);
    Put16(area, kExtensionSize);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const WORD stamp[6] = {now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute, now.wSecond};
    for (int i = 0; i < 6; ++i)
        Put16(area + 367 + 2 * i, stamp[i]);
    std::memcpy(area + 426, kSoftwareId, sizeof kSoftwareId - 1);
    Put16(area + 467, 3);
    area[469] = 1;
    Put32(area + 470, 0xFFFFFFFF);
    area[494] = 4;  // premultiplied alpha
    return kExtensionSize;
}
