#include "settings/StartStop.h"

#include <windows.h>

#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/Registry.h"
#include "common/StartProgram.h"
#include "settings/controls/RegistryWrite.h"

namespace {

// Opens the event i (1 to 54), or returns an empty handle.
UniqueHandle OpenSystemEvent(int i)
{
    return UniqueHandle(::OpenEventA(EVENT_ALL_ACCESS, FALSE, GetEventName(i).c_str()));
}

}  // namespace

std::wstring GetDesktopName()
{
    const HDESK desk = ::OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS);
    if (!desk)
        return {};
    wchar_t buffer[128] = {};
    DWORD needed = 0;
    ::GetUserObjectInformationW(desk, UOI_NAME, buffer, sizeof buffer, &needed);
    ::CloseDesktop(desk);
    // A name that fills the buffer has no NUL: all 128 characters count.
    size_t length = 0;
    while (length < 128 && buffer[length])
        ++length;
    return std::wstring(buffer, length);
}

bool IsDesktopOne(const std::wstring& name)
{
    return name == L"Default" || name == L"default";
}

bool SystemRunning()
{
    for (int i = 1; i <= kEventCount; ++i) {
        if (OpenSystemEvent(i))
            return true;
    }
    return false;
}

bool StartManager(const std::wstring& folder)
{
    ProgramStart how;
    how.show = SW_SHOWMINIMIZED;
    return static_cast<bool>(StartProgram(folder + L"\\Velmora2.exe", how));
}

bool SetShutdownEvents()
{
    bool allSet = true;
    // The manager's "Shutdown" first, then each switcher's.
    for (int owner : {kManagerOwner, 1, 2, 3, 4}) {
        UniqueHandle event = OpenSystemEvent(ShutdownEventIndex(owner));
        if (event)
            ::SetEvent(event.get());
        else
            allSet = false;
    }
    return allSet;
}

std::wstring RunValueText(const std::wstring& folder)
{
    return L"\"" + folder + L"\\Velmora2.exe\"";
}

bool SetStartAtLogon(bool on, const std::wstring& folder)
{
    // Always the usual REG_SZ: the shell reads it, and a "%" in a folder name must not turn
    // it into a variable reference.
    // The Run key stands on every Windows; a fresh profile without it gets it.
    if (on)
        return (RegKeyExists(HKEY_CURRENT_USER, kRunKey) || CreateRegKey(HKEY_CURRENT_USER, kRunKey)) &&
               WriteRegTerminatedSZ(HKEY_CURRENT_USER, kRunKey, kRunValue, RunValueText(folder));
    if (!RegValueExists(HKEY_CURRENT_USER, kRunKey, kRunValue))
        return true;
    return DeleteRegValue(HKEY_CURRENT_USER, kRunKey, kRunValue);
}

bool StartAtLogonSet()
{
    RegValue value;
    return ReadRegValue(HKEY_CURRENT_USER, kRunKey, kRunValue, REG_SZ, value);
}
