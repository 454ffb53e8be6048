#include "entry/pick_list.h"

#include "core/cp850.h"

namespace tarvo {

bool HBROWSE(Ui& ui, store::Access& access, store::Table& table, const PickList& list) {
    TableSource source(access, table);
    Browse b(ui, source);
    b.top = list.top;
    b.left = list.left;
    b.bottom = list.bottom;
    b.right = list.right;
    b.title = list.title;
    b.columns = list.columns;
    b.frozen = list.frozen;
    b.footer = list.footer;
    b.hint = list.hint;
    b.jumps = list.jumps;
    b.order_keys = list.order_keys;
    b.hooks = list.hooks;
    b.start_at_top = list.start_at_top;
    b.type_search = true;
    if (!list.why.empty()) {
        if (b.footer.empty()) b.footer = list.why;
        else b.hint = list.why;
        b.unselected = true;
        b.start_near = list.typed;
    }
    return b.run().taken;
}

std::string not_found_text(std::string_view what, std::string_view typed) {
    return std::string(what) + " \"" + std::string(typed) + cp("\" não encontrado: escolha com as setas e Enter, ou Esc.");
}

}  // namespace tarvo
