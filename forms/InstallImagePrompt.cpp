#include "forms/InstallImagePrompt.h"

#include "forms/MsgBox.h"
#include "imaging/core/ImagePrompt.h"

namespace forms {

void InstallImagePrompt()
{
    ImagePrompt prompt;
    prompt.askYesNo = [](const std::wstring& question, const std::wstring& title) {
        // "No" is the default button: an overwrite is never one key press away.
        return MsgBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, title) == IDYES;
    };
    prompt.showMessage = [](const std::wstring& message) { MsgBox(message, MB_OK); };
    ImagePrompt::Install(std::move(prompt));
}

}  // namespace forms
