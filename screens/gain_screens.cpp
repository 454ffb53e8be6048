// The capital-gain screens: the list of the gains of one kind (the declarant's or the
// dependants'), and the form of one sale. The list and the form are descriptions; every value
// the form shows is computed by the gain rules of tax/ (the checks of gain_rules.h, the chain
// of capital_gains.h, the records and totals of gain_records.h).
#include "screens/gain_screens.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "entry/form_layout.h"
#include "core/ids.h"
#include "model/declaration.h"
#include "screens/forms.h"
#include "screens/gain_grids.h"
#include "screens/gain_links.h"
#include "screens/list_rules.h"
#include "screens/dependants.h"
#include "store/catalogue.h"
#include "store/records.h"
#include "store/table.h"
#include "tax/gain_asset_link.h"
#include "tax/gain_receipts.h"
#include "tax/gain_records.h"
#include "tax/gain_rules.h"
#include "tax/gain_totals.h"
#include "model/list_scan.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/prompts.h"
#include "core/operator.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

constexpr int kGainsTable = 7;
constexpr int kDependantsTable = 3;

}  // namespace

GainChoice gain_choice(int option, bool in_brazil) {
    GainChoice c;
    c.dependants = option >= 85;
    c.kind = option - (c.dependants ? 84 : 80);
    if (c.kind == 4) c.kind = tax::GAIN_CURRENCY;
    c.in_brazil = c.kind != tax::GAIN_MOVABLE || in_brazil;
    return c;
}

std::string gain_title(const GainChoice& c, bool resident_abroad) {
    std::string t;
    switch (c.kind) {
        case tax::GAIN_PROPERTY:
            t = resident_abroad ? "Cálculo do Ganho de Capital de Bem Imóvel para não residente no país"
                                : "Cálculo do Ganho de Capital de Bem Imóvel";
            break;
        case tax::GAIN_MOVABLE:
            t = c.in_brazil ? "Cálculo do Ganho de Capital de Bem Móvel" : "Cálculo do Ganho de Capital de Bem Móvel do Exterior";
            break;
        case tax::GAIN_HOLDING: t = "Cálculo do Ganho de Capital de Participação Societária"; break;
        default: t = "Cálculo do Ganho de Capital de Moeda Estrangeira"; break;
    }
    if (c.dependants) t += " de dependente";
    return cp(t);
}

bool gain_listed(const store::Table& t, const GainChoice& c, const std::string& declarant) {
    if (int(t.get("TIPO_BEM").number()) != c.kind) return false;
    if (c.kind == tax::GAIN_MOVABLE) {
        const std::string where = trim(t.get("BEMBRASIL").text());
        // A movable asset without a place counts as one in Brazil.
        if ((where == "N") == c.in_brazil) return false;
    }
    // A gain without a seller is the declarant's (the save writes the declarant's CPF there).
    const std::string seller = trim(t.get("CPFALIEN").text());
    const bool own = seller.empty() || seller == declarant;
    return c.dependants ? !own : own;
}

namespace {

// ---------------------------------------------------------------- the form

// The text fields' widths in the gains table.
int gain_field_width(std::string_view name) {
    const store::TableDef* t = store::find_table(kGainsTable);
    const store::FieldDef* f = t ? t->field(name) : nullptr;
    return f && f->type == store::FieldType::Character ? f->length : 0;
}

// A dependant of the declaration (not an alimony recipient) with this CPF.
bool is_dependant(Declaration& d, const std::string& cpf) {
    if (cpf.empty()) return false;
    const std::vector<DependantPerson> people = dependants_with_cpf(d);
    return std::any_of(people.begin(), people.end(),
                       [&cpf](const DependantPerson& p) { return trim(TIRA_PONTO(p.cpf)) == cpf; });
}

// The gain forms, one per kind (and place of a movable asset), down to the results that all
// share (kGainResults below). Each draws the declarant's form and a dependant's (the seller's
// CPF on the first row), with one buyer or several.
// Short keys: U UNIC_IMOV, P PEQ_VALOR, OP COD_OPER, NAT CODNATUR, M MAISDE1, A USA_ART31,
// PC PARCOMPRA, VP VEN_PRAZO, UF EST_SOCIE, F FOIDIFE, VA VENDAANT; SVn and STn the value and
// the tax of the lines of the sale summary.
constexpr const char* kPropertyGain = R"(
Ganho nº @BEM_NRO   Item nos bens @NRO_ITEM                                     {?declarant}
Ganho nº @BEM_NRO   CPF do dependente @CPFALIEN.....   Item nos bens @NRO_ITEM  {?dependant}
Único imóvel @U  Peq.valor @P  Natureza @NAT @NATUOPER.....................
Vários @M  CPF/CNPJ @CPFADQ........... Nome @NOME_ADQ........................   {?one_buyer}
Vários @M  Adquirentes @CPFNOME...............................................  {?buyers}
Descrição @ESPC_BEM...................................................
Data da aquisição @DATA_ADQ.   Data da alienação @DATA_ALI.
Valor da alienação  @VAL_ALI......      Resultado 1       @RESUL_I......
Corretagem          @VAL_CORR.....      Redução 7.713     @REDUCAO......
Custo de aquisição  @VALOR_CUST...      Redução FR1       @FATOR1.......
Usa art.39 @A Aplicado @VAL_PARTE....   Redução FR2       @FATOR2.......
Aquisição parcelada @PC  A prazo @VP  @ROTULO............. @ABATIDO......

)";

