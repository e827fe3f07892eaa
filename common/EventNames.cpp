/*
 * Builds the 54 event names once into a fixed table and hands out copies by 1-based index. Each
 * switcher's block is filled from its kind, then the manager's six entries take indices 49 to 54.
 */
#include "common/EventNames.h"

#include <array>

namespace {

std::array<std::string, kEventCount> g_names;

// Entry kind of one switcher's block of twelve; s is the switcher's digit.
std::string BlockSuffix(int s, int kind)
{
    const std::string sw = std::to_string(s);
    if (kind < kUpdate)
        return "Switcher" + sw + "SwitchTo" + std::to_string(kind - kSwitchTo + 1);
    if (kind < kReadRegSwitcher)
        return "Switcher" + sw + "Update" + std::to_string(kind - kUpdate + 1);
    switch (kind) {
    case kReadRegSwitcher: return "ReadRegSwitcher" + sw;
    case kShutdownSwitcher: return "ShutdownSwitcher" + sw;
    case kShowPreview: return "ShowPreviewSwitcher" + sw;
    default: return "ShowPopupSwitcher" + sw;
    }
}

} // namespace

void InitEventNames()
{
    // Maps owner and kind to the table's 0-based slot: owner 2, kind 5 gives EventIndex 17, slot
    // 16, named with the suffix Switcher2Update1.
    auto entry = [](int owner, int kind) -> std::string& {
        return g_names[static_cast<size_t>(EventIndex(owner, kind) - 1)];
    };
    for (int s = 1; s <= kSwitcherCount; ++s)
        for (int kind = 1; kind <= kEventBlockSize; ++kind)
            entry(s, kind) = kEventPrefix + BlockSuffix(s, kind);
    // Manager kinds 1 to 4 take indices 49 to 52, and ReadReg and Shutdown then fill 53 and 54, so
    // no slot stays empty.
    for (int n = 1; n <= kSwitcherCount; ++n)
        entry(kManagerOwner, kSwitchToDesktop + n - 1) = kEventPrefix + ("SwitchToDesktop" + std::to_string(n));
    entry(kManagerOwner, kReadReg) = std::string(kEventPrefix) + "ReadReg";
    entry(kManagerOwner, kShutdown) = std::string(kEventPrefix) + "Shutdown";
}

std::string GetEventName(int index)
{
    if (index < 1 || index > kEventCount)
        return std::string();
    return g_names[static_cast<size_t>(index - 1)];
}
