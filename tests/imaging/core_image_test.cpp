// The image object's life cycle: construction, DIB sections, the own DC, swapping, GDI+ tokens
// and the GDI+/zlib switches.
#include "imaging/core/cAlphaImage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Converts a row counted from the top into the bottom-up DIB memory layout, where row yFromTop is
// stored at memory row Height-1-yFromTop and each pixel takes 4 bytes. Example: on a 3 x 2 picture
// with scanWidth 12, pixel (1, 0) is at memory row 1, so its offset is 12 + 4 = 16.
uint8_t* PixelAt(cAlphaImage& img, int x, int yFromTop)
{
    return img.BitsPointer() + static_cast<size_t>(img.Height() - 1 - yFromTop) * img.scanWidth() + 4 * x;
}

// Scans scanWidth * Height bytes, so any row padding is checked too; the product is computed in
// size_t so large pictures cannot overflow int.
bool AllBytesZero(const cAlphaImage& img)
{
    const uint8_t* p = img.BitsPointer();
    for (size_t i = 0; i < static_cast<size_t>(img.scanWidth()) * img.Height(); ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace

// A default-constructed object has no DIB, a type of srcNone and opaque alpha, while its
// capability flags come from probing the running system.
TEST(ImageObject, NewObjectHoldsNoPictureAndProbesThePlatform)
{
    cAlphaImage img;
    EXPECT_EQ(img.Handle(), nullptr);
    EXPECT_EQ(img.BitsPointer(), nullptr);
    EXPECT_EQ(img.Width(), 0);
    EXPECT_EQ(img.Height(), 0);
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcNone);
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaOpaque);
    // Wine reports an NT 5+ system with a working GDI+.
    EXPECT_TRUE(img.isAlphaBlendFriendly());
    EXPECT_TRUE(img.isGDIplusEnabled());
    EXPECT_TRUE(img.HighQualityInterpolation());
    EXPECT_TRUE(img.CapabilityFlags() & cAlphaImage::capNT);
    EXPECT_FALSE(img.KeepGDIplusActive());
    EXPECT_FALSE(img.Tag().has_value());
}

TEST(ImageObject, InitializeDIBMakesABlankBottomUpPicture)
{
    cAlphaImage img;
    // A negative height is taken by its magnitude, and the result is still a bottom-up picture.
    // scanWidth is 10 * 4 = 40 bytes, and a fresh DIB is reported as srcBlank with alphaBinary.
    ASSERT_TRUE(img.InitializeDIB(10, -5));
    EXPECT_EQ(img.Width(), 10);
    EXPECT_EQ(img.Height(), 5);
    EXPECT_EQ(img.scanWidth(), 40);
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBlank);
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaBinary);
    EXPECT_TRUE(AllBytesZero(img));

    DIBSECTION ds{};
    // GetObjectW fills the full DIBSECTION only for a DIB section, so a full-size return shows the
    // handle is not a device-dependent bitmap.
    ASSERT_EQ(GetObjectW(img.Handle(), sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 5);  // positive: bottom-up
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmBits, img.BitsPointer());
}

