// What a control that hosts a Win32 edit or rich-edit window answers when the message loop
// asks it about a key before its form sees it.
#pragma once

#include <windows.h>

class ITranslateAccelerator {
public:
    // 0: the control handled the key and nothing more is done with the message; any other
    // answer (1 above all): not handled, the message is translated and dispatched as usual.
    virtual int TranslateAccel(MSG& lpMsg) = 0;

protected:
    ~ITranslateAccelerator() = default;
};
