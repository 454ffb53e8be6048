#include "screens/asset_details.h"

#include <algorithm>
#include <optional>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/field_checks.h"
#include "entry/field_rules.h"
#include "entry/form_layout.h"
#include "core/ids.h"
#include "entry/pick_list.h"
#include "model/declaration.h"
#include "screens/banks.h"
#include "entry/lookups.h"
#include "screens/postal_code.h"
#include "store/dbf.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "model/list_scan.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "store/open_table.h"

namespace tarvo {
namespace {

// The details a form edits, by the asset table's field names, and the description it shows.
const char* const kDetailFields[] = {"I7_2",    "CEPIMO",   "ENDEIMO", "NUMIMO",   "COMPIMO",  "BAIRIMO",  "UFIMO",
                                     "MUNICIMO", "CODMIMO", "REG_IPTU", "REG_NIRF", "DATA_IMO", "AREAIMO", "UNIDADE",
                                     "REGISTRO", "CARTORIO", "MATRICU", "LIVRORG",  "RENAVAM",  "REG_AVI",  "REG_BAR",
                                     "NROBANCO", "AGENCBAN", "CONTABAN", "DVBAN",    "CPF_CNPJ", "CPFDEP"};

const store::FieldDef* asset_field(std::string_view name) {
    const store::TableDef* t = store::find_table(4);
    return t ? t->field(name) : nullptr;
}

int asset_width(std::string_view name) {
    const store::FieldDef* f = asset_field(name);
    return f ? f->length : 0;
}

// A blank value of the field's type (texts blank-padded to their width).
Value blank_of(std::string_view name) {
    const store::FieldDef* f = asset_field(name);
    return f ? store::decode_field(*f, std::string(std::size_t(f->length), ' ')) : Value(std::string());
}

// The form's variables: the asset's details, and the CPF and CNPJ of a credit typed apart.
std::map<std::string, Value> detail_locals() {
    std::map<std::string, Value> locals;
    for (const char* f : kDetailFields) locals[f] = blank_of(f);
    locals["cCPF"] = Value(std::string(11, ' '));
    locals["cCNPJ"] = Value(std::string(14, ' '));
    return locals;
}

FormField text_field(const char* name, const char* picture = "") {
    FormField f = entry_field(name, picture);
    f.width = asset_width(name);
    return f;
}

// The lines of the description shown at the top of a form.
LayoutItem description_line(const char* key, int line, int width) {
    return {key, painted(key, "", width, [line, width](FormRun& r) {
                return Value(pad_right(substr(r.get("I7_2").text(), std::size_t(line * width), std::size_t(width)),
                                       std::size_t(width)));
            })};
}

FormDef details_window(std::string id, std::string title, int top, int bottom) {
    FormDef f;
    f.id = std::move(id);
    f.window = 4;
    f.title = cp(title);
    f.top = top;
    f.left = 1;
    f.bottom = bottom;
    f.right = 78;
    f.frame = 2;
    f.locals = detail_locals();
    return f;
}

constexpr int kInner = 76;

// The details forms. D1 and D2 the asset's description; short keys: NUM NUMIMO, U UFIMO, CM
// CODMIMO, M and H the unit's two boxes, R REGISTRO, NR NROBANCO, AG AGENCBAN, DV DVBAN.
constexpr const char* kPropertyInBrazil = R"(
@D1.........................................................................
@D2.........................................................................

Dados sobre o imóvel    CEP @CEP.....
Ender. @ENDEIMO......................
Nro. @NUM..Compl. @COMPIMO..........
Bairro @BAIRIMO.....................
UF @U Município: @MUNICIMO............ @CM.
NIRF @NIRF...                                               {?14}
IPTU @IPTU...............                                   {?iptu}
                                                            {?16} {?17}
Data de aquisição: @DATA.....                               {?14} {?16} {?iptu}
                                                            {?17}
Area do imóvel @AREA....M2(@{M})ou Ha(@{H})
Registrado no cartório de imóveis? @R
Nome cartório @CARTORIO..............                       {?registered}
Matricula @MATRICU...................                       {?registered}
)";

constexpr const char* kPropertyAbroad = R"(
@D1.........................................................................
@D2.........................................................................

Dados sobre o imóvel no exterior
Ender. @ENDEIMO......................
Nro. @NUM..Compl. @COMPIMO..........
Bairro @BAIRIMO.....................
Município: @MUNICIMO.....................
Area do imóvel @AREA....M2(@{M})ou Ha(@{H})
Data de aquisição: @DATA.....
)";