constexpr const char* kMovableGain = R"(
Ganho nº @BEM_NRO   Item nos bens @NRO_ITEM                                     {?declarant}
Ganho nº @BEM_NRO   CPF do dependente @CPFALIEN.....   Item nos bens @NRO_ITEM  {?dependant}
Pequeno valor @P  Natureza @NAT @NATUOPER.....................
Vários @M  CPF/CNPJ @CPFADQ........... Nome @NOME_ADQ........................   {?one_buyer}
Vários @M  Adquirentes @CPFNOME...............................................  {?buyers}
Descrição @ESPC_BEM...................................................
Data da aquisição @DATA_ADQ.   Data da alienação @DATA_ALI.
Valor da alienação  @VAL_ALI......      Resultado 1       @RESUL_I......
Corretagem          @VAL_CORR.....      Redução 7.713     @REDUCAO......
Custo de aquisição  @VALOR_CUST...      Redução FR1       @FATOR1.......
Venda a prazo @VP                          Redução FR2       @FATOR2.......
                                        @ROTULO............. @ABATIDO......

)";

constexpr const char* kMovableAbroadGain = R"(
Ganho nº @BEM_NRO   Item nos bens @NRO_ITEM                                     {?declarant}
Ganho nº @BEM_NRO   CPF do dependente @CPFALIEN.....   Item nos bens @NRO_ITEM  {?dependant}
Pequeno valor @P  Natureza @NAT @NATUOPER.....................
Vários @M  CPF/CNPJ @CPFADQ........... Nome @NOME_ADQ........................   {?one_buyer}
Vários @M  Adquirentes @CPFNOME...............................................  {?buyers}
Descrição @ESPC_BEM...................................................
Data da aquisição @DATA_ADQ.   Data da alienação @DATA_ALI.
Dólar aquisição @DOLARAQU  venda @DOLARVEN   País @CODEXTE
Custo US$ renda Brasil @AQUI_BR......  renda exterior @AQUI_US......
Valor alienação US$ @VALALIUS.....      Ganho parte Brasil  @GCAP_BR......
Corretagem US$      @VAL_CORR.....      Ganho parte exterior@GCAP_US......
Valor alienação R$  @VAL_ALI......      Resultado 1       @RESUL_I......
Custo R$            @VALOR_CUST...      Imposto pago exterior @IMP_PAGEX....
Venda a prazo @VP                          Redução FR2       @FATOR2.......
                                        @ROTULO............. @ABATIDO......
)";

constexpr const char* kHoldingGain = R"(
Ganho nº @BEM_NRO                                                               {?declarant}
Ganho nº @BEM_NRO   CPF do dependente @CPFALIEN.....                            {?dependant}
Pequeno valor @P  Operação @OP  Natureza @NAT @NATUOPER.....................
Vários @M  CPF/CNPJ @CPFADQ........... Nome @NOME_ADQ........................   {?one_buyer}
Vários @M  Adquirentes @CPFNOME...............................................  {?buyers}
Descrição @ESPC_BEM...................................................
Data da alienação @DATA_ALI.   Custo médio @CM_PONDER....  Qtd @MOV_ACAO..
Valor da alienação  @VAL_ALI......      Resultado 1       @RESUL_I......
Corretagem          @VAL_CORR.....      Redução 7.713     @REDUCAO......
Custo de aquisição  @VALOR_CUST...      Redução FR1       @FATOR1.......
Venda a prazo @VP                          Redução FR2       @FATOR2.......
IR retido na fonte  @LEI_11083....      @ROTULO............. @ABATIDO......
CNPJ @CGC_SOCIE........  UF @UF  Cidade @CID_SOCIE..............
)";

constexpr const char* kCurrencyGain = R"(
Ganho nº @BEM_NRO                                                               {?declarant}
Ganho nº @BEM_NRO   CPF do dependente @CPFALIEN.....                            {?dependant}
Moeda @NAT @NATUOPER.....................
Vários @M  CPF/CNPJ @CPFADQ........... Nome @NOME_ADQ........................   {?one_buyer}
Vários @M  Adquirentes @CPFNOME...............................................  {?buyers}
Descrição @ESPC_BEM...................................................
Data da alienação @DATA_ALI.
Valor da alienação  @VAL_ALI......      Resultado 1       @RESUL_I......
Corretagem          @VAL_CORR.....      Redução 7.713     @REDUCAO......
Custo de aquisição  @VALOR_CUST...      Redução FR1       @FATOR1.......
Venda a prazo @VP                          Redução FR2       @FATOR2.......
                                        @ROTULO............. @ABATIDO......

)";

