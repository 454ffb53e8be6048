// The declaration's menu bar as data, for every shape of a declaration and both layouts,
// against golden/declaration_menu.txt: each pull-down ("menu" with its path, "end"), each
// command with the number (and text choice) it runs, and each separator, in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "shell/menu_tree.h"

using namespace tarvo;

namespace {

void render(const std::vector<MenuNode>& nodes, std::vector<std::string>& path, std::string& out) {
    const auto joined = [&path] {
        std::string s;
        for (const std::string& p : path) s += p + " > ";
        return s;
    };
    for (const MenuNode& n : nodes) {
        if (n.is_submenu()) {
            path.push_back(cp850_to_utf8(n.label));
            out += "menu " + joined() + "\n";
            render(n.children, path, out);
            path.pop_back();
            out += "end\n";
        } else {
            out += "item " + joined() + " | " + cp850_to_utf8(n.label) + " = " + std::to_string(n.command) +
                   (n.argument.empty() ? "" : " " + n.argument) + "\n";
        }
        if (n.separator_after) out += "separator\n";
    }
}

}  // namespace

TEST(DeclarationMenuTree, EveryShapeAndLayoutAsItsGolden) {
    std::string actual;
    for (int old = 0; old < 2; ++old)
        for (int deps = 0; deps < 2; ++deps)
            for (int rural = 0; rural < 2; ++rural)
                for (int abroad = 0; abroad < 2; ++abroad)
                    for (int book = 0; book < 2; ++book) {
                        if (!rural && (abroad || book)) continue;
                        std::ostringstream head;
                        head << "== old " << old << " deps " << deps << " rural " << rural << " abroad " << abroad << " book "
                             << book << "\n";
                        actual += head.str();
                        std::vector<std::string> path;
                        render(declaration_menu_tree({old == 1, deps == 1, rural == 1, abroad == 1, book == 1}), path, actual);
                    }
    const char* source = std::getenv("TARVO_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "tests" / "shell" / "golden" / "declaration_menu.txt");
    std::stringstream golden;
    golden << in.rdbuf();
    ASSERT_FALSE(golden.str().empty()) << "golden/declaration_menu.txt not found (TARVO_SOURCE_DIR)";
    std::istringstream a(actual), e(golden.str());
    std::string la, le, shape;
    for (int line = 1;; ++line) {
        const bool more_a = bool(std::getline(a, la)), more_e = bool(std::getline(e, le));
        if (!more_a && !more_e) break;
        if (more_e && le.rfind("== ", 0) == 0) shape = le;
        if (!more_a || !more_e || la != le) {
            ADD_FAILURE() << "line " << line << " (" << shape << ")\n  built:  " << (more_a ? la : "(end)")
                          << "\n  golden: " << (more_e ? le : "(end)");
            break;
        }
    }
}
