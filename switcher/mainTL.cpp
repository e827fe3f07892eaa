#include "switcher/mainTL.h"

#include "common/AppIcon.h"
#include "forms/MessageLoop.h"
#include "switcher/mainW.h"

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
    } catch (...) {
        loaded = false;
    }
    if (!loaded || g_mainW->StartFailed()) {
        g_mainW.reset();
        return 1;
    }
    SetIcon(g_mainW->hWnd(), L"AAA", true);
    // Preview popup, not built yet: loading the backdrop form FormBg.
    const int exitCode = forms::RunMessageLoop();
    g_mainW.reset();
    return exitCode;
}

} // namespace mainTL
