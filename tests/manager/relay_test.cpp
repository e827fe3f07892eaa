// The event relay on its own: a real Orskel.exe against a window of this test that bears
// the relay's mark, on this test's desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ManagerTestSupport.h"
#include "common/WindowMark.h"
#include "manager/relay/cOrskel.h"

using namespace mtest;

namespace {

// Orskel.exe is taken from the test binaries' folder, so it must be built beside the tests.
std::wstring OrskelPath()
{
    return BinFolder() + L"\\Orskel.exe";
}

Process StartRelay(int n)
{
    // The instance number follows a leading space, the form ParseInstance accepts below, e.g. " 3"
    // for instance 3.
    return StartProcess(OrskelPath(), L" " + std::to_wstring(n));
}

std::vector<std::string> BlockNames(int n)
{
    std::vector<std::string> names;
    // names[k] belongs to event index EventIndex(n, 1) + k, which the tests below rely on when
    // they set events by index and compare names.
    for (int i = EventIndex(n, 1); i < EventIndex(n, 1) + EventBlockSize(n); ++i)
        names.push_back(GetEventName(i));
    return names;
}

// Counts each name's occurrences so that losses and repeats both show: {"a", "b", "a"} gives a→2,
// b→1.
std::map<std::string, int> Tally(const std::vector<std::string>& received)
{
    std::map<std::string, int> tally;
    for (const auto& name : received)
        ++tally[name];
    return tally;
}

// Stops the relay through its block's stop event, as the system does, and waits for it.
void StopRelay(const Events& events, int n, RecordingWindow& window, const Process& relay)
{
    // The count is taken before the stop so that the wait below ends only when a new message, the
    // stop's name, arrives.
    const size_t before = window.Received().size();
    events.Set(ShutdownEventIndex(n));
    PumpUntil([&] { return window.Received().size() > before; }, 5000);
    // Destroying the window after the stop is what lets the relay end.
    window.Destroy();
    // A relay still running after 5 s is ended by id so it does not outlive the test.
    if (!Ended(relay, 5000))
        EndById(relay.id);
}

class RelayTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST(RelayInstance, CommandLineNamesTheInstance)
{
    struct Case {
        const wchar_t* line;
        int n;
    } cases[] = {
        {L" 1", 1}, {L" 5", 5}, {L" 3 ", 3}, {L"C:\\a b\\Orskel.exe 4", 4}, {L"", 0}, {L" ", 0},
        {L" 0", 0}, {L" 6", 0}, {L" 12", 0}, {L" x", 0}, {L"Orskel.exe", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cOrskel::ParseInstance(c.line), c.n) << std::string(c.line, c.line + wcslen(c.line));
}

TEST(RelayInstance, BadCommandLineOrMissingEventsEndAtOnce)
{
    // 9 is outside 1–5, so the relay must end at once with exit code 1.
    Process bad = StartProcess(OrskelPath(), L" 9");
    ASSERT_TRUE(Ended(bad, 10000));
    EXPECT_EQ(ExitCode(bad), 1u);

    // Without the manager's events there is nothing to relay.
    ASSERT_FALSE(EventExists(EventIndex(2, 1))) << "events left over from another run";
    Process orphan = StartRelay(2);
    ASSERT_TRUE(Ended(orphan, 10000));
    EXPECT_EQ(ExitCode(orphan), 2u);
}

TEST_P(RelayTest, EachSignalArrivesOnceWithTheFullNameAndNoTerminator)
{
    const int n = GetParam();
    Events events;
    RecordingWindow window(WindowMark(n));
    Process relay = StartRelay(n);
    ASSERT_TRUE(relay.handle);
    const auto names = BlockNames(n);

    // One at a time.
    for (size_t k = 0; k < names.size(); ++k) {
        // The stop event is skipped because it would end the relay, so single is one less than the
        // block size.
        if (static_cast<int>(k) + EventIndex(n, 1) == ShutdownEventIndex(n))
            continue;
        events.Set(EventIndex(n, 1) + static_cast<int>(k));
        // Waiting for the last received name to equal names[k] ties each signal to the exact name
        // it must bring.
        ASSERT_TRUE(PumpUntil([&] { return !window.Received().empty() && window.Received().back() == names[k]; }, 5000))
            << names[k];
    }
    const size_t single = window.Received().size();
    EXPECT_EQ(single, names.size() - 1);
    for (size_t i = 0; i < single; ++i)
        EXPECT_EQ(window.Counts()[i], window.Received()[i].size());

    // A burst of the whole block except the stop, set in one go.
    for (int i = EventIndex(n, 1); i < EventIndex(n, 1) + EventBlockSize(n); ++i) {
        if (i != ShutdownEventIndex(n))
            events.Set(i);
    }
    // The burst is complete once the total has doubled, single names after the first round.
    ASSERT_TRUE(PumpUntil([&] { return window.Received().size() >= 2 * single; }, 5000));
    PumpFor(300);  // nothing more may come
    std::vector<std::string> burst(window.Received().begin() + single, window.Received().end());
    auto tally = Tally(burst);
    // A burst as large as the first round, with each name counted once, means no event was merged
    // or repeated.
    EXPECT_EQ(burst.size(), single);
    for (const auto& name : names) {
        if (name != GetEventName(ShutdownEventIndex(n))) {
            EXPECT_EQ(tally[name], 1) << name;
        }
    }
    // Events of other blocks are not this relay's business.
    const int other = n == 1 ? 2 : 1;
    events.Set(EventIndex(other, 1));
    PumpFor(300);
    EXPECT_EQ(window.Received().size(), 2 * single);
    // A zero-timeout wait returns at once; on an auto-reset event it also clears the signal.
    WaitForSingleObject(events[EventIndex(other, 1)], 0);

    StopRelay(events, n, window, relay);
    EXPECT_EQ(window.Received().back(), GetEventName(ShutdownEventIndex(n)));
    // StopRelay has already waited, so a zero-timeout check suffices.
    EXPECT_TRUE(Ended(relay, 0)) << "the relay must end once its window has gone after the stop";
    EXPECT_EQ(ExitCode(relay), 0u);
}

// Instances 1 to 5, each with its own event block and window mark.
INSTANTIATE_TEST_SUITE_P(Instances, RelayTest, ::testing::Values(1, 2, 3, 4, 5));

TEST(RelayDelivery, SignalsBeforeTheWindowExistsArriveWhenItAppears)
{
    const int n = 3;
    Events events;
    Process relay = StartRelay(n);
    ASSERT_TRUE(relay.handle);
    PumpFor(300);  // the relay waits with no window to serve
    const int first = EventIndex(n, 1);
    events.Set(first);
    events.Set(first + 4);
    PumpFor(500);
    events.Set(first + 8);
    PumpFor(700);
    // Some 1.5 s without a window must not end the relay.
    EXPECT_FALSE(Ended(relay, 0));

    RecordingWindow window(WindowMark(n));
    ASSERT_TRUE(PumpUntil([&] { return window.Received().size() >= 3; }, 5000));
    PumpFor(300);
    auto tally = Tally(window.Received());
    // Exactly three means nothing was repeated while the relay waited for a window.
    EXPECT_EQ(window.Received().size(), 3u);
    EXPECT_EQ(tally[GetEventName(first)], 1);
    EXPECT_EQ(tally[GetEventName(first + 4)], 1);
    EXPECT_EQ(tally[GetEventName(first + 8)], 1);

    StopRelay(events, n, window, relay);
    EXPECT_EQ(ExitCode(relay), 0u);
}

TEST(RelayDelivery, AWindowThatVanishesMidBurstLosesNothingForItsSuccessor)
{
    const int n = 4;
    Events events;
    // The first window goes away as soon as it has received one message.
    auto first = std::make_unique<RecordingWindow>(WindowMark(n), [](RecordingWindow& w) { w.Destroy(); });
    Process relay = StartRelay(n);
    ASSERT_TRUE(relay.handle);
    const int base = EventIndex(n, 1);
    const int burst[] = {base, base + 1, base + 2, base + 3, base + 4, base + 5};
    for (int i : burst)
        events.Set(i);
    // The first window takes exactly one event; the other five must wait for a successor.
    ASSERT_TRUE(PumpUntil([&] { return first->Received().size() == 1; }, 5000));
    PumpFor(300);
    EXPECT_FALSE(Ended(relay, 0)) << "the relay must survive its window";

    RecordingWindow second(WindowMark(n));
    ASSERT_TRUE(PumpUntil([&] { return second.Received().size() >= 5; }, 5000));
    PumpFor(300);
    std::vector<std::string> all = first->Received();
    all.insert(all.end(), second.Received().begin(), second.Received().end());
    auto tally = Tally(all);
    // Six in all, each once, across both windows: nothing lost and nothing sent twice.
    EXPECT_EQ(all.size(), 6u);
    for (int i : burst)
        EXPECT_EQ(tally[GetEventName(i)], 1) << GetEventName(i);

    StopRelay(events, n, second, relay);
    EXPECT_EQ(ExitCode(relay), 0u);
}

TEST(RelayLifetime, AStopWithNoWindowLeftEndsTheRelay)
{
    // The window it served has gone without a stop; the stop that follows ends the relay.
    const int n = 2;
    Events events;
    Process relay = StartRelay(n);
    {
        // The window lives only in this block, so it is gone before the stop is set.
        RecordingWindow window(WindowMark(n));
        events.Set(EventIndex(n, 1));
        ASSERT_TRUE(PumpUntil([&] { return window.Received().size() == 1; }, 5000));
    }
    events.Set(ShutdownEventIndex(n));
    // The relay must end within 5 s even though no window is there to receive the stop's name.
    EXPECT_TRUE(Ended(relay, 5000));
    // Cleanup for a relay that did not end.
    if (!Ended(relay, 0))
        EndById(relay.id);
}
