// StartProgram: starts one of our programs (or the shell) by its full path. The path goes as the
// application name, so a blank in a folder name can never start another program; the child sees
// exactly the command line given.
#pragma once

#include <windows.h>

#include <string>

#include "common/Handles.h"

struct ProgramStart {
    std::wstring commandLine;        // what the child sees; empty: the quoted path
    std::wstring desktop;            // the desktop to start on (also the console title); empty: ours
    int show = -1;                   // an SW_ value for the first window; -1: the program decides
    bool inheritHandles = false;
};

// The started process, or an empty handle with the last error set when it could not start.
UniqueHandle StartProgram(const std::wstring& path, const ProgramStart& how = {}, DWORD* processId = nullptr);
