// Calling library exports: zlib through cCDECL, ordinals, result kinds, last error, the numbered
// errors and callback entry points.
#include "common/NumberedError.h"
#include "imaging/core/cCDECL.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Nine ASCII digits; crc32 over them, starting from 0, gives 0xCBF43926, the well-known CRC-32
// check value the tests expect.
const char kCheck[] = "123456789";

// Weights b by 2 and p by 100, so a lost or reordered first, second or last argument changes the
// sum.
intptr_t SumOf16(intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e, intptr_t f, intptr_t g,
                 intptr_t h, intptr_t i, intptr_t j, intptr_t k, intptr_t l, intptr_t m, intptr_t n,
                 intptr_t o, intptr_t p)
{
    return a + 2 * b + c + d + e + f + g + h + i + j + k + l + m + n + o + 100 * p;
}
int64_t Wide64() { return 0x123456789ABCDEF0LL; }
// Each result width keeps a different part of this value: the low byte is 0xFF, the low 16 bits
// are 0xA5FF (negative as SHORT), and only the full value is 0x1A5FF.
intptr_t Bits() { return 0x1A5FF; }
float Quarter() { return 0.25f; }
double Third() { return 1.0 / 3.0; }
// Leaves a known thread last error behind, so the test can check that cCDECL reads it after the
// call.
int SetsError(int code)
{
    SetLastError(static_cast<DWORD>(code));
    return 1;
}

// Turns any function pointer into the integer address that CallPointer and CallbackCdecl take.
intptr_t Addr(auto fn) { return reinterpret_cast<intptr_t>(fn); }

// The numbered error a call raises, or 0.
template <class F>
int32_t ErrorOf(F&& call, std::wstring* source = nullptr, std::wstring* text = nullptr)
{
    // Only NumberedError is caught; any other exception leaves the test through this helper.
    try {
        call();
    } catch (const NumberedError& e) {
        if (source)
            *source = e.Source();
        if (text)
            *text = e.Description();
        return e.Number();
    }
    return 0;
}

// Loads zlib and takes crc32's address by name. It then asks for ordinals 1 to 999 until one
// yields the same address, and returns 0 if none does.
int CrcOrdinal()
{
    HMODULE zlib = LoadLibraryW(L"zlib1.dll");
    FARPROC crc = GetProcAddress(zlib, "crc32");
    int found = 0;
    for (int ord = 1; ord < 1000 && !found; ++ord)
        if (GetProcAddress(zlib, MAKEINTRESOURCEA(ord)) == crc)
            found = ord;
    FreeLibrary(zlib);
    return found;
}

} // namespace

TEST(cCDECL, Crc32OfTheCheckString)
{
    cCDECL z;
    // Return kind 2 yields VT_I4, so the unsigned CRC comes back in lVal and is cast back to
    // compare.
    VARIANT v = z.CallFunc("zlib1.dll", 2, "crc32", 0, kCheck, 9);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(static_cast<uint32_t>(v.lVal), 0xCBF43926u);
    // Held library and bound export are reused; the name compares without case.
    v = z.CallFunc("ZLIB1.DLL", 2, "crc32", 0, kCheck, 4);
    EXPECT_EQ(static_cast<uint32_t>(v.lVal), 0x9BE3E0A3u);  // "1234"
    EXPECT_EQ(z.LastError(), 0);
}

TEST(cCDECL, CompressAndUncompressRoundTrip)
{
    // Two thousand equal bytes plus a short tail compress far below their size, which the length
    // check relies on.
    std::string text(2000, 'v');
    text += "elmora";
    std::vector<uint8_t> packed(4096);
    // zlib's length arguments are in-out: capacity on entry, bytes written on return; uint32_t
    // matches zlib's uLong, which is 32 bits on Windows.
    uint32_t packedLen = static_cast<uint32_t>(packed.size());
    cCDECL z;
    VARIANT rc = z.CallFunc("zlib1.dll", 2, "compress2", packed.data(), &packedLen, text.data(),
                            text.size(), 9);
    ASSERT_EQ(rc.lVal, 0);
    ASSERT_LT(packedLen, text.size());
    std::vector<char> back(text.size() + 10);
    uint32_t backLen = static_cast<uint32_t>(back.size());
    rc = z.CallFunc("zlib1.dll", 2, "uncompress", back.data(), &backLen, packed.data(), packedLen);
    ASSERT_EQ(rc.lVal, 0);
    EXPECT_EQ(std::string(back.data(), backLen), text);
    packed[3] ^= 0xFF;  // a damaged stream is reported, not trusted
    // Reset to the buffer's capacity, since the previous uncompress overwrote it with the output
    // length.
    backLen = static_cast<uint32_t>(back.size());
    rc = z.CallFunc("zlib1.dll", 2, "uncompress", back.data(), &backLen, packed.data(), packedLen);
    // Any nonzero zlib status counts; the damaged input comes back as a return value, not as a
    // numbered error.
    EXPECT_NE(rc.lVal, 0);
}

