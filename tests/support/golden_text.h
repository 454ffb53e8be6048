// Golden text files of the descriptions (forms, lists, menus): reading one from the
// source tree, writing the new text on request for review, and the first line that
// differs, named by the entry it belongs to.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvo::test {

// Bytes outside printable ASCII as \xHH, so that a golden file is plain text.
inline std::string golden_escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// Compares `actual` with tests/<folder>/golden/<name> of the source tree (TARVO_SOURCE_DIR)
// line by line; the first difference is reported with the last line starting with
// `entry_prefix` before it. When the environment variable `write_variable` names a file,
// `actual` is written there first.
inline void expect_golden(const std::string& actual, const std::string& folder, const std::string& name,
                          const std::string& entry_prefix, const char* write_variable) {
    if (const char* to = std::getenv(write_variable)) std::ofstream(to, std::ios::binary) << actual;
    const char* source = std::getenv("TARVO_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "tests" / folder / "golden" / name, std::ios::binary);
    std::stringstream golden;
    golden << in.rdbuf();
    ASSERT_FALSE(golden.str().empty()) << "golden/" << name << " not found (TARVO_SOURCE_DIR)";
    std::istringstream a(actual), e(golden.str());
    std::string la, le, entry;
    for (int line = 1;; ++line) {
        const bool more_a = bool(std::getline(a, la)), more_e = bool(std::getline(e, le));
        if (!more_a && !more_e) return;
        if (more_e && le.rfind(entry_prefix, 0) == 0) entry = le;
        if (!more_a || !more_e || la != le) {
            ADD_FAILURE() << name << " line " << line << " (" << entry << ")\n  built:  " << (more_a ? la : "(end)")
                          << "\n  golden: " << (more_e ? le : "(end)");
            return;
        }
    }
}

}  // namespace tarvo::test
