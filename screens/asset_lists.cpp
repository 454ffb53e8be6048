// Assets and rights (lists 5, 8, 22), debts (6, 9, 23), the reusable descriptions (31) and
// the losses on small sales (13).
#include "screens/asset_lists.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/field_checks.h"
#include "model/declaration.h"
#include "screens/asset_details.h"
#include "screens/hints.h"
#include "screens/list_rules.h"
#include "entry/lookups.h"
#include "screens/monthly_grid.h"
#include "store/access.h"
#include "store/table.h"
#include "tax/balance.h"
#include "model/list_scan.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "store/open_table.h"

namespace tarvo {

using namespace rules;

namespace {

constexpr const char* kValue = "@ez 999,999,999.99";
constexpr const char* kPrevious = "@Ez 999,999,999.99";
constexpr int kAltJ = keys::alt_letter('J'), kAltL = keys::alt_letter('L'), kAltO = keys::alt_letter('O'),
              kAltP = keys::alt_letter('P'), kAltQ = keys::alt_letter('Q'), kAltR = keys::alt_letter('R');

bool is_asset_list(int list) { return list == kAssetsList || list == kAssetsZoomList || list == kAssetsAloneList; }

// The fields a rule of both kinds of list works on.
struct Fields {
    int table;
    const char *line, *item, *description, *code;
    int code_table;
};
constexpr Fields kAssets{4, "I7_0", "I7_1", "I7_2", "I7_5", 46};
constexpr Fields kDebts{5, "I8_0", "I8_1", "I8_2", "I8_5", 48};
const Fields& fields_of(int list) { return is_asset_list(list) ? kAssets : kDebts; }

std::string money(double v) { return transform(Value(v), kValue); }

// The totals under the value columns, by field.
double column_total(const Declaration& d, std::string_view field) {
    const auto& s = d.sum;
    if (field == "I7_3") return s.I13_39;
    if (field == "I7_4") return s.I13_40;
    if (field == "I7_9") return d.tax.NTOTBANT1;
    if (field == "I8_3") return s.I13_41;
    if (field == "I8_4") return s.I13_42;
    if (field == "I8_6") return d.tax.NTOTDANT1;
    if (field == "I8_7") return s.I13_51;
    return 0;
}

bool totalled(std::string_view field) {
    return field == "I7_3" || field == "I7_4" || field == "I7_9" || field == "I8_3" || field == "I8_4" ||
           field == "I8_6" || field == "I8_7";
}

// The totals recomputed and written under their columns.
void totals_and_footers(ListEditor& ed) {
    asset_debt_totals(ed.d);
    for (std::size_t i = 0; i < ed.def.columns.size() && i < ed.columns.size(); ++i)
        if (totalled(ed.def.columns[i].field)) ed.columns[i].footer = money(column_total(ed.d, ed.def.columns[i].field));
    ed.draw();
}

// The value headings: previous and current year, or the estate's and the departure's.
struct Headings {
    std::string asset_before, asset_now, debt_before, debt_now;
};
Headings value_headings(const Declaration& d) {
    const std::string before = "Em 31/12/20" + std::string(year::CANOANTES);
    const std::string now = "Em 31/12/20" + std::string(year::CANOANTER);
    if (answer_letter(d.sum.DecFinal) == 'S') return {" Data Partilha", " Val. Transf. ", before + " ", " Data Partilha"};
    if (answer_letter(d.sum.DecSaida) == 'S') return {before, cp("Dt.Não Resid."), before + " ", cp("Dt.Não Resid.")};
    return {before, now, before + " ", now};
}

// The records of the list in its order (filter and controlling order), from the first.
std::vector<std::uint32_t> rows_in_order(store::Table& t) {
    std::vector<std::uint32_t> rows;
    for (t.go_top(); !t.eof(); t.skip()) rows.push_back(t.recno());
    return rows;
}

// ---------------------------------------------------------------- keys

// Alt+R: the items (+1, +2 ...) or the lines (+10, +20 ...) of the rows after the current
// one that have a number.
ListKey renumber(ListEditor& ed, const Fields& f) {
    Operator& op = ed.op();
    const std::string field = ed.EDI_CAMPO();
    double step = 0;
    if (field == f.item) {
        if (int(ed.value(f.item).number()) == 0) {
            op.error(cp("Só é possível reorganizar a partir de um item diferente de Zero"));
            return ListKey::Continue;
        }
        if (op.ask_yes_no(cp("Reorganiza os nros dos Bens/dividas após esse Item?")) != 'S') return ListKey::Continue;
        step = 1;
    } else if (field == f.line) {
        if (!ed.record()) return ListKey::Continue;
        if (op.ask_yes_no(cp("Reorganiza os nros das Linhas após esse Item?")) != 'S') return ListKey::Continue;
        step = 10;
    } else {
        op.error(cp("Posicione o cursor sobre a coluna Item ou Linha"));
        return ListKey::Continue;
    }
    store::Table& t = ed.table();
    ed.sync_table();
    const std::uint32_t current = t.recno();
    const double start = t.get(field).number();
    const std::vector<std::uint32_t> rows = rows_in_order(t);
    auto it = std::find(rows.begin(), rows.end(), current);
    if (it == rows.end()) return ListKey::Continue;
    double next = start;
    for (++it; it != rows.end(); ++it) {
        t.go_to(*it);
        if (int(t.get(field).number()) == 0) continue;
        next += step;
        if (!ed.d.access.REC_LOCK(t)) break;  // the lock failure was shown
        t.put(field, Value(next));
        t.unlock();
    }
    ed.source().go_to(current);
    ed.redraw();
    return ListKey::Continue;
}

// Appends `count` rows numbered after the current line (current + 1, + 2 ...; on the new
// row with the defaults' numbers), with a code and a description when given; the first
// becomes the current row.
void append_after(ListEditor& ed, const Fields& f, int count, const Value& code = Value(),
                  const std::string& description = {}) {
    store::Table& t = ed.table();
    store::Table* current = ed.record();
    const double line = current ? current->get(f.line).number() : 0;
    const std::uint32_t at = current ? current->recno() : 0;
    std::uint32_t first = 0;
    for (int i = 1; i <= count; ++i) {
        if (at != 0) ed.source().go_to(at);
        if (!ed.ADIC_REG()) break;
        const std::uint32_t added = t.recno();
        if (first == 0) first = added;
        if (at != 0 && !ed.F_TROCA(f.line, Value(line + i))) break;  // the lock failure was shown
        if (code.is_number() && !ed.F_TROCA(f.code, code)) break;
        if (!description.empty() && !ed.F_TROCA(f.description, Value(description))) break;
    }
    if (first != 0) ed.source().go_to(first);
    ed.refresh_all();
    totals_and_footers(ed);
}

// Alt+L: 1 to 9 blank lines after the current one.
ListKey insert_lines(ListEditor& ed, const Fields& f) {
    const int count = lines_to_insert(ed);
    if (count > 0) append_after(ed, f, count);
    ed.draw();
    return ListKey::Continue;
}

// Alt+O: the rows shown in the order of the item, code or line column, on an index of the
// working copy's own that lasts until the working copy is opened again.
ListKey sort_rows(ListEditor& ed, const Fields& f) {
    const std::string field = ed.EDI_CAMPO();
    store::Table& t = ed.table();
    std::string key;
    if (field == f.line) {
        key = "";
    } else if (field == f.item || field == f.code) {
        key = "STR(" + field + ",3)+STR(" + std::string(f.line) + ",4)";
    } else {
        return ListKey::Continue;
    }
    const BrowseSource::Position at = ed.current_position();
    if (key.empty()) {
        t.set_order(std::min<std::size_t>(1, t.index_count()));
    } else {
        const std::filesystem::path table_path(t.path());
        const std::string path =
            (table_path.parent_path() / (UPPER(table_path.stem().string()) + "O.CDX")).string();
        t.create_index(path, key, false);
        for (std::size_t n = 1; n <= t.index_count(); ++n)
            if (t.index_path(n) == path) t.set_order(n);
    }
    ed.restart();
    if (at != 0) {
        ed.source().go_to(at);
        ed.refresh_all();
    }
    return ListKey::Continue;
}

// Alt+J: the internal clipboard's text appended to the current description after a blank.
ListKey append_clipboard(ListEditor& ed, const Fields& f) {
    store::Table* t = ed.record();
    const Value& clip = ed.env.CLIPTEX;
    if (!t || !clip.is_text()) return ListKey::Continue;
    std::string added;
    for (char c : clip.text()) added.push_back(c == '\r' || c == '\n' ? ' ' : c);
    added = trim(added);
    if (added.empty()) return ListKey::Continue;
    if (ed.op().ask_yes_no(message({"Essa opção acrescenta os dados copiados com ALT M",
                                    " para o fim dessa descrição.Confirma?"})) != 'S')
        return ListKey::Continue;
    ed.sync_table();
    const std::string now = trim_right(t->get(f.description).text());
    const store::FieldDef* def = ed.field_def(f.description);
    std::string text = now.empty() ? added : now + " " + added;
    if (def) text = text.substr(0, std::min(text.size(), std::size_t(def->length)));
    if (ed.F_TROCA(f.description, Value(text))) ed.redraw_current();
    return ListKey::Continue;
}

// Ctrl+Enter: the row's description and code kept in the auxiliary descriptions, unless
// that description is there.
ListKey send_description(ListEditor& ed, const Fields& f) {
    store::Table* row = ed.record();
    if (!row) return ListKey::Continue;
    const std::string description = trim(row->get(f.description).text());
    const double code = row->get(f.code).number();
    if (description.empty()) return ListKey::Continue;
    store::OpenTable open(ed.d.access, 52);
    store::Table* aux = open.get();
    if (aux) {
        bool found = false;
        {
            model::ListPosition keep(*aux);
            for (aux->go_top(); !aux->eof() && !found; aux->skip())
                found = trim(aux->get("DESCRICAO").text()) == description;
        }
        if (!found && ed.d.access.ADD_REC(*aux)) {
            aux->put("DESCRICAO", Value(description));
            aux->put("CODIGO", Value(code));
            aux->unlock();
            aux->commit();
        }
    }
    ed.sync_table();
    return ListKey::Continue;
}

// Alt+F5: the auxiliary descriptions as list 31; Ctrl+Enter there takes one into a new row
// right after the current one.
ListKey reusable_descriptions(ListEditor& ed, const Fields& f) {
    store::OpenTable open(ed.d.access, 52);
    if (!open) return ListKey::Continue;
    struct Pick {
        std::string description;
        double code = 0;
    };
    std::optional<Pick> picked;
    ListDef def;
    def.OPC = kDescriptionsList;
    def.other = open.get();
    def.window = {3, 6, 14, 73, 1, ""};
    def.hint = rodape_text(19);
    def.columns = list_columns({{"Descrição", "DESCRICAO", "@S55"}, {"Cod.", "CODIGO", "@Z 999"}});
    find_column(def.columns, "DESCRICAO")->role = ColumnRole::Description;
    def.keys[keys::kCtrlEnter] = [&picked](ListEditor& list) {
        store::Table* t = list.record();
        if (!t) return ListKey::Continue;
        picked = Pick{trim(t->get("DESCRICAO").text()), t->get("CODIGO").number()};
        return ListKey::Leave;
    };
    (void)MOSTRA(ed.env, def);
    if (picked) append_after(ed, f, 1, Value(picked->code), picked->description);
    ed.redraw();
    return ListKey::Continue;
}

// ---------------------------------------------------------------- the losses (list 13)

double losses_total(Declaration& d) { return model::sum_columns<1>(d, 14, {"PREJUIZO"})[0]; }

void losses_footer(ListEditor& ed) {
    if (ListColumn* c = find_column(ed.def.columns, "PREJUIZO")) {
        const auto i = std::size_t(c - ed.def.columns.data());
        if (i < ed.columns.size()) ed.columns[i].footer = money(losses_total(ed.d));
    }
    ed.sync_table();
    ed.draw();
}

// PREJVEN1 follows the list: on opening, after a delete and on closing.
void set_losses(ListEditor& ed) {
    ed.d.sum.PREJVEN1 = losses_total(ed.d);
    ed.sync_table();
    losses_footer(ed);
}

ListKey open_losses(ListEditor& ed) {
    (void)EDITA(ed.env, kLossesList);
    ed.redraw();
    return ListKey::Continue;
}

// ---------------------------------------------------------------- cell rules

// The description: the whole text in a box under the cell while an edit started with
// Enter lasts.
CellEntry show_whole_description(ListEditor& ed, Value& v) {
    const std::string text = trim(v.text());
    if (ed.LASTECLA == keys::kEnter && !text.empty()) ed.edit_note(cp("Discriminação"), box_lines(text, 0, 76));
    return CellEntry::Edit;
}

void after_value(ListEditor& ed, const Value&) { totals_and_footers(ed); }

struct ColumnRow {
    const char* heading;  // UTF-8; null: set by the list (value headings)
    const char* field;
    const char* mask;
    int shown = 0;
};

std::vector<ListColumn> columns_of(const std::vector<ColumnRow>& rows) {
    std::vector<ColumnSpec> table;
    for (const ColumnRow& s : rows) table.push_back({s.heading ? s.heading : "", s.field, s.mask, s.shown});
    return list_columns(table);
}

}  // namespace

// ---------------------------------------------------------------- cell checks

bool TES_JAFEZ(Operator& op, Value& v) {
    const std::string letter = trim(UPPER(v.text()));
    if (letter.empty() || letter == "S" || letter == "P" || letter == "N") return true;
    op.error(message({"Marque nessa coluna com:", "Letra S dados totalmente preenchidos ",
                      "Letra P dados parcialmente preenchidos ", "Letra N nada foi preenchido"}));
    v = Value(std::string(" "));
    return true;
}

bool TES_EXTERIOR(Operator& op, Value& v) {
    const std::string letter = trim(UPPER(v.text()));
    if (letter.empty()) return true;
    if (letter == "S") {
        op.message(cp("Informe no Campo ao lado o Código do País"));
        return true;
    }
    op.error(message({"Marque com a letra S(sim) se o bem está no exterior", "ou deixe em branco se está no Brasil.             "}));
    v = Value(std::string(" "));
    return true;
}

bool TES_PAIS(ListEditor& ed, Value& v) {
    const std::string code = trim(v.text());
    if (code.empty()) return true;
    const std::optional<std::string> found = look_up_country(ed, code);
    if (!found) return false;
    v = Value(*found);
    return true;
}

bool TES_COD(ListEditor& ed, Value& v, int list) {
    const int code = int(v.number());
    if (code == 0) return true;
    const std::optional<int> found = look_up_code(ed, fields_of(list).code_table, code);
    if (!found) return false;
    v = Value(double(*found));
    return true;
}

double next_asset_item(Declaration& d) {
    int highest = 0;
    model::for_each_record(d, kAssets.table, [&](store::Table& t) {
        if (!t.deleted()) highest = std::max(highest, int(t.get(kAssets.item).number()));
    });
    return highest + 1;
}

void asset_debt_totals(Declaration& d) {
    tax::FI7_T(d);
    tax::FI8_T(d);
    tax::FI10_1(d);
}

// ---------------------------------------------------------------- the lists

std::optional<ListDef> asset_debt_list(ListEnv& env, int list) {
    Declaration& d = env.d;
    const bool assets = is_asset_list(list);
    const Fields& f = fields_of(list);
    if (!d.list_open(f.table)) return std::nullopt;
    const Headings h = value_headings(d);
    const std::string previous = "20" + std::string(year::CANOANTES) + (list == kDebtsList ? " original" : " Original");
    const std::string paid = "Pago em 20" + std::string(year::CANOANTER);
    asset_debt_totals(d);

    ListDef def;
    def.OPC = list;
    def.OPCIR_1 = env.OPCIR_1;
    def.table = f.table;
    std::vector<ListColumn>& c = def.columns;
    // The layouts, with the value headings set below by field.
    switch (list) {
        case kAssetsList:
        case kAssetsAloneList:
            c = columns_of({{"Item", "I7_1", "@Ez 999"},
                            {"Discriminação, data aquisição ou venda ", "I7_2", "@S73", 39},
                            {nullptr, "I7_3", kValue},
                            {nullptr, "I7_4", kValue},
                            {"Cod", "I7_5", "@EZ 99"},
                            {"OK", "JA_FEZ", "@!"},
                            {"Ext.", "I7_7", "@!"},
                            {"País", "I7_8", "@s3"},
                            {"Linha", "I7_0", "@Z 9999"},
                            {nullptr, "I7_9", kPrevious}});
            def.ULT_POS = 5;
            def.hint = rodape_text(3);
            def.window = list == kAssetsList ? ListWindow{1, 0, 12, 79, 0, ""} : ListWindow{1, 0, 21, 79, 0, ""};
            break;
        case kAssetsZoomList:
            c = columns_of({{"Discriminação, data da aquis. e venda ", "I7_2", "@S73", 71},
                            {"Cd", "I7_5", "@EZ 99"},
                            {"OK", "JA_FEZ", "@!"},
                            {"Item", "I7_1", "@Ez 999"},
                            {nullptr, "I7_3", kValue},
                            {nullptr, "I7_4", kValue},
                            {"Ext.", "I7_7", "@!"},
                            {"País", "I7_8", "@s3"},
                            {"Linha", "I7_0", "@Z 9999"},
                            {nullptr, "I7_9", kPrevious}});
            def.ULT_POS = 1;
            def.hint = rodape_text(9);
            def.window = {1, 0, 24, 79, 0, ""};
            break;
        case kDebtsList:
            c = columns_of({{"Item", "I8_1", "@Ez 999"},
                            {" Discriminação                         ", "I8_2", "@S73", 39},
                            {nullptr, "I8_3", kValue},
                            {nullptr, "I8_4", kValue},
                            {nullptr, "I8_7", kValue},
                            {"Cod.", "I8_5", "@EZ 99"},
                            {"Linha", "I8_0", "@Z 9999"},
                            {nullptr, "I8_6", kPrevious}});
            def.ULT_POS = 6;  // the code, after the amount paid
            def.hint = rodape_text(5);
            def.window = {13, 0, 21, 79, 0, ""};
            break;
        case kDebtsZoomList:
            c = columns_of({{"Discriminação", "I8_2", "@S73", 73},
                            {"Item", "I8_1", "@Ez 999"},
                            {"Cod.", "I8_5", "@EZ 99"},
                            {nullptr, "I8_3", kValue},
                            {nullptr, "I8_4", kValue},
                            {nullptr, "I8_7", kValue},
                            {"Linha", "I8_0", "@Z 9999"}});
            def.ULT_POS = 1;
            def.hint = rodape_text(9);
            def.window = {1, 0, 24, 79, 0, ""};
            break;
        case kDebtsAloneList:
            c = columns_of({{"Item", "I8_1", "@Ez 999"},
                            {" Discriminação                         ", "I8_2", "@S73", 39},
                            {nullptr, "I8_3", kValue},
                            {nullptr, "I8_4", kValue},
                            {"total Pago Ano", "I8_7", kValue},
                            {"Cod.", "I8_5", "@EZ 99"},
                            {"Linha", "I8_0", "@Z 9999"}});
            def.ULT_POS = 6;  // the code, after the amount paid
            def.hint = rodape_text(5);
            def.window = {1, 0, 21, 79, 0, ""};
            def.redraw_all = true;
            break;
        default: return std::nullopt;
    }
    for (ListColumn& col : c) {
        if (col.heading.empty()) {
            if (col.field == "I7_3") col.heading = h.asset_before;
            else if (col.field == "I7_4") col.heading = h.asset_now;
            else if (col.field == "I8_3") col.heading = h.debt_before;
            else if (col.field == "I8_4") col.heading = h.debt_now;
            else if (col.field == "I8_7") col.heading = paid;
            else col.heading = previous;
        }
        if (totalled(col.field)) {
            col.footer = money(column_total(d, col.field));
            col.after = after_value;
            if (col.field != "I7_9" && col.field != "I8_6" && col.field != "I8_7") col.role = ColumnRole::Amount;
        }
    }
    def.confirm_typing = list == kAssetsZoomList || list == kDebtsZoomList || list == kAssetsAloneList ||
                         list == kDebtsAloneList;

    ListColumn& description = *find_column(c, f.description);
    description.role = ColumnRole::Description;
    description.entry = show_whole_description;

    ListColumn& code = *find_column(c, f.code);
    code.check = [list](ListEditor& ed, Value& v) { return TES_COD(ed, v, list); };
    if (assets) {
        const bool final_estate = answer_letter(d.sum.DecFinal) == 'S';
        code.entry = [final_estate](ListEditor& ed, Value&) {
            // The details form of the asset's stored code first.
            if (ed.record()) {
                VEJA_IMOV(ed, final_estate ? 0 : 4);
                ed.sync_table();
                ed.redraw_current();
            }
            return CellEntry::Edit;
        };
        find_column(c, "JA_FEZ")->check = [](ListEditor& ed, Value& v) { return TES_JAFEZ(ed.op(), v); };
        find_column(c, "I7_7")->check = [](ListEditor& ed, Value& v) { return TES_EXTERIOR(ed.op(), v); };
        find_column(c, "I7_8")->check = TES_PAIS;
        for (const char* value : {"I7_3", "I7_4"}) find_column(c, value)->monthly = amount_months();
        find_column(c, "I7_1")->proposed = [](ListEditor& ed) { return std::optional<Value>(next_asset_item(ed.d)); };
    }

    def.insert = InsertMode::After;
    def.line_field = f.line;
    def.defaults = [line = std::string(f.line)](ListEditor&, store::Table& t) {
        if (int(t.get(line).number()) == 0) t.put(line, Value(double(t.recno()) * 10));
    };
    def.totals = totals_and_footers;

    const Fields* fp = &f;
    def.keys[kAltR] = [fp](ListEditor& ed) { return renumber(ed, *fp); };
    def.keys[kAltL] = [fp](ListEditor& ed) { return insert_lines(ed, *fp); };
    def.keys[kAltJ] = [fp](ListEditor& ed) { return append_clipboard(ed, *fp); };
    def.keys[keys::kCtrlEnter] = [fp](ListEditor& ed) { return send_description(ed, *fp); };
    def.keys[keys::alt_function_key(5)] = [fp](ListEditor& ed) { return reusable_descriptions(ed, *fp); };
    def.keys[keys::alt_function_key(6)] = open_losses;
    if (list == kAssetsList || list == kDebtsList) def.keys[kAltO] = [fp](ListEditor& ed) { return sort_rows(ed, *fp); };
    if (assets) {
        def.keys[kAltP] = property_instalments;
        def.keys[kAltQ] = show_property;
    }
    return def;
}

std::optional<ListDef> losses_list(ListEnv& env) {
    Declaration& d = env.d;
    if (!d.list_open(14)) return std::nullopt;
    ListDef def;
    def.OPC = kLossesList;
    def.table = 14;
    def.window = {6, 14, 19, 65, 1, ""};
    def.columns = list_columns({{"Origem do Prejuizo", "DESCRICAO", "@S30"}, {"Prejuizo", "PREJUIZO", kPrevious}});
    def.columns[0].footer = "Total.....";
    def.columns[1].footer = money(losses_total(d));
    def.columns[1].after = [](ListEditor& ed, const Value&) { losses_footer(ed); };
    def.on_open = set_losses;
    def.totals = set_losses;
    def.on_close = set_losses;
    return def;
}

void add_asset_lists() {
    for (int list : {kAssetsList, kDebtsList, kAssetsZoomList, kDebtsZoomList, kAssetsAloneList, kDebtsAloneList})
        register_list(list, [list](ListEnv& env, int) { return asset_debt_list(env, list); });
    register_list(kLossesList, [](ListEnv& env, int) { return losses_list(env); });
    register_asset_detail_lists();
}

}  // namespace tarvo
