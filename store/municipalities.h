// The municipality code of a name and state, from the shipped municipality tables of the
// installation folder: TABMUNI (names as written, with accents) and then TAB_MUNI (the
// same names in plain upper case).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/access.h"

namespace tarvo::store {

// The code (NROMUNI) of municipality `name` of state `uf`, names and states compared in
// upper case without surrounding blanks; empty when neither table has it or neither opens.
// Each table file is read once while it stays unchanged.
std::string municipality_code(Access& access, std::string_view name, std::string_view uf);

// A municipality table that cannot serve the look-ups: its file name ("TABMUNI.DBF") and why
// (code page 850).
struct TableDamage {
    std::string file;
    std::string why;
};
// The municipality tables that are missing, do not open, hold no municipality, or hold a
// record without a 4-digit code, a name or a 2-letter state (damage, or a copy written by
// another program): every look-up through them would find nothing.
std::vector<TableDamage> municipality_tables_damage(Access& access);

}  // namespace tarvo::store
