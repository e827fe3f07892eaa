// cCDECL: run-time calls of library exports through typed function pointers.
#include "imaging/core/cCDECL.h"

#include "common/ModuleProbe.h"
#include "common/NumberedError.h"
#include "imaging/core/modParsers.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace {

// Every failure becomes a NumberedError whose source is "cCDECL." plus the operation name.
[[noreturn]] void Raise(int code, const wchar_t* operation, const wchar_t* text)
{
    throw NumberedError(ObjectErrorNumber(code), std::wstring(L"cCDECL.") + operation, text);
}

// Every export is called with 16 pointer-sized arguments: on x64 the caller owns the argument
// area, so a function that takes fewer simply ignores the rest.
using IntFn = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                           intptr_t, intptr_t);
using FloatFn = float (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                          intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                          intptr_t, intptr_t);
using DoubleFn = double (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                            intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                            intptr_t, intptr_t);

template <class Fn>
auto Invoke(FARPROC address, const intptr_t* a)
{
    // The address is cast to the caller-chosen signature, so the return type decides which
    // register the result is read from.
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
    return fn(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
              a[13], a[14], a[15]);
}

// Callback entry points: fixed functions, one per slot, that forward to the slot's target.
struct CallbackSlot {
    // This records the cCDECL that filled the slot, so its destructor clears only its own slots.
    const cCDECL* owner = nullptr;
    cCDECL::CallbackTarget target;
    int nParams = 0;
};
// The slots are shared by every cCDECL: a CallbackObj on an index already in use replaces the
// earlier owner's target.
std::array<CallbackSlot, cCDECL::CallbackSlots> g_slots;

// Each N is a separate function bound to slot N. The target writes a 32-bit result, which is
// sign-extended on return. An empty slot returns 0.
template <size_t N>
intptr_t SlotEntry(intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                   intptr_t a6, intptr_t a7, intptr_t a8, intptr_t a9, intptr_t a10, intptr_t a11,
                   intptr_t a12, intptr_t a13, intptr_t a14, intptr_t a15)
{
    const intptr_t args[16] = {a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15};
    const CallbackSlot& slot = g_slots[N];
    int32_t result = 0;
    if (slot.target)
        slot.target(args, slot.nParams, &result);
    return result;
}

template <size_t... I>
constexpr std::array<IntFn, sizeof...(I)> MakeEntries(std::index_sequence<I...>)
{
    return {&SlotEntry<I>...};
}
// Entry i is SlotEntry<i>, built at compile time, so CallbackObj can hand out a fixed address per
// slot.
constexpr auto g_entries = MakeEntries(std::make_index_sequence<cCDECL::CallbackSlots>{});

} // namespace

cCDECL::cCDECL() = default;

cCDECL::~cCDECL()
{
    for (auto& slot : g_slots)
        if (slot.owner == this)
            slot = CallbackSlot{};
}

VARIANT cCDECL::CallFuncV(const std::string& strDLL, int ReturnType, const std::string& strFunction,
                          const intptr_t* params, size_t count)
{
    // A library is loaded only when none is held or the name differs, ignoring case.
    if (!heldLibrary_ || _stricmp(strDLL.c_str(), heldFile_.c_str()) != 0) {
        // Searched in the program's and the system folders only, never the current folder.
        HMODULE module = LoadLibrarySafe(strDLL);
        if (!module)
            Raise(0, L"CallFunc", L"DLL failed load");
        heldLibrary_.reset(module);  // the old library is freed only now that the new one loaded
        heldFile_ = strDLL;
        // A new library makes any bound address stale even when the function name is unchanged.
        boundStale_ = true;
    }
    if (boundStale_ || strFunction != boundName_) {
        FARPROC address = nullptr;
        // "#12" binds ordinal 12. The digits must fill the rest of the name and give 1 to 65535,
        // so "#", "#0" or "#12a" all end in "Function not found".
        if (!strFunction.empty() && strFunction[0] == '#') {
            const std::string digits = strFunction.substr(1);
            char* end = nullptr;
            const unsigned long ordinal = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, 10);
            if (end && *end == '\0' && ordinal > 0 && ordinal <= 0xFFFF)
                address = GetProcAddress(heldLibrary_.get(), MAKEINTRESOURCEA(ordinal));
        } else if (!strFunction.empty()) {
            address = GetProcAddress(heldLibrary_.get(), strFunction.c_str());
        }
        if (!address)
            Raise(1, L"CallFunc", L"Function not found");
        boundAddress_ = address;
        boundName_ = strFunction;
        boundStale_ = false;
    }
    // The count is checked after binding, so a binding made here survives this error.
    if (count > MaxParams)
        Raise(2, L"CallFunc", L"Too many parameters");
    return CallCommon(ReturnType, params, count);
}

