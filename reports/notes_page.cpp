// Page 9: the program's warnings and the personal notes of the client.
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"

namespace tarvo::reports {

using namespace detail;

namespace {

void notes_header(PageContext& c, bool warnings) {
    const auto& r = c.d->reg;
    c.QLIN = 0;
    line(c, 0, c.STRING0 + c.LIN_DIV1);
    c.at(0, std::string("  EXERCICIO 20") + year::CANOATUAL + " ---  Ano-Calendario 20" + year::CANOANTER);
    line(c, 56, DTOC(c.today) + " " + c.now);
    c.at(0, "CPF: " + cpf_mask(r.CPF));
    line(c, 25, "Nome: " + trim(r.NOMECONTR));
    c.at(0, "Term. " + c.terminal);
    c.at(10, "DDD " + trim(r.DDDTEL));
    c.at(20, "Celular " + trim(r.TELCELU));
    c.at(40, "Escritorio " + trim(r.TELESCR));
    line(c, 60, "Secretaria " + trim(r.TELSECR));
    if (warnings)
        line(c, 0, "Situacao da declaracao " + STR(r.ESTATUS, 2) + " " + lookup(c, 66, Value(r.ESTATUS), "DESCRICAO"));
    line(c, 0, c.LIN_DIV1);
}

}  // namespace

bool ANOTE_ESP(PageContext& c, int choice) {
    std::vector<std::string> warnings;
    std::vector<std::pair<std::string, std::string>> notes;
    each_record(c, 11, 0, [&](store::Table& t) {
        const std::string warning = trimmed(t, "OBSERV"), note = trimmed(t, "NOTAS"), mark = trimmed(t, "IMPRE");
        if (!warning.empty()) warnings.push_back(warning);
        if (!note.empty() && (choice != 4 || !mark.empty())) notes.emplace_back(note, mark);
    });
    if (choice == 0) {
        if (warnings.empty() && notes.empty()) return false;
        choice = 1;
    }
    const bool show_warnings = choice == 1 || choice == 2;
    const bool show_notes = choice == 1 || choice == 3 || choice == 4;
    if (!(show_warnings && !warnings.empty()) && !(show_notes && !notes.empty()) && choice == 0) return false;
    if (c.QLIN > 0) new_sheet(c);
    notes_header(c, show_warnings);
    const auto next = [&] {
        if (c.QLIN >= c.NROLINHAS) {
            new_sheet(c);
            notes_header(c, show_warnings);
        }
    };
    if (show_warnings) {
        line(c, 0, "  AVISOS DO PROGRAMA ");
        for (const std::string& w : warnings) {
            line(c, 2, w);
            next();
        }
    }
    if (show_notes) {
        line(c, 0, "  NOTAS PESSOAIS ");
        for (const auto& [note, mark] : notes) {
            c.at(2, note);
            if (!mark.empty()) c.at(78, mark);
            ++c.QLIN;
            next();
        }
    }
    return true;
}

}  // namespace tarvo::reports
