// Screen 5, sub-options 56, 57 and 58: the spouse's values, the final estate declaration and
// the definitive departure.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/field_rules.h"
#include "entry/form_layout.h"
#include "screens/forms.h"
#include "core/ids.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "model/declaration.h"
#include "store/file.h"
#include "store/table.h"
#include "tax/annual.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

bool filled(std::string_view s) { return !trim(s).empty(); }

// ---------------------------------------------------------------- spouse

void clear_spouse_values(Declaration& d) {
    auto& r = d.reg;
    r.I13_1C = r.I13_2C = r.I13_3C = r.I13_4C = r.I13_5C = 0;
    r.I9_2 = r.I9_3 = 0;
    d.sum.I13_43 = 0;
}

// SOMA_CONJ: the spouse's result, and the balance when the values were typed.
void SOMA_CONJ(Declaration& d) {
    auto& r = d.reg;
    r.I9_2 = ROUND(r.I13_1C + r.I13_2C + r.I13_3C + r.I13_5C - r.I13_4C, 2);
    r.I9_3 = r.I9_2;
    d.sum.I13_43 = r.I9_2;
}

// The client register of a data folder, opened on its own (shared), with its index files:
// a record changed through it keeps them describing the register.
bool open_register(store::Table& t, const std::string& folder, const store::Access& access) {
    const std::string base = store::join_path(folder, store::declaration_file(9));
    const std::string path = store::find_file(store::Table::table_path(base));
    if (path.empty() || t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return false;
    for (const store::IndexFile& ix : access.indexes_of(*store::find_table(9), store::Role::Table, base))
        if (const std::string cdx = store::find_file(ix.file + ".CDX"); !cdx.empty()) (void)t.attach_index(cdx, ix.key);
    return true;
}

bool seek_cpf(store::Table& t, const std::string& cpf) {
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && trim(t.get("CPF").text()) == cpf) return true;
    return false;
}

// INFO_CONJU / TRAZVALCONJ: the spouse's values from the spouse's own declaration in this
// installation. False (the "Busca" answer refused) when the CPF is in no data folder.
bool INFO_CONJU(FormRun& f) {
    Declaration& d = f.d;
    Operator& op = f.op();
    const std::string cpf = trim(d.reg.CPFCONJU);
    std::vector<std::string> folders;
    if (filled(d.reg.DIRCONJU)) folders.push_back(trim(d.reg.DIRCONJU));
    folders.push_back(d.access.settings.data_folder);
    for (const std::string& x : screen_env(f).services.folders()) folders.push_back(x);
    store::Table t;
    std::string found_in;
    for (const std::string& folder : folders) {
        if (t.is_open()) t.close();
        if (open_register(t, folder, d.access) && seek_cpf(t, cpf)) {
            found_in = folder;
            break;
        }
    }
    if (found_in.empty()) {
        op.error(cp("ATENÇÃO!CPF do conjuge não foi localizado nenhuma pasta."));
        return false;
    }
    d.reg.DIRCONJU = found_in == d.access.settings.data_folder ? std::string() : found_in;
    if (answer_letter(t.get("I9_4").text()) == 'S') {
        const char answer = op.ask_yes_no(
            cp("A declaração do cônjuge também está marcada para buscar os valores desta.\n"
               "Somente a declaração que contém os bens em comum do casal\n"
               "pode ser marcada para buscar os valores da outra.\n"
               "Deseja que o programa retire a marca da outra declaração?"),
            'N');
        if (answer == 'S') {
            if (t.lock_record()) {
                t.put("I9_4", Value(std::string("N")));
                for (const char* n : {"I13_1C", "I13_2C", "I13_3C", "I13_4C", "I13_5C", "I9_2", "I9_3"}) t.put(n, Value(0.0));
                t.unlock();
                t.commit();
            }
        } else {
            d.reg.I9_4 = "N";
            clear_spouse_values(d);
            return true;
        }
    }
    if (!filled(t.get("USAPADRAO").text())) {
        op.message(cp("A declaração do conjuge não foi feita ou ainda \nnão foi definido o tipo do formulário. Verique!"));
        clear_spouse_values(d);
        return true;
    }
    auto& r = d.reg;
    r.I13_4C = t.get("I13_35").number();
    r.I13_1C = t.get("I13_20").number();
    r.I13_2C = t.get("I13_44").number();
    r.I13_3C = t.get("I13_45").number();
    r.I13_5C = t.get("EXGSUSP").number();
    const double balance = t.get("SALDO").number();
    r.CONJPAD = trim(t.get("USAPADRAO").text());
    SOMA_CONJ(d);
    r.I9_3 = balance;
    r.I9_6 = "S";
    return true;
}

