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

#include "entry/form.h"
#include "entry/services.h"
#include "screens/postal_code.h"
#include "screens/screen_state.h"

namespace tarvo {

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

// Services of the parts above the screens (the item lists' runner, the consistency check,
// the work clock ...), passed down as one object as the operator is. Each default is "not
// available in this build": the screens say so, or skip it where it is only a help.
class ScreenServices : public EntryServices {
public:
    // EDITA(list, mode): runs item list `list` of the open declaration to its end. The
    // default runs none (ListReturn::available false).
    virtual ListReturn run_list(ScreenEnv& env, int list, int mode);
    [[nodiscard]] virtual bool confere(int /*mode*/) { return false; }  // CONFERE(mode): the consistency check; false: none here
    virtual int seconds_worked() { return 0; }            // VETEMPO: seconds worked on the declaration
    virtual std::vector<std::string> folders() { return {}; }  // the data folders of the folder list
    // ACESSOSITE: 1 the tax service, 2 social security; false: none here.
    [[nodiscard]] virtual bool access_site(int /*what*/) { return false; }
    // BUSCA_CEP: fills street, district, state and municipality from a postal code.
    [[nodiscard]] virtual bool busca_cep(ScreenEnv&, const std::string& /*cep*/) { return false; }
    // The postal-code service the address forms ask (by default none: the lookup is off).
    virtual CepService cep_service() { return CepService{{}, {}, false}; }
    // BUSCAREC: the receipt of a transmitted declaration into RECIBOATU / DENTREGA.
    virtual void busca_rec(ScreenEnv&) {}

    // The defaults alone (screens run without a declaration menu: tests, pop-ups).
    static ScreenServices& none();
};

// The forms of the declaration's screens run on this environment (screen_env() gives it
// back from a form's run).
struct ScreenEnv : FormEnv {
    ScreenEnv(Ui& ui, Declaration& d, ScreenState& state, ScreenServices& services = ScreenServices::none())
        : FormEnv(ui, d, services), services(services), state(state) {}
    // The same object as FormEnv::services, with the screens' own services.
    ScreenServices& services;
    // What the screens share with the menu and the session (TELA, OPCIR_1, LSAI ...).
    ScreenState& state;

    // Settings the screens read.
    std::string CCONFERE = "A";  // consistency check on the balance screen: "A" automatic
    bool old_layout = false;     // OPCIRPF "N"

    // State the screens share with the declaration menu alone.
    int NT = 0;               // the screen being drawn
    bool TECLAMUDA = false;   // a hot key chose another screen
    int ULTTECLA = 0;         // the key that ended the screen
    bool PVEZ = false;        // the client was just created: the first pass goes 6 -> 1
    int OPC = 0;              // the list being edited
    bool ZOOM_BEM = false, ZOOM_DIV = false;  // the half forms 22 / 23 show
    std::string CATVATUAL = "S";  // rural activity being edited: "S" Brazil, "N" abroad
    std::string BEMBRASIL = "S";  // the capital gains of movable assets: "S" in Brazil, "N" abroad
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

// The screens' environment of a form run on one.
ScreenEnv& screen_env(FormRun& f);

// EDITA for the screens: item list `list` (mode `mode`) on the list engine, with the
// declaration's Alt+T (leave saving) and the pending jump; the default list service.
ListReturn edit_list(ScreenEnv& env, int list, int mode);
// Item list `list` drawn in its window from its first row, without a cursor, and left on
// the screen (the other half of a screen while one list takes the keys).
void draw_list(ScreenEnv& env, int list, int mode = 0);

}  // namespace tarvo
