// Lets the image library and the drawing classes ask through the forms runtime's message box.
// A program calls it once at start-up; without it they ask nobody and take the safe answer.
#pragma once

namespace forms {

void InstallImagePrompt();

}  // namespace forms
