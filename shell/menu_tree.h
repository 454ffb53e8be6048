// The menus as data: the main menu and the menu of an open declaration. Labels ("&" marks
// the hot-key letter), command numbers with their choices, separators and disabled
// headings. Rebuilt on every call so that labels showing settings are current.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvo {

class LMenu;

struct MenuNode {
    std::string label;  // CP850
    int command = 0;    // 0 for a sub-menu or a heading
    int choice = 0;
    int sub_choice = 0;
    std::string argument;  // the declaration menu's text choice ("S"/"N" of commands 82, 86)
    bool heading = false;          // a caption inside a pull-down: never selectable
    bool separator_after = false;  // a separator line follows
    std::vector<MenuNode> children;
    bool is_submenu() const { return !children.empty(); }
};

// The settings some labels show.
struct MenuLabels {
    int TEMP_SAL = 15;
    std::string NOMEIMP;  // the printer's name
    std::vector<std::string> ALISTIMP;  // the 16 entries of "O que imprimir"
    std::vector<std::string> NOMEPAGR;  // the 11 page choices
    std::string ITEM6A, ITEM6B, ITEM6C, ITEM7;
};

std::vector<MenuNode> main_menu_tree(const MenuLabels& labels);

// What the declaration's menu depends on: its layout (OPCIRPF "N" the old top bar) and
// the declaration (dependants, the rural activity, abroad too, the cash book kept).
struct DeclarationMenuShape {
    bool old_layout = false;
    bool dependants = false;
    bool rural = false;
    bool abroad = false;  // rural activity abroad as well
    bool book = false;    // the rural cash book (TIPO_LANCA 2)
};

// The menu bar of an open declaration; commands are MENUCOMUM's.
std::vector<MenuNode> declaration_menu_tree(const DeclarationMenuShape& shape);

// Puts the nodes on the menu being built: a command runs `run` with its node; `enabled`
// (when given) tells whether it can be chosen; a heading never can.
void add_menu_nodes(LMenu& menu, const std::vector<MenuNode>& nodes, const std::function<void(const MenuNode&)>& run,
                    const std::function<bool(const MenuNode&)>& enabled = {});

}  // namespace tarvo