// The lower half of every gain form: the results, the earlier-year sale and the sale summary
// (its heading where the form has room for it).
constexpr const char* kGainResults = R"(Imposto pago        @IMPPAGO......      Ganho tributável  @GAN_TRIV.....
% tributável        @PER_TRI..          Alíquota %        @PERIMP
Ganho alien.anterior@GANHOAN......      Imposto devido    @VAL_IMPOSV...
Diferido nos bens 2019 @F               Não tributado     @VAL_NAOTRI...
{2}                   Valor          Imposto                                    {?heading}
Val.alienação  @SV1..........  @ST1..........  Venda de ano anterior @VA
Diferido 2019  @SV2..........  @ST2..........  Alienação     @VAL_ANTE.....
Valores  2020  @SV3..........  @ST3..........  Diferido 2019 @VAL_DIFE.....
Diferido 2020  @SV4..........  @ST4..........  Última parcela @DATA_PAR.
{2}Enter no último campo grava e recalcula  F11 datas  Esc sai do ganho
)";

const char* gain_layout(const GainChoice& c) {
    switch (c.kind) {
        case tax::GAIN_PROPERTY: return kPropertyGain;
        case tax::GAIN_MOVABLE: return c.in_brazil ? kMovableGain : kMovableAbroadGain;
        case tax::GAIN_HOLDING: return kHoldingGain;
        default: return kCurrencyGain;
    }
}

// One gain being edited: the working values, the cost lots and the form's fields bound to
// locals that mirror the working values.
class GainEditor : public std::enable_shared_from_this<GainEditor> {
public:
    // Without a declaration the form is only described (the form catalogue).
    GainEditor(Declaration* d, const GainChoice& c) : d_(d), c_(c) {
        if (d) e_ = tax::gain_env(*d);
    }

    tax::Gain g;
    tax::CostLots lots;

    // The locals from the working values (after every accepted value and recomputation).
    void to_locals(FormRun& f) const {
        for (auto& [name, v] : f.locals) {
            // Bought in lots, the cost is their sum (typed in the lot editor).
            if (name == "VALOR_CUST") v = Value(g.in_lots() ? g.CUST_ITOT : g.VALOR_CUST);
            else if (g.r.has(name)) v = g.r.get(name);
        }
    }
    // The chain after an accepted value, the locals following.
    void recompute(FormRun& f) {
        tax::compute_gain(e_, g, lots);
        to_locals(f);
    }
    // A field checked by a gain rule: the typed value goes to the rule, which keeps the working
    // values as they were when it refuses (a cancelled question changes nothing).
    FormField checked(const std::string& name, const std::string& picture,
                      std::function<bool(GainEditor&, const Value&)> rule) {
        FormField field = entry_field(name, picture);
        field.width = gain_field_width(name);
        field.valid = [self = shared_from_this(), name, rule](FormRun& f, Get&) {
            const Value typed = f.get(name);
            if (!rule(*self, typed)) return false;
            self->recompute(f);
            return true;
        };
        return field;
    }
    // A flag that takes only "S" or "N", stored upper-case.
    FormField yes_no(const std::string& name) {
        return checked(name, "@!", [name](GainEditor& ed, const Value& v) {
            const char answer = model::flag(trim(v.text()));
            return (answer == 'S' || answer == 'N') && ed.g.r.set(name, Value(std::string(1, answer)));
        });
    }
    // A field stored as typed, then the chain.
    FormField plain(const std::string& name, const std::string& picture = {}) {
        return checked(name, picture, [name](GainEditor& ed, const Value& v) {
            Value value = v;
            if (value.is_text()) value = Value(trim(value.text()));
            return ed.g.r.set(name, value);
        });
    }

