// Tarvel: the desktop switcher, one process on each desktop.

#include "switcher/mainTL.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    return mainTL::Main(commandLine ? commandLine : L"");
}
