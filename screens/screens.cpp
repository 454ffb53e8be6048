#include "screens/screens.h"

#include "core/cp850.h"
#include "core/operator.h"
#include "entry/form_layout.h"
#include "screens/asset_details.h"
#include "screens/asset_lists.h"
#include "screens/forms.h"
#include "screens/gain_screens.h"
#include "screens/rural_screens.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "ui/keys.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

constexpr const char* kTotal = "@Ez 99,999,999.99";

int not_available(ScreenEnv& env) {
    env.op().error(cp("Essa tela ainda não está disponível nesta versão."));
    return keys::kEsc;
}

// A list screen: the list through the list service. Answers the key that ended it.
int list_screen(ScreenEnv& env, int list, int mode = 0) {
    env.OPC = list;
    const ListReturn r = env.services.run_list(env, list, mode);
    env.OPC = 0;
    if (!r.available) return not_available(env);
    if (r.leave) env.state.LSAI = true;
    return r.key;
}

// JANPJUR's values: the totals of both people under the income lists.
void paint_income_footer(ScreenEnv& env) {
    tax::FI1_T(env.d, 1);
    FormRun footer(env, income_footer_form());
    footer.open(1);
}

// Screen 1 (RENDPJ): the income lists of legal entities and accumulated income, with the
// totals footer.
int RENDPJ(ScreenEnv& env) {
    Declaration& d = env.d;
    const int sub = env.state.OPCIR_1;
    const int list = sub == 13 ? 2 : sub == 12 || sub == 14 ? 20 : 1;
    env.list_changed = [&env] { paint_income_footer(env); };
    int key = 0;
    try {
        key = list_screen(env, list);
    } catch (...) {
        env.list_changed = {};
        throw;
    }
    env.list_changed = {};
    tax::FI1_T(d, 1);
    tax::CALC(d, 7, 0);
    return key;
}

int screen4(ScreenEnv& env) {
    Declaration& d = env.d;
    switch (env.state.OPCIR_1) {
        case 44: return run_donation(env, 1);
        case 46: return run_donation(env, 2);
        case 43: {
            const int key = list_screen(env, 4);
            d.tax.JA_CALC = false;
            tax::CALC(d, 4, 1);
            tax::CALC(d, 7, 0);
            return key;
        }
        default: {
            const int key = list_screen(env, 3);
            d.tax.JA_CALC = false;
            tax::CALC(d, 7, 0);
            return key;
        }
    }
}

int screen5(ScreenEnv& env) {
    Declaration& d = env.d;
    switch (env.state.OPCIR_1) {
        case 56: return run_spouse(env);
        case 57: return run_estate(env);
        case 58: return run_departure(env);
        default: {
            // The debts are drawn first without a cursor; the assets take the keys. Tab goes
            // down to the debts and Shift+Tab there back up; any other leaving key ends the
            // screen.
            asset_debt_totals(d);
            draw_list(env, kDebtsList);
            bool assets = true;
            int key = 0;
            for (;;) {
                key = list_screen(env, assets ? kAssetsList : kDebtsList);
                asset_debt_totals(d);
                if (env.state.LSAI) break;
                if (assets && key == keys::kTab) {
                    draw_list(env, kAssetsList);
                    assets = false;
                } else if (!assets && key == keys::kShiftTab) {
                    draw_list(env, kDebtsList);
                    assets = true;
                } else {
                    break;
                }
            }
            tax::CALC(d, 7, 0);
            return key;
        }
    }
}

}  // namespace