// ---------------------------------------------------------------- estate

EstateCase estate_case(const Declaration& d) {
    EstateCase c;
    c.final = answer_letter(d.sum.DecFinal) == 'S';
    c.sobre = answer_letter(d.sum.Indsobre) == 'S' ? 'S' : 'N';
    c.pes = answer_letter(d.sum.IndPeS) == 'S' ? 'S' : 'N';
    c.sfim = answer_letter(d.sum.IndSfim) == 'S' ? 'S' : 'N';
    c.judi = answer_letter(d.sum.DecJudi) == 'N' ? 'N' : 'S';
    c.judi2 = answer_letter(d.sum.DecJudi2) == 'N' ? 'N' : 'S';
    return c;
}

bool same_case(const EstateCase& a, const EstateCase& b) {
    return a.final == b.final && a.sobre == b.sobre && a.pes == b.pes && a.sfim == b.sfim && a.judi == b.judi &&
           a.judi2 == b.judi2;
}

// Which parts of the estate form a case asks.
struct EstateParts {
    bool admin1 = false, admin2 = false, partner = false, judi = false, judi2 = false, block1 = false, block2 = false;
};

EstateParts estate_parts(const EstateCase& c) {
    EstateParts p;
    if (!c.final) {
        (c.sobre == 'S' ? p.admin2 : p.admin1) = true;
        return p;
    }
    if (c.sobre == 'N') {
        p.admin1 = p.partner = p.judi = p.block1 = true;
    } else if (c.pes == 'N' && c.sfim == 'S') {
        p.admin2 = p.partner = p.judi2 = p.block2 = true;
    } else if (c.pes == 'N') {
        p.admin2 = true;
    } else if (c.sfim == 'N') {
        p.admin1 = p.admin2 = p.partner = p.judi = p.block1 = true;
    } else {
        p.admin1 = p.admin2 = p.partner = p.judi = p.judi2 = p.block1 = p.block2 = true;
    }
    return p;
}

// Clears every estate and departure field (a final declaration cancelled).
void clear_estate(Declaration& d) {
    auto& s = d.sum;
    s.DecFinal = "N";
    s.AnoObito = 0;
    s.Indsobre = s.IndPeS = s.IndSfim = "";
    s.CpfInvent = s.NomInvent = s.EndInvent = s.nroProces = s.VaraCivil = s.Comarca = s.UFProces = "";
    s.CpfInvent2 = s.NomInvent2 = s.EndInvent2 = s.nroProces2 = s.VaraCivil2 = s.Comarca2 = s.UFProces2 = "";
    s.DataParti = s.Datadecis = s.DataParti2 = s.Datadecis2 = s.DataLavra = s.DataLavra2 = s.DataSaida = Date();
    s.DecJudi = s.DecJudi2 = "";
    s.NomeCarto = s.CnpjCarto = s.MuniCarto = s.NomeCarto2 = s.CnpjCarto2 = s.MuniCarto2 = "";
    s.Livrcarto = s.FolhCarto = s.Livrcarto2 = s.FolhCarto2 = 0;
    s.Morte2 = s.InvConj = s.Meeiro = "";
    s.DecSaida = "N";
}

