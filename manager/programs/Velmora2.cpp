// Velmora2, the desktop manager: its hidden window frmVL is the whole program.
#include <windows.h>

#include "forms/InstallImagePrompt.h"
#include "forms/MessageLoop.h"
#include "manager/frmVL.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    forms::InstallImagePrompt();
    frmVL form;
    if (!form.LoadManager())
        return 1;
    const int exitCode = forms::RunMessageLoop();
    return form.StartFailed() ? 1 : exitCode;
}
