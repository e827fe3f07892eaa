// cGDIPlus: drawing, loading and saving through the GDI+ flat interface.
#include "imaging/core/cGDIPlus.h"

#include "common/GlobalMemory.h"
#include "imaging/core/cAlphaImage.h"
#include "imaging/core/modParsers.h"

#include <objbase.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// GDI+ records in the platform's own layout.
struct GpRectFRecord {
    float X, Y, Width, Height;
};
struct ColorMatrixRecord {
    float m[5][5];
};
// Mirrors GDI+'s codec description. GdipGetImageEncoders fills an array of these followed by the
// strings they point into, so the string pointers stay valid only while that buffer lives.
struct ImageCodecInfoRecord {
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags, Version, SigCount, SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};
struct EncoderParameterRecord {
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;
    void* Value;
};
// Sized for exactly one parameter, which is all SaveToJPG sets. Count must stay 1 unless the
// record is given room for more.
struct EncoderParametersRecord {
    UINT Count;
    EncoderParameterRecord Parameter[1];
};

// GDI+ enumeration values, passed as plain ints to the flat functions, whose types here take int.
constexpr int PixelFormat32bppPARGB = 0x000E200B;
constexpr int UnitPixel = 2;
constexpr int InterpolationHighQualityBicubic = 7;
constexpr int InterpolationNearestNeighbor = 5;
// Samples at pixel centres, so that GDI+ scales exactly like the own resampler.
constexpr int PixelOffsetHalf = 4;
constexpr int ColorAdjustBitmap = 1;
constexpr int MatrixOrderPrepend = 0;
constexpr int MatrixOrderAppend = 1;
// Orientation values are GDI+ rotate-and-flip numbers. The code combines them with XOR, taking
// this value as the picture shown the right way up.
constexpr int Upright = 6;

using CreateBitmapFromScan0Fn = int(WINAPI*)(int, int, int, int, BYTE*, void**);
using ImageRotateFlipFn = int(WINAPI*)(void*, int);
using CloneImageFn = int(WINAPI*)(void*, void**);
using DisposeImageFn = int(WINAPI*)(void*);
using GetImageEncodersSizeFn = int(WINAPI*)(UINT*, UINT*);
using GetImageEncodersFn = int(WINAPI*)(UINT, UINT, ImageCodecInfoRecord*);
using SaveImageToFileFn = int(WINAPI*)(void*, const WCHAR*, const CLSID*,
                                       const EncoderParametersRecord*);
using SaveImageToStreamFn = int(WINAPI*)(void*, IStream*, const CLSID*,
                                         const EncoderParametersRecord*);
using LoadImageFromFileFn = int(WINAPI*)(const WCHAR*, void**);
using LoadImageFromStreamFn = int(WINAPI*)(IStream*, void**);
using GetImageBoundsFn = int(WINAPI*)(void*, GpRectFRecord*, int*);
using CreateFromHDCFn = int(WINAPI*)(HDC, void**);
using DeleteGraphicsFn = int(WINAPI*)(void*);
using SetInterpolationModeFn = int(WINAPI*)(void*, int);
using SetPixelOffsetModeFn = int(WINAPI*)(void*, int);
using CreateImageAttributesFn = int(WINAPI*)(void**);
using SetImageAttributesColorMatrixFn = int(WINAPI*)(void*, int, BOOL, const ColorMatrixRecord*,
                                                     const ColorMatrixRecord*, int);
using DisposeImageAttributesFn = int(WINAPI*)(void*);
using RotateWorldTransformFn = int(WINAPI*)(void*, float, int);
using TranslateWorldTransformFn = int(WINAPI*)(void*, float, float, int);
using DrawImageRectRectIFn = int(WINAPI*)(void*, void*, int, int, int, int, int, int, int, int,
                                          int, void*, void*, void*);
using DrawImageRectRectFn = int(WINAPI*)(void*, void*, float, float, float, float, float, float,
                                         float, float, int, void*, void*, void*);

