/*
 * Implements the bag as a case-insensitive map from names to variant values. Each Read finds the
 * name and converts the stored alternative through ToNumber and ToLong, which raise NumberedError
 * 13 for values that are not numbers and 6 for results out of range. A missing name gives the
 * default and raises nothing.
 */
#include "forms/PropertyBag.h"

#include "common/NumberedError.h"
#include "forms/Conversion.h"

#include <cwchar>
#include <cwctype>

namespace forms {

namespace {

[[noreturn]] void TypeMismatch()
{
    throw NumberedError(13, L"PropertyBag", L"Type mismatch");
}

[[noreturn]] void Overflow()
{
    throw NumberedError(6, L"PropertyBag", L"Overflow");
}

bool IsNumericText(const std::wstring& text)
{
    // A number and nothing but blanks around it, as the runtime's conversion asks.
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) ++i;
    // Empty or all-blank text is not a number.
    if (i == text.size()) return false;
    wchar_t* end = nullptr;
    std::wcstod(text.c_str() + i, &end);
    // wcstod read nothing, so only an "&H" or "&O" prefix with at least one more character counts,
    // as in "&HFF".
    if (end == text.c_str() + i) {
        // &H and &O numbers
        return text.size() > i + 2 && text[i] == L'&' &&
               (std::towupper(text[i + 1]) == L'H' || std::towupper(text[i + 1]) == L'O');
    }
    // Trailing blanks are allowed and anything else rejects the text: " 12 " passes, "12px" does
    // not.
    for (const wchar_t* p = end; *p; ++p)
        if (!std::iswspace(*p)) return false;
    return true;
}

double ToNumber(const PropertyValue& value)
{
    if (auto* b = std::get_if<bool>(&value)) return *b ? -1.0 : 0.0;
    if (auto* n = std::get_if<std::int32_t>(&value)) return *n;
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* s = std::get_if<std::wstring>(&value)) {
        if (!IsNumericText(*s)) TypeMismatch();
        return Conversion::Val(*s);
    }
    // An empty value, a font or a picture has no number.
    TypeMismatch();
}

std::int32_t ToLong(const PropertyValue& value)
{
    // An int32 comes back unchanged. Any other type goes through ToNumber, and CLng's false result
    // becomes Overflow.
    if (auto* n = std::get_if<std::int32_t>(&value)) return *n;
    std::int32_t result = 0;
    if (!Conversion::CLng(ToNumber(value), result)) Overflow();
    return result;
}

}  // namespace

bool PropertyBag::NoCase::operator()(const std::wstring& a, const std::wstring& b) const
{
    // Comparing without case makes "Caption" and "caption" one key, so writing either replaces the
    // other.
    return _wcsicmp(a.c_str(), b.c_str()) < 0;
}

const PropertyValue* PropertyBag::Find(std::wstring_view name) const
{
    // The view is copied because the map's comparator takes wstrings.
    auto it = values_.find(std::wstring(name));
    return it == values_.end() ? nullptr : &it->second;
}

bool PropertyBag::Contains(std::wstring_view name) const
{
    return Find(name) != nullptr;
}

void PropertyBag::Write(std::wstring_view name, const PropertyValue& value)
{
    values_[std::wstring(name)] = value;
}

void PropertyBag::Write(std::wstring_view name, const PropertyValue& value,
                        const PropertyValue& defaultValue)
{
    // Variant equality needs the same alternative: an int32 1 against a double 1.0 default is
    // unequal and is stored.
    if (value == defaultValue)
        values_.erase(std::wstring(name));
    else
        Write(name, value);
}

bool PropertyBag::Read(std::wstring_view name, bool defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* s = std::get_if<std::wstring>(v)) {
        // "True" or "False" in any case reads as such; other text must be numeric, so "yes" raises
        // 13.
        if (_wcsicmp(s->c_str(), L"True") == 0) return true;
        if (_wcsicmp(s->c_str(), L"False") == 0) return false;
    }
    // Any non-zero number is true, so an int32 2 or the text "0.5" reads as true.
    return ToNumber(*v) != 0.0;
}

std::int32_t PropertyBag::Read(std::wstring_view name, std::int32_t defaultValue) const
{
    const PropertyValue* v = Find(name);
    return v ? ToLong(*v) : defaultValue;
}

std::int16_t PropertyBag::Read(std::wstring_view name, std::int16_t defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    std::int16_t result = 0;
    // Overflow whenever CInt reports that the number cannot be held in 16 bits.
    if (!Conversion::CInt(ToNumber(*v), result)) Overflow();
    return result;
}

std::uint8_t PropertyBag::Read(std::wstring_view name, std::uint8_t defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    const std::int32_t n = ToLong(*v);
    // 256 or -1 raise 6 instead of wrapping into a byte.
    if (n < 0 || n > 255) Overflow();
    return static_cast<std::uint8_t>(n);
}

double PropertyBag::Read(std::wstring_view name, double defaultValue) const
{
    const PropertyValue* v = Find(name);
    return v ? ToNumber(*v) : defaultValue;
}

std::wstring PropertyBag::Read(std::wstring_view name, const std::wstring& defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    if (auto* s = std::get_if<std::wstring>(v)) return *s;
    if (auto* b = std::get_if<bool>(v)) return *b ? L"True" : L"False";
    if (auto* n = std::get_if<std::int32_t>(v)) return std::to_wstring(*n);
    if (auto* d = std::get_if<double>(v)) {
        wchar_t text[64];
        // At most 15 significant digits and no trailing zeros: 2.5 gives "2.5", 1e20 gives
        // "1e+20".
        swprintf(text, 64, L"%.15g", *d);
        return text;
    }
    TypeMismatch();
}

std::wstring PropertyBag::Read(std::wstring_view name, const wchar_t* defaultValue) const
{
    // A null pointer counts as an empty default.
    return Read(name, std::wstring(defaultValue ? defaultValue : L""));
}

StdFont PropertyBag::Read(std::wstring_view name, const StdFont& defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    if (auto* f = std::get_if<StdFont>(v)) return *f;
    TypeMismatch();
}

Picture PropertyBag::Read(std::wstring_view name, const Picture& defaultValue) const
{
    const PropertyValue* v = Find(name);
    if (!v) return defaultValue;
    if (auto* p = std::get_if<Picture>(v)) return *p;
    // An empty stored value reads as no picture, while a stored font or number raises 13.
    if (std::holds_alternative<std::monostate>(*v)) return nullptr;
    TypeMismatch();
}

}  // namespace forms
