// The settings window: the four desktop names, the six hot keys, start at log-on, and
// starting and stopping the whole system. Nothing reaches the registry before "Save changes";
// closing the window drops every change.
#pragma once

#include <windows.h>

#include <array>
#include <string>

#include "common/Handles.h"
#include "controls/Qel_StyleButton.h"
#include "forms/Form.h"
#include "forms/StdFont.h"
#include "settings/controls/Qel_ButtonBar.h"
#include "settings/controls/Qel_InputBox.h"

class mainWin : public forms::Form {
public:
    mainWin() = default;

    // Loads the window (its set-up ends by showing it). False when it cannot be made.
    bool Open();

    // Shows slot ShortCutKeyIndex (1 to 6) of the hot-key tables on its key button.
    void SetNewShortCutKey(int ShortCutKeyIndex);
    // The input desktop's name, "" when it cannot be opened.
    std::wstring GetDesktopName();

    // The window's controls, for the program's own dialog and for tests.
    Qel_StyleButton& Rec(int index) { return rec_[index]; }
    Qel_InputBox& deskName(int index) { return deskName_[index]; }
    Qel_StyleButton& cmdStart() { return cmdStart_; }
    Qel_StyleButton& cmdStop() { return cmdStop_; }
    Qel_StyleButton& Apply() { return apply_; }
    Qel_StyleButton& AppExit() { return appExit_; }
    Qel_StyleButton& toolBtn(int index) { return toolBtn_[index]; }
    Qel_ButtonBar& btnBar() { return btnBar_; }
    HWND Check1() const { return check1_; }
    // The surface the labels are drawn on (the window's persistent image).
    HDC Image() const { return image_.get(); }

    // The handlers, as the controls call them.
    void cmdStart_Click();
    void cmdStop_Click();
    void Check1_Click();
    void Apply_Click();
    void AppExit_Click();
    void Rec_Click(int Index);
    void toolBtn_Click(int Index);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Form_Resize();
    void SetUpStartStop();
    void SetUpNamesAndKeys();
    void DrawLabels();
    void LoadSettings();
    void ShowBalloon(Qel_StyleButton& button, const std::wstring& text, bool atLowerEdge = false);
    void PlaceKeyButton(Qel_StyleButton& button, int index, int left, int top, int height);
    RECT Place(const forms::Control& control) const;

    Qel_ButtonBar btnBar_;
    std::array<Qel_StyleButton, 2> toolBtn_;
    Qel_StyleButton cmdStart_;
    Qel_StyleButton cmdStop_;
    HWND check1_ = nullptr;
    std::array<Qel_InputBox, 4> deskName_;
    std::array<Qel_StyleButton, 6> rec_;
    Qel_StyleButton apply_;
    Qel_StyleButton appExit_;

    forms::StdFont menuFont_;  // 8.25 pt in the face of the system's menu font
    UniqueFont windowFont_;
    UniqueDC image_;
    UniqueBitmap imageBitmap_;
    HGDIOBJ imageOldBitmap_ = nullptr;
    int fixedHeight_ = 0;       // the outer height that ends 50 pixels below Apply
};
