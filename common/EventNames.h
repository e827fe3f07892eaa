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

// The table's layout. Owners 1 to 4 are the switchers, each with a block of twelve events;
// owner 5 is the manager, whose block holds the six global events at the table's end.
constexpr int kSwitcherCount = 4;
constexpr int kManagerOwner = 5;
constexpr int kEventBlockSize = 12;

// Kinds of the entries of a switcher's block.
constexpr int kSwitchTo = 1;          // 1 to 4: switch to desktop 1 to 4
constexpr int kUpdate = 5;            // 5 to 8: desktop 1 to 4 has a new thumbnail
constexpr int kReadRegSwitcher = 9;
constexpr int kShutdownSwitcher = 10;
constexpr int kShowPreview = 11;
constexpr int kShowPopup = 12;
// Kinds of the manager's block (the global events).
constexpr int kSwitchToDesktop = 1;   // 1 to 4: desktop 1 to 4 is to be shown
constexpr int kReadReg = 5;
constexpr int kShutdown = 6;

// The index of entry kind of owner's block; kind 0 gives the index just before the block.
constexpr int EventIndex(int owner, int kind)
{
    return (owner - 1) * kEventBlockSize + kind;
}
// The number of events in owner's block.
constexpr int EventBlockSize(int owner)
{
    return owner == kManagerOwner ? kShutdown : kEventBlockSize;
}
// The event that stops owner's program.
constexpr int ShutdownEventIndex(int owner)
{
    return EventIndex(owner, owner == kManagerOwner ? kShutdown : kShutdownSwitcher);
}
// The owner (1 to 5) of an index, and its kind within the owner's block; 0 outside the table.
constexpr int EventOwner(int index)
{
    return index < 1 || index > kEventCount ? 0 : (index - 1) / kEventBlockSize + 1;
}
constexpr int EventKind(int index)
{
    return EventOwner(index) == 0 ? 0 : (index - 1) % kEventBlockSize + 1;
}