constexpr const char* kVehicleDetails = R"(
@D1.........................................................................

Renavam @RENAVAM...                                         {?brazil}
Data Aquisicão @DATA..... (opcional)                        {?brazil}
Registro do veiculo @REG_AVI......................          {?abroad}
)";

constexpr const char* kAircraftDetails = R"(
@D1.........................................................................

Registro de Aeronaves @REG_AVI......................
Data Aquisicão @DATA..... (opcional)
)";

constexpr const char* kBoatDetails = R"(
@D1.........................................................................

Registro de Embarcacoes @REG_BAR......................
Data Aquisicão @DATA..... (opcional)
)";

constexpr const char* kDepositDetails = R"(
@D1.........................................................................

Nro @NR CNPJ @CPF_CNPJ.........                             {?brazil}
Agencia @AG. Conta @CONTABAN....-@DV
Banco @REG_AVI......................
CPF do Dependente @CPFDEP.......
)";

constexpr const char* kFundDetails = R"(
@D1.........................................................................

CNPJ @CPF_CNPJ.........                                     {?brazil}
Banco @REG_AVI......................                        {?bank}
Nome  @REG_AVI......................                        {?named}
CPF do Dependente @CPFDEP.......

AltB - Mostra a minha Lista
)";

constexpr const char* kCreditDetails = R"(
@D1.........................................................................

Se P.F.  CPF @cCPF.........
Se P.J. CNPJ @cCNPJ............
Nome @REG_AVI......................
)";

// ---------------------------------------------------------------- the property form

// The property's address from the postal-code service, into the form's variables, each cut
// to its field.
AddressVars property_address(FormRun& f) {
    return {[&f](std::string_view name) { return f.get(name).text(); },
            [&f](std::string_view name, const std::string& value) {
                const int w = asset_width(name);
                f.set(name, Value(w > 0 ? pad_right(value, std::size_t(w)) : value));
            }};
}

CepService cep_service_of(FormRun& f) {
    if (auto* s = dynamic_cast<ScreenServices*>(&f.env.services)) return s->cep_service();
    return CepService{{}, {}, false};
}

bool VERUNI(FormRun& f) {
    const char c = f.flag("UNIDADE");
    if (c == 'S' || c == 'N') return true;
    f.op().error(cp("Informe com S (sim) se a unidade de medida do imóvel é M2\n"
                    "ou N (Não) se a unidade de medida do imóvel é Ha   "));
    return false;
}

}  // namespace

