// The saving members of the image: the overwrite question and its answers, old files kept until
// the new one is complete, the order of the encoders, and the PNG properties.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/ImagePrompt.h"
#include "imaging/core/cAlphaImage.h"
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// Placed in a file before a save, so a later ReadAll equal to kOld shows the save left the file
// alone, and any difference shows the file was replaced.
const std::vector<uint8_t> kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// The two strings passed to askYesNo, kept so tests can check both the wording and how many times
// the question was asked.
struct Question {
    std::wstring prompt, title;
};

// Answers every question of the image library with a fixed answer and records what was asked.
class Answerer {
public:
    // Installs a prompt whose askYesNo records each question in asked and returns yes. The lambda
    // captures this, so the Answerer must outlive every save made while it is installed. A copy
    // would still record into the original object.
    explicit Answerer(bool yes)
    {
        ImagePrompt prompt;
        prompt.askYesNo = [this, yes](const std::wstring& question, const std::wstring& title) {
            asked.push_back({question, title});
            return yes;
        };
        ImagePrompt::Install(std::move(prompt));
    }
    // Installing an empty ImagePrompt removes the handler again, so a later test starts with
    // nobody to ask. WithNobodyToAskAnExistingFileIsKept depends on that.
    ~Answerer() { ImagePrompt::Install({}); }
    std::vector<Question> asked;
};

class ImageSave : public testing::Test {
protected:
    // Builds a 12 x 10 gradient, all opaque, so every format has real content to encode. The
    // read-back checks expect exactly these dimensions.
    void SetUp() override
    {
        Fill(image, 12, 10, [](int x, int y) {
            return Pixel{static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 25), 90, 255};
        });
    }
    cAlphaImage image;
    TempFolder folder;
};

// One save of each format into a file, with the prompt as given.
struct FormatCase {
    const char* ending;
    // Each entry calls that format's own file saver with fixed format options. Cases then differ
    // only in image, file name and prompt flag.
    bool (*save)(cAlphaImage&, const std::wstring&, bool prompt);
};
// Has one entry per file ending. The final file count in AnsweringYesOrNoPromptReplacesTheFile
// relies on each ending giving exactly one file name.
const FormatCase kFormats[] = {
    {"bmp", [](cAlphaImage& i, const std::wstring& n, bool p) { return i.SaveToFile_Bitmap(n, false, 0, p); }},
    {"png", [](cAlphaImage& i, const std::wstring& n, bool p) { return i.SaveToFile_PNG(n, p); }},
    {"jpg", [](cAlphaImage& i, const std::wstring& n, bool p) { return i.SaveToFile_JPG(n, 70, 0, p); }},
    {"gif", [](cAlphaImage& i, const std::wstring& n, bool p) { return i.SaveToFile_GIF(n, true, 128, p); }},
    {"tga", [](cAlphaImage& i, const std::wstring& n, bool p) { return i.SaveToFile_TGA(n, false, false, false, p); }},
};

// Widens byte by byte, which suits only ASCII text such as the endings in kFormats.
std::wstring Wide(const char* s)
{
    return std::wstring(s, s + std::strlen(s));
}

} // namespace

// For each format, an existing file with the answer no must cause exactly one question with this
// wording and title. The save must return false and leave the old bytes in place.
TEST_F(ImageSave, AnsweringNoLeavesTheFileUntouched)
{
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.ending);
        const std::wstring name = folder.File(L"picture." + Wide(f.ending));
        WriteAll(name, kOld);
        // Is created after WriteAll and destroyed at the end of each iteration, so each format's
        // question count starts from zero.
        Answerer no(false);
        EXPECT_FALSE(f.save(image, name, true));
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0].prompt, L"Overwrite existing file?");
        EXPECT_EQ(no.asked[0].title, L"Overwrite Confirmation");
        EXPECT_EQ(ReadAll(name), kOld);
    }
}