    // The form's items for every case of its layout (the seller's CPF and the buyers' fields
    // are left out with the rows of the other case): the entry fields in the order they are
    // read, the values in the order they are painted.
    std::vector<LayoutItem> item_table() {
        const auto self = shared_from_this();
        const int kind = c_.kind;
        // Fields typed only as the sale allows (an earlier-year sale, a sale paid at once).
        const auto earlier = [self](const char* field) {
            return [self, field](FormRun&) { return tax::VEDIFE(self->g, field); };
        };
        const auto money = [](const std::string& name, std::function<double(const tax::Gain&)> fn, std::shared_ptr<GainEditor> ed) {
            return painted(name, kMoney, 0, [ed, fn](FormRun&) { return Value(fn(ed->g)); });
        };
        std::vector<LayoutItem> items;
        items.push_back({"BEM_NRO", painted("BEM_NRO", "99", 0, [self](FormRun&) { return Value(self->g.r.BEM_NRO); })});
        items.push_back({"CPFALIEN", checked("CPFALIEN", "@R 999.999.999-99", [](GainEditor& ed, const Value& v) {
                             const std::string cpf = trim(TIRA_PONTO(v.text()));
                             if (!is_dependant(*ed.d_, cpf)) {
                                 ed.d_->access.op().error(cp("Informe o CPF de um dos dependentes da declaração"));
                                 return false;
                             }
                             ed.g.r.CPFALIEN = cpf;
                             return true;
                         })});
        // The item of the assets list sold: first for property, after the small-value answer for
        // movable assets.
        const auto item = [this]() {
            return LayoutItem{"NRO_ITEM", checked("NRO_ITEM", "@Z 999", [](GainEditor& ed, const Value& v) {
                                  return tax::ACHA_BEM(*ed.d_, ed.e_, ed.g, ed.lots, int(v.number()));
                              })};
        };
        if (kind == tax::GAIN_PROPERTY) items.push_back(item());
        if (kind == tax::GAIN_PROPERTY)
            items.push_back({"U", checked("UNIC_IMOV", "@!", [](GainEditor& ed, const Value& v) {
                                 return tax::VER_UNIC(ed.e_, ed.g, trim(v.text()));
                             })});
        if (kind != tax::GAIN_CURRENCY) {
            FormField small = yes_no("PEQ_VALOR");
            small.when = [self](FormRun&) { return self->g.r.VAL_ALI < tax::PEQUENO_VALOR + 0.01; };
            items.push_back({"P", small});
        }
        if (kind == tax::GAIN_MOVABLE) items.push_back(item());
        if (kind == tax::GAIN_HOLDING)
            items.push_back({"OP", checked("COD_OPER", "@Z 9", [](GainEditor& ed, const Value& v) {
                                 int code = int(v.number());
                                 if (code < 1 || code > 4) code = ed.pick("Escolha a opção", tax::operation_choices());
                                 return code != 0 && tax::QUENATUR(ed.e_, ed.g, code);
                             })});
        items.push_back({"NAT", checked("CODNATUR", "@ 99", [](GainEditor& ed, const Value& v) {
                             int code = int(v.number());
                             // An empty or unknown nature: the kind's list (a currency's default is the dollar).
                             const bool known = !tax::nature_text(ed.g, code).empty() ||
                                                (code == 0 && ed.g.kind() == tax::GAIN_CURRENCY) || ed.e_.final_estate;
                             if (!known) code = ed.pick(cp("Natureza da operação"), tax::nature_choices(ed.e_, ed.g));
                             return (known || code != 0) && tax::MOSTRANAT(ed.e_, ed.g, code);
                         })});
        items.push_back({"NATUOPER", painted("NATUOPER", "", 30, [self](FormRun&) { return Value(self->g.r.NATUOPER); })});
        items.push_back({"M", checked("MAISDE1", "@!", [](GainEditor& ed, const Value& v) {
                             const char before = model::flag(ed.g.r.MAISDE1);
                             if (!tax::VARIOSCPF(ed.e_, ed.g, trim(v.text()))) return false;
                             // One buyer or several: the buyer's row is drawn again.
                             if (model::flag(ed.g.r.MAISDE1) != before && ed.run_) ed.run_->request_rebuild();
                             return true;
                         })});
        FormField buyers = checked("CPFNOME", "@S55", [](GainEditor& ed, const Value& v) {
            return tax::CHECANOME(ed.e_, ed.g, v.text());
        });
        buyers.hint = "Ex: 111.111.111-11,Fulano,222.222.222-22,Ciclano,";
        items.push_back({"CPFNOME", buyers});
        items.push_back({"CPFADQ", checked("CPFADQ", "@S18", [](GainEditor& ed, const Value& v) {
                             std::string id = pad_right(trim(v.text()), std::size_t(gain_field_width("CPFADQ")));
                             if (!CPFCGC1(ed.d_->access.op(), id, true)) return false;
                             ed.g.r.CPFADQ = trim(id);
                             return true;
                         })});
        items.push_back({"NOME_ADQ", plain("NOME_ADQ", "@S33")});
        items.push_back({"ESPC_BEM", checked("ESPC_BEM", "@S60", [](GainEditor& ed, const Value& v) {
                             ed.g.r.ESPC_BEM = tax::FILTRA_TEXTO(ed.e_, v.text());
                             return true;
                         })});
        if (kind != tax::GAIN_HOLDING && kind != tax::GAIN_CURRENCY) {
            items.push_back({"DATA_ADQ", checked("DATA_ADQ", "", [](GainEditor& ed, const Value& v) {
                                 return tax::VER_REDU(ed.e_, ed.g, v.date());
                             })});
        }
        items.push_back({"DATA_ALI", checked("DATA_ALI", "", [](GainEditor& ed, const Value& v) {
                             return tax::VEIND_VEN(ed.e_, ed.g, v.date());
                         })});
        // The taxable percentage is typed for an earlier-year sale (fixed in the year of the sale).
        FormField percent = checked("PER_TRI", "@E 999.999999", [](GainEditor& ed, const Value& v) {
            if (v.number() > 100) {
                ed.e_.op->error(cp("O maior valor do diferimento é 100%!"));
                return false;
            }
            ed.g.r.PER_TRI = v.number();
            return true;
        });
        percent.when = earlier("PER_TRI");
        items.push_back({"PER_TRI", percent});
        if (kind == tax::GAIN_HOLDING) {
            // The company of the holding, and what was held of an earlier-year sale.
            items.push_back({"CGC_SOCIE", checked("CGC_SOCIE", "@R 99.999.999/9999-99", [](GainEditor& ed, const Value& v) {
                                 const std::string cnpj = trim(TIRA_PONTO(v.text()));
                                 if (!VAL_CGC(ed.d_->access.op(), cnpj, false)) return false;
                                 ed.g.r.CGC_SOCIE = cnpj;
                                 return true;
                             })});
            items.push_back({"UF", plain("EST_SOCIE", "@!")});
            items.push_back({"CID_SOCIE", plain("CID_SOCIE", "@!S24")});
            items.push_back({"CM_PONDER", with_when(plain("CM_PONDER", "@E 999,999.999999"), earlier("CM_PONDER"))});
            items.push_back({"MOV_ACAO", with_when(plain("MOV_ACAO", "@E 999,999,999"), earlier("MOV_ACAO"))});
        }
        const bool abroad = kind == tax::GAIN_MOVABLE && !c_.in_brazil;
        if (abroad) {
            // Nature 13 (interest credited) has no acquisition: its rate and costs are skipped.
            const auto acquired = [self](FormRun&) { return int(self->g.r.CODNATUR) != 13; };
            items.push_back({"DOLARAQU", with_when(plain("DOLARAQU", "@ez 999.9999"), acquired)});
            items.push_back({"DOLARVEN", plain("DOLARVEN", "@ez 999.9999")});
            items.push_back({"AQUI_BR", with_when(plain("AQUI_BR", kMoney), acquired)});
            items.push_back({"AQUI_US", with_when(plain("AQUI_US", kMoney), acquired)});
            items.push_back({"VALALIUS", checked("VALALIUS", kMoney, [](GainEditor& ed, const Value& v) {
                                 return tax::CHECK_VAL(ed.e_, ed.g, v.number());
                             })});
        } else {
            items.push_back({"VAL_ALI", checked("VAL_ALI", kMoney, [](GainEditor& ed, const Value& v) {
                                 return tax::CHECK_VAL(ed.e_, ed.g, v.number());
                             })});
        }
        items.push_back({"VAL_CORR", checked("VAL_CORR", kMoney, [](GainEditor& ed, const Value& v) {
                             return tax::CHECK_CORR(ed.e_, ed.g, v.number());
                         })});
        if (abroad) {
            items.push_back({"VAL_ALI", money("VAL_ALI", [](const tax::Gain& g) { return g.r.VAL_ALI; }, self)});
            items.push_back({"VALOR_CUST", money("VALOR_CUST", [](const tax::Gain& g) { return g.r.CUS_ATUAL; }, self)});
            items.push_back({"GCAP_BR", money("GCAP_BR", [](const tax::Gain& g) { return g.r.GCAP_BR; }, self)});
            items.push_back({"GCAP_US", money("GCAP_US", [](const tax::Gain& g) { return g.r.GCAP_US; }, self)});
        } else if (kind == tax::GAIN_PROPERTY || kind == tax::GAIN_MOVABLE) {
            FormField cost = checked("VALOR_CUST", kMoney, [](GainEditor& ed, const Value& v) {
                return tax::AJUS_TORNA(ed.e_, ed.g, v.number());
            });
            cost.when = [self](FormRun&) { return !self->g.in_lots(); };
            items.push_back({"VALOR_CUST", cost});
        } else {
            items.push_back({"VALOR_CUST", money("VALOR_CUST", [](const tax::Gain& g) { return g.VALOR_CUST; }, self)});
        }
        if (kind == tax::GAIN_PROPERTY) {
            FormField use = checked("USA_ART31", "@!", [](GainEditor& ed, const Value& v) {
                const std::string answer = trim(v.text());
                if (answer != "S" && answer != "N" && !answer.empty()) return false;
                tax::Gain w = ed.g;
                w.r.USA_ART31 = answer;
                // Declined, or refused by the five-year rule: the applied amount is cleared. The
                // question of an empty answer cancelled: the field is refused, nothing changed.
                if (!tax::AVISO_ART31(ed.e_, w) && answer.empty() && trim(w.r.USA_ART31).empty()) return false;
                ed.g = std::move(w);
                return true;
            });
            use.when = [self](FormRun& f) {
                const bool may = tax::PODE_31(self->e_, self->g);
                if (!may) self->to_locals(f);
                return may;
            };
            items.push_back({"A", use});
            FormField part = checked("VAL_PARTE", kMoney, [](GainEditor& ed, const Value& v) {
                return tax::CHECK_PARTE(ed.e_, ed.g, v.number());
            });
            part.when = [self](FormRun&) { return model::flag(self->g.r.USA_ART31) == 'S'; };
            items.push_back({"VAL_PARTE", part});
        }
        if (kind == tax::GAIN_PROPERTY)
            items.push_back({"PC", checked("PARCOMPRA", "@!", [](GainEditor& ed, const Value& v) {
                                 return tax::VE_LETRAN(ed.e_, ed.g, ed.lots, "PARCOMPRA", trim(v.text()));
                             })});
        if (kind == tax::GAIN_HOLDING)
            items.push_back({"VP", checked("VEN_PRAZO", "@!", [](GainEditor& ed, const Value& v) {
                                 return tax::SO_A_VISTA(ed.e_, ed.g, trim(v.text()));
                             })});
        else
            items.push_back({"VP", checked("VEN_PRAZO", "@!", [](GainEditor& ed, const Value& v) {
                                 return tax::VE_LETRAN(ed.e_, ed.g, ed.lots, "VEN_PRAZO", trim(v.text()));
                             })});
        // An earlier-year sale is received in instalments: the answer is not asked.
        items.back().field.when = earlier("VEN_PRAZO");
        if (abroad) {
            FormField& term = items.back().field;
            term.when = [self](FormRun&) { return int(self->g.r.CODNATUR) != 13 && tax::VEDIFE(self->g, "VEN_PRAZO"); };
            items.push_back({"CODEXTE", plain("CODEXTE", "999")});
            items.push_back({"IMP_PAGEX", plain("IMP_PAGEX", kMoney)});
        }
        if (kind == tax::GAIN_HOLDING) {
            // Shares paid at once: the income tax withheld at source on the sale.
            FormField withheld = plain("LEI_11083", kMoney);
            withheld.when = earlier("LEI_11083");
            items.push_back({"LEI_11083", withheld});
        }
        FormField paid = plain("IMPPAGO", kMoney);
        paid.when = [self](FormRun&) { return !self->g.instalments(); };
        items.push_back({"IMPPAGO", paid});
        // A sale of an earlier year still being received: what was fixed in the year of the sale.
        items.push_back({"VAL_ANTE", with_when(checked("VAL_ANTE", kMoney, [](GainEditor& ed, const Value& v) {
                                                   return ed.earlier_values(1, v.number());
                                               }),
                                               earlier("VAL_ANTE"))});
        items.push_back({"VAL_DIFE", with_when(checked("VAL_DIFE", kMoney, [](GainEditor& ed, const Value& v) {
                                                   return ed.earlier_values(2, v.number());
                                               }),
                                               earlier("VAL_DIFE"))});
        items.push_back({"F", with_when(yes_no("FOIDIFE"), earlier("FOIDIFE"))});
        items.push_back({"GANHOAN", with_when(plain("GANHOAN", kMoney), earlier("GANHOAN"))});
        items.push_back({"VA", painted("VENDAANT", "", 1, [self](FormRun&) { return Value(self->g.r.VENDAANT); })});
        items.push_back({"DATA_PAR", painted("DATA_PAR", "@D", 0, [self](FormRun&) { return Value(self->g.r.DATA_PAR); })});
        // The sale and tax summary: the sale, deferred at the end of 2019, received in 2020, deferred to 2021.
        const auto summary = [self](int line, bool tax) {
            return [self, line, tax](FormRun&) {
                tax::Gain copy = self->g;
                const tax::SaleSummary s = tax::SOMADIFE(copy);
                const tax::SummaryLine* lines[] = {&s.sale, &s.deferred_before, &s.received, &s.deferred_after};
                return Value(tax ? lines[line]->tax : lines[line]->value);
            };
        };
        for (int line = 0; line < 4; ++line) {
            const std::string n = std::to_string(line + 1);
            items.push_back({"SV" + n, painted("SV" + n, kMoney, 0, summary(line, false))});
            items.push_back({"ST" + n, painted("ST" + n, kMoney, 0, summary(line, true))});
        }
        // The results column.
        items.push_back({"RESUL_I", money("RESUL_I", [](const tax::Gain& g) { return g.RESUL_I; }, self)});
        if (!abroad) items.push_back({"REDUCAO", money("REDUCAO", [](const tax::Gain& g) { return g.r.REDUCAO; }, self)});
        if (!abroad) items.push_back({"FATOR1", money("FATOR1", [](const tax::Gain& g) { return g.r.FATOR1; }, self)});
        items.push_back({"FATOR2", money("FATOR2", [](const tax::Gain& g) { return g.r.FATOR2; }, self)});
        items.push_back({"ABATIDO", money("ABATIDO", [](const tax::Gain& g) { return g.ABATIDO; }, self)});
        items.push_back({"ROTULO", painted("ROTULO", "", 20, [self](FormRun&) { return Value(self->g.ROTULO); })});
        items.push_back({"GAN_TRIV", money("GAN_TRIV", [](const tax::Gain& g) { return g.r.GAN_TRIV; }, self)});
        items.push_back({"PERIMP", painted("PERIMP", "@E 99.99", 0, [self](FormRun&) { return Value(self->g.r.PERIMP); })});
        items.push_back({"VAL_IMPOSV", money("VAL_IMPOSV", [](const tax::Gain& g) { return g.r.VAL_IMPOSV; }, self)});
        items.push_back({"VAL_NAOTRI", money("VAL_NAOTRI", [](const tax::Gain& g) { return g.r.VAL_NAOTRI; }, self)});

        return items;
    }

