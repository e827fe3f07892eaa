// The road of one switch, step by step: from a hot key posted to the real manager, through its
// relay, to the switcher (capture, switch request, message pump, resample, publish, notices).
// The switcher reports the moments of its steps on the debug output; this program listens there,
// as a debugger would. Beside each step stands its bare floor, measured in this run by this
// program alone: a relay hop (SetEvent -> Orskel -> WM_COPYDATA), a BitBlt of the screen into a
// DIB section, a SetEvent, an empty message pump, the resampler alone, a clipboard publish of a
// thumbnail-sized block. Medians; the first switch stands apart from the later ones.
//
// Run it on a real screen (Xvfb and Wine's X11 driver) with no other Velmora running:
// bench/run.sh switcher_road_bench

#include "bench/RelayHop.h"
#include "common/EventNames.h"
#include "common/Handles.h"
#include "common/WindowMark.h"
#include "switcher/modResize.h"
#include "tests/support/DebugListener.h"
#include "tests/support/TestSupport.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ChildrenOf;

double g_TicksPerMs = 1.0;

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double Ms(LONGLONG ticks)
{
    return static_cast<double>(ticks) / g_TicksPerMs;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bare steps, done here the plainest way on the same screen and sizes.
class Floors {
public:
    Floors(int screenW, int screenH, int boxW, int boxH)
        : screenW_(screenW), screenH_(screenH), boxW_(boxW), boxH_(boxH),
          format_(RegisterClipboardFormatW(L"qelware_velmora2")), event_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        BITMAPINFO bi = modResize::Header24(screenW, screenH);
        dc_.reset(CreateCompatibleDC(nullptr));
        section_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0));
        SelectObject(dc_.get(), section_.get());
        block_.assign(static_cast<size_t>(modResize::RowStride(boxW) * boxH), 0x80);
    }

    void Measure()
    {
        LONGLONG t0 = Now();
        HWND desktop = GetDesktopWindow();
        HDC screen = GetWindowDC(desktop);
        BitBlt(dc_.get(), 0, 0, screenW_, screenH_, screen, 0, 0, SRCCOPY | CAPTUREBLT);
        ReleaseDC(desktop, screen);
        GdiFlush();
        LONGLONG t1 = Now();
        Publish();
        LONGLONG t2 = Now();
        capture.push_back(Ms(t1 - t0));
        publish.push_back(Ms(t2 - t1));
        captureAndPublish.push_back(Ms(t2 - t0));

        t0 = Now();
        modResize::ResampleDIB24(static_cast<const std::uint8_t*>(bits_),
                                 static_cast<size_t>(modResize::RowStride(screenW_) * screenH_), thumb_, screenW_,
                                 screenH_, boxW_, boxH_);
        resample.push_back(Ms(Now() - t0));

        t0 = Now();
        SetEvent(event_.get());
        request.push_back(Ms(Now() - t0));
        WaitForSingleObject(event_.get(), 0);

        t0 = Now();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        pump.push_back(Ms(Now() - t0));
    }

    std::vector<double> capture, publish, captureAndPublish, resample, request, pump;

private:
    void Publish()
    {
        if (!OpenClipboard(nullptr))
            return;
        if (HGLOBAL h = GlobalAlloc(GMEM_FIXED, block_.size())) {
            std::memcpy(GlobalLock(h), block_.data(), block_.size());
            GlobalUnlock(h);
            if (!SetClipboardData(format_, h))
                GlobalFree(h);
        }
        CloseClipboard();
    }

    int screenW_, screenH_, boxW_, boxH_;
    UINT format_;
    UniqueHandle event_;
    UniqueDC dc_;
    UniqueBitmap section_;
    void* bits_ = nullptr;
    std::vector<std::uint8_t> block_, thumb_;
};

// One switch as the switcher reported it, in milliseconds after the hot key was posted.
struct Switch {
    int switcher = 0;
    bool firstOfSwitcher = false;
    std::vector<double> at; // start, captured, requested, pumped, scaled, published, signalled
};

std::optional<Switch> Parse(const std::string& line, LONGLONG hotKey)
{
    Switch s;
    int target = 0;
    if (std::sscanf(line.c_str(), "Tarvel%d road %d:", &s.switcher, &target) != 2)
        return std::nullopt;
    std::istringstream in(line.substr(line.find(':') + 1));
    long long moment = 0;
    while (in >> moment)
        s.at.push_back(Ms(moment - hotKey));
    if (s.at.size() != 7)
        return std::nullopt;
    return s;
}

} // namespace

