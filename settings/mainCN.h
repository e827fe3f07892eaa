// The settings program's start and its program-wide objects.
#pragma once

class mainWin;
class frmSplash;

// The maker's web page, opened by the home-page tool button.
inline constexpr wchar_t kHomePage[] = L"https://velmora.example/";

// Shows the splash, builds and shows the settings window, and runs until it closes.
int Main();

// The program's one splash (made on first use) and its settings window (nullptr before Main
// made it).
frmSplash& Splash();
mainWin* SettingsWindow();
