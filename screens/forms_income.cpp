// Screen 3 (exempt income, income taxed exclusively at source, the exempt capital gains)
// and the direct donation of screen 4.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/form_layout.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/payment_limits.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {

// ---------------------------------------------------------------- shared by the forms

FormDef screen_form(std::string id, std::string title) {
    FormDef f;
    f.id = std::move(id);
    f.title = std::move(title);
    f.top = kScreenTop;
    f.left = kScreenLeft;
    f.bottom = kScreenBottom;
    f.right = kScreenRight;
    f.frame = 2;
    return f;
}

int form_loop(FormRun& f, const std::function<bool(FormRun&, const FormRead&)>& again) {
    for (;;) {
        if (f.def.fields.empty()) {
            const int key = f.ui.input.read_key(Input::kForever, Input::Mode::Normal);
            if (key == keys::kEsc || is_screen_key(key) || screen_env(f).state.LSAI) return key;
            continue;
        }
        int start = 0;
        if (ScreenJump& jump = screen_env(f).jump; jump.LTEMERR) {
            // A notice or a finding named the field to start on.
            start = std::clamp(jump.NQCOL - 1, 0, int(f.def.fields.size()) - 1);
            jump = {};
        }
        const FormRead r = f.read(start);
        if (screen_env(f).state.LSAI) return r.key ? r.key : keys::kEsc;
        if (r.escaped) return keys::kEsc;
        if (r.hot) return r.key;
        if (again && !again(f, r)) return r.key;
    }
}

namespace {

// ---------------------------------------------------------------- exempt income

struct ExemptRow {
    const char* name;
    const char* mark;  // "*" from the income lists, "**" filled by the program
    const char* label;
    bool editable;
};

// The items in the order of the form.
const ExemptRow kExempt[] = {
    {"I3_01", "*", "01.Bolsa de Estudo que não representa vantagem ou serviço", false},
    {"I3_15", "*", "02.Bolsa de estudo recebida como doação por Medico residente", false},
    {"I3_02", "", "03.Capital ou prêmio de seguro pago por morte ou invalidez", true},
    {"I3_03", "*", "04.Indenizações p/rescisão ou acidentes de trabalho,PDV, FGTS", false},
    {"I3_04", "**", "Ganhos de capitais isentos (tecle enter para editar)", true},
    {"I3_05", "*", "09.Lucros e dividendos recebidos pelo titular e dependentes", false},
    {"I3_06", "*", "10.Parcela isenta da reserva remunerada/aposent.Maior 65 anos", false},
    {"I3_07", "*", "11.Pensão,aposentadoria ou reforma  moléstia grave/invalidez", false},
    {"I3_08", "*", "12.Rendimentos de caderneta de poupança e letras hipotecárias", false},
    {"I3_09", "*", "13.Rendimentos de Sócio ou Titular de ME/EPP exceto ProLabor", false},
    {"I3_10", "*", "14.Transferência patrimonial  - doações e heranças", false},
    {"I3_11", "**", "15.Parcela isenta correspondente a atividade rural", false},
    {"I3_12", "*", "16.IR de anos anteriores compensado judicialmente nesse ano", false},
    {"I3_13", "*", "17.75% rend. recebido por servidor no exterior convertido R$", false},
    {"I3_14", "*", "18.Incorporação de reservas ao capital/Bonificação em ações", false},
    {"I3_17", "*", "19.Transferência patrimonial- meações,dissolução soc.conjugal", false},
    {"I3_18", "*", "20.Ganhos liquido em mercado a vista na bolsa até 20mil ao mes", false},
    {"I3_19", "*", "21.Ganhos liquido em ouro, ativo financeiro até 20mil ao mes", false},
    {"I3_20", "**", "22.Recuperação de prejuízos em Renda Variável", false},
    {"I3_21", "", "23.Rendimentos bruto até 90% transp. carga,trator,terraplan.", true},
    {"I3_22", "", "24.Rendimentos bruto até 40% transporte de passageiros", true},
    {"I3_23", "", "25.Restituição do imposto de renda de anos anteriores", true},
    {"I3_24", "*", "26.Outros", false},
};

constexpr int kExemptValueCol = 65;

// MOS_CAL: the exempt capital gains, typed and computed.
bool MOS_CAL(FormRun& outer) {
    ScreenEnv& env = screen_env(outer);
    FormRun pop(env, capital_gain_form());
    pop.screen_keys = false;
    pop.open();
    pop.read();
    pop.close();
    tax::CALC(env.d, 5);
    tax::CALC(env.d, 3, 1);
    return true;
}

}  // namespace

