// Screen 6: the identification of the taxpayer.
#include <algorithm>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/field_checks.h"
#include "screens/forms.h"
#include "entry/ids.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/instalments.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

bool final_estate(const Declaration& d) { return answer_letter(d.sum.DecFinal) == 'S'; }
bool abroad(const Declaration& d) { return answer_letter(d.reg.EXTERIOR) == 'S'; }
std::string digits_of(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

// Rural figures of the register (Brazil or abroad) that keep the rural activity on.
bool rural_entries(const Declaration& d, bool only_abroad) {
    const auto& r = d.reg;
    const bool ex = to_cents(r.TRIB_EX) || to_cents(r.NTRIB_EX) || to_cents(r.PREJU_EX) || to_cents(r.DIVAD_EX) ||
                    to_cents(r.DIVPG_EX);
    if (only_abroad) return ex;
    return ex || to_cents(r.TRIB_BR) || to_cents(r.NTRIB_BR) || to_cents(r.PREJU_BR) || to_cents(r.DIVAD_BR) ||
           to_cents(r.DIVPG_BR);
}

// DIZANOS: the age at the end of the base year, and the birthday note on the status line.
std::string age_text(Date birth) {
    const Date end = Date::from_dmy(31, 12, 2020);
    if (birth.empty() || birth > end) return std::string(19, ' ');
    const int years = 2020 - birth.year(), months = 12 - birth.month();
    return pad_right(STR(years, 3) + " anos " + STR(months, 2) + " meses", 19);
}

void birthday_note(FormRun& f, Date birth) {
    if (birth.empty()) return;
    const Date t = today();
    const Date this_year = Date::from_dmy(birth.day(), birth.month(), t.year());
    if (this_year.empty()) return;
    const int days = this_year - t;
    static const char* weekday[] = {"", "o Domingo", "a Segunda", "a Terça  ", "a Quarta ", "a Quinta ", "a Sexta  ", "o Sábado "};
    if (days == 0) form_hint(f.ui, cp("Faz Aniversário Hoje  "));
    else if (days == 1) form_hint(f.ui, cp("Faz Aniversário Amanha"));
    else if (days >= 2 && days <= 5) form_hint(f.ui, cp("Aniversário n") + cp(weekday[this_year.day_of_week()]));
}

// VENROREC: a receipt's two check digits (filled in when left blank).
bool VENROREC(FormRun& f, const char* name) {
    std::string r = f.get(name).text();
    if (trim(r).empty()) return true;
    r = pad_right(r, 12);
    const std::string base = r.substr(0, 10);
    if (digits_of(base).size() != 10) {
        f.op().error(cp("Número do recibo inválido"));
        return false;
    }
    const std::string d1 = MODULO_11(base, 0);
    const std::string d2 = MODULO_11(base + d1, 0);
    const std::string check = d1 + d2;
    if (trim(r.substr(10)).empty()) {
        f.set(name, Value(base + check));
        return true;
    }
    if (r.substr(10, 2) == check) return true;
    f.op().error(cp("Número do recibo inválido"));
    return false;
}

bool VE_RETIF(FormRun& f) {
    Declaration& d = f.d;
    if (!VE_LETRSN(f.op(), f.text("RETIFICA"))) return false;
    if (f.flag("RETIFICA") != 'S') return true;
    if (!trim(d.reg.RECIBOATU).empty()) {
        if (!trim(d.reg.NRORECIBO).empty() && f.op().ask_yes_no("Uma nova retificadora?", 'N') != 'S') return true;
        d.reg.NRORECIBO = d.reg.RECIBOATU;
        d.reg.RECIBOATU.clear();
        d.reg.DENTREGA = Date();
    } else if (trim(d.reg.NRORECIBO).empty()) {
        f.op().message(cp("Para ser uma retificadora é necessário ter o campo\nÚltimo recibo de 20") + "21" + " preenchido");
    }
    return true;
}

// QUALBAN: the bank, among those that take automatic debits (tax to pay and debit chosen)
// or refund deposits. A table that marks no bank at all for the service restricts nothing.
bool QUALBAN(FormRun& f) {
    Declaration& d = f.d;
    std::string code = f.text("BANCO");
    if (code.empty()) return true;
    code = pad_left(code, 3, '0');
    const bool debit = to_cents(d.sum.I13_36) > 0 && answer_letter(d.reg.DEBITAUT) == 'S';
    const std::string flag_field = debit ? "DEBAUTO" : "DEPOSITO";
    bool any_marked = false;
    find_reference(f.env, 55, [&](const store::Table& t) { return answer_letter(t.get(flag_field).text()) == 'S'; },
                   [&](const store::Table&) { any_marked = true; });
    const auto allowed = [any_marked, flag_field](const store::Table& t) {
        return !any_marked || answer_letter(t.get(flag_field).text()) == 'S';
    };
    std::string name;
    if (find_reference(f.env, 55, [&](const store::Table& t) { return trim(t.get("NUMBAN").text()) == code && allowed(t); },
                       [&](const store::Table& t) { name = trim(t.get("NOMEBAN").text()); })) {
        f.set("BANCO", Value(code));
        f.locals["NOMEBANCO"] = Value(name);
        return true;
    }
    f.op().error(cp(debit ? "Atenção! Para débito automático somente  os bancos" : "Atenção! Para depósito em conta somente  os bancos") +
                 cp("\nna lista apresentada a seguir estão autorizados."));
    CodeTable t{55, "NUMBAN", "NOMEBAN", cp("Bancos para débito automático"),
                {browse_column(cp("Nº"), "NUMBAN", "", 4), browse_column("Banco", "NOMEBAN", "", 60)}, allowed};
    std::string picked_code, picked_name;
    if (!pick_reference(f.env, 55, t.title, t.columns, allowed, [&](const store::Table& r) {
            picked_code = trim(r.get("NUMBAN").text());
            picked_name = trim(r.get("NOMEBAN").text());
        }))
        return false;
    f.set("BANCO", Value(picked_code));
    f.locals["NOMEBANCO"] = Value(picked_name);
    return true;
}

std::string bank_name(ScreenEnv& env, const std::string& code) {
    std::string name;
    if (trim(code).empty()) return name;
    find_reference(env, 55, [&](const store::Table& t) { return trim(t.get("NUMBAN").text()) == trim(code); },
                   [&](const store::Table& t) { name = trim(t.get("NOMEBAN").text()); });
    return name;
}

// CECK_EXTERIOR: the address is in Brazil or abroad, never both.
bool CECK_EXTERIOR(FormRun& f, const char* name) {
    const char c = f.flag(name);
    if (c != 'S' && c != 'N') return MENSSIMNAO(f.op(), "Se Brasil ou Exterior");
    const bool brazil = (std::string(name) == "EBRASIL") == (c == 'S');
    f.d.reg.EBRASIL = brazil ? "S" : "N";
    f.d.reg.EXTERIOR = brazil ? "N" : "S";
    return true;
}

bool NAT_OCU(FormRun& f, bool by_text) {
    Declaration& d = f.d;
    std::string code = trim(d.reg.CODAT), text = trim(d.reg.DESCRAT);
    if (!by_text && code.empty()) return true;
    CodeTable t{59, "CODAT", "DESCRAT", cp("Natureza da ocupação"),
                {browse_column(cp("Cód"), "CODAT", "", 4), browse_column(cp("Descrição"), "DESCRAT", "", 60)}, {}};
    if (by_text) code.clear();
    if (!lookup_code(f.env, t, code, text)) return true;
    d.reg.CODAT = code;
    d.reg.DESCRAT = text;
    if (code == "81") {
        f.op().message(cp("O código ") + code + cp(" não tem a ocupação principal"));
        d.reg.CDPRO.clear();
        d.reg.OCUPACAO.clear();
    }
    return true;
}

bool VERPROF(FormRun& f, bool by_text) {
    Declaration& d = f.d;
    std::string code = trim(d.reg.CDPRO), text = trim(d.reg.OCUPACAO);
    if (!by_text && code.empty()) return true;
    CodeTable t{58, "CDPRO", "OCUPACAO", cp("Ocupação principal"),
                {browse_column(cp("Cód"), "CDPRO", "", 4), browse_column(cp("Ocupação"), "OCUPACAO", "", 60)}, {}};
    if (by_text) code.clear();
    if (!lookup_code(f.env, t, code, text)) return true;
    d.reg.CDPRO = code;
    d.reg.OCUPACAO = text;
    return true;
}

bool professional_registration(const Declaration& d) {
    static const char* codes[] = {"225", "226", "229", "241", "254", "255"};
    const std::string c = trim(d.reg.CDPRO);
    return std::any_of(std::begin(codes), std::end(codes), [&](const char* x) { return c == x; });
}

FormDef build_identification(FormRun& f) {
    return identification_form(f.d.sum.NOVREG, trim(f.d.reg.BANCO) == "104");
}

}  // namespace

