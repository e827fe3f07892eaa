// The GIF player's playback: what LoadGIF reports to its owner, the animation states, the
// one-shot timer with its loops, and drawing frames with transparency and palettes.

#include "GifTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace giftest;

namespace {

// The same four-colour palette: 0 black, 1 red, 2 green, 3 blue.
const Colors kRgb = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

// Builds frames of 2 x 2, each filled with index 1, 2, 3, 1, and so on. The loop block is written
// only for loops >= 0, so the default of -1 gives a file with no loop count.
std::vector<uint8_t> Animation(int frames, int delayCs, int loops = -1)
{
    GifBuilder g(2, 2, kRgb);
    if (loops >= 0)
        g.Netscape(loops);
    for (int i = 0; i < frames; ++i)
        g.Control(1, delayCs).Image(0, 0, 2, 2, Fill(2, 2, static_cast<uint8_t>(1 + i % 3)));
    return g.Trailer().bytes;
}

// Bundles one test GIF with everything a loaded player needs. The viewer is declared last, so it
// is destroyed before the owner and the timer window it refers to.
struct Player {
    explicit Player(const std::vector<uint8_t>& bytes) : file(bytes) { owner.target = canvas.dc(); }
    int32_t Load(bool withOwner = true, HWND window = nullptr)
    {
        // With withOwner false, the player gets no owner. Without an explicit window, the player's
        // own timer window is used.
        return viewer.LoadGIF(file.path, 5, withOwner ? &owner : nullptr, window ? window : timer.hwnd);
    }
    TempGif file;
    TimerWindow timer;
    Canvas canvas{2, 2, RGB(1, 2, 3)};
    Recorder owner;
    cGIFViewer viewer;
};

using Msg = Recorder::Message;

TEST(cGIFViewerPlay, LoadReportsProgressAndShowsFrameOne)
{
    Player p(Animation(2, 10));
    ASSERT_EQ(p.Load(), 2);
    // Each record holds three values; the third climbs 0, 50, 100 while the two frames are read.
    // The owner is asked to draw frame 1 exactly once.
    EXPECT_EQ(p.owner.messages, (std::vector<Msg>{{1, 1, 0}, {1, 1, 50}, {2, 1, 100}, {2, 1, 100}}));
    EXPECT_EQ(p.owner.asked, std::vector<int32_t>{1});
    EXPECT_EQ(p.viewer.AnimationIndex(), 1);
    EXPECT_EQ(p.viewer.AnimationState(), 0);
}

TEST(cGIFViewerPlay, LoadWithoutATimerReturnsMinusTheCount)
{
    {
        Player p(Animation(3, 10));
        // With no owner, the count comes back negative, and no frame is made current, so
        // AnimationIndex stays 0.
        EXPECT_EQ(p.Load(false), -3) << "no owner";
        EXPECT_EQ(p.viewer.AnimationIndex(), 0);
        p.viewer.SetAnimationState(1);
        EXPECT_EQ(p.viewer.AnimationState(), 0) << "no owner, no animation";
        EXPECT_TRUE(p.viewer.RenderFrame(2, p.canvas.dc())) << "but frames still draw";
        // Frame 2 is filled with index 2, which is green.
        EXPECT_EQ(p.canvas.At(1, 1), RGB(0, 0xFF, 0));
    }
    {
        // A window of another thread cannot carry this thread's timer.
        HWND foreign = nullptr;
        UniqueHandle made(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // A message-only window is created on another thread and kept alive until done is
        // signalled, so it is still a valid window when Load is handed it.
        std::thread other([&] {
            foreign = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            SetEvent(made.get());
            WaitForSingleObject(done.get(), 10000);
            DestroyWindow(foreign);
        });
        WaitForSingleObject(made.get(), 10000);
        Player p(Animation(3, 10));
        EXPECT_TRUE(IsWindow(foreign));
        EXPECT_EQ(p.Load(true, foreign), -3) << "window of another thread";
        // When the window belongs to another thread, the owner gets none of the loading messages
        // either.
        EXPECT_TRUE(p.owner.messages.empty());
        p.viewer.SetAnimationState(1);
        EXPECT_EQ(p.viewer.AnimationState(), 0);
        SetEvent(done.get());
        other.join();
    }
    {
        Player p(Animation(3, 10));
        // 0x1234 is not a window handle, so no timer can be set on it.
        EXPECT_EQ(p.viewer.LoadGIF(p.file.path, 5, &p.owner, reinterpret_cast<HWND>(0x1234)), -3)
            << "not a window";
    }
    {
        // The player is built from empty bytes only to have an owner and a timer; a path that does
        // not exist is loaded instead.
        Player p({});
        EXPECT_EQ(p.viewer.LoadGIF(L"Z:/missing.gif", 5, &p.owner, p.timer.hwnd), 0);
        EXPECT_TRUE(p.owner.messages.empty()) << "a missing file sends nothing";
    }
}

TEST(cGIFViewerPlay, LoopCountRunsTheFramesThatOftenAndEndsOnFrameOne)
{
    // Three frames with delay 0 and a loop count of 2. SetMinimumDelay(10) raises the zero delays,
    // so the timer ticks quickly.
    Player p(Animation(3, 0, 2));
    ASSERT_EQ(p.Load(), 3);
    p.viewer.SetMinimumDelay(10);
    p.owner.asked.clear();
    p.owner.messages.clear();
    p.viewer.SetAnimationState(1);
    EXPECT_EQ(p.viewer.AnimationState(), 1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return p.owner.Ended(); }, 10000));
    // Two runs through the three frames, then one more draw of frame 1 as playback ends.
    EXPECT_EQ(p.owner.asked, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_EQ(p.owner.messages, (std::vector<Msg>{{1, 2, 2}}));
    EXPECT_EQ(p.viewer.AnimationState(), 0);
    // Pumping on after the end produces no further draws.
    testsupport::PumpFor(60);
    EXPECT_EQ(p.owner.asked.size(), 7u) << "no timer left behind";
}

TEST(cGIFViewerPlay, PlayOnASingleFrameDrawsItAndEnds)
{
    Player p(Animation(1, 10));
    ASSERT_EQ(p.Load(), 1);
    p.owner.asked.clear();
    p.owner.messages.clear();
    p.viewer.SetAnimationState(1);
    // With one frame there is nothing to time: play draws that frame once and stops at once.
    EXPECT_EQ(p.owner.asked, std::vector<int32_t>{1});
    EXPECT_EQ(p.owner.messages, (std::vector<Msg>{{1, 2, 1}}));
    EXPECT_EQ(p.viewer.AnimationState(), 0);
}

// Each action from a state: the state after it and the frame shown. Delays are long, so the
// timer never fires during the test.
TEST(cGIFViewerPlay, StatesPauseStepAndPlay)
{
    // Frame delays of 1000 keep the timer from firing between the steps.
    Player p(Animation(3, 1000));
    ASSERT_EQ(p.Load(), 3);
    const struct {
        int32_t action, state, index;
        const char* what;
    } steps[] = {
        {1, 1, 1, "play from stopped starts at frame 1"},
        {1, 1, 1, "play while playing changes nothing"},
        {2, 2, 1, "pause"},
        {2, 0, 1, "pause while paused stops"},
        {1, 1, 1, "play after stop restarts at frame 1"},
        {2, 2, 1, "pause"},
        {1, 1, 2, "play after pause continues with the next frame"},
        {3, 3, 2, "step while playing keeps the frame"},
        {3, 3, 3, "step while stepped advances"},
        {3, 3, 1, "step past the end comes back to frame 1"},
        {4, 3, 1, "draw keeps the state"},
        {9, 0, 1, "an unknown action stops"},
        {3, 3, 2, "step while stopped advances"},
        {0, 0, 2, "stop"},
    };
    for (const auto& s : steps) {
        p.owner.asked.clear();
        p.viewer.SetAnimationState(s.action);
        EXPECT_EQ(p.viewer.AnimationState(), s.state) << s.what;
        EXPECT_EQ(p.viewer.AnimationIndex(), s.index) << s.what;
    }
    // Pending messages are pumped before the player is destroyed.
    testsupport::PumpFor(50);
}

TEST(cGIFViewerPlay, StepWhilePlayingStopsTheTimerAndResetsTheLoops)
{
    // Two frames, two loops, with the minimum delay set to 10 so that ticks come quickly.
    Player p(Animation(2, 0, 2));
    ASSERT_EQ(p.Load(), 2);
    p.viewer.SetMinimumDelay(10);
    p.viewer.SetAnimationState(1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return p.owner.asked.size() >= 5; }, 5000));  // one loop done
    p.viewer.SetAnimationState(3);
    const size_t shown = p.owner.asked.size();
    testsupport::PumpFor(60);
    EXPECT_EQ(p.owner.asked.size(), shown) << "the timer was stopped";
    // Two more full loops are needed now: the counter started again.
    p.viewer.SetAnimationState(1);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return p.owner.Ended(); }, 5000));
    EXPECT_EQ(p.owner.messages.back(), (Msg{1, 2, 2}));
    // Both loops run in full after the restart: at least 2 x 2 more frame draws.
    EXPECT_GE(p.owner.asked.size() - shown, 4u);
}

