#include "shell/main_menu.h"

#include <functional>
#include <string>
#include <vector>

#include "shell/colours.h"
#include "shell/dispatcher.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

MenuLabels menu_labels(const Program& p) {
    MenuLabels l;
    l.TEMP_SAL = int(p.define.TEMP_SAL);
    l.NOMEIMP = p.NOMEIMP.empty() ? std::string("NAO DOS") : p.NOMEIMP;
    l.ALISTIMP = ALISTIMP();
    l.NOMEPAGR = NOMEPAGR();
    l.ITEM6A = p.print.ITEM6A;
    l.ITEM6B = p.print.ITEM6B;
    l.ITEM6C = p.print.ITEM6C;
    l.ITEM7 = p.print.ITEM7;
    return l;
}

}  // namespace

void MENUCOMMAND(Program& p, int mode) {
    if (!p.ui) return;
    Ui& ui = *p.ui;
    LMenu& menu = LMENU(ui);
    if (mode == 0)
        add_menu_nodes(
            menu, main_menu_tree(menu_labels(p)), [&p](const MenuNode& n) { MENUSELECT(p, n.command, n.choice, n.sub_choice); },
            [](const MenuNode& n) { return command_available(n.command, n.choice); });
    menu.create();
    const MenuKeys menu_keys(ui);
    for (;;) {
        show_data_folder(p);  // a command may have changed it under a window
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (p.ended) return;
        if (key == keys::kEsc && !ui.input.last_key_bound()) return;
    }
}

}  // namespace tarvo
