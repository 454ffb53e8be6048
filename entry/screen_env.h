// What the screens of an open declaration work with: the toolkit, the declaration, the
// state they share with the declaration menu (the screen being shown, the key that ended
// it, whether a hot key chose another screen) and the services of the parts built over
// them (the item lists, the save, the consistency check, the work clock ...). The menu
// fills one ScreenEnv when the declaration opens; every screen routine takes it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarvo {

struct Ui;
class Declaration;
class Operator;
struct ListEnv;

// How an item list ended (the list engine's exit, as the screens read it).
struct ListReturn {
    bool available = true;   // false: the list is not part of this build; nothing was shown
    int key = 0;             // the key that ended the list
    bool leave = false;      // the operator asked to leave the declaration
    bool to_notes = false;   // a key typed in the notices: go on to the personal notes
    // Ctrl+Enter on a notice naming a screen: open screen PAGINA, sub-option OPCIR, on
    // record NPOSIATU and column NQCOL.
    bool jump = false;
    int PAGINA = 0, OPCIR = 0, NPOSIATU = 0, NQCOL = 0;
};

// Where the next screen opens: a record of its list and a column (1-based), or for a form
// the field to start on (1-based). Taken (and cleared) by the next list or form opened.
struct ScreenJump {
    bool LTEMERR = false;
    int NPOSIATU = 0;  // record number (0: the first row)
    int NQCOL = 0;     // column or field (0: the first)
};

struct ScreenEnv;

// Services of the parts above the screens. An empty service is "not available in this
// build": the screens say so, or skip it where it is only a help.
struct ScreenServices {
    // EDITA(list, mode): runs item list `list` of the open declaration to its end.
    std::function<ListReturn(ScreenEnv&, int list, int mode)> run_list;
    std::function<void()> save;                   // SAL_DEC: the intermediate save (Alt+W)
    // The declaration's own values (register and summary records) into this terminal's
    // working copies: after every accepted value of a form or a list and at each change of
    // screen, so that a recovery after a crash finds them as it finds the lists' rows.
    std::function<void()> keep_values;
    std::function<void(int mode)> confere;        // CONFERE(mode): the consistency check
    std::function<int()> seconds_worked;          // VETEMPO: seconds worked on the declaration
    std::function<std::vector<std::string>()> folders;  // the data folders of the folder list
    std::function<void(int what)> access_site;    // ACESSOSITE: 1 the tax service, 2 social security
    // BUSCA_CEP: fills street, district, state and municipality from a postal code.
    std::function<bool(ScreenEnv&, const std::string& cep)> busca_cep;
    // BUSCAREC: the receipt of a transmitted declaration into RECIBOATU / DENTREGA.
    std::function<void(ScreenEnv&)> busca_rec;
    std::function<void()> desktop_calculator;     // Alt+K
};

struct ScreenEnv {
    ScreenEnv(Ui& ui, Declaration& d) : ui(ui), d(d) {}
    Ui& ui;
    Declaration& d;
    ScreenServices services;
    Operator& op();

    // Settings the screens read.
    std::string CCONFERE = "A";  // consistency check on the balance screen: "A" automatic
    bool old_layout = false;     // OPCIRPF "N"

    // State shared with the declaration menu (TELA, OPCIR_1 and LSAI are the
    // declaration's own: d.TELA, d.OPCIR_1, d.LSAI).
    int NT = 0;               // the screen being drawn
    bool TECLAMUDA = false;   // a hot key chose another screen
    int ULTTECLA = 0;         // the key that ended the screen
    bool PVEZ = false;        // the client was just created: the first pass goes 6 -> 1
    int OPC = 0;              // the list being edited
    bool ZOOM_BEM = false, ZOOM_DIV = false;  // the half forms 22 / 23 show
    std::string CATVATUAL = "S";  // rural activity being edited: "S" Brazil, "N" abroad
    std::string CPFDEPEN;         // the dependant of the monthly grid (screen 2, sub-option 22)
    char LEAO_KIND = 0;           // the kind of the lines opened from the grid ('F', 'E', 'L', 'P', 'I')
    int LEAO_MONTH = 0;           // the grid row they were opened from

    // The next list or form opens here (a notice's or a finding's place).
    ScreenJump jump;
    // A notice asked for another screen: the menu opens screen PAGINA, sub-option OPCIR
    // next (0: none).
    int next_screen = 0, next_option = 0;

    // What a screen repaints after a list's value changed (screen 1: its totals footer).
    std::function<void()> list_changed;

    // The lists' own state while the declaration is open (clipboard, the jump ...).
    std::shared_ptr<ListEnv> lists;

    // The screen ended with `key`; a screen hot key also sets TECLAMUDA.
    void ended_with(int key);
};

// EDITA for the screens: item list `list` (mode `mode`) on the list engine, with the
// declaration's Alt+T (leave saving) and the pending jump; the default list service.
ListReturn edit_list(ScreenEnv& env, int list, int mode);

// The keys that leave a screen for another (the screen hot keys): Tab, Shift+Tab, PgDn,
// PgUp, F1 ... F12, Alt+F1, Alt+F2, Alt+F3, Alt+F7, Alt+X, Alt+Z, and Alt+T (leave the
// declaration saving).
const std::vector<int>& screen_keys();
bool is_screen_key(int key);
// The keys among them that choose a screen (all but Tab, Shift+Tab, PgDn, PgUp, Alt+T).
bool is_hot_key(int key);

}  // namespace tarvo