// Looks the export up by name on every call. A null result means gdiplus.dll or that export is
// absent, and each caller checks for it before calling.
template <class Fn>
Fn Gdip(const char* name)
{
    return cGDIPlus::GdiplusFn<Fn>(name);
}

// A null image is ignored, so the owners below can call this on any path.
void DisposeImage(void* image)
{
    if (!image)
        return;
    if (auto fn = Gdip<DisposeImageFn>("GdipDisposeImage"))
        fn(image);
}

// Owners for the GDI+ objects that live for one call.
struct GraphicsClose {
    // unique_ptr only calls this for a non-null object, so a failed creation never reaches
    // GdipDeleteGraphics.
    void operator()(void* g) const {
        if (auto fn = Gdip<DeleteGraphicsFn>("GdipDeleteGraphics"))
            fn(g);
    }
};
using GraphicsPtr = std::unique_ptr<void, GraphicsClose>;
struct AttributesClose {
    void operator()(void* a) const {
        if (auto fn = Gdip<DisposeImageAttributesFn>("GdipDisposeImageAttributes"))
            fn(a);
    }
};
using AttributesPtr = std::unique_ptr<void, AttributesClose>;
struct ImageClose {
    void operator()(void* i) const { DisposeImage(i); }
};
using ImagePtr = std::unique_ptr<void, ImageClose>;
using StreamPtr = std::unique_ptr<IStream, ComRelease>;

// Returns an empty owner when hDC is null, the export is missing or GDI+ reports a non-zero
// status. Callers test the owner instead of a status.
GraphicsPtr CreateGraphics(HDC hDC)
{
    void* graphics = nullptr;
    auto create = Gdip<CreateFromHDCFn>("GdipCreateFromHDC");
    if (!hDC || !create || create(hDC, &graphics) != 0)
        return GraphicsPtr();
    return GraphicsPtr(graphics);
}

AttributesPtr CreateAttributes()
{
    void* attributes = nullptr;
    auto create = Gdip<CreateImageAttributesFn>("GdipCreateImageAttributes");
    if (!create || create(&attributes) != 0)
        return AttributesPtr();
    return AttributesPtr(attributes);
}

// The same matrix is passed for colour and for grey. The result is true only when the export
// exists and returns status 0.
bool SetMatrix(void* attributes, const ColorMatrixRecord& matrix)
{
    auto set = Gdip<SetImageAttributesColorMatrixFn>("GdipSetImageAttributesColorMatrix");
    return set && set(attributes, ColorAdjustBitmap, TRUE, &matrix, &matrix, 0) == 0;
}

// A bitmap over 32-bit premultiplied rows stored bottom-up, shown upright: it starts at the top
// row and steps backwards, so GDI+ reads the memory in place and sees later changes to it.
void* BitmapOverRows(uint8_t* bottomRow, int width, int height)
{
    auto create = Gdip<CreateBitmapFromScan0Fn>("GdipCreateBitmapFromScan0");
    if (!create || !bottomRow || width < 1 || height < 1)
        return nullptr;
    // Worked example: width 3, height 2 gives stride 12. The top row starts 12 bytes past
    // bottomRow, and a stride of -12 moves down one row per scan line.
    const int stride = width * 4;
    void* bitmap = nullptr;
    uint8_t* top = bottomRow + static_cast<size_t>(height - 1) * stride;
    // GDI+ uses this memory in place and does not copy it. The caller must keep the rows alive and
    // unmoved until the bitmap is disposed.
    if (create(width, height, -stride, PixelFormat32bppPARGB, top, &bitmap) != 0)
        return nullptr;
    return bitmap;
}

} // namespace

// ---- Helpers ----------------------------------------------------------------------------------

std::wstring cGDIPlus::StringFromPointer(const wchar_t* address)
{
    // A null pointer or an empty string both give an empty result.
    if (!address)
        return std::wstring();
    const int length = lstrlenW(address);
    return length > 0 ? std::wstring(address, static_cast<size_t>(length)) : std::wstring();
}