FormDef income_footer_form() {
    FormDef f;
    f.id = "income-footer";
    f.top = 17;
    f.left = 0;
    f.bottom = 24;
    f.right = 79;
    f.frame = 0;
    using Fn = double (*)(const Declaration&);
    // Each line: two labels and their values, of the titular and of the dependants.
    struct Line {
        const char* key;
        const char* a;
        const char* b;
        Fn ta, tb, da, db;
    };
    const Line lines[] = {
        {"1", "Rendim.", "IRRF", [](const Declaration& d) { return d.sum.I13_01; }, [](const Declaration& d) { return d.sum.I13_27; },
         [](const Declaration& d) { return d.sum.I13_02; }, [](const Declaration& d) { return d.sum.I13_28; }},
        {"2", "13º Sal.", "Prev.", [](const Declaration& d) { return d.sum.I4_01; },
         [](const Declaration& d) { return d.tax.NPREVTIT + d.sum.CARNEINSS + d.tax.I13_10A; },
         [](const Declaration& d) { return d.sum.I4_06; },
         [](const Declaration& d) { return d.tax.NPREVDEP + d.sum.CARNEDEPEN + d.tax.I13_10B; }},
        {"3", "PF/Ext.", "Leão", [](const Declaration& d) { return d.sum.I13_03 + d.sum.I13_49; },
         [](const Declaration& d) { return d.sum.I13_29; }, [](const Declaration& d) { return d.sum.I13_04 + d.sum.I13_50; },
         [](const Declaration& d) { return d.sum.I13_30; }},
        {"4", "RRA", "IRRF", [](const Declaration& d) { return d.sum.I13_05; }, [](const Declaration& d) { return d.tax.I13_34A; },
         [](const Declaration& d) { return d.sum.I13_06; }, [](const Declaration& d) { return d.tax.I13_34B; }},
        {"5", "Isentos", "IRRRA", [](const Declaration& d) { return d.tax.NISENTIT; }, [](const Declaration& d) { return d.tax.I13_25A; },
         [](const Declaration& d) { return d.tax.NISENDEP; }, [](const Declaration& d) { return d.tax.I13_25B; }},
        {"6", "Exclus.", "IRExt", [](const Declaration& d) { return d.tax.NTRIFTIT; }, [](const Declaration& d) { return d.sum.I13_32; },
         [](const Declaration& d) { return d.tax.NTRIFDEP; }, [](const Declaration&) { return 0.0; }}};
    std::vector<LayoutItem> items;
    const auto total = [&items](std::string key, const char* label, Fn fn) {
        items.push_back({std::move(key), painted(cp(label), kTotal, 0, [fn](FormRun& r) { return Value(fn(r.d)); })});
    };
    for (const Line& l : lines) {
        total(std::string("ta") + l.key, l.a, l.ta);
        total(std::string("tb") + l.key, l.b, l.tb);
        total(std::string("da") + l.key, l.a, l.da);
        total(std::string("db") + l.key, l.b, l.db);
    }
    // ta/tb the titular's values, da/db the dependants', by line.
    apply_layout(f, R"(
{3}TITULAR{}                                 {3}DEPENDENTES
Rendim. @ta1......... IRRF @tb1.........Rendim. @da1......... IRRF @db1.........
13º Sal.@ta2......... Prev.@tb2.........13º Sal.@da2......... Prev.@db2.........
PF/Ext. @ta3......... Leão @tb3.........PF/Ext. @da3......... Leão @db3.........
RRA     @ta4......... IRRF @tb4.........RRA     @da4......... IRRF @db4.........
Isentos @ta5......... IRRRA@tb5.........Isentos @da5......... IRRRA@db5.........
Exclus. @ta6......... IRExt@tb6.........Exclus. @da6......... IRExt@db6.........
)",
                 items);
    return f;
}

void MTELA(ScreenEnv& env, int screen) {
    Ui& ui = env.ui;
    const auto& s = ui.state;
    env.NT = screen;
    if (ui.windows.is_open(3)) FECHAJAN(ui, 3);
    DEFINEJAN(ui, 3, s.COR_TEL1, s.COR_TEL2, s.COR_TEL3, kScreenTop, kScreenLeft, kScreenBottom, kScreenRight, 0);
    if (screen > 0 && screen < int(s.ALJ.size())) {
        ui.state.ALJ[std::size_t(screen)] = kScreenTop;
        ui.state.ACJ[std::size_t(screen)] = kScreenLeft;
    }
    ABREJAN(ui, 3);
    clear_window(ui, 3);
    if (screen == 1) paint_income_footer(env);  // JANPJUR: the totals under the income lists
}

