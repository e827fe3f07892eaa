/*
 * Tests the font helpers: pixel heights from logical-font heights, the default font handles and
 * their kind check, and the conversion of a LOGFONTA or a system font into a StdFont. Expected
 * values come from the platform's own non-client metrics, so the tests hold under any system font
 * setting.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/CompDefaultPrefs.h"
#include "common/DefPrefsHandles.h"
#include "common/NumberedError.h"
#include "common/UserSettings.h"

namespace {

// Pixels are lfHeight x dpi / 72 with the sign kept: -12 at 96 gives -16, and an exact half such
// as 12.5 goes to the even neighbour.
TEST(DefPrefsHandles, HeightRoundsHalvesToEvenAndKeepsTheSign)
{
    struct Case {
        LONG lfHeight;
        int dpi;
        int pixels;
    };
    const Case cases[] = {
        {-12, 96, -16}, {12, 96, 16},  {0, 96, 0},     {-9, 100, -12},  // -12.5 -> -12
        {9, 100, 12},   {9, 108, 14},  {-9, 108, -14}, {-11, 96, -15},  // 13.5 -> 14, -14.67 -> -15
        {-8, 120, -13}, {1, 36, 0},    {3, 36, 2},                       // 0.5 -> 0, 1.5 -> 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontHeightInPixels(c.lfHeight, c.dpi), c.pixels) << c.lfHeight << " at " << c.dpi;
}

TEST(DefPrefsHandles, FontsAreCreatedOnceAndKindsAreChecked)
{
    const HFONT menu = GetDefaultFontHandle(kFontMenu);
    EXPECT_NE(menu, nullptr);
    // A second request returns the same handle rather than a new font.
    EXPECT_EQ(GetDefaultFontHandle(kFontMenu), menu);

    LOGFONTW created{};
    ASSERT_NE(GetObjectW(menu, sizeof created, &created), 0);
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));
    EXPECT_EQ(created.lfHeight, metrics.lfMenuFont.lfHeight);

    // Kinds outside the valid range raise NumberedError 9, while GetHeightInPixel below answers 0
    // for kind 7 instead of raising.
    for (int kind : {0, 7, -1}) {
        try {
            GetDefaultFontHandle(kind);
            ADD_FAILURE() << "kind " << kind << " accepted";
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.Number(), 9);
        }
    }

    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    EXPECT_EQ(DefaultPrefs().GetHeightInPixel(7, screen), 0);
    EXPECT_EQ(DefaultPrefs().GetHeightInPixel(kFontMenu, screen),
              FontHeightInPixels(metrics.lfMenuFont.lfHeight, dpi));
    EXPECT_GE(GetDefaultFontHeight(kFontMenu, screen), 0);
    ReleaseDC(nullptr, screen);
}

TEST(UserSettings, FontDescriptionBecomesAFontObject)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The sizes below assume 96 dots per inch: a height of -12 gives 12 x 72 / 96 = 9 points.
    if (GetDeviceCaps(dc, LOGPIXELSY) != 96) {
        DeleteDC(dc);
        GTEST_SKIP() << "needs a 96 dpi context";
    }
    LOGFONTA lf{};
    lf.lfHeight = -12;
    lf.lfWeight = 400;
    lf.lfCharSet = 2;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Tahoma");

    StdFont font;
    LogFontToStdFont(dc, lf, font);
    EXPECT_EQ(font.Name, L"Tahoma");
    EXPECT_DOUBLE_EQ(font.Size, 9.0);
    EXPECT_FALSE(font.Bold);
    EXPECT_TRUE(font.Italic);
    EXPECT_FALSE(font.Underline);
    EXPECT_FALSE(font.Strikethrough);
    EXPECT_EQ(font.Charset, 2);

    // Weight 401 is the first above normal and already counts as bold.
    lf.lfWeight = 401;
    lf.lfHeight = 11;  // a positive height is taken as the size itself
    lf.lfUnderline = 1;
    lf.lfStrikeOut = 1;
    LogFontToStdFont(dc, lf, font);
    EXPECT_TRUE(font.Bold);
    EXPECT_DOUBLE_EQ(font.Size, 11.0);
    EXPECT_TRUE(font.Underline);
    EXPECT_TRUE(font.Strikethrough);
    DeleteDC(dc);
}

TEST(UserSettings, SystemFontOfEachKind)
{
    HDC dc = CreateCompatibleDC(nullptr);
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 0, &metrics, 0));

    const auto menu = GetSystemFont(dc, kFontMenu);
    ASSERT_TRUE(menu.has_value());
    // The face name is widened character by character from the ANSI metrics.
    EXPECT_EQ(menu->Name, std::wstring(metrics.lfMenuFont.lfFaceName,
                                       metrics.lfMenuFont.lfFaceName + std::strlen(metrics.lfMenuFont.lfFaceName)));
    EXPECT_GT(menu->Size, 0.0);
    for (int kind = 1; kind <= 6; ++kind)
        EXPECT_TRUE(GetSystemFont(dc, kind).has_value()) << kind;
    EXPECT_FALSE(GetSystemFont(dc, 7).has_value());
    EXPECT_FALSE(GetSystemFont(dc, 0).has_value());
    DeleteDC(dc);
}

} // namespace
