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

// A summary value, and the sum of two shown as one.
FormShow money(std::string name) { return painted(std::move(name), kMoney); }
FormShow sum(std::string a, std::string b) {
    return painted(a + "+" + b, kMoney, 0, [a, b](FormRun& run) { return sum_of(run, a.c_str(), b.c_str()); });
}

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

// The status line names what switches the model: S in the field beside "Mudar para ..."
// (no key does it: Ctrl+S is the Left arrow in the key numbering); Alt+U fills a value
// from its months.
void summary_hint(Ui& ui, bool simple) {
    form_hint(ui, simple ? std::string("Mudar para o completo: S  [Alt U]=Preenche valores mensais  [ESC] Tela inicial")
                         : std::string("Mudar para Simples: S  [Alt U]=Preenche valores mensais  [ESC] Tela inicial"));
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

// The tax paid abroad, open when there is foreign income; its credit limit applied on leaving.
FormField foreign_tax_field(const decltype(FormField::after)& after) {
    FormField exter = entry_field("IR_EXTER", kMoney);
    exter.when = [](FormRun& run) { return foreign_income(run.d); };
    exter.valid = [](FormRun& run, Get&) {
        tax::FI13_32(run.d, 1);
        return true;
    };
    exter.after = after;
    return exter;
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
        // The fields.
        const auto after = [](FormRun& run) { recompute(screen_env(run)); };
        FormField model = entry_field("NUsaComp", "@!");
        model.valid = [](FormRun& run, Get&) {
            const char c = run.flag("NUsaComp");
            if (c == ' ' || c == 'N') return true;
            if (c != 'S') return SNAO(run.op(), run.text("NUsaComp"));
            run.set("NUsaComp", Value(std::string(" ")));
            switch_model(run, "N");
            return true;
        };
        FormField i31 = entry_field("I13_31", kMoney);
        i31.after = after;
        FormField exter = foreign_tax_field(after);
        FormField i33 = entry_field("I13_33", kMoney);
        i33.after = after;
        FormField quotas = entry_field("QTD_QUOTA", "@Z 9");
        quotas.when = [](FormRun& run) { return tax::VE_QUOT(run.d); };
        quotas.valid = [](FormRun& run, Get&) {
            screen_env(run).state.AVISO_MODELO = tax::CSIMPLES(run.d, 1, 1);
            return true;
        };
        quotas.after = after;
        FormField target = entry_field("nSImposto", "@Ez 9999,999.99");
        target.valid = [](FormRun& run, Get&) {
            const auto income = tax::SIMUL_SIMPLES(run.d, run.number("nSImposto"));
            if (!income) return false;
            run.set("RENDA", Value(*income));
            return true;
        };
        // A line of a warning, shown while `when` holds.
        const auto warning = [](const char* name, const char* text, bool (*when)(const Declaration&)) {
            const std::string line = cp(text);
            return painted(name, "", 13, [line, when](FormRun& run) { return Value(when(run.d) ? line : std::string()); });
        };
        const auto cash = [warning](const char* text) { return warning("cash warning", text, tax::cash_problem); };
        const auto better = [warning](const char* text) {
            return warning("model warning", text, [](const Declaration& d) { return d.tax.MELHOR_COMPLETO; });
        };
        // The side box: the simulation, the model switch (m NUsaComp), the warnings, the rate.
        // q QTD_QUOTA.
        apply_layout(f, R"(
                   {3}Declaração Simplificada
 Rend.Tributável P.Jurídica do Titular        @I13_01.......  {3}  Simulação   {}
 Rend.Tributável P.Jurídica dos Dependentes   @I13_02.......    Para pagar
 Rend.Tributável P.Física/Exterior do Titular @I13_03_49....  um imposto de
 Rend.Trib. P.Física/Exterior dos Dependentes @I13_04_50....  @nSImposto.
 Rend.Tributável Acumulado do Titular         @I13_05.......  A renda devera
 Rend.Tributável Acumulado dos Dependentes    @I13_06.......      ser de
 Rend.Tributável da Atividade Rural           @I13_07.......  @RENDA.......
 {3}      TOTAL DOS RENDIMENTOS ................{} @I13_08.......
 Desconto Simplificado                        @DESPADRAO....  Mudar para o
 Base de Cálculo do Imposto                   @I13_20.......     completo
 Imposto Devido                               @I13_23.......         @m
 Imposto devido Recebido Acumuladamente       @I13_25.......
 {3}      TOTAL DO IMPOSTO DEVIDO ..............{} @I13_26.......  @cash1.......
 Imp.Renda Retido na fonte do titular         @I13_27.......  @cash2.......
 Imp.Renda Retido na fonte dos dependentes    @I13_28.......  @cash3.......
 Carnê Leão recolhido do titular+dependentes  @I13_29_30....
 Imposto complementar                         @I13_31.......  @better1.....
 Imposto pago no Exterior   @IR_EXTER.....    @I13_32.......  @better2.....
 Imposto Lei 11.033/2004                      @I13_33.......  @better3.....
 Imposto retido RRA                           @I13_34.......  @better4.....
 {3}       TOTAL DO IMPOSTO PAGO .............. {} @I13_35.......
 @saldo_rotulo............................... @balance......  A.Efetiva @rate..
  quotas (até 8) ░░░░░░│@{q}│░░░░░ no valor de   @I13_37.......
)",
                     {{"I13_01", money("I13_01")},
                      {"I13_02", money("I13_02")},
                      {"I13_03_49", sum("I13_03", "I13_49")},
                      {"I13_04_50", sum("I13_04", "I13_50")},
                      {"I13_05", money("I13_05")},
                      {"I13_06", money("I13_06")},
                      {"I13_07", money("I13_07")},
                      {"I13_08", money("I13_08")},
                      {"DESPADRAO", money("DESPADRAO")},
                      {"I13_20", money("I13_20")},
                      {"I13_23", money("I13_23")},
                      {"I13_25", money("I13_25")},
                      {"I13_26", money("I13_26")},
                      {"I13_27", money("I13_27")},
                      {"I13_28", money("I13_28")},
                      {"I13_29_30", sum("I13_29", "I13_30")},
                      {"I13_32", money("I13_32")},
                      {"I13_34", money("I13_34")},
                      {"I13_35", money("I13_35")},
                      {"saldo_rotulo", painted("balance label", "", 44,
                                               [](FormRun& run) { return Value(tax::balance_label(run.d, true).label); }, 3)},
                      {"balance", painted("balance", kMoney, 0, balance_value, 3)},
                      {"I13_37", money("I13_37")},
                      {"RENDA", painted("RENDA", "@Ez 99,999,999.99")},
                      {"cash1", cash("  ATENÇAO!!  ")},
                      {"cash2", cash(" PROBLEMAS   ")},
                      {"cash3", cash("  NO CAIXA   ")},
                      {"better1", better("  ATENÇAO!!  ")},
                      {"better2", better(" Melhor opção")},
                      {"better3", better("  Formulario ")},
                      {"better4", better("   Completo  ")},
                      {"rate", painted("rate", "", 7,
                                       [](FormRun& run) {
                                           tax::BalanceLabel b = tax::balance_label(run.d, true);
                                           return Value(rate_text(b));
                                       })},
                      {"m", model},
                      {"I13_31", i31},
                      {"IR_EXTER", exter},
                      {"I13_33", i33},
                      {"q", quotas},
                      {"nSImposto", target}});
        return f;
    }

    f.id = "summary-complete";
    f.locals = {{"cCalcinv", Value(std::string(" "))}};
    const auto after = after_value;
    // The model field is open on a final estate or departure declaration too, so that the
    // operator is told why the switch is refused.
    FormField model = entry_field("USAPADRAO", "@!");
    model.valid = [](FormRun& run, Get&) {
        // CONF_PADR: S switches to the simplified model.
        const char c = run.flag("USAPADRAO");
        if (c == 'N') return true;
        if (c != 'S') {
            return SNAO(run.op(), run.text("USAPADRAO"));  // false, with its message
        }
        if (final_or_departure(run.d)) {
            refuse_simplified(run.op(), run.d);
            run.set("USAPADRAO", Value(std::string("N")));
            return false;
        }
        switch_model(run, "S");
        return true;
    };
    FormField exter = foreign_tax_field(after);
    FormField simulate = entry_field("cCalcinv", "@!");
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
    // Short keys: q QTD_QUOTA, p USAPADRAO (the switch to the simplified model), s cCalcinv
    // (the simulator).
    std::vector<LayoutItem> items = {{"I13_01", money("I13_01")}, {"I13_02", money("I13_02")},
                                     {"I13_03_49", sum("I13_03", "I13_49")}, {"I13_04_50", sum("I13_04", "I13_50")}};
    for (const char* n : {"I13_05", "I13_06", "I13_07", "I13_08", "I13_09", "I13_10", "I13_11", "I13_12", "I13_13", "I13_14",
                          "I13_15", "I13_16", "I13_17", "I13_18", "I13_19", "I13_20", "I13_21", "I13_22", "I13_23", "I13_24",
                          "I13_25", "I13_26", "I13_27", "I13_28", "I13_29", "I13_30", "I13_32", "I13_34", "I13_35", "I13_36",
                          "I13_37", "I13_38"})
        items.push_back({n, money(n)});
    const std::vector<LayoutItem> rest = {
        {"rate", painted("rate", "", 7, [](FormRun& run) { return Value(rate_text(tax::balance_label(run.d, false))); })},
        {"saldo_rotulo", painted("balance label", "", 20,
                                 [](FormRun& run) { return Value(tax::balance_label(run.d, false).label); }, 3)},
        {"balance", painted("balance", kMoney, 0, balance_value, 3)},
        {"AVISO_MODELO", painted("AVISO_MODELO", "", 58,
                                 [](FormRun& run) { return Value(screen_env(run).state.AVISO_MODELO); }, 3)},
        {"caixa", painted("cash warning", "", 18,
                          [](FormRun& run) {
                              return Value(tax::cash_problem(run.d) ? std::string("PROBLEMA NO CAIXA!") : std::string());
                          },
                          3)},
        {"p", model},
        {"I13_31", with_after(entry_field("I13_31", kMoney), after)},
        {"IR_EXTER", exter},
        {"I13_33", with_after(entry_field("I13_33", kMoney), after)},
        {"q", with_after(with_when(entry_field("QTD_QUOTA", "@Z 9"), [](FormRun& run) { return tax::VE_QUOT(run.d); }), after)},
        {"s", simulate}};
    items.insert(items.end(), rest.begin(), rest.end());
    apply_layout(f, R"(
{3}RENDIME.TRIBUTÁVEIS{}                     {3}IMPOSTO DEVIDO
01 Rend. PJ Titular      @I13_01....... 20 Base de cálculo      @I13_20.......
02 Rend. PJ Dependente   @I13_02....... 21 Imposto devido       @I13_21.......
03 Rend. PF/Ext.Titular  @I13_03_49.... 22 Deduções Incentivo   @I13_22.......
04 Rend. PF/Ext.Depend.  @I13_04_50.... 23 Imposto devido I     @I13_23.......
05 Acumulados do titular @I13_05....... 24                      @I13_24.......
06 Acumulados do Depend. @I13_06....... 25 Imposto devido RRA   @I13_25.......
07 Resul.Trib.Ativ.Rural @I13_07....... {3}26 TOTAL IMPOSTO DEVIDO{} @I13_26.......
{3}08 TOTAL{}                 @I13_08....... {3}IMPOSTO PAGO
{3}DEDUÇÕES {}                               27 Imp.Retido Titular   @I13_27.......
09 Prev.Oficial/Funpresp @I13_09....... 28 Imp.Retido Dependen. @I13_28.......
10 Prev.oficial no RRA   @I13_10....... 29 Carne Leão Titular   @I13_29.......
11 Prev.Privada/FAPI     @I13_11....... 30 Carne Leão Dependen. @I13_30.......
12 Dependentes           @I13_12....... 31 Imposto Complementar @I13_31.......
13 Despesas c/ Instrução @I13_13....... 32 Imposto pg. Exterior @I13_32.......
14 Despesas médicas      @I13_14....... 33 IR Retido Lei 11.003 @I13_33.......
15 Pensão Judicial       @I13_15....... 34 Imposto Retido RRA   @I13_34.......
16 Pensão Escritura Pub. @I13_16....... {3}35 TOTAL IMPOSTO PAGO{}   @I13_35.......
17 Pensão Judicial (RRA) @I13_17....... 36 (a pagar)            @I13_36.......
18 Livro Caixa           @I13_18....... 37 Em @{q} Quotas de       @I13_37.......
{3}19 TOTAL{}                 @I13_19....... 38 (a restituir)        @I13_38.......
Aliquota Efetiva @rate..  @saldo_rotulo....... @balance......
@AVISO_MODELO.............................................   @caixa............
Simulador @s Mudar para Simples @p IR exterior @IR_EXTER.....
)",
                 items);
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
