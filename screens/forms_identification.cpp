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
#include "entry/lookups.h"
#include "entry/field_rules.h"
#include "entry/form_layout.h"
#include "screens/banks.h"
#include "screens/forms.h"
#include "core/ids.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/instalments.h"
#include "tax/rural.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

bool final_estate(const Declaration& d) { return answer_letter(d.sum.DecFinal) == 'S'; }
bool abroad(const Declaration& d) { return answer_letter(d.reg.EXTERIOR) == 'S'; }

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
    const std::string code = f.text("BANCO");
    if (code.empty()) return true;
    const bool debit = to_cents(d.sum.I13_36) > 0 && answer_letter(d.reg.DEBITAUT) == 'S';
    const std::string flag_field = debit ? "DEBAUTO" : "DEPOSITO";
    bool any_marked = false;
    find_reference(f.env, 55, [&](const store::Table& t) { return answer_letter(t.get(flag_field).text()) == 'S'; },
                   [&](const store::Table&) { any_marked = true; });
    const auto allowed = [any_marked, flag_field](const store::Table& t) {
        return !any_marked || answer_letter(t.get(flag_field).text()) == 'S';
    };
    BankRow bank;
    if (!QUALBAN(f.env, code, bank, allowed,
                 cp(debit ? "Atenção! Para débito automático somente  os bancos" : "Atenção! Para depósito em conta somente  os bancos") +
                     cp("\nna lista apresentada a seguir estão autorizados."),
                 cp("Bancos para débito automático")))
        return false;
    f.set("BANCO", Value(bank.number));
    f.locals["NOMEBANCO"] = Value(bank.name);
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
    // Short keys mark the narrow values: r TEMRURAL, a ATV_BRASIL, e RUX_EXTER, o NOMEAG,
    // m the rectifying mark, R RETIFICA, d DEBITAUT, k TIPOCONTA, i E_INVALIDO, B EBRASIL,
    // X EXTERIOR, N NOVOEND, U UF, c cEnvia, D DDDFAX, n CODAT.
    std::string layout = R"(
CPF: @CPF..........   Atividade rural: @r Brasil: @a Exterior: @e Oper: @o....
Nome: @NOMECONTR...........................................
Nascimento: @NASC..... @idade.............  Título eleitor: @TITULO.......
CPF do cônjuge: @CPFCONJU.....  Retificadora@m@R@NR   Entrega: @DENTREGA.
Recibo retificado: @NRORECIBO...  Último recibo de 2021: @RECIBOATU...
Recibo de 2020: @RECIBOANT...     Débito automático: @d Tipo conta: @k
Banco: @BC @NOMEBANCO....................  Agência: @AG....
)";
    // The account, one cell narrower in the Caixa's mask.
    layout += caixa ? "Conta: @CONTACO.......    Portador de moléstia grave: @i\n"
                    : "Conta: @CONTACO........   Portador de moléstia grave: @i\n";
    layout += R"(Endereço no Brasil: @B no Exterior: @X Procurador: @PROCBRASIL... Novo end: @N
CEP: @CEP.....  Tipo logradouro: @TIPOEND...  Número: @NUM..
Logradouro: @ENDERECO............................  Compl.: @COMPLEM..........
Bairro: @BAIRRO.............  UF: @U Munic.: @MUNICIPIO................ @CM.
Cidade exterior: @CIDEX........................  País: @CP @PAIS_NOME.........
Embaixada/Consulado: @CE @EMBAIXADA..........................................
)";
    // The mobile number, or its place hidden when it is not sent.
    layout += send_mobile ? "DDD: @DDD  Telefone: @TELEFO...  Envia celular: @c Celular: @D @TELCELU..\n"
                          : "DDD: @DDD  Telefone: @TELEFO...  Envia celular: @c Celular: {2}**{} {2}*****-****\n";
    layout += R"(E-mail: @EMAIL..................................  NIT/PIS: @NIT_TIT......
