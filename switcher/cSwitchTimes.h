#pragma once
// The moments of one switch on its way out of the switcher (the name arriving, the capture, the
// switch request, the message pump, the scaling, the publish, the notices), reported as one line
// on the debug output after the last step, where a debugger or the road benchmark reads them.

#include <windows.h>

#include <array>

class cSwitchTimes {
public:
    // Starts a new record: the first moment is now.
    void Start();
    // Adds the moment a step ended. Steps beyond the record's room are not kept.
    void Mark();
    // "Tarvel<own> road <target>:" followed by the performance-counter value of each moment.
    void Report(int OwnDesk, int Target) const;

private:
    std::array<LONGLONG, 8> moments_{};
    size_t count_ = 0;
};
