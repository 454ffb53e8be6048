// A field of a table layout, as dBASE defines it.
#pragma once

#include <string>

namespace tarvo::store {

enum class FieldType : char {
    Character = 'C',  // blank-padded CP850 text
    Numeric = 'N',    // right-aligned ASCII number, width counts sign and point
    Date = 'D',       // YYYYMMDD, blanks when empty
    Logical = 'L',    // T/F (Y/N read), blank or '?' = false
    Memo = 'M',       // 10-character block number in the .DBT
};

struct FieldDef {
    std::string name;  // as written in the catalogue (case kept); dBASE stores it upper case, at most 10 characters
    FieldType type = FieldType::Character;
    int length = 1;
    int decimals = 0;
    bool operator==(const FieldDef&) const = default;
};

}  // namespace tarvo::store