TEST(cGIFViewerPlay, PlayersShareOneTimerWindow)
{
    // All three players put their timers on one window. Each uses its own timer id, so their ticks
    // do not mix.
    TimerWindow shared;
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 3; ++i) {
        // The players have 2, 3 and 4 frames with one loop each, so they finish at different
        // times.
        players.push_back(std::make_unique<Player>(Animation(2 + i, 0, 1)));
        ASSERT_EQ(players.back()->Load(true, shared.hwnd), 2 + i);
        players.back()->viewer.SetMinimumDelay(10);
    }
    for (auto& p : players)
        p->viewer.SetAnimationState(1);
    ASSERT_TRUE(testsupport::PumpUntil(
        [&] {
            for (auto& p : players)
                if (!p->owner.Ended())
                    return false;
            return true;
        },
        5000));
    for (size_t i = 0; i < players.size(); ++i)
        EXPECT_EQ(players[i]->owner.asked.size(), 1 + (1 + 2 + i)) << "player " << i;  // load + one loop + frame 1
}

TEST(cGIFViewerPlay, GoingAwayWhilePlayingLeavesNoTimerBehind)
{
    // The owner outlives the player, so that a late tick of a gone player would show in it.
    TimerWindow shared;
    TempGif file(Animation(3, 0));
    Canvas canvas{2, 2, RGB(1, 2, 3)};
    Recorder owner;
    owner.target = canvas.dc();
    auto viewer = std::make_unique<cGIFViewer>();
    const UINT_PTR timerId = reinterpret_cast<UINT_PTR>(viewer.get());  // the player's timer id

    ASSERT_EQ(viewer->LoadGIF(file.path, 5, &owner, shared.hwnd), 3);
    viewer->SetMinimumDelay(10);
    viewer->SetAnimationState(1);
    testsupport::PumpFor(30);
    viewer->UnloadGIF();
    EXPECT_EQ(viewer->AnimationState(), 0);
    // KillTimer fails because the timer id is no longer set on the window: unloading removed it.
    EXPECT_FALSE(KillTimer(shared.hwnd, timerId)) << "unloaded with its timer still pending";
    viewer->SetAnimationState(1);
    EXPECT_EQ(viewer->AnimationState(), 0) << "unloaded: the owner is gone";

    ASSERT_EQ(viewer->LoadGIF(file.path, 5, &owner, shared.hwnd), 3);
    viewer->SetMinimumDelay(10);
    viewer->SetAnimationState(1);
    viewer.reset();  // destroyed with a timer pending
    // The destructor likewise removed the pending timer before the player went away.
    EXPECT_FALSE(KillTimer(shared.hwnd, timerId)) << "destroyed with its timer still pending";
    const size_t asked = owner.asked.size();
    testsupport::PumpFor(60);
    EXPECT_EQ(owner.asked.size(), asked) << "a gone player still drew";
}