int cGDIPlus::GetEncoderClsid(const std::wstring& mimeType, CLSID& clsid)
{
    auto getSize = Gdip<GetImageEncodersSizeFn>("GdipGetImageEncodersSize");
    auto getList = Gdip<GetImageEncodersFn>("GdipGetImageEncoders");
    if (!getSize || !getList)
        return -1;
    UINT count = 0, size = 0;
    // The first call only reports how many encoders there are and how many bytes their records and
    // strings need together.
    if (getSize(&count, &size) != 0 || size == 0 || count == 0)
        return -1;
    // Refuses a size that could not even hold count records, so the loop below never reads past
    // the buffer.
    if (static_cast<size_t>(count) * sizeof(ImageCodecInfoRecord) > size)
        return -1;
    std::vector<uint8_t> buffer(size);
    auto* records = reinterpret_cast<ImageCodecInfoRecord*>(buffer.data());
    if (getList(count, size, records) != 0)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        // The MIME string is copied out before comparing, because it lives inside buffer.
        const std::wstring mime = StringFromPointer(records[i].MimeType);
        // Comparing the lengths first lets the ordinal, case-ignoring comparison decide only
        // between equal-length strings.
        if (mime.size() == mimeType.size() &&
            CompareStringOrdinal(mime.c_str(), static_cast<int>(mime.size()), mimeType.c_str(),
                                 static_cast<int>(mimeType.size()), TRUE) == CSTR_EQUAL) {
            clsid = records[i].Clsid;
            // Worked example: a match at index 0 returns 1. This keeps -1 free as the only failure
            // value.
            return static_cast<int>(i) + 1;
        }
    }
    return -1;
}

bool cGDIPlus::StreamToArray(IStream* stream, std::vector<uint8_t>& bytes)
{
    if (!stream)
        return false;
    // The memory block behind the stream may be larger than what the encoder wrote: only the
    // stream's own length is the file.
    STATSTG stat{};
    // An empty stream counts as failure, so a save that wrote nothing returns false. A length
    // above 0x7FFFFFFF is also refused.
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > 0x7FFFFFFF)
        return false;
    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(stream, &memory)) || !memory)
        return false;
    const size_t length = static_cast<size_t>(stat.cbSize.QuadPart);
    // Guards the copy below against a memory block that is shorter than the length the stream
    // reports.
    if (GlobalSize(memory) < length)
        return false;
    GlobalLockGuard lock(memory);
    if (!lock.get())
        return false;
    const auto* data = static_cast<const uint8_t*>(lock.get());
    bytes.assign(data, data + length);
    return true;
}

IStream* cGDIPlus::ArrayToStream(const uint8_t* bytes, size_t count)
{
    IStream* stream = nullptr;
    // Passing nullptr makes the stream allocate and grow its own memory. SaveBitmap relies on this
    // for encoding into a stream.
    if (!bytes || count == 0) {
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)))
            return nullptr;
        return stream;
    }
    UniqueGlobal memory = GlobalCopy(bytes, count);
    // CreateStreamOnHGlobal is called with delete-on-release set, so from here on the stream owns
    // the memory block.
    if (!memory || FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, &stream)))
        return nullptr;
    // Ownership is given up only after the stream exists. If creation fails, memory still frees
    // the block.
    memory.release();  // the stream frees it
    return stream;
}

void* cGDIPlus::CachedBitmap(cAlphaImage& cHost)
{
    // A bitmap made over other pixels (another host, or a picture since replaced) is useless.
    if (cachedBitmap_ && (cachedHost_ != &cHost || cachedBits_ != cHost.BitsPointer() ||
                         cachedWidth_ != cHost.Width() || cachedHeight_ != cHost.Height())) {
        // Disposing here only drops GDI+'s view. The pixels belong to the host and are left alone.
        DisposeImage(cachedBitmap_);
        cachedBitmap_ = nullptr;
    }
    if (!cachedBitmap_) {
        // If creation fails, cachedBitmap_ stays null and the fields below still update. The next
        // call then simply tries again.
        cachedBitmap_ = BitmapOverRows(cHost.BitsPointer(), cHost.Width(), cHost.Height());
        cachedHost_ = &cHost;
        cachedBits_ = cHost.BitsPointer();
        cachedWidth_ = cHost.Width();
        cachedHeight_ = cHost.Height();
        // A freshly made bitmap over bottom-up rows is already shown upright by BitmapOverRows.
        orientation_ = Upright;
    }
    return cachedBitmap_;
}

