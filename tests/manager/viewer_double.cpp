// Plays the error viewer for the manager's tests: leaves one line "viewer [<command line>]"
// in "viewer.log" beside itself and ends.
#include <windows.h>

#include "DoubleLog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    doublelog::Append(L"viewer.log", "viewer [" + doublelog::Utf8(GetCommandLineW()) + "]");
    return 0;
}