TEST(cCDECL, OrdinalsAreReadAfterTheHash)
{
    const int ordinal = CrcOrdinal();
    ASSERT_GT(ordinal, 0);
    cCDECL z;
    // "#" followed by a decimal number selects the export by ordinal, so this reaches crc32 and
    // gives the same check value.
    VARIANT v = z.CallFunc("zlib1.dll", 2, "#" + std::to_string(ordinal), 0, kCheck, 9);
    EXPECT_EQ(static_cast<uint32_t>(v.lVal), 0xCBF43926u);
    // Without the hash it is a name, and zlib has no export of that name.
    EXPECT_EQ(ErrorOf([&] { z.CallFunc("zlib1.dll", 2, std::to_string(ordinal)); }),
              static_cast<int32_t>(0x80040001));
    // A hash followed by non-digits also ends in 0x80040001, Function not found.
    EXPECT_EQ(ErrorOf([&] { z.CallFunc("zlib1.dll", 2, "#x1"); }), static_cast<int32_t>(0x80040001));
}

TEST(cCDECL, ResultKinds)
{
    cCDECL z;
    // Kinds 0 to 6 map to byte, short, long, currency, float, double and no result; each is paired
    // with a function whose native return fits it.
    struct Case { int type; intptr_t fn; VARTYPE vt; } cases[] = {
        {0, Addr(&Bits), VT_UI1}, {1, Addr(&Bits), VT_I2}, {2, Addr(&Bits), VT_I4},
        {3, Addr(&Wide64), VT_CY}, {4, Addr(&Quarter), VT_R4}, {5, Addr(&Third), VT_R8},
        {6, Addr(&Bits), VT_EMPTY}};
    for (auto& c : cases) {
        VARIANT v = z.CallPointer(c.type, c.fn);
        EXPECT_EQ(v.vt, c.vt) << c.type;
        switch (c.type) {
        case 0: EXPECT_EQ(v.bVal, 0xFF); break;
        case 1: EXPECT_EQ(v.iVal, static_cast<SHORT>(0xA5FF)); break;
        case 2: EXPECT_EQ(v.lVal, 0x1A5FF); break;
        // Currency holds the 64-bit return unscaled in its int64 field.
        case 3: EXPECT_EQ(v.cyVal.int64, 0x123456789ABCDEF0LL); break;
        case 4: EXPECT_EQ(v.fltVal, 0.25f); break;
        case 5: EXPECT_EQ(v.dblVal, 1.0 / 3.0); break;
        }
    }
}