void* cGDIPlus::SetRotateFlip(cAlphaImage& cHost, int value, void*& temp)
{
    // temp is cleared first, so callers can wrap it in an owner unconditionally.
    temp = nullptr;
    void* bitmap = CachedBitmap(cHost);
    if (!bitmap || value == Upright)
        return bitmap;
    // Turning a bitmap makes GDI+ copy its pixels away from the host's memory; a turned cached
    // bitmap would go on showing the picture as it was. Turn a copy for this draw instead.
    auto clone = Gdip<CloneImageFn>("GdipCloneImage");
    auto turn = Gdip<ImageRotateFlipFn>("GdipImageRotateFlip");
    if (!clone || !turn || clone(bitmap, &temp) != 0 || !temp) {
        temp = nullptr;
        return nullptr;
    }
    // The cached bitmap is already upright, so value is turned relative to Upright. Worked
    // example: value 0 turns by 6, value 2 turns by 4, and value 4 turns by 2.
    if (turn(temp, value ^ Upright) != 0) {
        DisposeImage(temp);
        temp = nullptr;
        return nullptr;
    }
    return temp;
}

// ---- Drawing ----------------------------------------------------------------------------------

bool cGDIPlus::RenderGDIplus(cAlphaImage& cHost, HDC hDC, float Angle, int Opacity, int destX,
                             int destY, int destWidth, int destHeight, int SrcX, int SrcY,
                             int srcWidth, int srcHeight, bool highQuality, int grayScale,
                             ULONG_PTR GlobalToken, float LightAdjustment)
{
    // Fully transparent drawing succeeds without starting GDI+ or touching hDC.
    if (Opacity == 0)
        return true;
    // Drawing does not first check the export (checkLibrary false). A start-up failure still ends
    // here with 0.
    if (!OperationToken(GlobalToken, false))
        return false;
    if (!CachedBitmap(cHost))
        return false;
    GraphicsPtr graphics = CreateGraphics(hDC);
    if (!graphics)
        return false;
    if (auto mode = Gdip<SetInterpolationModeFn>("GdipSetInterpolationMode"))
        mode(graphics.get(), highQuality ? InterpolationHighQualityBicubic
                                         : InterpolationNearestNeighbor);
    // The half-pixel offset is set only for unrotated drawing.
    if (Angle == 0)
        if (auto offset = Gdip<SetPixelOffsetModeFn>("GdipSetPixelOffsetMode"))
            offset(graphics.get(), PixelOffsetHalf);

    // Orientation: a negative height starts from the bitmap as stored (upside down), a negative
    // width adds a left-right turn.
    int W = destWidth, H = destHeight;
    // Worked example: destWidth -50 and destHeight 40 give 6 ^ 4 = 2, with W 50 and H 40. Both
    // negative give 0 ^ 4 = 4.
    int value = Upright;
    if (H < 0) {
        value = 0;
        H = -H;
    }
    if (W < 0) {
        value ^= 4;
        W = -W;
    }
    // The source rectangle names pixels of the unmirrored picture, as in the other engines:
    // it is found again in the turned bitmap.
    if (destWidth < 0)
        SrcX = cHost.Width() - SrcX - srcWidth;
    if (destHeight < 0)
        SrcY = cHost.Height() - SrcY - srcHeight;
    void* temp = nullptr;
    void* bitmap = SetRotateFlip(cHost, value, temp);
    // The owner disposes the turned copy on every return below. When value is Upright, temp is
    // null and nothing is disposed.
    ImagePtr tempOwner(temp);
    if (!bitmap)
        return false;

    ColorMatrixRecord matrix{};
    AttributesPtr attributes;
    if (grayScale != -1 || LightAdjustment != 0) {
        attributes = CreateAttributes();
        if (attributes) {
            if (grayScale != -1) {
                float wr = 0, wg = 0, wb = 0;
                GrayScaleWeights(grayScale, wr, wg, wb);
                // GDI+ multiplies a row vector by this matrix. Every output colour channel
                // therefore becomes wr*R + wg*G + wb*B, so all three channels come out equal.
                for (int c = 0; c < 3; ++c) {
                    matrix.m[0][c] = wr;
                    matrix.m[1][c] = wg;
                    matrix.m[2][c] = wb;
                }
            } else {
                matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = 1;
            }
            // Row 3 and row 4 keep alpha and the constant term. Row 4's first three cells then act
            // as an offset added to each channel.
            matrix.m[3][3] = 1;
            matrix.m[4][4] = 1;
            if (LightAdjustment != 0)
                matrix.m[4][0] = matrix.m[4][1] = matrix.m[4][2] = LightAdjustment / 100.0f;
            // If the matrix cannot be set, the attributes are dropped, so the draw below goes on
            // without colour adjustment.
            if (!SetMatrix(attributes.get(), matrix))
                attributes.reset();
        }
    }

    auto draw = Gdip<DrawImageRectRectIFn>("GdipDrawImageRectRectI");
    if (!draw)
        return false;
    int x = destX, y = destY;
    if (Angle != 0 || Opacity != 100) {
        // Opacity or a turn needs attributes even without grey or light changes. An identity
        // matrix with the light offset is built here.
        if (!attributes) {
            attributes = CreateAttributes();
            if (!attributes)
                return false;
            matrix = ColorMatrixRecord{};
            matrix.m[0][0] = matrix.m[1][1] = matrix.m[2][2] = matrix.m[4][4] = 1;
            if (LightAdjustment != 0)
                matrix.m[4][0] = matrix.m[4][1] = matrix.m[4][2] = LightAdjustment / 100.0f;
        }
        // Only the alpha scale is replaced, so grey weights already in matrix are kept. Worked
        // example: Opacity 50 gives 0.5.
        matrix.m[3][3] = static_cast<float>(static_cast<double>(Opacity) / 100.0);
        if (!SetMatrix(attributes.get(), matrix))
            return false;
        if (Angle != 0) {
            // Turn about the centre of the unrotated destination rectangle. The rectangle is
            // drawn centred on the origin with positive sizes: the same picture as a half turn
            // more with negative sizes, without GDI+'s mirrored-rectangle path.
            auto rotate = Gdip<RotateWorldTransformFn>("GdipRotateWorldTransform");
            auto translate = Gdip<TranslateWorldTransformFn>("GdipTranslateWorldTransform");
            // The rotation is prepended and the move appended, so points turn about the origin and
            // are then carried to the rectangle's centre.
            if (rotate && rotate(graphics.get(), Angle, MatrixOrderPrepend) == 0) {
                if (translate)
                    translate(graphics.get(), static_cast<float>(destX + W / 2),
                              static_cast<float>(destY + H / 2), MatrixOrderAppend);
                // These offsets are used only when the rotation succeeded. Otherwise the picture
                // is drawn unturned at destX, destY.
                x = -(W / 2);
                y = -(H / 2);
            }
        }
    }
    // The result is true only for GDI+ status 0.
    return draw(graphics.get(), bitmap, x, y, W, H, SrcX, SrcY, srcWidth, srcHeight, UnitPixel,
                attributes.get(), nullptr, nullptr) == 0;
}

