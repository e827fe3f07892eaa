#include "forms/Form.h"

#include "forms/App.h"

namespace forms {

namespace {

const wchar_t kFormClass[] = L"VelmoraForm";
int g_loadedForms = 0;

ATOM RegisterFormClass(WNDPROC proc)
{
    static ATOM atom = 0;
    if (atom) return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = sizeof(Form*);  // the form object; GWLP_USERDATA stays free for others
    wc.hInstance = App::hInstance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    atom = RegisterClassExW(&wc);
    return atom;
}

int LogPixels(int index)
{
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, index) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

}  // namespace

Form::~Form()
{
    // A form that is still loaded when its object goes loses its window with it; no handler
    // may run on a half-destroyed object.
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, 0, 0);
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        --g_loadedForms;
        DestroyWindow(hwnd);
    }
}

bool Form::Load(const std::wstring& caption, const FormStyle& style)
{
    if (hwnd_) return true;
    if (!RegisterFormClass(StaticWndProc)) return false;
    HWND hwnd = CreateWindowExW(style.exStyle, kFormClass, caption.c_str(), style.style, style.x,
                                style.y, style.width, style.height, style.owner, nullptr,
                                App::hInstance(), this);
    if (!hwnd) return false;
    unloading_ = false;
    ++dispatchDepth_;
    Form_Load();
    --dispatchDepth_;
    if (destroyPending_ && dispatchDepth_ == 0) DestroyNow();
    return true;
}

bool Form::Unload(int mode)
{
    if (!hwnd_ || unloading_) return hwnd_ == nullptr || unloading_;
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel || !hwnd_) return !hwnd_;
    Form_Unload(cancel);
    if (cancel || !hwnd_) return !hwnd_;
    unloading_ = true;
    if (dispatchDepth_ > 0)
        destroyPending_ = true;  // destroyed once the message being handled returns
    else
        DestroyNow();
    return true;
}

void Form::DestroyNow()
{
    destroyPending_ = false;
    if (hwnd_) DestroyWindow(hwnd_);
}

void Form::Show(int showCommand)
{
    if (hwnd_) ShowWindow(hwnd_, showCommand);
}

void Form::Hide()
{
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

std::wstring Form::Caption() const
{
    if (!hwnd_) return {};
    int n = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    n = GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize(n > 0 ? n : 0);
    return text;
}

void Form::SetCaption(const std::wstring& caption)
{
    if (hwnd_) SetWindowTextW(hwnd_, caption.c_str());
}

int Form::LoadedCount()
{
    return g_loadedForms;
}

int Form::TwipsPerPixelX()
{
    return 1440 / LogPixels(LOGPIXELSX);
}

int Form::TwipsPerPixelY()
{
    return 1440 / LogPixels(LOGPIXELSY);
}

LRESULT Form::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CLOSE:
        Unload(vbFormControlMenu);
        return 0;
    case WM_QUERYENDSESSION: {
        int cancel = 0;
        Form_QueryUnload(cancel, vbAppWindows);
        return cancel ? FALSE : TRUE;
    }
    default:
        return DefWindowProcW(hwnd_, msg, wParam, lParam);
    }
}

LRESULT CALLBACK Form::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* starting = static_cast<Form*>(create->lpCreateParams);
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(starting));
        starting->hwnd_ = hwnd;
        ++g_loadedForms;
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, 0));
    if (!form) return DefWindowProcW(hwnd, msg, wParam, lParam);

    if (msg == WM_NCDESTROY) {
        LRESULT result = form->WindowProc(msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, 0, 0);
        form->hwnd_ = nullptr;
        form->destroyPending_ = false;
        form->unloading_ = false;
        if (--g_loadedForms <= 0) {
            g_loadedForms = 0;
            PostQuitMessage(0);  // the last form has gone: the program ends
        }
        return result;
    }

    ++form->dispatchDepth_;
    LRESULT result = form->WindowProc(msg, wParam, lParam);
    --form->dispatchDepth_;
    if (form->dispatchDepth_ == 0 && form->destroyPending_) form->DestroyNow();
    return result;
}

}  // namespace forms
