/*
 * Runs the thread's message loop, letting registered filters see each message before it is
 * translated and dispatched. The filters live in one static list, which AddMessageFilter and
 * RemoveMessageFilter change and DispatchOne reads.
 */
#include "forms/MessageLoop.h"

#include <algorithm>
#include <vector>

namespace forms {

namespace {

std::vector<IMessageFilter*>& Filters()
{
    static std::vector<IMessageFilter*> filters;
    return filters;
}

}  // namespace

void AddMessageFilter(IMessageFilter* filter)
{
    // A null filter is ignored. A filter added twice is asked twice, and one RemoveMessageFilter
    // drops both entries.
    if (filter) Filters().push_back(filter);
}

void RemoveMessageFilter(IMessageFilter* filter)
{
    auto& filters = Filters();
    filters.erase(std::remove(filters.begin(), filters.end(), filter), filters.end());
}

void DispatchOne(MSG& msg)
{
    // A copy, so that a filter may remove itself (or another) while it is asked.
    std::vector<IMessageFilter*> filters = Filters();
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        auto& live = Filters();
        // Skips a filter that an earlier filter removed during this same message.
        if (std::find(live.begin(), live.end(), *it) == live.end()) continue;
        if ((*it)->PreTranslateMessage(msg)) return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

int RunMessageLoop()
{
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT, whose wParam is the exit code, and -1 on error.
        if (got == 0) return static_cast<int>(msg.wParam);
        if (got == -1) return -1;
        DispatchOne(msg);
    }
}

}  // namespace forms
