// One terminal's installation, data and work folders under a root, for tests and benchmarks.
#pragma once

#include <filesystem>
#include <string>

#include "store/access.h"

namespace tarvo::test {

// `inst`, `dados` and `trab` under `root` (created), or all three `root` itself when
// `shared`; the terminal's number.
inline void set_terminal_folders(store::AccessSettings& s, const std::filesystem::path& root,
                                 const std::string& terminal = "03", bool shared = false) {
    if (shared) {
        s.install_folder = s.data_folder = s.work_folder = root.string();
    } else {
        for (const char* f : {"inst", "dados", "trab"}) std::filesystem::create_directories(root / f);
        s.install_folder = (root / "inst").string();
        s.data_folder = (root / "dados").string();
        s.work_folder = (root / "trab").string();
    }
    s.terminal = terminal;
}

}  // namespace tarvo::test
