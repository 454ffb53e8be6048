#include "shell/declaration_hooks.h"

#include "check/confere.h"
#include "check/findings_screen.h"
#include "core/text.h"
#include "declarations/journal.h"
#include "declarations/selection.h"
#include "shell/commands.h"
#include "shell/declaration_menu.h"
#include "shell/dispatcher.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {

// The batch recomputation saves without sending: only a terminal's closing sends.
bool ProgramHooks::send_guard(Declaration&) { return p_.ui != nullptr && AVISOSRF(p_); }

bool ProgramHooks::export_declaration(Declaration& d) {
    return exporter::PREPARA(d, export_settings(p_), p_.export_session);
}

declarations::DeclarationSettings declaration_settings(const Program& p) {
    declarations::DeclarationSettings s;
    s.NOMEAG = p.NOMEAG;
    s.STATRAVA = int(p.define.STATRAVA);
    s.TEMP_SAL = int(p.define.TEMP_SAL);
    s.TEMP_DES = int(p.define.TEMP_DES);
    s.OPTTRAN = int(p.config.OPTTRAN);
    s.SOESTE = int(p.config.SOESTE);
    s.OPCFIM = int(p.config.OPCFIM);
    s.NVALDOLAR = p.NVALDOLAR;
    return s;
}

void run_client_selection(Program& p, int command, std::function<void(const std::string&)> chosen) {
    if (!p.ui) return;
    ProgramHooks hooks(p);
    declarations::SelectionContext ctx(*p.ui, p.access, hooks);
    ctx.settings = declaration_settings(p);
    ctx.command = command;
    ctx.chosen = std::move(chosen);
    ctx.CPF = trim(p.CPF);
    ctx.folders = [&p] { return folder_list(p); };
    ctx.change_folder = [&p](const std::string& folder) {
        return p.access.ABERTURA(50) && TROCASIM(p, 1, folder);
    };
    ctx.declaration_menu = [&p](declarations::DeclarationSession& s) {
        DeclarationMenuSettings m;
        m.old_layout = trim(p.config.OPCIRPF) == "N";
        m.CCONFERE = p.CCONFERE;
        m.program = &p;
        DeclarationMenu menu(*p.ui, s, std::move(m));
        menu.run();
        p.CCONFERE = menu.env.CCONFERE;
        p.print_cpf = trim(s.decl.reg.CPF);  // left: the client a print run offers next
    };
    ctx.refund_state = [&p](const std::string& cpf, Date birth, double refund) {
        return refund_state_command(p, cpf, birth, refund);
    };
    // Command 13: the consistency check of the chosen client and its findings.
    if (command == 13)
        ctx.after_load = [&p](declarations::DeclarationSession& s) { check::CONFERE_MENU(*p.ui, s.decl); };
    // Alt+I and Alt+T belong to the main menu: not while a client is chosen or open.
    p.ui->input.push_key(keys::kAltI, {});
    p.ui->input.push_key(keys::kAltT, {});
    p.LESTOUNADECL = command == 11 || command == 12;
    declarations::DECLARA(ctx);
    p.LESTOUNADECL = false;
    p.ui->input.pop_key(keys::kAltI);
    p.ui->input.pop_key(keys::kAltT);
    p.CPF = ctx.CPF.empty() ? p.CPF : ctx.CPF;
    (void)p.access.ABERTURA(50);  // reopened for the menu; a failure was named
}

}  // namespace tarvo
