#include "entry/lookups.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/ids.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/field_checks.h"
#include "entry/form.h"
#include "entry/list_engine.h"
#include "entry/pick_list.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "store/access.h"
#include "store/open_table.h"
#include "store/table.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

bool is_kind(People who, int code) { return who == People::Dependants ? code >= 1 && code < 98 : code == 98 || code == 99; }

// A look-up keeps the table's filter, order and record (model::ListPosition).
using KeepPlace = model::ListPosition;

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

// A numeric code (the status register's) as its digits.
std::string field_text(const store::Table& t, std::string_view field) {
    const Value v = t.get(field);
    if (v.is_number()) return trim(STR(v.number(), 20, t.field_index(field) < 0 ? 0 : t.field(std::size_t(t.field_index(field))).decimals));
    return trim(v.text());
}

bool find_text(store::Table& t, const char* field, const std::string& text) {
    const int width = t.field_index(field) < 0 ? 0 : t.field(std::size_t(t.field_index(field))).length;
    return t.order() > 0 && t.seek(Value(pad_right(text, std::size_t(width))));
}

}  // namespace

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
    store::OpenTable open(ed.d.access, number);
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
    store::OpenTable open(ed.d.access, 60);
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
    store::OpenTable open(access, number);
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
    store::OpenTable open(env.d.access, number);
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
    store::OpenTable open(env.d.access, 55);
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

// ---------------------------------------------------------------- reference tables of the forms


int pick_text(FormEnv& env, const std::string& title, const std::vector<std::string>& rows, int start) {
    RowsSource source({"TEXTO"});
    for (const std::string& r : rows) source.add_row({Value(r)});
    std::size_t width = title.size();
    for (const std::string& r : rows) width = std::max(width, r.size());
    Browse b(env.ui, source);
    b.type_search = true;
    b.columns = {browse_column("", "TEXTO", "", int(width))};
    b.title = title;
    b.top = 3;
    b.bottom = std::min(22, 3 + int(rows.size()) + 3);
    b.left = std::max(0, 38 - int(width) / 2);
    b.right = std::min(79, b.left + int(width) + 3);
    b.start_at_top = start <= 0;
    if (start > 0) source.go_to(BrowseSource::Position(start));
    const BrowseResult r = b.run();
    return r.taken ? int(r.position) : -1;
}

namespace {

bool find_in(store::Access& access, int table, const std::function<bool(const store::Table&)>& match,
             const std::function<void(const store::Table&)>& take, const std::string& alt_file) {
    store::OpenTable ref(access, table, alt_file);
    store::Table* t = ref.get();
    if (!t) return false;
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted() && match(*t)) {
            take(*t);
            return true;
        }
    return false;
}

bool pick_in(Ui& ui, store::Access& access, int table, const std::string& title, std::vector<BrowseColumn> columns,
             const std::function<bool(const store::Table&)>& filter,
             const std::function<void(const store::Table&)>& take, const std::string& alt_file,
             const std::string& why, const std::string& typed) {
    store::OpenTable ref(access, table, alt_file);
    store::Table* t = ref.get();
    if (!t) {
        access.op().error(cp("Tabela de consulta não encontrada."));
        return false;
    }
    const auto saved = t->filter();
    if (filter) t->set_filter(filter);
    PickList list;
    list.title = title;
    list.columns = std::move(columns);
    list.start_at_top = true;
    list.top = 3;
    list.bottom = 21;
    list.left = 4;
    list.right = 75;
    list.why = why;
    list.typed = typed;
    bool taken = false;
    try {
        taken = HBROWSE(ui, access, *t, list);
        if (taken && !t->eof()) take(*t);
    } catch (...) {
        t->set_filter(saved);
        throw;
    }
    t->set_filter(saved);
    return taken;
}

}  // namespace

bool find_reference(FormEnv& env, int table, const std::function<bool(const store::Table&)>& match,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file) {
    return find_in(env.d.access, table, match, take, alt_file);
}

