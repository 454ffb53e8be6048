// Screen 7: the summary of the computation in the simplified or the complete layout, the
// model switch and the simulators.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/form_layout.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "tax/instalments.h"
#include "tax/simulator.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

constexpr int kValueCol = 46;   // simplified layout: the values
constexpr int kSideCol = 62;    // simplified layout: the side box
constexpr int kRightCol = 40;   // complete layout: the right column
constexpr const char* kRate = "@E 99.99%";

bool final_or_departure(const Declaration& d) {
    return answer_letter(d.sum.DecFinal) == 'S' || answer_letter(d.sum.DecSaida) == 'S';
}

bool foreign_income(const Declaration& d) { return to_cents(d.sum.I13_49 + d.sum.I13_50) > 0; }

// What the summary runs on entry and after each of its fields.
void recompute(ScreenEnv& env) {
    calc_on_screen(env.state, env.d, 1, 0);
    calc_on_screen(env.state, env.d, 2, 0);
    calc_on_screen(env.state, env.d, 7, 1);
}

// After a value of the complete summary.
void after_value(FormRun& run) { calc_on_screen(screen_env(run).state, run.d, 7, 1); }

Value sum_of(FormRun& f, const char* a, const char* b) { return Value(f.number(a) + f.number(b)); }

// The balance: the value to pay or to refund.
Value balance_value(FormRun& f) {
    const auto& s = f.d.sum;
    return Value(to_cents(s.I13_36) > 0 ? s.I13_36 : s.I13_38);
}

std::string rate_text(const tax::BalanceLabel& b) { return b.zero ? std::string("Zero  ") : transform(Value(b.rate), kRate); }

// A final estate or departure declaration is always complete.
void refuse_simplified(Operator& op, const Declaration& d) {
    op.error(answer_letter(d.sum.DecFinal) == 'S' ? cp("A declaração final de espólio só pode ser uma completa")
                                                  : cp("A declaração de saída definitiva só pode ser uma completa"));
}

// Switches the model from a field of the summary: the layout is drawn again in the other one.
void switch_model(FormRun& f, const char* model) {
    f.d.reg.USAPADRAO = model;
    screen_env(f).state.LTROCOU = true;
    f.request_rebuild();
}

void summary_hint(Ui& ui, bool simple) {
    form_hint(ui, simple ? std::string("Ctrl S=Muda para completo")
                         : std::string("Ctrl S=Muda p/simplificado [Ctrl Enter]=Preenche valores mensais [ESC] Tela inicial "));
}

FormDef build_summary(FormRun& f) {
    Declaration& d = f.d;
    ScreenEnv& env = screen_env(f);
    env.state.LTROCOU = false;
    recompute(env);
    summary_hint(f.ui, tax::simplified(d));
    return summary_form(tax::simplified(d));
}

// The simulator of the complete summary (SIMUL): an extra deduction, or the income for a
// wanted result.
void run_simulator(ScreenEnv& env) {
    FormRun pop(env, simulator_form());
    pop.screen_keys = false;
    pop.open();
    for (;;) {
        const FormRead r = pop.read();
        if (r.escaped || env.state.LSAI) break;
    }
    pop.close();
}

}  // namespace

FormDef simulator_form() {
    FormDef f;
    f.id = "simulator";
    f.window = 4;
    f.title = "Simulador";
    f.top = 8;
    f.left = 12;
    f.bottom = 15;
    f.right = 67;
    f.locals = {{"nDeduc", Value(0.0)}, {"nResult", Value(0.0)}, {"nAlvo", Value(0.0)}, {"nRenda", Value(0.0)}};
    FormField deduction = with_after(entry_field("nDeduc", kMoney), [](FormRun& run) {
        if (auto v = tax::SIMUL(run.d, 1, run.number("nDeduc"))) run.set("nResult", Value(*v));
    });
    FormField target = with_valid(entry_field("nAlvo", "@Ez -999,999,999.99"), [](FormRun& run, Get&) {
        const auto v = tax::SIMUL(run.d, 2, run.number("nAlvo"));
        if (!v) return false;
        run.set("nRenda", Value(*v));
        return true;
    });
    apply_layout(f, R"(
 Dedução a mais......:            @nDeduc.......
 Resultado (+pagar -restituir):   @nResult.......

 Resultado desejado..:            @nAlvo.........
 Renda tributável necessária:     @nRenda.......
)",
                 {{"nDeduc", deduction},
                  {"nAlvo", target},
                  {"nResult", painted("nResult", "@Ez -999,999,999.99")},
                  {"nRenda", painted("nRenda", kMoney)}});
    return f;
}

