/*
 * Routes every message box through one static answerer: when one is set, it gets the request
 * instead of MessageBoxW.
 */
#include "forms/MsgBox.h"

#include "forms/App.h"

namespace forms {

namespace {

MsgBoxAnswerer& Answerer()
{
    static MsgBoxAnswerer answerer;
    return answerer;
}

}  // namespace

int MsgBox(const std::wstring& prompt, UINT buttons, const std::wstring& title, HWND owner)
{
    // The empty title is replaced before the answerer sees it, so a test sees the title the real
    // box would show.
    MsgBoxRequest request{prompt, title.empty() ? App::EXEName() : title, buttons, owner};
    if (Answerer()) return Answerer()(request);
    return MessageBoxW(owner, request.prompt.c_str(), request.title.c_str(), buttons);
}

void SetMsgBoxAnswerer(MsgBoxAnswerer answerer)
{
    Answerer() = std::move(answerer);
}

}  // namespace forms
