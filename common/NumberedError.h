// NumberedError: the one exception type of Velmora. It carries a numbered error with
// its source and text, the way the hooks, the timers and the export-call class raise
// them. Object errors are 0x80040000 or'ed with the component's own code.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class NumberedError : public std::exception {
public:
    static constexpr std::uint32_t kObjectErrorBase = 0x80040000u;

    NumberedError(std::int32_t number, std::wstring source, std::wstring description);

    // The raised number: 0x80043319 (as a signed value) for the hook error 13081.
    std::int32_t Number() const noexcept { return number_; }
    // The component's own code: the low 16 bits of an object error, else the number itself.
    std::int32_t Code() const noexcept;
    const std::wstring& Source() const noexcept { return source_; }
    const std::wstring& Description() const noexcept { return description_; }

    // 8-bit form of "Source: Description (number)" for std::exception users.
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::int32_t number_;
    std::wstring source_;
    std::wstring description_;
    std::string what_;
};

// The object-error number of a component code: 0x80040000 | code.
constexpr std::int32_t ObjectErrorNumber(std::int32_t code) noexcept
{
    return static_cast<std::int32_t>(NumberedError::kObjectErrorBase | static_cast<std::uint32_t>(code));
}

// The running program's executable name without folder and extension, followed by
// ".WindowProc": the source of the hook and timer errors.
std::wstring ComponentErrorSource();

// Raises a component error the way the hooks and the timers do: a code of 1000 or less
// as that plain number with neither source nor text; a higher code as the object error
// number with ComponentErrorSource() and the given text.
[[noreturn]] void RaiseComponentError(std::int32_t code, const std::wstring& text);