FormDef exempt_form() {
    FormDef f;
    f.id = "exempt";
    f.top = kScreenTop;
    f.left = kScreenLeft;
    f.bottom = kScreenBottom;
    f.right = kScreenRight;
    f.frame = 0;
    int row = 0;
    for (const ExemptRow& r : kExempt) {
        if (*r.mark) f.texts.push_back({row, 0, r.mark, 2});
        f.texts.push_back({row, 2, cp(r.label)});
        if (r.editable) {
            FormField field{r.name, row, kExemptValueCol, kMoney};
            if (std::string(r.name) == "I3_04") field.valid = [](FormRun& run, Get&) { return MOS_CAL(run); };
            else field.after = [](FormRun& run) { tax::CALC(run.d, 3, 1); };
            f.fields.push_back(field);
        } else {
            f.shows.push_back({row, kExemptValueCol, r.name, kMoney});
        }
        ++row;
    }
    f.texts.push_back({row, 0, cp("Itens com * lançar na tela F1 ** o programa lança.    Total... "), 3});
    f.shows.push_back({row, kExemptValueCol, "I13_44", kMoney, 0, {}, 3});
    return f;
}

FormDef capital_gain_form() {
    FormDef f;
    f.id = "capital-gain";
    f.window = 4;
    f.title = "Ganhos de capital";
    f.top = 8;
    f.left = 4;
    f.bottom = 16;
    f.right = 75;
    f.frame = 2;
    const auto computed = [](const char* name) {
        return with_after(entry_field(name, kMoney), [](FormRun& run) { tax::CALC(run.d, 5); });
    };
    apply_layout(f, R"(
                                          {3}Informado{}       {3}Calculado
 05.Bens de pequeno valor             @I3_04GCPV....  @I3_04GCPVC...
 06.Único imóvel nos últimos 5 anos   @I3_04UNIC....  @I3_04UNICC...
 07.Outros bens imóveis(Val.Redução)  @I3_04REDU....  @I3_04REDUC...
 08.Moeda extrangeira em espécie      @I3_04EXTR....  @I3_04EXTRC...

 Totais.....                          @I3_04D.......  @I3_04C.......
)",
                 {{"I3_04GCPV", computed("I3_04GCPV")},
                  {"I3_04GCPVC", painted("I3_04GCPVC", kMoney)},
                  {"I3_04UNIC", computed("I3_04UNIC")},
                  {"I3_04UNICC", painted("I3_04UNICC", kMoney)},
                  {"I3_04REDU", computed("I3_04REDU")},
                  {"I3_04REDUC", painted("I3_04REDUC", kMoney)},
                  {"I3_04EXTR", computed("I3_04EXTR")},
                  {"I3_04EXTRC", painted("I3_04EXTRC", kMoney)},
                  {"I3_04D", painted("I3_04D", kMoney)},
                  {"I3_04C", painted("I3_04C", kMoney)}});
    return f;
}

int run_exempt(ScreenEnv& env) {
    Declaration& d = env.d;
    tax::CALC(d, 5);
    tax::SOMA_TRIBENAO(d, 1);
    form_hint(env.ui, "TAB Proxima pagina ");
    FormRun f(env, exempt_form());
    f.open(3);
    const int key = form_loop(f, [](FormRun& run, const FormRead&) {
        tax::CALC(run.d, 7, 0);
        return true;
    });
    tax::CALC(d, 7, 0);
    return key;
}

// ---------------------------------------------------------------- exclusive income

