#include "manager/relay/cOrskel.h"

#include <algorithm>

#include "common/EventNames.h"
#include "common/WindowMark.h"

int cOrskel::ParseInstance(std::wstring_view commandLine)
{
    auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    size_t end = commandLine.size();
    while (end > 0 && blank(commandLine[end - 1]))
        --end;
    size_t start = end;
    while (start > 0 && !blank(commandLine[start - 1]))
        --start;
    std::wstring_view word = commandLine.substr(start, end - start);
    if (word.size() != 1 || word[0] < L'1' || word[0] > L'5')
        return 0;
    return word[0] - L'0';
}

cOrskel::SendResult cOrskel::Deliver(HWND window, const std::string& name)
{
    COPYDATASTRUCT data{};
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(name.size());
    data.lpData = const_cast<char*>(name.data());
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                            kSendTimeoutMs, &answer))
        return SendResult::Delivered;
    if (!IsWindow(window))
        return SendResult::WindowGone;
    // Timed out: the message stays queued and the receiver handles it later, so sending it
    // again would deliver it twice.
    return SendResult::Delivered;
}

cOrskel::cOrskel(int n) : n_(n), mark_(WindowMark(n)) {}

bool cOrskel::OpenEvents()
{
    InitEventNames();
    events_.clear();
    indexes_.clear();
    const int first = EventIndex(n_, 1);
    for (int i = first; i < first + EventBlockSize(n_); ++i) {
        UniqueHandle event(OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, GetEventName(i).c_str()));
        if (!event)
            return false;
        events_.push_back(std::move(event));
        indexes_.push_back(i);
    }
    return true;
}

bool cOrskel::StillServed(HWND window) const
{
    return window != nullptr && IsWindow(window) && GetPropA(window, mark_.c_str()) != nullptr;
}

void cOrskel::Collect(size_t signalled)
{
    // The wait has already taken the signal of the event it returned. Whatever else is
    // signalled is taken now too, at most one round over the block, so a busy event can
    // neither starve the others nor keep the relay here.
    pending_.push_back(indexes_[signalled]);
    std::vector<HANDLE> handles;
    for (const auto& event : events_)
        handles.push_back(event.get());
    for (size_t round = 1; round < events_.size(); ++round) {
        const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 0);
        if (r < WAIT_OBJECT_0 || r >= WAIT_OBJECT_0 + handles.size())
            break;
        pending_.push_back(indexes_[r - WAIT_OBJECT_0]);
    }
    while (pending_.size() > kMaxPending)
        pending_.pop_front();
}

void cOrskel::DropPending()
{
    pending_.clear();
}

int cOrskel::Run()
{
    const int stopIndex = ShutdownEventIndex(n_);
    HWND served = nullptr;
    bool servedOnce = false;       // a window has been found at least once
    bool stopDelivered = false;    // the window has received its stop event
    ULONGLONG waitingSince = 0;    // when the oldest pending signal found no window
    ULONGLONG stopDeliveredAt = 0;
    UniqueHandle servedProcess;    // after the stop: the process of the window, to see it end

    // The first look at the desktop's windows loads the display driver, and the first message
    // sent makes the thread's queue: both cost far more than a delivery, so they are paid now,
    // while no signal waits. The window, when it is there already, is kept.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    served = FindMarkedWindow(n_);

    std::vector<HANDLE> handles;
    for (;;) {
        handles.clear();
        for (const auto& event : events_)
            handles.push_back(event.get());
        if (servedProcess)
            handles.push_back(servedProcess.get());

        DWORD timeout = INFINITE;
        if (!pending_.empty())
            timeout = kWindowPollMs;
        else if (stopDelivered)
            timeout = GetTickCount64() - stopDeliveredAt < 5000 ? kGonePollMs : 10 * kGonePollMs;

        DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        if (r == WAIT_FAILED)
            return 3;
        if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + events_.size())
            Collect(r - WAIT_OBJECT_0);
        else if (servedProcess && r == WAIT_OBJECT_0 + events_.size())
            return 0;  // the stopped program has ended, and its window with it

        if (!pending_.empty()) {
            if (!StillServed(served))
                served = FindMarkedWindow(n_);
            while (!pending_.empty() && served) {
                servedOnce = true;
                const int index = pending_.front();
                if (Deliver(served, GetEventName(index)) == SendResult::WindowGone) {
                    served = FindMarkedWindow(n_);
                    continue;
                }
                pending_.pop_front();
                if (index == stopIndex && !stopDelivered) {
                    stopDelivered = true;
                    stopDeliveredAt = GetTickCount64();
                    DWORD pid = 0;
                    GetWindowThreadProcessId(served, &pid);
                    if (pid != 0 && pid != GetCurrentProcessId())
                        servedProcess.reset(OpenProcess(SYNCHRONIZE, FALSE, pid));
                }
            }
            if (pending_.empty()) {
                waitingSince = 0;
            } else {
                const bool stopWaiting =
                    std::find(pending_.begin(), pending_.end(), stopIndex) != pending_.end();
                // A stop for a window that was served and has gone has nothing left to stop.
                if (stopWaiting && servedOnce)
                    return 0;
                const ULONGLONG now = GetTickCount64();
                if (waitingSince == 0)
                    waitingSince = now;
                if (now - waitingSince >= kWindowWaitMs) {
                    DropPending();
                    waitingSince = 0;
                    if (stopWaiting)
                        return 0;
                }
            }
        }

        if (stopDelivered && pending_.empty() && !StillServed(served))
            return 0;
    }
}
