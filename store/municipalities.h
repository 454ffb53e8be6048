// The municipality code of a name and state, from the shipped municipality tables of the
// installation folder: TABMUNI (names as written, with accents) and then TAB_MUNI (the
// same names in plain upper case).
#pragma once

#include <string>
#include <string_view>

#include "store/access.h"

namespace tarvo::store {

// The code (NROMUNI) of municipality `name` of state `uf`, names and states compared in
// upper case without surrounding blanks; empty when neither table has it or neither opens.
// Each table file is read once while it stays unchanged.
std::string municipality_code(Access& access, std::string_view name, std::string_view uf);

}  // namespace tarvo::store
