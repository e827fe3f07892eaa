/*
 * Checks that GetEventName turns each index from 1 to 54 into Local\qelware_ followed by the
 * matching suffix of kSuffixes: twelve entries for each of four switchers, then four desktop
 * switches, ReadReg and Shutdown. Any index outside that range gives empty text, and
 * InitEventNames may run more than once with the same outcome.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/EventNames.h"

namespace {

// The system's event order, as the other programs index it.
const char* const kSuffixes[kEventCount] = {
    "Switcher1SwitchTo1", "Switcher1SwitchTo2", "Switcher1SwitchTo3", "Switcher1SwitchTo4",
    "Switcher1Update1", "Switcher1Update2", "Switcher1Update3", "Switcher1Update4",
    "ReadRegSwitcher1", "ShutdownSwitcher1", "ShowPreviewSwitcher1", "ShowPopupSwitcher1",
    "Switcher2SwitchTo1", "Switcher2SwitchTo2", "Switcher2SwitchTo3", "Switcher2SwitchTo4",
    "Switcher2Update1", "Switcher2Update2", "Switcher2Update3", "Switcher2Update4",
    "ReadRegSwitcher2", "ShutdownSwitcher2", "ShowPreviewSwitcher2", "ShowPopupSwitcher2",
    "Switcher3SwitchTo1", "Switcher3SwitchTo2", "Switcher3SwitchTo3", "Switcher3SwitchTo4",
    "Switcher3Update1", "Switcher3Update2", "Switcher3Update3", "Switcher3Update4",
    "ReadRegSwitcher3", "ShutdownSwitcher3", "ShowPreviewSwitcher3", "ShowPopupSwitcher3",
    "Switcher4SwitchTo1", "Switcher4SwitchTo2", "Switcher4SwitchTo3", "Switcher4SwitchTo4",
    "Switcher4Update1", "Switcher4Update2", "Switcher4Update3", "Switcher4Update4",
    "ReadRegSwitcher4", "ShutdownSwitcher4", "ShowPreviewSwitcher4", "ShowPopupSwitcher4",
    "SwitchToDesktop1", "SwitchToDesktop2", "SwitchToDesktop3", "SwitchToDesktop4",
    "ReadReg", "Shutdown",
};

TEST(EventNames, EveryIndexHasTheSystemsFullName)
{
    InitEventNames();
    InitEventNames();  // a second call writes the same names
    // Suffix i - 1 belongs to index i, since the names count from 1.
    for (int i = 1; i <= kEventCount; ++i)
        EXPECT_EQ(GetEventName(i), std::string("Local\\qelware_") + kSuffixes[i - 1]) << "index " << i;
}

TEST(EventNames, BlockRuleAndLandmarks)
{
    InitEventNames();
    struct Case {
        int index;
        const char* suffix;
    };
    // Worked: (3 - 1) * 12 + 4 + 2 = 30; switcher 3's block starts at 25 with its four SwitchTo
    // entries, so 29 is Update1 and 30 is Update2.
    const Case cases[] = {
        {1, "Switcher1SwitchTo1"}, {12, "ShowPopupSwitcher1"}, {13, "Switcher2SwitchTo1"},
        {15, "Switcher2SwitchTo3"}, {48, "ShowPopupSwitcher4"}, {49, "SwitchToDesktop1"},
        {53, "ReadReg"},           {54, "Shutdown"},
        // switcher s's entry for an update from switcher k is (s - 1) * 12 + 4 + k
        {(3 - 1) * 12 + 4 + 2, "Switcher3Update2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetEventName(c.index), std::string("Local\\qelware_") + c.suffix) << "index " << c.index;
}

TEST(EventNames, OutOfRangeIndicesGiveEmptyText)
{
    InitEventNames();
    // 0 and 55 lie just outside the 54 entries; the others check that negative, 16-bit extreme and
    // large values are refused as well.
    for (int index : {0, 55, -1, 32767, -32768, 100000})
        EXPECT_EQ(GetEventName(index), "") << "index " << index;
}

} // namespace