TEST(ImageObject, RefusedSizesKeepTheCurrentPicture)
{
    // The refused sizes are a negative width, a zero height, a zero width, INT32_MIN (which has no
    // positive counterpart) and 40000 x 40000, which needs 160000-byte rows times 40000 rows, or
    // 6.4e9 bytes, more than a 32-bit int holds.
    struct Case { int w, h; } cases[] = {{-1, 5}, {5, 0}, {40000, 40000}, {0, 5}, {1, INT32_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        cAlphaImage img;
        ASSERT_TRUE(img.InitializeDIB(3, 2));
        // One alpha byte and the type are set so that any reset or reallocation by the refused
        // call would show in the checks below.
        PixelAt(img, 1, 0)[3] = 255;
        img.SetImageType(cAlphaImage::srcPNG);
        HBITMAP before = img.Handle();
        EXPECT_FALSE(img.InitializeDIB(c.w, c.h));
        EXPECT_EQ(img.Handle(), before);
        EXPECT_EQ(img.Width(), 3);
        EXPECT_EQ(img.Height(), 2);
        EXPECT_EQ(PixelAt(img, 1, 0)[3], 255);
        EXPECT_EQ(img.ImageType(), cAlphaImage::srcPNG);
    }
}

TEST(ImageObject, DestroyAndEraseResetThePicture)
{
    cAlphaImage img;
    // EraseDIB with no picture must not create one or change the type.
    img.EraseDIB();  // no picture: nothing changes
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcNone);

    ASSERT_TRUE(img.InitializeDIB(4, 4));
    // 64 bytes is 4 rows of 16 bytes, so the whole 4 x 4 picture is dirtied before the erase.
    std::memset(img.BitsPointer(), 0x7F, 64);
    img.SetImageType(cAlphaImage::srcGIF);
    img.SetAlpha(cAlphaImage::alphaPartial);
    // Erasing keeps the DIB but zeros every byte and returns the type and alpha to the state of a
    // fresh InitializeDIB.
    img.EraseDIB();
    EXPECT_TRUE(AllBytesZero(img));
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcBlank);
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaBinary);

    img.SetSourceBytes({1, 2, 3});
    std::vector<uint8_t> kept;
    EXPECT_TRUE(img.GetOrginalFormat(kept));
    EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3}));
    HBITMAP dib = img.Handle();
    // DestroyDIB deletes the GDI object and drops the stored source bytes, which leaves the object
    // in the same state as a newly constructed one.
    img.DestroyDIB();
    EXPECT_EQ(img.Handle(), nullptr);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(dib), 0u);  // the DIB section is gone
    EXPECT_EQ(img.ImageType(), cAlphaImage::srcNone);
    EXPECT_EQ(img.Alpha(), cAlphaImage::alphaOpaque);
    EXPECT_FALSE(img.GetOrginalFormat(kept));
    EXPECT_TRUE(kept.empty());
}

TEST(ImageObject, LoadDIBinDCSelectsOnceAndDeletesAnUnmanagedDC)
{
    cAlphaImage img;
    // With no DIB there is nothing to select, so no DC is made.
    EXPECT_EQ(img.LoadDIBinDC(true), nullptr);  // no picture
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    HDC dc = img.LoadDIBinDC(true);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), img.Handle());
    // A second request while the DIB is already selected returns the same DC rather than creating
    // another one.
    EXPECT_EQ(img.LoadDIBinDC(true), dc);
    // Deselecting returns null. Without SetManageOwnDC, the DC is also deleted at this point.
    EXPECT_EQ(img.LoadDIBinDC(false), nullptr);
    EXPECT_EQ(GetObjectType(dc), 0u);  // unmanaged: the DC lives only while selected
    // After that deletion, a new request builds a fresh DC and selects the DIB into it again.
    HDC again = img.LoadDIBinDC(true);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetCurrentObject(again, OBJ_BITMAP), img.Handle());
    // This releases the DC so the object can be destroyed without a DIB still selected.
    img.LoadDIBinDC(false);
}

TEST(ImageObject, ManagedDCOutlivesTheSelection)
{
    cAlphaImage img;
    // The own-DC setting is switched on before any DIB exists; it must still apply once
    // InitializeDIB runs.
    img.SetManageOwnDC(true);
    ASSERT_TRUE(img.InitializeDIB(2, 2));
    HDC dc = img.LoadDIBinDC(true);
    ASSERT_NE(dc, nullptr);
    img.LoadDIBinDC(false);
    // A managed DC survives deselection as a memory DC, but the DIB is no longer its current
    // bitmap.
    EXPECT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_NE(GetCurrentObject(dc, OBJ_BITMAP), img.Handle());
    EXPECT_EQ(img.LoadDIBinDC(true), dc);
    img.SetManageOwnDC(false);  // takes the DIB out and deletes the DC
    EXPECT_EQ(GetObjectType(dc), 0u);
    // The DIB is free again: another DC may select it.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(other, img.Handle()), nullptr);
    DeleteDC(other);
}