TEST(cGIFViewerPlay, PostNotifyReportsTheDrawnFrame)
{
    Player p(Animation(2, 1000));
    ASSERT_EQ(p.Load(), 2);
    // With postNotify set, the owner records a notification after each draw. Stepping from the
    // loaded state moves to frame 2, and the record carries that frame and the owner's DC.
    p.owner.postNotify = true;
    p.owner.messages.clear();
    p.viewer.SetAnimationState(3);
    EXPECT_EQ(p.owner.messages, (std::vector<Msg>{{2, 0, reinterpret_cast<intptr_t>(p.canvas.dc())}}));
}

// A transparent frame keeps the destination under its transparent index; the next frame with
// the same palette shows that index in its true colour again.
TEST(cGIFViewerPlay, TransparentFramesOverAColouredDC)
{
    GifBuilder g(2, 1, kRgb);
    // Frame 1 treats index 1 as transparent, so the left pixel keeps the canvas colour and the
    // right pixel shows green.
    g.Control(0, 10, true, 1).Image(0, 0, 2, 1, {1, 2});
    g.Control(0, 10).Image(0, 0, 2, 1, {1, 2});
    // Frame 3 uses the same palette but makes index 3 transparent, so the right pixel keeps the
    // canvas colour while index 1 shows red again.
    g.Control(0, 10, true, 3).Image(0, 0, 2, 1, {1, 3});
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    ASSERT_EQ(v.LoadGIF(file.path, 1), -3);
    Canvas canvas(2, 1, RGB(10, 20, 30));
    const struct {
        int32_t frame;
        COLORREF left, right;
    } cases[] = {
        {1, RGB(10, 20, 30), RGB(0, 0xFF, 0)},
        {2, RGB(0xFF, 0, 0), RGB(0, 0xFF, 0)},
        {3, RGB(0xFF, 0, 0), RGB(10, 20, 30)},
        {2, RGB(0xFF, 0, 0), RGB(0, 0xFF, 0)},
    };
    for (const auto& c : cases) {
        // The canvas is reset before each draw, so only the pixels written by that frame decide
        // the result.
        canvas.Clear(RGB(10, 20, 30));
        ASSERT_TRUE(v.RenderFrame(c.frame, canvas.dc()));
        EXPECT_EQ(canvas.At(0, 0), c.left) << "frame " << c.frame;
        EXPECT_EQ(canvas.At(1, 0), c.right) << "frame " << c.frame;
    }
}

