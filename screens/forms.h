// The declaration's forms: each as a description (a layout text drawn as the screen
// looks, with an item table of its fields and values; entry/form_layout.h) and a run
// (the screen's behaviour around the read: what is computed on entry, which keys leave,
// what is asked after the read). A run answers the key that ended the screen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "entry/form.h"

namespace tarvo {

struct ScreenEnv;

// Geometry shared by the screens: the screen window covers rows 1-24 (row 0 keeps the
// declaration's title line); a boxed form has 22 rows of 78 cells inside.
inline constexpr int kScreenTop = 1, kScreenLeft = 0, kScreenBottom = 24, kScreenRight = 79;
inline constexpr const char* kMoney = "@Ez 999,999,999.99";

// A form on the whole screen window, boxed and titled.
FormDef screen_form(std::string id, std::string title);

// Reads the form until a key leaves it: Esc, a screen key (Tab, Shift+Tab, PgDn, PgUp,
// the hot keys, Alt+T) or the declaration being left. After a read that ended otherwise
// (Enter on the last field) `again` runs (it may answer false to leave with that key)
// and the form is read again. Answers the key that ended it.
int form_loop(FormRun& f, const std::function<bool(FormRun&, const FormRead&)>& again = {});

// Screen 3: exempt income (31), exclusive income (32) and the capital-gain pop-up.
FormDef exempt_form();
FormDef exclusive_form();
FormDef capital_gain_form();
int run_exempt(ScreenEnv& env);
int run_exclusive(ScreenEnv& env);
// The items of the two screens: variable and label (code page 850), in the form's order.
std::vector<std::pair<std::string, std::string>> exempt_items();
std::vector<std::pair<std::string, std::string>> exclusive_items();
// Screen 4, sub-options 44 and 46: the direct donation (fund 1 children, 2 elderly;
// level 1 national, 2 state, 3 municipal).
FormDef donation_form(int fund, int level);
int run_donation(ScreenEnv& env, int fund);
// Screen 7: the summary in the simplified or the complete layout, and the simulator.
FormDef summary_form(bool simplified_layout);
FormDef simulator_form();
int run_summary(ScreenEnv& env);
// Screen 10: the cash-flow balance.
FormDef balance_form();
int run_balance(ScreenEnv& env);
// Screen 11: the office data, with the notices and the personal notes.
FormDef office_form();
int run_office(ScreenEnv& env);
// Screen 6: identification.
FormDef identification_form();
// With the mobile number sent (else hidden) and the account mask of bank 104.
FormDef identification_form(bool send_mobile, bool caixa);
int run_identification(ScreenEnv& env);
// Command 108: the accountant of the digital rural cash book (a pop-up over the menu).
FormDef accountant_form();
int run_accountant(ScreenEnv& env);
// Screen 5: spouse (56), final estate (57), departure (58).
FormDef spouse_form();
int run_spouse(ScreenEnv& env);
struct EstateCase {
    bool final = false;     // DECFINAL "S"
    char sobre = 'N';       // INDSOBRE
    char pes = 'N';         // INDPES
    char sfim = 'N';        // INDSFIM
    char judi = 'S';        // DECJUDI: process (S) or deed
    char judi2 = 'S';       // DECJUDI2
};
FormDef estate_form(const EstateCase& c);
int run_estate(ScreenEnv& env);
FormDef departure_form();
int run_departure(ScreenEnv& env);
// Screen 2: the monthly Carnê-Leão of the titular (21) or of a dependant (22).
int RENDPF(ScreenEnv& env, int screen = 2);
// Its layout (titles, mode line, footers) for filling mode 1-4, of the titular or a dependant.
FormDef carne_form(int mode, bool dependant);

// Screen 9: variable income (91-93 the titular's common, day-trade and fund grids, 94-96 a
// dependant's, chosen from the list of dependants).
int RENDVAR(ScreenEnv& env);
// Its heading for the grid of kind '1', '2' or '3'.
FormDef variable_income_form(char kind);

// Every form description (each layout and estate case), for checking them.
std::vector<FormDef> form_catalogue();

}  // namespace tarvo
