#include "entry/pick_list.h"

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
    return b.run().taken;
}

}  // namespace tarvo
