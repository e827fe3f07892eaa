// The property bag of the forms runtime: what a control saves of itself and reads back when
// its form is built. Names are compared without regard to case; values are typed.
//
//   forms::PropertyBag bag;
//   bag.Write(L"Caption", std::wstring(L"OK"), std::wstring(L"rombutton1"));  // not stored when equal
//   std::wstring caption = bag.Read(L"caption", std::wstring(L"rombutton"));    // default when missing
//
// Read converts a stored value to the type asked for, the runtime's way (a number to a
// Boolean, a Boolean True to -1, a numeric text to a number, rounding halves to even), and
// raises NumberedError 13 "Type mismatch" or 6 "Overflow" when it cannot.
#pragma once

#include "forms/StdFont.h"
#include "forms/StdPicture.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace forms {

using PropertyValue =
    std::variant<std::monostate, bool, std::int32_t, double, std::wstring, StdFont, Picture>;

class PropertyBag {
public:
    bool Read(std::wstring_view name, bool defaultValue) const;
    std::int32_t Read(std::wstring_view name, std::int32_t defaultValue) const;
    std::int16_t Read(std::wstring_view name, std::int16_t defaultValue) const;
    std::uint8_t Read(std::wstring_view name, std::uint8_t defaultValue) const;
    double Read(std::wstring_view name, double defaultValue) const;
    std::wstring Read(std::wstring_view name, const std::wstring& defaultValue) const;
    std::wstring Read(std::wstring_view name, const wchar_t* defaultValue) const;
    StdFont Read(std::wstring_view name, const StdFont& defaultValue) const;
    Picture Read(std::wstring_view name, const Picture& defaultValue) const;

    // Stores the value; with a default, a value equal to it is not stored (and an earlier
    // value of that name is dropped), so the default comes back when the bag is read.
    void Write(std::wstring_view name, const PropertyValue& value);
    void Write(std::wstring_view name, const PropertyValue& value, const PropertyValue& defaultValue);

    bool Contains(std::wstring_view name) const;
    // The stored value, or nullptr when the name is not stored.
    const PropertyValue* Find(std::wstring_view name) const;
    size_t Count() const { return values_.size(); }

private:
    struct NoCase {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };
    std::map<std::wstring, PropertyValue, NoCase> values_;
};

}  // namespace forms
