// Source literals are UTF-8; the program's texts are code page 850. A literal with accented
// letters handed straight to a routine that shows or asks something must pass through cp()
// (or utf8_to_cp850) first, or the screen shows "├║ltimo" for "último". This test reads every
// source file of the program and lists the literals that miss the conversion, and the
// literals with letters Portuguese does not use ("Opçöes": a byte of another code page
// taken for "õ").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Routines whose text arguments are code page 850 and reach the screen or the operator.
// Operator methods and Screen::write are reached as members (after "." or "->"): a free
// function of the same name (entry's message() helper, which converts) is not one of them.
const std::set<std::string> kMemberSinks = {"message", "error", "status", "ask_yes_no", "ask_yes_no_cancel",
                                            "choose", "write", "subMenu", "menuItem", "setText"};
const std::set<std::string> kSinks = {"error_box",  "info_box", "status_note", "entry_dialog",    "pick_list",
                                      "AVISOSN",    "MSGALERT", "LMSG",        "LMSGBOX",         "LMSGYN",
                                      "MENS",       "AVISO",    "ESCRJAN",     "ESCRLCOL",        "set_status_text",
                                      "form_hint",  "LSBDRAW",  "LDLGSHOW",    "ask_yes_no",      "ask_yes_no_cancel"};
const std::set<std::string> kConversions = {"cp", "utf8_to_cp850"};

bool is_ident(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool non_ascii(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

struct Finding {
    int line = 0;
    std::string call;
    std::string literal;
};

// Finds the non-ASCII string literals whose nearest enclosing call (braces of an argument
// list do not count, a function or lambda body does) is a sink, with no conversion between.
// `each`, when given, sees every string literal with its line.
std::vector<Finding> unconverted_literals(const std::string& src,
                                         const std::function<void(int, const std::string&)>& each = {}) {
    struct Open {
        char bracket;      // '(' '{' '['
        std::string call;  // for '(': the called name ("" when not a call)
        bool member = false;
        bool body = false;  // for '{': a function or lambda body
    };
    std::vector<Open> stack;
    std::vector<Finding> out;
    std::string last_ident;   // the identifier just before, "" after any other token
    bool last_member = false; // that identifier followed "." or "->"
    char last_token = 0;      // the last punctuation character
    int line = 1;
    const std::size_t n = src.size();
    std::size_t i = 0;
    const auto count_lines = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < n; ++k) line += src[k] == '\n';
    };
    const auto literal = [&](std::size_t start, std::size_t end) {
        const std::string text = src.substr(start, end - start);
        const int at_line = line;
        count_lines(start, end);
        if (each) each(at_line, text);
        if (!non_ascii(text)) return;
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            if (it->bracket == '{' && it->body) return;
            if (it->bracket != '(' || it->call.empty()) continue;
            if (kConversions.count(it->call)) return;
            if ((it->member && kMemberSinks.count(it->call)) || (!it->member && kSinks.count(it->call)))
                out.push_back({at_line, it->call, text});
            return;
        }
    };
    while (i < n) {
        const char c = src[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (src.compare(i, 2, "//") == 0) {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            const std::size_t end = src.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            count_lines(i, stop);
            i = stop;
            continue;
        }
        if (c == '#' && (i == 0 || src[i - 1] == '\n')) {  // preprocessor line
            while (i < n && src[i] != '\n') {
                if (src[i] == '\\' && i + 1 < n && src[i + 1] == '\n') ++line, ++i;
                ++i;
            }
            continue;
        }
        if (c == '"') {
            const std::size_t start = i;
            std::string prefix = last_ident;
            if (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR") {
                const std::size_t open = src.find('(', i);
                const std::string delim = ")" + src.substr(i + 1, open - i - 1) + "\"";
                const std::size_t end = src.find(delim, open);
                i = end == std::string::npos ? n : end + delim.size();
            } else {
                ++i;
                while (i < n && src[i] != '"') i += src[i] == '\\' ? 2 : 1;
                ++i;
            }
            literal(start, std::min(i, n));
            last_ident.clear();
            last_token = '"';
            continue;
        }
        if (c == '\'') {
            // A digit separator (1'000) or a character literal.
            if (i > 0 && std::isdigit(static_cast<unsigned char>(src[i - 1])) && i + 1 < n && is_ident(src[i + 1])) {
                ++i;
                continue;
            }
            ++i;
            while (i < n && src[i] != '\'') i += src[i] == '\\' ? 2 : 1;
            ++i;
            last_ident.clear();
            last_token = '\'';
            continue;
        }
        if (is_ident(c)) {
            const std::size_t start = i;
            while (i < n && is_ident(src[i])) ++i;
            const bool member = last_token == '.' || last_token == '>';
            last_ident = src.substr(start, i - start);
            last_member = member;
            last_token = 'a';
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '(') {
            stack.push_back({'(', last_token == 'a' ? last_ident : std::string(), last_member, false});
        } else if (c == '{') {
            stack.push_back({'{', "", false, last_token == ')' || last_token == ']' || last_ident == "mutable" ||
                                                 last_ident == "const" || last_ident == "override"});
        } else if (c == '[') {
            stack.push_back({'[', "", false, false});
        } else if ((c == ')' || c == '}' || c == ']') && !stack.empty()) {
            stack.pop_back();
        }
        // "->" counts as a member access, the ">" of a comparison does not matter here.
        last_token = c == '-' && i + 1 < n && src[i + 1] == '>' ? '>' : c;
        if (last_token == '>') ++i;
        last_ident.clear();
        ++i;
    }
    return out;
}

