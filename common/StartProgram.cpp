/*
 * Starts a process with the path as application name and a private copy of the command line. It
 * returns the process handle and closes the thread handle.
 */
#include "common/StartProgram.h"

#include <vector>

UniqueHandle StartProgram(const std::wstring& path, const ProgramStart& how, DWORD* processId)
{
    const std::wstring line = how.commandLine.empty() ? L"\"" + path + L"\"" : how.commandLine;
    // CreateProcessW may write into the command line, so it gets its own null-terminated copy.
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');
    std::vector<wchar_t> desktop(how.desktop.begin(), how.desktop.end());
    desktop.push_back(L'\0');

    STARTUPINFOW info{};
    info.cb = sizeof(info);
    if (!how.desktop.empty()) {
        info.lpDesktop = desktop.data();
        info.lpTitle = desktop.data();
    }
    if (how.show >= 0) {
        info.dwFlags = STARTF_USESHOWWINDOW;
        info.wShowWindow = static_cast<WORD>(how.show);
    }
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, how.inheritHandles, 0, nullptr,
                        nullptr, &info, &started))
        return UniqueHandle();
    // Owning the thread handle closes it on return; only the process handle reaches the caller.
    UniqueHandle thread(started.hThread);
    if (processId)
        *processId = started.dwProcessId;
    return UniqueHandle(started.hProcess);
}