    FormDef form() {
        const bool several_buyers = model::flag(g.r.MAISDE1) == 'S';
        FormDef def = screen_form("gain-" + std::to_string(c_.kind) + (c_.in_brazil ? "" : "-abroad") +
                                      (c_.dependants ? "-dependant" : "") + (several_buyers ? "-buyers" : ""),
                                  gain_title(c_, e_.resident_abroad));
        def.window = 4;
        // A movable asset abroad has six rows of values: no room for the summary's heading.
        LayoutCases cases = {c_.dependants ? "dependant" : "declarant", several_buyers ? "buyers" : "one_buyer"};
        if (c_.in_brazil) cases.push_back("heading");
        apply_layout(def, std::string(gain_layout(c_)) + kGainResults, cases, item_table());
        // The locals of the fields start as a blank record's, texts at their stored widths.
        const store::Imp07Record blank;
        for (const FormField& f : def.fields) {
            Value v = blank.get(f.name);
            if (v.is_text()) v = Value(pad_right("", std::size_t(gain_field_width(f.name))));
            def.locals[f.name] = v;
        }
        def.locals["VALOR_CUST"] = Value(0.0);
        return def;
    }

    // A code chosen from a pick list; 0 when left with Esc (or without a screen).
    int pick(const std::string& title, const std::vector<tax::Choice>& choices) {
        if (!ui_ || choices.empty()) return 0;
        std::vector<std::string> lines;
        for (const tax::Choice& c : choices) lines.push_back(c.line);
        const int chosen = pick_list(*ui_, title, lines);
        return chosen >= 1 ? choices[std::size_t(chosen - 1)].code : 0;
    }
    // VAL_ANTE (1) or VAL_DIFE (2) of an earlier-year sale: with brokerage, the brokerage (and
    // for property the applied amount) already deducted before 2020 asked first; Esc refuses
    // the value and nothing changes.
    bool earlier_values(int which, double value) {
        tax::Gain w = g;
        if (tax::asks_earlier_deductions(w) && ui_) {
            const bool property = w.kind() == tax::GAIN_PROPERTY && to_cents(w.r.VAL_PARTE) > 0;
            Value brokerage(w.r.CORR_ANTE), applied(w.r.APLI_ANTE);
            const double ante = which == 1 ? value : w.r.VAL_ANTE, dife = which == 2 ? value : w.r.VAL_DIFE;
            const std::string title =
                cp("Recebido antes de ") + std::to_string(year::NANOANTER) + " R$ " + tax::gain_money(std::max(ante - dife, 0.0));
            for (;;) {
                std::vector<EntryField> fields = {{"Corretagem abatida antes", &brokerage, kMoney, ""}};
                if (property) fields.push_back({cp("Aplicação em outro imóvel antes"), &applied, kMoney, ""});
                if (!entry_dialog(*ui_, title, fields)) return false;
                if (!tax::CONF_ANTE(e_, w, 1, brokerage.number())) continue;
                if (property && !tax::CONF_ANTE(e_, w, 2, applied.number())) continue;
                break;
            }
            w.r.CORR_ANTE = brokerage.number();
            if (property) w.r.APLI_ANTE = applied.number();
        }
        if (!tax::CALCINVER(e_, w, lots, which, value)) return false;
        g = std::move(w);
        return true;
    }