FormDef identification_form() { return identification_form(true, false); }

FormDef identification_form(bool send_mobile, bool caixa) {
    FormDef f = screen_form(std::string("identification") + (send_mobile ? "" : "-no-mobile") + (caixa ? "-104" : ""),
                            cp("IDENTIFICAÇÃO DO CONTRIBUINTE (F6)"));
    f.locals = {{"cEnvia", Value(std::string(send_mobile ? "S" : "N"))},
                {"NOMEBANCO", Value(std::string())},
                {"PAIS_NOME", Value(std::string())},
                {"EMBAIXADA", Value(std::string())}};
    auto& t = f.texts;
    auto& s = f.shows;
    // Row 0: CPF and rural activity.
    t.push_back({0, 0, "CPF:"});
    s.push_back({0, 5, "CPF", "@R 999.999.999-99"});
    t.push_back({0, 22, "Atividade rural:"});
    t.push_back({0, 42, "Brasil:"});
    s.push_back({0, 50, "ATV_BRASIL", "", 1});
    t.push_back({0, 53, "Exterior:"});
    t.push_back({0, 66, "Oper:"});
    s.push_back({0, 72, "NOMEAG", "@S6", 6});
    t.push_back({1, 0, "Nome:"});
    t.push_back({2, 0, "Nascimento:"});
    s.push_back({2, 23, "idade", "", 19, [](FormRun& r) { return Value(age_text(r.d.reg.NASCIMENTO)); }});
    t.push_back({2, 44, cp("Título eleitor:")});
    t.push_back({3, 0, cp("CPF do cônjuge:")});
    t.push_back({3, 32, "Retificadora"});
    s.push_back({3, 44, "marca", "", 1, [](FormRun& r) {
                     const int n = int(r.d.reg.NRETIF);
                     return Value(std::string(n == 0 ? "?" : n == 1 ? " " : "s"));
                 }});
    s.push_back({3, 48, "NRETIF", "@Z 999", 3});
    t.push_back({3, 54, "Entrega:"});
    t.push_back({4, 0, "Recibo retificado:"});
    t.push_back({4, 34, cp("Último recibo de 2021:")});
    t.push_back({5, 0, "Recibo de 2020:"});
    t.push_back({5, 34, cp("Débito automático:")});
    t.push_back({5, 56, "Tipo conta:"});
    t.push_back({6, 0, "Banco:"});
    s.push_back({6, 11, "NOMEBANCO", "@S30", 30});
    t.push_back({6, 43, cp("Agência:")});
    t.push_back({7, 0, "Conta:"});
    t.push_back({7, 26, cp("Portador de moléstia grave:")});
    t.push_back({8, 0, cp("Endereço no Brasil:")});
    t.push_back({8, 23, "no Exterior:"});
    t.push_back({8, 39, "Procurador:"});
    t.push_back({8, 66, "Novo end:"});
    t.push_back({9, 0, "CEP:"});
    t.push_back({9, 16, "Tipo logradouro:"});
    t.push_back({9, 46, cp("Número:")});
    t.push_back({10, 0, "Logradouro:"});
    t.push_back({10, 51, "Compl.:"});
    t.push_back({11, 0, "Bairro:"});
    t.push_back({11, 30, "UF:"});
    t.push_back({11, 37, "Munic.:"});
    s.push_back({11, 72, "CODMUNI", "", 4});
    t.push_back({12, 0, "Cidade exterior:"});
    t.push_back({12, 49, cp("País:")});
    s.push_back({12, 59, "PAIS_NOME", "@S19", 19});
    t.push_back({13, 0, "Embaixada/Consulado:"});
    s.push_back({13, 25, "EMBAIXADA", "@S52", 52});
    t.push_back({14, 0, "DDD:"});
    t.push_back({14, 11, "Telefone:"});
    t.push_back({14, 33, "Envia celular:"});
    t.push_back({14, 51, "Celular:"});
    if (!send_mobile) {
        t.push_back({14, 60, "**", 2});
        t.push_back({14, 63, "*****-****", 2});
    }
    t.push_back({15, 0, "E-mail:"});
    t.push_back({15, 50, "NIT/PIS:"});
    t.push_back({16, 0, cp("Natureza ocupação:")});
    t.push_back({17, 0, cp("Ocupação principal:")});
    t.push_back({18, 0, "Registro profissional:"});

    auto& fl = f.fields;
    // Rural activity.
    FormField rural{"TEMRURAL", 0, 39, "!"};
    rural.valid = [](FormRun& r, Get&) {
        if (!VE_LETRSN(r.op(), r.text("TEMRURAL"))) return false;
        Declaration& d = r.d;
        const char c = r.flag("TEMRURAL");
        if (c == 'N' || c == ' ') {
            if (rural_entries(d, false)) {
                d.reg.TEMRURAL = "S";
                r.op().error(cp("Existem lançamentos na Atividade que devem ser retirados\nantes da retirada da Atividade Rural!"));
                return false;
            }
            d.reg.ATV_BRASIL.clear();
            d.reg.RUX_EXTER.clear();
        } else {
            d.reg.ATV_BRASIL = "S";
        }
        return true;
    };
    fl.push_back(rural);
    FormField rux{"RUX_EXTER", 0, 63, "!"};
    rux.when = [](FormRun& r) { return r.d.has_rural(); };
    rux.valid = [](FormRun& r, Get&) {
        if (!VE_LETRSN(r.op(), r.text("RUX_EXTER"))) return false;
        if (r.flag("RUX_EXTER") == 'N' && rural_entries(r.d, true)) {
            r.d.reg.RUX_EXTER = "S";
            r.op().error(cp("Existem lançamentos na Atividade que devem ser retirados\nantes da retirada da Atividade Rural no exterior!"));
            return false;
        }
        return true;
    };
    fl.push_back(rux);
    fl.push_back({"NOMECONTR", 1, 6, ""});
    FormField birth{"NASCIMENTO", 2, 12, "@d"};
    birth.valid = [](FormRun& r, Get&) {
        birthday_note(r, r.d.reg.NASCIMENTO);
        return true;
    };
    fl.push_back(birth);
    FormField title{"TITULO", 2, 60, "@r 99999999999-99"};
    title.when = [](FormRun& r) { return !final_estate(r.d); };
    fl.push_back(title);
    FormField spouse{"CPFCONJU", 3, 16, "@r 999.999.999-99"};
    spouse.valid = [](FormRun& r, Get&) { return VAL_CPF(r.op(), r.text("CPFCONJU"), false); };
    fl.push_back(spouse);
    FormField retif{"RETIFICA", 3, 46, "!"};
    retif.valid = [](FormRun& r, Get&) { return VE_RETIF(r); };
    fl.push_back(retif);
    fl.push_back({"DENTREGA", 3, 63, "@d"});
    FormField rectified{"NRORECIBO", 4, 19, "@r 9999999999-99"};
    rectified.when = [](FormRun& r) { return answer_letter(r.d.reg.RETIFICA) == 'S'; };
    rectified.valid = [](FormRun& r, Get&) { return VENROREC(r, "NRORECIBO"); };
    fl.push_back(rectified);
    FormField current{"RECIBOATU", 4, 57, "@r 9999999999-99"};
    current.valid = [](FormRun& r, Get&) { return VENROREC(r, "RECIBOATU"); };
    fl.push_back(current);
    FormField last{"RECIBOANT", 5, 16, "@r 9999999999-99"};
    last.valid = [](FormRun& r, Get&) { return VENROREC(r, "RECIBOANT"); };
    fl.push_back(last);
    // Bank.
    FormField debit{"DEBITAUT", 5, 53, "!"};
    debit.when = [](FormRun& r) { return r.d.sum.QTD_QUOTA > 0; };
    debit.valid = [](FormRun& r, Get&) {
        if (!SNAO(r.op(), r.text("DEBITAUT"))) return false;
        tax::VEJA_UMA_QUOTA(r.d, r.text("DEBITAUT"));
        return true;
    };
    fl.push_back(debit);
    FormField kind{"TIPOCONTA", 5, 68, "@Z 9"};
    kind.when = [](FormRun& r) { return int(r.d.sum.QTD_QUOTA) == 0; };
    kind.valid = [](FormRun& r, Get&) {
        const int k = int(r.number("TIPOCONTA"));
        if (k >= 1 && k <= 3) return true;
        const int picked = pick_text(r.env, "Tipo de conta", {"1- Conta corrente", cp("2- Conta Poupança"), "3 - Conta pagamento"});
        if (picked >= 0) r.set("TIPOCONTA", Value(double(picked + 1)));
        return true;
    };
    fl.push_back(kind);
    FormField bank{"BANCO", 6, 7, "@r ###"};
    bank.valid = [](FormRun& r, Get&) {
        const bool was_caixa = r.def.id.find("-104") != std::string::npos;
        if (!QUALBAN(r)) return false;
        if ((r.text("BANCO") == "104") != was_caixa) r.request_rebuild();
        return true;
    };
    fl.push_back(bank);
    fl.push_back({"AGENCIA", 6, 52, "@r !!!!!-!"});
    FormField account{"CONTACO", 7, 7, caixa ? "@r !!!--!!!!!!!!-!" : "@r !!!!!!!!!!!!!-!!"};
    if (caixa)
        account.valid = [](FormRun& r, Get&) {
            // VE_CONTACC: how the Caixa's accounts are written.
            r.op().message(cp("A conta da caixa pode ser preenchida de 2 modos:\n"
                              "Se os 3 primeiros dígitos for a operaçao coloque\n"
                              "a operação, os 8 dígitos da conta e o dígito.\n"
                              "Senão coloque só a conta com o seu dígito."));
            return true;
        };
    fl.push_back(account);
    FormField invalid{"E_INVALIDO", 7, 54, "!"};
    invalid.valid = [](FormRun& r, Get&) { return VE_LETRSN(r.op(), r.text("E_INVALIDO")); };
    fl.push_back(invalid);
    // Address.
    FormField brazil{"EBRASIL", 8, 20, "!"};
    brazil.valid = [](FormRun& r, Get&) { return CECK_EXTERIOR(r, "EBRASIL"); };
    fl.push_back(brazil);
    FormField exterior{"EXTERIOR", 8, 36, "!"};
    exterior.valid = [](FormRun& r, Get&) { return CECK_EXTERIOR(r, "EXTERIOR"); };
    fl.push_back(exterior);
    FormField attorney{"PROCBRASIL", 8, 51, "@r 999.999.999-99"};
    attorney.when = [](FormRun& r) { return abroad(r.d); };
    attorney.valid = [](FormRun& r, Get&) { return VAL_CPF(r.op(), r.text("PROCBRASIL"), true); };
    fl.push_back(attorney);
    FormField moved{"NOVOEND", 8, 76, "!"};
    moved.valid = [](FormRun& r, Get&) { return VE_LETRSN(r.op(), r.text("NOVOEND")); };
    fl.push_back(moved);
    FormField cep{"CEP", 9, 5, "@r 99999-999"};
    cep.when = [](FormRun& r) { return !abroad(r.d); };
    cep.valid = [](FormRun& r, Get&) {
        if (!r.text("CEP").empty()) screen_env(r).services.busca_cep(screen_env(r), r.text("CEP"));
        return true;
    };
    fl.push_back(cep);
    FormField street_type{"TIPOEND", 9, 33, ""};
    street_type.when = [](FormRun& r) { return !abroad(r.d); };
    street_type.valid = [](FormRun& r, Get&) {
        std::string type = r.text("TIPOEND");
        VELOGRA(r.env, type);
        r.set("TIPOEND", Value(type));
        return true;
    };
    fl.push_back(street_type);
    fl.push_back({"NUMERO", 9, 54, ""});
    fl.push_back({"ENDERECO", 10, 12, ""});
    fl.push_back({"COMPLEM", 10, 59, "@S18"});
    fl.push_back({"BAIRRO", 11, 8, ""});
    FormField uf{"UF", 11, 34, "@!"};
    uf.when = [](FormRun& r) { return !abroad(r.d); };
    uf.valid = [](FormRun& r, Get&) { return VESIGLA(r.text("UF")); };
    fl.push_back(uf);
    FormField city{"MUNICIPIO", 11, 45, "@S26"};
    city.when = [](FormRun& r) { return !abroad(r.d); };
    city.valid = [](FormRun& r, Get&) {
        // VEESTADO(1): the taxpayer's municipality and its code.
        std::string state = r.text("UF"), name = r.text("MUNICIPIO"), code = r.text("CODMUNI");
        if (name.empty()) return true;
        if (!VEESTADO(r.env, state, name, code)) return false;
        r.d.reg.UF = state;
        r.d.reg.MUNICIPIO = name;
        r.d.reg.CODMUNI = code;
        return true;
    };
    fl.push_back(city);
    FormField foreign_city{"MUNICIPIO", 12, 17, "@S30"};
    foreign_city.when = [](FormRun& r) { return abroad(r.d); };
    fl.push_back(foreign_city);
    const auto country_check = [](FormRun& r, Get&) {
        std::string code = r.text("CODPAIS"), country, emb = r.text("CODEMB"), office;
        VE_PAIS(r.env, 1, code, country, &emb, &office);
        r.d.reg.CODPAIS = code;
        r.d.reg.CODEMB = emb;
        r.locals["PAIS_NOME"] = Value(country);
        r.locals["EMBAIXADA"] = Value(office);
        return true;
    };
    FormField country{"CODPAIS", 12, 55, ""};
    country.when = [](FormRun& r) { return abroad(r.d); };
    country.valid = country_check;
    fl.push_back(country);
    FormField embassy{"CODEMB", 13, 21, ""};
    embassy.when = [](FormRun& r) { return abroad(r.d); };
    embassy.valid = country_check;
    fl.push_back(embassy);
    fl.push_back({"DDDTEL", 14, 5, "@R ##99"});
    fl.push_back({"TELEFO", 14, 21, "@R #9999-9999"});
    FormField send{"cEnvia", 14, 48, "@!"};
    send.valid = [send_mobile](FormRun& r, Get&) {
        // MOSOUNAO: the mobile number is sent (and shown) or not.
        if (!SNAO(r.op(), r.text("cEnvia"))) return false;
        const bool yes = r.flag("cEnvia") == 'S';
        r.d.sum.NOVREG = yes;
        if (yes != send_mobile) r.request_rebuild();
        return true;
    };
    fl.push_back(send);
    if (send_mobile) {
        fl.push_back({"DDDFAX", 14, 60, "@R 99"});
        fl.push_back({"TELCELU", 14, 63, "@R #9999-9999"});
    }
    FormField email{"EMAIL", 15, 8, "@S40"};
    email.when = [](FormRun& r) { return !final_estate(r.d); };
    fl.push_back(email);
    FormField nit{"NIT_TIT", 15, 59, "@r 999.99999.99-9"};
    nit.valid = [](FormRun& r, Get&) { return VAL_NIT(r.op(), r.text("NIT_TIT")); };
    fl.push_back(nit);
    // Occupation.
    FormField nature{"CODAT", 16, 19, "99"};
    nature.valid = [](FormRun& r, Get&) { return NAT_OCU(r, false); };
    fl.push_back(nature);
    FormField nature_text{"DESCRAT", 16, 22, "@KS55"};
    nature_text.when = [](FormRun& r) { return trim(r.d.reg.CODAT).empty(); };
    nature_text.valid = [](FormRun& r, Get&) { return trim(r.d.reg.DESCRAT).empty() || NAT_OCU(r, true); };
    fl.push_back(nature_text);
    const auto has_occupation = [](FormRun& r) { return !final_estate(r.d) && trim(r.d.reg.CODAT) != "81"; };
    FormField occupation{"CDPRO", 17, 20, "999"};
    occupation.when = has_occupation;
    occupation.valid = [](FormRun& r, Get&) { return VERPROF(r, false); };
    fl.push_back(occupation);
    FormField occupation_text{"OCUPACAO", 17, 24, "@KS53"};
    occupation_text.when = [has_occupation](FormRun& r) { return has_occupation(r) && trim(r.d.reg.CDPRO).empty(); };
    occupation_text.valid = [](FormRun& r, Get&) { return trim(r.d.reg.OCUPACAO).empty() || VERPROF(r, true); };
    fl.push_back(occupation_text);
    FormField registration{"REGPROF", 18, 23, "@!"};
    registration.when = [](FormRun& r) { return professional_registration(r.d); };
    fl.push_back(registration);
    return f;
}

