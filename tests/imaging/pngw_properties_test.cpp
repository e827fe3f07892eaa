// The PNG writer's properties: keyword and text cleaning, custom keyword slots, time, background
// and filter values, and the tEXt, zTXt and tIME chunks they become.
#include "ImageTestSupport.h"

using namespace imagingtest;

namespace {

// The pointer form of any_cast yields nullptr on a type mismatch instead of throwing, so a wrong
// type records one failure and the test carries on with an empty text.
std::wstring Text(const std::any& v)
{
    const std::wstring* t = std::any_cast<std::wstring>(&v);
    EXPECT_NE(t, nullptr) << "not a text";
    return t ? *t : L"";
}

// Each test starts from a 2 by 1 opaque image of two colours and a default-constructed writer.
class PngProperties : public ::testing::Test {
protected:
    void SetUp() override { Fill(image, 2, 1, {{1, 2, 3, 255}, {4, 5, 6, 255}}, cAlphaImage::alphaOpaque); }
    // The text chunks (tEXt and zTXt) of a save, in file order.
    std::vector<Chunk> TextChunks()
    {
        // Saves the writer anew on each call, so the result reflects every set and remove made so
        // far; chunks keep file order.
        std::vector<Chunk> out;
        for (Chunk& c : Chunks(SaveToBytes(writer, image)))
            if (c.type == "tEXt" || c.type == "zTXt")
                out.push_back(std::move(c));
        return out;
    }
    // Reads up to the first 0 byte, the separator that ends a tEXt or zTXt keyword.
    static std::string Keyword(const Chunk& c) { return reinterpret_cast<const char*>(c.data.data()); }
    static std::string TextOf(const Chunk& c)
    {
        // Skips the keyword and its 0 byte: for "Comment" that is 7 + 1 = 8, the 8 in the size
        // check below; on zTXt the rest would be compressed, so only tEXt is read this way.
        size_t k = Keyword(c).size() + 1;
        return std::string(c.data.begin() + k, c.data.end());
    }
    cAlphaImage image;
    cPNGwriter writer;
};

// Accepted keywords are trimmed, space runs collapse, no-break spaces count as spaces and length
// is cut to 79 bytes; control characters, characters with no one-byte ANSI form and empty or
// all-space keywords are refused.
TEST_F(PngProperties, KeywordsAreCleanedToValidPngKeywords)
{
    struct Case {
        std::wstring given;
        bool accepted;
        std::string written;
    } cases[] = {
        {L"My  Key ", true, "My Key"},
        {L"   lead", true, "lead"},
        {L"a    b    c", true, "a b c"},
        {L"A\u00A0\u00A0B", true, "A B"},         // no-break spaces become one space
        {L"\u00A0edge\u00A0", true, "edge"},       // and are trimmed like spaces
        {L"caf\u00E9", true, "caf\xE9"},           // Latin-1 letters stay
        {std::wstring(100, L'k'), true, std::string(79, 'k')},
        {L"tab\there", false, ""},
        {L"del\x7F", false, ""},
        {L"ctl\x9F", false, ""},
        {L"arrow\u2192", false, ""},             // no single byte in the ANSI code page
        {L"", false, ""},
        {L"    ", false, ""},
    };
    for (const Case& c : cases) {
        // A fresh writer per case, so the first tEXt chunk is this keyword's.
        cPNGwriter w;
        EXPECT_EQ(w.PropertySet(cPNGwriter::pngCustom, std::wstring(L"v"), c.given), c.accepted)
            << "keyword of " << c.given.size() << " characters, expected " << c.written;
        if (!c.accepted)
            continue;
        std::vector<uint8_t> png;
        ASSERT_TRUE(w.SaveAsPNG(image, L"", png));
        std::vector<Chunk> chunks = Chunks(png);
        const Chunk* t = Find(chunks, "tEXt");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(Keyword(*t), c.written);
    }
}

// A custom keyword matching a standard one, ignoring case and surrounding spaces, sets that
// standard property, and the chunk carries the standard spelling.
TEST_F(PngProperties, StandardKeywordsGivenAsCustomSetTheStandardProperty)
{
    EXPECT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"T"), L"title"));
    EXPECT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"S"), L"  SOURCE "));
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngTitle)), L"T");
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngSource)), L"S");
    std::vector<Chunk> t = TextChunks();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(Keyword(t[0]), "Title");
    EXPECT_EQ(Keyword(t[1]), "Source");
    // The custom id answers only while some custom text is set; then it reaches the standard ones.
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngCustom, L"Title")), L"");
    EXPECT_FALSE(writer.PropertyRemove(cPNGwriter::pngCustom, L"source"));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"c"), L"Custom"));
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngCustom, L"Title")), L"T");
    EXPECT_TRUE(writer.PropertyRemove(cPNGwriter::pngCustom, L"source"));
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngSource)), L"");
}

