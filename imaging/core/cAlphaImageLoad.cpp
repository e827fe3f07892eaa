// cAlphaImage, loading: files, byte arrays, resources, pictures, handles, the clipboard and file
// lists, all through one reader chain.
#include "imaging/core/cAlphaImage.h"

#include <ole2.h>
#include <olectl.h>
#include <shellapi.h>

#include "common/AnsiText.h"
#include "common/ClipboardOpen.h"
#include "common/GlobalMemory.h"
#include "common/WinAPIError.h"
#include "imaging/core/ImagePrompt.h"
#include "imaging/core/cBMPparser.h"
#include "imaging/core/modParsers.h"
#include "imaging/formats/cGIFparser.h"
#include "imaging/formats/cICOparser.h"
#include "imaging/formats/cPNGparser.h"
#include "imaging/formats/cTGAparser.h"

#include <cstring>
#include <exception>
#include <new>

namespace {

constexpr DWORD kShortestFile = 56;   // a file of this size or less holds no picture we read
// The shortest window LoadPicture_Stream accepts.
constexpr int32_t kShortestStream = 20;

// An OLE handle (a 32-bit value) as the pointer-sized handle it stands for.
HANDLE FromOleHandle(OLE_HANDLE h)
{
    // Going through LONG sign-extends the value to pointer width. For example, 0x80000000 becomes
    // 0xFFFFFFFF80000000 on 64-bit.
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(static_cast<LONG>(h)));
}

// The names of a DROPFILES block, read only within its size: wide or 8-bit names, each ending in
// a zero character, the list ending in an empty name. A name cut off by the block's end is
// dropped.
std::vector<std::wstring> NamesFromFileList(const uint8_t* block, size_t size)
{
    std::vector<std::wstring> names;
    // DROPFILES: offset of the first name, drop point x and y, non-client flag, wide flag.
    constexpr size_t kHeaderSize = 20;
    if (!block || size < kHeaderSize)
        return names;
    uint32_t firstName = 0, wide = 0;
    // Copied out byte by byte because the block may not be aligned. The first-name offset is at
    // byte 0 and the wide flag at byte 16.
    std::memcpy(&firstName, block, 4);
    std::memcpy(&wide, block + 16, 4);
    // An offset at or past the block's end ends both loops at once and yields no names.
    size_t pos = firstName;
    if (wide) {
        for (;;) {
            std::wstring name;
            bool ended = false;
            while (pos + 2 <= size) {
                // Each wide character is put together from two little-endian bytes, so nothing is
                // read past size.
                wchar_t c = static_cast<wchar_t>(block[pos] | block[pos + 1] << 8);
                pos += 2;
                if (c == 0) {
                    ended = true;
                    break;
                }
                name.push_back(c);
            }
            // An empty name ends the list; an unterminated name ends it too and is not kept.
            if (!ended || name.empty())
                break;
            names.push_back(std::move(name));
        }
    } else {
        for (;;) {
            std::string name;
            bool ended = false;
            while (pos < size) {
                char c = static_cast<char>(block[pos++]);
                if (c == 0) {
                    ended = true;
                    break;
                }
                name.push_back(c);
            }
            if (!ended || name.empty())
                break;
            names.push_back(AnsiToWide(name));
        }
    }
    return names;
}

// The names of a file list held in global memory.
std::vector<std::wstring> NamesFromGlobal(HGLOBAL memory)
{
    GlobalLockGuard lock(memory);
    if (!lock.get())
        return {};
    // GlobalSize bounds the read; it can exceed the size that was asked for, never fall short of
    // it.
    return NamesFromFileList(static_cast<const uint8_t*>(lock.get()), GlobalSize(memory));
}

} // namespace

// ---- The reader chain -----------------------------------------------------------------------

bool cAlphaImage::LoadPictureEx(HANDLE file, const std::wstring& fileName, std::vector<uint8_t>& bytes,
                                int iconCx, int iconCy, int32_t streamStart, int32_t streamLength,
                                bool SaveFormat, int iconBitDepth)
{
    // Any earlier picture is gone before reading starts, whatever the outcome.
    DestroyDIB();
    if (iconCx < 0)
        iconCx = 0;
    if (iconCy < 0)
        iconCy = 0;
    // A depth outside 0 to 32 falls back to 32.
    if (iconBitDepth < 0 || iconBitDepth > 32)
        iconBitDepth = 32;

    try {
        // Only an exception that reaches here destroys the partial picture and is then passed on.
        // The reader chain itself handles failures of the PNG reader.
        return RunReaderChain(file, fileName, bytes, iconCx, iconCy, streamStart, streamLength, SaveFormat,
                              iconBitDepth);
    } catch (...) {
        // A reader that stopped on a failure (a file that could not be read, memory that could
        // not be had) leaves no picture behind, not even the blank one it had made.
        DestroyDIB();
        throw;
    }
}

