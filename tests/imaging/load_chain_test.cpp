// The loading members and the reader chain: files, byte arrays, kept source bytes, resources,
// handles, the clipboard and file lists.
#include <gtest/gtest.h>

#include <algorithm>

#include <ole2.h>
#include <olectl.h>

#include "imaging/core/cGDIPlus.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// A 2 x 1 GIF (red, green), padded with zero bytes to `size`.
Bytes SmallGif(size_t size = 0)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 255, 0,
               0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0,
               // LZW (minimum code size 2): clear, 0, 1, end; then the terminator.
               2, 2, 0x44, 0x0A, 0, 0x3B};
    // The bytes are copied to the front of a zero vector at least their own length, so the 56- and
    // 57-byte files differ only in trailing zeros.
    Bytes padded(std::max(size, b.size()), 0);
    std::copy(b.begin(), b.end(), padded.begin());
    return padded;
}

// A 1 x 1 Targa, blue, large enough for a file of the chain.
Bytes SmallTarga()
{
    Bytes b(60, 0);
    // The rest of the 60 bytes stays zero. The length only has to clear the file chain's 56-byte
    // minimum.
    const uint8_t header[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 255, 0, 0};
    std::copy(std::begin(header), std::end(header), b.begin());
    return b;
}

// An image that already holds a picture, to see whether a refusal keeps it.
void GiveOldPicture(cAlphaImage& image)
{
    // A 7 x 7 picture typed as a checkerboard. Tests check that type afterwards to tell whether a
    // refusal kept the picture.
    image.InitializeDIB(7, 7);
    image.SetImageType(cAlphaImage::srcCheckerBoard);
}

} // namespace

TEST(LoadChain, FilesOf56BytesOrLessAreRefusedBeforeTheChain)
{
    // These sizes straddle the limit: only the file above 56 bytes reaches the readers.
    TempFile short56(SmallGif(56), L"velmora-56.gif");
    TempFile long57(SmallGif(57), L"velmora-57.gif");
    TempFile junk57(Bytes(57, 0x11), L"velmora-junk.bin");
    OwnImage image;
    GiveOldPicture(image);
    EXPECT_FALSE(image.LoadPicture_File(short56.path));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcCheckerBoard) << "the old picture stays";
    // A path that cannot be opened is also refused without touching the old picture.
    EXPECT_FALSE(image.LoadPicture_File(L"Z:/no/such/file.gif"));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcCheckerBoard);

    ASSERT_TRUE(image.LoadPicture_File(long57.path));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcGIF);
    EXPECT_EQ(PixelAt(image, 1, 0), 0xFF00FF00u);

    // 57 junk bytes pass the size check, so the readers run. None accepts the data, and here the
    // image ends up empty.
    EXPECT_FALSE(image.LoadPicture_File(junk57.path));
    EXPECT_EQ(image.Handle(), nullptr) << "the chain ran: the old picture is gone";
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcNone);
}

TEST(LoadChain, ByteArrayWindows)
{
    Bytes gif = SmallGif();
    // Arrays use a lower limit than files. 19 bytes are refused up front and keep the old picture,
    // while 20 bytes reach the readers and lose it even though none accepts them.
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t start, length;
        bool loads, keepsOld;
    } cases[] = {
        {"19 bytes", Bytes(gif.begin(), gif.begin() + 19), 0, 0, false, true},
        {"20 unreadable bytes", Bytes(20, 0x22), 0, 0, false, false},
        {"start -5 reads from 0", gif, -5, 0, true, false},
        {"window beyond the array", gif, 4, static_cast<int32_t>(gif.size()), false, true},
        {"start beyond the array", gif, 1000, 0, false, true},
        {"empty array", Bytes{}, 0, 0, false, true},
    };
    for (auto& c : cases) {
        OwnImage image;
        GiveOldPicture(image);
        // A length of 0 reads from the start to the array's end, as the -5 case shows by loading
        // the whole GIF. A window of size bytes starting at 4 overruns the array by 4.
        EXPECT_EQ(image.LoadPicture_Stream(c.bytes, 32, 32, c.start, c.length), c.loads) << c.what;
        EXPECT_EQ(image.ImageType() == cAlphaImage::srcCheckerBoard, c.keepsOld) << c.what;
    }
}

