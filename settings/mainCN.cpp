/*
 * Starts the settings program. The splash is shown and given a chance to paint, and then the
 * settings window is built. The splash is hidden as the window appears, and the message loop runs
 * until it ends.
 */
#include "settings/mainCN.h"

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "common/AppIcon.h"
#include "forms/DoEvents.h"
#include "forms/MessageLoop.h"
#include "settings/frmSplash.h"
#include "settings/mainWin.h"

namespace {

std::unique_ptr<mainWin> g_mainWin;

}  // namespace

frmSplash& Splash()
{
    // A function-local static: it is made on the first call and destroyed at program exit.
    static frmSplash splash;
    return splash;
}

mainWin* SettingsWindow()
{
    return g_mainWin.get();
}

int Main()
{
    ::InitCommonControls();
    Splash().Open();
    forms::DoEvents();  // lets the splash paint before the settings window is built
    g_mainWin = std::make_unique<mainWin>();
    if (!g_mainWin->Open())
        return 1;
    SetIcon(g_mainWin->hWnd(), L"AAA", true);
    Splash().Finish();
    g_mainWin->Show();
    ::SetForegroundWindow(g_mainWin->hWnd());
    const int code = forms::RunMessageLoop();
    // Destroys the settings window before Main returns, while the loop's exit code is kept.
    g_mainWin.reset();
    return code;
}