bool cAlphaImage::RunReaderChain(HANDLE file, const std::wstring& fileName, std::vector<uint8_t>& bytes,
                                 int iconCx, int iconCy, int32_t streamStart, int32_t streamLength,
                                 bool SaveFormat, int iconBitDepth)
{
    bool result = false;
    try {
        cPNGparser png;
        // PNG is tried first, reading the file itself or the caller's window of the array.
        ULONG_PTR token = gdiToken();
        if (file)
            result = png.LoadFile(file, fileName, *this, &token);
        else
            result = png.LoadStream(bytes, *this, streamStart, streamLength, &token);
    } catch (const ReadFailure&) {
        // LoadPicture_File catches this and records its code for ReadErrorText.
        throw;  // the bytes were never had: no other reader may be offered them
    } catch (const std::exception& failure) {
        // The PNG reader stopped on a failure of its own: say so, then let the others try.
        DestroyDIB();
        NoteLoadFailure(L"PNG reader: " + AnsiToWide(failure.what()));
        ImagePrompt::ShowMessage(AnsiToWide(failure.what()));
    }
    // The reader that took the data; one that took it and made no picture is named for it.
    const wchar_t* taker = result ? L"PNG" : nullptr;

    if (!result) {
        if (file) {
            // The other readers work only on bytes, so a file is read whole and the window becomes
            // the whole array.
            ReadWholeFile(file, bytes);
            streamStart = 0;
            streamLength = static_cast<int32_t>(bytes.size());
        }
        if (!bytes.empty()) {
            if ((result = cGIFparser().LoadStream(bytes, *this, streamStart, streamLength)))
                taker = L"GIF";
            if (!result) {
                // Copies are passed so the icon reader cannot change the window and depth that the
                // readers after it receive.
                int32_t offset = streamStart, length = streamLength, depth = iconBitDepth;
                if ((result = cICOparser().LoadStream(bytes, iconCx, iconCy, this, offset, length, depth,
                                                      gdiToken())))
                    taker = L"icon";
            }
            // The order is GIF, icon, then bitmap; the first reader that answers true stops the
            // others.
            if (!result && (result = cBMPparser().LoadStream(bytes, *this, streamStart, streamLength)))
                taker = L"bitmap";
        }
    }
    if (taker && !Handle())
        NoteLoadFailure(std::wstring(L"the ") + taker + L" reader took the data and made no picture");

    if (!Handle()) {
        if (isGDIplusEnabled()) {
            std::unique_ptr<cGDIPlus> fresh;
            // A kept GDI+ object is reused; otherwise a temporary one lives only for this attempt.
            cGDIPlus& gdi = keptGDIplus_ ? *keptGDIplus_ : *(fresh = std::make_unique<cGDIPlus>());
            bool decoded;
            if (file) {
                decoded = gdi.LoadPictureGDIplus(fileName, bytes, *this, gdiToken());
            } else {
                // GDI+ gets the window the caller named, not the array around it.
                size_t start = static_cast<size_t>(streamStart);
                // For example, with 1000 bytes, start 100 and length 300, count is 300. Length 0
                // gives 900, and a start past the end gives 0, which is not decoded.
                size_t count = start <= bytes.size() ? bytes.size() - start : 0;
                if (streamLength > 0 && static_cast<size_t>(streamLength) < count)
                    count = static_cast<size_t>(streamLength);
                decoded = count && gdi.LoadPictureGDIplus(std::wstring(), bytes.data() + start, count, *this,
                                                          gdiToken());
            }
            if (!decoded)
                NoteLoadFailure(L"GDI+ could not decode the data");
            if (decoded) {
                // With SaveFormat the picture is re-encoded as PNG into bytes. file is dropped so
                // the saved form comes from those bytes, not from rereading the file.
                if (SaveFormat) {
                    std::vector<uint8_t> encoded;
                    if (gdi.SaveToPNG(std::wstring(), encoded, *this, gdiToken()))
                        bytes.swap(encoded);
                    file = nullptr;
                }
                // The picture is marked srcPNG whether or not it was re-encoded.
                SetImageType(srcPNG);
                result = true;
            }
        }
        if (!result && !bytes.empty())
            cTGAparser().LoadStream(bytes, *this, streamStart, streamLength);
    }

    if (!Handle()) {
        NoteLoadFailure(isGDIplusEnabled() ? L"no reader took the data (PNG, GIF, icon, bitmap, GDI+, Targa)"
                                           : L"no reader took the data (PNG, GIF, icon, bitmap, Targa)");
        return false;
    }
    loadFailure_.clear();
    if (SaveFormat) {
        // Bytes stay empty when PNG read straight from the file, so the file is read again to keep
        // its original form.
        if (bytes.empty() && file) {
            std::vector<uint8_t> whole;
            ReadWholeFile(file, whole);
            sourceBytes_.swap(whole);
        } else {
            sourceBytes_ = bytes;
        }
    }
    return true;
}

