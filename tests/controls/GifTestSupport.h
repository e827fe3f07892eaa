// What the GIF player's tests share: GIF files built byte by byte, a recording owner, a window
// for the player's timer, and a look at the bytes the player assembles and encodes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/Handles.h"
#include "controls/cGIFViewer.h"

// Static helpers that read cGIFViewer's members gifBuffer_ and bkg_ and call its frame steps
// directly.
struct cGIFViewerProbe {
    // The one-image GIF the player assembles for frame i of the file.
    static std::vector<uint8_t> AssembledFrame(cGIFViewer& v, const std::wstring& path, int32_t i)
    {
        // Unloads before and after, so any earlier state is dropped and the viewer is left
        // unloaded.
        v.UnloadGIF();
        std::vector<uint8_t> bytes;
        // Frame i is assembled only when ReadGifFile returns at least i; otherwise the result is
        // empty.
        if (v.ReadGifFile(path) >= i) {
            v.PrepareGifBuffer();
            const size_t n = v.AssembleFrameGif(i);
            // Only the first n bytes count, where n is what AssembleFrameGif returns; the buffer
            // may be larger.
            bytes.assign(v.gifBuffer_.begin(), v.gifBuffer_.begin() + static_cast<ptrdiff_t>(n));
        }
        v.UnloadGIF();
        return bytes;
    }
    static std::vector<uint8_t> EncodedFrame(cGIFViewer& v, int32_t i)
    {
        std::vector<uint8_t> bytes;
        v.EncodeFrameGif(i, bytes);
        return bytes;
    }
    static bool HasBackground(const cGIFViewer& v) { return v.bkg_.hDC != nullptr; }
    static int BandBitmapHeight(const cGIFViewer& v)
    {
        BITMAP bm{};
        // 0 when there is no band bitmap or GetObjectW fails.
        return v.bkg_.bands && GetObjectW(v.bkg_.bands.get(), sizeof bm, &bm) ? bm.bmHeight : 0;
    }
    static void Background(const cGIFViewer& v, int32_t& x, int32_t& y, int32_t& cx, int32_t& cy)
    {
        x = v.bkg_.X;
        y = v.bkg_.Y;
        cx = v.bkg_.cX;
        cy = v.bkg_.cY;
    }
};

