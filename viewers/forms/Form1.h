// The error viewer's window: the whole error log under a bold heading that says why it
// appeared, and the log's path. Read-only; the log is only read.
#pragma once

#include <string>

#include "forms/Form.h"
#include "viewers/richedit/Qel_RichEdit.h"

class Form1 : public forms::Form {
public:
    // The log is read from the folder (ending in a backslash); the program passes ErrLogFolder.
    explicit Form1(std::wstring logFolder);

    // Loads the window with its caption and opening size. The log fills it once it is shown.
    bool Open();

    Qel_RichEdit RichEdit;

    static constexpr wchar_t kHeading[] = L"Velmora2 could not start because of the following errors:";

protected:
    void Form_Load() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Form_Resize();
    void ShowLog();

    std::wstring logFolder_;
    bool logAsked_ = false;
};