// ---- Loading ----------------------------------------------------------------------------------

bool cGDIPlus::LoadPictureGDIplus(const std::wstring& FileName, const std::vector<uint8_t>& inStream,
                                  cAlphaImage& cHost, ULONG_PTR GlobalToken)
{
    return LoadPictureGDIplus(FileName, inStream.data(), inStream.size(), cHost, GlobalToken);
}

bool cGDIPlus::LoadPictureGDIplus(const std::wstring& FileName, const uint8_t* inBytes,
                                  size_t inCount, cAlphaImage& cHost, ULONG_PTR GlobalToken)
{
    // Replacing the host's picture drops the host's kept wrapper, which may be this object:
    // hold it here until the work is done and give it back afterwards.
    std::unique_ptr<cGDIPlus> self;
    // Taking the unique_ptr out keeps this object alive even if the host drops its kept wrapper
    // while its picture is replaced.
    if (cHost.keptGDIplus_.get() == this)
        self = std::move(cHost.keptGDIplus_);
    auto giveBack = [&](bool result) {
        // The wrapper goes back only if the host has not taken another one meanwhile and its
        // KeepGDIplusActive() is true. Otherwise self destroys this object when the call returns.
        if (self && !cHost.keptGDIplus_ && cHost.KeepGDIplusActive())
            cHost.keptGDIplus_ = std::move(self);
        return result;
    };

    // Loading requires gdiplus.dll to export GdiplusStartup before any start-up is tried.
    if (!OperationToken(GlobalToken, true))
        return giveBack(false);
    ImagePtr image;
    {
        void* loaded = nullptr;
        if (!FileName.empty()) {
            auto load = Gdip<LoadImageFromFileFn>("GdipLoadImageFromFile");
            if (!load || load(FileName.c_str(), &loaded) != 0)
                loaded = nullptr;
        } else {
            // Empty input fails before anything is decoded, so the host keeps its current picture.
            if (!inBytes || inCount == 0)
                return giveBack(false);
            StreamPtr stream(ArrayToStream(inBytes, inCount));
            auto load = Gdip<LoadImageFromStreamFn>("GdipLoadImageFromStream");
            if (!stream || !load || load(stream.get(), &loaded) != 0)
                loaded = nullptr;
        }
        // The image owner takes over the decoded object before the stream's owner goes out of
        // scope.
        image.reset(loaded);
    }
    if (!image)
        return giveBack(false);

    GpRectFRecord bounds{};
    int unit = 0;
    auto getBounds = Gdip<GetImageBoundsFn>("GdipGetImageBounds");
    // From here on a failure leaves the host with no picture.
    if (!getBounds || getBounds(image.get(), &bounds, &unit) != 0) {
        image.reset();
        cHost.DestroyDIB();
        return giveBack(false);
    }
    // Sizes beyond 32 bits cannot become a picture; the host is left without one, as after any
    // failure once decoding succeeded.
    if (!(bounds.Width >= 0.5f && bounds.Width < 2147483520.0f && bounds.Height >= 0.5f &&
          bounds.Height < 2147483520.0f)) {
        image.reset();
        cHost.DestroyDIB();
        return giveBack(false);
    }
    const int width = static_cast<int>(std::nearbyint(bounds.Width));
    const int height = static_cast<int>(std::nearbyint(bounds.Height));
    // When InitializeDIB fails, the host is left as that call leaves it.
    if (!cHost.InitializeDIB(width, height))
        return giveBack(false);
    bool drawn = false;
    // Every LoadDIBinDC(true) is matched by the LoadDIBinDC(false) below, whether or not drawing
    // happened.
    HDC hostDC = cHost.LoadDIBinDC(true);
    if (GraphicsPtr graphics = CreateGraphics(hostDC)) {
        if (auto draw = Gdip<DrawImageRectRectFn>("GdipDrawImageRectRect"))
            draw(graphics.get(), image.get(), 0, 0, bounds.Width, bounds.Height, bounds.X,
                 bounds.Y, bounds.Width, bounds.Height, UnitPixel, nullptr, nullptr, nullptr);
        // drawn records only that a graphics object was made over the host's DC.
        drawn = true;
    }
    cHost.LoadDIBinDC(false);
    image.reset();
    if (!drawn) {
        cHost.DestroyDIB();
        return giveBack(false);
    }
    // Alpha is scanned from the decoded pixels, because the source format's own transparency is
    // not read here.
    cHost.SetAlpha(ScanImageAlpha(cHost));
    cHost.SetImageType(cAlphaImage::srcPNG);
    return giveBack(true);
}

