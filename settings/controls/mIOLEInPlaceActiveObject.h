// The accelerator hook for controls that host a Win32 window. Our forms have no OLE
// in-place objects: the place where a form asks its active object about keys is the message
// loop's pre-translate step. The hook is one message filter of the program; the control whose
// hosted window last took the focus is the active one, and stays so while the focus is within
// its window. A key that the active control answers with 0 never reaches the form.
#pragma once

#include <windows.h>

#include "settings/controls/ITranslateAccelerator.h"

// A control's record of its hook. Empty until InitIPAO; live until TerminateIPAO.
struct IPAOHookRecord {
    ITranslateAccelerator* client = nullptr;
    HWND controlWindow = nullptr;  // the focus must stay within it for the hook to act
};

// Fills the record with the control; installs the program's one filter on the first call.
void InitIPAO(IPAOHookRecord& record, ITranslateAccelerator* client);
// Makes the record the active one: called when the hosted window gets the focus.
void ActivateIPAO(HWND controlWindow, IPAOHookRecord& record);
// Clears the record; it is no longer active.
void TerminateIPAO(IPAOHookRecord& record);

// The record now asked about keys, or nullptr (for tests and diagnostics).
const IPAOHookRecord* ActiveIPAO();
