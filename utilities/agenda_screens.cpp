#include "utilities/agenda_screens.h"

#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"
#include "utilities/agenda.h"

namespace tarvo::utilities {

bool FOLHINHA(Ui& ui, Date& selected, Date& reference, Date today,
              const std::function<void(int month, int year)>& birthdays) {
    constexpr int kTop = 5, kLeft = 20, kBottom = 19, kRight = 60;
    Screen& s = ui.screen;
    const Screen::Region saved = s.save(kTop, kLeft, kBottom, kRight);
    LSBPart& status = current_status_bar(ui).part(0);
    const std::string saved_status = status.text;
    status.setText(cp("Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai"));
    const auto attr = std::uint8_t(ui.state.COR_MENS);
    const auto highlight = std::uint8_t(ui.state.COR_ESCOL);
    const auto sunday = std::uint8_t(ui.state.COR_FERID);
    if (selected.empty()) selected = today;
    if (reference.empty()) reference = today;
    bool chosen = false;

    auto paint = [&] {
        s.fill(kTop, kLeft, kBottom, kRight, ' ', attr);
        draw_box(s, kTop, kLeft, kBottom, kRight, attr);
        s.write(kTop, kLeft + 2, cp(" Calendário "), attr);
        const std::vector<std::string> lines = calendar_lines(selected, reference);
        const int n = days_in_month(selected.month(), selected.year());
        const int weeks = calendar_cell(Date::from_dmy(n, selected.month(), selected.year())).second + 1;
        for (std::size_t i = 0; i < lines.size(); ++i) s.write(kTop + 2 + int(i), kLeft + 3, lines[i], attr);
        // Sundays in the attention colour, the selected day highlighted.
        for (int w = 0; w < weeks; ++w) {
            const std::string& line = lines[std::size_t(2 + w)];
            if (line.size() >= 3 && line.substr(1, 2) != "  ") s.write(kTop + 4 + w, kLeft + 4, line.substr(1, 2), sunday);
        }
        const auto [col, week] = calendar_cell(selected);
        const std::string day = std::to_string(selected.day());
        s.write(kTop + 4 + week, kLeft + 4 + col * 5, day.size() == 1 ? " " + day : day, highlight);
    };
    for (;;) {
        paint();
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc || key == ' ') break;
        if (key == keys::kEnter) {
            chosen = true;
            break;
        }
        switch (key) {
            case keys::kRight: selected = calendar_move(selected, CalendarKey::Right); break;
            case keys::kLeft: selected = calendar_move(selected, CalendarKey::Left); break;
            case keys::kDown: selected = calendar_move(selected, CalendarKey::Down); break;
            case keys::kUp: selected = calendar_move(selected, CalendarKey::Up); break;
            case keys::kPgDn: selected = calendar_move(selected, CalendarKey::PgDn); break;
            case keys::kPgUp: selected = calendar_move(selected, CalendarKey::PgUp); break;
            case keys::kHome: selected = today; break;
            case keys::kEnd: reference = selected; break;
            case keys::kF2:
                if (birthdays) birthdays(selected.month(), selected.year());
                break;
            default: break;
        }
    }
    s.restore(saved);
    status.setText(saved_status);
    return chosen;
}

}  // namespace tarvo::utilities
