// cPNGwriter: the colour analysis that picks the smallest PNG colour type holding the image
// (palette, grey, RGB with a key colour, RGBA), the conversion of the premultiplied pixels into
// rows of that type, and the PLTE, bKGD and tRNS chunks.
#include "imaging/formats/cPNGwriter.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr int kMaxEntries = 256;

// Premultiplied colour byte back to the straight colour that PNG stores.
inline uint8_t Unpremultiply(uint8_t c, uint8_t a)
{
    unsigned v = c * 255u / a;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// The pixel value: B, G, R, A in memory read as one little-endian 32-bit number, compared signed.
inline int32_t PixelValue(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v);
}

} // namespace

bool cPNGwriter::BuildPalette(int alphaKind)
{
    try {
        const int width = sourceView_.count1 / 4;
        const int height = sourceView_.count2;
        // An opaque image counts every pixel as alpha 255, whatever its alpha byte holds (GDI
        // drawing leaves 0 there).
        const uint32_t forceOpaque = alphaKind == 0 ? 0xFF000000u : 0;

        // 1. Up to 256 distinct pixel values, sorted ascending as signed numbers; list[0] unused.
        std::array<int32_t, kMaxEntries + 1> values{};
        int count = 0;
        bool notFound = false;
        int32_t lastValue = 0;
        bool haveLast = false;
        for (int row = 0; row < height; ++row) {
            const uint8_t* p = sourceView_.Row(row);
            for (int x = 0; x < width; ++x, p += 4) {
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(PixelValue(p)) | forceOpaque);
                if (haveLast && v == lastValue)
                    continue;
                lastValue = v;
                haveLast = true;
                int32_t at = SortedLongSearch(values.data(), v, count, notFound);
                if (!notFound)
                    continue;
                if (count == kMaxEntries)
                    return false;
                std::memmove(&values[at + 1], &values[at], (count - at + 1) * sizeof(int32_t));
                values[at] = v;
                ++count;
            }
        }
        if (count == 0)
            return false;

        // 2. Alpha of each entry, and the entries that are not opaque.
        std::array<uint8_t, kMaxEntries + 1> alpha{};
        int notOpaque = 0, lastNotOpaque = 0;
        for (int i = 1; i <= count; ++i) {
            alpha[i] = static_cast<uint8_t>(static_cast<uint32_t>(values[i]) >> 24);
            if (alpha[i] != 255) {
                ++notOpaque;
                lastNotOpaque = i;
            }
        }

        // 3.
        transparentValue_ = notOpaque == 0 ? -1 : notOpaque == 1 ? lastNotOpaque : 0;
        colorType_ = 3;

        // 4. Grey: every entry grey, and at most one entry not opaque, which must be fully
        // transparent; a partly transparent grey would lose its alpha in a grey file, so such an
        // image stays a palette image, whose tRNS keeps the alpha.
        bool grey = transparentValue_ != 0 && (notOpaque == 0 || alpha[lastNotOpaque] == 0);
        for (int i = 1; grey && i <= count; ++i) {
            uint32_t c = static_cast<uint32_t>(values[i]);
            grey = ((c >> 16) & 0xFF) == ((c >> 8) & 0xFF) && ((c >> 8) & 0xFF) == (c & 0xFF);
        }
        if (grey && alphaKind != 0) {
            std::array<bool, 256> used{};
            for (int i = 1; i <= count; ++i) {
                uint32_t c = static_cast<uint32_t>(values[i]);
                if ((c & 0xFFFFFF) == 0 && alpha[i] == 0)
                    continue;  // the transparent pixels themselves
                used[c & 0xFF] = true;
            }
            int level = -1;
            if (!used[0])
                level = 0;
            for (int l = 1; level < 0 && l <= count - 1; ++l)
                if (!used[l])
                    level = l;
            if (level >= 0)
                transparentValue_ = level;
            else if (notOpaque == 1)
                grey = false;  // no free level for the transparent pixels: a palette holds them
        }
        if (grey) {
            // 5. Grey levels, one byte per pixel.
            colorType_ = 0;
            pixelRowStride_ = width;
            pixelBytes_.assign(static_cast<size_t>(width) * height, 0);
            uint8_t* out = pixelBytes_.data();
            const uint8_t transparentLevel = static_cast<uint8_t>(transparentValue_ < 0 ? 0 : transparentValue_);
            for (int row = 0; row < height; ++row) {
                const uint8_t* p = sourceView_.Row(row);
                for (int x = 0; x < width; ++x, p += 4)
                    *out++ = (p[3] == 0 && alphaKind != 0) ? transparentLevel : p[0];
            }
            return true;
        }
        // 6. Palette order: entries that are not opaque first, opaque ones from the end downwards.
        std::array<uint8_t, kMaxEntries + 1> index{};
        if (transparentValue_ == -1) {
            for (int i = 1; i <= count; ++i)
                index[i] = static_cast<uint8_t>(i - 1);
        } else {
            int low = 0, high = count - 1;
            for (int i = 1; i <= count; ++i)
                index[i] = static_cast<uint8_t>(alpha[i] < 255 ? low++ : high--);
        }

        // 7. Index pixels.
        pixelRowStride_ = width;
        pixelBytes_.assign(static_cast<size_t>(width) * height, 0);
        uint8_t* out = pixelBytes_.data();
        lastValue = 0;
        uint8_t lastIndex = 0;
        haveLast = false;
        for (int row = 0; row < height; ++row) {
            const uint8_t* p = sourceView_.Row(row);
            for (int x = 0; x < width; ++x, p += 4) {
                int32_t v = static_cast<int32_t>(static_cast<uint32_t>(PixelValue(p)) | forceOpaque);
                if (!haveLast || v != lastValue) {
                    lastValue = v;
                    haveLast = true;
                    lastIndex = index[SortedLongSearch(values.data(), v, count, notFound)];
                }
                *out++ = lastIndex;
            }
        }

        // 8. PLTE, straight colours.
        paletteCount_ = count;
        paletteBuffer_.assign(4 + 3 * static_cast<size_t>(count), 0);
        std::memcpy(paletteBuffer_.data(), "PLTE", 4);
        for (int i = 1; i <= count; ++i) {
            uint32_t c = static_cast<uint32_t>(values[i]);
            uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8), b = static_cast<uint8_t>(c);
            uint8_t* e = paletteBuffer_.data() + 4 + 3 * index[i];
            if (alpha[i] == 255) {
                e[0] = r, e[1] = g, e[2] = b;
            } else if (alpha[i] != 0) {
                e[0] = Unpremultiply(r, alpha[i]);
                e[1] = Unpremultiply(g, alpha[i]);
                e[2] = Unpremultiply(b, alpha[i]);
            }
        }

        // 9. tRNS: the alphas of the leading entries that are not opaque.
        if (transparentValue_ == -1) {
            alphaTable_ = {};
        } else {
            alphaTable_.assign(4 + static_cast<size_t>(notOpaque), 0);
            std::memcpy(alphaTable_.data(), "tRNS", 4);
            for (int i = 1; i <= count; ++i)
                if (alpha[i] < 255)
                    alphaTable_[4 + index[i]] = alpha[i];
        }
        return true;
    } catch (...) {
        return false;
    }
}

