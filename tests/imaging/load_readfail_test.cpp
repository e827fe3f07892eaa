// Files that cannot be read are told apart from files that are no picture: the load stops at the
// failure, keeps the system's error code and text, and leaves no picture (or, when the file could
// not even be opened, the previous one).
#include <windows.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "imaging/core/modParsers.h"
#include "imaging/formats/cPNGparser.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// A small valid PNG from the test data.
Bytes ValidPng()
{
    return ReadTestFile(L"png/pngsuite/basn0g08.png");
}

DWORD ReadFailureCode(HANDLE file, size_t count)
{
    Bytes into(count);
    try {
        ReadFileExactly(file, into.data(), into.size());
    } catch (const ReadFailure& failure) {
        return failure.Code();
    }
    return 0;
}

} // namespace

TEST(ReadFailures, AReadThatBreaksOffMidwayIsAFailureNotAShortFile)
{
    // The writer hands over half of what is asked for, then goes away.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 4096));
    FileHandlePtr reader(readEnd);
    const Bytes half(400, 7);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writeEnd, half.data(), static_cast<DWORD>(half.size()), &written, nullptr));
    CloseHandle(writeEnd);
    EXPECT_EQ(ReadFailureCode(readEnd, 800), static_cast<DWORD>(ERROR_BROKEN_PIPE));
}

TEST(ReadFailures, TheFileEndingBeforeItsSizeIsAFailure)
{
    TempFile file(Bytes(100, 1), L"velmora-short-read.bin");
    FileHandlePtr h(CreateFileW(file.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(h.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadFailureCode(h.get(), 100), 0u) << "every byte there";
    SetFilePointer(h.get(), 60, nullptr, FILE_BEGIN);
    EXPECT_EQ(ReadFailureCode(h.get(), 100), static_cast<DWORD>(ERROR_HANDLE_EOF));
}

TEST(ReadFailures, ThePngReaderRaisesTheFailureOfAHandleThatCannotRead)
{
    TempFile file(ValidPng(), L"velmora-write-only.png");
    FileHandlePtr h(CreateFileW(file.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(h.get(), INVALID_HANDLE_VALUE);
    OwnImage image;
    DWORD code = 0;
    try {
        cPNGparser().LoadFile(h.get(), file.path, image);
    } catch (const ReadFailure& failure) {
        code = failure.Code();
    }
    EXPECT_EQ(code, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "not \"no PNG\", not a damaged PNG";
    EXPECT_EQ(image.Handle(), nullptr);
}

TEST(ReadFailures, AFileThatCannotBeOpenedKeepsThePictureAndSaysWhy)
{
    TempFile held(ValidPng(), L"velmora-held.png");
    // Another opener that shares nothing: ours is refused.
    FileHandlePtr exclusive(CreateFileW(held.path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(exclusive.get(), INVALID_HANDLE_VALUE);
    const struct {
        std::wstring path;
        DWORD code;
    } cases[] = {{held.path, ERROR_SHARING_VIOLATION}, {held.path + L".missing", ERROR_FILE_NOT_FOUND}};
    for (const auto& c : cases) {
        OwnImage image;
        ASSERT_TRUE(image.InitializeDIB(3, 3));
        EXPECT_FALSE(image.LoadPicture_File(c.path));
        EXPECT_EQ(image.ReadError(), c.code);
        EXPECT_FALSE(image.ReadErrorText().empty());
        EXPECT_EQ(image.Width(), 3) << "the previous picture stays";
    }
    exclusive.reset();
    OwnImage image;
    EXPECT_TRUE(image.LoadPicture_File(held.path));
    EXPECT_EQ(image.ReadError(), 0u);
    EXPECT_TRUE(image.ReadErrorText().empty());
}

TEST(ReadFailures, AFileThatEndsBeforeItsSizeStopsTheChainWithNoPicture)
{
    // A kernel file claims a page but holds a few bytes: the read ends midway, every time.
    const std::wstring path = L"Z:\\sys\\kernel\\mm\\transparent_hugepage\\enabled";
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) || info.nFileSizeLow <= 56)
        GTEST_SKIP() << "no file here whose size says more than it holds";
    cAlphaImage image;  // GDI+ on as well: it must not turn the failure into "no picture"
    ASSERT_TRUE(image.InitializeDIB(2, 2));
    EXPECT_FALSE(image.LoadPicture_File(path));
    EXPECT_EQ(image.ReadError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
    EXPECT_EQ(image.Handle(), nullptr) << "the chain had begun: the previous picture is gone, none came";
}

TEST(ReadFailures, ByteArraysAndValidFilesReportNoReadFailure)
{
    TempFile valid(ValidPng(), L"velmora-valid.png");
    TempFile notPicture(Bytes(200, 'x'), L"velmora-not-picture.bin");
    OwnImage image;
    image.SetZlibAllowed(false);
    EXPECT_TRUE(image.LoadPicture_File(valid.path));
    EXPECT_EQ(image.ReadError(), 0u);
    EXPECT_FALSE(image.LoadPicture_File(notPicture.path));
    EXPECT_EQ(image.ReadError(), 0u) << "no picture is not a read failure";
}

TEST(ReadFailures, ALoadThatGivesNoPictureNamesTheStepThatGaveUp)
{
    Bytes damagedPng = ValidPng();
    const auto idat = std::search(damagedPng.begin(), damagedPng.end(), std::begin("IDAT"), std::end("IDAT") - 1);
    ASSERT_NE(idat, damagedPng.end());
    idat[6] = 0xFF;  // the first deflate block, after the two zlib bytes: a block type that does not exist
    Bytes badIcon = ReadTestFile(L"ico/black_and_white.ico");
    ASSERT_GT(badIcon.size(), 40u);
    badIcon[22 + 14] = 3;  // the entry's own header: 3 bits per pixel

    // One image through every case in turn: each load says only its own reason.
    const struct {
        const char* what;
        Bytes bytes;
        const char* reason;  // empty: the load gives a picture
    } cases[] = {
        {"a valid PNG", ValidPng(), ""},
        {"a file of 56 bytes", Bytes(56, 'x'), "a file of 56 bytes"},
        {"bytes of no format", Bytes(200, 'x'), "no reader took the data"},
        {"a PNG whose image data cannot inflate", damagedPng, "the PNG reader took the data and made no picture"},
        {"an icon entry of 3 bits per pixel", badIcon, "the icon reader took the data and made no picture"},
        {"a valid PNG again", ValidPng(), ""},
    };
    OwnImage image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(c.bytes, L"velmora-reason.bin");
        const std::string reason = c.reason;
        EXPECT_EQ(image.LoadPicture_File(file.path), reason.empty());
        EXPECT_EQ(image.LoadFailure().substr(0, reason.size()), std::wstring(reason.begin(), reason.end()));
        EXPECT_EQ(image.LoadFailure().empty(), reason.empty());
        EXPECT_EQ(image.ReadError(), 0u);
    }
}