// A change of the kind of partition: what a final estate declaration cannot have goes.
void partition_kind_changed(Declaration& d) {
    d.reg.CDPRO.clear();
    d.reg.OCUPACAO.clear();
    d.reg.EMAIL.clear();
    d.reg.TITULO.clear();
    d.reg.USAPADRAO = "N";
    d.sum.DecSaida = "N";
    d.sum.DataSaida = Date();
    d.set("QTD_QUOTA", Value(1.0));
}

// The answer checks of the estate form (VESEFINAL): the text after the reminder.
const char* kEstateAnswer[] = {"",
                               "se é uma declaração final.",
                               "se foi judicial.",
                               "se houve sobrepartilha.",
                               "se a sobrepartilha foi judicial.",
                               "se encerrou a sobrepartilha.",
                               "se a partilha e a sobrepartilha foram no mesmo ano."};

// A date of the partition (second set: of the sobrepartilha) in the base year, and the
// decision's date not before the partition's.
bool VAL_DATDEC(FormRun& f, int check) {
    const bool second = check >= 3;
    const bool deed = check == 2 || check == 4;
    const char* name = deed ? (second ? "DataLavra2" : "DataLavra") : (second ? "Datadecis2" : "Datadecis");
    const Date date = f.get(name).date();
    if (date.empty()) return true;
    const std::string what = second ? "sobrepartilha" : "partilha";
    if (!deed) {
        const Date partition = f.get(second ? "DataParti2" : "DataParti").date();
        if (!partition.empty() && date < partition) {
            f.op().error(cp("A data da decisão em julgado deve\nser superior a data da ") + what + ".");
            return false;
        }
        if (date.year() != 2020) {
            f.op().error(cp("A data da decisão em julgado deve\nser no ano da declaração 20") + "20");
            return false;
        }
        return true;
    }
    if (date.year() != 2020) {
        f.op().error(cp("A data da lavratura da ") + what + cp(" deve\nser no ano da declaração 20") + "20");
        return false;
    }
    return true;
}

FormDef build_estate(FormRun& f) { return estate_form(estate_case(f.d)); }

}  // namespace

// ---------------------------------------------------------------- descriptions