FormDef summary_form(bool simplified_layout) {
    FormDef f;
    f.top = kScreenTop;
    f.left = kScreenLeft;
    f.bottom = kScreenBottom;
    f.right = kScreenRight;
    f.frame = 0;
    if (simplified_layout) {
        f.id = "summary-simplified";
        f.locals = {{"NUsaComp", Value(std::string(" "))}, {"nSImposto", Value(0.0)}, {"RENDA", Value(0.0)}};
        const std::string title = cp("Declaração Simplificada");
        f.texts.push_back({0, (62 - int(title.size())) / 2, title, 3});
        struct Row {
            const char* label;
            const char* a;
            const char* b;  // added to a ("" none)
        };
        const Row rows[] = {{"Rend.Tributável P.Jurídica do Titular", "I13_01", ""},
                            {"Rend.Tributável P.Jurídica dos Dependentes", "I13_02", ""},
                            {"Rend.Tributável P.Física/Exterior do Titular", "I13_03", "I13_49"},
                            {"Rend.Trib. P.Física/Exterior dos Dependentes", "I13_04", "I13_50"},
                            {"Rend.Tributável Acumulado do Titular", "I13_05", ""},
                            {"Rend.Tributável Acumulado dos Dependentes", "I13_06", ""},
                            {"Rend.Tributável da Atividade Rural", "I13_07", ""},
                            {"      TOTAL DOS RENDIMENTOS ................", "I13_08", ""},
                            {"Desconto Simplificado", "DESPADRAO", ""},
                            {"Base de Cálculo do Imposto", "I13_20", ""},
                            {"Imposto Devido", "I13_23", ""},
                            {"Imposto devido Recebido Acumuladamente", "I13_25", ""},
                            {"      TOTAL DO IMPOSTO DEVIDO ..............", "I13_26", ""},
                            {"Imp.Renda Retido na fonte do titular", "I13_27", ""},
                            {"Imp.Renda Retido na fonte dos dependentes", "I13_28", ""},
                            {"Carnê Leão recolhido do titular+dependentes", "I13_29", "I13_30"},
                            {"Imposto complementar", "", ""},
                            {"Imposto pago no Exterior", "I13_32", ""},
                            {"Imposto Lei 11.033/2004", "", ""},
                            {"Imposto retido RRA", "I13_34", ""},
                            {"       TOTAL DO IMPOSTO PAGO .............. ", "I13_35", ""}};
        int row = 1;
        for (const Row& r : rows) {
            f.texts.push_back({row, 1, cp(r.label), row == 8 || row == 13 || row == 21 ? 3 : 1});
            if (*r.a && *r.b) {
                const std::string a = r.a, b = r.b;
                f.shows.push_back({row, kValueCol, a + "+" + b, kMoney, 0, [a, b](FormRun& run) { return sum_of(run, a.c_str(), b.c_str()); }});
            } else if (*r.a) {
                f.shows.push_back({row, kValueCol, r.a, kMoney});
            }
            ++row;
        }
        f.shows.push_back({22, 1, "balance label", "", 44, [](FormRun& run) { return Value(tax::balance_label(run.d, true).label); }, 3});
        f.shows.push_back({22, kValueCol, "balance", kMoney, 0, balance_value, 3});
        f.texts.push_back({23, 1, cp(" quotas (até 8) ░░░░░░│")});
        f.texts.push_back({23, 25, cp("│░░░░░ no valor de  ")});
        f.shows.push_back({23, kValueCol, "I13_37", kMoney});

        // The side box: the simulation, the model switch, the warnings, the rate.
        f.texts.push_back({1, kSideCol, cp("  Simulação   "), 3});
        f.texts.push_back({2, kSideCol, "  Para pagar  "});
        f.texts.push_back({3, kSideCol, "um imposto de "});
        f.texts.push_back({5, kSideCol, "A renda devera"});
        f.texts.push_back({6, kSideCol, "    ser de    "});
        f.shows.push_back({7, kSideCol, "RENDA", "@Ez 99,999,999.99"});
        f.texts.push_back({9, kSideCol, "Mudar para o"});
        f.texts.push_back({10, kSideCol, "   completo    "});
        const char* cash[] = {"  ATENÇAO!!  ", " PROBLEMAS   ", "  NO CAIXA   "};
        for (int i = 0; i < 3; ++i) {
            const std::string line = cp(cash[i]);
            f.shows.push_back({13 + i, kSideCol, "cash warning", "", 13, [line](FormRun& run) {
                                   return Value(tax::cash_problem(run.d) ? line : std::string());
                               }});
        }
        const char* better[] = {"  ATENÇAO!!  ", " Melhor opção", "  Formulario ", "   Completo  "};
        for (int i = 0; i < 4; ++i) {
            const std::string line = cp(better[i]);
            f.shows.push_back({17 + i, kSideCol, "model warning", "", 13, [line](FormRun& run) {
                                   return Value(run.d.tax.MELHOR_COMPLETO ? line : std::string());
                               }});
        }
        f.texts.push_back({22, kSideCol, "A.Efetiva"});
        f.shows.push_back({22, kSideCol + 10, "rate", "", 7, [](FormRun& run) {
                               tax::BalanceLabel b = tax::balance_label(run.d, true);
                               return Value(rate_text(b));
                           }});

        // The fields.
        const auto after = [](FormRun& run) { recompute(screen_env(run)); };
        FormField model{"NUsaComp", 11, kSideCol + 7, "@!"};
        model.valid = [](FormRun& run, Get&) {
            const char c = run.flag("NUsaComp");
            if (c == ' ' || c == 'N') return true;
            if (c != 'S') return SNAO(run.op(), run.text("NUsaComp"));
            run.set("NUsaComp", Value(std::string(" ")));
            switch_model(run, "N");
            return true;
        };
        FormField i31{"I13_31", 17, kValueCol, kMoney};
        i31.after = after;
        FormField exter{"IR_EXTER", 18, 28, kMoney};
        exter.when = [](FormRun& run) { return foreign_income(run.d); };
        exter.valid = [](FormRun& run, Get&) {
            tax::FI13_32(run.d, 1);
            return true;
        };
        exter.after = after;
        FormField i33{"I13_33", 19, kValueCol, kMoney};
        i33.after = after;
        FormField quotas{"QTD_QUOTA", 23, 24, "@Z 9"};
        quotas.when = [](FormRun& run) { return tax::VE_QUOT(run.d); };
        quotas.valid = [](FormRun& run, Get&) {
            screen_env(run).state.AVISO_MODELO = tax::CSIMPLES(run.d, 1, 1);
            return true;
        };
        quotas.after = after;
        FormField target{"nSImposto", 4, kSideCol, "@Ez 9999,999.99"};
        target.valid = [](FormRun& run, Get&) {
            const auto income = tax::SIMUL_SIMPLES(run.d, run.number("nSImposto"));
            if (!income) return false;
            run.set("RENDA", Value(*income));
            return true;
        };
        f.fields = {model, i31, exter, i33, quotas, target};
        return f;
    }

    f.id = "summary-complete";
    f.locals = {{"cCalcinv", Value(std::string(" "))}};
    f.texts.push_back({0, 0, cp("RENDIME.TRIBUTÁVEIS"), 3});
    f.texts.push_back({0, kRightCol, cp("IMPOSTO DEVIDO"), 3});
    f.texts.push_back({9, 0, cp("DEDUÇÕES "), 3});
    f.texts.push_back({8, kRightCol, "IMPOSTO PAGO", 3});
    struct Item {
        int number;
        const char* label;
    };
    const Item left[] = {{1, "Rend. PJ Titular"},        {2, "Rend. PJ Dependente"},   {3, "Rend. PF/Ext.Titular"},
                         {4, "Rend. PF/Ext.Depend."},    {5, "Acumulados do titular"}, {6, "Acumulados do Depend."},
                         {7, "Resul.Trib.Ativ.Rural"},   {8, "TOTAL"},                 {9, "Prev.Oficial/Funpresp"},
                         {10, "Prev.oficial no RRA"},    {11, "Prev.Privada/FAPI"},    {12, "Dependentes"},
                         {13, "Despesas c/ Instrução"},  {14, "Despesas médicas"},     {15, "Pensão Judicial"},
                         {16, "Pensão Escritura Pub."},  {17, "Pensão Judicial (RRA)"}, {18, "Livro Caixa"},
                         {19, "TOTAL"}};
    const Item right[] = {{20, "Base de cálculo"},        {21, "Imposto devido"},        {22, "Deduções Incentivo"},
                          {23, "Imposto devido I"},       {24, ""},                      {25, "Imposto devido RRA"},
                          {26, "TOTAL IMPOSTO DEVIDO"},   {27, "Imp.Retido Titular"},    {28, "Imp.Retido Dependen."},
                          {29, "Carne Leão Titular"},     {30, "Carne Leão Dependen."},  {31, "Imposto Complementar"},
                          {32, "Imposto pg. Exterior"},   {33, "IR Retido Lei 11.003"},  {34, "Imposto Retido RRA"},
                          {35, "TOTAL IMPOSTO PAGO"},     {36, "(a pagar)"},             {37, "Em"},
                          {38, "(a restituir)"}};
    const auto name_of = [](int n) { return std::string("I13_") + (n < 10 ? "0" : "") + std::to_string(n); };
    const auto after = after_value;
    std::vector<FormField> fields;
    FormField i31, i33, quotas;
    int row = 1;
    for (const Item& it : left) {
        if (it.number == 9) row = 10;
        const std::string num = (it.number < 10 ? "0" : "") + std::to_string(it.number) + " ";
        f.texts.push_back({row, 0, num + cp(it.label), it.number == 8 || it.number == 19 ? 3 : 1});
        if (it.number == 3 || it.number == 4) {
            const std::string a = name_of(it.number), b = it.number == 3 ? "I13_49" : "I13_50";
            f.shows.push_back({row, 25, a + "+" + b, kMoney, 0, [a, b](FormRun& run) { return sum_of(run, a.c_str(), b.c_str()); }});
        } else {
            f.shows.push_back({row, 25, name_of(it.number), kMoney});
        }
        ++row;
    }
    row = 1;
    for (const Item& it : right) {
        if (it.number == 27) row = 9;
        f.texts.push_back({row, kRightCol, std::to_string(it.number) + " " + cp(it.label), it.number == 26 || it.number == 35 ? 3 : 1});
        const std::string name = name_of(it.number);
        if (it.number == 31 || it.number == 33) {
            FormField field{name, row, 64, kMoney};
            field.after = after;
            (it.number == 31 ? i31 : i33) = field;
        } else {
            f.shows.push_back({row, 64, name, kMoney});
        }
        if (it.number == 37) {
            f.texts.push_back({row, kRightCol + 8, "Quotas de"});
            quotas = FormField{"QTD_QUOTA", row, kRightCol + 6, "@Z 9"};
            quotas.when = [](FormRun& run) { return tax::VE_QUOT(run.d); };
            quotas.after = after;
        }
        ++row;
    }
    f.texts.push_back({21, 0, "Aliquota Efetiva"});
    f.shows.push_back({21, 17, "rate", "", 7, [](FormRun& run) { return Value(rate_text(tax::balance_label(run.d, false))); }});
    f.shows.push_back({21, 26, "balance label", "", 20, [](FormRun& run) { return Value(tax::balance_label(run.d, false).label); }, 3});
    f.shows.push_back({21, 47, "balance", kMoney, 0, balance_value, 3});
    f.shows.push_back({22, 0, "AVISO_MODELO", "", 58, [](FormRun& run) { return Value(screen_env(run).state.AVISO_MODELO); }, 3});
    f.shows.push_back({22, 61, "cash warning", "", 18, [](FormRun& run) {
                           return Value(tax::cash_problem(run.d) ? std::string("PROBLEMA NO CAIXA!") : std::string());
                       }, 3});
    f.texts.push_back({23, 0, "Simulador"});
    f.texts.push_back({23, 13, "Mudar para Simples"});
    f.texts.push_back({23, 35, "IR exterior"});

    // The model field is open on a final estate or departure declaration too, so that the
    // operator is told why the switch is refused.
    FormField model{"USAPADRAO", 23, 32, "@!"};
    model.valid = [](FormRun& run, Get&) {
        // CONF_PADR: S switches to the simplified model.
        const char c = run.flag("USAPADRAO");
        if (c == 'N') return true;
        if (c != 'S') {
            SNAO(run.op(), run.text("USAPADRAO"));
            return false;
        }
        if (final_or_departure(run.d)) {
            refuse_simplified(run.op(), run.d);
            run.set("USAPADRAO", Value(std::string("N")));
            return false;
        }
        switch_model(run, "S");
        return true;
    };
    FormField exter{"IR_EXTER", 23, 47, kMoney};
    exter.when = [](FormRun& run) { return foreign_income(run.d); };
    exter.valid = [](FormRun& run, Get&) {
        tax::FI13_32(run.d, 1);
        return true;
    };
    exter.after = after;
    FormField simulate{"cCalcinv", 23, 10, "@!"};
    simulate.when = [](FormRun& run) { return !final_or_departure(run.d); };
    simulate.valid = [](FormRun& run, Get&) {
        // FAZINVER: S opens the simulator.
        const char c = run.flag("cCalcinv");
        if (c == ' ' || c == 'N') return true;
        if (c != 'S') {
            run.op().error(cp("Digite S (sim) ou N (não) se deseja simular   \n"
                              "o imposto com uma dedução a mais ou a renda   \n"
                              "necessária para um resultado desejado.        "));
            return false;
        }
        run.set("cCalcinv", Value(std::string(" ")));
        run_simulator(screen_env(run));
        return true;
    };
    f.fields = {model, i31, exter, i33, quotas, simulate};
    return f;
}

int run_summary(ScreenEnv& env) {
    Declaration& d = env.d;
    env.state.TELA = 7;
    // A final estate or a departure declaration is always complete.
    if (final_or_departure(d) && answer_letter(d.reg.USAPADRAO) != 'N') {
        if (answer_letter(d.reg.USAPADRAO) == 'S') refuse_simplified(env.op(), d);
        d.reg.USAPADRAO = "N";
    }
    env.state.LTROCOU = false;
    recompute(env);
    if (!foreign_income(d)) d.sum.I13_32 = 0;
    const bool simple = tax::simplified(d);
    FormRun f(env, summary_form(simple));
    f.builder = build_summary;
    f.open(7);
    summary_hint(env.ui, simple);
    const int key = form_loop(f, [](FormRun& run, const FormRead&) {
        recompute(screen_env(run));
        run.rebuild(summary_form(tax::simplified(run.d)));
        return true;
    });
    env.state.LTROCOU = false;
    return key;
}

}  // namespace tarvo
