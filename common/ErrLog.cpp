#include "common/ErrLog.h"

#include <shlobj.h>

#include <mutex>

#include "common/AnsiText.h"
#include "common/Handles.h"

namespace {

std::mutex g_folderMutex;
std::wstring g_folder;  // kept for the life of the process once a query succeeded

std::wstring FormatNow()
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    wchar_t date[128] = {};
    wchar_t time[128] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, 128);
    return std::wstring(date) + L" " + time;
}

} // namespace

ErrLogFolderAnswer ErrLogFolderFromQuery(HRESULT result, const wchar_t* path)
{
    ErrLogFolderAnswer answer;
    if (result == S_OK) {
        answer.folder = path ? path : L"";
        if (answer.folder.empty() || answer.folder.back() != L'\\')
            answer.folder += L'\\';
        answer.keep = true;
    } else if (result == E_INVALIDARG || result == S_FALSE) {
        answer.folder = L"c:\\";
    }
    return answer;
}

std::wstring ErrLogFolder()
{
    std::lock_guard<std::mutex> lock(g_folderMutex);
    if (!g_folder.empty())
        return g_folder;

    wchar_t buffer[MAX_PATH + 1] = {};
    const HRESULT hr = ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, buffer);
    ErrLogFolderAnswer answer = ErrLogFolderFromQuery(hr, buffer);
    if (answer.keep)
        g_folder = answer.folder;
    return answer.folder;
}

void WriteErrLog(const std::wstring& message) noexcept
{
    try {
        const std::wstring path = ErrLogFolder() + kErrLogFileName;
        const std::string entry = WideToAnsi(FormatNow() + L" " + message + L"\r\n");

        UniqueHandle file(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.Valid())
            return;

        // The manager and the switchers append at the same moment. Append-only access alone
        // does not keep their writes apart everywhere (Wine seeks and writes in two steps), so
        // each writer holds a lock on one byte far past any real end of the log while it
        // writes. Readers are not hindered: the byte lies outside the text.
        OVERLAPPED lockAt{};
        lockAt.OffsetHigh = 0x7FFFFFFF;
        const bool locked = ::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &lockAt) != FALSE;
        DWORD written = 0;
        ::WriteFile(file.get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
        if (locked)
            ::UnlockFileEx(file.get(), 0, 1, 0, &lockAt);
    } catch (...) {
        // The log must never take its writer down.
    }
}

std::wstring VirtualKeyName(int virtualKey)
{
    UINT scanCode;
    switch (virtualKey) {
    case VK_PAUSE: scanCode = 0x45; break;
    case VK_NUMLOCK: scanCode = 0x145; break;
    case VK_SNAPSHOT: scanCode = 0x101; break;
    case VK_DIVIDE: scanCode = 0x135; break;
    default:
        scanCode = ::MapVirtualKeyExA(static_cast<UINT>(virtualKey) & 0xFFFFu, MAPVK_VK_TO_VSC,
                                      ::GetKeyboardLayout(0));
        break;
    }
    // The scan code goes to bits 16 and up, so 0x100 becomes the extended-key bit 24; bit 25
    // ("don't care" about left and right) stays clear.
    const LONG keyValue = static_cast<LONG>(scanCode << 16);
    char buffer[256] = {};
    const int n = ::GetKeyNameTextA(keyValue, buffer, 255);
    if (n <= 0)
        return std::wstring();
    return AnsiToWide(std::string_view(buffer, static_cast<size_t>(n)));
}