// No Answerer exists here, so the installed prompt has no askYesNo handler. With prompt on, the
// save must refuse and keep the file. With prompt off, it replaces the file without asking.
TEST_F(ImageSave, WithNobodyToAskAnExistingFileIsKept)
{
    const std::wstring name = folder.File(L"picture.png");
    WriteAll(name, kOld);
    EXPECT_FALSE(image.SaveToFile_PNG(name, true));
    EXPECT_EQ(ReadAll(name), kOld);
    EXPECT_TRUE(image.SaveToFile_PNG(name, false));
    EXPECT_NE(ReadAll(name), kOld);
}

// With a yes answer, both prompt settings must replace the file. There is one question when prompt
// is on and none when it is off, and the result must load back as a 12 x 10 picture.
TEST_F(ImageSave, AnsweringYesOrNoPromptReplacesTheFile)
{
    for (const FormatCase& f : kFormats) {
        for (bool prompt : {true, false}) {
            SCOPED_TRACE(testing::Message() << f.ending << (prompt ? " asked" : " not asked"));
            const std::wstring name = folder.File(L"picture." + Wide(f.ending));
            WriteAll(name, kOld);
            Answerer yes(true);
            EXPECT_TRUE(f.save(image, name, prompt));
            EXPECT_EQ(yes.asked.size(), prompt ? 1u : 0u);
            std::vector<uint8_t> written = ReadAll(name);
            // Requiring more than 20 bytes, well above kOld's 8, catches a write that stopped
            // early.
            EXPECT_GT(written.size(), 20u);
            EXPECT_NE(written, kOld);
            // The file reads back as a picture of the same size.
            cAlphaImage back;
            ASSERT_TRUE(back.LoadPicture_File(name));
            EXPECT_EQ(back.Width(), 12);
            EXPECT_EQ(back.Height(), 10);
        }
    }
    // Each ending reuses one name for both prompt settings, so exactly one file per format must
    // remain. Any extra file written beside the target and not removed would raise this count.
    EXPECT_EQ(folder.Files().size(), std::size(kFormats));  // nothing left beside them
}

// A name that does not exist yet is written without a question, even with prompt on and an
// answerer that would say no.
TEST_F(ImageSave, NewFilesAreNotAskedAbout)
{
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.ending);
        Answerer no(false);
        EXPECT_TRUE(f.save(image, folder.File(L"new." + Wide(f.ending)), true));
        EXPECT_TRUE(no.asked.empty());
    }
}

