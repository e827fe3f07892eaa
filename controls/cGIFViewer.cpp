// cGIFViewer, loading: the GIF parser and the frame strip. Every frame is assembled as a GIF of
// its own (identity palette, placed at 0,0) and decoded by the system's LZW decoder straight into
// the strip as colour indices; the platform's picture loader would not keep the indices.
#include "controls/cGIFViewer.h"

#include "imaging/formats/modGIFlzw.h"

#include <algorithm>
#include <cstring>

namespace {

// Files and strips above this are refused: no animation the system plays comes near it, and a
// damaged size must not turn into a giant allocation.
constexpr uint64_t kMaxBytes = 256ull << 20;
constexpr int32_t kMaxFrames = 32767;
// Offset of the frame's image data in an assembled one-image GIF without / with a control
// extension: 13 header bytes, 768 palette bytes, 8 extension bytes.
constexpr size_t kGifHeaderBytes = 781;

// Colour i is (red 0, green 0, blue i): every decoded colour names its index.
const std::vector<uint8_t>& IdentityTriples()
{
    static const std::vector<uint8_t> triples = [] {
        std::vector<uint8_t> t(768, 0);
        for (int i = 0; i < 256; ++i)
            t[3 * static_cast<size_t>(i) + 2] = static_cast<uint8_t>(i);
        return t;
    }();
    return triples;
}

const uint32_t* IdentityColors()
{
    static const std::vector<uint32_t> colors = [] {
        std::vector<uint32_t> c(256);
        for (uint32_t i = 0; i < 256; ++i)
            c[i] = i;  // RGBQUAD blue i
        return c;
    }();
    return colors.data();
}

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes)
{
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxBytes)
        return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), 0);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        if (!ReadFile(file.get(), bytes.data() + done, want, &got, nullptr) || got == 0)
            return false;
        done += got;
    }
    return true;
}

} // namespace

cGIFViewer::~cGIFViewer()
{
    UnloadGIF();
}

// ---- Reading primitives -------------------------------------------------------------------------

uint8_t cGIFViewer::ReadGifByte()
{
    if (seek_ >= file_.size())
        throw EndOfFile{};
    return file_[seek_++];
}

uint16_t cGIFViewer::ReadGifWord()
{
    if (file_.size() < 2 || seek_ > file_.size() - 2)
        throw EndOfFile{};
    const uint16_t value = static_cast<uint16_t>(file_[seek_] | file_[seek_ + 1] << 8);
    seek_ += 2;
    return value;
}

void cGIFViewer::ReadGifBytes(size_t n)
{
    // Bytes past the end leave the buffer zero and raise nothing: the caller compares them.
    readBuffer_.assign(n, 0);
    if (n > file_.size() || seek_ > file_.size() - n)
        return;
    std::memcpy(readBuffer_.data(), file_.data() + seek_, n);
    seek_ += n;
}

void cGIFViewer::ReadColorTable(int32_t paletteNo, int bits)
{
    const size_t columns = static_cast<size_t>(paletteNo) + 1;
    if (paletteTable_.size() < 256 * columns)
        paletteTable_.resize(256 * columns, 0);
    const size_t n = size_t{1} << bits;
    if (3 * n > file_.size() || seek_ > file_.size() - 3 * n)
        throw EndOfFile{};
    uint32_t* column = paletteTable_.data() + 256 * static_cast<size_t>(paletteNo);
    for (size_t i = 0; i < n; ++i, seek_ += 3)
        column[i] = static_cast<uint32_t>(file_[seek_]) << 16 | file_[seek_ + 1] << 8 | file_[seek_ + 2];
}

void cGIFViewer::SkipSubBlocks()
{
    for (uint8_t size = ReadGifByte(); size != 0; size = ReadGifByte())
        seek_ += size;
}

// ---- The parser ---------------------------------------------------------------------------------