void MOSTEL(ScreenEnv& env, int screen) { MTELA(env, screen); }

void close_screen_window(ScreenEnv& env) {
    if (env.ui.windows.is_open(3)) FECHAJAN(env.ui, 3);
    set_status_text(env.ui, "");
}

void GTELA(ScreenEnv& env, int screen) {
    env.state.TELA = screen;
    env.NT = screen;
    env.TECLAMUDA = false;
    env.ULTTECLA = 0;
    int key = keys::kEsc;
    switch (screen) {
        case 1: key = RENDPJ(env); break;
        case 2: key = RENDPF(env, screen); break;
        case 3: key = env.state.OPCIR_1 == 32 ? run_exclusive(env) : run_exempt(env); break;
        case 4: key = screen4(env); break;
        case 5: key = screen5(env); break;
        case 6: key = run_identification(env); break;
        case 7: key = run_summary(env); break;
        case 8: {
            // The capital gains of the option's kind; the totals follow every gain left.
            key = list_screen(env, kGainsList, env.BEMBRASIL == "N" ? 2 : 1);
            env.d.tax.JA_CALC = false;
            tax::CALC(env.d, 7, 0);
            break;
        }
        case 9: key = RENDVAR(env); break;
        case 10: key = run_balance(env); break;
        case 11: key = run_office(env); break;
        case 12: case 13: case 14: case 15: case 16: case 17: key = run_rural_screen(env, screen); break;
        case 22:
        case 23: {
            // The zoomed (22) or the single (23) view of the assets or of the debts.
            if (screen == 22) key = list_screen(env, env.ZOOM_DIV ? kDebtsZoomList : kAssetsZoomList);
            else key = list_screen(env, env.ZOOM_DIV ? kDebtsAloneList : kAssetsAloneList);
            asset_debt_totals(env.d);
            tax::CALC(env.d, 7, 0);
            break;
        }
        default: key = not_available(env); break;
    }
    if (screen == 1) paint_income_footer(env);
    env.ended_with(key);
}

std::vector<FormDef> form_catalogue() {
    std::vector<FormDef> all = {exempt_form(), exclusive_form(), capital_gain_form(), summary_form(true),
                                summary_form(false), simulator_form(), balance_form(), office_form(),
                                identification_form(true, false), identification_form(false, false),
                                identification_form(true, true), spouse_form(), departure_form(), accountant_form(),
                                income_footer_form()};
    for (int fund = 1; fund <= 2; ++fund)
        for (int level = 1; level <= 3; ++level) all.push_back(donation_form(fund, level));
    for (char kind : {'1', '2', '3'}) all.push_back(variable_income_form(kind));
    for (int mode = 1; mode <= 4; ++mode)
        for (bool dependant : {false, true}) all.push_back(carne_form(mode, dependant));
    for (bool final : {false, true})
        for (char sobre : {'N', 'S'})
            for (char pes : {'N', 'S'})
                for (char sfim : {'N', 'S'})
                    for (char judi : {'N', 'S'})
                        for (char judi2 : {'N', 'S'}) all.push_back(estate_form({final, sobre, pes, sfim, judi, judi2}));
    // The capital-gain forms: kinds 1, 2 in Brazil, 3 and 5, and 2 abroad, of the declarant and of a dependant.
    for (int option : {81, 82, 83, 84, 85, 86, 87, 88}) all.push_back(gain_form(gain_choice(option, true)));
    for (int option : {82, 86}) all.push_back(gain_form(gain_choice(option, false)));
    // With several buyers, of each kind and place.
    for (int option : {81, 82, 83, 84}) all.push_back(gain_form(gain_choice(option, true), true));
    all.push_back(gain_form(gain_choice(82, false), true));
    for (FormDef& f : asset_detail_forms()) all.push_back(std::move(f));
    for (FormDef& f : rural_forms()) all.push_back(std::move(f));
    return all;
}

}  // namespace tarvo
