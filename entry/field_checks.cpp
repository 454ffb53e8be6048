#include "entry/field_checks.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/pick_list.h"
#include "entry/form.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

std::string field_text(const store::Table& t, std::string_view field) { return trim(t.get(field).text()); }

}  // namespace

char answer_letter(std::string_view value) {
    const std::string t = trim(value);
    return t.empty() ? ' ' : char(upper_char(static_cast<unsigned char>(t[0])));
}

bool VE_LETRSN(Operator& op, std::string_view value) {
    const char c = answer_letter(value);
    if (c == ' ' || c == 'S' || c == 'N') return true;
    op.error(cp("Digite S de sim ou N de não"));
    return false;
}

bool SNAO(Operator& op, std::string_view value) {
    const char c = answer_letter(value);
    if (c == 'S' || c == 'N') return true;
    op.error(cp("Digite S de sim ou N de Não"));
    return false;
}

bool MENSSIMNAO(Operator& op, std::string_view text) {
    op.error(cp("Informe com 'S'(Sim) ou 'N'(Não) ") + std::string(text));
    return false;
}

bool ESIMOUNAO(Operator& op, std::string_view value, std::string_view text) {
    const char c = answer_letter(value);
    if (c == 'S' || c == 'N') return true;
    return MENSSIMNAO(op, text);
}

const std::vector<std::string>& state_codes() {
    static const std::vector<std::string> codes = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA",
                                                   "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI", "RN", "RS",
                                                   "RJ", "RO", "RR", "SC", "SP", "SE", "TO", "EX"};
    return codes;
}

bool VESIGLA(std::string_view uf) {
    const std::string u = UPPER(trim(uf));
    const auto& c = state_codes();
    return std::find(c.begin(), c.end(), u) != c.end();
}

// ---------------------------------------------------------------- reference tables

namespace {

// Opens a reference table in its area for the time of a look-up.
class Reference {
public:
    Reference(FormEnv& env, int table, const std::string& alt_file) : access_(env.d.access), number_(table) {
        was_open_ = access_.is_open({table, store::Role::Table});
        // A table that does not open was named by ABREARQ; table() then answers nullptr.
        if (!was_open_) (void)access_.ABERTURA(table, false, alt_file);
    }
    ~Reference() {
        if (!was_open_) access_.close(number_);
    }
    store::Table* table() {
        if (!access_.is_open({number_, store::Role::Table})) return nullptr;
        return &access_.area(number_);
    }

private:
    store::Access& access_;
    int number_;
    bool was_open_ = false;
};

}  // namespace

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

bool find_reference(FormEnv& env, int table, const std::function<bool(const store::Table&)>& match,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file) {
    Reference ref(env, table, alt_file);
    store::Table* t = ref.table();
    if (!t) return false;
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted() && match(*t)) {
            take(*t);
            return true;
        }
    return false;
}

bool pick_reference(FormEnv& env, int table, const std::string& title, std::vector<BrowseColumn> columns,
                    const std::function<bool(const store::Table&)>& filter,
                    const std::function<void(const store::Table&)>& take, const std::string& alt_file,
                    const std::string& why, const std::string& typed) {
    Reference ref(env, table, alt_file);
    store::Table* t = ref.table();
    if (!t) {
        env.op().error(cp("Tabela de consulta não encontrada."));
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
        taken = HBROWSE(env.ui, env.d.access, *t, list);
        if (taken && !t->eof()) take(*t);
    } catch (...) {
        t->set_filter(saved);
        throw;
    }
    t->set_filter(saved);
    return taken;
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
    const std::string wanted_code = trim(code);
    const std::string wanted_text = UPPER(trim(text));
    const auto take = [&](const store::Table& t) {
        code = field_text(t, c.code_field);
        text = field_text(t, c.text_field);
    };
    const auto allowed = [&](const store::Table& t) { return !c.filter || c.filter(t); };
    if (!wanted_code.empty() &&
        find_reference(env, c.table,
                       [&](const store::Table& t) {
                           const Value v = t.get(c.code_field);
                           const bool same = v.is_number() ? v.number() == VAL(wanted_code) : field_text(t, c.code_field) == wanted_code;
                           return same && allowed(t);
                       },
                       take))
        return true;
    if (wanted_code.empty() && !wanted_text.empty() &&
        find_reference(env, c.table,
                       [&](const store::Table& t) {
                           return UPPER(field_text(t, c.text_field)).rfind(wanted_text, 0) == 0 && allowed(t);
                       },
                       take))
        return true;
    const std::string typed = !wanted_code.empty() ? wanted_code : trim(text);
    return pick_reference(env, c.table, c.title, c.columns, c.filter, take, {},
                          typed.empty() ? std::string() : not_found_text(cp("Código"), typed), typed);
}

}  // namespace tarvo
