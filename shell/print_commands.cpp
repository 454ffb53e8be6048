// The main menu's printing commands: the print selection and the print runs; the office's
// letters, boletos and e-mail, which print or merge through them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "darf/screen.h"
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
#include "utilities/boleto_screens.h"
#include "utilities/email_screens.h"
#include "utilities/letter_editor.h"
#include "utilities/office_pages.h"

namespace tarvo {
namespace {

// What a print run reaches of the program: the folder list and its switch, the printer's
// name in the menu.
class ProgramPrintServices final : public reports::PrintRunServices {
public:
    explicit ProgramPrintServices(Program& p) : p_(p) {}
    std::vector<std::string> folders() override { return folder_list(p_); }
    bool change_folder(const std::string& folder) override {
        return p_.access.ABERTURA(50) && TROCASIM(p_, 1, folder);
    }
    void printer_changed(const std::string& name) override {
        // The menu item that shows the printer's name follows the choice.
        if (p_.ui)
            if (LMenu* menu = LMENUACTIVE(*p_.ui)) {
                std::function<void(std::vector<std::unique_ptr<LMenuItem>>&)> walk =
                    [&](std::vector<std::unique_ptr<LMenuItem>>& items) {
                        for (auto& item : items) {
                            if (!item->is_submenu && item->cPrompt == p_.NOMEIMP) item->cPrompt = name;
                            walk(item->items);
                        }
                    };
                walk(menu->items);
            }
        p_.NOMEIMP = name;
    }

private:
    Program& p_;
};

// The quota due dates and dollar rate of the DARF screen.
darf::DarfSettings darf_settings(const Program& p) {
    darf::DarfSettings darfs;
    for (std::size_t i = 0; i < darfs.VCTO.size() && i < p.ADATVENC.size(); ++i) darfs.VCTO[i] = p.ADATVENC[i];
    darfs.VAL_DOLAR = p.define.VAL_DOLAR;
    return darfs;
}

// The DARF settings edited on the screen, kept in the installation's settings.
class ProgramDarfSettings final : public darf::DarfSettingsStore {
public:
    explicit ProgramDarfSettings(Program& p) : p_(p) {}

    bool save(const darf::DarfSettings& s) override {
        const std::array<Date*, 8> fields = {&p_.define.VCTO1, &p_.define.VCTO2, &p_.define.VCTO3, &p_.define.VCTO4,
                                             &p_.define.VCTO5, &p_.define.VCTO6, &p_.define.VCTO7, &p_.define.VCTO8};
        p_.ADATVENC.assign(s.VCTO.begin(), s.VCTO.end());
        for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = s.VCTO[i];
        p_.define.VAL_DOLAR = s.VAL_DOLAR;
        return write_define(p_, {"VCTO1", "VCTO2", "VCTO3", "VCTO4", "VCTO5", "VCTO6", "VCTO7", "VCTO8", "VAL_DOLAR"});
    }

private:
    Program& p_;
};

// The program's settings of a print run.
reports::PrintSettings print_settings(const Program& p) {
    reports::PrintSettings s;
    s.terminal = p.NUSU;
    s.work_folder = p.access.settings.work_folder;
    s.install_folder = p.ROTADEF;
    s.NOMEIMP = p.NOMEIMP.empty() ? std::string("NAO DOS") : p.NOMEIMP;
    s.NROLINHAS = p.NROLINHAS;
    s.NOMEAG = p.NOMEAG;
    s.NVALDOLAR = p.NVALDOLAR;
    return s;
}


// The editor's printing: the letter as typed, or merged with the first client of the
// register, through a print run of its own (the output is asked when none is chosen).
void print_letter(Program& p, const utilities::Letter& letter, bool merged) {
    reports::PrintRun run(p.access, p.print, print_settings(p), p.ui);
    if (p.NOMEIMP.empty()) reports::CONFIMP(run, 2);
    if (!reports::PREP_IMP(run)) return;
    reports::PageContext c;
    c.out = &run.file;
    if (merged) {
        if (!p.access.ABERTURA(9)) return;
        store::Table& reg = p.access.area(9);
        reg.set_order(1);
        reg.go_top();
        if (reg.eof()) {
            error_box(p, {"Nenhum contribuinte cadastrado nesta pasta."});
            (void)run.file.close();
            return;
        }
        run.CPF = trim(reg.get("CPF").text());
        (void)utilities::IMPR_MAIL(run, c, letter, merge_settings(p));
    } else {
        (void)utilities::IMPR_EDT(run.file, letter);
    }
    (void)reports::IMP_TXT(run, merged ? "Carta-" + run.CPF : std::string("Carta"));
}

}  // namespace

// The office's settings the letters' merge reads.
utilities::MergeSettings merge_settings(const Program& p) {
    utilities::MergeSettings m;
    m.VAL_BYTE = p.define.VAL_BYTE;
    m.VAL_SEG = p.define.VAL_SEG;
    m.VAL_MIN = p.define.VAL_MIN;
    return m;
}

void letters_command(Program& p) {
    if (!p.ui) return;
    utilities::EDITEXT(*p.ui, p.op, p.ROTADEF,
                       [&p](const utilities::Letter& letter, bool merged) { print_letter(p, letter, merged); });
}

void boleto_command(Program& p, int option) {
    if (!p.ui) return;
    utilities::BOLETO(*p.ui, p.op, p.access, option, folder_list(p));
}

void email_command(Program& p, int option) {
    if (!p.ui) return;
    utilities::PasswordKeeper passwords(utilities::operator_config_folder());
    utilities::EmailContext ctx;
    ctx.other_folders = folder_list(p);
    ctx.letters_folder = p.ROTADEF;
    ctx.merge = merge_settings(p);
    ctx.print = print_settings(p);
    ctx.passwords = &passwords;
    utilities::GERA_EMAIL(*p.ui, p.op, p.access, option, p.email, ctx);
}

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
    ProgramPrintServices services(p);
    reports::PrintRun run(p.access, p.print, print_settings(p), p.ui);
    run.ULT_CPF = p.print_cpf;
    run.services = &services;
    // Report 5: the DARF screen on the first client, the same DARFs for the others.
    ProgramDarfSettings darf_store(p);
    darf::DarfRun darfs(darf_settings(p), &darf_store);
    run.darfs = &darfs;
    // Reports 8, 11 and 14: the letter, the fees and the labels.
    utilities::OfficeReports office(p.ROTADEF, merge_settings(p));
    run.office = &office;
    if (command == 45) {
        reports::CONFIMP(run, 1);
    } else if (command == 51) {
        reports::SELECIONA(run);
        p.print_cpf = run.ULT_CPF;
    } else if (command == 52) {
        if (store::find_file(run.run_file()).empty()) {
            error_box(p, {"Gere antes o arquivo a ser impresso! "});
            return;
        }
        if (!p.access.ABERTURA(9)) return;  // named by the open
        run.CPF = trim(p.CPF);
        (void)reports::IMP_TXT(run, 2);  // it shows its own failures
    }
}

}  // namespace tarvo
