#include "shell/declaration_menu.h"

#include <algorithm>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "check/confere.h"
#include "declarations/saver.h"
#include "declarations/work_clock.h"
#include "entry/calculator.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "entry/form.h"
#include "export/lcdpr.h"
#include "import/receipt.h"
#include "screens/forms.h"
#include "screens/gain_links.h"
#include "screens/monthly_grid.h"
#include "screens/postal_code.h"
#include "screens/rural_screens.h"
#include "screens/screens.h"
#include "shell/commands.h"
#include "shell/menu_tree.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/month_values.h"
#include "tax/payment_limits.h"
#include "ui/desktop.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "utilities/portals.h"

namespace tarvo {
namespace {

using declarations::Leave;

char letter(std::string_view s) { return answer_letter(s); }

// The default command of a screen.
int command_of(int form) {
    switch (form) {
        case 1: return 11;
        case 10: return 72;
        case 11: return 62;
        case 12: return 101;
        case 13: return 102;
        case 14: return 103;
        case 15: return 104;
        case 16: return 105;
        case 17: return 106;
        default: return form * 10 + 1;
    }
}

// Screens 22 and 23 show the assets or the debts as the command says (52, 54 the assets;
// 53, 55 the debts).
void zoom_for(ScreenEnv& env, int command) {
    env.ZOOM_BEM = command == 52 || command == 54;
    env.ZOOM_DIV = !env.ZOOM_BEM;
}

// The command of a screen opened at a place: a gain list's option also names the place of
// its movable assets.
int place_command(ScreenEnv& env, int screen, int command) {
    if (screen != 8) return command;
    const GainOption o = split_gain_option(command);
    env.BEMBRASIL = o.in_brazil ? "S" : "N";
    return o.option;
}

const char* kIndexLine = "1=PJ 2=PF 3=Ise 4=Pgto 5=Bem 6=Iden 7=Cal 8=GCap 9=RVar 10=Balan 11=notas 12=RUX";

}  // namespace

DeclarationMenu::DeclarationMenu(Ui& u, declarations::DeclarationSession& session, DeclarationMenuSettings settings)
    : ui(u), s(session), d(session.decl), env(u, session.decl, session.screen, *this), old_layout(settings.old_layout),
      program_(settings.program) {
    env.CCONFERE = settings.CCONFERE;
    env.old_layout = old_layout;
}

ListReturn DeclarationMenu::run_list(ScreenEnv& e, int list, int mode) { return edit_list(e, list, mode); }

void DeclarationMenu::save() {
    if (s.settings.TEMP_SAL < 99) (void)declarations::SAL_DEC(s);  // its failures are shown
}

void DeclarationMenu::keep_values() { (void)declarations::store_open_records(d); }  // a failure was shown

int DeclarationMenu::seconds_worked() { return declarations::VETEMPO(s, 0); }

bool DeclarationMenu::confere(int mode) {
    if (!program_) return false;
    (void)check::CONFERE(d, mode);  // the check shows its findings; the menu only runs it
    return true;
}

std::vector<std::string> DeclarationMenu::folders() { return program_ ? folder_list(*program_) : std::vector<std::string>{}; }

// The taxpayer's address from the postal-code service, unless the office turned internet
// use off (VER_ATUAL "N") or the operator the lookup for this run.
bool DeclarationMenu::busca_cep(ScreenEnv& env, const std::string& cep) {
    if (!program_) return false;
    return BUSCA_CEP(env, cep_service(), cep, 1, taxpayer_address(env.d));
}

CepService DeclarationMenu::cep_service() {
    if (!program_) return CepService{{}, {}, false};
    return CepService{program_->cep_url, {}, trim(program_->define.VER_ATUAL) != "N" && program_->LBUSCACEP};
}

// BUSCAREC(CPF, 1): the receipts of a transmitted declaration, from the filing program's
// folder of the terminal's settings.
void DeclarationMenu::busca_rec(ScreenEnv& env) {
    if (!program_ || trim(program_->config.ROTAJAVA).empty()) return;
    (void)import::BUSCAREC(env.d.access.op(), &env.d, trim(program_->config.ROTAJAVA), env.d.CPF(), 1);
}

// ACESSOSITE: the office form's Ctrl+Enter with the values the form holds: on the access
// password or code the e-CAC, on a benefit number the social-security statement.
bool DeclarationMenu::access_site(int what) {
    if (!program_ || (what != 1 && what != 2)) return false;
    utilities::ClientPortalData c;
    c.cpf = trim(d.reg.CPF);
    c.name = trim(d.reg.NOMECONTR);
    c.code = trim(d.reg.CODACESSO);
    c.password = trim(d.reg.SENACESSO);
    c.benefit = trim(d.reg.NROBEN1);
    c.birth = d.reg.NASCIMENTO;
    c.expiry = d.reg.VALIDSENA;
    (void)form_portal_command(*program_, what, c);  // its failures were shown
    return true;
}

DeclarationMenu::~DeclarationMenu() {
    LIMPA_SET();
    remove_menu();
}

// ---------------------------------------------------------------- the menu bars

void DeclarationMenu::build_menu() {
    LMenu& menu = LMENU(ui);
    const bool deps = tax::NRODP(d) > 0;
    const bool rural = d.has_rural();
    menu_shape_ = {deps, rural, letter(d.reg.RUX_EXTER) == 'S', int(d.rural.TIPO_LANCA)};
    add_menu_nodes(menu, declaration_menu_tree({old_layout, deps, rural, menu_shape_.abroad, menu_shape_.book == 2}),
                   [this](const MenuNode& n) { MENUCOMUM(n.command, n.argument); });
    menu.create();
    // The titles' letters, except the declaration's own keys and those that end a screen.
    std::vector<int> reserved = bound_;
    reserved.insert(reserved.end(), screen_keys().begin(), screen_keys().end());
    menu_keys_.emplace(ui, reserved);
}

void DeclarationMenu::remove_menu() { menu_keys_.reset(); }

// ---------------------------------------------------------------- hot keys

void DeclarationMenu::CHAMA_SET() {
    if (hot_set_) return;
    hot_set_ = true;
    const auto bind = [this](int key, std::function<void()> action) {
        ui.input.push_key(key, [action](int) { action(); });
        bound_.push_back(key);
    };
    bind(keys::kAltT, [this] {
        // Inside a screen: leave saving without a question; between screens: the question.
        if (giro_depth > 0) {
            declarations::SAI_DA_DEC(s, 111);
        } else {
            declarations::SAI_DA_DEC(s, 17);
        }
        if (s.screen.LSAI) {
            ui.input.kill_read();
            if (giro_depth > 0) ui.input.push_front(keys::kEsc);
        }
    });
    // F10 is the balance screen in a declaration, not the menu bar: unbound for the while.
    ui.input.push_key(keys::kF10, {});
    bound_.push_back(keys::kF10);
    bind(keys::kAltW, [this] {
        if (s.settings.TEMP_SAL < 99) (void)declarations::SAL_DEC(s);  // its failures are shown
    });
    bind(keys::alt_letter('H'), [this] {
        if (!d.SEMHORA) stop_clock(clock().now().seconds);
        form_hint(ui, cp("Relógio da declaração parado."));
    });
    bind(keys::kAltK, [this] { start_calculator(); });
    // Alt+S: the calculator; its result goes into the numeric field being edited.
    bind(keys::kAltS, [this] {
        Get* g = ui.active_get;
        const bool numeric = g && g->type() == ValueType::Number;
        const std::optional<double> result = CALCULADORA(ui, numeric);
        if (numeric && result && ui.active_get == g) g->set_buffer_value(Value(*result));
    });
    // Alt+U: the twelve months of the numeric field being edited; their total goes into it.
    bind(keys::kAltU, [this] {
        Get* g = ui.active_get;
        if (!g || g->type() != ValueType::Number) return;
        MonthlyGridSetup setup;
        setup.amount = g->buffer_value().value_or(Value(0.0)).number();
        setup.limit = tax::MESLIM(d);
        setup.op = &s.op();
        const MonthlyGridResult r = CALC_MENS(ui, setup);
        if (to_cents(r.total) > 0 && ui.active_get == g) g->set_buffer_value(Value(r.total));
    });
    after_key_hook_ = ui.input.add_after_key_hook([this](int key) {
        if (key != keys::alt_letter('H')) clock_key();
    });
    last_key_second_ = clock().now().seconds;
}

void DeclarationMenu::LIMPA_SET() {
    if (!hot_set_) return;
    hot_set_ = false;
    for (auto it = bound_.rbegin(); it != bound_.rend(); ++it) ui.input.pop_key(*it);
    bound_.clear();
    if (after_key_hook_ >= 0) ui.input.remove_after_key_hook(after_key_hook_);
    after_key_hook_ = -1;
}

void DeclarationMenu::stop_clock(int at_second) {
    int worked = at_second - d.INI_DECLA;
    if (worked < 0) worked += 86399;
    d.reg.TEM_USO = std::min(999999.0, d.reg.TEM_USO + std::max(0, worked));
    d.INI_DECLA = at_second;
    d.SEMHORA = true;
}

void DeclarationMenu::clock_key() {
    const int now = clock().now().seconds;
    int idle = now - last_key_second_;
    if (idle < 0) idle += 86400;
    const int limit = int(s.settings.TEMP_DES) * 60;
    // Idle for TEMP_DES minutes: the time after the last key does not count.
    if (!d.SEMHORA && limit > 0 && idle >= limit) stop_clock(last_key_second_);
    if (d.SEMHORA) {
        d.SEMHORA = false;
        d.INI_DECLA = now;
    }
    last_key_second_ = now;
}

// ---------------------------------------------------------------- commands

bool DeclarationMenu::refuse_without_dependants() {
    if (QTD_DEP > 0) return false;
    s.op().error(cp("Sem dependentes para usar essa opção"));
    return true;
}

bool DeclarationMenu::rural_guard() {
    if (d.has_rural()) return false;
    s.op().error(cp("Esse contribuinte não esta selecionado que tenha necessidade da Atividade Rural. Se for o caso vá "
                    "na tela de identificação e marque essa condição."));
    return true;
}

// The spouse's form (56) and the spouse values of a final estate: false when no form opens.
bool DeclarationMenu::spouse_guard(int command) {
    Operator& op = s.op();
    auto& r = d.reg;
    const auto reset = [&] {
        r.I9_4 = r.I9_5 = "N";
        r.I13_1C = r.I13_2C = r.I13_3C = r.I13_4C = r.I13_5C = 0;
        r.I9_2 = r.I9_3 = 0;
        d.sum.I13_43 = 0;
    };
    // A dependant with code 11 (spouse): a joint declaration.
    std::string spouse_cpf;
    bool joint = false;
    if (d.list_open(3)) {
        store::Table& t = d.list(3);
        const std::uint32_t keep = t.recno();
        for (t.go_top(); !t.eof() && !joint; t.skip())
            if (!t.deleted() && int(t.get("CODIDEPEN").number()) == 11) {
                joint = true;
                spouse_cpf = trim(t.get("CPFDEPEN").text());
            }
        t.go_to(keep);
    }
    if (command == 56 && joint) {
        if (spouse_cpf != trim(r.CPFCONJU))
            op.error(cp("Atenção! O cpf do conjuge nos dependentes está diferente\n"
                        "daquele marcado no CPF do conjuge na tela F6.\n"
                        "Confira o que está errado: Código ou CPF"));
        op.message(cp("Essa declaração é uma declaração em conjunto!\n"
                      "Os valores dos rendimentos devem ser lançados\n"
                      "nos campos reservados para os dependentes"));
        reset();
        return false;
    }
    if (letter(d.sum.DecFinal) == 'S') {
        if (letter(r.I9_4) == 'S' || letter(r.I9_5) == 'S') {
            op.error(cp("Essa declaração está") + cp("\u00a0") + cp("marcada como uma  \n"
                                                                  "Declaração final de espólio e não pode\n"
                                                                  "ter mais os rendimentos do conjugue"));
            reset();
        }
        return command != 56;
    }
    return true;
}

// The direct donations (44, 46): false when the form does not open.
bool DeclarationMenu::donation_guard(int command) {
    const int fund = command == 46 ? 2 : 1;
    calc_on_screen(s.screen, d, 7, 0);
    const double available = tax::LIMDOA(d, fund);
    const std::string title = cp("Doação Direta");
    const char model = letter(d.reg.USAPADRAO);
    if (model == 'S') {
        AVISOSN(ui, cp("Para fazer doação direta só na Declaração Completa."), 0, {}, title);
        return false;
    }
    if (model == ' ') {
        AVISOSN(ui, cp("Defina o tipo de declaração na tela F7"), 0, {}, title);
        return false;
    }
    if (!(to_cents(available) > 0)) {
        AVISOSN(ui, cp("Não há valor disponível para a doação direta na declaração"), 0, {}, title);
        return false;
    }
    if (today() > year::DDIAENTRA()) {
        AVISOSN(ui,
                std::vector<std::string>{cp("A doação direta só é permitida até ") + DTOC(year::DDIAENTRA()),
                                         cp("Caso já tenha entregue a declaração com doações diretas"),
                                         cp("e não foi pago o Darf no prazo deve-se retificar a declaração"),
                                         cp("retirando a doação nos pagamentos efetuados. Código ") +
                                             (fund == 2 ? "49" : "39")},
                0, {}, title);
        return false;
    }
    return true;
}

// Alt+K and command 120: the desktop's calculator program, else the built-in one.
void DeclarationMenu::start_calculator() {
    if (!env.services.desktop_calculator()) CALCULADORA(ui, false);
}

void DeclarationMenu::help(const char* name) {
    std::string text;
    find_reference(env, 45, [name](const store::Table& t) { return UPPER(trim(t.get("NOME").text())) == name; },
                   [&](const store::Table& t) { text = t.get("TEXTO").text(); });
    if (text.empty()) text = cp("Ajuda não encontrada.");
    AVISOSN(ui, box_lines(text), 0, {}, "Ajuda");
}

void DeclarationMenu::about() {
    AVISOSN(ui, std::vector<std::string>{"TARVO20" + std::string(year::CANOATUAL) + cp(" Versão ") + program_version(),
                                         "de " + std::string(year::CULTIMAVER)},
            0, {}, "Sobre o TARVO");
}

void DeclarationMenu::MENUCOMUM(int command, const std::string& choice) {
    if (s.screen.LSAI) return;
    QTD_DEP = tax::NRODP(d);
    s.screen.OPCIR_1 = command;
    env.TECLAMUDA = true;
    Operator& op = s.op();
    switch (command) {
        case 11: case 12: GIRO(1); break;
        case 13: case 14:
            if (!refuse_without_dependants()) GIRO(1);
            break;
        case 17: case 111: case 112: declarations::SAI_DA_DEC(s, command); break;
        case 21: GIRO(2); break;
        case 22:
            if (!refuse_without_dependants()) GIRO(2);
            break;
        case 31: case 32: GIRO(3); break;
        case 41: case 42: case 43: GIRO(4); break;
        case 44: case 46:
            if (donation_guard(command)) GIRO(4);
            break;
        case 45:
            if (letter(d.sum.DecFinal) != 'S') op.error(cp("Herdeiros só em declaração final de espólio"));
            else GIRO(4);
            break;
        case 51:
            if (spouse_guard(51)) GIRO(5);
            break;
        case 52: case 53:
            env.ZOOM_BEM = command == 52;
            env.ZOOM_DIV = command == 53;
            GIRO(23);
            break;
        case 54: case 55:
            env.ZOOM_BEM = command == 54;
            env.ZOOM_DIV = command == 55;
            GIRO(22);
            break;
        case 56:
            if (spouse_guard(56)) GIRO(5);
            break;
        case 57:
            if (letter(d.sum.DecSaida) == 'S')
                op.error(cp("Essa declaração está marcada como uma  \nDeclaração de saída definitiva do país \n"
                            " e não pode, portanto, ser uma de Espólio"));
            else GIRO(5);
            break;
        case 58:
            if (letter(d.sum.DecFinal) == 'S')
                op.error(cp("Essa declaração está marcada como uma  \nDeclaração final de espólio \n"
                            " e não pode, portanto, ser uma de Saída definitiva"));
            else GIRO(5);
            break;
        case 61: GIRO(6); break;
        case 62: GIRO(11); break;
        case 63: {
            const ListReturn r = env.services.run_list(env, 11, 2);
            if (!r.available) op.error(cp("As notas pessoais ainda não estão disponíveis nesta versão."));
            break;
        }
        case 71: GIRO(7); break;
        case 72: GIRO(10); break;
        case 81: case 82: case 83: case 84:
            env.BEMBRASIL = choice == "N" ? "N" : "S";
            GIRO(8);
            break;
        case 85: case 86: case 87: case 88:
            env.BEMBRASIL = choice == "N" ? "N" : "S";
            if (!refuse_without_dependants()) GIRO(8);
            break;
        case 91: case 92: case 93: GIRO(9); break;
        case 94: case 95: case 96:
            if (!refuse_without_dependants()) GIRO(9);
            break;
        case 101: case 103: case 104: case 105: case 106:
        case 201: case 203: case 204: case 205: case 206:
            if (rural_guard()) break;
            env.CATVATUAL = command > 200 ? "N" : "S";
            GIRO(command % 100 == 1 ? 12 : command % 100 + 11);
            break;
        case 102:
            if (rural_guard()) break;
            env.CATVATUAL = "S";
            GIRO(13);
            break;
        case 107: case 108: case 109:
            if (rural_guard()) break;
            if (int(d.rural.TIPO_LANCA) != 2) {
                op.error(command == 109 ? cp("Esse arquivo só é gerado para quem usa o\nLivro Caixa Digital do Produtor Rural (LCDPR)")
                                        : cp("Esse cadastro só é necessário para o\nLivro Caixa Digital do Produtor Rural (LCDPR)"));
                break;
            }
            if (command == 108) {
                run_accountant(env);
                break;
            }
            if (command == 107) {
                run_rural_banks(env);
                break;
            }
            if (!exporter::GERA_LCDPR(d, d.access.settings.install_folder))
                op.error(cp("Arquivo não foi criado devido a pendências."));
            break;
        case 120: start_calculator(); break;
        case 121: help("GERAL"); break;
        case 122: help("FUNCOES"); break;
        case 123: about(); break;
        default: break;
    }
    // The bar follows the declaration: dependants' and rural entries come and go.
    if (!s.screen.LSAI) {
        const MenuShape now{tax::NRODP(d) > 0, d.has_rural(), letter(d.reg.RUX_EXTER) == 'S', int(d.rural.TIPO_LANCA)};
        if (now != menu_shape_) {
            remove_menu();
            build_menu();
        }
    }
}

// ---------------------------------------------------------------- the form loop

void DeclarationMenu::choose_next(int form, int key) {
    const int sub = s.screen.OPCIR_1;
    const bool rural = d.has_rural();
    const bool abroad_only = env.CATVATUAL == "N";
    const auto go = [&](int f, int command) {
        s.screen.TELA = f;
        s.screen.OPCIR_1 = command;
    };
    const auto first_pass = [&] {
        if (env.PVEZ && form == 6) {
            env.PVEZ = false;
            go(1, 11);
            return true;
        }
        return false;
    };
    const auto form3 = [&] {
        if (form != 3) return false;
        if (sub == 32) go(4, 41);
        else go(3, 32);
        return true;
    };
    switch (key) {
        case keys::kEsc: s.screen.TELA = 0; return;
        case keys::kAltT: s.screen.TELA = 0; return;
        case keys::kF1: go(1, 11); return;
        case keys::kF10: go(10, 72); return;
        case keys::kF11: go(11, 62); return;
        case keys::kF12: rural ? go(12, 101) : go(7, 71); return;
        default: break;
    }
    for (int n = 2; n <= 9; ++n)
        if (key == keys::function_key(n)) {
            go(n, n * 10 + 1);
            return;
        }
    if (key == keys::alt_function_key(1)) return go(11, 62);
    if (key == keys::alt_function_key(2)) return rural ? go(12, 101) : go(7, 71);
    if (key == keys::alt_function_key(3)) return go(5, 56);
    if (key == keys::alt_function_key(7)) return go(4, 43);
    if (key == keys::alt_letter('X')) {
        env.ZOOM_BEM = true;
        env.ZOOM_DIV = false;
        return go(23, 52);
    }
    if (key == keys::alt_letter('Z')) {
        env.ZOOM_BEM = true;
        env.ZOOM_DIV = false;
        return go(22, 54);
    }
    if (key == keys::kShiftTab || key == keys::kPgUp) {
        env.PVEZ = false;
        if (form == 1) return go(11, 62);
        if (form == 3) return sub == 32 ? go(3, 31) : go(2, 21);
        if (form == 22 || form == 23) {
            if (env.ZOOM_DIV) {
                env.ZOOM_DIV = false;
                env.ZOOM_BEM = true;
                return go(form, form == 22 ? 54 : 52);
            }
            return go(4, 43);
        }
        if (form >= 8 && form <= 10) return go(7, 71);
        int prev = form - 1;
        if (prev == 13 && abroad_only) prev = 12;
        return go(prev, prev == 4 ? 43 : command_of(prev));
    }
    if (key == keys::kTab || key == keys::kPgDn) {
        if (first_pass() || form3()) return;
        if (form == 4) {
            if (sub == 41) return go(4, 42);
            if (sub == 42) return go(4, 43);
            return go(5, 51);
        }
        if (form == 7) return go(10, 72);
        if (form == 8 || form == 9) return go(7, 71);
        if (form == 10) return go(11, 62);
        if (form == 11) return go(1, 11);
        if (form == 22 || form == 23) {
            if (!env.ZOOM_DIV) {
                env.ZOOM_DIV = true;
                env.ZOOM_BEM = false;
                return go(form, form == 22 ? 55 : 53);
            }
            return go(6, 61);
        }
        if (form == TELAMAX) return TELAMAX == 17 ? go(12, 101) : go(1, 11);
        int next = form + 1;
        if (next == 13 && abroad_only) next = 14;
        return go(next, command_of(next));
    }
    if (key == keys::kEnter) {
        if (first_pass() || form3()) return;
        s.screen.TELA = 0;
        return;
    }
    // Any other end.
    if (first_pass() || form3()) return;
    if (form < 7 || form > 10) {
        int next = form + 1;
        if (next == 12 && !rural) next = 10;
        if (next > TELAMAX && next < 22) {
            s.screen.TELA = 0;
            return;
        }
        return go(next, command_of(next));
    }
    s.screen.TELA = 0;
}

void DeclarationMenu::GIRO(int form) {
    ++giro_depth;
    struct Depth {
        int& depth;
        ~Depth() { --depth; }
    } depth{giro_depth};
    s.screen.TELA = form;
    while (s.screen.TELA != 0 && !s.screen.LSAI) {
        // The rural screens come and go with the activity, which a screen may switch.
        TELAMAX = d.has_rural() ? 17 : 11;
        if (s.screen.TELA > TELAMAX) {
            if (s.screen.TELA == 12 && !d.has_rural()) {
                rural_guard();
                break;
            }
            if (s.screen.TELA == 18) s.screen.TELA = 12;
            else if (s.screen.TELA <= 21) break;
        }
        const int tela = s.screen.TELA;
        std::optional<Screen::Region> title_row;
        if (old_layout) {
            title_row = ui.screen.save(0, 0, 0, Screen::kCols - 1);
            ui.screen.write(0, 0, pad_right(kIndexLine, Screen::kCols), std::uint8_t(ui.state.COR_TEL2));
        }
        // The warnings screen shows the findings of a check run now, however it was reached
        // (the menu, F11, Alt+F1, Tab); not when a finding's own place is being opened.
        if (tela == 11 && s.screen.OPCIR_1 == 62 && !env.jump.LTEMERR) env.services.confere(3);
        if (tela >= 6) MOSTEL(env, tela);
        else MTELA(env, tela);
        declarations::VETEMPO(s, 0);
        if (tela != 10) TELANT = tela;
        try {
            GTELA(env, tela);
        } catch (...) {
            close_screen_window(env);
            if (title_row) ui.screen.restore(*title_row);
            throw;
        }
        close_screen_window(env);
        if (title_row) ui.screen.restore(*title_row);
        env.services.keep_values();
        if (s.screen.LSAI) break;
        // The automatic intermediate save, tested at each change of screen.
        if (declarations::auto_save_due(s)) (void)declarations::SAL_DEC(s);  // its failures are shown
        if (env.ULTTECLA == keys::kAltT) {
            declarations::SAI_DA_DEC(s, 111);
            break;
        }
        if (env.next_screen) {
            // A notice named the screen to go to.
            s.screen.TELA = env.next_screen;
            s.screen.OPCIR_1 = place_command(env, env.next_screen, env.next_option ? env.next_option : command_of(env.next_screen));
            if (env.next_screen == 22 || env.next_screen == 23) zoom_for(env, s.screen.OPCIR_1);
            env.next_screen = env.next_option = 0;
            continue;
        }
        choose_next(tela, env.ULTTECLA);
    }
    env.PVEZ = false;
    env.jump = {};
    if (!s.screen.LSAI) s.screen.TELA = 0;
}

void DeclarationMenu::open_screen_at(int screen, int record, int column, int sub_option) {
    if (s.screen.LSAI || screen <= 0) return;
    env.jump = {true, record, column};
    const int command = place_command(env, screen, sub_option ? sub_option : command_of(screen));
    if (screen == 22 || screen == 23) zoom_for(env, command);
    QTD_DEP = tax::NRODP(d);
    s.screen.OPCIR_1 = command;
    GIRO(screen);
}

// ---------------------------------------------------------------- the menu loop

void DeclarationMenu::run() {
    QTD_DEP = tax::NRODP(d);
    TELAMAX = d.has_rural() ? 17 : 11;
    CHAMA_SET();
    build_menu();
    if (!s.screen.LSAI && d.created) {
        // A new client: the identification first, then on to the income.
        d.created = false;
        env.PVEZ = true;
        MENUCOMUM(61);
    } else if (old_layout) {
        open_menu_bar(ui, 0);
    }
    const std::string hint = old_layout ? std::string(kIndexLine) : cp("Escolha no menu a tela da declaração. ESC ou Alt T termina.");
    bool keep_status = false;
    while (!s.screen.LSAI) {
        if (!keep_status) form_hint(ui, hint);
        keep_status = false;
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (s.screen.LSAI) break;
        if (ui.input.last_key_bound() || key == keys::kEvent || key == 0) {
            // What a hot key said on the status line (the time of the save, the clock
            // stopped) stays there until the next key.
            const std::string& said = current_status_bar(ui).part(0).text;
            keep_status = ui.input.last_key_bound() && !trim(said).empty() && said != hint;
            continue;
        }
        int command = 0;
        if (key == keys::kEsc) {
            declarations::SAI_DA_DEC(s, 17);
            continue;
        }
        if (key == keys::kF1) command = 11;
        for (int n = 2; n <= 9; ++n)
            if (key == keys::function_key(n)) command = n * 10 + 1;
        if (key == keys::kF10) command = 72;
        if (key == keys::kF11) command = 62;
        if (key == keys::kF12 || key == keys::alt_function_key(2)) command = d.has_rural() ? 101 : 71;
        if (key == keys::alt_function_key(1)) command = 63;
        if (key == keys::alt_function_key(3)) command = 56;
        if (key == keys::alt_function_key(7)) command = 43;
        if (key == keys::alt_letter('X')) command = 52;
        if (key == keys::alt_letter('Z')) command = 54;
        if (command) MENUCOMUM(command);
    }
    LIMPA_SET();
}

}  // namespace tarvo
