// The icons the built switcher carries: its tray shows the digit of its desktop, drawn in black,
// grey and white, and the program keeps its own coloured icon beside them.

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// FreeLibrary releases the module when its UniqueModule goes out of scope.
struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

// The colour pixels of a 32 x 32 icon from the module, top row first, as 0x00RRGGBB.
std::vector<std::uint32_t> IconPixels(HMODULE module, const wchar_t* name)
{
    HICON icon = static_cast<HICON>(LoadImageW(module, name, IMAGE_ICON, 32, 32, 0));
    if (!icon)
        return {};
    ICONINFO info{};
    GetIconInfo(icon, &info);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
    bmi.bmiHeader.biWidth = 32;
    // A negative height asks GetDIBits for a top-down DIB, so row 0 is the icon's top row.
    bmi.bmiHeader.biHeight = -32;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(32 * 32);
    HDC dc = GetDC(nullptr);
    // An icon with no colour bitmap reads no rows and ends up as an empty result.
    const int rows = info.hbmColor ? GetDIBits(dc, info.hbmColor, 0, 32, pixels.data(), &bmi, DIB_RGB_COLORS) : 0;
    ReleaseDC(nullptr, dc);
    // GetIconInfo hands back bitmaps the caller must delete, alongside the icon itself.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    // A partial read also returns empty, so the caller's size check fails.
    if (rows != 32)
        return {};
    // Drops the alpha byte: 0xFF808080 becomes 0x808080.
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

// Also true for an empty vector; callers check the size first.
bool OnlyBlackGreyWhite(const std::vector<std::uint32_t>& pixels)
{
    for (std::uint32_t p : pixels)
        if (p != 0x000000 && p != 0x808080 && p != 0xFFFFFF)
            return false;
    return true;
}

TEST(ProgramIcons, TheSwitcherCarriesFourDigitIconsBesideItsProgramIcon)
{
    const std::wstring exe = testsupport::BinFolder() + L"\\Tarvel.exe";
    // Loaded only as a data file and image resource, so none of the program's code runs.
    UniqueModule module(LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(module) << "Tarvel.exe not found beside the test";

    std::vector<std::vector<std::uint32_t>> digits;
    for (int k = 1; k <= 4; ++k) {
        const std::wstring name = L"DIGIT" + std::to_wstring(k);
        std::vector<std::uint32_t> pixels = IconPixels(module.get(), name.c_str());
        ASSERT_EQ(pixels.size(), 32u * 32u) << "no 32 x 32 icon " << k;
        EXPECT_TRUE(OnlyBlackGreyWhite(pixels)) << "icon " << k << " is not a digit image";
        // Each icon is compared with every earlier one: four icons give six pairs.
        for (size_t j = 0; j < digits.size(); ++j)
            EXPECT_NE(pixels, digits[j]) << "icons " << j + 1 << " and " << k << " are the same image";
        digits.push_back(std::move(pixels));
    }

    const std::vector<std::uint32_t> program = IconPixels(module.get(), L"AAA");
    ASSERT_EQ(program.size(), 32u * 32u);
    // The program icon must hold at least one pixel that is not black, grey or white.
    EXPECT_FALSE(OnlyBlackGreyWhite(program)) << "the program icon lost its colours";
}

}  // namespace