bool pick_reference(FormEnv& env, int table, const std::string& title, std::vector<BrowseColumn> columns,
                    const std::function<bool(const store::Table&)>& filter,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file,
                    const std::string& why, const std::string& typed) {
    return pick_in(env.ui, env.d.access, table, title, std::move(columns), filter, take, alt_file, why, typed);
}

bool VEESTADO(FormEnv& env, std::string& uf, std::string& name, std::string& code) {
    uf = UPPER(trim(uf));
    if (!VESIGLA(uf) || uf == "EX") {
        // The list of the states: the one picked replaces the typed one.
        std::vector<std::string> states = state_codes();
        states.pop_back();  // "EX" has no municipalities
        const int k = pick_text(env, cp("Estados"), states);
        if (k < 0) return false;
        uf = states[std::size_t(k)];
    }
    const std::string typed = trim(name);
    const std::string wanted = fold_key(typed);
    const auto of_state = [uf](const store::Table& t) { return UPPER(field_text(t, "UNIFED")) == uf; };
    const auto take = [&](const store::Table& t) {
        name = field_text(t, "NOMEMUNI");
        code = field_text(t, "NROMUNI");
    };
    if (!wanted.empty() &&
        find_reference(env, 64, [&](const store::Table& t) { return of_state(t) && fold_key(field_text(t, "NOMEMUNI")) == wanted; },
                       take))
        return true;
    pick_reference(env, 64, cp("Municípios de ") + uf,
                   {browse_column(cp("Município"), "NOMEMUNI", "", 40), browse_column("UF", "UNIFED", "", 2),
                    browse_column(cp("Código"), "NROMUNI", "", 6)},
                   of_state, take, {}, typed.empty() ? std::string() : not_found_text(cp("Município"), typed), typed);
    return true;
}

bool VEEST(FormEnv& env, int kind, const std::string& uf_in, std::string& city, std::string& cnpj) {
    const std::string uf = UPPER(trim(uf_in));
    const std::string file = kind == 2 ? "IDOCIDAD" : "ECACIDAD";
    const std::string typed = trim(city);
    const std::string wanted = fold_key(typed);
    const auto take = [&](const store::Table& t) {
        cnpj = field_text(t, "CNPJ");
        if (!wanted.empty() || !field_text(t, "CIDADE").empty()) city = field_text(t, "CIDADE");
    };
    const auto match = [&](const store::Table& t) {
        if (UPPER(field_text(t, "UF")) != uf) return false;
        const std::string c = fold_key(field_text(t, "CIDADE"));
        return wanted.empty() ? c.empty() : c == wanted;
    };
    if (!uf.empty() && find_reference(env, 75, match, take, file)) return true;
    const bool taken = pick_reference(
        env, 75, kind == 2 ? cp("Fundos do Idoso") : cp("Fundos da Criança e do Adolescente"),
        {browse_column("Nome", "NOME", "", 30), browse_column("UF", "UF", "", 2), browse_column("Cidade", "CIDADE", "", 20),
         browse_column("CNPJ", "CNPJ", "", 18)},
        [uf](const store::Table& t) { return uf.empty() || UPPER(field_text(t, "UF")) == uf; }, take, file,
        uf.empty() || typed.empty() ? std::string() : not_found_text("Cidade", typed), typed);
    return taken && !trim(cnpj).empty();
}