FormDef property_form(int code, bool abroad, bool registered) {
    // In Brazil the registration asked follows the code: the NIRF of rural land (14), none for
    // 16 and 17, the IPTU of the others; no acquisition date for 17.
    const std::string by_code = code == 14 || code == 16 || code == 17 ? std::to_string(code) : "iptu";
    FormDef f = details_window("property-" + (abroad ? "abroad" : by_code + (registered ? "-registered" : "")),
                               "Dados do bem", 2, 21);
    const LayoutItem unit{"M", with_valid(text_field("UNIDADE", "!"), [](FormRun& r, Get&) { return VERUNI(r); })};
    const LayoutItem other_unit{"H", painted("H", "", 1, [](FormRun& r) {
                                    const char c = r.flag("UNIDADE");
                                    return Value(std::string(1, c == 'S' ? 'N' : c == 'N' ? 'S' : ' '));
                                })};
    if (abroad) {
        // The city typed freely; the property counts as not registered.
        apply_layout(f, kPropertyAbroad,
                     {description_line("D1", 0, kInner), description_line("D2", 1, kInner),
                      {"ENDEIMO", text_field("ENDEIMO", "@s30")}, {"NUM", text_field("NUMIMO")},
                      {"COMPIMO", text_field("COMPIMO", "@s18")}, {"BAIRIMO", text_field("BAIRIMO", "@s29")},
                      {"MUNICIMO", text_field("MUNICIMO", "@s30")}, {"AREA", entry_field("AREAIMO", "@z 999,999.9")},
                      unit, other_unit, {"DATA", entry_field("DATA_IMO", "@D")}});
        return f;
    }
    FormField cep = with_valid(text_field("CEPIMO", "@r 99999-999"), [](FormRun& r, Get&) {
        const std::string typed = r.text("CEPIMO");
        if (!typed.empty()) (void)BUSCA_CEP(r.env, cep_service_of(r), typed, 2, property_address(r));
        return true;
    });
    FormField city = with_valid(text_field("MUNICIMO", "@s21"), [](FormRun& r, Get&) {
        // VEESTADO: the municipality of the state, with its code.
        std::string uf = r.text("UFIMO"), name = r.text("MUNICIMO"), code = r.text("CODMIMO");
        if (name.empty()) return true;
        if (!VEESTADO(r.env, uf, name, code)) return false;
        property_address(r).set("UFIMO", uf);
        property_address(r).set("MUNICIMO", name);
        property_address(r).set("CODMIMO", code);
        return true;
    });
    FormField registry = with_valid(text_field("REGISTRO", "!"), [registered](FormRun& r, Get&) {
        // VE_REGIS: the notary fields come and go with the answer.
        if (!ESIMOUNAO(r.op(), r.text("REGISTRO"), cp("se o imóvel está registrado em Cartório!"))) return false;
        if ((r.flag("REGISTRO") == 'S') != registered) r.request_rebuild();
        return true;
    });
    apply_layout(f, kPropertyInBrazil, {by_code, registered ? "registered" : "not_registered"},
                 {description_line("D1", 0, kInner), description_line("D2", 1, kInner), {"CEP", cep},
                  {"ENDEIMO", text_field("ENDEIMO", "@s30")}, {"NUM", text_field("NUMIMO")},
                  {"COMPIMO", text_field("COMPIMO", "@s18")}, {"BAIRIMO", text_field("BAIRIMO", "@s29")},
                  {"U", with_valid(text_field("UFIMO", "@!"), field_check("VESIGLA"))}, {"MUNICIMO", city},
                  {"CM", painted("CODMIMO", "", 4)},
                  {"NIRF", with_valid(text_field("REG_NIRF", "@S8"), field_check("VENIRF"))},
                  {"IPTU", text_field("REG_IPTU", "@S20")}, {"DATA", entry_field("DATA_IMO", "@D")},
                  {"AREA", entry_field("AREAIMO", "@z 999,999.9")}, unit, other_unit, {"R", registry},
                  {"CARTORIO", text_field("CARTORIO", "@S23")}, {"MATRICU", text_field("MATRICU", "@S27")}});
    return f;
}