FormDef spouse_form() {
    FormDef f;
    f.id = "spouse";
    f.title = cp("INFORMAÇÕES DO CONJUGE (Alt F3)");
    f.top = 4;
    f.left = 9;
    f.bottom = 19;
    f.right = 70;
    FormField cpf = entry_field("CPFCONJU", "@r 999.999.999-99");
    cpf.valid = [](FormRun& r, Get&) {
        // CPF_CONJU.
        if (!VAL_CPF(r.op(), r.text("CPFCONJU"), false)) return false;
        if (!filled(r.d.reg.CPFCONJU)) {
            r.d.reg.I9_4 = "N";
            clear_spouse_values(r.d);
        }
        return true;
    };
    const auto has_cpf = [](FormRun& r) { return filled(r.d.reg.CPFCONJU); };
    FormField busca = entry_field("I9_4", "@!");
    busca.when = has_cpf;
    busca.valid = [](FormRun& r, Get&) {
        const char c = r.flag("I9_4");
        if (c != 'S' && c != 'N') {
            r.op().error(cp("Digite (S)im ou N)ão caso deseje transportar automáticamente os\nvalores da declaração do cônjuge."));
            return false;
        }
        if (c == 'N') return true;
        r.d.reg.I9_5 = "N";
        if (!INFO_CONJU(r)) return false;
        if (r.flag("I9_4") == 'S') r.d.reg.I9_6 = "S";
        return true;
    };
    FormField manual = entry_field("I9_5", "@!");
    manual.when = [has_cpf](FormRun& r) { return has_cpf(r) && answer_letter(r.d.reg.I9_4) != 'S'; };
    manual.valid = [](FormRun& r, Get&) {
        // PRENC_MANU.
        if (!SNAO(r.op(), r.text("I9_5"))) return false;
        if (r.flag("I9_5") == 'S') {
            r.op().message(cp("Atenção! Somente deve-se lançar valores aqui se essa    \n"
                              "declaração for a que contiver os bens em comuns do casal.\n"
                              "Isso feito errado é motivo para glosar uma declaração!   "));
            r.d.reg.CONJPAD = "S";
            r.d.reg.I9_6 = "S";
        } else {
            clear_spouse_values(r.d);
        }
        return true;
    };
    FormField delivered = entry_field("I9_6", "@!");
    delivered.when = [has_cpf](FormRun& r) {
        return has_cpf(r) && answer_letter(r.d.reg.I9_4) != 'S' && answer_letter(r.d.reg.I9_5) != 'S';
    };
    delivered.valid = field_check("SNAO");
    // The spouse's values, typed when they are not brought from the spouse's declaration.
    const auto value = [](const char* name) {
        return with_after(with_when(entry_field(name, kMoney), [](FormRun& r) { return answer_letter(r.d.reg.I9_5) == 'S'; }),
                          [](FormRun& r) { SOMA_CONJ(r.d); });
    };
    // I9_4 (b) brings the values from the spouse's declaration, I9_5 (m) has them typed,
    // I9_6 (e) the spouse delivered a declaration.
    apply_layout(f, R"(
 CPF do cônjuge: @CPFCONJU.....
 Busca os valores na declaração do cônjuge: @b
 Informa os valores manualmente:            @m
 O cônjuge entregou declaração 2021         @e

 +Base de cálculo               @I13_1C.......
 -Total de imposto pago         @I13_4C.......
 Rend.Isent e N.Trib.           @I13_2C.......
 Rend.Trib Exclusiva            @I13_3C.......
 Rend.PJ (Exig.Suspensa)        @I13_5C.......

 {3} Resultado{}                     @I9_2..........
 Saldo da declaração do cônjuge @I9_3..........
)",
                 {{"CPFCONJU", cpf},
                  {"b", busca},
                  {"m", manual},
                  {"e", delivered},
                  {"I13_1C", value("I13_1C")},
                  {"I13_4C", value("I13_4C")},
                  {"I13_2C", value("I13_2C")},
                  {"I13_3C", value("I13_3C")},
                  {"I13_5C", value("I13_5C")},
                  {"I9_2", painted("I9_2", "@Ez -999,999,999.99", 0, {}, 3)},
                  {"I9_3", painted("I9_3", "@Ez -999,999,999.99")}});
    return f;
}