int run_identification(ScreenEnv& env) {
    Declaration& d = env.d;
    auto& r = d.reg;
    form_hint(env.ui, "Tab=Pagamentos efetuados");
    if (answer_letter(r.EBRASIL) != 'S' && answer_letter(r.EXTERIOR) != 'S') {
        r.EBRASIL = "S";
        r.EXTERIOR = "N";
    }
    if (r.DENTREGA.empty() && trim(r.RECIBOATU).empty()) env.services.busca_rec(env);
    FormRun f(env, identification_form(d.sum.NOVREG, trim(r.BANCO) == "104"));
    f.builder = build_identification;
    f.locals["NOMEBANCO"] = Value(bank_name(env, r.BANCO));
    if (abroad(d)) {
        std::string code = trim(r.CODPAIS), country, emb = trim(r.CODEMB), office;
        if (!code.empty()) {
            find_reference(env, 60, [&](const store::Table& t) { return trim(t.get("CODPAIS").text()) == code; },
                           [&](const store::Table& t) { country = trim(t.get("NOMPAIS").text()); });
            f.locals["PAIS_NOME"] = Value(country);
        }
        (void)emb;
        (void)office;
    }
    f.open(6);
    birthday_note(f, r.NASCIMENTO);
    const int key = form_loop(f, [](FormRun& run, const FormRead&) {
        // Enter on the last field: the first pass of a new client goes on to the income.
        return !screen_env(run).PVEZ;
    });
    if (key == keys::kEsc && d.has_rural() && trim(env.CATVATUAL).empty()) env.CATVATUAL = "S";
    return key;
}

}  // namespace tarvo