namespace {

// ---------------------------------------------------------------- the other kinds

std::string digits_of(const std::string& text) {
    const std::string d = TIRA_PONTO(text);
    return d == " " ? std::string() : d;
}

// The dependant who owns the asset: empty, or one of the declaration's dependants (a CPF
// not among them opens their list).
bool dependant_cpf(FormRun& r, ListEditor& ed) {
    Value cpf(r.text("CPFDEP"));
    if (digits_of(cpf.text()).empty()) return true;  // the titular's own
    if (!VE_RELDEP(ed, cpf, 1)) return false;
    r.set("CPFDEP", Value(pad_right(digits_of(cpf.text()), 11)));
    return true;
}

bool with_dependant(FormRun& r) {
    if (answer_letter(r.d.sum.DecFinal) == 'S') return false;
    bool any = false;
    model::for_each_record(r.d, 3, [&any](store::Table& t) {
        const int code = int(t.get("CODIDEPEN").number());
        any = any || (code >= 1 && code < 98);
    });
    return any;
}

// The CNPJ of a bank or fund: punctuated and verified, not obligatory.
bool cnpj_check(FormRun& r, Get&) {
    const std::string digits = digits_of(r.text("CPF_CNPJ"));
    if (digits.empty()) return true;
    if (!VAL_CGC(r.op(), digits, false)) return false;
    r.set("CPF_CNPJ", Value(pad_right(CONTAPONTO(digits), 18)));
    return true;
}

// The CPF (11 digits) or the CNPJ (14) of a credit's debtor: offered while the number is
// empty or of its kind, verified, and kept punctuated in CPF_CNPJ.
FormField credit_document(const char* local, const char* picture, std::size_t digits) {
    return with_when(with_valid(entry_field(local, picture),
                                [local, digits](FormRun& r, Get&) {
                                    const std::string typed = digits_of(r.text(local));
                                    if (!typed.empty() &&
                                        !(digits == 11 ? VAL_CPF(r.op(), typed, false) : VAL_CGC(r.op(), typed, false)))
                                        return false;
                                    if (!typed.empty() || digits_of(r.text("CPF_CNPJ")).size() == digits)
                                        r.set("CPF_CNPJ", Value(pad_right(typed.empty() ? "" : CONTAPONTO(typed), 18)));
                                    return true;
                                }),
                     [digits](FormRun& r) {
                         const std::size_t n = digits_of(r.text("CPF_CNPJ")).size();
                         return n == 0 || n == digits;
                     });
}

}  // namespace

FormDef asset_kind_form(tax::AssetKind kind, bool abroad, int code) {
    FormDef f = details_window("asset-", "Dados do bem", 7, 18);
    const auto build = [&f](const std::string& id, const char* layout, const LayoutCases& cases,
                            const std::vector<LayoutItem>& items) {
        f.id += id;
        apply_layout(f, layout, cases, items);
    };
    const LayoutCases where = {abroad ? "abroad" : "brazil"};
    const LayoutItem description = description_line("D1", 0, kInner);
    const LayoutItem acquired{"DATA", entry_field("DATA_IMO", "@D")};
    const LayoutItem registration{"REG_AVI", text_field("REG_AVI", "@S30")};
    const LayoutItem dependant{"CPFDEP", with_when(entry_field("CPFDEP", "@R 999.999.999-99"), with_dependant)};
    const LayoutItem cnpj{"CPF_CNPJ", with_valid(text_field("CPF_CNPJ"), cnpj_check)};
    switch (kind) {
        case tax::AssetKind::Vehicle: {
            FormField renavam = with_valid(text_field("RENAVAM"), [](FormRun& r, Get&) {
                std::string typed = r.text("RENAVAM");
                if (typed.empty()) return true;
                if (!VERENAVAM(r.op(), typed)) return false;
                r.set("RENAVAM", Value(typed));
                return true;
            });
            build(abroad ? "vehicle-abroad" : "vehicle", kVehicleDetails, where,
                  {description, {"RENAVAM", renavam}, acquired, registration});
            break;
        }
        case tax::AssetKind::Aircraft: build("aircraft", kAircraftDetails, {}, {description, registration, acquired}); break;
        case tax::AssetKind::Boat:
            build("boat", kBoatDetails, {}, {description, {"REG_BAR", text_field("REG_BAR", "@S30")}, acquired});
            break;
        case tax::AssetKind::Deposit: {
            FormField bank_number = with_valid(text_field("NROBANCO", "@R 999"), [](FormRun& r, Get&) {
                const std::string number = r.text("NROBANCO");
                if (number.empty()) return true;
                if (pad_left(number, 3, '0') == "104" && r.text("CONTABAN").size() < 13) VE_CONTACC(r.op());
                BankRow bank;
                if (!QUALBAN(r.env, number, bank, {}, {}, "Bancos")) return false;
                r.set("NROBANCO", Value(bank.number));
                r.set("REG_AVI", Value(pad_right(bank.name, 30)));
                r.set("CPF_CNPJ", Value(pad_right(bank.cnpj, 18)));
                return true;
            });
            build(abroad ? "deposit-abroad" : "deposit", kDepositDetails, where,
                  {description, {"NR", bank_number}, cnpj, {"AG", text_field("AGENCBAN", "@r 9999")},
                   {"CONTABAN", text_field("CONTABAN", "@r 9999999999999")}, {"DV", text_field("DVBAN", "@r !!")},
                   registration, dependant});
            break;
        }
        case tax::AssetKind::Fund: {
            // Codes 31, 32, 39 and 51 hold a name, the others a bank's.
            const bool named = code == 31 || code == 32 || code == 39 || code == 51;
            build(std::string(abroad ? "fund-abroad" : "fund") + (named ? "-named" : ""), kFundDetails,
                  {where[0], named ? "named" : "bank"}, {description, cnpj, registration, dependant});
            break;
        }
        case tax::AssetKind::Credit:
            build("credit", kCreditDetails, {},
                  {description, {"cCPF", credit_document("cCPF", "@R 999.999.999-99", 11)},
                   {"cCNPJ", credit_document("cCNPJ", "@R 99.999.999/9999-99", 14)}, registration});
            break;
        case tax::AssetKind::Plain:
        case tax::AssetKind::Property: break;
    }
    return f;
}

