// Reading the switcher's desktop number the forms runtime's way, halves to even.

#include "common/Rounding.h"
#include "forms/Conversion.h"
#include "switcher/mainW.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each case pairs a command line with what ReadDesktopNumber must return. Only 1 to 4 are taken,
// so "0.5" rounds to 0 and "4.51" rounds to 5, and both are refused, while "4.5" rounds to the
// even 4 and is kept.
struct DeskCase {
    const wchar_t* commandLine;
    int desk; // 0: refused
};

class DesktopNumber : public ::testing::TestWithParam<DeskCase> {};

TEST_P(DesktopNumber, IsReadAsTheRuntimeReadsNumbers)
{
    const DeskCase& c = GetParam();
    EXPECT_EQ(mainW::ReadDesktopNumber(c.commandLine), c.desk) << "command line [" << testing::PrintToString(std::wstring(c.commandLine)) << "]";
}

// Blanks inside a number are skipped, so "1 2" reads as 12 and is refused as too large. "3abc"
// keeps its leading 3. "0.2D1" takes D as an exponent and gives 2. "&H10002" reads as 65538, which
// is too large. The quoted "2" yields nothing, because reading stops at the quote.
INSTANTIATE_TEST_SUITE_P(
    Switcher, DesktopNumber,
    ::testing::Values(DeskCase{L" 2", 2}, DeskCase{L"2", 2}, DeskCase{L"  2  ", 2}, DeskCase{L"\t2\n", 2},
                      DeskCase{L"2.6", 3}, DeskCase{L"2.5", 2}, DeskCase{L"3.5", 4}, DeskCase{L"1.5", 2},
                      DeskCase{L"0.5", 0}, DeskCase{L"4.5", 4}, DeskCase{L"4.51", 0}, DeskCase{L"1 2", 0},
                      DeskCase{L"&H3", 3}, DeskCase{L"&h4", 4}, DeskCase{L"&O2", 2}, DeskCase{L"3abc", 3},
                      DeskCase{L"+1", 1}, DeskCase{L"2e0", 2}, DeskCase{L"0.2D1", 2}, DeskCase{L"", 0},
                      DeskCase{L"0", 0}, DeskCase{L"5", 0}, DeskCase{L"-1", 0}, DeskCase{L"abc", 0},
                      DeskCase{L"99999", 0}, DeskCase{L"1e400", 0}, DeskCase{L"&H10002", 0},
                      DeskCase{L"\"2\"", 0}));

// Each case pairs a text with the double Val must return from its leading number.
struct ValCase {
    const wchar_t* text;
    double value;
};

class ValTable : public ::testing::TestWithParam<ValCase> {};

TEST_P(ValTable, ReadsTheLeadingNumber)
{
    const ValCase& c = GetParam();
    EXPECT_DOUBLE_EQ(Conversion::Val(c.text), c.value) << testing::PrintToString(std::wstring(c.text));
}

// Reading stops at the first character Val cannot use: "1,5" gives 1, "$5" and "--1" give 0,
// "&H1G" gives 1, and "&O8" gives 0 because 8 is not an octal digit. Four hex digits read as a
// signed 16-bit value ("&HFFFF" is -1), five read as positive ("&H10000" is 65536), and eight wrap
// as 32-bit ("&HFFFFFFFF" is -1).
INSTANTIATE_TEST_SUITE_P(
    Conversion, ValTable,
    ::testing::Values(ValCase{L"1 2 3", 123}, ValCase{L" - 4 . 5", -4.5}, ValCase{L"1.2.3", 1.2},
                      ValCase{L".5", 0.5}, ValCase{L"12e2", 1200}, ValCase{L"12E-1", 1.2}, ValCase{L"1d2", 100},
                      ValCase{L"7e", 7}, ValCase{L"7e+", 7}, ValCase{L"1,5", 1}, ValCase{L"$5", 0},
                      ValCase{L"--1", 0}, ValCase{L"&HFF", 255}, ValCase{L"&HFFFF", -1}, ValCase{L"&H8000", -32768},
                      ValCase{L"&H10000", 65536}, ValCase{L"&HFFFFFFFF", -1}, ValCase{L"&H1G", 1},
                      ValCase{L"&O17", 15}, ValCase{L"&O8", 0}, ValCase{L"&", 0}, ValCase{L"&X1", 0},
                      ValCase{L"\r2", 0}));

// Val returns infinity rather than failing, and CInt must refuse infinity and leave its output as
// it was.
TEST(Conversion, ValOfHugeNumbersIsInfiniteAndRefusedByCInt)
{
    EXPECT_TRUE(std::isinf(Conversion::Val(L"1e999")));
    EXPECT_TRUE(std::isinf(Conversion::Val(L"&H123456789")));
    std::int16_t r = 7;
    EXPECT_FALSE(Conversion::CInt(Conversion::Val(L"1e999"), r));
    EXPECT_EQ(r, 7) << "unchanged on refusal";
}

// -32768.5 rounds to the even -32768, which fits in 16 bits, while 32767.5 rounds to the even
// 32768, which does not; CLng has the same limit at 2147483647.
TEST(Conversion, RoundingHalvesGoToTheEvenNeighbour)
{
    const struct {
        double in, out;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
    std::int16_t r = 0;
    EXPECT_TRUE(Conversion::CInt(32767.4, r));
    EXPECT_EQ(r, 32767);
    EXPECT_FALSE(Conversion::CInt(32767.5, r)) << "rounds to 32768";
    EXPECT_TRUE(Conversion::CInt(-32768.5, r)) << "rounds to -32768";
    EXPECT_EQ(r, -32768);
    std::int32_t l = 0;
    EXPECT_TRUE(Conversion::CLng(2147483647.0, l));
    EXPECT_FALSE(Conversion::CLng(2147483647.5, l));
}

// Each expectation equals (screen - 210) / 2 rounded half to even: 1920 gives 855, and 1025 gives
// 407.5, which goes to 408.
TEST(Switcher, ThumbnailSizeFollowsTheScreen)
{
    EXPECT_EQ(mainW::ThumbSizeFor(1920), 855);
    EXPECT_EQ(mainW::ThumbSizeFor(1080), 435);
    EXPECT_EQ(mainW::ThumbSizeFor(1025), 408) << "407.5 goes to the even neighbour";
    EXPECT_EQ(mainW::ThumbSizeFor(1027), 408) << "408.5 goes to the even neighbour";
}

} // namespace