// With prompt off, a read-only target is still replaced without a question. The result must start
// with the PNG signature and no longer carry the read-only attribute.
TEST_F(ImageSave, ReadOnlyFileIsReplacedWithoutAskingWhenThePromptIsOff)
{
    const std::wstring name = folder.File(L"locked.png");
    WriteAll(name, kOld);
    ASSERT_TRUE(SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_READONLY));
    Answerer no(false);
    EXPECT_TRUE(image.SaveToFile_PNG(name, false));
    EXPECT_TRUE(no.asked.empty());
    const std::vector<uint8_t> png = ReadAll(name);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
    EXPECT_EQ(GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// An empty image or an empty name fails before any question, although the answerer would say yes
// and the target exists. The stream savers also refuse an empty image.
TEST_F(ImageSave, NothingToSaveOrNoNameFailsWithoutAsking)
{
    Answerer yes(true);
    cAlphaImage empty;
    const std::wstring name = folder.File(L"existing.tga");
    WriteAll(name, kOld);
    for (const FormatCase& f : kFormats) {
        SCOPED_TRACE(f.ending);
        EXPECT_FALSE(f.save(empty, name, true));
        EXPECT_FALSE(f.save(image, std::wstring(), true));
    }
    EXPECT_TRUE(yes.asked.empty());
    EXPECT_EQ(ReadAll(name), kOld);

    // The vector starts non-empty, but only the return values are checked here.
    std::vector<uint8_t> out = {1};
    EXPECT_FALSE(empty.SaveToStream_Bitmap(out));
    EXPECT_FALSE(empty.SaveToStream_PNG(out));
    EXPECT_FALSE(empty.SaveToStream_JPG(out));
    EXPECT_FALSE(empty.SaveToStream_GIF(out));
    EXPECT_FALSE(empty.SaveToStream_TGA(out));
}

// Stream saves take no file name, so they never reach the prompt, even with an answerer installed.
TEST_F(ImageSave, StreamsNeverAsk)
{
    Answerer no(false);
    std::vector<uint8_t> gif, tga, bmp;
    EXPECT_TRUE(image.SaveToStream_GIF(gif, true, 128, true));
    EXPECT_TRUE(image.SaveToStream_TGA(tga, true, true, false, true));
    EXPECT_TRUE(image.SaveToStream_Bitmap(bmp));
    EXPECT_TRUE(no.asked.empty());
    EXPECT_EQ(0, std::memcmp(gif.data(), "GIF89a", 6));
    // The Targa footer ends with this 18-byte signature, including its terminating NUL, so it is
    // compared at the very end of the stream.
    EXPECT_EQ(0, std::memcmp(&tga[tga.size() - 18], "TRUEVISION-XFILE.", 18));
    // This is 54 header bytes plus 10 rows of 12 pixels at 3 bytes each. A row is 36 bytes,
    // already a multiple of four, so no row padding is added.
    EXPECT_EQ(bmp.size(), 54u + 36u * 10u);
}

// With GDI+ off, the library's own writer is used. Trace: quality 0 and -5 fail and keep the old
// file, 50 gives a first luminance entry of 16, and 300 is clamped to 255, which gives 1 as at
// quality 100.
TEST_F(ImageSave, JpegFallsBackToTheOwnWriterWithTheQualityClamped)
{
    image.SetGDIplusEnabled(false);
    const std::wstring name = folder.File(L"photo.jpg");
    struct Case {
        int quality;
        bool saved;
        uint8_t firstEntry;  // of the luminance table
    };
    // 0 cannot scale the tables; above 255 is clamped to 255, which acts as 100.
    for (const Case c : {Case{0, false, 0}, Case{-5, false, 0}, Case{50, true, 16}, Case{300, true, 1}}) {
        SCOPED_TRACE(c.quality);
        WriteAll(name, kOld);
        EXPECT_EQ(image.SaveToFile_JPG(name, c.quality, 0, false), c.saved);
        const std::vector<uint8_t> jpg = ReadAll(name);
        if (!c.saved) {
            EXPECT_EQ(jpg, kOld);
            continue;
        }
        // SOI, APP0 (18 bytes), then the first DQT: FF DB 00 43 00 and the table.
        ASSERT_GT(jpg.size(), 30u);
        // SOI fills bytes 0-1 and APP0 bytes 2-19, so the DQT marker sits at 20-21. Its length is
        // at 22-23, the table id at 24 and the first entry at 25.
        EXPECT_EQ(jpg[20], 0xFF);
        EXPECT_EQ(jpg[21], 0xDB);
        EXPECT_EQ(jpg[25], c.firstEntry);
    }
    // After four saves, failed or not, only the target file remains.
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"photo.jpg"});

    std::vector<uint8_t> out;
    EXPECT_FALSE(image.SaveToStream_JPG(out));  // GDI+ is the only encoder for a byte array
}

// Skipped where GDI+ is not enabled. Here quality 0 must succeed for both file and stream, and the
// file must begin with the SOI marker FF D8.
TEST_F(ImageSave, JpegGoesThroughGDIplusWhenItIsThere)
{
    if (!image.isGDIplusEnabled())
        GTEST_SKIP() << "GDI+ is not available";
    // GDI+ limits the quality itself, so quality 0 succeeds only there, never in the own writer.
    const std::wstring name = folder.File(L"gdiplus.jpg");
    EXPECT_TRUE(image.SaveToFile_JPG(name, 0, 0, false));
    const std::vector<uint8_t> jpg = ReadAll(name);
    ASSERT_GE(jpg.size(), 2u);
    EXPECT_EQ(jpg[0], 0xFF);
    EXPECT_EQ(jpg[1], 0xD8);
    std::vector<uint8_t> out;
    EXPECT_TRUE(image.SaveToStream_JPG(out, 0));
}

