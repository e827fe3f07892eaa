// cPNGwriter: the properties kept between saves (standard and custom texts, the modification time,
// the background colour, the row filter choice) and the tEXt, zTXt and tIME chunks they become.
#include "imaging/formats/cPNGwriter.h"

#include "common/AnsiText.h"

#include <oleauto.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// Each standard text has a slot from 0 to 9 and the property id 1 << slot, so a slot's flag in
// propertyFlags_ is that same bit.
constexpr int kStandardCount = 10;
// CleanText cuts the text to this many wide characters before it folds line breaks.
constexpr int kMaxTextLength = 32700;
// Keywords are cut to this many wide characters before spaces are trimmed or collapsed.
constexpr int kMaxKeywordLength = 79;
// The test is made on the size of the ANSI text, not on its wide length.
constexpr size_t kCompressAbove = 1024;  // custom texts longer than this go out as zTXt

// The position is the slot. WriteStandardTexts writes slots 0 and 1 (Title, Author) when
// beforeImage is true, and slots 2 to 9 otherwise.
const wchar_t* const kStandardKeywords[kStandardCount] = {
    L"Title", L"Author", L"Description", L"Copyright", L"Creation Time",
    L"Software", L"Disclaimer", L"Warning", L"Source", L"Comment"};

// The slot of a standard text id: the position of its bit.
int StandardSlot(int id)
{
    int slot = 0;
    while (id > 1) {
        id >>= 1;
        ++slot;
    }
    return slot;
}

bool EqualIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    // Passing explicit lengths compares the whole strings, embedded nulls included; TRUE makes the
    // ordinal comparison ignore case.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// The character's code in the ANSI code page, read as a signed 16-bit number: a character that
// takes two bytes there (a lead byte of 128 or more) comes out negative. A character the code page
// cannot hold at all sets `mapped` false and reads as the "?" that replaces it.
int AnsiCode(wchar_t c, bool& mapped)
{
    mapped = true;
    // ASCII goes through unchanged, so control characters keep codes below 32 and CleanText can
    // reject them.
    if (c < 128)
        return c;
    char bytes[4]{};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, &c, 1, bytes, sizeof bytes, nullptr, &usedDefault);
    // usedDefault is set when the code page has no mapping for the character and the default
    // character was written instead.
    if (usedDefault || n <= 0) {
        mapped = false;
        return '?';
    }
    if (n == 1)
        return static_cast<uint8_t>(bytes[0]);
    // A lead byte of 0x82 and a trail byte of 0xA0 give 0x82A0, which as a 16-bit signed value is
    // -32096.
    return static_cast<int16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

// Takes over the BSTR and frees it. The text is copied with SysStringLen's length, so embedded
// nulls survive, and a null BSTR reads as empty text.
std::wstring BstrText(BSTR b)
{
    std::wstring text = b ? std::wstring(b, SysStringLen(b)) : std::wstring();
    SysFreeString(b);
    return text;
}