uint16_t cGIFViewer::ReadGifFile(const std::wstring& path)
{
    if (!ReadWholeFile(path, file_) || file_.size() < 20) {
        file_.clear();
        return 0;
    }
    spans_.clear();
    int32_t count = 0;
    try {
        seek_ = 0;
        ReadGifBytes(6);
        std::string signature(readBuffer_.begin(), readBuffer_.end());
        for (char& c : signature)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (signature != "gif89a" && signature != "gif87a")
            return 0;
        seek_ = 10;
        const uint8_t packed = ReadGifByte();
        bkgColorIndex_ = ReadGifByte();
        seek_ = 13;
        if (packed & 0x80) {
            paletteNumber_ = 0;
            ReadColorTable(0, (packed & 7) + 1);
            hasGlobalTable_ = true;
        }

        GifFrameInfo pending;
        for (;;) {
            const uint8_t b = ReadGifByte();
            if (b == 0x00)
                continue;
            if (b == 0x21) {
                const uint8_t label = ReadGifByte();
                if (label == 0xFF) {
                    ReadGifBytes(ReadGifByte());
                    std::string id(readBuffer_.begin(), readBuffer_.end());
                    for (char& c : id)
                        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
                    if (id == "NETSCAPE2.0") {
                        if (ReadGifByte() == 3) {
                            ++seek_;
                            loopCount_ = ReadGifWord();
                        } else {
                            --seek_;
                        }
                    }
                    SkipSubBlocks();
                } else if (label == 0xF9) {
                    pending = GifFrameInfo{};
                    pending.Position = static_cast<int32_t>(seek_ - 2);
                    ReadGifByte();  // block size: the layout is fixed
                    const uint8_t control = ReadGifByte();
                    pending.Disposal = static_cast<uint8_t>((control >> 2) & 3);
                    if (pending.Disposal == 3)
                        restoreToPrevious_ = 1;
                    pending.DelayMs = ReadGifWord() * 10;
                    pending.TransFlag = control & 1;
                    if (pending.TransFlag)
                        pending.TransIndex = ReadGifByte();
                    else
                        seek_ = static_cast<size_t>(pending.Position) + 7;
                    SkipSubBlocks();
                } else {
                    SkipSubBlocks();
                }
            } else if (b == 0x2C) {
                if (count >= kMaxFrames)
                    break;
                GifDataSpan span;
                span.FilePos = static_cast<int32_t>(seek_ - 1);
                if (pending.Position < 0)
                    pending.Position = span.FilePos;
                pending.Left = ReadGifWord();
                pending.Top = ReadGifWord();
                pending.Width = ReadGifWord();
                pending.Height = ReadGifWord();
                const uint8_t imagePacked = ReadGifByte();
                if (imagePacked & 0x80) {
                    pending.PaletteNo = paletteNumber_ + 1;
                    ReadColorTable(pending.PaletteNo, (imagePacked & 7) + 1);
                    paletteNumber_ = pending.PaletteNo;
                } else if (!hasGlobalTable_) {
                    frames_.clear();
                    return 0;  // a frame without colours: the whole file is refused
                }
                ReadGifByte();  // LZW minimum code size, checked when decoding
                SkipSubBlocks();
                span.Length = static_cast<int32_t>(seek_) - span.FilePos;
                if (span.Length >= 3) {
                    ++count;
                    frames_.push_back(pending);
                    spans_.push_back(span);
                    logicalWidth_ = std::max(logicalWidth_, pending.Left + pending.Width);
                    logicalHeight_ = std::max(logicalHeight_, pending.Top + pending.Height);
                }
                pending = GifFrameInfo{};
            } else {
                break;  // the trailer, or anything that is not a block
            }
        }
    } catch (const EndOfFile&) {
        // A file cut short keeps the frames completed before the cut.
    }
    frames_.resize(static_cast<size_t>(count));
    readBuffer_.clear();
    return static_cast<uint16_t>(count);
}

// ---- The frame strip ----------------------------------------------------------------------------

void cGIFViewer::LoadStripPalette(const uint32_t* colors)
{
    SetDIBColorTable(stripDC_.get(), 0, 256, reinterpret_cast<const RGBQUAD*>(colors));
}

