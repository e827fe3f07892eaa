// Redirects HKEY_CURRENT_USER of the test process to a scratch key of its own, so that tests
// of the settings never touch the prefix's real settings (which other tests read).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

class ScratchCurrentUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = L"Software\\VelmoraTests\\user-" + std::to_wstring(GetCurrentProcessId());
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());
        ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, scratch_.c_str(), &root_), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root_), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(root_);
        RegDeleteTreeW(HKEY_CURRENT_USER, scratch_.c_str());
    }

    std::wstring scratch_;
    HKEY root_ = nullptr;  // what HKEY_CURRENT_USER stands for during the test
};
