// cGIFViewer, export: a frame's palette, and the frame as an 8-bit bitmap or as a one-image GIF
// of its own (LZW with a 5003-slot hash, 12-bit codes at most, transparency kept).
#include "controls/cGIFViewer.h"

#include <cstring>
#include <exception>

namespace {

// The hash has room for every 12-bit code (at most 4096) with spare slots, so probe chains stay
// short.
constexpr int kHashSize = 5003;
constexpr int kHashShift = 4;  // 5003 doubled 4 times reaches 65536: 8 - 4
// With 8-bit pixels, codes 0–255 are the pixels themselves, then come clear and end, and new
// strings start at 258.
constexpr int kClearCode = 256;
constexpr int kEndCode = 257;

// Packs codes into bytes, low bits first, and the bytes into sub-blocks of 254.
class CodeWriter {
public:
    // The position is shared by reference, so the encoder sees each advance and writes the trailer
    // where the codes stop.
    explicit CodeWriter(std::vector<uint8_t>& out, size_t& position) : out_(out), position_(position) {}

    void WriteCode(int code)
    {
        // A negative code flushes: any bits still waiting become a last byte, then a partly filled
        // block is written with its length.
        if (code < 0) {
            if (bitCount_ > 0)
                block_[static_cast<size_t>(blockPos_++)] = static_cast<uint8_t>(accumulator_ & 0xFF);
            if (blockPos_ > 1) {
                block_[0] = static_cast<uint8_t>(blockPos_ - 1);
                Append(static_cast<size_t>(blockPos_));
            }
            return;
        }
        // New codes are stacked above the bits still waiting. For example, a 9-bit 256 with
        // nothing waiting emits byte 0x00 and leaves 1 bit.
        accumulator_ |= static_cast<uint32_t>(code) << bitCount_;
        bitCount_ += codeSize;
        while (bitCount_ >= 8) {
            Emit(static_cast<uint8_t>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bitCount_ -= 8;
        }
    }

    // This is public so that the encoder can widen it as codes grow, from 9 up to 12 bits.
    int codeSize = 9;

private:
    // block_[0] is kept for the length. The 254th data byte completes a block, which goes out as
    // 255 bytes, and the increment then restarts filling at 1.
    void Emit(uint8_t byte)
    {
        block_[static_cast<size_t>(blockPos_)] = byte;
        if (blockPos_ == 254) {
            block_[0] = 254;
            Append(255);
            blockPos_ = 0;
        }
        ++blockPos_;
    }
    void Append(size_t count)
    {
        // Room for this block, the terminator and the trailer.
        if (out_.size() < position_ + count + 2)
            out_.resize(position_ + count + 2 + 512, 0);
        std::memcpy(out_.data() + position_, block_, count);
        position_ += count;
    }

    std::vector<uint8_t>& out_;
    size_t& position_;
    uint8_t block_[255] = {};
    int blockPos_ = 1;
    uint32_t accumulator_ = 0;
    int bitCount_ = 0;
};

} // namespace

bool cGIFViewer::FramePalette(int32_t Index, std::vector<int32_t>& Palette) const
{
    // The result always has 256 entries, all zero when the index is not valid.
    Palette.assign(256, 0);
    if (!FramesLoaded() || Index < 1 || Index > FrameCount())
        return false;
    const uint32_t* column = PaletteColumn(frames_[static_cast<size_t>(Index) - 1].PaletteNo);
    for (size_t i = 0; i < 256; ++i)
        Palette[i] = static_cast<int32_t>(column[i]);
    return true;
}

PicturePtr cGIFViewer::FrameImage(int32_t Index, int32_t PicType)
{
    // PicType 1 asks for a bitmap. Any other value gives a GIF.
    if (!FramesLoaded() || !stripBits_ || Index < 1 || Index > FrameCount())
        return nullptr;
    return PicType == 1 ? FrameToBitmap(Index) : FrameToGif(Index);
}

PicturePtr cGIFViewer::FrameToBitmap(int32_t Index)
{
    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    struct {
        BITMAPINFOHEADER header;
        uint32_t colors[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = f.Width;
    // A positive height makes the DIB bottom-up, which is why rows are flipped when they are
    // copied.
    info.header.biHeight = f.Height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 256;
    std::memcpy(info.colors, PaletteColumn(f.PaletteNo), sizeof info.colors);
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(stripDC_.get(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                         &bits, nullptr, 0));
    if (!bitmap || !bits)
        return nullptr;

    // The animation is paused while the strip is read, so no tick draws through the strip in the
    // middle of the copy.
    const bool resume = animationState_ == 1;
    if (resume)
        SetAnimationState(2);
    // The indices are copied byte for byte: a blit would match colours, and a palette with two
    // equal entries would lose one of them.
    const size_t frameRow = static_cast<size_t>(ScanLineBytes(8, f.Width));
    // Only Width bytes of each row are copied into a stride of frameRow bytes. Strip row r lands
    // at DIB row Height − 1 − r.
    for (int32_t r = 0; r < f.Height; ++r) {
        const uint8_t* from = StripRow(f, r);
        uint8_t* to = static_cast<uint8_t*>(bits) + static_cast<size_t>(f.Height - 1 - r) * frameRow;
        std::memcpy(to, from, static_cast<size_t>(f.Width));
    }
    if (resume)
        SetAnimationState(1);

    PicturePtr picture = HandleToPicture(bitmap.get(), PICTYPE_BITMAP);
    // If no picture is made, the bitmap is still owned here and is deleted on return.
    if (picture)
        bitmap.release();  // the picture owns it now
    return picture;
}

PicturePtr cGIFViewer::FrameToGif(int32_t Index)
{
    const bool resume = animationState_ == 1;
    if (resume)
        SetAnimationState(2);
    PicturePtr picture;
    try {
        std::vector<uint8_t> gif;
        // A failed encoding gives a null picture. The animation is resumed in every case.
        if (EncodeFrameGif(Index, gif))
            picture = BytesToPicture(gif.data(), gif.size());
    } catch (const std::exception&) {
        // No memory for the encoding (a frame can be as large as 65535 x 65535): no picture,
        // and a paused animation must still go on.
    }
    if (resume)
        SetAnimationState(1);
    return picture;
}

bool cGIFViewer::EncodeFrameGif(int32_t Index, std::vector<uint8_t>& out)
{
    const GifFrameInfo& f = frames_[static_cast<size_t>(Index) - 1];
    if (!stripBits_ || f.Width < 1 || f.Height < 1)
        return false;
    auto row = [&](int32_t r) { return StripRow(f, r); };

    // The buffer allows one byte per pixel plus 801 for the fixed parts: 781 for header and
    // palette, 8 for the extension and 11 for the descriptor make 800, plus 1. Append grows the
    // buffer if the codes need more.
    out.assign(static_cast<size_t>(f.Width) * static_cast<size_t>(f.Height) + 801, 0);
    uint8_t* p = out.data();
    std::memcpy(p, "GIF89a", 6);
    // Width and height are written low byte first. Bytes 11 and 12 stay zero from the assign.
    p[6] = static_cast<uint8_t>(f.Width);
    p[7] = static_cast<uint8_t>(f.Width >> 8);
    p[8] = static_cast<uint8_t>(f.Height);
    p[9] = static_cast<uint8_t>(f.Height >> 8);
    p[10] = 0x87;
    const uint32_t* colors = PaletteColumn(f.PaletteNo);
    for (size_t i = 0; i < 256; ++i) {
        // Palette entries keep red in bits 16–23, so each entry is written red, green, blue.
        p[13 + 3 * i] = static_cast<uint8_t>(colors[i] >> 16);
        p[14 + 3 * i] = static_cast<uint8_t>(colors[i] >> 8);
        p[15 + 3 * i] = static_cast<uint8_t>(colors[i]);
    }
    // 13 header bytes plus 256 three-byte entries give 781.
    size_t position = 781;
    if (f.TransFlag) {
        // This is a graphic control extension carrying the frame's transparent index with its
        // flag, so the exported GIF keeps transparency.
        const uint8_t extension[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, f.TransIndex, 0x00};
        std::memcpy(p + position, extension, 8);
        position += 8;
    }
    // The image is placed at 0,0 with the frame's size and no local table, followed by the minimum
    // code size 8.
    const uint8_t descriptor[11] = {0x2C, 0, 0, 0, 0,
                                    static_cast<uint8_t>(f.Width), static_cast<uint8_t>(f.Width >> 8),
                                    static_cast<uint8_t>(f.Height), static_cast<uint8_t>(f.Height >> 8),
                                    0x00, 8};
    std::memcpy(p + position, descriptor, 11);
    position += 11;

    // Slots hold −1 when empty. A key packs a string as its prefix code plus one pixel, c·4096 +
    // e, and stays unique because e < 4096.
    std::vector<int32_t> keys(kHashSize, -1);
    std::vector<int32_t> codes(kHashSize, 0);
    CodeWriter writer(out, position);
    int maxCode = 511;
    int nextCode = kClearCode + 2;
    writer.WriteCode(kClearCode);
    // The first pixel starts the string and is skipped in the loop, so matching begins at the
    // second pixel.
    int32_t e = row(0)[0];
    bool first = true;
    for (int32_t r = 0; r < f.Height; ++r) {
        const uint8_t* pixels = row(r);
        for (int32_t x = 0; x < f.Width; ++x) {
            if (first) {
                first = false;
                continue;
            }
            const int32_t c = pixels[x];
            const int32_t key = c * 4096 + e;
            // c<<4 is at most 4080, and XOR with a 12-bit e stays below 4096, so the first probe
            // always lies inside the 5003 slots.
            int i = (c << kHashShift) ^ e;
            if (keys[static_cast<size_t>(i)] == key) {
                e = codes[static_cast<size_t>(i)];
                continue;
            }
            bool found = false;
            if (keys[static_cast<size_t>(i)] != -1) {
                // Collisions step back by 5003 − i, wrapping below 0. Slot 0 steps by 1, since a
                // step of 5003 would never move.
                const int d = i == 0 ? 1 : kHashSize - i;
                do {
                    i -= d;
                    if (i < 0)
                        i += kHashSize;
                    if (keys[static_cast<size_t>(i)] == key) {
                        e = codes[static_cast<size_t>(i)];
                        found = true;
                        break;
                    }
                } while (keys[static_cast<size_t>(i)] > 0);
            }
            if (found)
                continue;
            // With no match, the prefix's code is sent, a new string starts at c, and
            // prefix-plus-c takes the next code in the slot where probing stopped.
            writer.WriteCode(e);
            e = c;
            keys[static_cast<size_t>(i)] = key;
            codes[static_cast<size_t>(i)] = nextCode;
            // The code width grows when the next code no longer fits. For example, code 512 over
            // 511 makes codes 10 bits wide with a maximum of 1023. At 4096 a clear code is sent,
            // the table empties and codes restart at 9 bits from 258.
            if (nextCode > maxCode) {
                if (nextCode == 4096) {
                    writer.WriteCode(kClearCode);
                    keys.assign(kHashSize, -1);
                    nextCode = kEndCode;
                    writer.codeSize = 9;
                } else {
                    ++writer.codeSize;
                }
                maxCode = (1 << writer.codeSize) - 1;
            }
            ++nextCode;
        }
    }
    // The last string goes out, then the end code, then the flush of the final bits and block.
    writer.WriteCode(e);
    writer.WriteCode(kEndCode);
    writer.WriteCode(-1);
    // A zero-length block ends the image data, 0x3B ends the file, and the buffer is trimmed to
    // the bytes actually written.
    if (out.size() < position + 2)
        out.resize(position + 2, 0);
    out[position] = 0x00;
    out[position + 1] = 0x3B;
    out.resize(position + 2);
    return true;
}