// ---- Files and byte arrays ------------------------------------------------------------------

bool cAlphaImage::LoadPicture_File(const std::wstring& FileName, int iconCx, int iconCy, bool SaveFormat,
                                   int iconBitDepth)
{
    // Both error records start empty, so they describe only this call.
    readError_ = 0;
    loadFailure_.clear();
    HANDLE h = OpenFileHandle(FileName, true, (capabilityFlags_ & capNT) != 0);
    // Both an invalid handle and a null one count as failure, with the system error kept.
    if (h == INVALID_HANDLE_VALUE || !h) {
        readError_ = GetLastError();
        return false;
    }
    // The handle is closed on every path out, including the exceptions caught below.
    FileHandlePtr file(h);
    try {
        const uint64_t size = OpenFileSize(h);
        // Files of 56 bytes or fewer are refused before any reader sees them.
        if (size <= kShortestFile) {
            NoteLoadFailure(L"a file of " + std::to_wstring(size) + L" bytes holds no picture we read");
            return false;
        }
        std::vector<uint8_t> bytes;
        return LoadPictureEx(h, FileName, bytes, iconCx, iconCy, 0, 0, SaveFormat, iconBitDepth);
    } catch (const ReadFailure& failure) {
        readError_ = failure.Code();
        return false;
    } catch (const std::exception& failure) {
        NoteLoadFailure(L"stopped: " + AnsiToWide(failure.what()));
        return false;
    }
}

std::wstring cAlphaImage::ReadErrorText() const
{
    // Empty when the last file load had no read error.
    return readError_ ? GetAPIErrorText(readError_) : std::wstring();
}

bool cAlphaImage::LoadPicture_Stream(std::vector<uint8_t>& inStream, int iconCx, int iconCy, int32_t streamStart,
                                     int32_t streamLength, bool SaveFormat, int iconBitDepth)
{
    loadFailure_.clear();
    if (inStream.empty()) {
        NoteLoadFailure(L"the array is empty");
        return false;
    }
    if (streamStart < 0)
        streamStart = 0;
    const int64_t size = static_cast<int64_t>(inStream.size());
    // A length of 0 means to the end of the array. For example, 1000 bytes from 100 gives 900.
    int64_t length = streamLength == 0 ? size - streamStart : streamLength;
    // The window must lie inside the array.
    if (length < kShortestStream || streamStart + length > size || length > INT32_MAX) {
        NoteLoadFailure(L"the window of " + std::to_wstring(length) + L" bytes from " + std::to_wstring(streamStart) +
                        L" is too short or outside the array");
        return false;
    }
    try {
        return LoadPictureEx(nullptr, std::wstring(), inStream, iconCx, iconCy, streamStart,
                             static_cast<int32_t>(length), SaveFormat, iconBitDepth);
    } catch (const std::exception& failure) {
        NoteLoadFailure(L"stopped: " + AnsiToWide(failure.what()));
        return false;
    }
}

bool cAlphaImage::LoadPicture_FromOrignalFormat(int iconCx, int iconCy, int iconBitDepth)
{
    if (sourceBytes_.empty())
        return false;
    // The readers may swap the array's contents, and the chain assigns sourceBytes_ from it, so a
    // copy is passed rather than sourceBytes_ itself.
    std::vector<uint8_t> copy = sourceBytes_;
    return LoadPicture_Stream(copy, iconCx, iconCy, 0, 0, true, iconBitDepth);
}

// ---- Resources, pictures and handles --------------------------------------------------------

