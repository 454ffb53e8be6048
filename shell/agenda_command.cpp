// The operator's agenda (14): a window with the events of the date picked in the calendar
// under a menu bar whose items are the lists of events, the month's birthdays of the
// clients of every registered folder, the calendar, the choice of the operator, the
// deletion of earlier events and the end of the program. Today's reminders are reloaded
// after every action.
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
#include "utilities/agenda_lists.h"
#include "utilities/agenda_screens.h"
#include "ui/dialog.h"
#include "ui/input.h"
#include "ui/keys.h"
#include "ui/menu.h"
#include "ui/ui.h"

namespace tarvo {

using store::Table;
using utilities::AgendaEvent;

namespace {

std::string event_line(const AgendaEvent& e) {
    const std::string time = pad_left(e.HORAG, 4, '0');
    return time.substr(0, 2) + ":" + time.substr(2, 2) + " " + (e.AVISAG ? "* " : "  ") + trim(e.ANOTAG);
}

// Table 72 opened for one action; false (shown) when it cannot be.
bool open_agenda(Program& p) { return p.access.ABERTURA(72); }

// Lists 48, 49 and 50 over the operator's events (48 and 49 of DATCALEN).
void agenda_list(Program& p, int number) {
    if (p.ui) (void)utilities::edit_agenda_list(*p.ui, p.access, number, p.NOMEAG, p.DATCALEN);
}

// The agenda window's inside: the operator's events of DATCALEN, the agenda's filter.
void paint_agenda(Program& p, const LDialog& window) {
    Screen& s = p.ui->screen;
    const auto attr = std::uint8_t(p.ui->state.COR_MENS);
    const int top = window.nTop + 1, left = window.nLeft + 2, bottom = window.nBottom - 1, right = window.nRight - 2;
    s.fill(top, left, bottom, right, ' ', attr);
    std::vector<AgendaEvent> events;
    if (open_agenda(p)) {
        events = utilities::events_of(p.access.area(72), p.NOMEAG, p.DATCALEN);
        p.access.close(72);
    }
    const std::string date = DTOC(p.DATCALEN);
    s.write(top, left, events.empty() ? "Nenhum evento em " + date : "Eventos de " + date, attr);
    int row = top + 2;
    for (std::size_t i = 0; i < events.size() && row <= bottom; ++i, ++row) {
        if (row == bottom && i + 1 < events.size()) {
            s.write(row, left, "...", attr);
            break;
        }
        s.write(row, left, event_line(events[i]).substr(0, std::size_t(right - left + 1)), attr);
    }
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
        case 11: agenda_list(p, 48); break;
        case 12: NIVER_MES(p, p.DATCALEN.month(), p.DATCALEN.year()); break;
        case 13:
            if (p.ui)
                (void)utilities::FOLHINHA(*p.ui, p.DATCALEN, p.HOJE, today(),
                                          [&p](int month, int year) { NIVER_MES(p, month, year); });
            break;
        case 14: agenda_list(p, 49); break;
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
        case 31: agenda_list(p, 50); break;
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
    if (!p.ui) return;
    Ui& ui = *p.ui;
    LDialog& window = LDLGSHOW(ui, 1, 0, 23, 79, "Agenda - " + trim(p.NOMEAG));
    bool leave = false;  // "Sair": the program ends
    {
        LMenu& menu = LMENU(ui, &window);
        const auto item = [&](const char* prompt, int group, int choice) {
            menu.menuItem(cp(prompt), std::function<void()>([&p, &window, group, choice] {
                MARCAEVENTO(p, group, choice);
                window.cTitle("Agenda - " + trim(p.NOMEAG));  // the operator may have changed
                paint_agenda(p, window);
            }));
        };
        menu.subMenu("&Agenda");
        item("&Registra um evento ", 1, 1);
        item("A&niversarios no mês", 1, 2);
        item("Ajusta &calendário  ", 1, 3);
        item("Agenda com &horário", 1, 4);
        menu.endMenu();
        menu.subMenu(cp("&Usuário"));
        item("Cria ou escolhe &usuário", 2, 1);
        menu.endMenu();
        menu.subMenu("&Eventos");
        item("&Lista todos eventos", 3, 1);
        item("E&xclui eventos", 3, 2);
        menu.endMenu();
        menu.subMenu("&Terminar");
        menu.menuItem("&Sair", std::function<void()>([&ui, &leave] {
            leave = true;
            ui.input.kill_read();
        }));
        menu.endMenu();
        menu.create();
        const MenuKeys menu_keys(ui);
        paint_agenda(p, window);
        open_menu_bar(ui, 0);
        while (!leave) {
            const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
            ui.input.clear_kill_read();
            if (p.ended) break;
            if (key == keys::kEsc && !ui.input.last_key_bound()) break;
        }
    }
    close_dialog(ui, window);
    if (leave && !p.ended) {
        // Ends the program through its orderly exit, as "Terminar" of the main menu: the
        // terminal's settings written back, every table closed.
        run_command(p, 18, 0, 0);
    }
    if (p.ended) throw ProgramEnded{};
}

}  // namespace tarvo
