// The declaration's menu bar as data, for every shape of a declaration and both layouts,
// against golden/declaration_menu.txt: each pull-down ("menu" with its path, "end"), each
// command with the number (and text choice) it runs, and each separator, in order.
// TARVO_WRITE_MENU=<file> writes the menus built, for review after a deliberate change.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "shell/menu_tree.h"
#include "tests/support/golden_text.h"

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
    test::expect_golden(actual, "shell", "declaration_menu.txt", "== ", "TARVO_WRITE_MENU");
}
