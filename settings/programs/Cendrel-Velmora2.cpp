// Cendrel, the settings program. It takes no arguments (it is started with "1", ignored).
#include <windows.h>

#include "forms/InstallImagePrompt.h"
#include "settings/mainCN.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    forms::InstallImagePrompt();
    return Main();
}
