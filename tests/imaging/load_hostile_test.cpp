// Every test image, cut short and with bytes changed, through the reader chain (our own readers):
// any answer is fine, a crash or a read outside the bytes is not.
#include <gtest/gtest.h>

#include <random>

#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

std::vector<std::wstring> TestFiles(const std::wstring& folder, const wchar_t* pattern)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    std::wstring dir = std::wstring(VELMORA_TESTDATA) + L"/" + folder;
    HANDLE search = FindFirstFileW((dir + L"/" + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(folder + L"/" + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void Survive(cAlphaImage& image, const Bytes& bytes)
{
    Bytes copy = bytes;
    image.LoadPicture_Stream(copy);
    if (image.Handle()) {
        ASSERT_GT(image.Width(), 0);
        ASSERT_GT(image.Height(), 0);
    }
}

} // namespace

TEST(HostileInput, CutAndChangedTestImagesNeverCrash)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* pattern;
    } sets[] = {{L"tga", L"*.tga"}, {L"ico", L"*.ico"}, {L"ico", L"*.cur"}, {L"gif", L"*.gif"},
                {L"bmp/g", L"*.bmp"}, {L"bmp/q", L"*.bmp"}, {L"bmp/b", L"*.bmp"}};
    std::mt19937 random(20261214);
    int files = 0;
    OwnImage image;
    image.SetZlibAllowed(false);
    for (auto& set : sets) {
        for (const std::wstring& name : TestFiles(set.folder, set.pattern)) {
            Bytes bytes = ReadTestFile(name);
            if (bytes.size() < 32)
                continue;
            ++files;
            SCOPED_TRACE(std::string(name.begin(), name.end()));
            for (size_t cut : {size_t{20}, size_t{26}, size_t{54}, bytes.size() / 3, bytes.size() / 2, bytes.size() - 1})
                if (cut >= 20 && cut < bytes.size())
                    Survive(image, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
            // Changed bytes in the headers, where sizes and offsets live, and anywhere.
            for (int round = 0; round < 24; ++round) {
                Bytes changed = bytes;
                size_t span = round < 16 ? std::min<size_t>(bytes.size(), 64) : bytes.size();
                for (int k = 0; k < 3; ++k)
                    changed[random() % span] = static_cast<uint8_t>(random());
                Survive(image, changed);
            }
        }
    }
    EXPECT_GT(files, 50);
}

TEST(HostileInput, FewBytesClaimingAHugePictureGiveNone)
{
    // A GIF frame of 30000 x 17000 from two bytes of LZW data.
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x68, 0x42, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                 0x2C, 0, 0, 0, 0, 0x30, 0x75, 0x68, 0x42, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
    // A 4-bit run-length bitmap of 60 x 7000000 from 4 bytes of data.
    Bytes bmp = {'B', 'M'};
    Put32(bmp, 0);
    Put32(bmp, 0);
    Put32(bmp, 54 + 64);
    Put32(bmp, 40);
    Put32(bmp, 60);
    Put32(bmp, 7000000);
    Put16(bmp, 1);
    Put16(bmp, 4);
    Put32(bmp, BI_RLE4);
    Put32(bmp, 4);
    for (int i = 0; i < 4; ++i)
        Put32(bmp, 0);
    bmp.resize(bmp.size() + 64, 0);
    Append(bmp, {2, 0x11, 0, 1});
    // A run-length Targa of 65535 x 65535 from a few packets.
    Bytes tga = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0};
    for (int i = 0; i < 8; ++i)
        Append(tga, {0xFF, 1, 2, 3});
    for (Bytes* bytes : {&gif, &bmp, &tga}) {
        OwnImage image;
        EXPECT_FALSE(image.LoadPicture_Stream(*bytes));
        EXPECT_EQ(image.Handle(), nullptr);
    }
}
