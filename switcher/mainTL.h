#pragma once
// The switcher's start: loads the form and runs the program until the form unloads.

#include <string>

class mainW;

namespace mainTL {

// Runs the switcher with the program's command-line text; returns the exit code.
int Main(const std::wstring& CommandLine);

// The one form of the program, while it runs.
mainW* Form();

} // namespace mainTL
