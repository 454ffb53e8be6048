// The program's notices and the personal notes (list 11), and the monthly living costs of
// the balance (list 15).
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "screens/declaration_lists.h"
#include "screens/list_rules.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/balance.h"
#include "model/list_scan.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/ui.h"
#include "store/open_table.h"

namespace tarvo {

using namespace rules;

namespace {

int number_of(const store::Table& t, const char* field) { return int(t.get(field).number()); }

// Ctrl+Enter on a notice that names a screen: the declaration menu opens it there.
ListKey jump_to_notice(ListEditor& ed) {
    store::Table* t = ed.record();
    if (!t || number_of(*t, "PAGINA") == 0) return ListKey::Continue;
    ed.exit.LTEMERR = true;
    ed.exit.PAGINA = number_of(*t, "PAGINA");
    ed.exit.OPCIR = number_of(*t, "OPCIR");
    ed.exit.NPOSIATU = number_of(*t, "REGIS");
    ed.exit.NQCOL = number_of(*t, "COLUN");
    return ListKey::Leave;
}

// Alt+L in the notes: a number of blank notes (1 to 9) added.
ListKey insert_notes(ListEditor& ed) {
    const int count = lines_to_insert(ed);
    for (int i = 0; i < count; ++i)
        if (!ed.ADIC_REG()) break;
    ed.redraw();
    return ListKey::Continue;
}

void clear_note(ListEditor&, store::Table& t, const char* text_field) {
    t.put(text_field, Value(std::string(75, ' ')));
    t.put("CODERR", Value(0.0));
    t.put("PAGINA", Value(0.0));
}

void living_totals(ListEditor& ed) {
    ed.d.sum.DESPNAO = tax::TOTALDESP(ed.d);
    tax::VE_SALDO(ed.d);
}

}  // namespace

std::optional<ListDef> notes_list(ListEnv& env, int mode) {
    Declaration& d = env.d;
    ListDef def;
    def.OPC = 11;
    def.table = 11;
    def.window = {8, 0, 23, 79, 0, ""};
    if (mode == 2) {
        def.OPCIR_1 = 63;
        def.filter = [](const store::Table& t) { return number_of(t, "CODERR") == 0; };
        def.columns = list_columns({{"  Notas Pessoais", "NOTAS", "@s70"}, {"OK", "IMPRE", "@ !"}});
        find_column(def.columns, "NOTAS")->role = ColumnRole::Description;
        def.ULT_POS = 1;
        def.insert = InsertMode::Before;
        def.clear_row = [](ListEditor& ed, store::Table& t) { clear_note(ed, t, "NOTAS"); };
        def.paste_width = 74;
        def.paste_defaults = [](ListEditor&, store::Table& t) {
            t.put("CODERR", Value(0.0));
            t.put("PAGINA", Value(0.0));
        };
        def.keys[keys::alt_letter('L')] = insert_notes;
        return def;
    }
    def.OPCIR_1 = 62;
    def.append = false;
    def.filter = [](const store::Table& t) { return !is_blank(t.get("OBSERV").text()); };
    def.columns = list_columns(
        {{mode == 0 ? "  Avisos do programa . Para notas pessoais use o TAB" : "  Avisos do programa ", "OBSERV", "@S77"}});
    ListColumn& notice = def.columns.front();
    notice.role = ColumnRole::Description;
    // The notices are written by the consistency check, not typed.
    notice.entry = [](ListEditor&, Value&) { return CellEntry::Stay; };
    def.paste_width = 74;
    def.paste_defaults = [](ListEditor&, store::Table& t) {
        t.put("CODERR", Value(99.0));
        t.put("PAGINA", Value(0.0));
    };
    def.on_printable = [](ListEditor& ed, int) {
        ed.op().status("Mudando para a tela de notas pessoais...");
        ed.exit.to_notes = true;
        return ListKey::Leave;
    };
    if (mode == 0) {
        def.keys[keys::kCtrlEnter] = jump_to_notice;
    } else {
        def.window = {3, 0, 21, 79, 6,
                      "Pend" + cp("ê") + "ncias do CPf " + transform(Value(d.CPF()), kCpf) + " " + trim(d.reg.NOMECONTR)};
    }
    return def;
}

void fill_living_costs(Declaration& d) {
    if (!d.list_open(10)) return;
    store::Table& costs = d.list(10);
    std::vector<std::uint32_t> old;
    model::for_each_record(d, 10, [&](store::Table& t) { old.push_back(t.recno()); });
    for (std::uint32_t r : old) {
        costs.go_to(r);
        if (d.access.REC_LOCK(costs)) {
            costs.delete_record();
            costs.unlock();
        }
    }
    store::OpenTable codes(d.access, 46);
    if (!codes || !d.list_open(4)) return;
    store::Table& kinds = *codes.get();
    kinds.set_order(std::min<std::size_t>(1, kinds.index_count()));
    struct Cost {
        int code;
        std::string kind, description;
        double monthly;
    };
    std::vector<Cost> added;
    model::for_each_record(d, 4, [&](store::Table& asset) {
        const double value = asset.get("I7_4").number();
        if (to_cents(value) == 0 || !kinds.seek(Value(asset.get("I7_5").number()))) return;
        const int cost_code = int(kinds.get("CODDESP").number());
        const std::string kind = trim(kinds.get("DESPBEM").text());
        if (cost_code == 0 && kind.empty()) return;
        added.push_back({cost_code, kind, asset.get("I7_2").text().substr(0, 25), ROUND(value / 120.0, 2)});
    });
    for (const Cost& c : added) {
        if (!d.access.ADD_REC(costs)) break;
        costs.put("CPF", Value(d.CPF()));
        costs.put("CODDESP", Value(double(c.code)));
        costs.put("DESCDESP", Value(c.kind));
        costs.put("DESCRITEM", Value(c.description));
        costs.put("VALODESP", Value(c.monthly));
        costs.unlock();
    }
}

std::optional<ListDef> living_costs_list(ListEnv& env) {
    Declaration& d = env.d;
    bool empty = true;
    model::for_each_record(d, 10, [&](store::Table&) { empty = false; });
    if (empty) fill_living_costs(d);
    ListDef def;
    def.OPC = 15;
    def.table = 10;
    def.window = {8, 10, 19, 73, 1, ""};
    def.columns = list_columns(
        {{"Descricao bem", "DESCRITEM", "@s25"}, {"Tipo", "DESCDESP", "@S25"}, {"V.Mensal ", "VALODESP", "@EZ 999,999.99"}});
    find_column(def.columns, "VALODESP")->after = [](ListEditor& ed, const Value&) { living_totals(ed); };
    def.totals = living_totals;
    def.keys[keys::kAltB] = [](ListEditor& ed) {
        fill_living_costs(ed.d);
        living_totals(ed);
        ed.restart();
        return ListKey::Continue;
    };
    def.on_open = living_totals;
    return def;
}

}  // namespace tarvo
