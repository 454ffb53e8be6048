// The shipped reference tables: built from their CSV text into an installation folder
// when missing, with their indexes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/catalogue.h"

namespace tarvo::store {

struct CsvSource {
    std::string name;          // "CODBENS.csv"
    std::string_view content;  // UTF-8 CSV, first line the field names
};

struct ShippedResult {
    std::vector<std::string> created;  // tables created now
    std::vector<std::string> errors;   // what could not be created, and why (UTF-8)
};

// Creates every shipped table of `sources` that is missing in `install_folder`; a table
// already there is left as it is.
[[nodiscard]] ShippedResult install_shipped_tables(const std::string& install_folder, const std::vector<CsvSource>& sources);

// Builds the table at `path` (without extension) from CSV text; returns "" or what is wrong
// (an unknown column, a value that does not fit its field, a character the code page lacks).
std::string build_table_from_csv(const TableDef& table, std::string_view csv, const std::string& path);

}  // namespace tarvo::store
