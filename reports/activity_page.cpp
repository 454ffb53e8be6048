// Page 16: the periods of work on the client's declaration (the activity log), of every
// operator or of the one named, with the total time.
#include "core/numbers.h"
#include "core/text.h"
#include "reports/page_parts.h"
#include "store/access.h"

namespace tarvo::reports {

using namespace detail;

namespace {

// "hh:mm:ss" in seconds; 0 for anything else.
long seconds_of(std::string_view hms) {
    const std::string t = trim(hms);
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return 0;
    long out = 0;
    for (int part = 0; part < 3; ++part) {
        const std::string digits = t.substr(std::size_t(part * 3), 2);
        if (digits.find_first_not_of("0123456789") != std::string::npos) return 0;
        out = out * 60 + std::stol(digits);
    }
    return out;
}

std::string hms(long seconds) {
    return STRZERO(double(seconds / 3600), 2) + ":" + STRZERO(double(seconds / 60 % 60), 2) + ":" +
           STRZERO(double(seconds % 60), 2);
}

}  // namespace

void activity_report(PageContext& c) {
    CABEC_PAG(c, 0);
    const std::string who = trim(c.CNOMEUSU);
    line(c, 0, "Relatorio do acesso as declaracoes " +
                   (who.empty() ? std::string("feita por todos usuarios") : "feita por " + who));
    if (c.install) line(c, 0, "Na pasta " + c.install->settings.data_folder);
    const auto heading = [&c] {
        c.at(0, c.STRING1 + "CPF");
        c.at(16, "Nome");
        c.at(57, "Operador");
        c.at(80, "Data");
        c.at(92, "Inicio");
        c.at(101, "Fim");
        line(c, 110, "Tempo");
    };
    heading();
    long total = 0;
    bool any = false;
    if (c.install) {
        store::Access& a = *c.install;
        const bool was_open = a.is_open({73, store::Role::Table});
        if (was_open || a.ABERTURA(73)) {
            store::Table& t = a.area(73);
            const std::size_t saved = t.order();
            t.set_order(2);  // by CPF
            const std::string cpf = trim(c.d->reg.CPF);
            for (bool found = t.seek(Value(cpf)); found && !t.eof() && trimmed(t, "CPF") == cpf; t.skip()) {
                if (!who.empty() && trimmed(t, "NOMEAG") != who) continue;
                any = true;
                // Streamed: each period goes to the print file as it is read; a new sheet
                // repeats the column headings.
                if (PULA_PAG(c, 2)) heading();
                c.at(0, c.STRING1 + cpf_mask(cpf));
                c.at(16, trimmed(t, "NOMECONTR").substr(0, 40));
                c.at(57, trimmed(t, "NOMEAG"));
                c.at(80, DTOC(t.get("DATAUSO").date()));
                c.at(92, trimmed(t, "INIUSO"));
                c.at(101, trimmed(t, "FIMUSO"));
                line(c, 110, trimmed(t, "TEMUSO"));
                total += seconds_of(t.get("TEMUSO").text());
            }
            t.set_order(saved);
            if (!was_open) a.close(73);
        }
    }
    if (!any) {
        line(c, 0, "Sem informacoes");
        return;
    }
    c.at(96, " Tempo Total ");
    line(c, 110, hms(total));
}

}  // namespace tarvo::reports
