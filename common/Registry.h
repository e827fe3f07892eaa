// Registry: typed reading of registry values, and the module's one last-error text that
// the reading and the writing procedures share.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// A value read from the registry: text for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ; a signed
// 32-bit number for REG_DWORD and REG_DWORD_BIG_ENDIAN (machine order); bytes otherwise.
using RegValue = std::variant<std::wstring, std::int32_t, std::vector<std::uint8_t>>;

// True when the value exists with exactly the requested type and was read into result.
// False on every failure, with the last-error text set and result left unchanged.
bool ReadRegValue(HKEY rootKey, const std::wstring& subKey, const std::wstring& valueName,
                  DWORD requestedType, RegValue& result);

// The four bytes of the value in reverse order.
std::int32_t SwapDWordBytes(std::int32_t value);

// The module's last-error text: empty at start, replaced by each failure, never cleared.
void SetLastRegError(const std::wstring& text);
std::wstring GetLastRegError();
