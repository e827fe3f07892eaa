// The application object of our forms runtime: where the program lives and what it is called.
#pragma once

#include <windows.h>
#include <string>

namespace forms {

class App {
public:
    // Folder of the running program, without a trailing backslash (a drive root keeps its "\").
    static std::wstring Path();
    // File name of the running program without its ".exe" ending, e.g. "Velmora2".
    static std::wstring EXEName();
    // Module handle of the program, for resources and window classes.
    static HINSTANCE hInstance();
};

}  // namespace forms