namespace {

const char* kExclusive[][2] = {{"I4_01", "01.Décimo terceiro salário"},
                             {"I4_02", "02.Ganhos de capital na alienação de bens e ou direitos"},
                             {"I4_11", "03.Ganhos na alienação bens/aplicações em moeda estrangeira"},
                             {"I4_12", "04.Ganhos na alienação em moeda estrangeira em especie"},
                             {"I4_03", "05.Ganhos líquidos em Renda variável"},
                             {"I4_04", "06.Rendimentos de aplicações financeiras"},
                             {"I4_05", "07.Rendimentos recebidos acumuladamente pelo titular"},
                             {"I4_06", "08.Décimo terceiro salário recebido pelos dependentes"},
                             {"I4_07", "09.Rendimentos recebidos acumuladamente pelos dependentes"},
                             {"I4_08", "10.Juros Sobre Capital Próprio"},
                             {"I4_09", "11.Participação nos Lucros e Resultados"},
                             {"I4_10", "12.Outros"}};

}  // namespace

std::vector<std::pair<std::string, std::string>> exempt_items() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const ExemptRow& r : kExempt) out.emplace_back(r.name, cp(r.label));
    return out;
}

std::vector<std::pair<std::string, std::string>> exclusive_items() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& r : kExclusive) out.emplace_back(r[0], cp(r[1]));
    return out;
}

FormDef exclusive_form() {
    FormDef f = screen_form("exclusive", cp("RENDIMENTOS SUJEITOS À TRIBUTAÇÃO EXCLUSIVA/DEFINITIVA"));
    int row = 1;
    for (const auto& r : kExclusive) {
        f.texts.push_back({row, 2, cp(r[1])});
        f.shows.push_back({row, 62, r[0], kMoney});
        ++row;
    }
    f.texts.push_back({row + 1, 2, "Total...", 3});
    f.shows.push_back({row + 1, 62, "I13_45", kMoney, 0, {}, 3});
    return f;
}

int run_exclusive(ScreenEnv& env) {
    Declaration& d = env.d;
    tax::CALC(d, 5);
    tax::SOMA_TRIBENAO(d, 1);
    form_hint(env.ui, "TAB Proxima pagina ");
    FormRun f(env, exclusive_form());
    f.open(3);
    for (;;) {
        const int key = env.ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (env.state.LSAI) return keys::kEsc;
        if (key == keys::kAltW && !env.ui.input.last_key_bound()) {
            env.services.save();
            continue;
        }
        if (key == keys::kEsc || is_screen_key(key)) return key;
        if (!env.ui.input.last_key_bound()) f.paint();
    }
}

// ---------------------------------------------------------------- direct donation

namespace {

const char* kFundCnpj[2] = {"19.091.798/0001-52", "19.091.758/0001-00"};

}  // namespace

FormDef donation_form(int fund, int level) {
    FormDef f;
    f.id = "donation-" + std::to_string(fund) + "-" + std::to_string(level);
    f.title = fund == 2 ? cp("DOAÇÃO AOS FUNDOS CONTROLADOS PELOS CONSELHOS DO IDOSO")
                        : cp("DADOS DA DOAÇÃO - ESTATUTO DA CRIANÇA E ADOLESCENTE ");
    f.top = 6;
    f.left = 4;
    f.bottom = 16;
    f.right = 75;
    f.frame = 2;
    f.locals = {{"UFDOA", Value(std::string(2, ' '))},
                {"CIDDOA", Value(std::string(40, ' '))},
                {"VALDOA", Value(0.0)},
                {"CNPJDOA", Value(std::string(18, ' '))},
                {"DISPONIVEL", Value(0.0)}};
    const char* level_text = level == 1 ? "Fundo Nacional" : level == 2 ? "Fundo Estadual" : "Fundo Municipal";
    // The fund's CNPJ after the level's name, at column 30.
    apply_layout(f, std::string(R"(

   UF        Valor Disponivel para doação   @DISPONIVEL...

 {3})") + level_text + "{}" + std::string(29 - std::string(level_text).size(), ' ') + "@CNPJDOA..........",
                 {{"DISPONIVEL", painted("DISPONIVEL", kMoney)}, {"CNPJDOA", painted("CNPJDOA", "", 18)}});
    if (level == 2)
        apply_layout(f, " UF: @UF", {{"UF", with_valid(entry_field("UFDOA", "@!"), [fund](FormRun& run, Get&) {
                                          std::string city, cnpj;
                                          if (!VEEST(run.env, fund, run.text("UFDOA"), city, cnpj)) return false;
                                          run.set("CNPJDOA", Value(cnpj));
                                          return true;
                                      })}},
                     5);
    if (level == 3) {
        apply_layout(f, " UF: @UF", {{"UF", with_valid(entry_field("UFDOA", "@!!"), [](FormRun& run, Get&) {
                                          return VESIGLA(run.text("UFDOA")) && run.text("UFDOA") != "EX";
                                      })}},
                     5);
        apply_layout(f, " Cidade: @CIDDOA.................................",
                     {{"CIDDOA", with_valid(entry_field("CIDDOA", "@S40!"), [fund](FormRun& run, Get&) {
                           std::string c = run.text("CIDDOA"), cnpj;
                           if (!VEEST(run.env, fund, run.text("UFDOA"), c, cnpj)) return false;
                           run.set("CIDDOA", Value(pad_right(c, 40)));
                           run.set("CNPJDOA", Value(cnpj));
                           return true;
                       })}},
                     6);
    }
    apply_layout(f, " Valor da doação: @VALDOA.......",
                 {{"VALDOA", with_valid(entry_field("VALDOA", kMoney), [fund](FormRun& run, Get&) {
                       return tax::VELIMD(run.d, fund, run.number("VALDOA"));
                   })}},
                 8);
    return f;
}

