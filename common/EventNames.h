// EventNames: the table of the 54 named events through which the programs signal one
// another ("Local\qelware_" and a suffix, in the fixed order of the system). Names are
// 8-bit text: they go to CreateEventA/OpenEventA and travel in WM_COPYDATA.
#pragma once

#include <string>

constexpr int kEventCount = 54;
inline constexpr char kEventPrefix[] = "Local\\qelware_";

// Fills the table; call once at start-up before the first GetEventName. Calling it again
// writes the same names.
void InitEventNames();

// The full name of event index (1 to 54); the empty text for any other index.
std::string GetEventName(int index);