// Round half to even, refusing values outside the signed 32-bit range.
std::optional<int32_t> RoundToInt32(double v)
{
    // Infinity and NaN are turned away here, because nearbyint would hand them back unchanged.
    if (!std::isfinite(v))
        return std::nullopt;
    double r = std::nearbyint(v);  // the default rounding mode is half to even
    // Both limits are exact in a double. For example, 2147483647.5 rounds half to even to
    // 2147483648 and is refused, while 2.5 gives 2 and 3.5 gives 4.
    if (r < static_cast<double>(std::numeric_limits<int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(r);
}

bool ToVariantTime(const SYSTEMTIME& st, double& date)
{
    // SystemTimeToVariantTime takes a non-const pointer, so it is given a copy; it returns 0 when
    // it fails.
    SYSTEMTIME copy = st;
    return SystemTimeToVariantTime(&copy, &date) != 0;
}

// A whole number held in the value, as its own type; nothing for other types.
std::optional<long long> IntegralValue(const std::any& v)
{
    if (auto p = std::any_cast<int>(&v)) return *p;
    if (auto p = std::any_cast<long>(&v)) return *p;
    if (auto p = std::any_cast<long long>(&v)) return *p;
    if (auto p = std::any_cast<unsigned>(&v)) return *p;
    if (auto p = std::any_cast<unsigned long>(&v)) return *p;
    if (auto p = std::any_cast<short>(&v)) return *p;
    if (auto p = std::any_cast<unsigned short>(&v)) return *p;
    if (auto p = std::any_cast<unsigned char>(&v)) return *p;
    if (auto p = std::any_cast<bool>(&v)) return *p ? -1 : 0;  // True is -1, as everywhere in the system
    // Values above the long long maximum are refused instead of wrapping to negative numbers.
    if (auto p = std::any_cast<unsigned long long>(&v)) {
        if (*p > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(*p);
    }
    return std::nullopt;
}

// Returns the wstring held inside the any, or copies a C string into holder (a null pointer gives
// empty text) and returns holder. The pointer is valid only while both v and holder live. Returns
// null when the value is not text.
const std::wstring* TextValue(const std::any& v, std::wstring& holder)
{
    if (auto p = std::any_cast<std::wstring>(&v)) return p;
    if (auto p = std::any_cast<const wchar_t*>(&v)) {
        holder = *p ? *p : L"";
        return &holder;
    }
    if (auto p = std::any_cast<wchar_t*>(&v)) {
        holder = *p ? *p : L"";
        return &holder;
    }
    return nullptr;
}

// Only double and float count here; whole numbers are left to IntegralValue.
std::optional<double> FloatValue(const std::any& v)
{
    if (auto p = std::any_cast<double>(&v)) return *p;
    if (auto p = std::any_cast<float>(&v)) return *p;
    return std::nullopt;
}

// The value as text; nothing when it has no text form (an object, a type we do not know).
std::optional<std::wstring> ConvertToText(const std::any& v)
{
    // An empty value is stored as empty text, not refused.
    if (!v.has_value())
        return std::wstring();
    std::wstring holder;
    if (const std::wstring* t = TextValue(v, holder))
        return *t;
    // bool is tested before IntegralValue, so it becomes "True" or "False" here, whereas
    // ConvertToInt32 gives -1 or 0.
    if (auto p = std::any_cast<bool>(&v))
        return std::wstring(*p ? L"True" : L"False");
    if (auto n = IntegralValue(v))
        return std::to_wstring(*n);
    if (auto d = FloatValue(v)) {
        BSTR b = nullptr;
        // The user's locale sets the decimal separator and the digit grouping of the text.
        if (FAILED(VarBstrFromR8(*d, LOCALE_USER_DEFAULT, 0, &b)))
            return std::nullopt;
        return BstrText(b);
    }
    if (auto st = std::any_cast<SYSTEMTIME>(&v)) {
        double date = 0;
        BSTR b = nullptr;
        // A time becomes an OLE date first, then that date's text in the user's locale.
        if (!ToVariantTime(*st, date) || FAILED(VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, &b)))
            return std::nullopt;
        return BstrText(b);
    }
    return std::nullopt;
}

std::optional<int32_t> ConvertToInt32(const std::any& v)
{
    // An empty value reads as 0.
    if (!v.has_value())
        return 0;
    if (auto n = IntegralValue(v)) {
        if (*n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        return static_cast<int32_t>(*n);
    }
    // Floating values are rounded half to even and must fit in 32 bits.
    if (auto d = FloatValue(v))
        return RoundToInt32(*d);
    std::wstring holder;
    if (const std::wstring* t = TextValue(v, holder)) {
        LONG out = 0;
        std::wstring copy = *t;  // the OLE conversions take a non-const text
        // The text is read in the user's locale; text that is not a number, or that overflows,
        // gives nothing.
        if (FAILED(VarI4FromStr(copy.data(), LOCALE_USER_DEFAULT, 0, &out)))
            return std::nullopt;
        return static_cast<int32_t>(out);
    }
    // A time becomes its OLE date number of days, rounded; noon on 31 December 1899 is 1.5, which
    // becomes 2.
    if (auto st = std::any_cast<SYSTEMTIME>(&v)) {
        double date = 0;
        if (!ToVariantTime(*st, date))
            return std::nullopt;
        return RoundToInt32(date);
    }
    return std::nullopt;
}

// A time value, or a text that reads as a date in the user's locale; nothing otherwise.
std::optional<SYSTEMTIME> ConvertToDate(const std::any& v)
{
    double date = 0;
    if (auto st = std::any_cast<SYSTEMTIME>(&v)) {
        if (!ToVariantTime(*st, date))
            return std::nullopt;
    } else {
        std::wstring holder;
        const std::wstring* t = TextValue(v, holder);
        // Empty text is refused rather than read as a zero date.
        if (!t || t->empty())
            return std::nullopt;
        std::wstring copy = *t;
        if (FAILED(VarDateFromStr(copy.data(), LOCALE_USER_DEFAULT, 0, &date)))
            return std::nullopt;
    }
    SYSTEMTIME out{};
    // Both forms end as an OLE date and are turned back into a SYSTEMTIME, so the stored value is
    // the normalised result of that round trip.
    if (!VariantTimeToSystemTime(date, &out))
        return std::nullopt;
    return out;
}

// A tEXt chunk buffer: the type, the keyword, a 0 byte, the text.
std::vector<uint8_t> TextChunk(const std::string& keyword, const std::string& text)
{
    // The first four bytes are the chunk type, the same layout that WriteImageData builds for
    // IDAT.
    std::vector<uint8_t> buffer = {'t', 'E', 'X', 't'};
    buffer.reserve(4 + keyword.size() + 1 + text.size());
    buffer.insert(buffer.end(), keyword.begin(), keyword.end());
    buffer.push_back(0);
    buffer.insert(buffer.end(), text.begin(), text.end());
    return buffer;
}

// PropertyGet returns this time for the time property while it is unset.
SYSTEMTIME DateZero()
{
    SYSTEMTIME st{};
    VariantTimeToSystemTime(0.0, &st);  // midnight, 30 December 1899
    return st;
}

// PNG's tIME holds universal time; the property holds the user's local time.
SYSTEMTIME LocalToUniversal(const SYSTEMTIME& local)
{
    SYSTEMTIME utc{};
    // Passing null uses the current time zone, with its daylight rules.
    if (TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc))
        return utc;
    // Before 1601 the system cannot convert: apply the zone's standard bias by hand.
    TIME_ZONE_INFORMATION zone{};
    double date = 0;
    // When the zone or the date cannot be read, the local time is returned unchanged.
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || !ToVariantTime(local, date))
        return local;
    // Bias is in minutes with UTC = local + bias, and a day has 1440 minutes. A bias of -60 (one
    // hour east) subtracts 1/24 of a day. Daylight saving is ignored on this path.
    date += zone.Bias / 1440.0;
    if (!VariantTimeToSystemTime(date, &utc))
        return local;
    return utc;
}

} // namespace