TEST(LoadChain, KeptSourceBytesAreTheWholeArray)
{
    Bytes bytes(100, 0x55);
    Append(bytes, SmallGif());
    OwnImage image;
    // Reading starts at offset 100, past the filler. The final true asks for the source bytes to
    // be kept.
    ASSERT_TRUE(image.LoadPicture_Stream(bytes, 32, 32, 100, 0, true));
    Bytes kept;
    ASSERT_TRUE(image.GetOrginalFormat(kept));
    // The kept bytes are the whole array given, filler included, not just the window that was
    // read.
    EXPECT_EQ(kept, bytes);

    OwnImage unkept;
    GiveOldPicture(unkept);
    // Without kept bytes there is nothing to reload, so the call fails and the old picture stays.
    EXPECT_FALSE(unkept.LoadPicture_FromOrignalFormat());
    EXPECT_EQ(unkept.ImageType(), cAlphaImage::srcCheckerBoard);
}

TEST(LoadChain, TargaComesLastAndGdiplusDecodesWhatOurReadersDoNot)
{
    TempFile targa(SmallTarga(), L"velmora-chain.tga");
    cAlphaImage image;  // GDI+ on where it works
    // A pass here shows that the earlier readers declined this data and the Targa reader, tried
    // last, took it.
    ASSERT_TRUE(image.LoadPicture_File(targa.path));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcTarga);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF0000FFu);

    // Without GDI+ the JPEG half cannot run, so the test is skipped rather than failed.
    if (!image.isGDIplusEnabled())
        GTEST_SKIP() << "GDI+ does not answer here";
    OwnImage source;
    source.InitializeDIB(3, 2);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            SetPixelAt(source, x, y, 0xFF808080u);
    source.SetAlpha(cAlphaImage::alphaOpaque);
    Bytes jpeg;
    // A flat grey 3 x 2 picture saved as JPEG at quality 90 gives data that only the GDI+ step
    // decodes here.
    ASSERT_TRUE(cGDIPlus().SaveToJPG(L"", jpeg, source, 90));
    ASSERT_TRUE(image.LoadPicture_Stream(jpeg, 32, 32, 0, 0, true));
    // What GDI+ decodes is typed as PNG. With keep set, the kept bytes are a PNG encoding, whose
    // signature has 'P' as its second byte.
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcPNG);
    Bytes kept;
    ASSERT_TRUE(image.GetOrginalFormat(kept));
    ASSERT_GE(kept.size(), 8u);
    EXPECT_EQ(kept[1], 'P') << "GDI+'s picture is kept as PNG";
    EXPECT_EQ(jpeg[1], 'P') << "and the caller's array holds the same encoding";
}

TEST(LoadChain, PicturesAndHandles)
{
    OwnImage image;
    GiveOldPicture(image);
    // A null handle is refused, but only after the old picture is destroyed, unlike the file and
    // array refusals above.
    EXPECT_FALSE(image.LoadPicture_ByHandle(nullptr));
    EXPECT_EQ(image.Handle(), nullptr) << "the old picture is destroyed first";

    GiveOldPicture(image);
    EXPECT_FALSE(image.LoadPicture_StdPicture(nullptr));
    EXPECT_EQ(image.Handle(), nullptr);

    // A PICTYPE_NONE picture is a valid interface with no image in it, which the loader must
    // refuse.
    PICTDESC empty{};
    empty.cbSizeofstruct = sizeof(PICTDESC);
    empty.picType = PICTYPE_NONE;
    IPicture* picture = nullptr;
    ASSERT_EQ(OleCreatePictureIndirect(&empty, IID_IPicture, TRUE, reinterpret_cast<void**>(&picture)), S_OK);
    EXPECT_FALSE(image.LoadPicture_StdPicture(picture));
    picture->Release();

}

namespace {

// A hidden window that owns the clipboard while a test fills it.
struct ClipboardOwner {
    // A message-only window is enough to own the clipboard and is never shown.
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ~ClipboardOwner()
    {
        // Emptying the clipboard on destruction stops one test's data from reaching the next test.
        if (OpenClipboard(hwnd)) {
            EmptyClipboard();
            CloseClipboard();
        }
        DestroyWindow(hwnd);
    }
    bool Put(UINT format, HANDLE data)
    {
        if (!OpenClipboard(hwnd))
            return false;
        EmptyClipboard();
        // A null data handle only empties the clipboard and counts as success. ClipboardPicture
        // uses this to clear it.
        bool ok = !data || SetClipboardData(format, data) != nullptr;
        CloseClipboard();
        return ok;
    }
};

// A DROPFILES block with the given names, or raw bytes after the 20-byte header.
HGLOBAL FileList(const std::vector<std::wstring>& names, uint32_t firstName = 20)
{
    // The header fields in order: offset of the first name, a point's x and y, a non-client flag,
    // and the wide-character flag. Five 4-byte fields make 20 bytes.
    Bytes block;
    Put32(block, firstName);
    Put32(block, 0);
    Put32(block, 0);
    Put32(block, 0);
    Put32(block, 1);  // wide
    // Each name ends in a 16-bit zero, and the list ends with one more. An empty list writes
    // neither.
    for (const std::wstring& name : names) {
        for (wchar_t c : name)
            Put16(block, c);
        Put16(block, 0);
    }
    if (!names.empty())
        Put16(block, 0);
    // SetClipboardData takes this movable memory over, so the tests never free it once it has been
    // placed.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    return memory;
}

} // namespace