int main()
{
    constexpr int kSwitches = 30;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_TicksPerMs = static_cast<double>(frequency.QuadPart) / 1000.0;
    InitEventNames();
    if (UniqueHandle probe(OpenEventA(SYNCHRONIZE, FALSE, GetEventName(1).c_str())); probe) {
        std::printf("switcher_road_bench: a Velmora system is already running here\n");
        return 1;
    }

    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const int boxW = static_cast<int>(std::nearbyint((screenW - 210) / 2.0));
    const int boxH = static_cast<int>(std::nearbyint((screenH - 210) / 2.0));
    // Before the system starts: the hop borrows switcher 2's block of events.
    const relayhop::Times hop = relayhop::Measure(2, 200, 20);
    const double relayFloor = Median(hop.later);

    testsupport::DebugListener listener;
    if (!listener.Ok()) {
        std::printf("switcher_road_bench: cannot listen to the debug output\n");
        return 1;
    }

    const testsupport::Process manager = testsupport::StartWithoutOutput(L"Velmora2.exe");
    if (!manager.handle) {
        std::printf("switcher_road_bench: cannot start Velmora2.exe\n");
        return 1;
    }

    HWND managerWindow = nullptr;
    for (int waited = 0; waited < 300 && !managerWindow; ++waited) {
        managerWindow = FindMarkedWindow(kManagerOwner);
        bool ready = managerWindow != nullptr;
        for (int n = 1; n <= 4 && ready; ++n)
            ready = testsupport::FindSwitcherWindow(n) != nullptr;
        if (!ready)
            managerWindow = nullptr, Sleep(100);
    }
    std::vector<UniqueHandle> processes;
    for (DWORD id : ChildrenOf(manager.id)) {
        processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id));
        for (DWORD shell : ChildrenOf(id))
            processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, shell));
    }

    Floors floors(screenW, screenH, boxW, boxH);
    std::vector<Switch> switches;
    int lost = 0;
    if (managerWindow) {
        Sleep(1000); // let the relays and the shells settle
        // This program's first message to the manager costs more than the ones it stands for
        // (a hot key comes from the system): a message that does nothing goes first.
        PostMessageW(managerWindow, WM_NULL, 0, 0);
        Sleep(100);
        bool seen[5] = {};
        for (int i = 0; i < kSwitches; ++i) {
            floors.Measure();
            const LONGLONG t0 = Now();
            PostMessageW(managerWindow, WM_HOTKEY, i % 2 == 0 ? 2 : 1, 0);
            const std::optional<std::string> line = listener.Next("Tarvel", 10000);
            std::optional<Switch> s = line ? Parse(*line, t0) : std::nullopt;
            if (s && s->switcher >= 1 && s->switcher <= 4) {
                s->firstOfSwitcher = !seen[s->switcher];
                seen[s->switcher] = true;
                switches.push_back(*s);
            } else {
                ++lost;
            }
            Sleep(300); // the receivers read the block before the next switch
        }
    } else {
        std::printf("switcher_road_bench: the system did not come up\n");
    }

    for (int owner : {kManagerOwner, 1, 2, 3, 4}) {
        UniqueHandle e(OpenEventA(EVENT_MODIFY_STATE, FALSE, GetEventName(ShutdownEventIndex(owner)).c_str()));
        if (e)
            SetEvent(e.get());
    }
    if (WaitForSingleObject(manager.handle.get(), 10000) != WAIT_OBJECT_0)
        TerminateProcess(manager.handle.get(), 99);
    for (UniqueHandle& p : processes)
        if (p && WaitForSingleObject(p.get(), 5000) != WAIT_OBJECT_0)
            TerminateProcess(p.get(), 0); // a shell a switcher started: the system never stops it

    if (switches.empty()) {
        std::printf("switcher_road_bench: no switch was reported\n");
        return 1;
    }

    // Per step: the time since the previous moment (the hot key for the first step).
    auto step = [&](size_t k, bool first) {
        std::vector<double> v;
        for (const Switch& s : switches)
            if (s.firstOfSwitcher == first)
                v.push_back(s.at[k] - (k == 0 ? 0.0 : s.at[k - 1]));
        return Median(v);
    };
    auto since = [&](size_t k, bool first) {
        std::vector<double> v;
        for (const Switch& s : switches)
            if (s.firstOfSwitcher == first)
                v.push_back(s.at[k]);
        return Median(v);
    };
    const double capture = Median(floors.capture), publish = Median(floors.publish);
    const double captureAndPublish = Median(floors.captureAndPublish);
    size_t firsts = 0;
    for (const Switch& s : switches)
        firsts += s.firstOfSwitcher ? 1 : 0;

    std::printf("switcher_road_bench: screen %dx%d, thumbnail %dx%d, %zu switches reported (%zu first of their "
                "switcher), %d lost; medians in ms\n",
                screenW, screenH, boxW, boxH, switches.size(), firsts, lost);
    std::printf("  %-30s %9s %9s %9s\n", "step", "first", "later", "floor");
    const struct {
        const char* name;
        double floor;
    } steps[] = {{"manager -> relay -> switcher", relayFloor},
                 {"capture", capture},
                 {"switch request", Median(floors.request)},
                 {"message pump", Median(floors.pump)},
                 {"resample", Median(floors.resample)},
                 {"publish", publish},
                 {"signal the others", Median(floors.request) * 3}};
    for (size_t k = 0; k < 7; ++k)
        std::printf("  %-30s %9.2f %9.2f %9.2f\n", steps[k].name, step(k, true), step(k, false), steps[k].floor);
    std::printf("  %-30s %9.2f %9s %9s   (the floor of the first hop)\n", "first signal of a settled relay", hop.first,
                "", "");
    std::printf("  %-30s %9.2f %9.2f %9.2f   goal <= 1.1 x capture floor + 1 ms = %.2f\n", "hot key -> switch request",
                since(2, true), since(2, false), relayFloor + capture, 1.1 * capture + 1.0);
    std::printf("  %-30s %9.2f %9.2f %9.2f   goal <= 1.2 x (capture + publish floor) = %.2f\n",
                "hot key -> thumbnail", since(5, true), since(5, false), captureAndPublish, 1.2 * captureAndPublish);
    return 0;
}