    Declaration* d_;
    GainChoice c_;
    tax::GainEnv e_;
    Ui* ui_ = nullptr;         // the pick lists and windows of the checks (none: the catalogue)
    FormRun* run_ = nullptr;   // the form being read
};

}  // namespace

// F11: the dates of the last sales that used the reinvestment relief and the single-property
// exemption, which the five-year rules read.
static void edit_relief_dates(Ui& ui, Declaration& d) {
    Value relief(d.reg.ULTRESI), single(d.reg.ULTIMOV);
    if (!entry_dialog(ui, cp("Últimas alienações de imóvel"),
                      {{cp("Última venda com aplicação em outro imóvel (Lei 11.196)"), &relief, "@D", ""},
                       {cp("Última venda de único imóvel com isenção"), &single, "@D", ""}}))
        return;
    d.reg.ULTRESI = relief.date();
    d.reg.ULTIMOV = single.date();
}

FormDef gain_form(const GainChoice& c, bool several_buyers) {
    const auto editor = std::make_shared<GainEditor>(nullptr, c);
    if (several_buyers) editor->g.r.MAISDE1 = "S";
    return editor->form();
}

void GANHO3(ListEditor& ed, const GainChoice& c, int mode) {
    Declaration& d = ed.d;
    std::uint32_t recno = 0;
    if (mode == 1 && ed.record()) recno = ed.record()->recno();
    if (recno == 0) {
        const std::string seller = c.dependants ? std::string() : trim(d.reg.CPF);
        recno = tax::new_gain(d, c.kind, c.in_brazil, seller);
        if (recno == 0) {
            ed.op().error(cp("Não foi possível incluir o ganho"));
            return;
        }
    }
    const auto editor = std::make_shared<GainEditor>(&d, c);
    GainEditor& g = *editor;
    if (!tax::open_gain(d, recno, g.g, g.lots)) {
        ed.op().error(cp("Ganho de Capital não existente"));
        return;
    }
    FormEnv fe(ed.env.ui, d, ed.env.services);
    FormRun f(fe, g.form());
    f.screen_keys = false;
    f.extra_exit_keys = {keys::kF11};
    g.ui_ = &ed.env.ui;
    g.run_ = &f;
    f.builder = [editor](FormRun& run) {
        FormDef def = editor->form();
        editor->to_locals(run);
        return def;
    };
    g.to_locals(f);
    f.open();
    int start = 0;
    for (;;) {
        f.paint_values();
        const FormRead r = f.read(start);
        g.to_locals(f);
        if (r.key == keys::kF11 && !r.escaped) {
            edit_relief_dates(ed.env.ui, d);
            g.e_ = tax::gain_env(d);
            start = r.position;
            continue;
        }
        if (r.escaped) {
            if (tax::leave_gain(d, g.g, g.lots)) break;
            start = r.position;
            continue;
        }
        // The last field passed: the gain completed, its lots and its receipts typed in their
        // grids, stored and shown again.
        tax::complete_gain(d, g.g, g.lots);
        if (g.g.in_lots()) {
            lots_grid(fe, g.e_, g.g, g.lots);
            tax::complete_gain(d, g.g, g.lots);
        }
        if (g.g.instalments()) {
            receipts_grid(fe, g.e_, g.g);
            tax::complete_gain(d, g.g, g.lots);
        }
        g.to_locals(f);
        f.paint();
        start = 0;
    }
    f.close();
    ed.redraw();
}

