// The accelerator hook sees key messages in the message loop before the window they are for.
#include <gtest/gtest.h>

#include <vector>

#include "forms/MessageLoop.h"
#include "settings/controls/mIOLEInPlaceActiveObject.h"

namespace {

// Counts the WM_KEYDOWN messages that reached a test window, that is, the ones the hook let
// through.
int g_keysDispatched = 0;

LRESULT CALLBACK CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN)
        ++g_keysDispatched;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(HWND parent)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AccelHookTest";
    // Registering the same class again fails, but the class from the first call stays usable for
    // CreateWindowExW.
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"AccelHookTest", L"", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                           0, 0, 100, 100, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Takes the arrow keys, declines everything else.
class ArrowTaker : public ITranslateAccelerator {
public:
    std::vector<WPARAM> asked;
    int TranslateAccel(MSG& msg) override
    {
        asked.push_back(msg.wParam);
        // VK_LEFT to VK_DOWN are the four contiguous arrow codes; answering 0 takes the key, and 1
        // leaves it to normal dispatch.
        return msg.wParam >= VK_LEFT && msg.wParam <= VK_DOWN ? 0 : 1;
    }
};

TEST(AcceleratorHook, TheActiveControlSeesKeysFirst)
{
    const HWND form = MakeWindow(nullptr);
    const HWND controlA = MakeWindow(form);
    const HWND hostedA = MakeWindow(controlA);
    const HWND controlB = MakeWindow(form);
    const HWND hostedB = MakeWindow(controlB);
    ArrowTaker a, b;
    IPAOHookRecord recordA, recordB;
    InitIPAO(recordA, &a);
    InitIPAO(recordB, &b);
    SetForegroundWindow(form);

    auto press = [](HWND target, WPARAM key) {
        MSG msg{target, WM_KEYDOWN, key, 0, 0, {}};
        // DispatchOne gives the active record's translator the message first and dispatches it to
        // the window only if the translator declines.
        forms::DispatchOne(msg);
    };

    struct Case {
        HWND focus;
        IPAOHookRecord* activate;  // the record whose hosted window took the focus
        HWND activateWindow;
        WPARAM key;
        bool dispatched;
        size_t askedA, askedB;
    };
    // A record is asked only after ActivateIPAO has made it active, and only while the focus is
    // inside its control. The Tab row asks A again because A is still active. The last row asks
    // neither because the focus is on the form itself.
    const Case cases[] = {
        {hostedA, nullptr, nullptr, VK_LEFT, true, 0, 0},       // nothing active yet
        {hostedA, &recordA, controlA, VK_LEFT, false, 1, 0},    // taken by the control
        {hostedA, nullptr, nullptr, VK_TAB, true, 2, 0},        // declined: the form handles it
        {hostedB, &recordB, controlB, VK_UP, false, 2, 1},      // the other control, its own record
        {form, nullptr, nullptr, VK_DOWN, true, 2, 1},          // focus left every control
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        SetFocus(c.focus);
        ASSERT_EQ(GetFocus(), c.focus);
        if (c.activate)
            ActivateIPAO(c.activateWindow, *c.activate);
        g_keysDispatched = 0;
        press(c.focus, c.key);
        EXPECT_EQ(g_keysDispatched, c.dispatched ? 1 : 0);
        EXPECT_EQ(a.asked.size(), c.askedA);
        EXPECT_EQ(b.asked.size(), c.askedB);
    }

    TerminateIPAO(recordB);
    // Terminating the active record leaves no record active.
    EXPECT_EQ(ActiveIPAO(), nullptr);
    SetFocus(hostedB);
    g_keysDispatched = 0;
    press(hostedB, VK_UP);
    EXPECT_EQ(g_keysDispatched, 1) << "a terminated record is never asked";
    TerminateIPAO(recordA);
    // Destroying the form also destroys its child windows.
    DestroyWindow(form);
}

}  // namespace