Natureza ocupação: @n @DESCRAT...............................................
Ocupação principal: @PR @OCUPACAO............................................
Registro profissional: @REGPROF.........
)";

    const auto not_final = [](FormRun& r) { return !final_estate(r.d); };
    const auto in_brazil = [](FormRun& r) { return !abroad(r.d); };
    const auto is_abroad = [](FormRun& r) { return abroad(r.d); };
    const auto has_occupation = [](FormRun& r) { return !final_estate(r.d) && trim(r.d.reg.CODAT) != "81"; };

    // Turning the activity on prepares its records; turning it off is refused while rural
    // figures are left, and otherwise deletes every rural row (VEJARUR). The typed letter
    // is already in the variable: the activity is taken as on while the rule decides.
    using Flag = std::string store::Imp09Record::*;
    const auto rural_switch = [](const char* field, Flag flag) {
        return [field, flag](FormRun& r, Get& g) {
            if (!VE_LETRSN(r.op(), r.text(field))) return false;
            if (!g.changed()) return true;
            const std::string typed = r.text(field);
            if (answer_letter(typed) != 'S') r.d.reg.*flag = "S";
            return tax::VEJARUR(r.d, field, typed);
        };
    };
    FormField rural = with_valid(entry_field("TEMRURAL", "!"), rural_switch("TEMRURAL", &store::Imp09Record::TEMRURAL));
    FormField rux = with_when(with_valid(entry_field("RUX_EXTER", "!"), rural_switch("RUX_EXTER", &store::Imp09Record::RUX_EXTER)),
                              [](FormRun& r) { return r.d.has_rural(); });
    FormField birth = with_valid(entry_field("NASCIMENTO", "@d"), [](FormRun& r, Get&) {
        birthday_note(r, r.d.reg.NASCIMENTO);
        return true;
    });
    FormField debit = with_when(with_valid(entry_field("DEBITAUT", "!"),
                                 [](FormRun& r, Get&) {
                                     if (!SNAO(r.op(), r.text("DEBITAUT"))) return false;
                                     tax::VEJA_UMA_QUOTA(r.d, r.text("DEBITAUT"));
                                     return true;
                                 }),
                           [](FormRun& r) { return r.d.sum.QTD_QUOTA > 0; });
    FormField kind = with_when(with_valid(entry_field("TIPOCONTA", "@Z 9"),
                                [](FormRun& r, Get&) {
                                    const int k = int(r.number("TIPOCONTA"));
                                    if (k >= 1 && k <= 3) return true;
                                    const int picked = pick_text(r.env, "Tipo de conta", {"1- Conta corrente", cp("2- Conta Poupança"), "3 - Conta pagamento"});
                                    if (picked >= 0) r.set("TIPOCONTA", Value(double(picked + 1)));
                                    return true;
                                }),
                          [](FormRun& r) { return int(r.d.sum.QTD_QUOTA) == 0; });
    FormField bank = with_valid(entry_field("BANCO", "@r ###"), [](FormRun& r, Get&) {
        const bool was_caixa = r.def.id.find("-104") != std::string::npos;
        if (!QUALBAN(r)) return false;
        if ((r.text("BANCO") == "104") != was_caixa) r.request_rebuild();
        return true;
    });
    FormField account = entry_field("CONTACO", caixa ? "@r !!!--!!!!!!!!-!" : "@r !!!!!!!!!!!!!-!!");
    if (caixa)
        account.valid = [](FormRun& r, Get&) {
            VE_CONTACC(r.op());
            return true;
        };
    FormField cep = with_when(with_valid(entry_field("CEP", "@r 99999-999"),
                               [](FormRun& r, Get&) {
                                   if (!r.text("CEP").empty()) screen_env(r).services.busca_cep(screen_env(r), r.text("CEP"));
                                   return true;
                               }),
                         in_brazil);
    FormField street_type = with_when(with_valid(entry_field("TIPOEND"),
                                       [](FormRun& r, Get&) {
                                           std::string type = r.text("TIPOEND");
                                           VELOGRA(r.env, type);
                                           r.set("TIPOEND", Value(type));
                                           return true;
                                       }),
                                 in_brazil);
    FormField city = with_when(with_valid(entry_field("MUNICIPIO", "@S26"),
                                [](FormRun& r, Get&) {
                                    // VEESTADO(1): the taxpayer's municipality and its code.
                                    std::string state = r.text("UF"), name = r.text("MUNICIPIO"), code = r.text("CODMUNI");
                                    if (name.empty()) return true;
                                    if (!VEESTADO(r.env, state, name, code)) return false;
                                    r.d.reg.UF = state;
                                    r.d.reg.MUNICIPIO = name;
                                    r.d.reg.CODMUNI = code;
                                    return true;
                                }),
                          in_brazil);
    const auto country_check = [](FormRun& r, Get&) {
        std::string code = r.text("CODPAIS"), country, emb = r.text("CODEMB"), office;
        VE_PAIS(r.env, 1, code, country, &emb, &office);
        r.d.reg.CODPAIS = code;
        r.d.reg.CODEMB = emb;
        r.locals["PAIS_NOME"] = Value(country);
        r.locals["EMBAIXADA"] = Value(office);
        return true;
    };
    FormField send = with_valid(entry_field("cEnvia", "@!"), [send_mobile](FormRun& r, Get&) {
        // MOSOUNAO: the mobile number is sent (and shown) or not.
        if (!SNAO(r.op(), r.text("cEnvia"))) return false;
        const bool yes = r.flag("cEnvia") == 'S';
        r.d.sum.NOVREG = yes;
        if (yes != send_mobile) r.request_rebuild();
        return true;
    });

    std::vector<LayoutItem> items = {
        {"CPF", painted("CPF", "@R 999.999.999-99")},
        {"a", painted("ATV_BRASIL", "", 1)},
        {"o", painted("NOMEAG", "@S6", 6)},
        {"idade", painted("idade", "", 19, [](FormRun& r) { return Value(age_text(r.d.reg.NASCIMENTO)); })},
        {"m", painted("marca", "", 1,
                      [](FormRun& r) {
                          const int n = int(r.d.reg.NRETIF);
                          return Value(std::string(n == 0 ? "?" : n == 1 ? " " : "s"));
                      })},
        {"NR", painted("NRETIF", "@Z 999", 3)},
        {"NOMEBANCO", painted("NOMEBANCO", "@S30", 30)},
        {"CM", painted("CODMUNI", "", 4)},
        {"PAIS_NOME", painted("PAIS_NOME", "@S19", 19)},
        {"EMBAIXADA", painted("EMBAIXADA", "@S52", 52)},
        {"r", rural},
        {"e", rux},
        {"NOMECONTR", entry_field("NOMECONTR")},
        {"NASC", birth},
        {"TITULO", with_when(entry_field("TITULO", "@r 99999999999-99"), not_final)},
        {"CPFCONJU", with_valid(entry_field("CPFCONJU", "@r 999.999.999-99"), field_check("VAL_CPF"))},
        {"R", with_valid(entry_field("RETIFICA", "!"), [](FormRun& r, Get&) { return VE_RETIF(r); })},
        {"DENTREGA", entry_field("DENTREGA", "@d")},
        {"NRORECIBO", with_when(with_valid(entry_field("NRORECIBO", "@r 9999999999-99"), field_check("VENROREC")),
                           [](FormRun& r) { return answer_letter(r.d.reg.RETIFICA) == 'S'; })},
        {"RECIBOATU", with_valid(entry_field("RECIBOATU", "@r 9999999999-99"), field_check("VENROREC"))},
        {"RECIBOANT", with_valid(entry_field("RECIBOANT", "@r 9999999999-99"), field_check("VENROREC"))},
        {"d", debit},
        {"k", kind},
        {"BC", bank},
        {"AG", entry_field("AGENCIA", "@r !!!!!-!")},
        {"CONTACO", account},
        {"i", with_valid(entry_field("E_INVALIDO", "!"), field_check("VE_LETRSN"))},
        {"B", with_valid(entry_field("EBRASIL", "!"), [](FormRun& r, Get&) { return CECK_EXTERIOR(r, "EBRASIL"); })},
        {"X", with_valid(entry_field("EXTERIOR", "!"), [](FormRun& r, Get&) { return CECK_EXTERIOR(r, "EXTERIOR"); })},
        {"PROCBRASIL", with_when(with_valid(entry_field("PROCBRASIL", "@r 999.999.999-99"), field_check("VAL_CPF_OBRIG")), is_abroad)},
        {"N", with_valid(entry_field("NOVOEND", "!"), field_check("VE_LETRSN"))},
        {"CEP", cep},
        {"TIPOEND", street_type},
        {"NUM", entry_field("NUMERO")},
        {"ENDERECO", entry_field("ENDERECO")},
        {"COMPLEM", entry_field("COMPLEM", "@S18")},
        {"BAIRRO", entry_field("BAIRRO")},
        {"U", with_when(with_valid(entry_field("UF", "@!"), field_check("VESIGLA")), in_brazil)},
        {"MUNICIPIO", city},
        {"CIDEX", with_when(entry_field("MUNICIPIO", "@S30"), is_abroad)},
        {"CP", with_when(with_valid(entry_field("CODPAIS"), country_check), is_abroad)},
        {"CE", with_when(with_valid(entry_field("CODEMB"), country_check), is_abroad)},
        {"DDD", entry_field("DDDTEL", "@R ##99")},
        {"TELEFO", entry_field("TELEFO", "@R #9999-9999")},
        {"c", send},
    };
    if (send_mobile) {
        items.push_back({"D", entry_field("DDDFAX", "@R 99")});
        items.push_back({"TELCELU", entry_field("TELCELU", "@R #9999-9999")});
    }
    items.push_back({"EMAIL", with_when(entry_field("EMAIL", "@S40"), not_final)});
    items.push_back({"NIT_TIT", with_valid(entry_field("NIT_TIT", "@r 999.99999.99-9"), field_check("VAL_NIT"))});
    items.push_back({"n", with_valid(entry_field("CODAT", "99"), [](FormRun& r, Get&) { return NAT_OCU(r, false); })});
    items.push_back({"DESCRAT", with_when(with_valid(entry_field("DESCRAT", "@KS55"),
                                           [](FormRun& r, Get&) { return trim(r.d.reg.DESCRAT).empty() || NAT_OCU(r, true); }),
                                     [](FormRun& r) { return trim(r.d.reg.CODAT).empty(); })});
    items.push_back({"PR", with_when(with_valid(entry_field("CDPRO", "999"), [](FormRun& r, Get&) { return VERPROF(r, false); }),
                                has_occupation)});
    items.push_back({"OCUPACAO", with_when(with_valid(entry_field("OCUPACAO", "@KS53"),
                                            [](FormRun& r, Get&) { return trim(r.d.reg.OCUPACAO).empty() || VERPROF(r, true); }),
                                      [has_occupation](FormRun& r) { return has_occupation(r) && trim(r.d.reg.CDPRO).empty(); })});
    items.push_back({"REGPROF", with_when(entry_field("REGPROF", "@!"), [](FormRun& r) { return professional_registration(r.d); })});
    apply_layout(f, layout, items);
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
    apply_layout(f, R"(
 Nome:      @NOME_CONT........................................
 CPF/CNPJ:  @CPFCNPJ_CO.......
 Telefone:  @FONE_CONT....
 CRC:       @CRC_CONT......
 E-mail:    @EMAIL_CONT.................................................
)",
                 {{"NOME_CONT", entry_field("NOME_CONT", "@S50")},
                  {"CPFCNPJ_CO", with_valid(entry_field("CPFCNPJ_CO", "@S18"), field_check("CPFCGC1"))},
                  {"FONE_CONT", entry_field("FONE_CONT", "@R (99)!9999-9999")},
                  {"CRC_CONT", entry_field("CRC_CONT", "@S15")},
                  {"EMAIL_CONT", entry_field("EMAIL_CONT", "@S60")}});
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
