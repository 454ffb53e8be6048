// Shared helpers of the table engine tests: a scratch folder, external readers, and
// child processes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "store/table.h"

namespace tarvo::store::test {

// A fresh folder per test, removed afterwards.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarvo_store_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string at(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

inline FieldDef C(const char* name, int len) { return {name, FieldType::Character, len, 0}; }
inline FieldDef N(const char* name, int len, int dec = 0) { return {name, FieldType::Numeric, len, dec}; }
inline FieldDef D(const char* name) { return {name, FieldType::Date, 8, 0}; }
inline FieldDef L(const char* name) { return {name, FieldType::Logical, 1, 0}; }
inline FieldDef M(const char* name) { return {name, FieldType::Memo, 10, 0}; }

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a shell command line (the test's own script) and collects what it prints.
inline CommandResult run_command(const std::string& command) {
    CommandResult r;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The system's Python, where Debian installs python3-dbfread (a python3 earlier in PATH
// may be another installation).
inline std::string python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

inline bool have_perl_xbase() { return run_command("perl -MXBase -MXBase::Index -e 1").status == 0; }
inline bool have_dbfread() { return run_command(python() + " -c 'import dbfread'").status == 0; }

// Index entries in the order an index keeps them: key bytes, then record number.
inline void sort_entries(std::vector<IndexEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
        return a.key != b.key ? a.key < b.key : a.recno < b.recno;
    });
}

// What an order of the table must hold: the key of every record (deleted ones too).
inline std::vector<IndexEntry> keys_of_records(Table& t, std::size_t order) {
    std::vector<IndexEntry> want;
    t.set_order(order);
    const std::uint32_t n = t.record_count();
    for (std::uint32_t r = 1; r <= n; ++r) {
        t.go_to(r);
        want.push_back({t.key(), r});
    }
    sort_entries(want);
    return want;
}

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `body` in a child process; answers its exit code (-signal when killed).
inline int in_child(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        ::_exit(code);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (WIFSIGNALED(st)) return -WTERMSIG(st);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace tarvo::store::test
