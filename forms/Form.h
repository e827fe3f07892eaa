// A form of our forms runtime: a top-level window and the object that handles its messages.
//
// A form is loaded (its window made, then Form_Load), shown and hidden, and unloaded
// (Form_QueryUnload, then Form_Unload, then its window destroyed; either handler may cancel).
// Unload may be called from inside the form's own window procedure: the window is then
// destroyed once that message has been handled. When the last loaded form of the program has
// gone, the message loop ends.
#pragma once

#include <windows.h>
#include <string>

namespace forms {

// Why a form is being unloaded, as Form_QueryUnload is told.
enum UnloadMode : int {
    vbFormControlMenu = 0,  // the user closed it (close box, system menu, Alt+F4)
    vbFormCode = 1,         // the program called Unload
    vbAppWindows = 2,       // Windows is ending the session
    vbAppTaskManager = 3,   // another program asked it to close
    vbFormMDIForm = 4,
    vbFormOwner = 5,
};

struct FormStyle {
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    HWND owner = nullptr;
};

class Form {
public:
    Form() = default;
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Makes the window (hidden) and runs Form_Load. False when the window cannot be made.
    bool Load(const std::wstring& caption, const FormStyle& style = {});
    // Asks Form_QueryUnload and Form_Unload; true when the form is (or will be) gone.
    bool Unload(int mode = vbFormCode);

    void Show(int showCommand = SW_SHOWNORMAL);
    void Hide();

    HWND hWnd() const { return hwnd_; }
    bool Loaded() const { return hwnd_ != nullptr && !unloading_; }
    std::wstring Caption() const;
    void SetCaption(const std::wstring& caption);

    // Number of forms of this program whose windows exist.
    static int LoadedCount();

    // Screen twips per pixel (1440 twips to the logical inch).
    static int TwipsPerPixelX();
    static int TwipsPerPixelY();
    static int PixelsToTwipsX(int pixels) { return pixels * TwipsPerPixelX(); }
    static int PixelsToTwipsY(int pixels) { return pixels * TwipsPerPixelY(); }
    static int TwipsToPixelsX(int twips) { return twips / TwipsPerPixelX(); }
    static int TwipsToPixelsY(int twips) { return twips / TwipsPerPixelY(); }

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}
    virtual void Form_Unload(int& /*cancel*/) {}
    // Every message of the window; the default handles closing and passes the rest to
    // DefWindowProcW. Overrides call Form::WindowProc for what they do not handle.
    virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void DestroyNow();

    HWND hwnd_ = nullptr;
    int dispatchDepth_ = 0;
    bool destroyPending_ = false;
    bool unloading_ = false;
};

}  // namespace forms
