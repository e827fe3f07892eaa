// Tarvel: the desktop switcher, one process on each desktop.

#include "forms/InstallImagePrompt.h"
#include "switcher/mainTL.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int)
{
    forms::InstallImagePrompt();
    return mainTL::Main(commandLine ? commandLine : L"");
}