// GDI+ stays off for the whole test, so once zlib is also disallowed no PNG encoder is left. Both
// the file save and the stream save fail, the old file is untouched, and no extra file appears.
TEST_F(ImageSave, PngNeedsGDIplusOrZlib)
{
    const std::wstring name = folder.File(L"p.png");
    image.SetGDIplusEnabled(false);
    WriteAll(name, kOld);
    EXPECT_TRUE(image.SaveToFile_PNG(name, false));  // the own writer, with zlib
    EXPECT_EQ(0, std::memcmp(ReadAll(name).data(), "\x89PNG", 4));

    image.SetZlibAllowed(false);
    WriteAll(name, kOld);
    EXPECT_FALSE(image.SaveToFile_PNG(name, false));
    EXPECT_EQ(ReadAll(name), kOld);
    std::vector<uint8_t> out = {1, 2};
    EXPECT_FALSE(image.SaveToStream_PNG(out));
    EXPECT_EQ(folder.Files(), std::vector<std::wstring>{L"p.png"});
}

// PngPropertyGet returns a std::any whose type depends on the id: an int32_t for 4096, a wide
// string for 1, and a SYSTEMTIME for 2048.
TEST_F(ImageSave, PngPropertiesReachTheFileUntilDropped)
{
    // Before any property: the defaults.
    EXPECT_EQ(std::any_cast<int32_t>(image.PngPropertyGet(4096)), -1);
    EXPECT_EQ(std::any_cast<std::wstring>(image.PngPropertyGet(1)), L"");
    const SYSTEMTIME zero = std::any_cast<SYSTEMTIME>(image.PngPropertyGet(2048));
    EXPECT_EQ(zero.wYear, 1899);
    EXPECT_EQ(zero.wMonth, 12);
    EXPECT_EQ(zero.wDay, 30);
    EXPECT_EQ(zero.wHour + zero.wMinute + zero.wSecond, 0);
    // Calling PngPropertySet with no value removes the property, and with nothing set yet it
    // reports false.
    EXPECT_FALSE(image.PngPropertySet(1));  // nothing to remove

    ASSERT_TRUE(image.PngPropertySet(1, std::wstring(L"Harbour at dusk")));
    EXPECT_EQ(std::any_cast<std::wstring>(image.PngPropertyGet(1)), L"Harbour at dusk");
    const std::wstring name = folder.File(L"titled.png");
    ASSERT_TRUE(image.SaveToFile_PNG(name, false));
    const std::vector<uint8_t> png = ReadAll(name);
    const std::string text(png.begin(), png.end());
    // The length 25 is needed because the literal holds a NUL between keyword and text (9 + 1 + 15
    // bytes). Without it the string would end after "tEXtTitle".
    EXPECT_NE(text.find(std::string("tEXtTitle\0Harbour at dusk", 25)), std::string::npos);
    std::vector<uint8_t> stream;
    ASSERT_TRUE(image.SaveToStream_PNG(stream));
    // Saving to a file and saving to a stream with the same properties must give identical bytes.
    EXPECT_EQ(stream, png);

    // Removing the value, then dropping every property.
    EXPECT_TRUE(image.PngPropertySet(1));
    EXPECT_EQ(std::any_cast<std::wstring>(image.PngPropertyGet(1)), L"");
    ASSERT_TRUE(image.PngPropertySet(1, std::wstring(L"again")));
    // The id -1 drops every property at once. Id 1 then reads as its empty default, and the next
    // save writes no title chunk.
    EXPECT_TRUE(image.PngPropertySet(-1));
    EXPECT_EQ(std::any_cast<std::wstring>(image.PngPropertyGet(1)), L"");
    ASSERT_TRUE(image.SaveToFile_PNG(name, false));
    const std::vector<uint8_t> plain = ReadAll(name);
    EXPECT_EQ(std::string(plain.begin(), plain.end()).find("tEXtTitle"), std::string::npos);
}
