// The rich-edit window's OLE callback in the help viewer: a root storage in memory for the
// objects of a page, deleted on release. Pages are read, never edited: every object a page
// wants to insert is refused, so a help page cannot start an embedded program.
#pragma once

#include <windows.h>

#include <ole2.h>
#include <richole.h>

// A new callback with one reference for the caller, or nullptr when the root storage
// cannot be created.
IRichEditOleCallback* CreateRichEditOleCallback();