FormDef estate_form(const EstateCase& c) {
    FormDef f = screen_form(std::string("estate-") + (c.final ? "F" : "-") + c.sobre + c.pes + c.sfim + c.judi + c.judi2,
                            cp("Declaração de Espólio"));
    const EstateParts p = estate_parts(c);
    // A yes/no answer; those that shape the form rebuild it when they change.
    const auto answer = [&](const char* name, int check, bool shapes) {
        const std::string n = name;
        return with_valid(entry_field(name, "@!"), [n, check, shapes, c](FormRun& r, Get&) {
            if (!ESIMOUNAO(r.op(), r.text(n), cp(kEstateAnswer[check]))) return false;
            if (shapes && !same_case(estate_case(r.d), c)) r.request_rebuild();
            return true;
        });
    };
    FormField final_answer = answer("DecFinal", 1, true);
    const auto final_check = final_answer.valid;
    final_answer.valid = [final_check](FormRun& r, Get& g) {
        if (!final_check(r, g)) return false;
        if (trim(r.d.sum.DecJudi).empty()) r.d.sum.DecJudi = "S";
        return true;
    };
    FormField sobre = answer("Indsobre", 3, true);
    const auto sobre_check = sobre.valid;
    sobre.valid = [sobre_check](FormRun& r, Get& g) {
        if (r.flag("Indsobre") == 'N') r.d.sum.IndPeS = r.d.sum.IndSfim = "N";
        return sobre_check(r, g);
    };
    // f DecFinal, s Indsobre.
    apply_layout(f, R"(
 Declaração de encerramento? @f Ano do óbito @ANO
 Sobrepartilha? @s
)",
                 {{"f", final_answer},
                  {"ANO", with_when(entry_field("AnoObito", "@z 9999"), [](FormRun& r) { return answer_letter(r.d.sum.DecFinal) == 'S'; })},
                  {"s", sobre}});
    if (c.final && c.sobre == 'S')
        apply_layout(f, "                   No mesmo ano @p SobrePartilha final @e",
                     {{"p", answer("IndPeS", 6, true)}, {"e", answer("IndSfim", 5, true)}}, 1);
    // The administrator of the partition (or of the sobrepartilha).
    const auto admin = [&](int row, const char* heading, const char* cpf, const char* name) {
        const std::string n = cpf;
        apply_layout(f, std::string("{3}Indentificação do inventariante da ") + heading + R"(
 CPF @CPF..........  Nome @NOME...................................)",
                     {{"CPF", with_valid(entry_field(cpf, "@r 999.999.999-99"), field_check("VAL_CPF_OBRIG"))},
                      {"NOME", with_when(entry_field(name, "@S40"), [n](FormRun& r) { return filled(r.text(n)); })}},
                     row);
    };
    if (p.admin1) admin(3, "Partilha", "CpfInvent", "NomInvent");
    if (p.admin2) admin(5, "Sobrepartilha", "CpfInvent2", "NomInvent2");
    if (p.partner) {
        FormField meeiro = with_valid(entry_field("Meeiro", "@!"), [](FormRun& r, Get&) {
            // VECONJ: a partner "meeiro" needs the spouse's CPF on the identification form.
            if (!VE_LETRSN(r.op(), r.text("Meeiro"))) return false;
            if (r.flag("Meeiro") == 'S' && !filled(r.d.reg.CPFCONJU)) {
                r.op().error(cp("Não foi encontrado o CPF do(a) Meeiro(a) na tela de identificação!(F6)"));
                return false;
            }
            return true;
        });
        FormField both = with_valid(entry_field("Morte2", "@!"), [](FormRun& r, Get&) {
            // VEMORTE.
            if (!VE_LETRSN(r.op(), r.text("Morte2"))) return false;
            if (r.flag("Morte2") != 'S') r.d.sum.InvConj = "";
            return true;
        });
        FormField joint = with_when(with_valid(entry_field("InvConj", "@!"), field_check("VE_LETRSN")),
                                    [](FormRun& r) { return answer_letter(r.d.sum.Morte2) == 'S'; });
        // m Meeiro, b Morte2 (both died), j InvConj (joint inventory).
        apply_layout(f, "Cônjugue meeiro(a)? @m Morte de ambos? @b Inventário em conjunto? @j",
                     {{"m", meeiro}, {"b", both}, {"j", joint}}, 8);
    }
    // Whether the partition (or the sobrepartilha) was judicial: a change clears what a
    // final declaration cannot have.
    const auto kind = [&](const char* name, int check) {
        FormField field = answer(name, check, true);
        const auto base = field.valid;
        const std::string n = name;
        field.valid = [base, n, c](FormRun& r, Get& g) {
            if (!base(r, g)) return false;
            const char now = r.flag(n);
            const char before = n == "DecJudi" ? c.judi : c.judi2;
            if (now != before) partition_kind_changed(r.d);
            return true;
        };
        return field;
    };
    if (p.judi) apply_layout(f, " Partilha Judicial @J", {{"J", kind("DecJudi", 2)}}, 9);
    if (p.judi2) apply_layout(f, "                              Sobrepartilha Judicial @J", {{"J", kind("DecJudi2", 4)}}, 9);
    // The process of a judicial partition, or the deed's notary.
    const auto block = [&](int row, bool second, bool judicial) {
        const std::string s = second ? "2" : "";
        const std::string uf_name = "UFProces" + s;
        const auto state = with_valid(entry_field(uf_name, "@!"), [uf_name](FormRun& r, Get&) {
            return !filled(r.text(uf_name)) || VESIGLA(r.text(uf_name));
        });
        const std::string heading = second ? "{3}Sobrepartilha:\n" : "{3}Partilha:\n";
        if (judicial) {
            const int check = second ? 3 : 1;
            apply_layout(f, heading + R"( Nro. do processo judicial @PROCESSO................
 Vara Cível @VC. Comarca @COMARCA................. UF @U
 Decisão judicial @PARTILHA.  trânsito em julgado @DECISAO..)",
                         {{"PROCESSO", entry_field("nroProces" + s)},
                          {"VC", entry_field("VaraCivil" + s)},
                          {"COMARCA", entry_field("Comarca" + s)},
                          {"U", state},
                          {"PARTILHA", entry_field("DataParti" + s, "@D")},
                          {"DECISAO", with_valid(entry_field("Datadecis" + s, "@D"),
                                                 [check](FormRun& r, Get&) { return VAL_DATDEC(r, check); })}},
                         row);
        } else {
            const int check = second ? 4 : 2;
            apply_layout(f, heading + R"( Cartório @CARTORIO....................... CNPJ: @CNPJ.............
 Município @MUNICIPIO....................          UF @U
 Livro @L..... Folhas @F.....  Data da Lavratura @LAVRATURA)",
                         {{"CARTORIO", entry_field("NomeCarto" + s, "@S32")},
                          {"CNPJ", with_valid(entry_field("CnpjCarto" + s, "@r 99.999.999/9999-99"), field_check("VAL_CGC"))},
                          {"MUNICIPIO", entry_field("MuniCarto" + s)},
                          {"U", state},
                          {"L", entry_field("Livrcarto" + s, "@ 9999999")},
                          {"F", entry_field("FolhCarto" + s, "@ 9999999")},
                          {"LAVRATURA", with_valid(entry_field("DataLavra" + s, "@D"),
                                                   [check](FormRun& r, Get&) { return VAL_DATDEC(r, check); })}},
                         row);
        }
    };
    if (p.block1) block(11, false, c.judi == 'S');
    if (p.block2) block(16, true, c.judi2 == 'S');
    apply_layout(f, " Cancele uma declaração final preenchendo o CPF com zeros.", {}, 21);
    return f;
}

