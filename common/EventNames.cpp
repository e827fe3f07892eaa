#include "common/EventNames.h"

#include <array>

namespace {

std::array<std::string, kEventCount> g_names;

// Entry k of one switcher's block of twelve; s is the switcher's digit.
std::string BlockSuffix(int s, int k)
{
    const std::string sw = std::to_string(s);
    if (k <= 4)
        return "Switcher" + sw + "SwitchTo" + std::to_string(k);
    if (k <= 8)
        return "Switcher" + sw + "Update" + std::to_string(k - 4);
    switch (k) {
    case 9: return "ReadRegSwitcher" + sw;
    case 10: return "ShutdownSwitcher" + sw;
    case 11: return "ShowPreviewSwitcher" + sw;
    default: return "ShowPopupSwitcher" + sw;
    }
}

} // namespace

void InitEventNames()
{
    for (int s = 1; s <= 4; ++s)
        for (int k = 1; k <= 12; ++k)
            g_names[static_cast<size_t>((s - 1) * 12 + k - 1)] = kEventPrefix + BlockSuffix(s, k);
    for (int n = 1; n <= 4; ++n)
        g_names[static_cast<size_t>(48 + n - 1)] = kEventPrefix + ("SwitchToDesktop" + std::to_string(n));
    g_names[52] = std::string(kEventPrefix) + "ReadReg";
    g_names[53] = std::string(kEventPrefix) + "Shutdown";
}

std::string GetEventName(int index)
{
    if (index < 1 || index > kEventCount)
        return std::string();
    return g_names[static_cast<size_t>(index - 1)];
}
