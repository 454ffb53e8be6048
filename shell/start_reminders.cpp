#include "shell/start_reminders.h"

#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "shell/dialogs.h"
#include "shell/dispatcher.h"
#include "shell/program.h"
#include "shell/reminders.h"
#include "shell/settings_io.h"
#include "store/table.h"

namespace tarvo {

using store::Table;

void load_reminders(Program& p) {
    std::vector<AgendaEntry> agenda;
    if (p.access.ABERTURA(72)) {
        Table& t = p.access.area(72);
        if (t.is_open() && t.seek(Value(pad_right(p.NOMEAG, 22)), true)) {
            for (; !t.eof() && trim(t.get("NOMEAG").text()) == trim(p.NOMEAG); t.skip())
                agenda.push_back({t.get("NOMEAG").text(), trim(t.get("HORAG").text()), trim(t.get("ANOTAG").text()),
                                  t.get("DATAG").date(), t.get("AVISAG").logical()});
        }
        p.access.close(72);
    }
    p.reminders.load(agenda, p.NOMEAG, today(), hhmm_of(seconds_since_midnight()));
}

void show_due_reminders(Program& p) {
    const int now = hhmm_of(seconds_since_midnight());
    for (const AgendaEntry& e : p.reminders.take_due(now)) error_box(p, {Reminders::warning(now, e.ANOTAG)});
}

void backup_reminder(Program& p) {
    const Date last = p.config.ULTBACK;
    p.NDIASEM = last.empty() ? 0 : today() - last;
    if (!backup_reminder_due(today(), last)) return;
    const int interval = backup_interval(today());
    const std::string days = cp(" Atenção ") + STR(p.NDIASEM, 3) + " dias sem fazer o Backup completo.";
    const auto postpone = [&] {
        p.config.ULTBACK = today();
        (void)write_config(p, {"ULTBACK"});  // a failure was shown; asked again next start
    };
    if (!command_available(71, 1)) {
        // Without the program's own backup the reminder says so and comes back after the
        // interval, as a postponed one does.
        info_box(p, {days, cp(" A cópia de segurança pelo programa não está disponível nesta versão."),
                     cp(" Copie as pastas de dados por outro meio (pendrive, HD externo)."),
                     " Aviso novamente em " + std::to_string(interval) + " dias. "},
                 "Backup");
        postpone();
        return;
    }
    if (ask_yes_no(p, {days, cp(" Sim - Faça o Backup agora. "),
                       cp(" Não - Avise novamente em ") + std::to_string(interval) + " dias. "})) {
        info_box(p, {"Deve ser informada a seguir a pasta do PenDrive", cp("ou do HD externo/interno diferente de onde está"),
                     "instalado a sua base de dados. Havendo mais de ", cp("uma pasta programa fará a cópia de todas elas. ")});
        // The copy of every folder, which records its date when every folder was copied.
        run_command(p, 71, 1, 2);
    } else {
        postpone();
    }
}

}  // namespace tarvo
