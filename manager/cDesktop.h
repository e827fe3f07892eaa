// cDesktop: one of the desktops 1 to 4 and the programs the manager starts on it. Desktop 1
// is the input desktop the user works on; desktops 2 to 4 are created by name. Each starts
// the switcher and the event relay with its number, can be made the input desktop, and
// keeps the text of its last failure.
#pragma once

#include <windows.h>

#include <string>

class cDesktop {
public:
    cDesktop() = default;
    ~cDesktop();
    cDesktop(const cDesktop&) = delete;
    cDesktop& operator=(const cDesktop&) = delete;

    // The folder of the running program followed by "\Tarvel.exe" / "\Orskel.exe".
    std::wstring SwitcherPath() const;
    std::wstring OrskelPath() const;

    // Adopts the input desktop as desktop 1 and starts the switcher 1 and the relays 1 and 5.
    // True only when all three started.
    bool SetAsDefault();
    // Creates (or opens) the named desktop, makes it the input desktop and starts the
    // switcher and the relay with the desktop's number. True only when both started.
    bool Create(const std::wstring& sDesktopName, short DeskNum);
    // Starts the program on this object's desktop; the child's command line is " " and
    // CmdLine.
    bool StartProcess(const std::wstring& sPath, const std::wstring& CmdLine = std::wstring());
    // Makes this desktop the input desktop (and the thread's, where the system allows it).
    void SwitchTo();
    // Closes the desktop handle; a second call does nothing.
    void ClearUp();
    // "cDesktop: " and the system text of the last failure; empty while none.
    std::wstring GetLastError() const { return lastError_; }

    const std::wstring& DesktopName() const { return desktopName_; }

private:
    void SetError(DWORD code);

    std::wstring desktopName_;
    HDESK desktop_ = nullptr;        // switched to by SwitchTo, closed by ClearUp
    HDESK threadDesktop_ = nullptr;  // given to SetThreadDesktop; never closed by itself
    std::wstring lastError_;
    HDESK openedInput_ = nullptr;    // desktop 1: what OpenInputDesktop returned
    HDESK queriedThread_ = nullptr;  // desktop 1: what GetThreadDesktop returned
};
