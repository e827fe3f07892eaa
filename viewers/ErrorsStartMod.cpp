// VelmoraErrors, the error-log viewer.
#include "forms/Form.h"
#include "forms/MessageLoop.h"

namespace {

class Form1 : public forms::Form {};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    Form1 form;
    if (!form.Load(L"Velmora Errors")) return 1;
    form.Show(showCommand);
    return forms::RunMessageLoop();
}