bool cPNGwriter::IsValidPropertyID(int PropertyID)
{
    // The id must be a single bit from 1 up to pngFilterChoice. For example, 12 fails because 12 &
    // 11 is 8.
    return PropertyID >= 1 && PropertyID <= pngFilterChoice && (PropertyID & (PropertyID - 1)) == 0;
}

int cPNGwriter::StandardKeywordId(const std::wstring& keyword)
{
    // The match ignores case, so "title" gives 1. The result is never 0, which lets CleanKeyword
    // use 0 for an invalid keyword and -1 for a custom one.
    for (int i = 0; i < kStandardCount; ++i)
        if (EqualIgnoringCase(keyword, kStandardKeywords[i]))
            return 1 << i;
    return -1;
}

std::wstring cPNGwriter::CleanText(const std::wstring& text)
{
    if (text.empty())
        return {};
    // Truncation comes first, so the limit counts CR-LF pairs as two characters.
    std::wstring in = text.substr(0, kMaxTextLength);
    std::wstring out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        wchar_t c = in[i];
        // A CR-LF pair and a lone CR both become a single LF.
        if (c == L'\r') {
            if (i + 1 < in.size() && in[i + 1] == L'\n')
                ++i;
            c = L'\n';
        }
        bool mapped;
        // Only tab and LF may read below 32. Any other such character makes the whole text empty,
        // and that includes a character that takes two bytes in the code page, because its code
        // reads negative.
        if (c != L'\t' && c != L'\n' && AnsiCode(c, mapped) < 32)
            return {};
        out.push_back(c);
    }
    return out;
}

// Returns 0 and clears the keyword when it cannot be used, the standard id when it names a
// standard text, and -1 for a custom keyword, which is left cleaned in place.
int cPNGwriter::CleanKeyword(std::wstring& keyword)
{
    if (keyword.empty())
        return 0;
    std::wstring k = keyword.substr(0, kMaxKeywordLength);
    // Admit only characters that PNG keywords allow (Latin-1 printable) and that the code page holds
    // exactly, so the keyword written is the keyword kept; a no-break space counts as a space. This comes before the space rules so that a replaced one cannot leave a leading,
    // trailing or doubled space in the keyword.
    for (wchar_t& c : k) {
        bool mapped;
        int code = AnsiCode(c, mapped);
        // 160 is the no-break space.
        if (code == 160)
            c = L' ';
        else if (!mapped || !((code >= 32 && code <= 126) || (code >= 161 && code <= 255))) {
            keyword.clear();
            return 0;
        }
    }
    // A keyword made only of spaces is invalid.
    size_t first = k.find_first_not_of(L' ');
    if (first == std::wstring::npos) {
        keyword.clear();
        return 0;
    }
    size_t last = k.find_last_not_of(L' ');
    std::wstring out;
    out.reserve(last - first + 1);
    // k[first] is not a space, so out is never empty when back() is read. Runs of spaces collapse
    // to one, so "  My   key " becomes "My key".
    for (size_t i = first; i <= last; ++i)
        if (k[i] != L' ' || out.back() != L' ')
            out.push_back(k[i]);
    keyword = std::move(out);
    return StandardKeywordId(keyword);
}

