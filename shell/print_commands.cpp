// The main menu's printing commands: the print selection and the print runs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "reports/print_run.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/file.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

// A print run with the program's settings.
std::unique_ptr<reports::PrintRun> print_run(Program& p) {
    reports::PrintSettings s;
    s.terminal = p.NUSU;
    s.work_folder = p.access.settings.work_folder;
    s.install_folder = p.ROTADEF;
    s.NOMEIMP = p.NOMEIMP.empty() ? std::string("NAO DOS") : p.NOMEIMP;
    s.NROLINHAS = p.NROLINHAS;
    s.NOMEAG = p.NOMEAG;
    auto run = std::make_unique<reports::PrintRun>(p.access, p.print, s, p.ui);
    run->ULT_CPF = trim(p.config.ult_cpf);
    run->folders = [&p] { return folder_list(p); };
    run->change_folder = [&p](const std::string& folder) {
        p.access.ABERTURA(50);
        return TROCASIM(p, 1, folder);
    };
    run->printer_changed = [&p](const std::string& name) {
        // The menu item that shows the printer's name follows the choice.
        if (p.ui)
            if (LMenu* menu = LMENUACTIVE(*p.ui)) {
                std::function<void(std::vector<std::unique_ptr<LMenuItem>>&)> walk =
                    [&](std::vector<std::unique_ptr<LMenuItem>>& items) {
                        for (auto& item : items) {
                            if (!item->is_submenu && item->cPrompt == p.NOMEIMP) item->cPrompt = name;
                            walk(item->items);
                        }
                    };
                walk(menu->items);
            }
        p.NOMEIMP = name;
    };
    return run;
}

}  // namespace

void print_selection(Program& p, int command, int choice) {
    p.print.choose(command, choice);
    if (command == 46) {
        const std::string question = choice == 1 ? std::string("Mostre as Impressoras Existentes antes de imprimir ?")
                                     : choice == 2 ? std::string("Mostre no video o texto a ser impresso antes de imprimir ?")
                                                   : cp("Cria uma cópia (TXT) do texto a ser impresso?");
        const std::string answer = ask_yes_no(p, {question}) ? "S" : "N";
        (choice == 1 ? p.print.MOSIMP : choice == 2 ? p.print.MOSTEL : p.print.MOSCPF) = answer;
    } else if (command == 47) {
        Value copies(double(p.print.NRO_VIAS));
        if (entry_dialog(p, "Vias", {{"Informe o nro vias (vezes) a imprimir", &copies, "9", ""}}))
            p.print.NRO_VIAS = std::max(1, int(copies.number()));
        return;
    } else if (command == 48) {
        info_box(p, p.print.summary(p.NOMEIMP), cp("Seleçao para impressão"));
        return;
    }
    save_print_selection(p);
}

void print_command(Program& p, int command) {
    auto run = print_run(p);
    if (command == 45) {
        reports::CONFIMP(*run, 1);
    } else if (command == 51) {
        reports::SELECIONA(*run);
        if (!run->ULT_CPF.empty() && run->ULT_CPF != trim(p.config.ult_cpf)) {
            p.config.ult_cpf = run->ULT_CPF;
            write_config(p, {"ult_cpf"});
        }
    } else if (command == 52) {
        if (store::find_file(run->run_file()).empty()) {
            error_box(p, {"Gere antes o arquivo a ser impresso! "});
            return;
        }
        p.access.ABERTURA(9);
        run->CPF = trim(p.CPF);
        reports::IMP_TXT(*run, 2);
    }
}

}  // namespace tarvo