// CR LF and lone CR become LF and tabs stay, but any other control character, NUL included,
// empties the whole text; long texts are cut to 32700 bytes.
TEST_F(PngProperties, TextsAreCleaned)
{
    struct Case {
        std::wstring given;
        std::string written;
    } cases[] = {
        {L"a\r\nb", "a\nb"},
        {L"a\rb\r", "a\nb\n"},
        {L"tab\tkept", "tab\tkept"},
        {L"bell\x07", ""},
        {L"nul\0x", ""},
        {std::wstring(40000, L'z'), std::string(32700, 'z')},
    };
    // Built from a plain wide string, the case above stopped at the embedded NUL; giving the
    // length 5 keeps the NUL and the x.
    cases[4].given = std::wstring(L"nul\0x", 5);
    for (const Case& c : cases) {
        cPNGwriter w;
        ASSERT_TRUE(w.PropertySet(cPNGwriter::pngComment, c.given));
        std::vector<uint8_t> png;
        ASSERT_TRUE(w.SaveAsPNG(image, L"", png));
        std::vector<Chunk> chunks = Chunks(png);
        const Chunk* t = Find(chunks, "tEXt");
        ASSERT_NE(t, nullptr) << "a text that cleaning empties still writes its chunk";
        EXPECT_EQ(TextOf(*t), c.written);
        EXPECT_EQ(t->data.size(), 8 + c.written.size()) << "Comment, a 0 byte, the text";
    }
}

// Setting a keyword differing only in case replaces value and spelling, while removal needs the
// exact spelling; a removed slot takes the last slot, so removing first of three leaves third,
// second.
TEST_F(PngProperties, CustomSlotsKeepTheLatestSpellingAndTheirOrder)
{
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"1"), L"Foo"));
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(L"2"), L"FOO"));
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngCustom, L"foo")), L"2");
    std::vector<Chunk> t = TextChunks();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(Keyword(t[0]), "FOO");
    EXPECT_FALSE(writer.PropertyRemove(cPNGwriter::pngCustom, L"foo")) << "removal matches the spelling exactly";
    EXPECT_TRUE(writer.PropertyRemove(cPNGwriter::pngCustom, L"FOO"));
    EXPECT_TRUE(TextChunks().empty());

    for (const wchar_t* k : {L"first", L"second", L"third"})
        ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngCustom, std::wstring(k), k));
    ASSERT_TRUE(writer.PropertyRemove(cPNGwriter::pngCustom, L"first"));
    t = TextChunks();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(Keyword(t[0]), "third") << "the last slot moves into the removed one";
    EXPECT_EQ(Keyword(t[1]), "second");
    EXPECT_EQ(TextOf(t[0]), "third");
}

// Custom texts over 1024 characters become zTXt while the standard Comment stays tEXt even at
// 40000; both keep 32700 characters. With a four-letter keyword the method byte sits at index 5,
// the stream after it.
TEST_F(PngProperties, LongCustomTextsAreCompressed)
{
    struct Case {
        int id;
        size_t length;
        const char* chunk;
        size_t written;
    } cases[] = {
        {cPNGwriter::pngCustom, 1024, "tEXt", 1024},
        {cPNGwriter::pngCustom, 1025, "zTXt", 1025},
        {cPNGwriter::pngCustom, 40000, "zTXt", 32700},
        {cPNGwriter::pngComment, 40000, "tEXt", 32700},
    };
    for (const Case& c : cases) {
        cPNGwriter w;
        std::wstring text;
        for (size_t i = 0; i < c.length; ++i)
            text.push_back(static_cast<wchar_t>(L'a' + i % 26));
        ASSERT_TRUE(w.PropertySet(c.id, text, L"Long"));
        std::vector<uint8_t> png;
        ASSERT_TRUE(w.SaveAsPNG(image, L"", png));
        std::vector<Chunk> chunks = Chunks(png);
        const Chunk* t = Find(chunks, c.chunk);
        ASSERT_NE(t, nullptr) << c.length;
        // Narrowing per character is exact here because the text is all lower-case ASCII.
        std::string expected(text.begin(), text.begin() + c.written);
        if (std::string(c.chunk) == "zTXt") {
            ASSERT_EQ(Keyword(*t), "Long");
            EXPECT_EQ(t->data[5], 0) << "compression method";
            std::vector<uint8_t> stream(t->data.begin() + 6, t->data.end());
            std::vector<uint8_t> inflated = Inflate(stream, c.written);
            EXPECT_EQ(std::string(inflated.begin(), inflated.end()), expected);
        } else {
            EXPECT_EQ(TextOf(*t), expected);
        }
    }
}