int cPNGwriter::PropertyIndex(int PropertyID, const std::wstring& Keyword) const
{
    // Custom indexes start at 11, after the standard slots. The keyword must match exactly, case
    // included.
    if (PropertyID == pngCustom) {
        for (size_t i = 0; i < customTexts_.size(); ++i)
            if (customTexts_[i].keyword == Keyword)
                return static_cast<int>(i) + 11;
        return -1;
    }
    return StandardSlot(PropertyID);
}

bool cPNGwriter::PropertySet(int PropertyID, const std::any& PropertyValue, const std::wstring& Keyword)
{
    if (!IsValidPropertyID(PropertyID))
        return false;
    try {
        // The ten standard slots are created on the first set, so StandardSlot indexing below
        // stays in range.
        if (standardTexts_.empty())
            standardTexts_.assign(kStandardCount, std::wstring());
        switch (PropertyID) {
        case pngCustom: {
            std::wstring keyword = Keyword;
            int id = CleanKeyword(keyword);
            // An unusable keyword is refused. A keyword that names a standard text is redirected,
            // so a custom "Title" sets the Title property.
            if (id == 0)
                return false;
            if (id > 0)
                return PropertySet(id, PropertyValue, std::wstring());
            std::optional<std::wstring> text = ConvertToText(PropertyValue);
            if (!text)
                return false;
            // The cleaned text may be empty, and it is still stored.
            std::wstring cleaned = CleanText(*text);
            auto slot = customTexts_.begin();
            // The search ignores case. A match keeps its place in the list but takes the new
            // spelling of the keyword.
            while (slot != customTexts_.end() && !EqualIgnoringCase(slot->keyword, keyword))
                ++slot;
            if (slot == customTexts_.end())
                customTexts_.push_back(CustomText{std::move(keyword), std::move(cleaned)});
            else
                *slot = CustomText{std::move(keyword), std::move(cleaned)};
            break;
        }
        case pngTime: {
            std::optional<SYSTEMTIME> time = ConvertToDate(PropertyValue);
            if (!time)
                return false;
            timeValue_ = *time;
            break;
        }
        case pngBackground: {
            std::optional<int32_t> colour = ConvertToInt32(PropertyValue);
            if (!colour)
                return false;
            // Only the low 24 bits are kept, so -1 is stored as 0xFFFFFF.
            backgroundColor_ = *colour & 0xFFFFFF;
            break;
        }
        case pngFilterChoice: {
            std::optional<int32_t> choice = ConvertToInt32(PropertyValue);
            if (!choice)
                return false;
            // No range check is made here; EncodeImageData treats a choice outside 0 to 6 as 0.
            filterChoice_ = *choice;
            break;
        }
        default: {
            std::optional<std::wstring> text = ConvertToText(PropertyValue);
            if (!text)
                return false;
            // Every other valid id is one of the ten standard texts.
            standardTexts_[StandardSlot(PropertyID)] = CleanText(*text);
            break;
        }
        }
        // For custom texts this sets the single pngCustom bit, which stands for all of them.
        propertyFlags_ |= PropertyID;
        return true;
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::PropertyRemove(int PropertyID, const std::wstring& Keyword)
{
    // A property that is not set cannot be removed.
    if (!IsValidPropertyID(PropertyID) || !(propertyFlags_ & PropertyID))
        return false;
    switch (PropertyID) {
    case pngCustom: {
        std::wstring keyword = Keyword;
        int id = CleanKeyword(keyword);
        if (id == 0)
            return false;
        if (id > 0)
            return PropertyRemove(id, std::wstring());
        int slot = PropertyIndex(pngCustom, keyword);
        if (slot < 0)
            return false;
        // The last text moves into the gap, so the order of the custom texts, and with it the
        // order WriteCustomTexts writes them in, changes.
        size_t at = static_cast<size_t>(slot - 11);
        if (at + 1 != customTexts_.size())
            customTexts_[at] = std::move(customTexts_.back());
        customTexts_.pop_back();
        // The custom flag is cleared only when the last custom text is gone.
        if (customTexts_.empty())
            propertyFlags_ &= ~pngCustom;
        return true;
    }
    case pngBackground:
        // The background value is kept; clearing its flag is enough, because PropertyGet then
        // returns -1.
        break;
    case pngFilterChoice:
        filterChoice_ = 0;
        break;
    case pngTime:
        timeValue_ = SYSTEMTIME{};
        break;
    default:
        standardTexts_[StandardSlot(PropertyID)].clear();
        break;
    }
    propertyFlags_ &= ~PropertyID;
    return true;
}

std::any cPNGwriter::PropertyGet(int PropertyID, const std::wstring& Keyword) const
{
    if (!IsValidPropertyID(PropertyID))
        return {};
    switch (PropertyID) {
    case pngCustom: {
        std::wstring keyword = Keyword;
        if (!(propertyFlags_ & pngCustom))
            return std::wstring();
        int id = CleanKeyword(keyword);
        if (id == 0)
            return std::wstring();
        if (id > 0)
            return PropertyGet(id, std::wstring());
        for (const CustomText& slot : customTexts_)
            if (EqualIgnoringCase(slot.keyword, keyword))
                return slot.text;
        return std::wstring();
    }
    case pngTime:
        return (propertyFlags_ & pngTime) ? timeValue_ : DateZero();
    case pngBackground:
        // Stored colours are masked to 24 bits and are never negative, so -1 is unambiguous as "no
        // background".
        return (propertyFlags_ & pngBackground) ? backgroundColor_ : int32_t{-1};
    case pngFilterChoice:
        // The filter choice is returned whether or not its flag is set.
        return filterChoice_;
    default:
        if (!(propertyFlags_ & PropertyID))
            return std::wstring();
        return standardTexts_[StandardSlot(PropertyID)];
    }
}

// ---- text and time chunks -----------------------------------------------------------------------

bool cPNGwriter::WriteStandardTexts(Output& out, bool beforeImage)
{
    try {
        // Called twice: once with beforeImage true for Title and Author, and once with it false
        // for the other eight texts.
        int firstSlot = beforeImage ? 0 : 2;
        int endSlot = beforeImage ? 2 : kStandardCount;
        for (int slot = firstSlot; slot < endSlot; ++slot) {
            if (!(propertyFlags_ & (1 << slot)))
                continue;
            // A set text that is empty still writes a chunk whose text is empty.
            if (!WriteChunk(out, TextChunk(WideToAnsi(kStandardKeywords[slot]), WideToAnsi(standardTexts_[slot]))))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::WriteTime(Output& out)
{
    try {
        if (!(propertyFlags_ & pngTime))
            return true;
        SYSTEMTIME utc = LocalToUniversal(timeValue_);
        // tIME data is the year as two big-endian bytes, then month, day, hour, minute and second,
        // making seven bytes after the type.
        uint8_t buffer[11] = {'t', 'I', 'M', 'E',
                              static_cast<uint8_t>(utc.wYear >> 8), static_cast<uint8_t>(utc.wYear),
                              static_cast<uint8_t>(utc.wMonth), static_cast<uint8_t>(utc.wDay),
                              static_cast<uint8_t>(utc.wHour), static_cast<uint8_t>(utc.wMinute),
                              static_cast<uint8_t>(utc.wSecond)};
        // The length counts only the data after the four type bytes, as in WriteImageData.
        return WriteChunk(out, buffer, 7);
    } catch (...) {
        return false;
    }
}

bool cPNGwriter::WriteCustomTexts(Output& out)
{
    try {
        if (!(propertyFlags_ & pngCustom))
            return true;
        for (const CustomText& slot : customTexts_) {
            std::string keyword = WideToAnsi(slot.keyword);
            std::string text = WideToAnsi(slot.text);
            std::vector<uint8_t> buffer;
            if (text.size() > kCompressAbove) {
                uint64_t capacity = CompressCapacity(text.size());
                // The zeros from assign provide both the keyword's terminating NUL and compression
                // method 0.
                buffer.assign(4 + keyword.size() + 2 + capacity, 0);
                std::memcpy(buffer.data(), "zTXt", 4);
                std::memcpy(buffer.data() + 4, keyword.data(), keyword.size());
                size_t head = 4 + keyword.size() + 2;  // keyword's NUL, then compression method 0
                // length goes in as the room left in the buffer and comes back as the compressed
                // size.
                uint32_t length = static_cast<uint32_t>(capacity);
                if (ZlibCompress(buffer.data() + head, length,
                                 reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<uint32_t>(text.size()))) {
                    buffer.resize(head + length);
                } else {
                    // When compression fails, the buffer is emptied so that the text goes out
                    // uncompressed as tEXt.
                    buffer.clear();
                }
            }
            if (buffer.empty())
                buffer = TextChunk(keyword, text);
            if (!WriteChunk(out, buffer))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}