TEST(LoadChain, ClipboardPicture)
{
    ClipboardOwner owner;
    HDC screen = GetDC(nullptr);
    // The clipboard owns the bitmap once Put succeeds, so the test does not delete it.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 3);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(owner.Put(CF_BITMAP, bitmap));
    OwnImage image;
    ASSERT_TRUE(image.LoadPicture_ClipBoard());
    EXPECT_EQ(image.Width(), 4);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcBitmap);

    // An enhanced metafile: what it paints is opaque.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    RECT box = {0, 0, 30, 30};
    FillRect(recorder, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_TRUE(owner.Put(CF_ENHMETAFILE, CloseEnhMetaFile(recorder)));
    ASSERT_TRUE(image.LoadPicture_ClipBoard());
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcEnhMetafile);
    // The black area the metafile painted must read opaque: colour 0 with alpha 0xFF.
    EXPECT_EQ(PixelAt(image, 1, 1), 0xFF000000u);

    // Empties the clipboard. With nothing to paste, the load is refused and keeps the picture
    // given just before.
    ASSERT_TRUE(owner.Put(0, nullptr));
    GiveOldPicture(image);
    EXPECT_FALSE(image.LoadPicture_ClipBoard());
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcCheckerBoard) << "nothing on the clipboard: the old picture stays";
}

