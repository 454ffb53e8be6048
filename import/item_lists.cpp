#include "import/item_lists.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "import/assets.h"
#include "import/client_rows.h"
#include "store/durable.h"
#include "store/names.h"

namespace tarvo::import {
namespace {

struct ListFile {
    int table;
    const char* name;
};

// The plain lists: their table and file.
const ListFile* list_file(int kind) {
    static const ListFile files[] = {{5, "Dividas.TXT"},      {6, "Pagamentos.TXT"},    {9, "Cadastro.TXT"},
                                     {17, "BensRurais.TXT"}, {18, "DividasRurais.TXT"}, {16, "ImoveisRurais.TXT"}};
    return kind >= 2 && kind <= 7 ? &files[kind - 2] : nullptr;
}

// Fields never written to a file.
bool secret(const std::string& field) { return field == "CODACESSO" || field == "SENACESSO" || field == "VALIDSENA"; }

std::string value_text(const Value& v, int decimals) {
    if (v.is_number()) return trim(STR(v.number(), 20, decimals));
    if (v.is_date()) return v.date().empty() ? std::string() : DTOC(v.date());
    if (v.is_logical()) return v.logical() ? "T" : "F";
    std::string t = trim(v.text());
    for (char& c : t)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return t;
}

// The rows of a plain list: a line of the fields' names, then a line a row.
std::string plain_lines(const std::vector<Row>& rows, int table) {
    const store::DbfLayout& layout = Row(table).layout();
    std::string head;
    for (std::size_t i = 0; i < layout.size(); ++i)
        if (!secret(UPPER(layout.field(i).name))) head += (head.empty() ? "" : "\t") + UPPER(layout.field(i).name);
    std::string out = head + "\r\n";
    for (const Row& r : rows) {
        std::string line;
        bool first = true;
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const store::FieldDef& f = layout.field(i);
            if (secret(UPPER(f.name))) continue;
            line += (first ? "" : "\t") + value_text(r.get(f.name), f.decimals);
            first = false;
        }
        out += cp850_to_cp1252(line) + "\r\n";
    }
    return out;
}

bool write_file(Operator& op, const std::string& path, const std::string& bytes) {
    try {
        store::FileReplacement f(path, true, "export");
        f.file().write_at(0, bytes);
        if (!f.commit()) throw std::runtime_error("rename");
        return true;
    } catch (const std::exception& e) {
        op.error("Arquivo " + path + cp(" não pôde ser gravado: ") + e.what());
        return false;
    }
}

// The client's rows of `table` as last saved.
bool client_rows(store::Access& access, const std::string& cpf, int table, std::vector<Row>& out) {
    ClientChange reading(access);
    std::string why;
    if (!reading.begin(cpf, why, true) || (table != 9 && !reading.rows(table, out, why))) {
        access.op().error("CPF " + cpf + ": " + why);
        return false;
    }
    if (table == 9) out = reading.registered() ? std::vector<Row>{reading.register_row()} : std::vector<Row>{};
    return true;
}

}  // namespace

bool EXPORTA(store::Access& access, int kind, int form, const std::vector<std::string>& cpfs, const std::string& folder,
             std::vector<std::string>& files) {
    Operator& op = access.op();
    files.clear();
    const auto put = [&](const std::string& name, const std::string& bytes) {
        const std::string path = store::join_path(folder, name);
        if (!write_file(op, path, bytes)) return false;
        files.push_back(path);
        return true;
    };
    if (kind == 1) {
        std::string all;
        for (const std::string& cpf : cpfs) {
            std::vector<Row> rows;
            if (!client_rows(access, cpf, 4, rows)) return false;
            if (form == 1) all += assets_text(rows);
            else if (!rows.empty() && !put("Bens" + cpf + (form == 3 ? ".XML" : ".TXT"), form == 3 ? assets_xml(rows) : assets_text(rows)))
                return false;
        }
        return form != 1 || put("BensTotal.TXT", all);
    }
    const ListFile* list = list_file(kind);
    if (!list) return false;
    std::vector<Row> every;
    for (const std::string& cpf : cpfs) {
        std::vector<Row> rows;
        if (!client_rows(access, cpf, list->table, rows)) return false;
        every.insert(every.end(), rows.begin(), rows.end());
    }
    return put(list->name, plain_lines(every, list->table));
}

}  // namespace tarvo::import
