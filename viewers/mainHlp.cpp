// Lanthel, the help viewer.
#include "forms/Form.h"
#include "forms/MessageLoop.h"

namespace {

class lanthForm : public forms::Form {};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand)
{
    lanthForm form;
    if (!form.Load(L"Velmora Help")) return 1;
    form.Show(showCommand);
    return forms::RunMessageLoop();
}
