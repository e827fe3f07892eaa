// Cendrel, the settings program.
#include "forms/Form.h"
#include "forms/MessageLoop.h"

namespace {

class mainWin : public forms::Form {};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    mainWin form;
    forms::FormStyle style;
    style.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    style.width = 480;
    style.height = 360;
    if (!form.Load(L"Velmora Settings", style)) return 1;
    form.Show(showCommand);
    return forms::RunMessageLoop();
}
