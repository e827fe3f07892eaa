// The stream state shared by every rich-edit control of the program: one stream runs at a
// time, inside EM_STREAMIN, so a single record is enough.
#pragma once

#include <windows.h>

#include <string>

class Qel_RichEdit;

// The control told about the progress of the running stream; held without ownership.
void SetStreamTarget(Qel_RichEdit* control);
Qel_RichEdit* GetStreamTarget();
void ClearStreamTarget();

// File mode reads the file handle in the cookie; text mode hands out the stream text.
void SetFileStreamMode(bool mode);
void SetStreamText(std::wstring text);

// The EDITSTREAM callback for both modes; always answers 0 (no error).
DWORD CALLBACK EditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* delivered);
