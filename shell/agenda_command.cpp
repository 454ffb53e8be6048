// The operator's agenda (14): events of the date picked in the calendar, the month's
// birthdays of the clients of every registered folder, the list of all events and the
// deletion of earlier ones. Today's reminders are reloaded after every action.
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/dispatcher.h"
#include "shell/program.h"
#include "shell/settings_io.h"
#include "shell/start_reminders.h"
#include "shell/startup.h"
#include "store/table.h"
#include "utilities/agenda.h"
#include "utilities/agenda_screens.h"

namespace tarvo {

using store::Table;
using utilities::AgendaEvent;

namespace {

std::string event_line(const AgendaEvent& e, bool with_date) {
    const std::string time = pad_left(e.HORAG, 4, '0');
    return (with_date ? DTOC(e.DATAG) + " " : std::string()) + time.substr(0, 2) + ":" + time.substr(2, 2) + " " +
           (e.AVISAG ? "* " : "  ") + trim(e.ANOTAG);
}

// Table 72 opened for one action; false (shown) when it cannot be.
bool open_agenda(Program& p) { return p.access.ABERTURA(72); }

// "Registra um evento": events of DATCALEN entered until Esc.
void register_events(Program& p) {
    for (;;) {
        Value time("    "), text(std::string(60, ' ')), warn("N");
        if (!entry_dialog(p, "Evento de " + DTOC(p.DATCALEN),
                          {{"Hora (hhmm)", &time, "9999", ""},
                           {cp("Anotação"), &text, std::string(60, 'X'), ""},
                           {"Avisa na hora (S/N)", &warn, "!", ""}}))
            return;
        const std::string hhmm = trim(time.text());
        const int n = int(VAL(hhmm));
        if (trim(text.text()).empty()) continue;
        if (!hhmm.empty() && (hhmm.size() != 4 || n / 100 > 23 || n % 100 > 59)) {
            error_box(p, {cp("Hora inválida: informe 4 algarismos, horas e minutos (0000 a 2359)")});
            continue;
        }
        if (!open_agenda(p)) return;
        if (!utilities::add_event(p.access.area(72), {p.NOMEAG, p.DATCALEN, hhmm.empty() ? "0000" : hhmm,
                                                      text.text(), trim(warn.text()) == "S"}))
            error_box(p, {cp("A agenda está em uso por outro usuário; tente novamente.")});
        p.access.close(72);
    }
}

void list_events(Program& p, bool all) {
    if (!open_agenda(p)) return;
    const auto events = utilities::events_of(p.access.area(72), p.NOMEAG, all ? Date() : p.DATCALEN);
    p.access.close(72);
    if (events.empty()) {
        info_box(p, {all ? std::string("Nenhum evento na agenda") : "Nenhum evento em " + DTOC(p.DATCALEN)});
        return;
    }
    std::vector<std::string> lines;
    for (const AgendaEvent& e : events) lines.push_back(event_line(e, all));
    (void)pick_list(p, all ? "Todos os eventos" : cp("Agenda com horário - ") + DTOC(p.DATCALEN), lines);
}

}  // namespace

void NIVER_MES(Program& p, int month, int year) {
    // The clients of every registered folder that exists.
    const auto clients = utilities::clients_born_in(p.access, folder_list(p), month);
    if (!open_agenda(p)) return;
    const int count = utilities::add_birthdays(p.access.area(72), p.NOMEAG, month, year, clients);
    p.access.close(72);
    if (count < 0)
        error_box(p, {cp("A agenda está em uso por outro usuário; tente novamente.")});
    else
        info_box(p, {utilities::birthdays_message(count)});
}

void MARCAEVENTO(Program& p, int group, int item) {
    if (p.DATCALEN.empty()) p.DATCALEN = today();
    if (p.HOJE.empty()) p.HOJE = today();
    switch (group * 10 + item) {
        case 11: register_events(p); break;
        case 12: NIVER_MES(p, p.DATCALEN.month(), p.DATCALEN.year()); break;
        case 13:
            if (p.ui)
                (void)utilities::FOLHINHA(*p.ui, p.DATCALEN, p.HOJE, today(),
                                          [&p](int month, int year) { NIVER_MES(p, month, year); });
            break;
        case 14: list_events(p, false); break;
        case 21: {
            Value name(std::string(22, ' '));
            if (!entry_dialog(p, cp("Usuário"), {{"Informe o nome do Usuario", &name, std::string(22, '!'), ""}})) break;
            if (trim(name.text()).empty()) {
                error_box(p, {cp("Não deixe o nome em Branco!")});
                break;
            }
            p.NOMEAG = trim(name.text());
            break;
        }
        case 31: list_events(p, true); break;
        case 32: {
            if (!ask_yes_no(p, {utilities::delete_question(p.DATCALEN)})) break;
            if (!open_agenda(p)) break;
            const int count = utilities::delete_events_before(p.access.area(72), p.NOMEAG, p.DATCALEN);
            p.access.close(72);
            if (count < 0)
                error_box(p, {cp("A agenda está em uso por outro usuário; tente novamente.")});
            else
                info_box(p, {utilities::deletion_message(count)});
            break;
        }
        default: break;
    }
    load_reminders(p);  // ENCHEAG
}

void AGENDE(Program& p) {
    if (p.DATCALEN.empty()) p.DATCALEN = today();
    if (p.HOJE.empty()) p.HOJE = today();
    static const std::pair<int, int> items[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {3, 1}, {3, 2}, {4, 1}};
    int start = 1;
    for (;;) {
        const std::vector<std::string> lines = {
            "Agenda   - Registra um evento ", cp("Agenda   - Aniversarios no mês"), cp("Agenda   - Ajusta calendário  "),
            cp("Agenda   - Agenda com horário"), cp("Usuário  - Cria ou escolhe usuário"),
            "Eventos  - Lista todos eventos", "Eventos  - Exclui eventos", "Terminar - Sair"};
        const int choice = pick_list(p, "Agenda - " + trim(p.NOMEAG) + " (" + DTOC(p.DATCALEN) + ")", lines, start);
        if (choice <= 0) return;
        start = choice;
        const auto [group, item] = items[choice - 1];
        if (group == 4) {
            run_command(p, 91, 0, 0);
            if (p.ended) throw ProgramEnded{};
            continue;
        }
        MARCAEVENTO(p, group, item);
    }
}

}  // namespace tarvo
