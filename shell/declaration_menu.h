// The menu of an open declaration: the menu bar in its two layouts (OPCIRPF "J" the new
// pull-down menu, "N" the old top bar), the declaration's commands and their guards
// (MENUCOMUM), the form loop that shows a screen and chooses the next one from the key
// that ended it (GIRO), and the declaration's hot keys (CHAMA_SET / LIMPA_SET).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "declarations/session.h"
#include "screens/screen_env.h"
#include "ui/menu.h"

namespace tarvo {

struct Ui;
struct Program;

struct DeclarationMenuSettings {
    bool old_layout = false;     // OPCIRPF "N"
    std::string CCONFERE = "A";  // the consistency check mode
    // The program the menu runs in: the consistency check and the terminal's folder list
    // for the screens (none: neither is available, as for the menu alone in a test).
    Program* program = nullptr;
};

// The menu is the services object of its screens (the item lists, the save, the values
// kept after each field, the work clock, and the program's check and folder list).
class DeclarationMenu : private ScreenServices {
public:
    DeclarationMenu(Ui& ui, declarations::DeclarationSession& s, DeclarationMenuSettings settings);
    ~DeclarationMenu();
    DeclarationMenu(const DeclarationMenu&) = delete;
    DeclarationMenu& operator=(const DeclarationMenu&) = delete;

    Ui& ui;
    declarations::DeclarationSession& s;
    Declaration& d;
    ScreenEnv env;
    bool old_layout = false;

    // The menu until the declaration is left (LSAI).
    void run();
    // MENUCOMUM(command, choice): one declaration command ("S"/"N" the choice of 82 and 86).
    void MENUCOMUM(int command, const std::string& choice = {});
    // GIRO(form): the form loop from `form` on.
    void GIRO(int form);
    // Opens screen `screen` (its default sub-option, or `sub_option`: the menu command)
    // positioned on record `record` of its list (0: the first row) and column `column`
    // (1-based; on a form, the field to start on), then walks the screens as GIRO does.
    // Used to go from a consistency-check finding or a notice to its place.
    void open_screen_at(int screen, int record, int column, int sub_option = 0);
    void CHAMA_SET();
    void LIMPA_SET();
    // The next screen after screen `form` (sub-option in OPCIR_1) ended with `key`: sets
    // TELA (0: back to the menu) and OPCIR_1 of the session's screen state.
    void choose_next(int form, int key);

    int TELAMAX = 11;
    int TELANT = 0;
    int QTD_DEP = 0;
    int giro_depth = 0;  // > 0 while a screen is shown

private:
    void build_menu();
    void remove_menu();
    bool refuse_without_dependants();
    bool spouse_guard(int command);
    bool donation_guard(int command);
    bool rural_guard();
    void help(const char* name);
    void start_calculator();
    void about();
    // The work clock: stops after TEMP_DES idle minutes or Alt+H, goes on at the next key.
    void clock_key();
    void stop_clock(int at_second);

    // The screens' services.
    ListReturn run_list(ScreenEnv& env, int list, int mode) override;
    void save() override;
    void keep_values() override;
    int seconds_worked() override;
    [[nodiscard]] bool confere(int mode) override;
    std::vector<std::string> folders() override;
    bool busca_cep(ScreenEnv& env, const std::string& cep) override;
    CepService cep_service() override;
    void busca_rec(ScreenEnv& env) override;
    bool access_site(int what) override;

    Program* program_ = nullptr;

    // What the menu bar was built for.
    struct MenuShape {
        bool dependants = false, rural = false, abroad = false;
        int book = 0;
        bool operator==(const MenuShape&) const = default;
    };
    MenuShape menu_shape_;
    std::vector<int> bound_;  // keys bound by CHAMA_SET
    std::optional<MenuKeys> menu_keys_;  // F10 and Alt + the titles' letters
    int after_key_hook_ = -1;
    int last_key_second_ = 0;
    bool hot_set_ = false;
};

}  // namespace tarvo
