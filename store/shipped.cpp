#include "store/shipped.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/cp850.h"
#include "core/csv.h"
#include "core/date.h"
#include "core/numbers.h"
#include "core/text.h"
#include "store/durable.h"
#include "store/table.h"

namespace tarvo::store {
namespace {

std::string value_error(const std::string& table, std::size_t row, const std::string& field, const std::string& why) {
    return table + " linha " + std::to_string(row + 1) + " campo " + field + ": " + why;
}

bool parse_number(const std::string& raw, double& out) {
    const std::string s = trim(raw);
    if (s.empty()) {
        out = 0;
        return true;
    }
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

std::string build_table_from_csv(const TableDef& t, std::string_view csv, const std::string& path) {
    bool ok = true;
    const auto rows = parse_csv(csv, &ok);
    if (!ok) return t.file + ": aspas sem fechamento no CSV";
    if (rows.empty()) return t.file + ": CSV sem cabeçalho";
    std::vector<std::size_t> columns;
    for (const std::string& name : rows[0]) {
        const auto pos = t.field_position(trim(name));
        if (!pos) return t.file + ": coluna desconhecida " + name;
        columns.push_back(*pos);
    }
    Table::create(path, t.fields);
    Table table;
    if (table.open(path, OpenMode::Exclusive) != OpenStatus::Ok) return t.file + ": " + table.error();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != columns.size())
            return t.file + " linha " + std::to_string(r + 1) + ": " + std::to_string(rows[r].size()) + " campos";
        if (!table.append_blank()) return t.file + ": append";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const FieldDef& f = t.fields[columns[c]];
            const std::string& raw = rows[r][c];
            Value v;
            switch (f.type) {
                case FieldType::Character:
                case FieldType::Memo: {
                    Cp850Conversion conv = utf8_to_cp850(raw);
                    if (!conv.ok) return value_error(t.file, r, f.name, "caractere fora da página 850");
                    if (f.type == FieldType::Character && int(conv.text.size()) > f.length)
                        return value_error(t.file, r, f.name, "texto maior que " + std::to_string(f.length));
                    v = Value(conv.text);
                    break;
                }
                case FieldType::Numeric: {
                    double n = 0;
                    if (!parse_number(raw, n)) return value_error(t.file, r, f.name, "número inválido " + raw);
                    v = Value(n);
                    break;
                }
                case FieldType::Date: {
                    const std::string s = trim(raw);
                    Date d = s.find('/') != std::string::npos ? CTOD(s) : STOD(s);
                    if (!s.empty() && d.empty()) return value_error(t.file, r, f.name, "data inválida " + raw);
                    v = Value(d);
                    break;
                }
                case FieldType::Logical: {
                    const std::string s = UPPER(trim(raw));
                    v = Value(s == "S" || s == "T" || s == "Y" || s == "1");
                    break;
                }
            }
            try {
                table.put(columns[c], v);
            } catch (const std::exception& e) {
                return value_error(t.file, r, f.name, e.what());
            }
        }
        table.commit();
    }
    const std::string name = base_name(path);
    const std::string folder = folder_of(path);
    for (std::size_t i = 0; i < t.indexes.size(); ++i) {
        if (t.indexes[i].temporary) continue;
        table.create_index(with_upper_name(join_path(folder, index_file(t, i, name) + ".CDX")), t.indexes[i].key);
    }
    table.close();
    return {};
}

namespace {

// Builds the shipped table of `source` aside, in the same file system, then moves its files
// into `install_folder`: the index and memo files first, the table file last, over the one
// there only with `replace`. "" or what went wrong; `created` when the table file was moved in.
std::string install_one(const std::string& install_folder, const CsvSource& source, bool replace, bool& created) {
    namespace fs = std::filesystem;
    created = false;
    const std::string file = store::base_name(source.name);
    const auto match = find_table_by_file(file);
    if (!match || !match->table || match->table->folder != Folder::Shipped)
        return source.name + ": nenhuma tabela do catálogo com esse nome";
    const TableDef& t = *match->table;
    const std::string target = with_upper_name(join_path(install_folder, file + ".DBF"));
    const std::string existing = find_file(target);
    if (!existing.empty() && !replace) return {};
    const fs::path work = fs::path(install_folder) / (".instala_" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    const std::string built = (work / file).string();
    std::string error;
    try {
        error = build_table_from_csv(t, source.content, with_upper_name(built));
        if (error.empty()) {
            std::string dbf;
            for (const std::string& entry : folder_entries(work.string(), [](const std::string&) { return true; })) {
                if (UPPER(entry).ends_with(".DBF")) {
                    dbf = entry;
                    continue;
                }
                replace_file(entry, join_path(install_folder, name_of(entry)));
            }
            if (!dbf.empty() && replace) {
                replace_file(dbf, existing.empty() ? target : existing);
                created = true;
            } else if (!dbf.empty()) {
                created = rename_no_replace(dbf, target);
            }
        }
    } catch (const std::exception& e) {
        error = file + ": " + e.what();
    }
    fs::remove_all(work, ec);
    return error;
}

}  // namespace

ShippedResult install_shipped_tables(const std::string& install_folder, const std::vector<CsvSource>& sources) {
    ShippedResult result;
    for (const CsvSource& source : sources) {
        bool created = false;
        const std::string error = install_one(install_folder, source, false, created);
        if (!error.empty()) result.errors.push_back(error);
        else if (created) result.created.push_back(store::base_name(source.name));
    }
    return result;
}

std::string reinstall_shipped_table(const std::string& install_folder, const std::vector<CsvSource>& sources,
                                    const std::string& file) {
    for (const CsvSource& source : sources) {
        if (UPPER(store::base_name(source.name)) != UPPER(file)) continue;
        bool created = false;
        return install_one(install_folder, source, true, created);
    }
    return file + ": não há tabela fornecida com esse nome";
}

std::string reinstall_hint(const std::string& install_folder, const std::string& file) {
    return cp("Para reinstalar a tabela fornecida com o programa, apague ") + file + ".DBF" + cp(" (e ") + file +
           ".CDX) da pasta " + install_folder + cp(": ela é criada de novo quando o programa começa.");
}

}  // namespace tarvo::store
