#include "utilities/status_list.h"

#include <map>
#include <memory>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "declarations/client_lists.h"
#include "declarations/client_lock.h"
#include "entry/cell_edit.h"
#include "entry/form.h"
#include "entry/lookups.h"
#include "model/declaration.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/keys.h"
#include "utilities/client_gate.h"

namespace tarvo::utilities {

namespace {

constexpr int kClientRegister = 9, kStatusRegister = 66;

// What the list's rules share: the status texts, and the client's lock held from a value's
// check to its write.
struct ListState {
    std::map<int, std::string> texts;
    declarations::ClientLock held;
};

// The status register as the typed code's look-up.
CodeTable status_codes() {
    CodeTable t;
    t.table = kStatusRegister;
    t.code_field = "cod";
    t.text_field = "DESCRICAO";
    t.title = "Status";
    t.columns = {browse_column("Cod.", "cod", "99", 4), browse_column("Estatus", "DESCRICAO", "", 30)};
    return t;
}

// A changed value may be written only with the client's lock and its declaration open on no
// other terminal; the lock stays until the write is done (the column's after-rule).
bool may_write(store::Access& access, ListState& state, ListEditor& ed, const std::string& field, const Value& v) {
    state.held.release();
    store::Table* r = ed.record();
    if (r == nullptr) return false;
    const store::FieldDef* f = ed.field_def(field);
    if (!value_differs(v, r->get(field), f ? f->decimals : 0)) return true;
    if (!lock_for_register_write(access, *r, state.held)) return false;
    r->unlock();  // the engine locks the record again for its write
    return true;
}

}  // namespace

std::string masked_password(const std::string& password) {
    return trim(password).empty() ? std::string() : std::string(8, '*');
}

std::string masked_code(const std::string& code) {
    std::string c = trim(code);
    for (std::size_t i = 0; i + 3 < c.size(); ++i) c[i] = '*';
    return c;
}

ListDef status_list(store::Access& access, store::Table& reg, OpenEcac open_ecac) {
    auto state = std::make_shared<ListState>();
    state->texts = tarvo::status_texts(access);
    ListDef def;
    def.OPC = 52;
    def.other = &reg;
    def.window = {1, 1, 22, 78, 6,
                  cp("Ajuste do Status, valor a cobrar, tempo de uso , número do recibo e código ECAC - Ctrl Enter acessa Ecac")};
    def.hint = "[F1 Ordem Nome][F2 Ordem CPF][F3 Ordem Status][Ctrl+Enter acessa Ecac][Esc termina]";
    def.append = false;
    def.deletes = false;
    def.calculator = false;
    def.frozen = 3;
    const std::string current = std::string("Recibo 20") + year::CANOATUAL, previous = std::string("Recibo 20") + year::CANOANTER;
    def.columns = list_columns({{" CPF ", "CPF", "@R 999.999.999-99"},
                                {" Nome do Contribuinte ", "", "@S23", 23},
                                {"Descrição", "", "@s13", 13},
                                {"St.", "ESTATUS", "@ 99"},
                                {"Cobrar", "VALOREC", "@EZ 999,999.99"},
                                {"Tempo(s)", "TEM_USO", "@Ez 999,999"},
                                {current.c_str(), "RECIBOATU", "@r 9999999999-99"},
                                {previous.c_str(), "RECIBOANT", "@r 9999999999-99"},
                                {"Codigo ECAC", "CODACESSO", "@r 999999999999"},
                                {"Senha ECAC", "SENACESSO", "@S15"},
                                {"Validade", "VALIDSENA", "@D"}});
    // The CPF, the name and the status's text are only shown.
    for (int i = 0; i < 3; ++i) def.columns[std::size_t(i)].fixed = true;
    def.columns[1].expr = [](const BrowseSource& row) { return Value(substr(row.get("NOMECONTR").text(), 1, 23)); };
    def.columns[2].expr = [state](const BrowseSource& row) {
        const auto it = state->texts.find(int(row.get("ESTATUS").number()));
        return Value(it == state->texts.end() ? std::string() : substr(it->second, 1, 13));
    };
    for (ListColumn& c : def.columns) {
        if (c.fixed) continue;
        const std::string field = c.field;
        c.check = [&access, state, field](ListEditor& ed, Value& v) { return may_write(access, *state, ed, field, v); };
        c.after = [state](ListEditor&, const Value&) { state->held.release(); };
    }
    // A status code must be in the status register (a miss opens its list).
    find_column(def.columns, "ESTATUS")->check = [&access, state](ListEditor& ed, Value& v) {
        if (v.number() != 0) {
            std::string code = std::to_string(int(v.number())), text;
            FormEnv form(ed.env.ui, ed.d, ed.env.services);
            if (!lookup_code(form, status_codes(), code, text)) return false;
            v = Value(VAL(code));
            state->texts[int(v.number())] = trim_right(text);
        }
        return may_write(access, *state, ed, "ESTATUS", v);
    };
    // The password and the code: the edit starts empty (the stored value is never drawn);
    // Enter on it keeps what is stored.
    for (const char* secret : {"CODACESSO", "SENACESSO"}) {
        ListColumn& c = *find_column(def.columns, secret);
        const std::string field = secret;
        c.expr = [field](const BrowseSource& row) {
            const std::string stored = row.get(field).text();
            return Value(field == "SENACESSO" ? masked_password(stored) : masked_code(stored));
        };
        c.entry = [field](ListEditor& ed, Value& v) {
            const store::FieldDef* f = ed.field_def(field);
            v = Value(std::string(f ? std::size_t(f->length) : 15, ' '));
            return CellEntry::Edit;
        };
        c.check = [&access, state, field](ListEditor& ed, Value& v) {
            if (trim(v.text()).empty()) v = ed.value(field);
            return may_write(access, *state, ed, field, v);
        };
    }
    // F1, F2 and F3: by name, by CPF, by status.
    const auto order_key = [](std::size_t order) {
        return [order](ListEditor& ed) {
            ed.source().set_order(order);
            ed.redraw();
            return ListKey::Continue;
        };
    };
    def.keys[keys::kF1] = order_key(kClientNameOrder);
    def.keys[keys::kF2] = order_key(kClientCpfOrder);
    def.keys[keys::kF3] = order_key(kClientStatusOrder);
    def.keys[keys::kCtrlEnter] = [open_ecac, &reg](ListEditor& ed) {
        if (!open_ecac || ed.record() == nullptr) return ListKey::Continue;
        ed.sync_table();
        const std::string cpf = trim(reg.get("CPF").text());
        const std::size_t order = reg.order();
        open_ecac(cpf);  // may move the register to store the codes typed there
        reg.set_order(order);
        ed.sync_table();
        ed.redraw_current();
        return ListKey::Continue;
    };
    def.on_close = [state](ListEditor&) { state->held.release(); };
    return def;
}

bool edit_status_list(Ui& ui, store::Access& access, OpenEcac open_ecac) {
    if (!access.ABERTURA(kClientRegister) || !access.is_open(store::WorkArea{kClientRegister, store::Role::Table})) return false;
    store::Table& reg = access.area(kClientRegister);
    reg.set_order(kClientNameOrder);
    reg.go_top();
    ListDef def = status_list(access, reg, std::move(open_ecac));
    Declaration none(access);
    ListEnv env(ui, none);
    MOSTRA(env, def);
    access.close(kStatusRegister);
    access.close(kClientRegister);
    return true;
}

}  // namespace tarvo::utilities
