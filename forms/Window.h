// The thin window wrapper under every form and user control: a window is its HWND and the
// object that handles its messages, found through the window's extra bytes.
//
// Each window class is registered once per name, with its own style, cursor and background;
// every class shares one window procedure that calls the object's virtual WindowProc.
// Destroy may be called from inside a handler of the window or of one of its children: the
// window is then destroyed once that message has been handled.
#pragma once

#include <windows.h>

#include <string>

namespace forms {

struct WindowClass {
    const wchar_t* name;                 // registered once; later registrations reuse it
    UINT style = CS_DBLCLKS;
    const wchar_t* cursor = IDC_ARROW;   // a system cursor, or nullptr for none
    HBRUSH background = nullptr;         // e.g. (HBRUSH)(COLOR_BTNFACE + 1), or none
};

struct WindowPlace {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    HWND parent = nullptr;               // the owner of a top-level window, the parent of a child
    UINT_PTR id = 0;                     // child windows only
};

class Window {
public:
    Window() = default;
    // A window still standing when its object goes is destroyed without calling back into
    // the half-destroyed object.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND hWnd() const { return hwnd_; }

    // The object of a window made by this class, or nullptr for any other window.
    static Window* FromHandle(HWND hwnd);

    // Destroys the window now, or once the message being handled by it or by one of its
    // child windows has returned.
    void Destroy();

    // True while a message of this window or of one of its child windows is being handled.
    bool Busy() const;

protected:
    // Makes the window. False when the class cannot be registered or the window not made.
    bool CreateWindowOf(const WindowClass& windowClass, const std::wstring& text,
                        const WindowPlace& place);

    // Every message of the window; the default passes it to DefWindowProcW.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Called once the window has its handle (inside WM_NCCREATE) and once it is gone
    // (after WM_NCDESTROY was handled; hWnd() is already nullptr).
    virtual void WindowCreated() {}
    virtual void WindowDestroyed() {}

    // Runs code that counts as handling a message of this window (a Destroy inside waits).
    class Dispatch {
    public:
        explicit Dispatch(Window& window);
        ~Dispatch();
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;

    private:
        Window& window_;
    };

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static void DestroyWhatWaits();

    HWND hwnd_ = nullptr;
    bool destroyPending_ = false;
};

}  // namespace forms