void cPNGwriter::BuildTrueColor(int alphaKind)
{
    const int width = sourceView_.count1 / 4;
    const int height = sourceView_.count2;
    transparentValue_ = -1;
    if (alphaKind == 0) {
        colorType_ = 2;
    } else {
        colorType_ = 6;
        // A key colour: the lowest value v of one channel that no opaque pixel has makes the grey
        // (v, v, v) free. Any partly transparent pixel needs the alpha channel.
        bool partial = false;
        for (int channel = 0; channel < 3 && colorType_ == 6 && !partial; ++channel) {
            std::array<bool, 256> taken{};
            int takenCount = 0;
            for (int row = 0; row < height && !partial; ++row) {
                const uint8_t* p = sourceView_.Row(row);
                for (int x = 0; x < width; ++x, p += 4) {
                    if (p[3] == 255) {
                        if (!taken[p[channel]]) {
                            taken[p[channel]] = true;
                            ++takenCount;
                        }
                    } else if (p[3] != 0) {
                        partial = true;
                        break;
                    }
                }
            }
            if (partial || takenCount == 256)
                continue;
            int v = 0;
            while (taken[v])
                ++v;
            transparentValue_ = v * 65793;
            colorType_ = 2;
        }
    }

    if (colorType_ == 6) {
        pixelRowStride_ = width * 4;
        pixelBytes_.assign(static_cast<size_t>(pixelRowStride_) * height, 0);
        for (int row = 0; row < height; ++row) {
            const uint8_t* p = sourceView_.Row(row);
            uint8_t* out = pixelBytes_.data() + static_cast<size_t>(row) * pixelRowStride_;
            for (int x = 0; x < width; ++x, p += 4, out += 4) {
                uint8_t a = p[3];
                if (a == 255) {
                    out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
                } else if (a != 0) {
                    out[0] = Unpremultiply(p[2], a);
                    out[1] = Unpremultiply(p[1], a);
                    out[2] = Unpremultiply(p[0], a);
                    out[3] = a;
                }  // fully transparent stays 0, 0, 0, 0
            }
        }
        return;
    }

    // RGB. An opaque image keeps the stored colour of every pixel, whatever its alpha byte says;
    // otherwise the alpha byte decides and fully transparent pixels take the key colour.
    pixelRowStride_ = ScanLineBytes(24, width);
    pixelBytes_.assign(static_cast<size_t>(pixelRowStride_) * height, 0);
    const uint8_t key = static_cast<uint8_t>(transparentValue_ < 0 ? 255 : transparentValue_ & 0xFF);
    for (int row = 0; row < height; ++row) {
        const uint8_t* p = sourceView_.Row(row);
        uint8_t* out = pixelBytes_.data() + static_cast<size_t>(row) * pixelRowStride_;
        for (int x = 0; x < width; ++x, p += 4, out += 3) {
            uint8_t a = alphaKind == 0 ? 255 : p[3];
            if (a == 255) {
                out[0] = p[2], out[1] = p[1], out[2] = p[0];
            } else if (a == 0) {
                out[0] = out[1] = out[2] = key;
            } else {
                out[0] = Unpremultiply(p[2], a);
                out[1] = Unpremultiply(p[1], a);
                out[2] = Unpremultiply(p[0], a);
            }
        }
    }
}

