#pragma once
// cCDECL: calls a function that a run-time loaded library exports, by name or "#ordinal", or a
// function at an address, with up to 16 pointer-sized integer arguments. The image library uses
// it to reach zlib. Calls go through typed function pointers; no code is generated, so no page is
// ever writable and executable. On x64 there is one calling convention, so FastCall only records
// the choice. Libraries load through the wide loader, from the program's and the system folders.
//
// Errors are numbered errors (0x80040000 to 0x80040007, source "cCDECL.<operation>").

#include <windows.h>
#include <oleauto.h>

#include "common/Handles.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

class cCDECL {
public:
    static constexpr int MaxParams = 16;
    static constexpr int CallbackSlots = 60;
    // A callback target: receives the arguments and writes its result into the cell.
    using CallbackTarget = std::function<void(const intptr_t* args, int nParams, int32_t* result)>;

    cCDECL();
    ~cCDECL();
    cCDECL(const cCDECL&) = delete;
    cCDECL& operator=(const cCDECL&) = delete;

    bool FastCall() const { return fastCall_; }
    void SetFastCall(bool value) { fastCall_ = value; }
    int32_t LastError() const { return lastError_; }

    // ReturnType: 0 VT_UI1, 1 VT_I2, 2 VT_I4, 3 VT_CY (raw 64 bits), 4 VT_R4, 5 VT_R8, 6 VT_EMPTY.
    template <class... Args>
    VARIANT CallFunc(const std::string& strDLL, int ReturnType, const std::string& strFunction,
                     Args... ParamLongs) {
        const intptr_t params[] = {ToParam(ParamLongs)..., 0};
        return CallFuncV(strDLL, ReturnType, strFunction, params, sizeof...(Args));
    }
    template <class... Args>
    VARIANT CallPointer(int ReturnType, intptr_t fnAddress, Args... ParamLongs) {
        const intptr_t params[] = {ToParam(ParamLongs)..., 0};
        return CallPointerV(ReturnType, fnAddress, params, sizeof...(Args));
    }
    VARIANT CallFuncV(const std::string& strDLL, int ReturnType, const std::string& strFunction,
                      const intptr_t* params, size_t count);
    VARIANT CallPointerV(int ReturnType, intptr_t fnAddress, const intptr_t* params, size_t count);

    // An entry point for cdecl callers that forwards nParams arguments to nModFuncAddr.
    intptr_t CallbackCdecl(intptr_t nModFuncAddr, int nParams, int nIndex = 1);
    // An entry point that passes nParams arguments and a result cell to objCallback.
    intptr_t CallbackObj(CallbackTarget objCallback, int nParams, bool bCDECL = false,
                         int nIndex = 1);

private:
    template <class T>
    static intptr_t ToParam(T v) {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<intptr_t>(v);
        else
            return static_cast<intptr_t>(v);
    }
    VARIANT CallCommon(int ReturnType, const intptr_t* params, size_t count);

    bool fastCall_ = false;
    int32_t lastError_ = 0;
    UniqueModule heldLibrary_;
    std::string heldFile_;
    std::string boundName_;
    bool boundStale_ = true;
    FARPROC boundAddress_ = nullptr;
};
