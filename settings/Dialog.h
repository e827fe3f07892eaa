// The hot-key recording dialog: the user ticks the modifier boxes, then presses and releases
// the wanted key. The released key with the ticked modifiers becomes the slot's key once no
// other slot holds it and the system lets it be registered; it lives in the key tables and on
// the slot's key button until "Save changes".
#pragma once

#include <windows.h>

#include <bitset>
#include <string>

#include "common/Handles.h"
#include "controls/Qel_StyleButton.h"
#include "forms/Form.h"
#include "forms/MessageLoop.h"

class mainWin;

class Dialog : public forms::Form {
public:
    explicit Dialog(mainWin& owner);
    ~Dialog() override;

    // Loads a dialog for the slot (1 to 6), shows it modally over the owner, and returns once
    // it has gone.
    static void Record(mainWin& owner, int KeyNumber);

    // Loads the dialog (hidden) and prepares it for the slot.
    bool Open(int KeyNumber);
    void SetState(int KeyNumber);
    // The recording step: KeyCode was released.
    void Form_KeyUp(int KeyCode, int Shift);

    HWND Label1() const { return label1_; }
    HWND CheckCtrl() const { return checkCtrl_; }
    HWND CheckAlt() const { return checkAlt_; }
    Qel_StyleButton& BtnCancel() { return btnCancel_; }

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // Key preview: the releases aimed at the dialog's child windows.
    class KeyPreview : public forms::IMessageFilter {
    public:
        explicit KeyPreview(Dialog& dialog) : dialog_(dialog) {}
        bool PreTranslateMessage(MSG& msg) override;

    private:
        Dialog& dialog_;
    };
    // Key messages aimed at the dialog or one of its windows. Only the release of a key that went
    // down while the dialog was open is a candidate: the release of the key that opened it (an
    // Enter on a focused key button) must not be taken as the new key.
    void KeyMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HWND MakeChild(const wchar_t* className, const wchar_t* text, DWORD style, int left, int top, int width,
                   int height);

    mainWin& owner_;
    int keyNumber_ = 1;
    UniqueFont font_;  // Arial 9.75 pt, the dialog's own font
    HWND label1_ = nullptr;
    HWND label2_ = nullptr;
    HWND checkCtrl_ = nullptr;
    HWND checkAlt_ = nullptr;
    Qel_StyleButton btnCancel_;
    KeyPreview keyPreview_{*this};
    std::bitset<256> pressed_;  // keys pressed since the dialog opened, not yet released
};
