// Lets pending messages run, as the forms runtime's DoEvents does.
#pragma once

namespace forms {

// Dispatches every message waiting for this thread, then returns. A WM_QUIT met on the way is
// posted again, so the program's own loop still ends.
void DoEvents();

}  // namespace forms