VARIANT cCDECL::CallPointerV(int ReturnType, intptr_t fnAddress, const intptr_t* params, size_t count)
{
    if (count > MaxParams)
        Raise(3, L"CallPointer", L"Too many parameters");
    // The name is cleared and marked stale so the next CallFuncV rebinds, even for the same name.
    boundName_.clear();
    boundStale_ = true;
    boundAddress_ = reinterpret_cast<FARPROC>(fnAddress);
    return CallCommon(ReturnType, params, count);
}

VARIANT cCDECL::CallCommon(int ReturnType, const intptr_t* params, size_t count)
{
    // Cleared first, so lastError_ is 0 unless the called function sets the thread's last error.
    SetLastError(0);
    if (ReturnType < 0 || ReturnType > 6)
        Raise(4, L"CallCommon", L"Unknown return type");
    // Unused arguments are passed as 0 up to MaxParams.
    intptr_t args[MaxParams] = {};
    for (size_t i = 0; i < count; ++i)
        args[i] = params[i];

    VARIANT result;
    VariantInit(&result);
    switch (ReturnType) {
    // Float and double results need their own pointer types, because x64 returns them in a
    // floating-point register instead of the integer one.
    case 4: {
        const float v = Invoke<FloatFn>(boundAddress_, args);
        result.vt = VT_R4;
        result.fltVal = v;
        break;
    }
    case 5: {
        const double v = Invoke<DoubleFn>(boundAddress_, args);
        result.vt = VT_R8;
        result.dblVal = v;
        break;
    }
    default: {
        const intptr_t v = Invoke<IntFn>(boundAddress_, args);
        switch (ReturnType) {
        case 0: result.vt = VT_UI1; result.bVal = static_cast<BYTE>(v); break;
        case 1: result.vt = VT_I2; result.iVal = static_cast<SHORT>(v); break;
        case 2: result.vt = VT_I4; result.lVal = static_cast<LONG>(v); break;
        // The raw integer becomes the currency's scaled value, so a return of 10000 reads as 1.
        case 3: result.vt = VT_CY; result.cyVal.int64 = static_cast<LONGLONG>(v); break;
        default: break;  // 6: nothing is taken
        }
        break;
    }
    }
    lastError_ = static_cast<int32_t>(GetLastError());
    return result;
}

intptr_t cCDECL::CallbackCdecl(intptr_t nModFuncAddr, int nParams, int nIndex)
{
    // The checks are ordered: an index out of 1..CallbackSlots or nParams above 60 raises error 5,
    // and only then does a negative nParams throw std::overflow_error.
    if (nIndex < 1 || nIndex > CallbackSlots || nParams > 60)
        Raise(5, L"CallbackCdecl", L"Invalid parameter");
    if (nParams < 0)
        throw std::overflow_error("Overflow");
    // x64 has one convention and the caller always removes the arguments: the function itself
    // is already the entry point that a cdecl caller needs.
    return nModFuncAddr;
}

intptr_t cCDECL::CallbackObj(CallbackTarget objCallback, int nParams, bool bCDECL, int nIndex)
{
    (void)bCDECL;  // one convention on x64: the caller removes the arguments either way
    if (nIndex < 1 || nIndex > CallbackSlots || nParams > 60 || nParams < 0)
        Raise(6, L"CallbackObj", L"Invalid parameter");
    if (!objCallback)
        Raise(7, L"CallbackObj", L"Ordinal not found");
    // Indices are 1-based: nIndex 1 fills slot 0 and returns its fixed entry point.
    CallbackSlot& slot = g_slots[static_cast<size_t>(nIndex - 1)];
    slot.owner = this;
    slot.target = std::move(objCallback);
    slot.nParams = nParams;
    return reinterpret_cast<intptr_t>(g_entries[static_cast<size_t>(nIndex - 1)]);
}