namespace tarvo {

// The accountant of the digital rural cash book (command 108), on the rural result record.
FormDef accountant_form() {
    FormDef f;
    f.id = "accountant";
    f.window = 4;
    f.title = "Contador";
    f.top = 8;
    f.left = 2;
    f.bottom = 15;
    f.right = 77;
    f.frame = 2;
    f.texts = {{0, 1, "Nome:"}, {1, 1, "CPF/CNPJ:"}, {2, 1, "Telefone:"}, {3, 1, "CRC:"}, {4, 1, "E-mail:"}};
    f.fields.push_back({"NOME_CONT", 0, 12, "@S50"});
    FormField document{"CPFCNPJ_CO", 1, 12, "@S18"};
    document.valid = [](FormRun& r, Get&) {
        std::string text = r.text("CPFCNPJ_CO");
        if (!CPFCGC1(r.op(), text, true)) return false;
        r.set("CPFCNPJ_CO", Value(text));
        return true;
    };
    f.fields.push_back(document);
    f.fields.push_back({"FONE_CONT", 2, 12, "@R (99)!9999-9999"});
    f.fields.push_back({"CRC_CONT", 3, 12, "@S15"});
    f.fields.push_back({"EMAIL_CONT", 4, 12, "@S60"});
    return f;
}

int run_accountant(ScreenEnv& env) {
    FormRun f(env, accountant_form());
    f.screen_keys = false;
    f.open();
    const FormRead r = f.read();
    f.close();
    return r.key;
}

}  // namespace tarvo
