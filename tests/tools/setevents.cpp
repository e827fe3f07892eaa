// Sets named events of a running Velmora, e.g. "velmora_setevents Shutdown ShutdownSwitcher1".
// Each argument is an event suffix; the system's prefix "Local\qelware_" is added.
// Exit code: 0 when every event was set, 1 when one could not be opened.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        std::string name = std::string("Local\\qelware_") + argv[i];
        HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
        if (!event || !SetEvent(event)) {
            std::fprintf(stderr, "cannot set %s (error %lu)\n", name.c_str(), GetLastError());
            result = 1;
        }
        if (event) CloseHandle(event);
    }
    return result;
}
