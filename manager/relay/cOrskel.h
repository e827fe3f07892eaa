// cOrskel: the event relay. Instance n waits on the events of its block and reports each
// signal, as WM_COPYDATA carrying the event's full name, to the window that bears the
// property "Velmora2_APP" followed by n on the relay's own desktop. Instances 1 to 4 serve
// the switchers, instance 5 the manager.
#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/Handles.h"

class cOrskel {
public:
    // A signal that finds no window waits this long for one to appear before it is dropped.
    static constexpr DWORD kWindowWaitMs = 10000;
    // While signals wait for their window, it is looked for this often.
    static constexpr DWORD kWindowPollMs = 25;
    // After the stop has been delivered, the window is watched this often until it goes.
    static constexpr DWORD kGonePollMs = 100;
    // A receiver that takes longer than this over one message is left to finish it alone.
    static constexpr UINT kSendTimeoutMs = 30000;
    // Signals kept while no window takes them; older ones are dropped beyond this.
    static constexpr size_t kMaxPending = 1024;

    // The instance number from the command line (" 3", or a program path followed by the
    // number); 0 when the last word is not a single digit from 1 to 5.
    static int ParseInstance(std::wstring_view commandLine);

    enum class SendResult { Delivered, WindowGone };
    // One WM_COPYDATA with the name's bytes and no terminator counted.
    static SendResult Deliver(HWND window, const std::string& name);

    explicit cOrskel(int n);

    // Opens the events of the block (created by the manager). False when one is missing.
    bool OpenEvents();
    // Relays until the served window has gone after its stop event; returns the exit code.
    int Run();

private:
    bool StillServed(HWND window) const;
    void Collect(size_t signalled);
    void DropPending();

    int n_;
    std::string mark_;
    std::vector<UniqueHandle> events_;   // the block, in table order
    std::vector<int> indexes_;           // event-table index of each handle
    std::deque<int> pending_;            // signals taken from the events, not yet delivered
};
