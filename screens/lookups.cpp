#include "screens/lookups.h"

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/ids.h"
#include "entry/list_engine.h"
#include "entry/pick_list.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/list_scan.h"
#include "ui/msgbox.h"

namespace tarvo {

namespace {

bool is_kind(People who, int code) { return who == People::Dependants ? code >= 1 && code < 98 : code == 98 || code == 99; }

// A look-up keeps the table's filter, order and record (tax::ListPosition).
using KeepPlace = tax::ListPosition;

PickList pick_list(std::string title, std::vector<BrowseColumn> columns) {
    PickList p;
    p.top = 5;
    p.left = 4;
    p.bottom = 19;
    p.right = 75;
    p.title = std::move(title);
    p.columns = std::move(columns);
    p.start_at_top = true;
    return p;
}

// The code field of a code table.
const char* code_field(int number) {
    switch (number) {
        case 46: return "CODBEM";
        case 47: return "CODDEP";
        case 48: return "CODDIV";
        case 49: return "CODDES";
        default: return "CODIGO";
    }
}

bool find_text(store::Table& t, const char* field, const std::string& text) {
    const int width = t.field_index(field) < 0 ? 0 : t.field(std::size_t(t.field_index(field))).length;
    return t.order() > 0 && t.seek(Value(pad_right(text, std::size_t(width))));
}

}  // namespace

OpenTable::OpenTable(store::Access& access, int number) : access_(access), number_(number) {
    if (!access_.is_open({number, store::Role::Table})) {
        if (!access_.ABERTURA(number) || !access_.is_open({number, store::Role::Table})) return;
        opened_ = true;
    }
    table_ = &access_.area(number);
    if (!table_->is_open()) table_ = nullptr;
}

OpenTable::~OpenTable() {
    if (opened_) access_.close(number_);
}

std::optional<std::string> pick_person(ListEnv& env, People who, const std::string& refused) {
    Declaration& d = env.d;
    if (!d.list_open(3)) return std::nullopt;
    store::Table& t = d.list(3);
    KeepPlace keep(t);
    const int code = t.field_index("CODIDEPEN");
    t.set_filter([who, code](const store::Table& r) { return is_kind(who, int(r.get(std::size_t(code)).number())); });
    PickList p = pick_list(who == People::Dependants ? "Dependentes" : "Alimentandos",
                           {browse_column("Nome", "NOMEDEPEN", "@S40"), browse_column("CPF", "CPFDEPEN", "@R 999.999.999-99")});
    if (!refused.empty()) {
        p.why = not_found_text("CPF", transform(Value(refused), "@R 999.999.999-99"));
        p.typed = refused;
    }
    if (!HBROWSE(env.ui, d.access, t, p)) return std::nullopt;
    return trim(t.get("CPFDEPEN").text());
}

bool VE_RELDEP(ListEditor& ed, Value& cpf, int mode) {
    Operator& op = ed.op();
    const std::string text = TIRA_PONTO(cpf.text()) == " " ? std::string() : TIRA_PONTO(cpf.text());
    if (!text.empty() && !VAL_CPF(op, text, false)) return false;
    const People who = mode == 2 ? People::Alimony : People::Dependants;
    if (!text.empty() && ed.d.list_open(3)) {
        bool found = false;
        store::Table& t = ed.d.list(3);
        {
            KeepPlace keep(t);
            for (t.go_top(); !t.eof() && !found; t.skip())
                found = trim(t.get("CPFDEPEN").text()) == text && is_kind(who, int(t.get("CODIDEPEN").number()));
        }
        if (found) {
            cpf = Value(text);
            return true;
        }
        op.error(cp("CPF digitado não consta na relação dos ") + (mode == 2 ? "alimentandos" : "dependentes"));
    }
    const std::optional<std::string> picked = pick_person(ed.env, who, text);
    ed.draw();
    if (picked) {
        cpf = Value(*picked);
        return true;
    }
    return text.empty();
}

std::optional<int> look_up_code(ListEditor& ed, int number, int code) {
    OpenTable open(ed.d.access, number);
    store::Table* t = open.get();
    if (!t) return code;
    const char* key = code_field(number);
    KeepPlace keep(*t);
    if (t->order() == 0 && t->index_count() > 0) t->set_order(1);
    if (code != 0 && t->seek(Value(double(code)))) {
        ed.note(cp("Descrição"), box_lines(trim(t->get("DESCRICAO").text()), 0, 60));
        return code;
    }
    PickList p = pick_list(cp("Códigos"), {browse_column(cp("Cód"), key, "999"), browse_column(cp("Descrição"), "DESCRICAO", "@S60")});
    if (code != 0) {
        p.why = not_found_text(cp("Código"), std::to_string(code));
        p.typed = std::to_string(code);
    }
    const bool taken = HBROWSE(ed.env.ui, ed.d.access, *t, p);
    ed.draw();
    if (!taken) return std::nullopt;
    return int(t->get(key).number());
}

std::optional<std::string> look_up_country(ListEditor& ed, const std::string& code) {
    OpenTable open(ed.d.access, 60);
    store::Table* t = open.get();
    if (!t) return code;
    KeepPlace keep(*t);
    if (t->order() == 0 && t->index_count() > 0) t->set_order(1);
    if (!trim(code).empty() && find_text(*t, "CODPAIS", trim(code))) {
        ed.note(cp("País"), {trim(t->get("NOMPAIS").text())});
        return trim(code);
    }
    PickList p = pick_list(cp("Países"), {browse_column(cp("Cód"), "CODPAIS", "@S3"), browse_column(cp("País"), "NOMPAIS", "@S50")});
    p.jumps = {JumpRule{JumpRule::Chars::Any, 1, true}};
    if (!trim(code).empty()) {
        p.why = not_found_text(cp("País"), trim(code));
        p.typed = trim(code);
    }
    const bool taken = HBROWSE(ed.env.ui, ed.d.access, *t, p);
    ed.draw();
    if (!taken) return std::nullopt;
    return trim(t->get("CODPAIS").text());
}

namespace {

bool add_named(store::Access& access, int number, const std::string& name,
               const std::function<void(store::Table&)>& fill) {
    if (trim(name).empty()) return false;
    OpenTable open(access, number);
    store::Table* t = open.get();
    if (!t) return false;
    KeepPlace keep(*t);
    if (t->index_count() > 0) t->set_order(1);
    if (find_text(*t, "NOME", trim(name))) return false;
    if (!access.ADD_REC(*t)) return false;
    t->put("NOME", Value(trim(name)));
    fill(*t);
    t->unlock();
    return true;
}

std::optional<Picked> pick_from(ListEnv& env, int number, std::string title, std::vector<BrowseColumn> columns,
                                bool with_code) {
    OpenTable open(env.d.access, number);
    store::Table* t = open.get();
    if (!t) return std::nullopt;
    KeepPlace keep(*t);
    if (t->index_count() > 0) t->set_order(1);
    PickList p = pick_list(std::move(title), std::move(columns));
    p.jumps = {JumpRule{JumpRule::Chars::Any, 1, false}};
    if (!HBROWSE(env.ui, env.d.access, *t, p)) return std::nullopt;
    Picked r{trim(t->get("NOME").text()), trim(t->get("CGCCPF").text()), 0};
    if (with_code) r.code = int(t->get("CODIGO").number());
    return r;
}

}  // namespace

bool add_payer(store::Access& access, const std::string& name, const std::string& document) {
    return add_named(access, 74, name, [&](store::Table& t) { t.put("CGCCPF", Value(document)); });
}

bool add_payee(store::Access& access, const std::string& name, const std::string& document, int code) {
    return add_named(access, 53, name, [&](store::Table& t) {
        t.put("CGCCPF", Value(document));
        t.put("CODIGO", Value(double(code)));
    });
}

std::optional<Picked> pick_payer(ListEnv& env, bool document_first) {
    std::vector<BrowseColumn> columns = {browse_column("Fonte pagadora", "NOME", "@S50"),
                                         browse_column("CNPJ/CPF", "CGCCPF", "@S18")};
    if (document_first) std::swap(columns[0], columns[1]);
    return pick_from(env, 74, "Fontes pagadoras", std::move(columns), false);
}

std::optional<Picked> pick_payee(ListEnv& env) {
    return pick_from(env, 53, cp("Beneficiários"),
                     {browse_column(cp("Nome do beneficiário"), "NOME", "@S46"), browse_column("CPF/CNPJ", "CGCCPF", "@S18"),
                      browse_column("Cod", "CODIGO", "99")},
                     true);
}

std::optional<Picked> pick_bank(ListEnv& env, const std::string& name) {
    OpenTable open(env.d.access, 55);
    store::Table* t = open.get();
    if (!t) return std::nullopt;
    KeepPlace keep(*t);
    t->set_order(std::min<std::size_t>(2, t->index_count()));
    if (!trim(name).empty()) t->seek(Value(UPPER(trim(name))), true);
    if (t->eof()) t->go_top();
    PickList p = pick_list("Bancos", {browse_column("Nro", "NUMBAN", "@S3"), browse_column("Banco", "NOMEBAN", "@S46"),
                                      browse_column("CNPJ", "CNPJBAN", "@S18")});
    p.start_at_top = false;
    p.jumps = {JumpRule{JumpRule::Chars::Any, 2, true}};
    if (!HBROWSE(env.ui, env.d.access, *t, p)) return std::nullopt;
    return Picked{trim(t->get("NOMEBAN").text()), trim(t->get("CNPJBAN").text()), 0};
}

}  // namespace tarvo
