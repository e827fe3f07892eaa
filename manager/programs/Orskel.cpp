// Orskel, the event relay: " n" on the command line, n = 1 to 4 for the switcher of desktop n,
// 5 for the manager.
#include <windows.h>

#include "manager/relay/cOrskel.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // The manager passes exactly " n"; the runtime's own splitting would take the number
    // for the program name, so the whole line is read.
    const int n = cOrskel::ParseInstance(GetCommandLineW());
    if (n == 0)
        return 1;
    cOrskel relay(n);
    if (!relay.OpenEvents())
        return 2;
    return relay.Run();
}
