// A test's own installation, data and work folders for terminal 03, under the test run's
// temporary folder, named after the fixture's prefix, the process and the test, and emptied
// first so a rerun starts clean.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/access.h"
#include "tests/support/folders.h"

namespace tarvo::test {

inline std::filesystem::path make_terminal_folders(store::AccessSettings& settings, const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root);
    set_terminal_folders(settings, root);
    return root;
}

}  // namespace tarvo::test