TEST(LoadChain, PastedAndDroppedFiles)
{
    TempFile first(SmallGif(60), L"velmora-paste-1.gif");
    TempFile second(SmallTarga(), L"velmora-paste-2.tga");
    ClipboardOwner owner;
    ASSERT_TRUE(owner.Put(CF_HDROP, FileList({first.path, second.path})));

    OwnImage image;
    std::vector<std::wstring> names;
    // Returns how many names the list holds and fills the vector in list order.
    ASSERT_EQ(image.GetPastedFileNames(names), 2);
    EXPECT_EQ(names[1], second.path);
    int count = -1;
    // Index 0 loads nothing. It only reports the count through the last argument, so the image
    // stays empty.
    EXPECT_TRUE(image.LoadPicture_PastedFiles(0, 32, 32, false, 32, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(image.Handle(), nullptr) << "index 0 only counts";
    EXPECT_FALSE(image.LoadPicture_PastedFiles(3));
    // Indices start at 1, so 2 loads the Targa file and 3 lies past the list.
    ASSERT_TRUE(image.LoadPicture_PastedFiles(2));
    EXPECT_EQ(image.ImageType(), cAlphaImage::srcTarga);

    // OleGetClipboard needs OLE initialised on this thread. Its data object is passed as if it
    // came from a drop.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    {
        IDataObject* object = nullptr;
        ASSERT_EQ(OleGetClipboard(&object), S_OK);
        cAlphaImage::DragDropData dropped{object, {}};
        // Index 1 takes the first file, the GIF. The call also fills dropped.Files with both
        // names.
        ASSERT_TRUE(image.LoadPicture_DropedFiles(&dropped, 1));
        EXPECT_EQ(image.ImageType(), cAlphaImage::srcGIF);
        EXPECT_EQ(dropped.Files.size(), 2u);
        EXPECT_FALSE(image.LoadPicture_DropedFiles(&dropped, 3));
        object->Release();
    }
    OleUninitialize();
}

TEST(LoadChain, FileListsFromOtherProgramsAreReadWithinTheirBlock)
{
    ClipboardOwner owner;
    std::vector<std::wstring> names;
    OwnImage image;
    // The names' offset beyond the block, and a name without its terminator.
    ASSERT_TRUE(owner.Put(CF_HDROP, FileList({L"a.gif"}, 0x7FFFFFF0)));
    EXPECT_EQ(image.GetPastedFileNames(names), 0);
    HGLOBAL cut = FileList({L"c:\\one.gif"});
    GlobalReAlloc(cut, 20 + 8, 0);  // keeps "c:\o" of the name, no terminator
    ASSERT_TRUE(owner.Put(CF_HDROP, cut));
    // A name cut off before its terminator yields no names, so loading index 1 fails as well.
    EXPECT_EQ(image.GetPastedFileNames(names), 0);
    EXPECT_FALSE(image.LoadPicture_PastedFiles(1));
}

TEST(LoadChain, ResourcesAnswerWhetherThisCallLoadedAPicture)
{
    // A copy of this program with resources of section "CUSTOM": a GIF, bytes that are no
    // picture, and a resource too short for one.
    wchar_t self[MAX_PATH];
    // Copies this test program so resources can be added to the copy without touching the running
    // file.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    TempFile copy(Bytes{}, L"velmora-resources.exe");
    ASSERT_TRUE(CopyFileW(self, copy.path.c_str(), FALSE));
    const struct {
        const wchar_t* name;
        Bytes data;
    } resources[] = {{L"PIC", SmallGif()}, {L"JUNK", Bytes(40, 0x22)}, {L"TINY", Bytes(10, 0x47)}};
    // FALSE keeps the copy's existing resources. The three new ones go under the section name
    // "CUSTOM" with a neutral language.
    HANDLE update = BeginUpdateResourceW(copy.path.c_str(), FALSE);
    ASSERT_NE(update, nullptr);
    for (const auto& r : resources)
        ASSERT_TRUE(UpdateResourceW(update, L"CUSTOM", r.name, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    const_cast<uint8_t*>(r.data.data()), static_cast<DWORD>(r.data.size())));
    ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
    // Loading as a data file maps the copy's resources without running any of its code.
    HMODULE module = LoadLibraryExW(copy.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");

    // Each case runs on an image that just loaded the GIF resource, as a button that changes its
    // picture would. A refusal keeps that picture; a load that reached the chain replaces it.
    enum class After { NewPicture, OldPicture, NoPicture };
    const struct Case {
        const char* what;
        HMODULE module;
        LPCWSTR name, section;
        int32_t length;
        int newType;  // for After::NewPicture
        After after;
    } cases[] = {
        {"a custom resource", module, L"PIC", L"CUSTOM", 0, cAlphaImage::srcGIF, After::NewPicture},
        {"a name that does not exist", module, L"NOSUCH", L"CUSTOM", 0, 0, After::OldPicture},
        {"a section that does not exist", module, L"PIC", L"OTHER", 0, 0, After::OldPicture},
        {"a window of 19 bytes", module, L"PIC", L"CUSTOM", 19, 0, After::OldPicture},
        {"a resource of 10 bytes", module, L"TINY", L"CUSTOM", 0, 0, After::OldPicture},
        {"bytes that are no picture", module, L"JUNK", L"CUSTOM", 0, 0, After::NoPicture},
        {"a standard icon", user32, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(1), 0, cAlphaImage::srcIcon,
         After::NewPicture},
        {"a standard icon that does not exist", user32, MAKEINTRESOURCEW(4711), MAKEINTRESOURCEW(1), 0, 0,
         After::OldPicture},
        {"a standard kind that does not exist", user32, MAKEINTRESOURCEW(32512), MAKEINTRESOURCEW(7), 0, 0,
         After::OldPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwnImage image;
        // Every case starts from the GIF resource, whose first pixel is red, so a refusal can be
        // told apart from a new load.
        ASSERT_TRUE(image.LoadPicture_Resource(L"PIC", L"CUSTOM", module));
        ASSERT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
        const HBITMAP old = image.Handle();
        // The arguments after the module are 32, 32, a start of 0 and the case's window length. A
        // length of 0 reads the whole resource.
        const bool loaded = image.LoadPicture_Resource(c.name, c.section, c.module, 32, 32, 0, c.length);
        EXPECT_EQ(loaded, c.after == After::NewPicture);
        // LoadFailure holds text exactly when the call returned false.
        EXPECT_EQ(image.LoadFailure().empty(), loaded) << "a failure says why";
        switch (c.after) {
        case After::NewPicture:
            EXPECT_NE(image.Handle(), nullptr);
            // A standard icon may come with an alpha channel.
            EXPECT_TRUE(image.ImageType() == c.newType ||
                        (c.newType == cAlphaImage::srcIcon && image.ImageType() == cAlphaImage::srcIconAlpha));
            break;
        case After::OldPicture:
            // Refused before the readers ran: the handle, type and pixel must match the picture
            // from before the call.
            EXPECT_EQ(image.Handle(), old);
            EXPECT_EQ(image.ImageType(), cAlphaImage::srcGIF);
            EXPECT_EQ(PixelAt(image, 0, 0), 0xFFFF0000u);
            break;
        case After::NoPicture:
            // The junk resource reached the readers and none accepted it, so the image is left
            // without a picture.
            EXPECT_EQ(image.Handle(), nullptr);
            EXPECT_EQ(image.ImageType(), cAlphaImage::srcNone);
            break;
        }
    }
    OwnImage none;
    // A fresh image with no picture refuses a missing name and still has no handle afterwards.
    EXPECT_FALSE(none.LoadPicture_Resource(L"NOSUCH", L"CUSTOM", module));
    EXPECT_EQ(none.Handle(), nullptr);
    FreeLibrary(module);
}