bool cAlphaImage::LoadPicture_Resource(LPCWSTR ResIndex, LPCWSTR ResSection, HMODULE ResModule, int iconCx,
                                       int iconCy, int32_t streamStart, int32_t streamLength, int iconBitDepth)
{
    // The answer is whether this call loaded a picture: a resource that is missing, too short or
    // of no kind we load answers False and leaves the current picture as it was, and a load that
    // reached the reader chain answers as the chain did.
    loadFailure_.clear();
    // A null module means the running executable.
    HMODULE module = ResModule ? ResModule : GetModuleHandleW(nullptr);
    try {
        // A named section is read as raw bytes and goes through the same byte-array path, without
        // keeping the source.
        if (!IS_INTRESOURCE(ResSection)) {
            HRSRC found = FindResourceW(module, ResIndex, ResSection);
            HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
            const uint8_t* data = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
            if (!data) {
                NoteLoadFailure(L"no such resource", GetLastError());
                return false;
            }
            std::vector<uint8_t> bytes(data, data + SizeofResource(module, found));
            return LoadPicture_Stream(bytes, iconCx, iconCy, streamStart, streamLength, false, iconBitDepth);
        }
        static const struct {
            UINT imageKind;
            int pictureKind;
            UINT flags;
        } kinds[] = {{IMAGE_BITMAP, PICTYPE_BITMAP, LR_CREATEDIBSECTION},
                     {IMAGE_ICON, PICTYPE_ICON, LR_DEFAULTSIZE},
                     {IMAGE_CURSOR, PICTYPE_ICON, LR_DEFAULTSIZE}};
        // An integer section 0, 1 or 2 picks a bitmap, an icon or a cursor from the table above.
        size_t kind = reinterpret_cast<ULONG_PTR>(ResSection);
        if (kind >= 3) {
            NoteLoadFailure(L"no standard resource kind " + std::to_wstring(kind));
            return false;
        }
        HANDLE image = LoadImageW(module, ResIndex, kinds[kind].imageKind, 0, 0, kinds[kind].flags);
        if (!image) {
            NoteLoadFailure(L"no such resource", GetLastError());
            return false;
        }
        PicturePtr picture = HandleToPicture(image, kinds[kind].pictureKind);
        // The loaded handle is freed by the call that matches its kind when no picture object
        // could be made from it.
        if (!picture) {
            if (kind == 0)
                DeleteObject(image);
            else
                DestroyIcon(static_cast<HICON>(image));
            NoteLoadFailure(L"the resource could not become a picture object");
            return false;
        }
        return LoadPicture_StdPicture(picture.get());
    } catch (const std::exception& failure) {
        NoteLoadFailure(L"stopped: " + AnsiToWide(failure.what()));
        return false;
    }
}

bool cAlphaImage::LoadPicture_StdPicture(IPicture* Picture)
{
    loadFailure_.clear();
    // The current picture is dropped first, so every failure below leaves no picture.
    DestroyDIB();
    if (!Picture)
        return false;
    short type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    if (FAILED(Picture->get_Type(&type)) || FAILED(Picture->get_Handle(&handle)))
        return false;
    try {
        // Icons and bitmaps are converted from their handles; any other type goes through the
        // picture object itself.
        if (type == PICTYPE_ICON)
            cICOparser().ConvertstdPicTo32bpp(static_cast<HICON>(FromOleHandle(handle)), *this);
        else if (type == PICTYPE_BITMAP)
            cBMPparser().ConvertstdPicTo32bpp(nullptr, static_cast<HBITMAP>(FromOleHandle(handle)), *this, 0);
        else if (type != PICTYPE_NONE && type != PICTYPE_UNINITIALIZED)
            cBMPparser().ConvertstdPicTo32bpp(Picture, nullptr, *this, 0);
    } catch (const std::exception&) {
        DestroyDIB();
    }
    // The answer is whether a picture now exists, even after a converter threw.
    return Handle() != nullptr;
}

bool cAlphaImage::LoadPicture_ByHandle(HANDLE Handle)
{
    loadFailure_.clear();
    DestroyDIB();
    if (!Handle)
        return false;
    try {
        // A handle that is neither a bitmap nor a metafile is tried as an icon or cursor.
        switch (GetObjectType(Handle)) {
        case OBJ_BITMAP:
            return cBMPparser().ConvertstdPicTo32bpp(nullptr, static_cast<HBITMAP>(Handle), *this, 0);
        case OBJ_METAFILE:
        case OBJ_ENHMETAFILE: {
            int kind = GetObjectType(Handle) == OBJ_METAFILE ? PICTYPE_METAFILE : PICTYPE_ENHMETAFILE;
            PicturePtr picture = HandleToPicture(Handle, kind);
            return picture && LoadPicture_StdPicture(picture.get());
        }
        default: {
            ICONINFO info{};
            if (!GetIconInfo(static_cast<HICON>(Handle), &info))
                return false;
            // GetIconInfo creates copies of both bitmaps, which the caller must delete; only the
            // success of the call is needed here.
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            if (info.hbmMask)
                DeleteObject(info.hbmMask);
            return cICOparser().ConvertstdPicTo32bpp(static_cast<HICON>(Handle), *this);
        }
        }
    } catch (const std::exception&) {
        DestroyDIB();
        return false;
    }
}