TEST(cCDECL, SixteenArgumentsArriveInOrder)
{
    cCDECL z;
    // Sixteen arguments are accepted; with a = 1, b = 2 and p = 3 the sum is 1 + 4 + 300 = 305,
    // which shows the first, second and last arrived in place.
    VARIANT v = z.CallPointer(2, Addr(&SumOf16), 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
    EXPECT_EQ(v.lVal, 1 + 4 + 300);
    std::wstring source, text;
    // A seventeenth argument is refused with CallPointer's number 0x80040003, where CallFunc uses
    // 0x80040002.
    EXPECT_EQ(ErrorOf([&] { z.CallPointer(2, Addr(&SumOf16), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17); },
                      &source, &text),
              static_cast<int32_t>(0x80040003));
    EXPECT_EQ(source, L"cCDECL.CallPointer");
    EXPECT_EQ(text, L"Too many parameters");
}

TEST(cCDECL, LastErrorIsReadAfterEachCall)
{
    cCDECL z;
    z.CallPointer(2, Addr(&SetsError), 1234);
    EXPECT_EQ(z.LastError(), 1234);
    SetLastError(99);
    z.CallPointer(2, Addr(&Bits));
    EXPECT_EQ(z.LastError(), 0);  // cleared before the call
}

TEST(cCDECL, NumberedErrors)
{
    cCDECL z;
    // CallbackCdecl refuses a parameter count of 61 and index values of 0 and 61. A CallbackObj
    // index of 0 is refused, and so is an empty handler.
    struct Case {
        const char* name;
        std::function<void()> call;
        uint32_t number;
        const wchar_t* source;
        const wchar_t* text;
    } cases[] = {
        {"load", [&] { z.CallFunc("no_such_velmora.dll", 2, "crc32"); }, 0x80040000, L"cCDECL.CallFunc", L"DLL failed load"},
        {"export", [&] { z.CallFunc("zlib1.dll", 2, "nothing_here"); }, 0x80040001, L"cCDECL.CallFunc", L"Function not found"},
        {"count", [&] { z.CallFunc("zlib1.dll", 2, "crc32", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17); },
         0x80040002, L"cCDECL.CallFunc", L"Too many parameters"},
        {"type", [&] { z.CallFunc("zlib1.dll", 7, "crc32", 0, kCheck, 9); }, 0x80040004, L"cCDECL.CallCommon", L"Unknown return type"},
        {"cdecl index 0", [&] { z.CallbackCdecl(Addr(&Bits), 0, 0); }, 0x80040005, L"cCDECL.CallbackCdecl", L"Invalid parameter"},
        {"cdecl index 61", [&] { z.CallbackCdecl(Addr(&Bits), 0, 61); }, 0x80040005, L"cCDECL.CallbackCdecl", L"Invalid parameter"},
        {"cdecl params 61", [&] { z.CallbackCdecl(Addr(&Bits), 61, 1); }, 0x80040005, L"cCDECL.CallbackCdecl", L"Invalid parameter"},
        {"obj index", [&] { z.CallbackObj([](const intptr_t*, int, int32_t*) {}, 1, false, 0); }, 0x80040006,
         L"cCDECL.CallbackObj", L"Invalid parameter"},
        {"obj empty", [&] { z.CallbackObj(nullptr, 1); }, 0x80040007, L"cCDECL.CallbackObj", L"Ordinal not found"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring source, text;
        // ErrorOf returns 0 when nothing is thrown, so a call that wrongly succeeds fails on the
        // number.
        EXPECT_EQ(static_cast<uint32_t>(ErrorOf(c.call, &source, &text)), c.number);
        EXPECT_EQ(source, c.source);
        EXPECT_EQ(text, c.text);
    }
    // The failed load kept the held library and its export; 6 takes no result.
    VARIANT v = z.CallFunc("zlib1.dll", 6, "crc32", 0, kCheck, 9);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // A count of 60 and an index of 60 are accepted, so both limits are inclusive.
    EXPECT_NO_THROW(z.CallbackCdecl(Addr(&Bits), 60, 60));
}

TEST(cCDECL, CallPointerUnbindsTheExportName)
{
    cCDECL z;
    z.CallFunc("zlib1.dll", 2, "crc32", 0, kCheck, 9);
    z.CallPointer(2, Addr(&Bits));
    // Same export name again: it must reach crc32, not the pointer called last.
    VARIANT v = z.CallFunc("zlib1.dll", 2, "crc32", 0, kCheck, 9);
    // Had the binding kept the Bits address, lVal would be 0x1A5FF instead of the check value.
    EXPECT_EQ(static_cast<uint32_t>(v.lVal), 0xCBF43926u);
}

TEST(cCDECL, HeldLibraryChangesWithTheName)
{
    // (Wine keeps a freed DLL mapped once user32 is loaded, so the release itself cannot be
    // watched here; the switch of library is.)
    cCDECL z;
    z.CallFunc("zlib1.dll", 2, "crc32", 0, kCheck, 9);
    // A function with no arguments is called with none, and its DWORD result fits the VT_I4.
    VARIANT pid = z.CallFunc("kernel32.dll", 2, "GetCurrentProcessId");
    EXPECT_EQ(static_cast<DWORD>(pid.lVal), GetCurrentProcessId());
    // crc32 is not a kernel32 export: the held library really changed.
    EXPECT_EQ(ErrorOf([&] { z.CallFunc("KERNEL32.dll", 2, "crc32"); }), static_cast<int32_t>(0x80040001));
    // Returning to zlib loads it again and binds crc32 by name once more.
    VARIANT v = z.CallFunc("zlib1.dll", 2, "crc32", 0, kCheck, 9);
    EXPECT_EQ(static_cast<uint32_t>(v.lVal), 0xCBF43926u);
}

TEST(cCDECL, CallbackObjForwardsArgumentsAndResult)
{
    cCDECL z;
    std::vector<intptr_t> seen;
    // The entry point takes two cdecl arguments. Each call passes the handler the arguments as an
    // array with their count, and the int32 the handler writes becomes the return value.
    intptr_t entry = z.CallbackObj(
        [&](const intptr_t* args, int n, int32_t* result) {
            seen.assign(args, args + n);
            *result = static_cast<int32_t>(args[0] * 10 + args[1]);
        },
        2, false, 5);
    ASSERT_NE(entry, 0);
    auto fn = reinterpret_cast<intptr_t (*)(intptr_t, intptr_t)>(entry);
    // 4 * 10 + 2 = 42, so both the argument order and the return path hold.
    EXPECT_EQ(fn(4, 2), 42);
    EXPECT_EQ(seen, (std::vector<intptr_t>{4, 2}));
    // The entry point also works through the object's own call path.
    EXPECT_EQ(z.CallPointer(2, entry, 7, 1).lVal, 71);
    // With a parameter count of 0, CallbackCdecl returned the address it was given.
    EXPECT_EQ(z.CallbackCdecl(Addr(&Bits), 0, 3), Addr(&Bits));
}
