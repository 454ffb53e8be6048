// The table catalogue: every table's number, files, folder, fields and index orders, built once
// from store/tables.def. Lookups by number, by file name and by field name; the file names of
// per-declaration tables, working copies and index files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/year.h"
#include "store/field.h"

namespace tarvo::store {

// Where a table's file lives.
enum class Folder {
    DataFolder,    // per-declaration tables, in each data folder, file name + year suffix
    Installation,  // shared installation tables, created when missing
    PerTerminal,   // installation folder, file name + terminal number
    Shipped,       // reference tables delivered with the program, never created
};

// Two-digit year suffix of the per-declaration files (CANOATUAL): IMP09 -> IMP0921.
inline constexpr std::string_view kYearSuffix = year::CANOATUAL;

struct IndexDef {
    std::string key;         // key expression as written in the layout
    std::string file;        // index file without extension; "" = the default name
    bool temporary = false;  // built only when a lookup needs it, not opened with the table
    bool operator==(const IndexDef&) const = default;
};

struct TableDef {
    int number = 0;
    std::string ident;                   // C++ name of the typed record: ident + "Record"
    std::string file;                    // file name without extension or suffix
    Folder folder = Folder::Installation;
    std::vector<FieldDef> fields;        // in file order
    std::vector<IndexDef> indexes;       // in order; the first permanent one controls after opening
    std::string work_index;              // working copy's key; empty = no working copy
    std::vector<std::string> alt_files;  // other files holding the same table (same layout)

    // Position (0-based, file order) of a field, found ignoring case.
    std::optional<std::size_t> field_position(std::string_view name) const;
    const FieldDef* field(std::string_view name) const;

    bool per_declaration() const { return folder == Folder::DataFolder; }
    bool has_working_copy() const { return !work_index.empty(); }
    bool created_by_program() const { return folder != Folder::Shipped; }
    // Bytes of one record in the file: the deletion flag plus every field.
    std::size_t record_length() const;

    // Upper-cased field names with their positions, sorted by name (filled by the catalogue).
    std::vector<std::pair<std::string, std::size_t>> name_index;
};

// Every table of the catalogue, in the order of tables.def.
const std::vector<TableDef>& all_tables();

// The table of a number (1-21 and 42 up); nullptr for numbers without a table (22-41 are the
// working copies: see WorkArea).
const TableDef* find_table(int number);
const TableDef* find_table_by_ident(std::string_view ident);

// Whether a work area holds a table itself or the terminal's working copy of it.
enum class Role { Table, WorkingCopy };

// A work area: a table number and a role. The classic numbering put the working copy of table n
// in area n + 20, so table 1's copy and table 21 both claimed area 21; areas are therefore keyed
// by (table, role) and the classic numbers map onto them.
struct WorkArea {
    int table = 0;
    Role role = Role::Table;
    bool operator==(const WorkArea&) const = default;
};

// Classic area number -> work area: 1-21 and 42 up a table, 22-41 the working copy of table
// n - 20 (area 21 is always table 21; table 1's copy is {1, WorkingCopy}). nullopt for numbers
// without a table.
std::optional<WorkArea> work_area_of(int classic_number);

// A file name matched against the catalogue.
struct FileMatch {
    const TableDef* table = nullptr;
    Role role = Role::Table;
    std::string suffix;  // year suffix (per-declaration), terminal number (per-terminal, copies)
};

// Finds the table a file belongs to, ignoring case, folder and a ".DBF" extension: the layout's
// file or an alternative file; "IMPnn" + two-digit year; a per-terminal file + terminal number;
// "TMP_" + nn + terminal (a working copy of table nn).
std::optional<FileMatch> find_table_by_file(std::string_view name);

// "IMP" + nn + year, e.g. declaration_file(9) == "IMP0921". Empty for a number outside 1-21.
std::string declaration_file(int number, std::string_view year = kYearSuffix);
// "TMP_" + nn + terminal, e.g. working_copy_file(9, "07") == "TMP_0907". Empty outside 1-21.
std::string working_copy_file(int number, std::string_view terminal);

// The table's own file name (without extension) as opened: per-declaration tables with the year
// suffix, per-terminal tables with the terminal number, others as catalogued.
std::string table_file(const TableDef& t, std::string_view terminal = {},
                       std::string_view year = kYearSuffix);

// The index file (without extension) of index i of a table whose file is `table_file`: the
// named file when the layout names one, else the table file itself for the first index and the
// table file + "B" / "C" for the second / third.
std::string index_file(const TableDef& t, std::size_t i, std::string_view table_file);

}  // namespace tarvo::store
