// Holds the clipboard open from another process: "clipboard_holder READY RELEASE" opens it,
// sets the event READY and keeps it open until RELEASE is set (at most 30 s).
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
    // With a window of its own: Wine lets a second opener with no window in, as if it were
    // the same owner, where Windows refuses every other opener.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!ready || !release || !owner || !OpenClipboard(owner))
        return 1;
    SetEvent(ready);
    WaitForSingleObject(release, 30000);
    CloseClipboard();
    DestroyWindow(owner);
    CloseHandle(ready);
    CloseHandle(release);
    return 0;
}
