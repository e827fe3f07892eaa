/*
 * Binds each HWND to its Window object through the window's first extra bytes and routes every
 * message through StaticWndProc to the virtual WindowProc. A static stack lists the windows whose
 * messages are in progress. Destroy on a window in that stack, or on one whose descendant is in
 * it, queues the window instead, and each Dispatch destructor retries the queue. WM_NCDESTROY
 * unlinks object and handle.
 */
#include "forms/Window.h"

#include "forms/App.h"

#include <algorithm>
#include <vector>

namespace forms {

namespace {

// Windows whose messages are being handled now, innermost last, and windows waiting to be
// destroyed until none of them (nor a child of theirs) is handling one.
std::vector<Window*>& Dispatching()
{
    static std::vector<Window*> stack;
    return stack;
}

std::vector<Window*>& Waiting()
{
    static std::vector<Window*> waiting;
    return waiting;
}

void Forget(std::vector<Window*>& list, Window* window)
{
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

bool RegisterOnce(const WindowClass& windowClass, WNDPROC proc)
{
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    // A class already registered under this name is reused with the style and procedure it was
    // first registered with.
    if (GetClassInfoExW(App::hInstance(), windowClass.name, &known)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = windowClass.style;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(Window*);  // the object; GWLP_USERDATA stays free for others
    wc.hInstance = App::hInstance();
    wc.hCursor = windowClass.cursor ? LoadCursorW(nullptr, windowClass.cursor) : nullptr;
    wc.hbrBackground = windowClass.background;
    wc.lpszClassName = windowClass.name;
    return RegisterClassExW(&wc) != 0;
}

}  // namespace

Window::~Window()
{
    Forget(Waiting(), this);
    if (hwnd_) {
        // Zeroing the slot first sends the destroy messages to DefWindowProcW, not to the object
        // whose derived part is already gone.
        SetWindowLongPtrW(hwnd_, 0, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        DestroyWindow(hwnd);
    }
}

Window* Window::FromHandle(HWND hwnd)
{
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    WNDPROC proc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(hwnd, GCLP_WNDPROC));
    // Checking the class procedure keeps FromHandle from reading the extra bytes of other classes'
    // windows as an object.
    if (proc != &Window::StaticWndProc) return nullptr;
    return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, 0));
}

bool Window::CreateWindowOf(const WindowClass& windowClass, const std::wstring& text,
                            const WindowPlace& place)
{
    if (hwnd_) return true;
    if (!RegisterOnce(windowClass, &Window::StaticWndProc)) return false;
    // For a child window the hMenu argument carries the control id; a top-level window gets no
    // menu.
    HMENU id = (place.style & WS_CHILD) ? reinterpret_cast<HMENU>(place.id) : nullptr;
    // The object travels in lpCreateParams so that StaticWndProc can bind it at WM_NCCREATE.
    HWND hwnd = CreateWindowExW(place.exStyle, windowClass.name, text.c_str(), place.style, place.x,
                                place.y, place.width, place.height, place.parent, id,
                                App::hInstance(), this);
    return hwnd != nullptr;
}

bool Window::Busy() const
{
    for (Window* w : Dispatching()) {
        if (w == this) return true;
        // IsChild holds for any descendant, so a message being handled by a grandchild also keeps
        // this window alive.
        if (hwnd_ && w->hwnd_ && IsChild(hwnd_, w->hwnd_)) return true;
    }
    return false;
}

void Window::Destroy()
{
    if (!hwnd_) return;
    if (Busy()) {
        // destroyPending_ keeps the window in the queue only once, however often Destroy is
        // called.
        if (!destroyPending_) Waiting().push_back(this);
        destroyPending_ = true;
        return;
    }
    destroyPending_ = false;
    Forget(Waiting(), this);
    DestroyWindow(hwnd_);
}

void Window::DestroyWhatWaits()
{
    // A copy, because destroying one window can change the queue; entries already gone from the
    // live queue are skipped.
    std::vector<Window*> waiting = Waiting();
    for (Window* w : waiting) {
        auto& live = Waiting();
        if (std::find(live.begin(), live.end(), w) == live.end()) continue;
        if (!w->Busy()) w->Destroy();
    }
}

LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

Window::Dispatch::Dispatch(Window& window) : window_(window)
{
    Dispatching().push_back(&window_);
}

Window::Dispatch::~Dispatch()
{
    auto& stack = Dispatching();
    auto it = std::find(stack.rbegin(), stack.rend(), &window_);
    // Erases the innermost entry for this window, so nested messages of the same window unwind in
    // order.
    if (it != stack.rend()) stack.erase(std::next(it).base());
    if (!Waiting().empty()) DestroyWhatWaits();
}

LRESULT CALLBACK Window::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* starting = static_cast<Window*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(starting));
        starting->hwnd_ = hwnd;
        starting->WindowCreated();
    }
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, 0));
    // Messages before WM_NCCREATE, and any after the object was unlinked, have no object and get
    // default handling.
    if (!window) return DefWindowProcW(hwnd, msg, wParam, lParam);

    if (msg == WM_NCDESTROY) {
        LRESULT result = window->WindowProc(msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, 0, 0);
        // Clearing the handle and the queue entry before WindowDestroyed means a later Destroy or
        // destructor no longer touches this HWND.
        window->hwnd_ = nullptr;
        window->destroyPending_ = false;
        Forget(Waiting(), window);
        window->WindowDestroyed();
        return result;
    }

    Dispatch dispatch(*window);
    return window->WindowProc(msg, wParam, lParam);
}

}  // namespace forms
