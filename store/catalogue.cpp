#include "store/catalogue.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/text.h"

namespace tarvo::store {

namespace {

// tables.def flattened into constant data: one entry per macro, read in order by build_tables.
enum class Op : char { Table, AltFile, Index, TempIndex, WorkIndex, Field, TableAs };

struct Entry {
    Op op;
    int number;
    const char* a;  // Table: ident; AltFile: file; indexes: key; Field: name; TableAs: ident
    const char* b;  // Table: file; indexes: index file; TableAs: file
    const char* c;  // TableAs: ident of the layout
    Folder folder;
    char type;
    int length;
    int decimals;
};

constexpr Entry kEntries[] = {
#define TABLE(number, ident, file, folder) {Op::Table, number, #ident, file, nullptr, Folder::folder, 0, 0, 0},
#define ALT_FILE(file) {Op::AltFile, 0, file, nullptr, nullptr, Folder::Shipped, 0, 0, 0},
#define INDEX(key, file) {Op::Index, 0, key, file, nullptr, Folder::Shipped, 0, 0, 0},
#define TEMP_INDEX(key, file) {Op::TempIndex, 0, key, file, nullptr, Folder::Shipped, 0, 0, 0},
#define WORK_INDEX(key) {Op::WorkIndex, 0, key, nullptr, nullptr, Folder::Shipped, 0, 0, 0},
#define F(name, type, length, decimals) \
    {Op::Field, 0, #name, nullptr, nullptr, Folder::Shipped, #type[0], length, decimals},
#define TABLE_AS(number, ident, file, folder, layout) \
    {Op::TableAs, number, #ident, file, #layout, Folder::folder, 0, 0, 0},
#include "store/tables.def"
};

std::vector<TableDef> build_tables() {
    std::vector<TableDef> tables;
    for (const Entry& e : kEntries) {
        switch (e.op) {
            case Op::Table:
                tables.push_back(TableDef{e.number, e.a, e.b, e.folder, {}, {}, {}, {}, {}});
                break;
            case Op::AltFile: tables.back().alt_files.emplace_back(e.a); break;
            case Op::Index: tables.back().indexes.push_back(IndexDef{e.a, e.b, false}); break;
            case Op::TempIndex: tables.back().indexes.push_back(IndexDef{e.a, e.b, true}); break;
            case Op::WorkIndex: tables.back().work_index = e.a; break;
            case Op::Field:
                tables.back().fields.push_back(
                    FieldDef{e.a, FieldType(e.type), e.length, e.decimals});
                break;
            case Op::TableAs: {
                auto layout = std::find_if(tables.begin(), tables.end(),
                                           [&](const TableDef& t) { return t.ident == e.c; });
                if (layout == tables.end())
                    throw std::logic_error("tables.def: TABLE_AS names an unknown layout");
                TableDef copy = *layout;
                copy.number = e.number;
                copy.ident = e.a;
                copy.file = e.b;
                copy.folder = e.folder;
                copy.alt_files.clear();
                tables.push_back(std::move(copy));
                break;
            }
        }
    }
    for (TableDef& t : tables) {
        t.name_index.clear();
        for (std::size_t i = 0; i < t.fields.size(); ++i)
            t.name_index.emplace_back(UPPER(t.fields[i].name), i);
        std::sort(t.name_index.begin(), t.name_index.end());
    }
    return tables;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool istarts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool two_digits(std::string_view s) {
    return s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0])) &&
           std::isdigit(static_cast<unsigned char>(s[1]));
}

std::string two_digit(int n) {
    return std::string{char('0' + n / 10), char('0' + n % 10)};
}

// The bare file name: no folder, no ".DBF" extension.
std::string_view base_name(std::string_view name) {
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() > 4 && iequals(name.substr(name.size() - 4), ".DBF"))
        name.remove_suffix(4);
    return name;
}

}  // namespace

std::optional<std::size_t> TableDef::field_position(std::string_view name) const {
    std::string key = UPPER(name);
    auto it = std::lower_bound(name_index.begin(), name_index.end(), key,
                               [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (it == name_index.end() || it->first != key) return std::nullopt;
    return it->second;
}

const FieldDef* TableDef::field(std::string_view name) const {
    auto pos = field_position(name);
    return pos ? &fields[*pos] : nullptr;
}

std::size_t TableDef::record_length() const {
    std::size_t n = 1;
    for (const FieldDef& f : fields) n += static_cast<std::size_t>(f.length);
    return n;
}

const std::vector<TableDef>& all_tables() {
    static const std::vector<TableDef> tables = build_tables();
    return tables;
}

const TableDef* find_table(int number) {
    for (const TableDef& t : all_tables())
        if (t.number == number) return &t;
    return nullptr;
}

const TableDef* find_table_by_ident(std::string_view ident) {
    for (const TableDef& t : all_tables())
        if (iequals(t.ident, ident)) return &t;
    return nullptr;
}

std::optional<WorkArea> work_area_of(int classic_number) {
    if (classic_number >= 22 && classic_number <= 41) {
        const TableDef* t = find_table(classic_number - 20);
        if (t == nullptr) return std::nullopt;
        return WorkArea{t->number, Role::WorkingCopy};
    }
    if (find_table(classic_number) == nullptr) return std::nullopt;
    return WorkArea{classic_number, Role::Table};
}

std::optional<FileMatch> find_table_by_file(std::string_view name) {
    std::string_view base = base_name(name);
    if (base.empty()) return std::nullopt;
    for (const TableDef& t : all_tables()) {
        if (iequals(base, t.file)) return FileMatch{&t, Role::Table, {}};
        for (const std::string& alt : t.alt_files)
            if (iequals(base, alt)) return FileMatch{&t, Role::Table, {}};
    }
    for (const TableDef& t : all_tables()) {
        if (t.folder != Folder::DataFolder && t.folder != Folder::PerTerminal) continue;
        if (istarts_with(base, t.file) && two_digits(base.substr(t.file.size())))
            return FileMatch{&t, Role::Table, std::string(base.substr(t.file.size()))};
    }
    if (base.size() == 8 && istarts_with(base, "TMP_") && two_digits(base.substr(4, 2)) &&
        two_digits(base.substr(6, 2))) {
        int n = (base[4] - '0') * 10 + (base[5] - '0');
        const TableDef* t = find_table(n);
        if (t != nullptr && t->per_declaration())
            return FileMatch{t, Role::WorkingCopy, std::string(base.substr(6))};
    }
    return std::nullopt;
}

std::string declaration_file(int number, std::string_view year) {
    if (number < 1 || number > 21) return {};
    return "IMP" + two_digit(number) + std::string(year);
}

std::string working_copy_file(int number, std::string_view terminal) {
    if (number < 1 || number > 21) return {};
    return "TMP_" + two_digit(number) + std::string(terminal);
}

std::string table_file(const TableDef& t, std::string_view terminal, std::string_view year) {
    switch (t.folder) {
        case Folder::DataFolder: return t.file + std::string(year);
        case Folder::PerTerminal: return t.file + std::string(terminal);
        case Folder::Installation:
        case Folder::Shipped: break;
    }
    return t.file;
}

std::string index_file(const TableDef& t, std::size_t i, std::string_view table_file) {
    if (i < t.indexes.size() && !t.indexes[i].file.empty()) return t.indexes[i].file;
    std::string name(table_file);
    if (i > 0) name += char('A' + i);  // B, C ...
    return name;
}

}  // namespace tarvo::store