namespace giftest {

// RGB colours as 0xRRGGBB.
using Colors = std::vector<uint32_t>;

// Builds a GIF file. Image data is written as 9-bit codes with a clear code every 200 literals,
// which any LZW reader decodes (minimum code size 8).
class GifBuilder {
public:
    explicit GifBuilder(int width = 0, int height = 0, const Colors& global = {}, uint8_t bkgIndex = 0,
                        const char* signature = "GIF89a")
    {
        bytes.assign(signature, signature + 6);
        Word(width);
        Word(height);
        // 0x70 sets colour resolution 7 with no table, and 0xF0 also sets the global table flag.
        // Example: 3 colours give TableBits 1, so the byte is 0xF1 and the table has 4 entries.
        bytes.push_back(global.empty() ? 0x70 : static_cast<uint8_t>(0xF0 | TableBits(global)));
        bytes.push_back(bkgIndex);
        // Pixel aspect ratio 0.
        bytes.push_back(0);
        Table(global);
    }
    GifBuilder& Netscape(int loops, const char* id = "NETSCAPE2.0", uint8_t subSize = 3)
    {
        // Application extension label 0xFF followed by its 11-byte identifier.
        bytes.insert(bytes.end(), {0x21, 0xFF, 11});
        bytes.insert(bytes.end(), id, id + 11);
        // subSize is written as given, but byte 1 and the loop word are always written. Sizes
        // above 3 are padded with zeros.
        bytes.push_back(subSize);
        bytes.push_back(1);
        Word(loops);
        for (int i = 3; i < subSize; ++i)
            bytes.push_back(0);
        // The zero sub-block ends the extension.
        bytes.push_back(0);
        return *this;
    }
    GifBuilder& Control(int disposal, int delayCs, bool transparent = false, uint8_t transIndex = 0)
    {
        bytes.insert(bytes.end(), {0x21, 0xF9, 4});
        // Disposal goes in bits 2 to 4 and the transparent flag in bit 0. Example: disposal 2 with
        // transparency gives 0x09.
        bytes.push_back(static_cast<uint8_t>((disposal & 7) << 2 | (transparent ? 1 : 0)));
        // Delay is in hundredths of a second.
        Word(delayCs);
        bytes.push_back(transIndex);
        bytes.push_back(0);
        return *this;
    }
    GifBuilder& Extension(uint8_t label, const std::string& text)
    {
        // The text goes in a single sub-block whose length is one byte.
        bytes.insert(bytes.end(), {0x21, label, static_cast<uint8_t>(text.size())});
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    // indices: width x height, top row first, in display order (the builder interlaces them).
    GifBuilder& Image(int left, int top, int width, int height, const std::vector<uint8_t>& indices,
                      const Colors& local = {}, bool interlaced = false)
    {
        // 0x2C starts an image descriptor.
        bytes.push_back(0x2C);
        Word(left);
        Word(top);
        Word(width);
        Word(height);
        // 0x40 is the interlace flag. A local table adds 0x80 and its size bits.
        uint8_t packed = interlaced ? 0x40 : 0;
        if (!local.empty())
            packed |= static_cast<uint8_t>(0x80 | TableBits(local));
        bytes.push_back(packed);
        Table(local);
        std::vector<uint8_t> stored;
        if (!interlaced) {
            stored = indices;
        } else {
            // The four passes take rows 0,8,16..., then 4,12..., then 2,6,10..., then 1,3,5....
            // With height 4 the rows are stored as 0, 2, 1, 3.
            const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int r = start[pass]; r < height; r += step[pass])
                    stored.insert(stored.end(), indices.begin() + r * width, indices.begin() + (r + 1) * width);
        }
        // Minimum code size 8 makes 256 the clear code and 257 the end code, and codes start at 9
        // bits.
        bytes.push_back(8);
        SubBlocks(Lzw(stored));
        return *this;
    }
    GifBuilder& Raw(std::initializer_list<uint8_t> b)
    {
        bytes.insert(bytes.end(), b);
        return *this;
    }
    GifBuilder& Trailer()
    {
        bytes.push_back(0x3B);
        return *this;
    }

    // 9-bit codes packed low bits first, as the image data of minimum code size 8.
    static std::vector<uint8_t> Pack9(const std::vector<int>& codes)
    {
        std::vector<uint8_t> out;
        uint32_t acc = 0;
        int bits = 0;
        for (int code : codes) {
            // Each code is placed above the bits still pending, low bits first. Example: 256 then
            // 65 pack to 00 83 00.
            acc |= static_cast<uint32_t>(code) << bits;
            bits += 9;
            while (bits >= 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc >>= 8;
                bits -= 8;
            }
        }
        if (bits)
            out.push_back(static_cast<uint8_t>(acc));
        return out;
    }
    static std::vector<uint8_t> Lzw(const std::vector<uint8_t>& indices)
    {
        std::vector<int> codes;
        for (size_t i = 0; i < indices.size(); ++i) {
            // Only literals are written. The reader still adds a table entry per literal, from 258
            // upward, so clearing every 200 literals keeps the table below 512 and the code width
            // at 9.
            if (i % 200 == 0)
                codes.push_back(256);
            codes.push_back(indices[i]);
        }
        codes.push_back(257);
        return Pack9(codes);
    }