std::vector<FormDef> asset_detail_forms() {
    std::vector<FormDef> all = {property_form(1, true, false)};
    for (int code : {11, 14, 16, 17})
        for (bool registered : {false, true}) all.push_back(property_form(code, false, registered));
    for (bool abroad : {false, true}) {
        all.push_back(asset_kind_form(tax::AssetKind::Vehicle, abroad, 21));
        all.push_back(asset_kind_form(tax::AssetKind::Deposit, abroad, 61));
        all.push_back(asset_kind_form(tax::AssetKind::Fund, abroad, 71));
        all.push_back(asset_kind_form(tax::AssetKind::Fund, abroad, 31));
    }
    all.push_back(asset_kind_form(tax::AssetKind::Aircraft, false, 22));
    all.push_back(asset_kind_form(tax::AssetKind::Boat, false, 23));
    all.push_back(asset_kind_form(tax::AssetKind::Credit, false, 51));
    return all;
}

namespace {

// ---------------------------------------------------------------- running the forms

// The asset's details into the form's variables.
void load_details(FormRun& f, const store::Table& asset) {
    for (const char* name : kDetailFields) {
        Value v = asset.get(name);
        if (v.is_text()) v = Value(pad_right(v.text(), std::size_t(asset_width(name))));
        f.locals[name] = v;
    }
    const std::string doc = digits_of(asset.get("CPF_CNPJ").text());
    if (doc.size() == 11) f.locals["cCPF"] = Value(doc);
    if (doc.size() == 14) f.locals["cCNPJ"] = Value(doc);
}

// Alt+B: the operator's list of institutions; the one picked fills the number and the name.
void pick_institution(ListEditor& ed, FormRun& f) {
    store::OpenTable open(ed.d.access, 77);
    store::Table* t = open.get();
    if (!t) return;
    if (t->index_count() > 1) t->set_order(2);
    PickList p;
    p.top = 5;
    p.left = 10;
    p.bottom = 19;
    p.right = 69;
    p.title = "Minha lista";
    p.columns = {browse_column("Nome", "NOME", "@S30"), browse_column("CNPJ/CPF", "CNPJ", "@S18")};
    p.start_at_top = true;
    if (!HBROWSE(ed.env.ui, ed.d.access, *t, p)) return;
    const std::string doc = trim(t->get("CNPJ").text()), digits = digits_of(doc);
    f.set("CPF_CNPJ", Value(pad_right(doc, 18)));
    f.set("REG_AVI", Value(pad_right(trim(t->get("NOME").text()), 30)));
    f.set("cCPF", Value(pad_right(digits.size() == 11 ? digits : "", 11)));
    f.set("cCNPJ", Value(pad_right(digits.size() == 14 ? digits : "", 14)));
    f.paint_values();
}

// Writes `fields` of the form and the mark into the current asset. False when its record
// could not be locked (the lock has told the operator): nothing was written.
bool store_details(ListEditor& ed, const FormRun* f, const std::vector<std::string>& fields,
                   const std::function<std::string(const store::Table&)>& mark) {
    ed.sync_table();
    store::Table* rec = ed.record();
    if (!rec) return true;  // the asset is gone: nothing to write
    if (!ed.d.access.REC_LOCK(*rec)) return false;
    if (f)
        for (const std::string& name : fields) rec->put(name, f->get(name));
    rec->put("JA_FEZ", Value(mark(*rec)));
    rec->unlock();
    return true;
}

// Reads the form again and again; Esc stores what was typed (`store`) and closes it. When the
// asset's record cannot be locked, the operator goes back to the form with every value as
// typed, to try again with Esc, or leaves it without storing. Alt+B opens the operator's list
// when `alt_b`. True when the details were stored.
bool read_and_store(ListEditor& ed, FormRun& f, bool alt_b, const std::function<bool()>& store) {
    if (alt_b) f.extra_exit_keys = {keys::kAltB};
    f.screen_keys = false;
    f.open();
    bool stored = false;
    for (;;) {
        const FormRead r = f.read();
        if (!r.escaped) {
            if (alt_b && r.key == keys::kAltB) pick_institution(ed, f);
            continue;
        }
        if ((stored = store())) break;
        if (ed.op().ask_yes_no(cp("Os dados do bem não foram gravados.\nVolta ao formulário para gravá-los depois?"),
                               'S') != 'S')
            break;
    }
    f.close();
    return stored;
}

tax::AssetField field_of(const store::Table& t) {
    return [&t](std::string_view name) { return t.get(name); };
}

void property_details(ListEditor& ed, store::Table& asset, int code, bool abroad) {
    FormEnv env(ed.env.ui, ed.d, ed.env.services);
    const bool registered = !abroad && answer_letter(asset.get("REGISTRO").text()) == 'S';
    FormRun f(env, property_form(code, abroad, registered));
    load_details(f, asset);
    f.builder = [code, abroad](FormRun& r) { return property_form(code, abroad, !abroad && r.flag("REGISTRO") == 'S'); };
    std::vector<std::string> fields = {"ENDEIMO", "NUMIMO",   "COMPIMO", "BAIRIMO",  "MUNICIMO", "AREAIMO",
                                       "UNIDADE", "DATA_IMO", "REGISTRO"};
    if (!abroad) {
        for (const char* n : {"CEPIMO", "UFIMO", "CODMIMO", "REG_NIRF", "REG_IPTU", "CARTORIO", "MATRICU"})
            fields.push_back(n);
    }
    read_and_store(ed, f, false, [&] {
        if (abroad) f.set("REGISTRO", Value("N"));  // a property abroad counts as not registered
        return store_details(ed, &f, fields, [](const store::Table& t) { return CONFIR_IMO(t); });
    });
}

void other_details(ListEditor& ed, store::Table& asset, tax::AssetKind kind, int code, bool abroad) {
    Operator& op = ed.op();
    std::string mark;
    const auto mark_of = [&](const store::Table& t) {
        mark = tax::details_mark(kind, field_of(t), abroad);
        return mark;
    };
    const auto tell_mark = [&] {
        if (kind == tax::AssetKind::Deposit && mark == "P") op.message(cp("Preencha corretamente as Informações Bancarias"));
        if (kind == tax::AssetKind::Fund && mark == "N") op.message(cp("Preencher o CNPJ é obrigatório!"));
        if (kind == tax::AssetKind::Credit && mark == "N") op.message(cp("Preencher o CPF ou CNPJ é obrigatório!"));
    };
    if (kind == tax::AssetKind::Plain || (abroad && kind == tax::AssetKind::Credit)) {
        // No form: only the mark (a refused lock is told by the lock).
        if (store_details(ed, nullptr, {}, mark_of)) tell_mark();
        return;
    }
    FormEnv env(ed.env.ui, ed.d, ed.env.services);
    FormRun f(env, asset_kind_form(kind, abroad, code));
    load_details(f, asset);
    // The dependant's CPF is one of the declaration's dependants.
    for (FormField& field : f.def.fields)
        if (field.name == "CPFDEP") field.valid = [&ed](FormRun& r, Get&) { return dependant_cpf(r, ed); };
    std::vector<std::string> fields;
    for (const FormField& field : f.def.fields)
        if (field.name != "cCPF" && field.name != "cCNPJ") fields.push_back(field.name);
    if (kind == tax::AssetKind::Credit) fields.push_back("CPF_CNPJ");
    const bool stored = read_and_store(ed, f, kind == tax::AssetKind::Fund || kind == tax::AssetKind::Credit, [&] {
        if (kind == tax::AssetKind::Deposit) f.set("CONTABAN", Value(tax::stored_account(f.text("CONTABAN"))));
        return store_details(ed, &f, fields, mark_of);
    });
    if (!stored) return;
    tell_mark();
    // Not added: blank, already there, or a failure the append has told; the details are stored.
    if (kind == tax::AssetKind::Deposit || kind == tax::AssetKind::Fund || kind == tax::AssetKind::Credit)
        (void)tax::add_institution(ed.d.access, f.text("CPF_CNPJ"), f.text("REG_AVI"));
}

// ---------------------------------------------------------------- lists 21 and 27

// A list over the rows of the share table for the asset of the list environment: its heirs'
// shares or its instalments.
std::optional<ListDef> share_table_list(ListEnv& env, int number, bool heirs) {
    if (!env.d.list_open(20)) return std::nullopt;
    ListDef def;
    def.OPC = number;
    def.table = 20;
    const int reference = env.reference;
    def.filter = [reference, heirs](const store::Table& t) {
        return int(t.get("REFEREN").number()) == reference && tax::is_heir_share(t) == heirs;
    };
    return def;
}

std::optional<ListDef> heir_shares_list(ListEnv& env, int heirs) {
    std::optional<ListDef> list = share_table_list(env, kHeirSharesList, true);
    if (!list) return list;
    ListDef& def = *list;
    def.columns = list_columns({{"Nome Completo", "NOMEDEPEN", "@S41"}, {"Perct.", "PERCENT", "@Z999.99"}});
    // The names come from the heirs' list: only the shares are typed here.
    def.columns[0].entry = [](ListEditor&, Value&) { return CellEntry::Skip; };
    def.columns[1].check = [](ListEditor& ed, Value& v) {
        if (v.number() <= 100) return true;
        ed.op().error(cp("O percentual não pode ser maior que 100%"));
        return false;
    };
    const int rows = std::min(19, 5 + heirs + 3);
    def.window = {3, 10, 3 + rows - 1, 69, 2, cp("Participação dos herdeiros")};
    def.append = false;
    def.deletes = false;
    return list;
}

std::optional<ListDef> instalments_list(ListEnv& env) {
    tax::sort_instalments(env.d, env.reference);
    std::optional<ListDef> list = share_table_list(env, kPropertyInstalmentsList, false);
    if (!list) return list;
    ListDef& def = *list;
    const int reference = env.reference;
    def.columns = list_columns({{"Data", "DATPARCE", "@D"},
                                {"Valor", "VALPARCE", "@Ez 999,999,999.99"},
                                {"Observacao", "NOMEDEPEN", "@s20"},
                                {"Ok", "PARCELAN", "@!"}});
    def.ULT_POS = 2;
    def.window = {5, 12, 19, 67, 2, "Parcelas"};
    def.defaults = [reference](ListEditor&, store::Table& t) { t.put("REFEREN", Value(double(reference))); };
    return list;
}

int current_code(ListEditor& ed) { return int(ed.value("I7_5").number()); }

}  // namespace