TEST(ImageObject, SwapDIBsExchangesPicturesButNotSettings)
{
    // Object a gets non-default values for every setting, so the swap can show which values move
    // to b and which stay with a.
    cAlphaImage a, b;
    ASSERT_TRUE(a.InitializeDIB(10, 20));
    a.SetImageType(cAlphaImage::srcTarga);
    a.SetAlpha(cAlphaImage::alphaPartial);
    a.SetSourceBytes({9, 8});
    a.SetTag(42);
    a.SetHighQualityInterpolation(false);
    HBITMAP dib = a.Handle();

    // The swap moves the DIB handle, size, type, alpha kind and stored source bytes. The tag and
    // the interpolation switch belong to each object and do not move.
    a.SwapDIBs(&b);
    EXPECT_EQ(b.Handle(), dib);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 20);
    EXPECT_EQ(b.ImageType(), cAlphaImage::srcTarga);
    EXPECT_EQ(b.Alpha(), cAlphaImage::alphaPartial);
    std::vector<uint8_t> kept;
    EXPECT_TRUE(b.GetOrginalFormat(kept));
    EXPECT_EQ(a.Handle(), nullptr);
    EXPECT_EQ(a.ImageType(), cAlphaImage::srcNone);
    EXPECT_FALSE(a.GetOrginalFormat(kept));
    // Settings stay with their objects.
    EXPECT_EQ(std::any_cast<int>(a.Tag()), 42);
    EXPECT_FALSE(b.Tag().has_value());
    EXPECT_FALSE(a.HighQualityInterpolation());
    EXPECT_TRUE(b.HighQualityInterpolation());

    // Swapping with itself or with null is ignored, so b keeps its DIB.
    b.SwapDIBs(&b);  // with itself: unchanged
    EXPECT_EQ(b.Handle(), dib);
    b.SwapDIBs(nullptr);
    EXPECT_EQ(b.Handle(), dib);
}

TEST(ImageObject, SwapDIBsReselectsIntoAnOwnDC)
{
    cAlphaImage a, b;
    // Only a manages its own DC, so after the swap a's DC must let go of the 2 x 2 DIB and hold
    // the 3 x 3 one.
    a.SetManageOwnDC(true);
    ASSERT_TRUE(a.InitializeDIB(2, 2));
    ASSERT_TRUE(b.InitializeDIB(3, 3));
    HDC dc = a.LoadDIBinDC(true);
    ASSERT_NE(dc, nullptr);
    a.SwapDIBs(&b);
    HDC after = a.LoadDIBinDC(true);
    EXPECT_EQ(GetCurrentObject(after, OBJ_BITMAP), a.Handle());
    EXPECT_EQ(a.Width(), 3);
    // b's new DIB (a's old one) is not held by a's DC any more.
    HDC other = CreateCompatibleDC(nullptr);
    EXPECT_NE(SelectObject(other, b.Handle()), nullptr);
    DeleteDC(other);
}

TEST(ImageObject, CapabilitySwitchesRefuseWhatCannotTakeEffect)
{
    cAlphaImage img;
    // While GDI+ is disabled, a request to keep it active is refused. After GDI+ is enabled again,
    // the same request is accepted.
    img.SetGDIplusEnabled(false);
    EXPECT_FALSE(img.isGDIplusEnabled());
    img.SetKeepGDIplusActive(true);
    EXPECT_FALSE(img.KeepGDIplusActive());
    img.SetGDIplusEnabled(true);
    EXPECT_TRUE(img.isGDIplusEnabled());
    img.SetKeepGDIplusActive(true);
    EXPECT_TRUE(img.KeepGDIplusActive());

    // The alpha-blend switch can be turned off and back on with no precondition.
    img.SetAlphaBlendFriendly(false);
    EXPECT_FALSE(img.isAlphaBlendFriendly());
    img.SetAlphaBlendFriendly(true);
    EXPECT_TRUE(img.isAlphaBlendFriendly());
}

