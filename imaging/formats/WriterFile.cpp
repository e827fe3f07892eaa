// WriterFile: complete files beside the target, then one replacing move.
#include "imaging/formats/WriterFile.h"

// Discard runs first, so a ReplacementFile used for a second save never leaves the earlier
// temporary file on disk.
bool ReplacementFile::Begin(const std::wstring& targetName, bool replaceReadOnly)
{
    Discard();
    if (targetName.empty())
        return false;
    // These attributes are kept for Commit. INVALID_FILE_ATTRIBUTES means no file was found there,
    // and then Commit neither copies attributes nor lifts a read-only mark.
    targetAttributes_ = GetFileAttributesW(targetName.c_str());
    if (targetAttributes_ != INVALID_FILE_ATTRIBUTES) {
        if (targetAttributes_ & FILE_ATTRIBUTE_DIRECTORY)
            return false;
        if ((targetAttributes_ & FILE_ATTRIBUTE_READONLY) && !replaceReadOnly)
            return false;
    }
    // Called with a zero-size buffer, GetFullPathNameW returns the size needed including the
    // terminating null. The second call returns the length without it, so success needs got < need
    // and a non-empty file name after namePart.
    DWORD need = GetFullPathNameW(targetName.c_str(), 0, nullptr, nullptr);
    if (need == 0)
        return false;
    std::wstring full(need, L'\0');
    wchar_t* namePart = nullptr;
    DWORD got = GetFullPathNameW(targetName.c_str(), need, full.data(), &namePart);
    if (got == 0 || got >= need || !namePart || !*namePart)
        return false;
    // The folder is the full path up to the file name, with its trailing separator, so the
    // temporary file is made in the target's own folder and the final move stays inside it.
    std::wstring folder(full.data(), namePart);
    // GetTempFileNameW needs room for its own 14 characters within MAX_PATH.
    wchar_t tempName[MAX_PATH + 1]{};
    // With a unique value of 0, GetTempFileNameW picks an unused name, creates the empty file and
    // writes the name into tempName.
    if (folder.size() + 14 > MAX_PATH || !GetTempFileNameW(folder.c_str(), L"vlm", 0, tempName))
        return false;
    name_ = tempName;
    // The string is trimmed to got characters, dropping the null padding left by the sizing call.
    target_ = full.substr(0, got);
    return true;
}

bool ReplacementFile::Commit()
{
    if (name_.empty())
        return false;
    DWORD keep = targetAttributes_;
    if (keep != INVALID_FILE_ATTRIBUTES) {
        // Only hidden, system and archive are carried over; read-only is handled separately below.
        keep &= FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
        if (keep)
            SetFileAttributesW(name_.c_str(), keep);
        // A read-only target has been accepted for replacing (Begin); the move needs the mark off.
        if (targetAttributes_ & FILE_ATTRIBUTE_READONLY)
            SetFileAttributesW(target_.c_str(), targetAttributes_ & ~FILE_ATTRIBUTE_READONLY);
    }
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
    if (!MoveFileExW(name_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // When the move fails, the target gets back the read-only mark that was lifted above, and
        // the temporary file is deleted.
        if (targetAttributes_ != INVALID_FILE_ATTRIBUTES && (targetAttributes_ & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(target_.c_str(), targetAttributes_);
        Discard();
        return false;
    }
    // Clearing the name keeps the destructor's Discard from deleting the file that now sits at the
    // target.
    name_.clear();
    return true;
}

void ReplacementFile::Discard()
{
    if (name_.empty())
        return;
    // The attributes are reset first, so a mark that Commit put on the temporary file cannot stop
    // its deletion.
    SetFileAttributesW(name_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(name_.c_str());
    name_.clear();
}

bool WriteWholeFile(const std::wstring& fileName, const uint8_t* data, size_t count)
{
    // WriteFile takes a DWORD count, so larger buffers cannot be written in one call.
    if (count > MAXDWORD)
        return false;
    ReplacementFile file;
    if (!file.Begin(fileName))
        return false;
    // CREATE_ALWAYS truncates the empty file that Begin made. Share mode 0 keeps others out while
    // it is written.
    HANDLE h = CreateFileW(file.Name().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Returning here lets the ReplacementFile destructor delete the temporary file.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, data, static_cast<DWORD>(count), &written, nullptr) && written == count;
    // The handle must be closed before Commit can move the file. A failed close also counts as a
    // failed save.
    ok = CloseHandle(h) && ok;
    return ok && file.Commit();
}
