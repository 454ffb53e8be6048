// A test's own installation, data and work folders for terminal 03, under the test run's
// temporary folder, named after the fixture's prefix, the process and the test, and emptied
// first so a rerun starts clean.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "store/access.h"

namespace tarvo::test {

inline std::filesystem::path make_terminal_folders(store::AccessSettings& settings, const std::string& prefix) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests
    const std::filesystem::path root =
        std::filesystem::path(::testing::TempDir()) / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root);
    for (const char* f : {"inst", "dados", "trab"}) std::filesystem::create_directories(root / f);
    settings.install_folder = (root / "inst").string();
    settings.data_folder = (root / "dados").string();
    settings.work_folder = (root / "trab").string();
    settings.terminal = "03";
    return root;
}

}  // namespace tarvo::test