TEST(ImageObject, GdiplusTokensStartAndEnd)
{
    cAlphaImage img;
    // Zero is not a started token, so destroying it reports failure.
    EXPECT_FALSE(img.DestroyGDIplusToken(0));
    ULONG_PTR token = img.CreateGDIplusToken();
    ASSERT_NE(token, 0u);
    // SetGdiToken only stores the token; the test still owns it and ends it below.
    img.SetGdiToken(token);
    EXPECT_EQ(img.gdiToken(), token);
    // A second start-up while the first runs is independent of it.
    ULONG_PTR second = img.CreateGDIplusToken();
    EXPECT_NE(second, 0u);
    // Each token is ended separately, and the second is ended before the first.
    EXPECT_TRUE(img.DestroyGDIplusToken(second));
    EXPECT_TRUE(img.DestroyGDIplusToken(token));
}

TEST(GdiPlusWrapper, IsGDIplusOkStartsIntoTheCallersTokenOnly)
{
    cGDIPlus gdi;
    ULONG_PTR token = 0;
    // With true, the call starts GDI+ into the caller's variable.
    EXPECT_TRUE(gdi.isGDIplusOk(&token, true));
    EXPECT_NE(token, 0u);
    // With 0 supplied, OperationToken falls back to the object's own token, starting it on first
    // use and returning the same value afterwards.
    ULONG_PTR own = gdi.OperationToken(0, true);  // starts the object's own token
    EXPECT_NE(own, 0u);
    EXPECT_EQ(gdi.OperationToken(0, true), own);  // and keeps it
    EXPECT_EQ(gdi.OperationToken(12345, true), 12345u);  // a supplied token wins
    ULONG_PTR untouched = 77;
    // Because the object already holds its own token, this call reports success without writing to
    // the caller's variable.
    EXPECT_TRUE(gdi.isGDIplusOk(&untouched, false));  // own token held: nothing started
    EXPECT_EQ(untouched, 77u);
    // With true, this call returns false and writes 0 back into the caller's token.
    EXPECT_FALSE(gdi.InitializeGDIplus(token, true));
    EXPECT_EQ(token, 0u);
    // GdiplusProc looks up a GDI+ export by name and gives null for a name the library does not
    // export.
    EXPECT_NE(cGDIPlus::GdiplusProc("GdipCreateBitmapFromScan0"), nullptr);
    EXPECT_EQ(cGDIPlus::GdiplusProc("NoSuchGdipFunction"), nullptr);
}

TEST(ImageObject, ZlibCanBeSwitchedOffPerImage)
{
    cAlphaImage img, other;
    EXPECT_TRUE(img.isZlibEnabled());  // Wine installs zlib1.dll in system32
    // FindZlibExport names the DLL that exports the function, or gives an empty string when none
    // does.
    EXPECT_EQ(img.FindZlibExport("uncompress"), "zlib1.dll");
    EXPECT_EQ(img.FindZlibExport("no_such_export"), "");
    // The switch is per object: while it is off, this image finds no exports, but another image is
    // unaffected.
    img.SetZlibAllowed(false);
    EXPECT_FALSE(img.isZlibEnabled());
    EXPECT_EQ(img.FindZlibExport("compress2"), "");
    EXPECT_TRUE(other.isZlibEnabled());
    img.SetZlibAllowed(true);
    EXPECT_TRUE(img.isZlibEnabled());
}

TEST(ImageObject, TagKeepsValuesAndReferences)
{
    cAlphaImage img;
    // The tag is a std::any, so the wstring is held by value.
    img.SetTag(std::wstring(L"text"));
    EXPECT_EQ(std::any_cast<std::wstring>(img.Tag()), L"text");
    auto shared = std::make_shared<int>(5);
    // The tag holds a copy of the shared_ptr, which shares its pointee, so the later change to
    // *shared shows through the tag.
    img.SetTag(shared);
    *shared = 6;
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(img.Tag()), 6);
}