// ---- Clipboard and file lists ---------------------------------------------------------------

bool cAlphaImage::LoadPicture_ClipBoard()
{
    // Declared outside the block so the clipboard is closed before the picture is loaded.
    PicturePtr picture;
    {
        ClipboardOpen clipboard;
        if (!clipboard)
            return false;
        // A DIB is offered as a bitmap and a metafile as an enhanced metafile by the system.
        if (IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB)) {
            HANDLE shared = GetClipboardData(CF_BITMAP);
            // The clipboard keeps its own handle, so a DIB-section copy is made for the picture.
            HANDLE own = shared ? CopyImage(shared, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION) : nullptr;
            if (own && !(picture = HandleToPicture(own, PICTYPE_BITMAP)))
                DeleteObject(own);
        } else if (IsClipboardFormatAvailable(CF_ENHMETAFILE) || IsClipboardFormatAvailable(CF_METAFILEPICT)) {
            HENHMETAFILE shared = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
            HENHMETAFILE own = shared ? CopyEnhMetaFileW(shared, nullptr) : nullptr;
            if (own && !(picture = HandleToPicture(own, PICTYPE_ENHMETAFILE)))
                DeleteEnhMetaFile(own);
        } else {
            // With no picture format on offer, the current picture is kept.
            return false;
        }
    }
    // A format was offered but no picture could be made, so the current one is dropped.
    if (!picture) {
        DestroyDIB();
        return false;
    }
    return LoadPicture_StdPicture(picture.get());
}

int cAlphaImage::GetPastedFileNames(std::vector<std::wstring>& ListOfFiles)
{
    ClipboardOpen clipboard;
    if (!clipboard)
        return 0;
    HGLOBAL memory = static_cast<HGLOBAL>(GetClipboardData(CF_HDROP));
    if (!memory)
        return 0;
    // Another program wrote this block: its names are read only within its size.
    std::vector<std::wstring> names = NamesFromGlobal(memory);
    // On no names, 0 is returned and ListOfFiles is left as it was.
    if (names.empty())
        return 0;
    ListOfFiles = std::move(names);
    return static_cast<int>(ListOfFiles.size());
}

bool cAlphaImage::LoadPicture_PastedFiles(int FileIndex, int iconCx, int iconCy, bool SaveFormat, int iconBitDepth,
                                          int* FileCount)
{
    std::vector<std::wstring> names;
    int count = GetPastedFileNames(names);
    if (FileCount)
        *FileCount = count;
    // FileIndex counts from 1. 0 only reports the count and answers true.
    if (FileIndex > count || FileIndex < 0)
        return false;
    if (FileIndex == 0)
        return true;
    return LoadPicture_File(names[static_cast<size_t>(FileIndex) - 1], iconCx, iconCy, SaveFormat, iconBitDepth);
}

bool cAlphaImage::GetDroppedFileNames(DragDropData* OLEDragDrop_DataObject)
{
    if (!OLEDragDrop_DataObject || !OLEDragDrop_DataObject->Object)
        return false;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Only S_OK counts, because S_FALSE also passes as a success code.
    if (OLEDragDrop_DataObject->Object->QueryGetData(&format) != S_OK)
        return false;
    STGMEDIUM medium{};
    if (FAILED(OLEDragDrop_DataObject->Object->GetData(&format, &medium)))
        return false;
    // Only a global memory block is read. The medium is released either way.
    bool ok = medium.tymed == TYMED_HGLOBAL && medium.hGlobal;
    if (ok)
        OLEDragDrop_DataObject->Files = NamesFromGlobal(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return ok;
}

bool cAlphaImage::LoadPicture_DropedFiles(DragDropData* DragDrop_DataObject, int FileIndex, int iconCx, int iconCy,
                                          bool SaveFormat, int iconBitDepth)
{
    if (!GetDroppedFileNames(DragDrop_DataObject))
        return false;
    const std::vector<std::wstring>& files = DragDrop_DataObject->Files;
    // FileIndex counts from 1, as in LoadPicture_PastedFiles, but here 0 is refused.
    if (FileIndex < 1 || FileIndex > static_cast<int>(files.size()))
        return false;
    return LoadPicture_File(files[static_cast<size_t>(FileIndex) - 1], iconCx, iconCy, SaveFormat, iconBitDepth);
}
