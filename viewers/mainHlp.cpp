// Lanthel, the help viewer. The "1" that its starters pass is ignored.
#include <windows.h>

#include <commctrl.h>

#include "common/AppIcon.h"
#include "forms/App.h"
#include "forms/InstallImagePrompt.h"
#include "forms/MessageLoop.h"
#include "viewers/forms/lanthForm.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    forms::InstallImagePrompt();
    ::InitCommonControls();
    lanthForm form(forms::App::Path() + L"\\help\\");
    if (!form.Open())
        return 1;
    SetIcon(form.hWnd(), L"AAA", true);
    form.Show(showCommand);
    return forms::RunMessageLoop();
}