bool cPNGwriter::WritePalette(Output& out, bool& skipBackground)
{
    try {
        if (colorType_ != 3)
            return true;
        if (propertyFlags_ & pngBackground) {
            const uint8_t r = static_cast<uint8_t>(backgroundColor_), g = static_cast<uint8_t>(backgroundColor_ >> 8),
                          b = static_cast<uint8_t>(backgroundColor_ >> 16);
            backgroundIndex_ = -1;
            for (int i = 0; i < paletteCount_ && backgroundIndex_ < 0; ++i) {
                const uint8_t* e = paletteBuffer_.data() + 4 + 3 * i;
                if (e[0] == r && e[1] == g && e[2] == b)
                    backgroundIndex_ = i;
            }
            if (backgroundIndex_ < 0) {
                if (paletteCount_ < kMaxEntries) {
                    // An extra entry that no pixel uses.
                    paletteBuffer_.insert(paletteBuffer_.end(), {r, g, b});
                    backgroundIndex_ = paletteCount_++;
                } else {
                    skipBackground = true;
                }
            }
        }
        bool ok = WriteChunk(out, paletteBuffer_);
        paletteBuffer_ = {};
        return ok;
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::WriteBackground(Output& out)
{
    try {
        if (!(propertyFlags_ & pngBackground))
            return true;
        const uint8_t r = static_cast<uint8_t>(backgroundColor_), g = static_cast<uint8_t>(backgroundColor_ >> 8),
                      b = static_cast<uint8_t>(backgroundColor_ >> 16);
        std::vector<uint8_t> buffer = {'b', 'K', 'G', 'D'};
        switch (colorType_) {
        case 3:
            buffer.push_back(static_cast<uint8_t>(backgroundIndex_));
            break;
        case 0:
        case 4:
            buffer.insert(buffer.end(), {0, r});
            break;
        default:
            buffer.insert(buffer.end(), {0, r, 0, g, 0, b});
            break;
        }
        return WriteChunk(out, buffer);
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::WriteTransparency(Output& out)
{
    try {
        if (transparentValue_ == -1)
            return true;
        std::vector<uint8_t> buffer = {'t', 'R', 'N', 'S'};
        switch (colorType_) {
        case 0:
            buffer.insert(buffer.end(), {0, static_cast<uint8_t>(transparentValue_)});
            break;
        case 2:
            buffer.insert(buffer.end(), {0, static_cast<uint8_t>(transparentValue_), 0,
                                         static_cast<uint8_t>(transparentValue_ >> 8), 0,
                                         static_cast<uint8_t>(transparentValue_ >> 16)});
            break;
        case 3:
            buffer = std::move(alphaTable_);
            break;
        default:
            return true;
        }
        bool ok = WriteChunk(out, buffer);
        alphaTable_ = {};
        return ok;
    } catch (...) {
        return false;
    }
}