FormDef departure_form() {
    FormDef f = screen_form("departure", cp("Declaração de Saída"));
    FormField departure = entry_field("DecSaida", "@!");
    departure.valid = [](FormRun& r, Get&) {
        // VESESAIDA.
        const char c = r.flag("DecSaida");
        Declaration& d = r.d;
        if (c == 'S') {
            d.sum.DecFinal = "N";
            d.reg.USAPADRAO = "N";
            d.set("QTD_QUOTA", Value(1.0));
            return true;
        }
        if (c == 'N') {
            d.sum.DataSaida = Date();
            d.sum.DataParti = Date();
            return true;
        }
        return MENSSIMNAO(r.op(), cp("se é uma declaração saída."));
    };
    const auto leaving = [](FormRun& r) { return answer_letter(r.d.sum.DecSaida) == 'S'; };
    const auto when_leaving = [leaving](FormField field) { return with_when(std::move(field), leaving); };
    // ANO_CERTO: the dates in the base year, the residence not after the departure.
    const auto in_year = [](FormRun& r, Get&) {
        Declaration& d = r.d;
        for (Date x : {d.sum.DataSaida, d.sum.Datadecis})
            if (!x.empty() && x.year() != 2020) {
                r.op().error(cp("O programa destina-se apenas a saída Definitiva ocorrida em 20") + "20");
                return false;
            }
        if (!d.sum.DataSaida.empty() && !d.sum.Datadecis.empty() && d.sum.Datadecis > d.sum.DataSaida) {
            r.op().error(cp("A data de residente deve ser anterior a de saída"));
            return false;
        }
        return true;
    };
    // DecSaida (s) the departure itself.
    apply_layout(f, R"(
 Declaração de Saída definitiva do país?  @s

{3} Indentificação do Procurador  (se houver)
 CPF       @CpfInvent....
 Nome      @NomInvent..............................
 Endereco  @EndInvent....................................

 Data da caracterização de não residente   @DataSaida
 Data da caracterização de residente       @Datadecis
)",
                 {{"s", departure},
                  {"CpfInvent", when_leaving(with_valid(entry_field("CpfInvent", "@r 999.999.999-99"), field_check("VAL_CPF")))},
                  {"NomInvent", when_leaving(entry_field("NomInvent", "@S40"))},
                  {"EndInvent", when_leaving(entry_field("EndInvent", "@S46"))},
                  {"DataSaida", when_leaving(with_valid(entry_field("DataSaida", "@D"), in_year))},
                  {"Datadecis", when_leaving(with_valid(entry_field("Datadecis", "@D"), in_year))}});
    return f;
}

