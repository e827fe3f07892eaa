// cGIFparser, reading half: the first image of a GIF, decoded with our own LZW decoder. (The
// platform's picture loader does not keep palette indices under Wine, and the transparent colour
// needs them.)
#include "imaging/formats/cGIFparser.h"

#include "imaging/core/cAlphaImage.h"
#include "imaging/formats/modGIFlzw.h"

#include <cstring>

bool cGIFparser::LoadStream(std::vector<uint8_t>& inStream, cAlphaImage& cHost, int32_t streamOffset,
                            int32_t streamLength)
{
    ReaderWindow src = MakeReaderWindow(inStream, streamOffset, streamLength);
    try {
        return ExtractFirstImage(src, cHost) != 0;
    } catch (const Truncated&) {
        cHost.DestroyDIB();
        return true;
    }
}

void cGIFparser::SkipSubBlocks(const ReaderWindow& src, size_t& position)
{
    for (;;) {
        if (!src.Has(position, 1))
            throw Truncated{};
        uint8_t size = src.U8(position);
        if (size == 0)
            break;
        position += 1 + static_cast<size_t>(size);
    }
    ++position;
}

int cGIFparser::ExtractFirstImage(const ReaderWindow& src, cAlphaImage& cHost)
{
    auto at = [&src](size_t pos) -> uint8_t {
        if (!src.Has(pos, 1))
            throw Truncated{};
        return src.U8(pos);
    };

    if (src.size < 6)
        return 0;
    char sig[7] = {};
    for (int i = 0; i < 6; ++i) {
        char c = static_cast<char>(src.U8(i));
        sig[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    if (std::strcmp(sig, "gif89a") != 0 && std::strcmp(sig, "gif87a") != 0)
        return 0;

    FirstImage img;
    uint8_t screenFlags = at(10);
    size_t position = 13;
    if (screenFlags & 0x80) {
        img.colorCount = 1 << ((screenFlags & 7) + 1);
        img.tableOffset = 13;
        position += 3 * static_cast<size_t>(img.colorCount);
    }

    bool transparentFlag = false;
    int transparentIndex = -1;
    for (;;) {
        uint8_t block = at(position);
        if (block == 0x00) {
            ++position;
        } else if (block == 0x21) {
            ++position;
            uint8_t label = at(position);
            if (label == 0xFF) {
                position += static_cast<size_t>(at(position + 1)) + 2;
                SkipSubBlocks(src, position);
            } else if (label == 0xF9) {
                // The last control extension before the image decides; its index counts only
                // when its transparency flag is set.
                transparentFlag = (at(position + 2) & 1) != 0;
                if (transparentFlag)
                    transparentIndex = at(position + 5);
                position += 7;
            } else {
                ++position;
                SkipSubBlocks(src, position);
            }
        } else if (block == 0x2C) {
            img.imageStart = position;
            position += 9;
            uint8_t imageFlags = at(position);
            if (imageFlags & 0x80) {
                img.colorCount = 1 << ((imageFlags & 7) + 1);
                img.tableOffset = img.imageStart + 10;
                position += 3 * static_cast<size_t>(img.colorCount);
            }
            break;
        } else {
            return 0;  // the trailer or anything else before the first image
        }
    }

    position += 2;
    img.dataStart = position;
    SkipSubBlocks(src, position);
    size_t imageEnd = position - 1;
    if (imageEnd - img.imageStart < 3 || img.colorCount == 0)
        return 0;
    if (!src.Has(img.tableOffset, 3 * static_cast<size_t>(img.colorCount)))
        throw Truncated{};
    img.transparentIndex = transparentFlag ? transparentIndex : -1;
    return RenderFirstImage(src, img, cHost) ? 1 : 0;
}

bool cGIFparser::RenderFirstImage(const ReaderWindow& src, const FirstImage& img, cAlphaImage& cHost)
{
    const int width = src.U16(img.imageStart + 5);
    const int height = src.U16(img.imageStart + 7);
    const bool interlaced = (src.U8(img.imageStart + 9) & 0x40) != 0;
    const int minCodeSize = src.U8(img.dataStart - 1);
    if (width < 1 || height < 1 || minCodeSize < 1 || minCodeSize > 11)
        return false;

    // The data sub-blocks, joined (the walk has checked that they lie inside the source).
    std::vector<uint8_t> data;
    for (size_t pos = img.dataStart; src.U8(pos) != 0; pos += 1 + src.U8(pos))
        data.insert(data.end(), src.data + pos + 1, src.data + pos + 1 + src.U8(pos));

    // A frame larger than its data can fill is refused before anything of its size is made: a
    // small file must not make us allocate gigabytes.
    if (static_cast<uint64_t>(width) * height > MostGifLzwPixels(data.size(), minCodeSize))
        return true;  // a GIF, but its picture cannot be created
    // Decoded before the picture is made, so a failure here leaves no blank picture behind.
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height, 0);
    DecodeGifLzw(data.data(), data.size(), minCodeSize, indices.data(), indices.size());
    if (!cHost.InitializeDIB(width, height))
        return true;

    uint32_t colors[256];
    for (int i = 0; i < 256; ++i) {
        if (i < img.colorCount) {
            const uint8_t* rgb = src.data + img.tableOffset + 3 * static_cast<size_t>(i);
            colors[i] = 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 |
                        static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
        } else {
            colors[i] = 0xFF000000u;  // an index beyond the table: opaque black
        }
    }
    if (img.transparentIndex >= 0)
        colors[img.transparentIndex] = 0;

    // Stored row k is an image row (top first); interlaced files store rows in four passes.
    const uint8_t* idx = indices.data();
    for (int k = 0; k < height; ++k, idx += width) {
        const int row = GifImageRow(k, height, interlaced);
        uint32_t* dst = reinterpret_cast<uint32_t*>(cHost.BitsPointer() +
                                                    static_cast<size_t>(height - 1 - row) * cHost.scanWidth());
        for (int x = 0; x < width; ++x)
            dst[x] = colors[idx[x]];
    }
    cHost.SetAlpha(img.transparentIndex >= 0 ? cAlphaImage::alphaBinary : cAlphaImage::alphaOpaque);
    cHost.SetImageType(cAlphaImage::srcGIF);
    return true;
}
