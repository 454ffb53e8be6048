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

// Builds the shipped table `file` ("TABMUNI") of `sources` anew in `install_folder` and puts
// it in place of the one there (a damaged one), with its indexes. "" or what went wrong (UTF-8).
[[nodiscard]] std::string reinstall_shipped_table(const std::string& install_folder, const std::vector<CsvSource>& sources,
                                                  const std::string& file);

// How the operator puts back a damaged shipped table `file` of `install_folder` where the
// program cannot ask (code page 850): removed, it is created again at the next start.
std::string reinstall_hint(const std::string& install_folder, const std::string& file);

// Builds the table at `path` (without extension) from CSV text; returns "" or what is wrong
// (an unknown column, a value that does not fit its field, a character the code page lacks).
std::string build_table_from_csv(const TableDef& table, std::string_view csv, const std::string& path);

}  // namespace tarvo::store