TEST(SourceTexts, ScannerFindsLiteralsHandedStraightToTheScreen) {
    struct Case {
        const char* name;
        std::string source;
        std::vector<int> lines;  // lines of the findings
    };
    const Case cases[] = {
        {"an operator question without conversion",
         "void f(S& s) {\n  s.op().ask_yes_no(cp(\"a\") + t +\n \"\\nsalvar por último\", 'N');\n}\n", {3}},
        {"converted", "void f(S& s) { s.op().error(cp(\"último\")); }\n", {}},
        {"a line of a list", "void f(P& p) {\n error_box(p, {cp(\"ok é\"), \"não\"});\n}\n", {2}},
        {"a menu title", "void f(M& menu) {\n menu.subMenu(\"&Cálculo(F7)\");\n menu.subMenu(cp(\"&Cálculo\"));\n}\n",
         {2}},
        {"a helper that converts", "void f(E& ed) { ed.op().message(message({\"ATENÇÃO\"})); }\n", {}},
        {"a helper that converts on a member sink", "void f(O& op) { op.message(tr(\"é\")); }\n", {}},
        {"a lambda body is its own place", "void f(P& p) { error_box(p, pick([] { return \"é\"; })); }\n", {}},
        {"ASCII only", "void f(P& p) { error_box(p, {\"Pronto!\"}); }\n", {}},
        {"a raw string and comments", "// error_box(p, {\"é\"});\nauto s = R\"(a\"é)\";\n/* status_note(p, \"é\") */\n",
         {}},
        {"a digit separator is not a quote", "int n = 1'000; void f(P& p) { status_note(p, \"é\"); }\n", {1}},
        {"a free function named like a member sink", "void f() { message(\"é\"); }\n", {}},
        {"a pointer member call", "void f(D* d) {\n d->status(\"é\");\n}\n", {2}},
    };
    for (const Case& c : cases) {
        std::vector<int> lines;
        for (const Finding& f : unconverted_literals(c.source)) lines.push_back(f.line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Letters with a diaeresis other than "ü" have no place in Portuguese texts: in a literal they
// are a byte of another code page ("Opçöes" for "Opções").
const char* const kForeignLetters[] = {"ä", "ë", "ï", "ö", "ÿ", "Ä", "Ë", "Ï", "Ö"};

std::vector<Finding> foreign_letters(const std::string& src) {
    std::vector<Finding> out;
    (void)unconverted_literals(src, [&](int line, const std::string& text) {
        for (const char* letter : kForeignLetters)
            if (text.find(letter) != std::string::npos) {
                out.push_back({line, letter, text});
                return;
            }
    });
    return out;
}

TEST(SourceTexts, ScannerFindsLettersOfAnotherCodePage) {
    struct Case {
        const char* name;
        std::string source;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"a label", "const char* k[] = {\n\"04.Mercado de Opçöes\", \"Ações\"};\n", {2}},
        {"Portuguese letters", "auto s = \"ação é ótima, pôr, àquela, lingüiça\";\n", {}},
        {"a comment", "// Opçöes\nint n = 0;\n", {}},
        {"a raw string", "auto s = R\"(Açöes)\";\n", {1}},
    };
    for (const Case& c : cases) {
        std::vector<int> lines;
        for (const Finding& f : foreign_letters(c.source)) lines.push_back(f.line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// Every source text of the program (the sources and the catalogues written as .def files).
template <typename Check>
std::vector<std::string> scan_sources(const std::filesystem::path& root, const std::vector<std::string>& extensions,
                                      Check check, int& files) {
    std::vector<std::string> problems;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // The program's sources only: tests, benchmarks and build folders are not shown to users.
            if (it.depth() == 0 && (name == "tests" || name == "bench" || name.rfind("build", 0) == 0 || name[0] == '.'))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ++files;
        for (const Finding& f : check(text.str()))
            problems.push_back(std::filesystem::relative(it->path(), root).string() + ":" + std::to_string(f.line) + " " +
                               f.call + " " + f.literal);
    }
    return problems;
}

TEST(SourceTexts, NoLetterOfAnotherCodePageInTheProgramsTexts) {
    const char* root_env = std::getenv("TARVO_SOURCE_DIR");
    if (root_env == nullptr) GTEST_SKIP() << "TARVO_SOURCE_DIR is not set (run through ctest)";
    int files = 0;
    const std::vector<std::string> problems = scan_sources(root_env, {".cpp", ".h", ".def"}, foreign_letters, files);
    EXPECT_GT(files, 50);
    std::string list;
    for (const std::string& p : problems) list += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << "literals with letters of another code page:" << list;
}

TEST(SourceTexts, TextsForTheScreenAreConvertedToTheCodePage) {
    const char* root_env = std::getenv("TARVO_SOURCE_DIR");
    if (root_env == nullptr) GTEST_SKIP() << "TARVO_SOURCE_DIR is not set (run through ctest)";
    int files = 0;
    const std::vector<std::string> problems =
        scan_sources(root_env, {".cpp", ".h"}, [](const std::string& src) { return unconverted_literals(src); }, files);
    EXPECT_GT(files, 50);
    std::string list;
    for (const std::string& p : problems) list += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << "literals with accented letters given to the screen without cp():" << list;
}

}  // namespace
