// The message loop of a program, with a place where controls see messages before the window
// they are meant for (accelerator keys of hosted edit windows, for example).
#pragma once

#include <windows.h>

namespace forms {

class IMessageFilter {
public:
    // True when the message was handled and must not be translated or dispatched.
    virtual bool PreTranslateMessage(MSG& msg) = 0;

protected:
    ~IMessageFilter() = default;
};

// Filters are asked newest first. A filter must be removed before it goes.
void AddMessageFilter(IMessageFilter* filter);
void RemoveMessageFilter(IMessageFilter* filter);

// Translates and dispatches one message, after the filters had their look.
void DispatchOne(MSG& msg);

// Runs until WM_QUIT; returns its exit code.
int RunMessageLoop();

}  // namespace forms
