/*
 * Keeps one process-wide prompt in a function-local static; Install replaces it, and the two
 * static calls forward to its callbacks.
 */
#include "imaging/core/ImagePrompt.h"

namespace {

ImagePrompt& Installed()
{
    static ImagePrompt prompt;
    return prompt;
}

} // namespace

void ImagePrompt::Install(ImagePrompt prompt)
{
    Installed() = std::move(prompt);
}

bool ImagePrompt::AskYesNo(const std::wstring& question, const std::wstring& title)
{
    const ImagePrompt& prompt = Installed();
    // An empty callback answers no without calling anything.
    return prompt.askYesNo && prompt.askYesNo(question, title);
}

void ImagePrompt::ShowMessage(const std::wstring& message)
{
    const ImagePrompt& prompt = Installed();
    if (prompt.showMessage)
        prompt.showMessage(message);
}