std::string CONFIR_IMO(const store::Table& asset) {
    return tax::property_mark(field_of(asset), int(asset.get("I7_5").number()), answer_letter(asset.get("I7_7").text()) == 'S');
}

void ANEXHER(ListEditor& ed, int reference) {
    Declaration& d = ed.d;
    if (answer_letter(d.sum.DecFinal) != 'S') return;
    ed.sync_table();
    store::Table* asset = ed.record();
    if (!asset) return;
    const int heirs = tax::seed_heir_shares(d, reference, *asset);
    if (heirs == 0) {
        ed.op().error("Cadastre antes os nomes e CPF/CNPJ dos herdeiros");
        return;
    }
    register_asset_detail_lists();
    const int before = ed.env.reference;
    ed.env.reference = reference;
    (void)EDITA(ed.env, kHeirSharesList, heirs);
    ed.env.reference = before;
    ed.sync_table();
}

void VEJA_IMOV(ListEditor& ed, int mode) {
    Declaration& d = ed.d;
    ed.sync_table();
    store::Table* asset = ed.record();
    if (!asset) return;
    const bool had_number = asset->get("I7_6").number() != 0;
    char heirs = 'N';
    if (mode == 0 && answer_letter(d.sum.DecFinal) == 'S') {
        heirs = ed.op().ask_yes_no_cancel(cp("Será ") + (had_number ? "alterado " : "informado") +
                                              cp(" nesse bem o percentual\npadrão de participação herdeiros?"),
                                          'I');
        if (heirs != 'S' && heirs != 'N') return;  // cancelled: nothing changes
    }
    if (!had_number) tax::number_assets(d);
    if (mode == 1) return;
    ed.sync_table();
    asset = ed.record();
    if (!asset) return;
    if (heirs == 'S') {
        ANEXHER(ed, int(asset->get("I7_6").number()));
        ed.draw();
        ed.sync_table();
        asset = ed.record();
        if (!asset) return;
    }
    const int code = int(asset->get("I7_5").number());
    const bool abroad = answer_letter(asset->get("I7_7").text()) == 'S';
    if (tax::is_property_code(code)) {
        property_details(ed, *asset, code, abroad);
    } else {
        tax::AssetKind kind = tax::AssetKind::Plain;
        if (!tax::asset_kind(d.access, code, kind)) return;
        other_details(ed, *asset, kind, code, abroad);
    }
    ed.draw();
    ed.redraw_current();
}