// Only dates are accepted: unparsable text and a plain number are refused and leave the stored
// time as it was; an unset time still reads back as a SYSTEMTIME.
TEST_F(PngProperties, TimeIsKeptAsATimeAndWrittenInUniversalTime)
{
    EXPECT_FALSE(writer.PropertySet(cPNGwriter::pngTime, std::wstring(L"not a date")));
    EXPECT_FALSE(writer.PropertySet(cPNGwriter::pngTime, 5)) << "a number is not a date";

    SYSTEMTIME zero = std::any_cast<SYSTEMTIME>(writer.PropertyGet(cPNGwriter::pngTime));
    EXPECT_EQ(zero.wYear, 1899);
    EXPECT_EQ(zero.wMonth, 12);
    EXPECT_EQ(zero.wDay, 30);

    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngTime, std::wstring(L"2024-05-06 07:08:09")));
    SYSTEMTIME got = std::any_cast<SYSTEMTIME>(writer.PropertyGet(cPNGwriter::pngTime));
    EXPECT_EQ(got.wYear, 2024);
    EXPECT_EQ(got.wMonth, 5);
    EXPECT_EQ(got.wDay, 6);
    EXPECT_EQ(got.wHour, 7);
    EXPECT_EQ(got.wMinute, 8);
    EXPECT_EQ(got.wSecond, 9);
    EXPECT_FALSE(writer.PropertySet(cPNGwriter::pngTime, std::wstring(L"garbage")));
    EXPECT_EQ(std::any_cast<SYSTEMTIME>(writer.PropertyGet(cPNGwriter::pngTime)).wYear, 2024)
        << "a refused value changes nothing";

    // The local time now must come out as the universal time now.
    SYSTEMTIME local, before, after;
    GetSystemTime(&before);
    GetLocalTime(&local);
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngTime, local));
    std::vector<Chunk> chunks = Chunks(SaveToBytes(writer, image));
    const Chunk* time = Find(chunks, "tIME");
    GetSystemTime(&after);
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->data.size(), 7u);
    SYSTEMTIME written{};
    // tIME holds a big-endian two-byte year, then month, day, hour, minute and second, seven
    // bytes.
    written.wYear = static_cast<WORD>(time->data[0] << 8 | time->data[1]);
    written.wMonth = time->data[2], written.wDay = time->data[3];
    written.wHour = time->data[4], written.wMinute = time->data[5], written.wSecond = time->data[6];
    // FILETIME counts 100-nanosecond ticks, so dividing by 10000000 gives whole seconds;
    // milliseconds are zeroed as tIME has none.
    auto seconds = [](const SYSTEMTIME& st) {
        FILETIME ft;
        SYSTEMTIME s = st;
        s.wMilliseconds = 0;
        SystemTimeToFileTime(&s, &ft);
        return static_cast<long long>((ULARGE_INTEGER{{ft.dwLowDateTime, ft.dwHighDateTime}}.QuadPart) / 10000000);
    };
    EXPECT_GE(seconds(written), seconds(before) - 1);
    EXPECT_LE(seconds(written), seconds(after) + 1);

    // Removing the time restores the unset value and drops tIME from the file.
    EXPECT_TRUE(writer.PropertyRemove(cPNGwriter::pngTime));
    EXPECT_EQ(std::any_cast<SYSTEMTIME>(writer.PropertyGet(cPNGwriter::pngTime)).wYear, 1899);
    chunks = Chunks(SaveToBytes(writer, image));
    EXPECT_EQ(Find(chunks, "tIME"), nullptr);
}

TEST_F(PngProperties, NumbersAndUnknownIds)
{
    // Unset, the background reads -1 and the filter choice 0; id 3 reads as an empty any, and ids
    // 0, 3, -1 and 16384 cannot be set.
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngBackground)), -1);
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngFilterChoice)), 0);
    EXPECT_FALSE(writer.PropertyGet(3).has_value());
    for (int id : {0, 3, -1, 16384})
        EXPECT_FALSE(writer.PropertySet(id, std::wstring(L"x"))) << id;

    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, -1));
    // A stored -1 reads back as 16777215, 0xFFFFFF, so it differs from the unset -1 that the
    // removal below restores.
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngBackground)), 16777215);
    // Numeric text is parsed; other text and non-number objects are refused.
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngBackground, std::wstring(L"258")));
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngBackground)), 258);
    EXPECT_FALSE(writer.PropertySet(cPNGwriter::pngBackground, std::wstring(L"red")));
    EXPECT_FALSE(writer.PropertySet(cPNGwriter::pngBackground, std::vector<int>{1})) << "an object";
    EXPECT_TRUE(writer.PropertyRemove(cPNGwriter::pngBackground));
    EXPECT_FALSE(writer.PropertyRemove(cPNGwriter::pngBackground)) << "no longer set";
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngBackground)), -1);

    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngFilterChoice, 9));
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngFilterChoice)), 9) << "stored unchecked";
    EXPECT_TRUE(writer.PropertyRemove(cPNGwriter::pngFilterChoice));
    EXPECT_EQ(std::any_cast<int32_t>(writer.PropertyGet(cPNGwriter::pngFilterChoice)), 0);

    // A number given for a text property is stored as its decimal text.
    ASSERT_TRUE(writer.PropertySet(cPNGwriter::pngAuthor, 42));
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngAuthor)), L"42");
    EXPECT_EQ(Text(writer.PropertyGet(cPNGwriter::pngTitle)), L"") << "not set";
}

} // namespace
