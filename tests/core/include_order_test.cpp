// The folders are floors: a folder includes only its own headers and those of the folders
// before it in this order; darf, check, export, import and utilities share a floor and never
// include one another. This test reads every #include "folder/..." of the program's sources
// and headers, and of each tests/<folder>/ against the folder it tests (with the shared
// helpers of tests/support/ read on its behalf), and names every one against the order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The floor of each folder: a folder may include the folders of a lower floor.
const std::map<std::string, int>& floors() {
    static const std::map<std::string, int> f = {
        {"core", 0},  {"data", 1},  {"store", 2},        {"model", 3},   {"ui", 4},
        {"entry", 5}, {"tax", 6},   {"screens", 7},      {"declarations", 8}, {"reports", 9},
        {"darf", 10}, {"check", 10}, {"export", 10},     {"import", 10}, {"utilities", 10},
        {"shell", 11},
    };
    return f;
}

bool known(const std::string& folder) { return floors().count(folder) > 0; }

// Whether sources of `from` may include headers of `to`.
bool may_include(const std::string& from, const std::string& to) {
    if (from == to) return true;
    const auto a = floors().find(from), b = floors().find(to);
    return a != floors().end() && b != floors().end() && b->second < a->second;
}

struct Include {
    int line = 0;
    std::string path;  // as written between the quotes
};

// The quoted includes of a source text (commented-out lines are skipped).
std::vector<Include> quoted_includes(const std::string& text) {
    std::vector<Include> out;
    int line = 0;
    std::size_t at = 0;
    bool in_comment = false;
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string l = text.substr(at, end - at);
        ++line;
        std::size_t i = l.find_first_not_of(" \t");
        if (in_comment) {
            if (l.find("*/") != std::string::npos) in_comment = false;
        } else if (i != std::string::npos && l.compare(i, 2, "/*") == 0 && l.find("*/", i + 2) == std::string::npos) {
            in_comment = true;
        } else if (i != std::string::npos && l[i] == '#') {
            i = l.find_first_not_of(" \t", i + 1);
            if (i != std::string::npos && l.compare(i, 7, "include") == 0) {
                const std::size_t open = l.find('"', i + 7);
                const std::size_t close = open == std::string::npos ? open : l.find('"', open + 1);
                if (close != std::string::npos) out.push_back({line, l.substr(open + 1, close - open - 1)});
            }
        }
        at = end + 1;
    }
    return out;
}

