// Main-menu command 22: declarations transferred between data folders (by hand, by status,
// by the time of their last save), over declarations/folder_transfer.h.
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/folder_transfer.h"
#include "declarations/whole_operations.h"
#include "entry/lookups.h"
#include "shell/commands.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/folder_list.h"
#include "shell/folder_switch.h"
#include "shell/program.h"
#include "shell/sending.h"
#include "store/catalogue.h"
#include "ui/get.h"

namespace tarvo {

namespace {

std::string last_destination;  // the destination last typed in this run

// TRANOME mode 1: the two folders (origin the default data folder, destination the last one
// typed in this run), asked again after each refusal; false on Esc.
bool ask_folders(Program& p, std::string& origin, std::string& destination) {
    origin = strip_trailing_slash(trim(p.config.ROTADOANO));
    destination = last_destination;
    const bool ok = ask_folder_pair(p, cp("Transfere Declaração"), origin, destination, true);
    last_destination = destination;
    return ok;
}

}  // namespace

void transfer_command(Program& p, int choice) {
    declarations::TransferSelection sel;
    sel.by = choice == 2 ? declarations::TransferSelection::By::Status
             : choice == 3 ? declarations::TransferSelection::By::Time
                           : declarations::TransferSelection::By::Hand;
    // Both selection forms are read again and again until Esc; the values last accepted
    // are used.
    if (choice == 2) {
        Value code(0), text(std::string(20, ' '));
        const auto registered = [&p, &text](Get& g) {
            const int typed = int(g.var.get().number());
            if (typed == 0) {
                text = Value(std::string(20, ' '));
                return true;
            }
            // A code not in the status register opens its pick list; leaving the list
            // without a choice keeps the field for correction.
            std::string c = std::to_string(typed), t;
            if (!lookup_code(*p.ui, p.access, status_codes(), c, t)) return false;
            g.var.set(Value(VAL(c)));
            text = Value(pad_right(substr(t, 1, 20), 20));
            return true;
        };
        for (;;) {
            if (!entry_dialog(p, "Status", {{cp("Informe o código do status para a transferência:"), &code, "@z 99",
                                             "Tecle Esc para sair", registered},
                                            {cp("Descrição:"), &text, "", "", {}, true}}))
                break;
            if (int(code.number()) == 0) return;
        }
        sel.status = int(code.number());
        if (sel.status == 0) return;
    } else if (choice == 3) {
        Value day(today()), hour("00"), minute("00");
        const auto in_range = [&p](int last, const char* what) {
            return [&p, last, what](Get& g) {
                if (int(VAL(g.var.get().text())) <= last) return true;
                error_box(p, {cp(what) + " de 00 a " + std::to_string(last)});
                return false;
            };
        };
        const auto some_day = [&p](Get& g) {
            if (!g.var.get().date().empty()) return true;
            error_box(p, {cp("Informe o dia das gravações")});
            return false;
        };
        while (entry_dialog(p, "Data/Hora", {{"Modificadas no dia", &day, "@D", "Tecle Esc para sair", some_day},
                                             {"depois das", &hour, "99", "", in_range(23, "Hora inválida: informe")},
                                             {":h", &minute, "99", "", in_range(59, "Minuto inválido: informe")}})) {
        }
        sel.day = day.date();
        sel.hour = int(VAL(hour.text()));
        sel.minute = int(VAL(minute.text()));
    }
    std::string origin, destination;
    if (!ask_folders(p, origin, destination)) return;
    Operator& op = p.access.op();
    p.access.FECHA_TODO();
    p.access.close(9);
    store::Access from(op), to(op);
    from.settings = to.settings = p.access.settings;
    from.settings.data_folder = origin;
    to.settings.data_folder = destination;
    declarations::TransferOptions o;
    std::vector<std::string> cpfs;
    auto done = [&] {
        from.close_all();
        to.close_all();
        (void)p.access.ABERTURA(9);
    };
    if (!declarations::destination_up_to_date(to)) return done();
    if (sel.by == declarations::TransferSelection::By::Hand) {
        const int scope = op.choose(cp("PARCIAL - Copia alguns selecionados ; TOTAL  - Copia todos da pasta      ; "),
                                    {"Parcial", "Total "});
        if (scope == 0) return done();
        const int how = op.choose(cp("COPIAR - Copia e mantem o original ; MOVER - Copia e APAGA o original  ; "),
                                  {"Copiar", "Mover"});
        if (how == 0) return done();
        o.move = how == 2;
        const int part = op.choose(cp("Tudo - Transfere IR e RUX ;Somente IR - Transfere somente o IR  ;Somente RUX- Transfere somente o RUX; "),
                                   {"Tudo", cp("Só Ir"), cp("Só RUX")});
        if (part == 0) return done();
        o.part = declarations::TransferPart(part);
        if (scope == 2) {
            // Every client of the origin (with rural activity, for "Só RUX").
            if (from.ABERTURA(9)) {
                store::Table& reg = from.area(9);
                reg.set_order(1);
                for (reg.go_top(); !reg.eof(); reg.skip())
                    if (o.part != declarations::TransferPart::Rural || trim(reg.get("TEMRURAL").text()) == "S")
                        cpfs.push_back(trim(reg.get("CPF").text()));
            }
            if (cpfs.empty()) {
                op.error(cp("Sem contribuintes para transferência"));
                return done();
            }
            (void)declarations::mark_for_transfer(from, cpfs, false);  // a lock not had was named
            if (op.ask_yes_no(std::string(o.move ? "Movendo" : "Copiando") + " os dados... " + STR(double(cpfs.size()), 3) +
                              cp(" contribuintes da pasta:\n") + origin + "\nPara a pasta:\n" + destination) != 'S')
                return done();
        } else {
            // "Parcial": the marking list over the origin's register, with the marks its
            // records already carry (the origin is the data folder while it runs).
            const std::string here = p.access.settings.data_folder;
            p.access.settings.data_folder = origin;
            mark_clients(p, {}, cp("Transfere declaração"), "Trans", o.part == declarations::TransferPart::Rural);
            p.access.close(9);
            p.access.settings.data_folder = here;
            cpfs = declarations::select_for_transfer(from, sel, o.part);
        }
        if (cpfs.empty()) {
            op.error(cp("Nenhum contribuinte foi marcado para a transferência.\nMarque com S (sim) nos que deseja transferir.    "));
            return done();
        }
        const int present = op.choose(cp("Encontrando CPF iguais \n 1 - Adiciona os dados\n 2 - Substitui os dados\n 3 - Salta o CPF"),
                                      {"1", "2", "3"});
        if (present == 0) return done();
        o.present = declarations::WhenPresent(present);
    } else {
        cpfs = declarations::select_for_transfer(from, sel, o.part);
        // Every client marked by whether it matches, as a selection by hand would show it.
        (void)declarations::mark_for_transfer(from, cpfs, true);  // a lock not had was named
        if (cpfs.empty()) {
            op.error(cp("Nenhuma declaração com os dados pedidos"));
            return done();
        }
        if (op.ask_yes_no(cp("Confirma a transferência de ") + STR(double(cpfs.size()), 3) + cp(" declarações")) != 'S')
            return done();
    }
    from.close_all();
    const declarations::TransferResult r = declarations::transfer_declarations(
        from, to, cpfs, o,
        [&] { return op.escape_pressed() && op.ask_yes_no(cp("Abandona a transferência?")) == 'S'; },
        [&](const std::string& cpf) { op.status(cp("ESC - Interrompe a transferência   CPF ") + cpf); });
    op.status("");
    if (!r.skipped.empty()) op.message(declarations::skipped_text(r.skipped.size()));
    to.close_all();
    (void)to.REORG(destination, 3);
    done();
    // The operator may go on working in the destination, which then joins the folder list,
    // with the last client transferred as the current one.
    if (ask_yes_no(p, {"Muda para a pasta " + destination + " ?"})) {
        p.access.FECHA_TODO();
        p.access.close(9);
        if (TROCASIM(p, 1, destination) && !r.transferred.empty()) {
            const std::string& last = r.transferred.back();
            p.CPF = pad_right(last, 11);
            p.NOMECONTR = pad_right(declarations::registered_name(p.access, last).value_or(""), 53);
        }
        (void)p.access.ABERTURA(9);
    }
}

}  // namespace tarvo