// ---- Saving -----------------------------------------------------------------------------------

namespace {

// StreamToArray and ArrayToStream are private members, so the members that call this pass them in
// as pointers.
bool SaveBitmap(void* bitmap, const std::wstring& FileName, std::vector<uint8_t>& outStream,
                const CLSID& encoder, const EncoderParametersRecord* parameters,
                bool (*streamToArray)(IStream*, std::vector<uint8_t>&),
                IStream* (*arrayToStream)(const uint8_t*, size_t))
{
    if (!FileName.empty()) {
        auto save = Gdip<SaveImageToFileFn>("GdipSaveImageToFile");
        return save && save(bitmap, FileName.c_str(), &encoder, parameters) == 0;
    }
    // The vector is cleared before encoding, so a failed stream save leaves it empty.
    outStream.clear();
    StreamPtr stream(arrayToStream(nullptr, 0));
    auto save = Gdip<SaveImageToStreamFn>("GdipSaveImageToStream");
    if (!stream || !save || save(bitmap, stream.get(), &encoder, parameters) != 0)
        return false;
    return streamToArray(stream.get(), outStream);
}

} // namespace

bool cGDIPlus::SaveToPNG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                         cAlphaImage& cHost, ULONG_PTR GlobalToken)
{
    // A host without a picture handle is refused before GDI+ is started.
    if (!cHost.Handle())
        return false;
    if (!OperationToken(GlobalToken, true))
        return false;
    CLSID encoder{};
    if (GetEncoderClsid(L"image/png", encoder) == -1)
        return false;
    void* temp = nullptr;
    // Asking for Upright returns the cached bitmap itself, leaving temp null.
    void* bitmap = SetRotateFlip(cHost, Upright, temp);
    ImagePtr tempOwner(temp);
    if (!bitmap)
        return false;
    return SaveBitmap(bitmap, FileName, outStream, encoder, nullptr, &StreamToArray,
                      &ArrayToStream);
}

