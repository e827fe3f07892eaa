// How the image library and the drawing classes ask the user something. They show no window of
// their own: a program installs a prompt at start-up (the forms runtime's InstallImagePrompt), and
// with none installed every question gets the safe answer (no) and every message goes unshown.
#pragma once

#include <functional>
#include <string>

struct ImagePrompt {
    // A yes/no question; true for yes.
    std::function<bool(const std::wstring& question, const std::wstring& title)> askYesNo;
    // A message, titled with the program's name.
    std::function<void(const std::wstring& message)> showMessage;

    // Replaces the installed prompt; an empty one installs nothing.
    static void Install(ImagePrompt prompt);
    // Ask through the installed prompt, with the safe answers when there is none.
    static bool AskYesNo(const std::wstring& question, const std::wstring& title);
    static void ShowMessage(const std::wstring& message);
};
