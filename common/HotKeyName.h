// HotKeyName: how every hot-key label and hot-key log line names a key. The keyboard layout's
// own name is not enough: some keyboard drivers name no key of the numeric pad, or give it a
// name of their own ("KP_Add"), and a label must still say which key it is.
#pragma once

#include <string>

// The name shown for a virtual key (its low 16 bits): "Num 0" to "Num 9", "Num *", "Num +",
// "Num -", "Num Del" and "Num /" for the numeric pad, as Windows names those keys; for every
// other key the layout's name, and "Key <code>" where the layout has none.
std::wstring HotKeyName(int virtualKey);

// The rule alone, for a key and the name the layout gave it.
std::wstring HotKeyNameFrom(int virtualKey, const std::wstring& layoutName);
