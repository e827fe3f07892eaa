// WriterFile: complete files beside the target, then one replacing move.
#include "imaging/formats/WriterFile.h"

bool ReplacementFile::Begin(const std::wstring& targetName, bool replaceReadOnly)
{
    Discard();
    if (targetName.empty())
        return false;
    targetAttributes = GetFileAttributesW(targetName.c_str());
    if (targetAttributes != INVALID_FILE_ATTRIBUTES) {
        if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        if ((targetAttributes & FILE_ATTRIBUTE_READONLY) && !replaceReadOnly)
            return false;
    }
    DWORD need = GetFullPathNameW(targetName.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return false;
    std::wstring full(need, L'\0');
    wchar_t* namePart = nullptr;
    DWORD got = GetFullPathNameW(targetName.c_str(), need, full.data(), &namePart);
    if (got == 0 || got >= need || !namePart || !*namePart)
        return false;
    std::wstring folder(full.data(), namePart);
    // GetTempFileNameW needs room for its own 14 characters within MAX_PATH.
    wchar_t tempName[MAX_PATH + 1]{};
    if (folder.size() + 14 > MAX_PATH || !GetTempFileNameW(folder.c_str(), L"vlm", 0, tempName))
        return false;
    name = tempName;
    target = full.substr(0, got);
    return true;
}

bool ReplacementFile::Commit()
{
    if (name.empty())
        return false;
    DWORD keep = targetAttributes;
    if (keep != INVALID_FILE_ATTRIBUTES) {
        keep &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        if (keep)
            SetFileAttributesW(name.c_str(), keep);
        // A read-only target has been accepted for replacing (Begin); the move needs the mark off.
        if (targetAttributes & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(target.c_str(), targetAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (!MoveFileExW(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (targetAttributes != INVALID_FILE_ATTRIBUTES && (targetAttributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(target.c_str(), targetAttributes);
        Discard();
        return false;
    }
    name.clear();
    return true;
}

void ReplacementFile::Discard()
{
    if (name.empty())
        return;
    SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name.c_str());
    name.clear();
}

bool WriteWholeFile(const std::wstring& fileName, const uint8_t* data, size_t count)
{
    if (count > MAXDWORD)
        return false;
    ReplacementFile file;
    if (!file.Begin(fileName))
        return false;
    HANDLE h = CreateFileW(file.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, data, static_cast<DWORD>(count), &written, nullptr) && written == count;
    ok = CloseHandle(h) && ok;
    return ok && file.Commit();
}
