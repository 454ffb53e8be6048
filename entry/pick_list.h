// HBROWSE: a pick list over a table in a titled dialog. A typed letter or digit jumps to
// the nearest entry (each kind of character in the order its rule names), order keys
// switch orders, hooks run actions on the entry under the cursor, Enter takes the entry
// and Esc leaves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "entry/browse.h"

namespace tarvo {

struct PickList {
    int top = 2, left = 0, bottom = 22, right = 79;  // the dialog, border included
    std::string title;
    std::vector<BrowseColumn> columns;
    int frozen = 0;
    std::string footer;  // a line under the list (totals)
    std::string hint;    // key hint on the status line
    std::vector<JumpRule> jumps;
    std::map<int, std::size_t> order_keys;
    std::map<int, Browse::Hook> hooks;
    bool start_at_top = false;  // else the list starts on the table's current record
};

// True when an entry was taken: the table stands on it. After Esc the table stands on the
// entry that was under the cursor.
bool HBROWSE(Ui& ui, store::Access& access, store::Table& table, const PickList& list);

}  // namespace tarvo