// ---------------------------------------------------------------- runs

int run_spouse(ScreenEnv& env) {
    FormRun f(env, spouse_form());
    f.open(5);
    const int key = form_loop(f, [](FormRun& r, const FormRead&) {
        tax::CALC(r.d, 7, 0);
        return true;
    });
    env.d.sum.I13_43 = env.d.reg.I9_2;
    tax::CALC(env.d, 7, 0);
    return key;
}

int run_estate(ScreenEnv& env) {
    Declaration& d = env.d;
    FormRun f(env, estate_form(estate_case(d)));
    f.builder = build_estate;
    f.open(5);
    const int key = form_loop(f, [](FormRun& r, const FormRead&) {
        Declaration& dd = r.d;
        const EstateCase c = estate_case(dd);
        if (c.final) {
            const auto zeros = [](const std::string& cpf) { return trim(cpf) == "00000000000"; };
            if (zeros(dd.sum.CpfInvent) || zeros(dd.sum.CpfInvent2)) {
                if (r.op().ask_yes_no(cp("Deseja cancelar como declaração final?"), 'N') == 'S') {
                    clear_estate(dd);
                    r.rebuild(estate_form(estate_case(dd)));
                }
                return true;
            }
            // The date the computation needs.
            const bool second = c.sobre == 'S' && ((c.pes == 'S' && c.sfim == 'S') || (c.pes == 'N' && c.sfim == 'S'));
            const bool judicial = second ? c.judi2 == 'S' : c.judi == 'S';
            const Date date = second ? (judicial ? dd.sum.DataParti2 : dd.sum.DataLavra2) : (judicial ? dd.sum.DataParti : dd.sum.DataLavra);
            const bool needed = !(c.sobre == 'S' && c.pes == 'N' && c.sfim == 'N');
            if (needed && date.empty())
                r.op().error(cp(judicial ? "Informe a data da decisão judicial da " : "Informe a data da lavratura da ") +
                             (second ? "sobrepartilha" : "partilha") + cp(".Sem a data o cálculo estará errado"));
        }
        tax::CALC(dd, 7, 0);
        return true;
    });
    tax::CALC(d, 7, 0);
    return key;
}

int run_departure(ScreenEnv& env) {
    FormRun f(env, departure_form());
    f.open(5);
    const int key = form_loop(f, [](FormRun& r, const FormRead&) {
        if (answer_letter(r.d.sum.DecSaida) == 'S' && r.d.sum.DataSaida.empty())
            r.op().error(cp("Informe a data de saída. Sem ela o cálculo estará errado"));
        tax::CALC(r.d, 7, 0);
        return true;
    });
    tax::CALC(env.d, 7, 0);
    return key;
}

}  // namespace tarvo