bool VE_PAIS(FormEnv& env, int mode, std::string& code, std::string& country, std::string* emb, std::string* office) {
    code = trim(code);
    if (code.empty()) {
        country.clear();
        if (emb && office) office->clear();
    } else {
        const auto take = [&](const store::Table& t) {
            code = field_text(t, "CODPAIS");
            country = field_text(t, "NOMPAIS");
        };
        const std::string wanted = code;
        if (!find_reference(env, 60, [&](const store::Table& t) { return field_text(t, "CODPAIS") == wanted; }, take) &&
            !pick_reference(env, 60, cp("Países"), {browse_column(cp("Código"), "CODPAIS", "", 6), browse_column(cp("País"), "NOMPAIS", "", 50)},
                            {}, take, {}, not_found_text(cp("País"), wanted), wanted))
            country.clear();
    }
    if (mode != 1 || !emb || !office) return true;
    *emb = trim(*emb);
    if (emb->empty()) {
        office->clear();
        return true;
    }
    const auto take = [&](const store::Table& t) {
        *emb = field_text(t, "CD_EX");
        *office = field_text(t, "CIDADE") + " - " + field_text(t, "NOMPAIS") + " - " + field_text(t, "REPRESENTA");
    };
    const std::string wanted = *emb;
    if (!find_reference(env, 61, [&](const store::Table& t) { return field_text(t, "CD_EX") == wanted; }, take) &&
        !pick_reference(env, 61, cp("Representações no exterior"),
                        {browse_column(cp("Código"), "CD_EX", "", 6), browse_column("Cidade", "CIDADE", "", 20),
                         browse_column(cp("País"), "NOMPAIS", "", 20), browse_column(cp("Representação"), "REPRESENTA", "", 20)},
                        [code](const store::Table& t) { return code.empty() || field_text(t, "CODPAIS") == code; }, take, {},
                        not_found_text(cp("Representação"), wanted), wanted))
        office->clear();
    return true;
}

bool VELOGRA(FormEnv& env, std::string& type) {
    const std::string typed = trim(type);
    const std::string wanted = fold_key(typed);
    if (wanted.empty()) return true;
    const auto take = [&](const store::Table& t) { type = field_text(t, "nomelogra"); };
    if (find_reference(env, 65, [&](const store::Table& t) { return fold_key(field_text(t, "nomelogra")) == wanted; }, take))
        return true;
    pick_reference(env, 65, "Tipos de logradouro", {browse_column("Tipo", "nomelogra", "", 15)}, {}, take, {},
                   not_found_text("Tipo de logradouro", typed), typed);
    return true;
}

bool lookup_code(FormEnv& env, const CodeTable& c, std::string& code, std::string& text) {
    return lookup_code(env.ui, env.d.access, c, code, text);
}

bool lookup_code(Ui& ui, store::Access& access, const CodeTable& c, std::string& code, std::string& text) {
    const std::string wanted_code = trim(code);
    const std::string wanted_text = UPPER(trim(text));
    const auto take = [&](const store::Table& t) {
        code = field_text(t, c.code_field);
        text = field_text(t, c.text_field);
    };
    const auto allowed = [&](const store::Table& t) { return !c.filter || c.filter(t); };
    if (!wanted_code.empty() &&
        find_in(access, c.table,
                       [&](const store::Table& t) {
                           const Value v = t.get(c.code_field);
                           const bool same = v.is_number() ? v.number() == VAL(wanted_code) : field_text(t, c.code_field) == wanted_code;
                           return same && allowed(t);
                       },
                take, {}))
        return true;
    if (wanted_code.empty() && !wanted_text.empty() &&
        find_in(access, c.table,
                       [&](const store::Table& t) {
                           return UPPER(field_text(t, c.text_field)).rfind(wanted_text, 0) == 0 && allowed(t);
                       },
                take, {}))
        return true;
    const std::string typed = !wanted_code.empty() ? wanted_code : trim(text);
    return pick_in(ui, access, c.table, c.title, c.columns, c.filter, take, {},
                          typed.empty() ? std::string() : not_found_text(cp("Código"), typed), typed);
}

CodeTable status_codes() {
    CodeTable t;
    t.table = 66;
    t.code_field = "cod";
    t.text_field = "DESCRICAO";
    t.title = "Estatus";
    t.columns = {browse_column("Cod.", "cod", "99", 4), browse_column("Estatus", "DESCRICAO", "", 30)};
    return t;
}

}  // namespace tarvo
