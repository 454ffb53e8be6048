// Screen 3 (exempt income, income taxed exclusively at source, the exempt capital gains)
// and the direct donation of screen 4.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "entry/form_layout.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "store/access.h"
#include "model/declaration.h"
#include "model/income_items.h"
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

using model::IncomeItem;
using model::IncomeSection;
using model::IncomeSource;

// The form's mark of an item: "*" entered in the income lists, "**" filled by the program.
const char* mark_of(const IncomeItem& item) {
    switch (item.source) {
        case IncomeSource::Lines: return "*";
        case IncomeSource::Program:
        case IncomeSource::Window: return "**";
        case IncomeSource::Typed: break;
    }
    return "";
}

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
    for (const IncomeItem* r : model::form_items(IncomeSection::Exempt)) {
        if (*mark_of(*r)) f.texts.push_back({row, 0, mark_of(*r), 2});
        f.texts.push_back({row, 2, cp(r->screen_label)});
        if (r->source == IncomeSource::Typed || r->source == IncomeSource::Window) {
            FormField field{r->summary, row, kExemptValueCol, kMoney};
            if (r->source == IncomeSource::Window) field.valid = [](FormRun& run, Get&) { return MOS_CAL(run); };
            else field.after = [](FormRun& run) { tax::CALC(run.d, 3, 1); };
            f.fields.push_back(field);
        } else {
            f.shows.push_back({row, kExemptValueCol, r->summary, kMoney});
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
    f.texts.push_back({0, 42, "Informado", 3});
    f.texts.push_back({0, 58, "Calculado", 3});
    int row = 1;
    for (const IncomeItem* r : model::form_items(IncomeSection::CapitalGain)) {
        f.texts.push_back({row, 1, cp(r->screen_label)});
        FormField field{r->summary, row, 38, kMoney};
        field.after = [](FormRun& run) { tax::CALC(run.d, 5); };
        f.fields.push_back(field);
        f.shows.push_back({row, 54, r->computed, kMoney});
        ++row;
    }
    f.texts.push_back({row + 1, 1, "Totais....."});
    f.shows.push_back({row + 1, 38, "I3_04D", kMoney});
    f.shows.push_back({row + 1, 54, "I3_04C", kMoney});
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

std::vector<std::pair<std::string, std::string>> section_items(IncomeSection section) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const IncomeItem* r : model::form_items(section)) out.emplace_back(r->summary, cp(r->screen_label));
    return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> exempt_items() { return section_items(IncomeSection::Exempt); }

std::vector<std::pair<std::string, std::string>> exclusive_items() { return section_items(IncomeSection::Exclusive); }

FormDef exclusive_form() {
    FormDef f = screen_form("exclusive", cp("RENDIMENTOS SUJEITOS À TRIBUTAÇÃO EXCLUSIVA/DEFINITIVA"));
    int row = 1;
    for (const IncomeItem* r : model::form_items(IncomeSection::Exclusive)) {
        f.texts.push_back({row, 2, cp(r->screen_label)});
        f.shows.push_back({row, 62, r->summary, kMoney});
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
