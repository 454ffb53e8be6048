#include "utilities/agenda_lists.h"

#include <cctype>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/value.h"
#include "model/declaration.h"
#include "store/access.h"
#include "store/table.h"

namespace tarvo::utilities {

namespace {

constexpr int kAgenda = 72;
constexpr int kByOwner = 1;  // NOMEAG
constexpr int kByTime = 2;   // HORAG+DTOC(DATAG)

const char* title_of(int number) {
    switch (number) {
        case 48: return "Registra um evento";
        case 49: return "Agenda com horário";
        default: return "Lista todos eventos";
    }
}

}  // namespace

bool valid_hhmm(const std::string& hhmm) {
    const std::string t = trim(hhmm);
    if (t.empty()) return true;
    if (t.size() != 4) return false;
    for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return std::stoi(t.substr(0, 2)) <= 23 && std::stoi(t.substr(2, 2)) <= 59;
}

std::string invalid_time_message() { return cp("Hora inválida: informe 4 algarismos, horas e minutos (0000 a 2359)"); }

ListDef agenda_list(int number, store::Table& agenda, const std::string& owner, Date date) {
    const bool all = number == 50;
    ListDef def;
    def.OPC = number;
    def.other = &agenda;
    const std::string who = trim(owner);
    def.filter = [who, date, all](const store::Table& t) {
        return trim(t.get("NOMEAG").text()) == who && (all || t.get("DATAG").date() == date);
    };
    std::string title = cp(title_of(number)) + " - " + who;
    if (!all) title += " - " + DTOC(date);
    def.window = {3, 1, 21, 78, 6, title};
    def.calculator = false;
    def.append = number == 48;  // new events of the date are typed in the registering list only
    def.hint = def.append ? cp("Enter=Altera  Del=Exclui  Abaixo da última linha inclui  Esc=Sai")
                          : cp("Enter=Altera  Del=Exclui  Esc=Sai");
    std::vector<ColumnSpec> headings;
    if (all) headings.push_back({"Data", "DATAG", "@D"});
    headings.push_back({"Hora", "HORAG", "@R 99:99"});
    headings.push_back({"Anotação", "ANOTAG", "@S60", 56});
    headings.push_back({"Aviso", "AVISAG", "Y"});
    def.columns = list_columns(headings);
    // Shown as the operator types it: S or N.
    find_column(def.columns, "AVISAG")->expr = [](const BrowseSource& row) {
        return Value(std::string(row.get("AVISAG").logical() ? "S" : "N"));
    };
    find_column(def.columns, "HORAG")->check = [](ListEditor& ed, Value& v) {
        if (!valid_hhmm(v.text())) {
            ed.op().error(invalid_time_message());
            return false;
        }
        if (trim(v.text()).empty()) v = Value(std::string("0000"));
        return true;
    };
    if (all)
        find_column(def.columns, "DATAG")->check = [](ListEditor& ed, Value& v) {
            if (!v.date().empty()) return true;
            ed.op().error("Informe a data do evento.");
            return false;
        };
    def.defaults = [owner, date](ListEditor&, store::Table& t) {
        t.put("NOMEAG", Value(pad_right(owner, 22)));
        t.put("DATAG", Value(date));
        t.put("HORAG", Value(std::string("0000")));
        t.put("AVISAG", Value(false));
    };
    // The registering list keeps the order events were typed in (a time typed there does
    // not move the row away from the cursor); the day's agenda shows them by time.
    agenda.set_order(number == 49 ? kByTime : kByOwner);
    return def;
}

bool edit_agenda_list(Ui& ui, store::Access& access, int number, const std::string& owner, Date date) {
    if (!access.ABERTURA(kAgenda) || !access.is_open(store::WorkArea{kAgenda, store::Role::Table})) return false;
    ListDef def = agenda_list(number, access.area(kAgenda), owner, date);
    Declaration none(access);
    ListEnv env(ui, none);
    MOSTRA(env, def);
    access.close(kAgenda);
    return true;
}

}  // namespace tarvo::utilities
