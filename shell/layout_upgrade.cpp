#include "shell/layout_upgrade.h"

#include <string>
#include <utility>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "shell/dialogs.h"
#include "shell/program.h"
#include "store/catalogue.h"
#include "store/durable.h"
#include "store/file.h"
#include "store/table.h"

namespace tarvo {
namespace {

using store::Table;

struct Marker {
    int table;
    const char* field;
    store::FieldType type;
};

const Marker* marker_of(int n) {
    static const Marker kMarkers[] = {{1, "Indsobre", store::FieldType::Character},
                                      {9, "HORAFIM", store::FieldType::Character},
                                      {16, "FLAG1", store::FieldType::Logical}};
    for (const Marker& m : kMarkers)
        if (m.table == n) return &m;
    return nullptr;
}

// Texts longer (without trailing blanks) than the same-named field of the new layout.
std::vector<store::RefusedValue> texts_that_would_be_cut(Table& t, const std::vector<store::FieldDef>& fields) {
    std::vector<std::pair<int, int>> narrower;  // old field index, new length
    for (const store::FieldDef& f : fields) {
        const int i = t.field_index(f.name);
        if (i >= 0 && t.field(std::size_t(i)).type == store::FieldType::Character && t.field(std::size_t(i)).length > f.length)
            narrower.push_back({i, f.length});
    }
    std::vector<store::RefusedValue> out;
    if (narrower.empty()) return out;
    t.set_deleted_hidden(false);
    for (t.go_top(); !t.eof() && out.empty(); t.skip())
        for (auto [i, length] : narrower) {
            const std::string v = trim_right(t.get(std::size_t(i)).text());
            if (int(v.size()) > length) out.push_back({t.recno(), t.field(std::size_t(i)).name, v});
        }
    t.set_deleted_hidden(true);
    return out;
}

bool has_marker(const Table& t, const Marker& m) {
    const int i = t.field_index(m.field);
    return i >= 0 && t.field(std::size_t(i)).type == m.type;
}

}  // namespace

bool VER_ATUAZ(Program& p, int n) {
    const Marker* m = marker_of(n);
    if (!m) return false;
    const std::string path = p.access.path_of(*store::find_table(n));
    bool old = false;
    if (store::find_file(path + ".DBF").empty()) {
        (void)p.access.ABERTURA(n);  // creates it with the current layout; a failure was named
    } else {
        Table t;
        if (p.access.NETUSE(t, path, false, 10)) old = !has_marker(t, *m);
    }
    p.access.close(n);
    if (old)
        info_box(p, {cp("ATENÇÃ0!!! Antes de usar o programa em qualquer"), cp("função é preciso atualizar a base de dados."),
                     cp("Vá no item Declaração/Atualiza base de dados.")},
                 cp("ATUALIZAÇÃO NECESSÁRIA"));
    return old;
}

bool CORRIGE(Program& p, const std::string& nn) {
    const int n = int(VAL(nn));
    const Marker* m = marker_of(n);
    if (!m) return false;
    const store::TableDef* def = store::find_table(n);
    const std::string path = p.access.path_of(*def);
    const std::string file = store::base_name(path) + ".DBF";
    if (store::find_file(path + ".DBF").empty()) return false;
    Table t;
    if (!p.access.NETUSE(t, path, true, 10)) {
        error_box(p, {cp("Não foi possível atualizar ") + file, "Programa aberto em outro terminal?"});
        return false;
    }
    if (has_marker(t, *m)) return false;
    // The table is rewritten into the current layout, field by field by name, and replaces
    // the old file only when complete; values that would not fit keep the old table as it is.
    std::vector<store::RefusedValue> refused = texts_that_would_be_cut(t, def->fields);
    if (refused.empty()) refused = t.restructure(def->fields);
    if (!refused.empty()) {
        error_box(p, {cp("Não foi possível atualizar ") + file,
                      "Registro " + std::to_string(refused.front().recno) + " campo " + refused.front().field + ": " +
                          trim(refused.front().value) + cp(" não cabe no novo formato.")});
        return false;
    }
    for (const store::IndexFile& ix : p.access.indexes_of(*def, store::Role::Table, path))
        if (const std::string cdx = store::find_file(ix.file + ".CDX"); !cdx.empty()) store::remove_file(cdx);
    t.close();
    ++p.NARQCORR;
    info_box(p, {file + " Atualizado"});
    return true;
}

bool CORRECAO(Program& p, int mode) {
    if (mode != 0) return false;
    bool any = false;
    for (const char* nn : {"01", "09", "16"}) any = CORRIGE(p, nn) || any;
    return any;
}

}  // namespace tarvo
