// The prefix's real error log, which every run of the system appends to and nothing
// truncates, set aside for one test: the test starts from a log it wrote itself, and the log
// as it was (or its absence) comes back when the object goes. A test that uses it takes the
// lock velmora_system_names, as every test that reads or writes that log does.
#pragma once

#include "common/ErrLog.h"
#include "common/Handles.h"

#include <windows.h>

#include <string>

namespace testsupport {

class ErrLogStandIn {
public:
    explicit ErrLogStandIn(const std::string& bytes)
        : path_(ErrLogFolder() + kErrLogFileName),
          // Beside the log, so that a test that dies on the way leaves it there to be found.
          aside_(path_ + L"." + std::to_wstring(GetCurrentProcessId()) + L".aside")
    {
        had_ = MoveFileExW(path_.c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        UniqueHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        written_ = file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size();
    }
    ~ErrLogStandIn()
    {
        if (had_)
            MoveFileExW(aside_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING);
        else
            DeleteFileW(path_.c_str());
    }
    ErrLogStandIn(const ErrLogStandIn&) = delete;
    ErrLogStandIn& operator=(const ErrLogStandIn&) = delete;

    // True when the test's own log stands in the prefix's place.
    bool Written() const { return written_; }
    // The log's full path.
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    std::wstring aside_;
    bool had_ = false;
    bool written_ = false;
};

}  // namespace testsupport