ListKey property_instalments(ListEditor& ed) {
    if (!ed.record() || !tax::is_property_code(current_code(ed))) return ListKey::Continue;
    if (ed.op().ask_yes_no(cp("Deseja lançar parcelas nesse imóvel?"), 'N') != 'S') return ListKey::Continue;
    tax::number_assets(ed.d);
    ed.sync_table();
    const int reference = int(ed.value("I7_6").number());
    register_asset_detail_lists();
    const int before = ed.env.reference;
    ed.env.reference = reference;
    (void)EDITA(ed.env, kPropertyInstalmentsList);
    ed.env.reference = before;
    ed.sync_table();
    ed.draw();
    return ListKey::Continue;
}

ListKey show_property(ListEditor& ed) {
    const int option = ed.env.OPCIR_1;
    if (option != 51 && option != 52 && option != 54) return ListKey::Continue;
    ed.sync_table();
    store::Table* asset = ed.record();
    if (!asset || !tax::is_property_code(current_code(ed))) return ListKey::Continue;
    const int code = current_code(ed);
    const bool abroad = answer_letter(asset->get("I7_7").text()) == 'S';
    FormEnv env(ed.env.ui, ed.d, ed.env.services);
    FormRun f(env, property_form(code, abroad, !abroad && answer_letter(asset->get("REGISTRO").text()) == 'S'));
    load_details(f, *asset);
    f.open();
    f.paint_values();
    (void)ed.env.ui.input.read_key();
    f.close();
    ed.draw();
    return ListKey::Continue;
}

void register_asset_detail_lists() {
    register_list(kHeirSharesList, [](ListEnv& env, int heirs) { return heir_shares_list(env, heirs); });
    register_list(kPropertyInstalmentsList, [](ListEnv& env, int) { return instalments_list(env); });
}

}  // namespace tarvo
