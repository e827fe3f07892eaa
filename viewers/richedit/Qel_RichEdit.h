// A rich-edit control: a child window of its own that hosts a Win32 rich-edit 2.0 window,
// made by Init at run time. It loads RTF and text files through a stream, turns the
// rich-edit notifications into events and publishes its interface through View, Behavior
// and Methods. Shape-giving View properties (Border, SingleLine...) go before Init; the rest
// after it.
//
// The help viewer's variant also answers the window's OLE callback, with a root storage
// for embedded objects; both variants refuse to insert objects, so a page cannot start one.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/MSubclass.h"
#include "settings/controls/ITranslateAccelerator.h"
#include "settings/controls/mIOLEInPlaceActiveObject.h"
#include "viewers/richedit/RichEditBehavior.h"
#include "viewers/richedit/RichEditMethods.h"
#include "viewers/richedit/RichEditView.h"

struct IRichEditOleCallback;

class Qel_RichEdit : public ISubclass, public ITranslateAccelerator {
public:
    enum Variant { kWithoutOleCallback, kWithOleCallback };
    // File types of LoadFromFile.
    static constexpr int kTextFile = 1;
    static constexpr int kRtfFile = 2;

    explicit Qel_RichEdit(Variant variant = kWithoutOleCallback);
    ~Qel_RichEdit() override;
    Qel_RichEdit(const Qel_RichEdit&) = delete;
    Qel_RichEdit& operator=(const Qel_RichEdit&) = delete;

    RichEditView View;
    RichEditBehavior Behavior;
    RichEditMethods Methods;

    // Places the control window (pixels, in the parent's client area), still without its
    // rich-edit window. False when the window cannot be made.
    bool Create(HWND parent, int left, int top, int width, int height);

    // Makes the rich-edit window; a second call starts afresh. When the library or the window
    // cannot be had, the control stays an empty window.
    void Init();

    HWND hWnd() const { return controlWindow_; }
    HWND RichEdithWnd() const { return richWindow_; }
    void Move(int left, int top, int width, int height);

    // Replaces the whole text with the file's (eType: kTextFile in the 8-bit code page, or
    // kRtfFile). False when the file cannot be opened (the text stays) or gave no character.
    bool LoadFromFile(const std::wstring& sFile, int eType);
    // Replaces the whole text with this one, in one stream; False when it gave no character.
    bool LoadFromText(std::wstring sText);

    // Index 1 to 13; any other raises NumberedError 9.
    bool AllowShortCut(int eShortCut) const;
    void SetAllowShortCut(int eShortCut, bool bState);

    // Called by the stream while a file or a text streams in.
    void RaiseLoadStatus(long lAmount, long lTotalAmount);

    // The OLE callback the window holds (help viewer's variant), else nullptr.
    IRichEditOleCallback* OleCallback() const { return oleCallback_; }

    std::function<void(long lMin, long lMax, long eSelType)> SelectionChange;
    // iType: the mouse or key message; the link's character range.
    std::function<void(long iType, long lMin, long lMax)> LinkOver;
    std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)> KeyDown;
    std::function<void(std::int16_t& KeyAscii)> KeyPress;
    std::function<void(std::int16_t& KeyCode, std::int16_t& Shift)> KeyUp;
    std::function<void(float& X, float& Y)> DblClick;
    std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseDown;
    std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseMove;
    std::function<void(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y)> MouseUp;
    std::function<void(long lAmount, long lTotal)> ProgressStatus;
    // bDoIt False on entry: the change of protected text goes ahead only when set True.
    std::function<void(bool& bDoIt, long lMin, long lMax)> ModifyProtected;
    std::function<void()> VScroll;
    std::function<void()> HScroll;
    std::function<void()> Change;
    std::function<void()> KeyEnter;

    int MsgResponse(UINT& CurrentMessage) override;
    LRESULT WindowProc(HWND hWnd, UINT iMsg, WPARAM wParam, LPARAM lParam) override;
    int TranslateAccel(MSG& lpMsg) override;

    // The mask every rich-edit window of ours asks for.
    static constexpr LPARAM kEventMask = 0x043B0007;

private:
    void SubclassEdit();
    void UnsubclassEdit();
    void DestroyEditWindow();
    void UserControl_Resize();
    LRESULT OnNotify(const NMHDR& header, LPARAM lParam);
    LRESULT OnMessageFilter(const MSGFILTER& filter);
    void MousePosition(float& X, float& Y) const;

    Variant variant_;
    IRichEditOleCallback* oleCallback_ = nullptr;
    IPAOHookRecord hookRecord_;
    HMODULE library_ = nullptr;
    HWND controlWindow_ = nullptr;
    HWND richWindow_ = nullptr;
    LPARAM eventMask_ = 0;
    std::array<bool, 13> allowShortCut_;
};
