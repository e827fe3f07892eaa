#pragma once
// WriterFile: how the image writers put a finished file on disk. The new bytes go into a file of
// their own beside the target, which takes the target's place only once it is complete, so a save
// that fails (or a disk that fills up) never costs the file that was there before and never leaves
// a partial file behind.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile() { Discard(); }

    // Makes an empty file beside target. A target that is a folder fails at once; so does a
    // read-only one unless replaceReadOnly is set (its read-only mark is then lifted only at the
    // moment of the replacement).
    bool Begin(const std::wstring& target, bool replaceReadOnly = false);
    const std::wstring& Name() const { return name_; }
    // Puts the finished file in the target's place. It keeps the attributes of the file it
    // replaces, except read-only when that was lifted. False: the target is as it was.
    bool Commit();
    // Deletes the file being built (also done by the destructor when not committed).
    void Discard();

private:
    std::wstring name_;
    std::wstring target_;
    DWORD targetAttributes_ = INVALID_FILE_ATTRIBUTES;
};

// Writes count bytes as the whole content of fileName through a ReplacementFile. An existing
// read-only file is not replaced (false), as the writers cannot open it for writing either.
bool WriteWholeFile(const std::wstring& fileName, const uint8_t* data, size_t count);