bool cGDIPlus::SaveToJPG(const std::wstring& FileName, std::vector<uint8_t>& outStream,
                         cAlphaImage& cHost, int Quality, COLORREF TransFillColor,
                         ULONG_PTR GlobalToken)
{
    if (!cHost.Handle())
        return false;
    if (!OperationToken(GlobalToken, true))
        return false;
    const int alphaKind = ScanImageAlpha(cHost);
    // A picture with transparency is encoded from an opaque copy over TransFillColor; the
    // cached bitmap stays as it was.
    std::vector<uint8_t> flattened;
    // Declared after flattened, so the bitmap laid over those rows is disposed before the vector
    // frees them.
    ImagePtr flatBitmap;
    void* bitmap = nullptr;
    if (alphaKind != 0) {
        FlattenToBackground(cHost, TransFillColor, flattened, false);
        // The bitmap is made only when the flattened buffer holds a full stride for every row.
        // Otherwise bitmap stays null and the save fails.
        if (flattened.size() >= static_cast<size_t>(cHost.scanWidth()) * cHost.Height())
            flatBitmap.reset(BitmapOverRows(flattened.data(), cHost.Width(), cHost.Height()));
        bitmap = flatBitmap.get();
    } else {
        // Opaque pictures are encoded straight from the cached bitmap over the host's own memory.
        bitmap = CachedBitmap(cHost);
    }
    if (!bitmap)
        return false;
    CLSID encoder{};
    if (GetEncoderClsid(L"image/jpeg", encoder) == -1)
        return false;
    // Worked example: 10 becomes 30, 120 becomes 100 and 80 stays 80.
    LONG quality = Quality < 30 ? 30 : (Quality > 100 ? 100 : Quality);
    EncoderParametersRecord parameters{};
    parameters.Count = 1;
    // The GUID is parsed at run time. A parse failure ends the save before the encoder runs.
    if (FAILED(CLSIDFromString(L"{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}",
                               &parameters.Parameter[0].Guid)))
        return false;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = 4;
    // The parameter points at the local quality, which stays alive until SaveBitmap returns.
    parameters.Parameter[0].Value = &quality;
    return SaveBitmap(bitmap, FileName, outStream, encoder, &parameters, &StreamToArray,
                      &ArrayToStream);
}
