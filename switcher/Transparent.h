#pragma once
// Cuts a borderless form to the shapes of its picture boxes, so that whatever lies behind the
// form shows through everywhere else.

#include <windows.h>

namespace Transparent {

// The form's window region becomes the exclusive-or of the rectangles of its own picture
// boxes (boxes inside them do not count). A form with a border is a design fault: a message
// box says so and the program ends.
void ShapeFormToPictures(HWND Form);

// Moves the form over the whole screen (after the display changed size), keeping its place in
// the z order and the activation.
void CoverScreen(HWND Form);

} // namespace Transparent