    std::vector<uint8_t> bytes;

private:
    void Word(int v)
    {
        // 16-bit values are written little-endian.
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    static int TableBits(const Colors& c)
    {
        int bits = 0;
        // The smallest bits with 2<<bits at least the colour count: 1 colour gives 0 (2 entries),
        // 3 give 1, and 5 give 2.
        while ((2u << bits) < c.size())
            ++bits;
        return bits;
    }
    void Table(const Colors& c)
    {
        if (c.empty())
            return;
        const size_t n = size_t{2} << TableBits(c);
        for (size_t i = 0; i < n; ++i) {
            // Entries past the given colours are filled with black, up to the power-of-two size.
            const uint32_t rgb = i < c.size() ? c[i] : 0;
            bytes.insert(bytes.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                       static_cast<uint8_t>(rgb)});
        }
    }
    void SubBlocks(const std::vector<uint8_t>& data)
    {
        for (size_t i = 0; i < data.size(); i += 255) {
            // Data is split into chunks of at most 255 bytes, each preceded by its length. 600
            // bytes give 255, 255 and 90, then the zero terminator.
            const size_t n = std::min<size_t>(255, data.size() - i);
            bytes.push_back(static_cast<uint8_t>(n));
            bytes.insert(bytes.end(), data.begin() + static_cast<ptrdiff_t>(i),
                         data.begin() + static_cast<ptrdiff_t>(i + n));
        }
        bytes.push_back(0);
    }
};

inline std::vector<uint8_t> Fill(int width, int height, uint8_t index)
{
    return std::vector<uint8_t>(static_cast<size_t>(width) * height, index);
}

// Writes bytes to a file of its own in the temporary folder, removed with the object.
class TempGif {
public:
    explicit TempGif(const std::vector<uint8_t>& bytes)
    {
        wchar_t dir[MAX_PATH], name[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        // GetTempFileNameW with 0 creates the file, and CREATE_ALWAYS then overwrites it.
        GetTempFileNameW(dir, L"gif", 0, name);
        path = name;
        // The handle closes when the constructor ends, so the file is complete before the path is
        // used.
        UniqueHandle file(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        // With no bytes, the file stays empty.
        if (!bytes.empty())
            WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    ~TempGif() { DeleteFileW(path.c_str()); }
    TempGif(const TempGif&) = delete;
    TempGif& operator=(const TempGif&) = delete;
    std::wstring path;
};

// A 32-bit top-down surface to draw into, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) : width_(width), height_(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows top-down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc_.reset(CreateCompatibleDC(nullptr));
        if (bitmap_ && dc_)
            SelectObject(dc_.get(), bitmap_.get());
        // bits_ stays null if the section was not created, which makes Valid false.
        bits_ = static_cast<const uint8_t*>(bits);
        Clear(fill);
    }
    void Clear(COLORREF fill)
    {
        UniqueBrush brush(CreateSolidBrush(fill));
        RECT all{0, 0, width_, height_};
        FillRect(dc_.get(), &all, brush.get());
    }
    bool Valid() const { return bits_ != nullptr && dc_ != nullptr; }
    HDC dc() const { return dc_.get(); }
    COLORREF At(int x, int y) const { return GetPixel(dc_.get(), x, y); }
    // Blue, green, red, unused; rows top first.
    const uint8_t* Bits() const
    {
        // Flushes pending GDI drawing so it reaches the pixels before they are read.
        GdiFlush();
        return bits_;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    UniqueBitmap bitmap_;
    UniqueDC dc_;
    const uint8_t* bits_ = nullptr;
    int width_, height_;
};

// An owner that draws into a canvas and remembers every call.
struct Recorder : IGifRender {
    struct Message {
        int32_t frame, message;
        intptr_t value;
        bool operator==(const Message&) const = default;
    };
    HDC target = nullptr;
    bool postNotify = false;
    std::vector<int32_t> asked;       // frames GetRenderDC was asked for
    std::vector<Message> messages;

    // Records which frame was asked for and hands out target and postNotify.
    void GetRenderDC(int32_t, int32_t FrameIndex, HDC& destDC, HWND&, bool&, bool& PostNotify) override
    {
        asked.push_back(FrameIndex);
        destDC = target;
        PostNotify = postNotify;
    }
    void Rendered(int32_t, int32_t FrameIndex, int32_t Message, intptr_t MsgValue) override
    {
        messages.push_back({FrameIndex, Message, MsgValue});
    }
    bool Ended() const
    {
        // Ended reports whether any Rendered call carried message 2.
        for (const Message& m : messages)
            if (m.message == 2)
                return true;
        return false;
    }
};

// A message-only window of this thread for the player's timer.
class TimerWindow {
public:
    TimerWindow()
        : hwnd(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
    {
    }
    ~TimerWindow() { DestroyWindow(hwnd); }
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;
    HWND hwnd;
};

} // namespace giftest
