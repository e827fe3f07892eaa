/*
 * Owns the program's single mainW until the message loop ends, and Form exposes it. Main loads the
 * window and logs any failure, then sets its icon, loads the backdrop and runs the loop.
 */
#include "switcher/mainTL.h"

#include "common/AnsiText.h"
#include "common/AppIcon.h"
#include "common/ErrLog.h"
#include "common/WinAPIError.h"
#include "forms/MessageLoop.h"
#include "switcher/mainW.h"

#include <exception>
#include <memory>

namespace mainTL {

namespace {

std::unique_ptr<mainW> g_mainW;

} // namespace

mainW* Form()
{
    return g_mainW.get();
}

int Main(const std::wstring& CommandLine)
{
    g_mainW = std::make_unique<mainW>(CommandLine);
    bool loaded = false;
    try {
        loaded = g_mainW->LoadForm();
        if (!loaded)
            WriteErrLog(L"Tarvel: Failed to create the window (" + GetAPIErrorText(GetLastError()) + L")");
    } catch (const std::exception& e) {
        WriteErrLog(L"Tarvel: " + AnsiToWide(e.what()));
    }
    // A window that loaded but whose start-up gave up, as with a bad desktop number, also ends
    // with 1.
    if (!loaded || g_mainW->StartFailed()) {
        g_mainW.reset();
        return 1;
    }
    SetIcon(g_mainW->hWnd(), L"AAA", true);
    g_mainW->Backdrop().LoadForm();
    const int exitCode = forms::RunMessageLoop();
    g_mainW.reset();
    return exitCode;
}

} // namespace mainTL