std::string first_part(const std::string& path) {
    const std::size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool is_source(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

// A folder of the tree that holds a build (CMake's cache) or is hidden.
bool skipped(const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name.empty() || name[0] == '.' || fs::exists(dir / "CMakeCache.txt");
}

class IncludeChecker {
public:
    explicit IncludeChecker(fs::path root) : root_(std::move(root)) {}

    // The includes of one file, as code of `folder`. Includes of tests/support/ are read on
    // the folder's behalf too.
    void check_file(const fs::path& file, const std::string& folder, bool test_code) {
        std::set<fs::path> seen;
        check_file(file, folder, test_code, file, seen);
    }

    std::vector<std::string> problems;
    int files = 0;

private:
    void check_file(const fs::path& file, const std::string& folder, bool test_code, const fs::path& origin,
                    std::set<fs::path>& seen) {
        if (!seen.insert(file).second) return;
        ++files;
        const std::string name = fs::relative(file, root_).string();
        const std::string via = file == origin ? std::string() : " (read for " + fs::relative(origin, root_).string() + ")";
        for (const Include& inc : quoted_includes(read(file))) {
            const std::string to = first_part(inc.path);
            if (to == "tests") {
                const std::string tested = first_part(inc.path.substr(6));
                if (!test_code) {
                    fail(name, inc, via, "program code includes a test's file");
                } else if (tested == "support") {
                    check_file(root_ / inc.path, folder, true, origin, seen);
                } else if (!may_include(folder, tested)) {
                    fail(name, inc, via, "tests of " + folder + " include the tests of " + tested);
                }
            } else if (known(to) && !may_include(folder, to)) {
                fail(name, inc, via, folder + " may not include " + to);
            }
        }
    }

    void fail(const std::string& file, const Include& inc, const std::string& via, const std::string& why) {
        problems.push_back(file + ":" + std::to_string(inc.line) + ": #include \"" + inc.path + "\": " + why + via);
    }

    fs::path root_;
};

TEST(IncludeOrder, TheRuleFollowsTheFloors) {
    struct Case {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"entry", "entry", true},        {"entry", "tax", false},          {"tax", "entry", true},
        {"screens", "tax", true},        {"tax", "screens", false},        {"declarations", "screens", true},
        {"screens", "declarations", false}, {"store", "model", false},     {"model", "store", true},
        {"core", "data", false},         {"store", "data", true},          {"ui", "model", true},
        {"check", "reports", true},      {"check", "export", false},       {"export", "check", false},
        {"reports", "check", false},     {"shell", "check", true},         {"check", "shell", false},
        {"entry", "nowhere", false},
    };
    for (const Case& c : cases) EXPECT_EQ(may_include(c.from, c.to), c.allowed) << c.from << " -> " << c.to;
}

TEST(IncludeOrder, IncludeLinesAreFoundWithTheirLineNumbers) {
    const std::string text =
        "// #include \"tax/a.h\"\n"
        "#include \"entry/b.h\"\n"
        "#  include \"ui/c.h\"  // note\n"
        "/*\n#include \"shell/d.h\"\n*/\n"
        "#include <vector>\n"
        "const char* s = \"#include \\\"x/y.h\\\"\";\n";
    const std::vector<Include> found = quoted_includes(text);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].line, 2);
    EXPECT_EQ(found[0].path, "entry/b.h");
    EXPECT_EQ(found[1].line, 3);
    EXPECT_EQ(found[1].path, "ui/c.h");
}

TEST(IncludeOrder, EveryIncludeOfTheTreeFollowsTheFolderOrder) {
    const char* root_env = std::getenv("TARVO_SOURCE_DIR");
    if (root_env == nullptr) GTEST_SKIP() << "TARVO_SOURCE_DIR is not set (run through ctest)";
    const fs::path root(root_env);
    IncludeChecker checker(root);
    std::vector<std::string> unplaced;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory() || skipped(entry.path())) continue;
        const std::string folder = entry.path().filename().string();
        if (folder == "tests") {
            for (const auto& t : fs::directory_iterator(entry.path())) {
                if (!t.is_directory()) continue;
                const std::string tested = t.path().filename().string();
                if (tested == "support") continue;  // read on behalf of the tests that include it
                if (!known(tested)) {
                    unplaced.push_back("tests/" + tested);
                    continue;
                }
                for (const auto& f : fs::recursive_directory_iterator(t.path()))
                    if (f.is_regular_file() && is_source(f.path())) checker.check_file(f.path(), tested, true);
            }
            continue;
        }
        bool has_sources = false;
        for (const auto& f : fs::recursive_directory_iterator(entry.path()))
            if (f.is_regular_file() && is_source(f.path())) {
                has_sources = true;
                if (known(folder)) checker.check_file(f.path(), folder, false);
            }
        // Benchmarks may use any folder; any other folder of sources needs its floor.
        if (has_sources && !known(folder) && folder != "bench") unplaced.push_back(folder);
    }
    EXPECT_GT(checker.files, 300);
    std::string list;
    for (const std::string& p : checker.problems) list += "\n  " + p;
    EXPECT_TRUE(checker.problems.empty()) << "includes against the folder order:" << list;
    std::string folders;
    for (const std::string& f : unplaced) folders += " " + f;
    EXPECT_TRUE(unplaced.empty()) << "folders of sources without a place in the order:" << folders;
}

}  // namespace
