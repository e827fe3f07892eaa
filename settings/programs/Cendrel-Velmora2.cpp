// Cendrel, the settings program. It takes no arguments (it is started with "1", ignored).
#include <windows.h>

#include "settings/mainCN.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return Main();
}
