// VelmoraErrors, the error-log viewer: started by the manager after a failed start-up.
#include <windows.h>

#include <commctrl.h>

#include "common/AppIcon.h"
#include "common/ErrLog.h"
#include "forms/InstallImagePrompt.h"
#include "forms/MessageLoop.h"
#include "viewers/forms/Form1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    forms::InstallImagePrompt();
    ::InitCommonControls();
    Form1 form(ErrLogFolder());
    if (!form.Open())
        return 1;
    SetIcon(form.hWnd(), L"AAA", true);
    form.Show(showCommand);
    return forms::RunMessageLoop();
}