TEST(cGIFViewerPlay, RenderFrameRefusesBadIndicesAndHandles)
{
    Player p(Animation(2, 10));
    EXPECT_FALSE(p.viewer.RenderFrame(1, p.canvas.dc())) << "nothing loaded";
    ASSERT_EQ(p.Load(false), -2);
    EXPECT_FALSE(p.viewer.RenderFrame(0, p.canvas.dc()));
    EXPECT_FALSE(p.viewer.RenderFrame(3, p.canvas.dc()));
    // 0x5678 is not a DC handle, so the draw is refused.
    EXPECT_FALSE(p.viewer.RenderFrame(1, reinterpret_cast<HDC>(0x5678)));
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A window handle in place of an HDC is accepted, and the frame is drawn on that window.
    EXPECT_TRUE(p.viewer.RenderFrame(1, reinterpret_cast<HDC>(window))) << "a window's DC";
    DestroyWindow(window);
}

TEST(cGIFViewerPlay, StretchModesPlaceTheFrame)
{
    // A 2 x 2 frame: red on top, green below.
    GifBuilder g(2, 2, kRgb);
    // Row 0 is index 1 (red) and row 1 is index 2 (green).
    g.Image(0, 0, 2, 2, {1, 1, 2, 2});
    TempGif file(g.Trailer().bytes);
    cGIFViewer v;
    ASSERT_EQ(v.LoadGIF(file.path, 1), -1);
    const COLORREF back = RGB(10, 20, 30), red = RGB(0xFF, 0, 0), green = RGB(0, 0xFF, 0);
    const struct {
        int32_t mode;
        POINT probe;
        COLORREF expected;
    } cases[] = {
        {0, {1, 1}, green}, {0, {3, 3}, back},    // actual size at the top left
        {8, {4, 3}, red},   {8, {4, 4}, green},   // centred: (4,3) to (6,5) in 10 x 8
        {1, {7, 0}, red},   {1, {7, 7}, green},   {1, {9, 0}, back},  // 8 x 8, as large as fits
        {2, {9, 0}, red},   {2, {9, 7}, green},   // stretched over all 10 x 8
        {3, {1, 1}, green}, {3, {2, 2}, back},    // never enlarged
        {9, {1, 0}, red},   {9, {0, 0}, back},    // proportional and centred: x 1 to 9
    };
    for (const auto& c : cases) {
        Canvas canvas(10, 8, back);
        // The target rectangle is 0, 0, 10, 8, the whole canvas, and the mode is the last
        // argument. For mode 8, for example, the 2 x 2 frame is centred at ((10 - 2) / 2, (8 - 2)
        // / 2) = (4, 3).
        ASSERT_TRUE(v.RenderFrame(1, canvas.dc(), nullptr, false, 0, 0, 10, 8, c.mode));
        EXPECT_EQ(canvas.At(c.probe.x, c.probe.y), c.expected)
            << "mode " << c.mode << " at " << c.probe.x << "," << c.probe.y;
    }
}

} // namespace
