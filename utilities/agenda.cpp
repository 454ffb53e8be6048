#include "utilities/agenda.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/value.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::utilities {

namespace {

Date month_shift(Date d, int months) {
    int m = d.month() - 1 + months;
    int y = d.year() + (m < 0 ? (m - 11) / 12 : m / 12);
    m = ((m % 12) + 12) % 12 + 1;
    return Date::from_dmy(std::min(d.day(), days_in_month(m, y)), m, y);
}

bool same_owner(const store::Table& t, const std::string& owner) {
    return trim(t.get("NOMEAG").text()) == trim(owner);
}

}  // namespace

Date calendar_move(Date d, CalendarKey key) {
    if (d.empty()) return d;
    switch (key) {
        case CalendarKey::Right: return d + 1;
        case CalendarKey::Left: return d - 1;
        // A week later than day d of a month of n days is day d + 7 - n of the next one:
        // seven days on the Gregorian calendar.
        case CalendarKey::Down: return d + 7;
        case CalendarKey::Up: return d - 7;
        case CalendarKey::PgDn: return month_shift(d, 1);
        case CalendarKey::PgUp: return month_shift(d, -1);
    }
    return d;
}

const char* month_name(int month) {
    static const char* const names[] = {"Janeiro", "Fevereiro", "Marco",    "Abril",   "Maio",     "Junho",
                                        "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

std::pair<int, int> calendar_cell(Date d) {
    const Date first = Date::from_dmy(1, d.month(), d.year());
    const int offset = first.day_of_week() - 1;  // blanks before day 1
    const int index = offset + d.day() - 1;
    return {index % 7, index / 7};
}

std::vector<std::string> calendar_lines(Date selected, Date reference) {
    std::vector<std::string> lines;
    if (selected.empty()) return lines;
    lines.push_back(STR(selected.day(), 2) + " de " + month_name(selected.month()) + " de " +
                    std::to_string(selected.year()));
    lines.push_back("Dom. Seg. Ter. Qua. Qui. Sex. Sab.");
    const int n = days_in_month(selected.month(), selected.year());
    std::string row(35, ' ');
    int last_row = 0;
    for (int day = 1; day <= n; ++day) {
        const auto [col, r] = calendar_cell(Date::from_dmy(day, selected.month(), selected.year()));
        if (r != last_row) {
            lines.push_back(trim_right(row));
            row.assign(35, ' ');
            last_row = r;
        }
        row.replace(std::size_t(col) * 5 + 1, 2, STR(day, 2));
    }
    lines.push_back(trim_right(row));
    lines.push_back("Data de Hoje " + DTOC(reference));
    if (!reference.empty() && selected != reference) {
        const int diff = std::abs(selected - reference);
        lines.push_back(cp("diferença de ") + STR(diff, 5) + " dia" + (diff == 1 ? " " : "s"));
    }
    return lines;
}

Date birthday_in(Date birth, int month, int year) {
    if (birth.empty() || birth.month() != month) return {};
    return Date::from_dmy(std::min(birth.day(), days_in_month(month, year)), month, year);
}

std::vector<std::pair<std::string, Date>> clients_born_in(store::Access& access, const std::vector<std::string>& folders,
                                                          int month) {
    constexpr int kRegister = 9;
    std::vector<std::pair<std::string, Date>> out;
    std::set<std::string> seen;
    for (const std::string& f : folders) {
        std::string folder = trim(f);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) continue;
        const std::string canonical = std::filesystem::weakly_canonical(folder, ec).string();
        if (!seen.insert(ec ? folder : canonical).second) continue;
        store::Access a(access.op());
        a.settings = access.settings;
        a.settings.data_folder = folder;
        if (store::find_file(a.path_of(*store::find_table(kRegister)) + ".DBF").empty()) continue;
        if (!a.ABERTURA(kRegister) || !a.is_open(store::WorkArea{kRegister, store::Role::Table})) continue;
        store::Table& t = a.area(kRegister);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            const Date birth = t.get("NASCIMENTO").date();
            if (!t.deleted() && !birth.empty() && birth.month() == month)
                out.emplace_back(trim(t.get("NOMECONTR").text()), birth);
        }
        a.close_all();
    }
    return out;
}

int add_birthdays(store::Table& agenda, const std::string& owner, int month, int year,
                  const std::vector<std::pair<std::string, Date>>& clients) {
    int count = 0;
    for (const auto& [name, birth] : clients) {
        const Date day = birthday_in(birth, month, year);
        if (day.empty()) continue;
        ++count;
        const std::string text = pad_right("Aniversario de " + trim(name), 60);
        bool there = false;
        for (const AgendaEvent& e : events_of(agenda, owner, day))
            if (trim(e.ANOTAG) == trim(text)) there = true;
        if (there) continue;
        if (!add_event(agenda, {owner, day, "0000", text, false})) return -1;
    }
    return count;
}

std::string birthdays_message(int count) {
    if (count <= 0) return cp("Nenhum contribuinte faz aniversário nesse mês");
    return STR(count, 3) + " contribuinte" + (count == 1 ? " faz" : "s fazem") + cp(" aniversário nesse mês");
}

std::vector<AgendaEvent> events_of(store::Table& agenda, const std::string& owner, Date date) {
    std::vector<AgendaEvent> out;
    const std::size_t order = agenda.order();
    agenda.set_order(0);
    for (agenda.go_top(); !agenda.eof(); agenda.skip()) {
        if (agenda.deleted() || !same_owner(agenda, owner)) continue;
        const Date d = agenda.get("DATAG").date();
        if (!date.empty() && d != date) continue;
        out.push_back({agenda.get("NOMEAG").text(), d, trim(agenda.get("HORAG").text()),
                       trim_right(agenda.get("ANOTAG").text()), agenda.get("AVISAG").logical()});
    }
    agenda.set_order(order);
    std::stable_sort(out.begin(), out.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        return a.DATAG != b.DATAG ? a.DATAG < b.DATAG : VAL(a.HORAG) < VAL(b.HORAG);
    });
    return out;
}

bool add_event(store::Table& agenda, const AgendaEvent& e) {
    if (!agenda.append_blank()) return false;
    agenda.put("NOMEAG", Value(pad_right(e.NOMEAG, 22)));
    agenda.put("DATAG", Value(e.DATAG));
    agenda.put("HORAG", Value(e.HORAG));
    agenda.put("ANOTAG", Value(e.ANOTAG));
    agenda.put("AVISAG", Value(e.AVISAG));
    agenda.unlock();
    return true;
}

int delete_events_before(store::Table& agenda, const std::string& owner, Date before) {
    if (!agenda.file_locked() && !agenda.exclusive() && !agenda.lock_file()) return -1;
    int count = 0;
    const std::size_t order = agenda.order();
    agenda.set_order(0);
    for (agenda.go_top(); !agenda.eof(); agenda.skip()) {
        if (agenda.deleted() || !same_owner(agenda, owner)) continue;
        const Date d = agenda.get("DATAG").date();
        if (d.empty() || d >= before) continue;
        agenda.delete_record();
        ++count;
    }
    agenda.unlock();
    agenda.set_order(order);
    return count;
}

std::string delete_question(Date before) { return "Exclui compromissos anteriores ao dia " + DTOC(before) + "?"; }

std::string deletion_message(int count) {
    if (count <= 0) return "Sem compromissos anteriores a essa data";
    const std::string s = count == 1 ? "" : "S";
    return "Excluido" + s + STR(count, 3) + " compromisso" + s;
}

}  // namespace tarvo::utilities