std::optional<ListDef> gain_list(ListEnv& env, int mode) {
    const GainChoice c = gain_choice(env.OPCIR_1, mode != 2);
    if (c.kind < tax::GAIN_PROPERTY || c.kind > tax::GAIN_CURRENCY || c.kind == tax::GAIN_VARIABLE) return std::nullopt;
    ListDef def;
    def.OPC = kGainsList;
    def.OPCIR_1 = env.OPCIR_1;
    def.table = kGainsTable;
    const std::string declarant = trim(env.d.reg.CPF);
    def.filter = [c, declarant](const store::Table& t) { return gain_listed(t, c, declarant); };
    def.window = {1, 0, 23, 79, 0, gain_title(c, model::flag(env.d.reg.EXTERIOR) == 'S')};
    def.hint = cp("Enter=Edita  Ins=Novo ganho  Del=Exclui  Esc=Sai");
    std::vector<ColumnSpec> table = {{"Nº", "BEM_NRO", "99"},
                                     {"Alienação", "DATA_ALI", "@D"},
                                     {"Descrição", "ESPC_BEM", "@S30", 30},
                                     {"Valor alienação", "VAL_ALI", rules::kAmount},
                                     {"Ganho tributável", "GAN_TRIV", rules::kAmount},
                                     {"Imposto devido", "VAL_IMPOSV", rules::kAmount},
                                     {"Não tributado", "VAL_NAOTRI", rules::kAmount}};
    if (c.dependants) table.insert(table.begin(), {"CPF alienante", "CPFALIEN", "@R 999.999.999-99"});
    def.columns = list_columns(table);
    // The gains are typed in their form: a cell is never edited in the list.
    for (ListColumn& col : def.columns) col.entry = [](ListEditor&, Value&) { return CellEntry::Stay; };
    def.append = false;
    def.calculator = false;
    def.keys[keys::kEnter] = [c](ListEditor& ed) {
        GANHO3(ed, c, ed.record() ? 1 : 0);
        return ListKey::Continue;
    };
    def.keys[keys::kIns] = [c](ListEditor& ed) {
        GANHO3(ed, c, 0);
        return ListKey::Continue;
    };
    def.remove = [](ListEditor& ed) {
        store::Table* t = ed.record();
        return t && tax::DEL_GP(ed.d, t->recno());
    };
    return def;
}

}  // namespace tarvo
