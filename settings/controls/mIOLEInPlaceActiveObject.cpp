#include "settings/controls/mIOLEInPlaceActiveObject.h"

#include "forms/MessageLoop.h"

namespace {

class AcceleratorFilter : public forms::IMessageFilter {
public:
    IPAOHookRecord* active = nullptr;

    bool PreTranslateMessage(MSG& msg) override
    {
        if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
            return false;
        if (!active || !active->client)
            return false;
        // Another window took the focus without becoming the active object: the form's own
        // key handling applies again.
        const HWND focus = ::GetFocus();
        const HWND control = active->controlWindow;
        if (!focus || (focus != control && !::IsChild(control, focus)))
            return false;
        return active->client->TranslateAccel(msg) == 0;
    }
};

AcceleratorFilter* g_filter = nullptr;

}  // namespace

void InitIPAO(IPAOHookRecord& record, ITranslateAccelerator* client)
{
    if (!g_filter) {
        // Lives as long as the program, like the loop it sits in.
        g_filter = new AcceleratorFilter;
        forms::AddMessageFilter(g_filter);
    }
    record.client = client;
    record.controlWindow = nullptr;
}

void ActivateIPAO(HWND controlWindow, IPAOHookRecord& record)
{
    if (!g_filter || !record.client)
        return;
    record.controlWindow = controlWindow;
    g_filter->active = &record;
    // Asked before the forms' own dialog keys, as an active object is asked before its form.
    forms::RemoveMessageFilter(g_filter);
    forms::AddMessageFilter(g_filter);
}

void TerminateIPAO(IPAOHookRecord& record)
{
    if (g_filter && g_filter->active == &record)
        g_filter->active = nullptr;
    record.client = nullptr;
    record.controlWindow = nullptr;
}

const IPAOHookRecord* ActiveIPAO()
{
    return g_filter ? g_filter->active : nullptr;
}