bool cGIFViewer::BuildFrames()
{
    uint64_t width = 0;
    int32_t height = 0;
    bool anyTransparent = false;
    for (const GifFrameInfo& f : frames_) {
        width += static_cast<uint64_t>(f.Width);
        height = std::max(height, f.Height);
        anyTransparent = anyTransparent || f.TransFlag;
    }
    // The strip's rows are 4-byte aligned; its size is checked before anything is made.
    const uint64_t rowBytes = (width + 3) & ~uint64_t{3};
    if (width == 0 || height == 0 || width > INT32_MAX || rowBytes * static_cast<uint64_t>(height) > kMaxBytes)
        return false;

    struct {
        BITMAPINFOHEADER header;
        uint32_t colors[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = static_cast<LONG>(width);
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biClrUsed = 256;
    std::memcpy(info.colors, IdentityColors(), sizeof info.colors);

    {
        WindowDC screen(nullptr);
        void* bits = nullptr;
        stripBitmap_.reset(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                            &bits, nullptr, 0));
        if (!stripBitmap_ || !bits)
            return false;
        stripDC_.reset(CreateCompatibleDC(screen.get()));
        if (!stripDC_)
            return false;
        stripBits_ = static_cast<uint8_t*>(bits);
    }
    stripOldBitmap_ = SelectObject(stripDC_.get(), stripBitmap_.get());
    stripWidth_ = static_cast<int32_t>(width);
    stripHeight_ = height;
    stripRowBytes_ = static_cast<size_t>(ScanLineBytes(8, stripWidth_));
    paletteNumber_ = -1;

    PrepareGifBuffer();
    if (anyTransparent)
        maskPalette_.assign(256, 0);

    const int32_t n = FrameCount();
    for (int32_t i = 1; i <= n; ++i) {
        const size_t count = AssembleFrameGif(i);
        GifFrameInfo& f = frames_[static_cast<size_t>(i) - 1];
        f.Position = i == 1 ? 0 : frames_[i - 2].Position + frames_[i - 2].Width;
        DecodeFrameGif(i, count);
        if (i == 1 && render_) {
            AnimationTimerProc(nullptr, 0, 0, 0);
            LoadStripPalette(IdentityColors());
            paletteNumber_ = -1;
        }
        if (render_)
            render_->Rendered(viewerID_, i, 1, static_cast<intptr_t>(static_cast<double>(i) / n * 100.0));
    }
    return true;
}

void cGIFViewer::PrepareGifBuffer()
{
    size_t largestLength = 0;
    for (const GifDataSpan& span : spans_)
        largestLength = std::max(largestLength, static_cast<size_t>(span.Length));
    // The file's header with a 256-colour global table flagged, then the identity palette.
    gifBuffer_.assign(largestLength + kGifHeaderBytes + 9, 0);
    std::memcpy(gifBuffer_.data(), file_.data(), 13);
    std::memcpy(gifBuffer_.data() + 13, IdentityTriples().data(), 768);
    gifBuffer_[10] |= 0x87;
}

size_t cGIFViewer::AssembleFrameGif(int32_t i)
{
    const GifFrameInfo& f = frames_[static_cast<size_t>(i) - 1];
    const GifDataSpan& span = spans_[static_cast<size_t>(i) - 1];
    uint8_t* gif = gifBuffer_.data();
    size_t p = kGifHeaderBytes;
    if (f.Position != span.FilePos) {
        // The control extension, without its transparency: the mask does that when drawing.
        std::memcpy(gif + p, file_.data() + f.Position, 8);
        gif[p + 3] &= 0xFE;
        p += 8;
    }
    std::memcpy(gif + p, file_.data() + span.FilePos, static_cast<size_t>(span.Length));
    std::memset(gif + p + 1, 0, 4);  // placed at 0,0
    std::memcpy(gif + 6, gif + p + 5, 4);
    if (f.PaletteNo != 0) {
        const size_t tableBytes = 3 * (size_t{1} << ((gif[p + 9] & 7) + 1));
        std::memcpy(gif + p + 10, IdentityTriples().data(), tableBytes);
    }
    p += static_cast<size_t>(span.Length);
    gif[p] = 0x3B;
    return p + 1;
}

void cGIFViewer::DecodeFrameGif(int32_t i, size_t count)
{
    const GifFrameInfo& f = frames_[static_cast<size_t>(i) - 1];
    if (f.Width < 1 || f.Height < 1)
        return;
    // Walk the assembled GIF as any reader would: header, table, extension, descriptor.
    const uint8_t* gif = gifBuffer_.data();
    size_t p = kGifHeaderBytes;
    if (gif[p] == 0x21)
        p += 8;
    const uint8_t packed = gif[p + 9];
    p += 10;
    if (packed & 0x80)
        p += 3 * (size_t{1} << ((packed & 7) + 1));
    if (p >= count)
        return;
    const int minCodeSize = gif[p++];
    // The data sub-blocks, joined; the parser has checked that they end inside the span.
    std::vector<uint8_t>& data = readBuffer_;
    data.clear();
    while (p < count && gif[p] != 0) {
        const size_t size = gif[p];
        if (p + 1 + size > count)
            break;
        data.insert(data.end(), gif + p + 1, gif + p + 1 + size);
        p += 1 + size;
    }
    // A frame can claim more pixels than its data can hold: the index buffer is sized by the data,
    // and strip rows the decoder never reached are left as the strip was made (index 0), so a
    // small file claiming a huge frame makes no buffer of the claimed size and touches no more
    // of the strip than it decodes.
    const uint64_t claimed = static_cast<uint64_t>(f.Width) * static_cast<uint64_t>(f.Height);
    const size_t room = static_cast<size_t>(std::min(claimed, MostGifLzwPixels(data.size(), minCodeSize)));
    indexBuffer_.assign(room, 0);
    const size_t decoded = DecodeGifLzw(data.data(), data.size(), minCodeSize, indexBuffer_.data(), room);

    const bool interlaced = (packed & 0x40) != 0;
    const size_t width = static_cast<size_t>(f.Width);
    for (int32_t k = 0; k < f.Height && static_cast<size_t>(k) * width < decoded; ++k) {
        const size_t start = static_cast<size_t>(k) * width;
        std::memcpy(StripRow(f, GifImageRow(k, f.Height, interlaced)), indexBuffer_.data() + start,
                    std::min(width, decoded - start));
    }
}

void cGIFViewer::ReleaseLoadingData()
{
    file_.clear();
    file_.shrink_to_fit();
    spans_.clear();
    readBuffer_.clear();
    gifBuffer_.clear();
    gifBuffer_.shrink_to_fit();
    indexBuffer_.clear();
    indexBuffer_.shrink_to_fit();
}