int run_donation(ScreenEnv& env, int fund) {
    Declaration& d = env.d;
    Operator& op = env.op();
    if (trim(d.reg.USAPADRAO).empty()) {
        op.error(cp("Marque o tipo de declaração na tela F7"));
        return keys::kEsc;
    }
    tax::CALC(d, 7, 0);
    const double available = tax::LIMDOA(d, fund);
    if (!(to_cents(available) > 0)) {
        op.error(cp("Não há valor disponível para a doação direta na declaração"));
        return keys::kEsc;
    }
    const std::string who = fund == 2 ? "Idoso " : "ECA ";
    for (;;) {
        const int level = MSGALERT(env.ui, cp("Para Fundo Nacional ;Para Fundo Estadual ;Para Fundo Municipal; "),
                                   {"Nacional", "Estadual", "Municipal"}, {}, cp("Doação direta para o ") + who);
        if (level <= 0) return keys::kEsc;
        FormRun f(env, donation_form(fund, level));
        f.locals["DISPONIVEL"] = Value(available);
        if (level == 1) f.locals["CNPJDOA"] = Value(std::string(kFundCnpj[fund == 2 ? 1 : 0]));
        f.open();
        const FormRead r = f.read();
        f.close();
        if (env.state.LSAI) return keys::kEsc;
        if (r.escaped) return keys::kEsc;
        if (r.key == keys::kTab || r.key == keys::kShiftTab || r.hot) return r.key;
        const double value = f.number("VALDOA");
        if (!(to_cents(value) > 0)) return keys::kEsc;
        if (op.ask_yes_no(cp("Confirma a doação"), 'N') != 'S') continue;
        const std::string uf = f.text("UFDOA");
        std::string description = who;
        if (level == 1) description += "Nacional ";
        else if (level == 2) description += "Estadual - " + uf;
        else description += f.text("CIDDOA") + " - " + uf;
        if (!d.list_open(6)) {
            op.error(cp("A lista de pagamentos não está aberta."));
            return keys::kEsc;
        }
        store::Table& t = d.list(6);
        if (!d.access.ADD_REC(t)) return keys::kEsc;
        t.put("CPF", Value(d.CPF()));
        t.put("I6_1", Value(description));
        t.put("I6_2", Value(f.text("CNPJDOA")));
        t.put("I6_3", Value(fund == 2 ? 49.0 : 39.0));
        t.put("I6_4", Value(value));
        t.unlock();
        t.commit();
        d.tax.JA_CALC = false;
        tax::CALC(d, 4, 0);
        tax::CALC(d, 7, 0);
        return keys::kEnter;
    }
}

}  // namespace tarvo
