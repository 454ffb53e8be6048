// The main menu as data: labels ("&" marks the hot-key letter), command numbers with
// their choices, separators and disabled headings. Rebuilt on every call so that labels
// showing settings are current.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

struct MenuNode {
    std::string label;  // CP850
    int command = 0;    // 0 for a sub-menu or a heading
    int choice = 0;
    int sub_choice = 0;
    bool heading = false;          // a caption inside a pull-down: never selectable
    bool separator_after = false;  // a separator line follows
    std::vector<MenuNode> children;
    bool is_submenu() const { return !children.empty(); }
};

// The settings some labels show.
struct MenuLabels {
    int TEMP_SAL = 15;
    std::string XDRIVE = "C";
    std::string NOMEIMP;  // the printer's name
    std::vector<std::string> ALISTIMP;  // the 16 entries of "O que imprimir"
    std::vector<std::string> NOMEPAGR;  // the 11 page choices
    std::string ITEM6A, ITEM6B, ITEM6C, ITEM7;
};

std::vector<MenuNode> main_menu_tree(const MenuLabels& labels);

}  // namespace tarvo
