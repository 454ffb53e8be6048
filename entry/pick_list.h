// HBROWSE: a pick list over a table in a titled dialog. A typed letter or digit jumps to
// the nearest entry (each kind of character in the order its rule names; without rules,
// to the first entry whose shown text starts with what was typed, accents and case
// ignored), order keys switch orders, hooks run actions on the entry under the cursor,
// Enter takes the entry and Esc leaves.
//
// A list opened because a typed value was refused (a code or a name not found) says why
// on its bottom line and starts on no entry, near the value typed: the Enter that was
// meant for the field takes nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>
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
    // Opened for a refused value: why (shown under the list), and the value typed (the list
    // stands near it with no entry chosen).
    std::string why;
    std::string typed;
};

// True when an entry was taken: the table stands on it. After Esc the table stands on the
// entry that was under the cursor.
bool HBROWSE(Ui& ui, store::Access& access, store::Table& table, const PickList& list);

// The line of a list opened for a value not found: `what` (a code, a municipality ...) and
// the value typed, and how to choose (CP850).
std::string not_found_text(std::string_view what, std::string_view typed);

}  // namespace tarvo
