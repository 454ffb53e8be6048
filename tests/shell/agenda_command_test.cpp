// The agenda (command 14) driven by keys: its menu bar, the lists of events, the calendar.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text.h"
#include "shell/commands.h"
#include "shell/dispatcher.h"
#include "tests/shell/shell_fixture.h"
#include "utilities/agenda.h"

namespace tarvo::test {
namespace {

Date d(int day, int month, int year) { return Date::from_dmy(day, month, year); }

class AgendaCommandTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        program.NOMEAG = "ANA";
    }
    void add_event(Date date, const char* hhmm, const char* text, bool warn) {
        ASSERT_TRUE(program.access.ABERTURA(72));
        ASSERT_TRUE(utilities::add_event(program.access.area(72), {"ANA", date, hhmm, text, warn}));
        program.access.close(72);
    }
    std::vector<utilities::AgendaEvent> events(Date date = {}) {
        EXPECT_TRUE(program.access.ABERTURA(72));
        auto out = utilities::events_of(program.access.area(72), "ANA", date);
        program.access.close(72);
        return out;
    }
    // Runs the agenda with the keys; the screen where they ran out, when they did.
    std::string agenda(const std::vector<ScriptItem>& keys) {
        backend.script(keys);
        try {
            MENUSELECT(program, 14, 0, 0);
        } catch (const ScriptExhausted&) {
            return backend.dump();
        }
        return {};
    }
};

// The screens shown while the script's look steps (kLook) pass: keys take no time, so
// the k-th look spans [1200 k, 1200 k + 1200) ms from the start; the screen of its middle.
class Shots {
public:
    explicit Shots(Ui& ui)
        : ui_(ui), start_(tarvo::clock().monotonic_ms()),
          id_(ui.input.add_timer(std::chrono::milliseconds(100), [this] {
              taken_.emplace_back(tarvo::clock().monotonic_ms() - start_, ui_.screen);
              status_.push_back(ui_.chrome().status.empty() ? std::string() : cp850_to_utf8(ui_.chrome().status[0].text));
          })) {}
    ~Shots() { ui_.input.remove_timer(id_); }
    std::size_t looks() const { return taken_.empty() ? 0 : std::size_t(taken_.back().first / 1200); }
    const Screen& look(std::size_t k) const { return taken_[index(k)].second; }
    // The text of the status line's first part then.
    const std::string& status(std::size_t k) const { return status_[index(k)]; }

private:
    std::size_t index(std::size_t k) const {
        for (std::size_t i = 0; i < taken_.size(); ++i)
            if (taken_[i].first >= std::int64_t(k) * 1200 + 300 && taken_[i].first <= std::int64_t(k) * 1200 + 900) return i;
        throw std::out_of_range("no screen of look " + std::to_string(k));
    }
    Ui& ui_;
    std::int64_t start_;
    int id_;
    std::vector<std::pair<std::int64_t, Screen>> taken_;
    std::vector<std::string> status_;
};
constexpr Wait kLook{1200};

std::string event_text(const utilities::AgendaEvent& e) {
    return DTOC(e.DATAG) + " " + e.HORAG + (e.AVISAG ? " * " : "   ") + cp850_to_utf8(trim(e.ANOTAG));
}

// The menu bar groups the agenda's items as Agenda / Usuário / Eventos / Terminar; the
// first title is open when the agenda starts; Esc closes it, a second Esc the agenda.
TEST_F(AgendaCommandTest, MenuBarGroupsTheItems) {
    struct Case {
        int rights;
        std::vector<const char*> items;
    };
    const std::vector<Case> cases = {
        {0, {"Registra um evento", "Aniversarios no mês", "Ajusta calendário", "Agenda com horário"}},
        {1, {"Cria ou escolhe usuário"}},
        {2, {"Lista todos eventos", "Exclui eventos"}},
        {3, {"Sair"}},
    };
    for (const Case& c : cases) {
        Shots shots(ui);
        for (int k = 0; k < c.rights; ++k) backend.script({keys::kRight});
        agenda({kLook, keys::kEsc, keys::kEsc});
        ASSERT_EQ(shots.looks(), 1u);
        const std::string screen = shots.look(0).dump();
        for (const char* item : c.items) EXPECT_NE(screen.find(item), std::string::npos) << item << "\n" << screen;
        std::vector<std::string> titles;
        for (const auto& t : backend.last_chrome().menu) titles.push_back(cp850_to_utf8(t.label));
        EXPECT_EQ(titles, (std::vector<std::string>{"Agenda", "Usuário", "Eventos", "Terminar"}));
        EXPECT_EQ(backend.pending(), 0u);
    }
}

// Lists 48 (the date's events, typed on the new row), 49 (the same in time order) and
// 50 (every event) edit the table: a row added, a time refused, a text changed, a row
// deleted. Today's reminders are loaded again after each.
TEST_F(AgendaCommandTest, EventListsAddChangeAndDelete) {
    struct Case {
        const char* what;
        std::vector<ScriptItem> keys;  // from the agenda's first title open
        std::vector<std::string> after;
        std::size_t reminders = 0;
        const char* error = nullptr;
    };
    const std::vector<ScriptItem> list49 = {keys::kDown, keys::kDown, keys::kDown, keys::kEnter};
    const std::vector<Case> cases = {
        {"48 adds", {keys::kEnter, keys::kDown, "1030", "Reuniao", keys::kEnter, "S"},
         {"09/03/2021 0800   Ontem", "10/03/2021 0900   Banco", "10/03/2021 1030 * Reuniao"}, 1},
        {"48 refuses a time", {keys::kEnter, keys::kDown, "2575", keys::kEnter, keys::kEsc},
         {"09/03/2021 0800   Ontem", "10/03/2021 0900   Banco"}, 0, "Hora inválida: informe 4 algarismos, horas e minutos (0000 a 2359)"},
        {"48 changes a text", {keys::kEnter, keys::kRight, "Cartorio", keys::kEnter},
         {"09/03/2021 0800   Ontem", "10/03/2021 0900   Cartorio"}},
        {"48 deletes", {keys::kEnter, keys::kDel, "s"}, {"09/03/2021 0800   Ontem"}},
        {"49 deletes", {keys::kDown, keys::kDown, keys::kDown, keys::kEnter, keys::kDel, "s"}, {"09/03/2021 0800   Ontem"}},
        {"50 deletes the first of all", {keys::kRight, keys::kRight, keys::kEnter, keys::kDel, "s"},
         {"10/03/2021 0900   Banco"}},
        {"50 changes a date", {keys::kRight, keys::kRight, keys::kEnter, "11032021"},
         {"10/03/2021 0900   Banco", "11/03/2021 0800   Ontem"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(program.access.ABERTURA(72));
        program.access.area(72).go_top();
        while (!program.access.area(72).eof()) {
            (void)program.access.area(72).lock_record();
            program.access.area(72).delete_record();
            program.access.area(72).unlock();
            program.access.area(72).skip();
        }
        program.access.close(72);
        add_event(d(9, 3, 2021), "0800", "Ontem", false);
        add_event(d(10, 3, 2021), "0900", "Banco", false);
        const std::size_t errors = backend.dialogs("error").size();
        std::vector<ScriptItem> keys = c.keys;
        keys.insert(keys.end(), {keys::kEsc, keys::kEsc});  // the list, the agenda
        EXPECT_EQ(agenda(keys), "") << c.what;
        std::vector<std::string> after;
        for (const auto& e : events()) after.push_back(event_text(e));
        EXPECT_EQ(after, c.after) << c.what;
        EXPECT_EQ(program.reminders.pending(), c.reminders) << c.what;
        const auto boxes = backend.dialogs("error");
        ASSERT_EQ(boxes.size(), errors + (c.error ? 1 : 0)) << c.what;
        if (c.error) {
            EXPECT_EQ(cp850_to_utf8(boxes.back().text), c.error) << c.what;
        }
        EXPECT_EQ(backend.pending(), 0u) << c.what;
    }
}

// The calendar window drawn as the keys move the day: the header (day "de" month "de"
// year), the week-day row, the selected day in the highlight colour, "Data de Hoje" and
// the difference in days; PgDn/PgUp cut the day to the month's last day, Home goes back
// to today, End makes the selected date the reference. Enter picks the date, which the
// agenda's window and the day's list then show the events of.
TEST_F(AgendaCommandTest, CalendarWindowDrawsTheMonthAndPicksTheDate) {
    add_event(d(9, 3, 2021), "0800", "Ontem", false);
    add_event(d(10, 3, 2021), "0900", "Banco", false);
    struct Step {
        std::vector<int> keys;
        const char* header;
        int row, col;  // where the selected day stands
        const char* day;
        const char* today;
        const char* difference;  // nullptr: no difference line
    };
    const std::vector<Step> steps = {
        {{}, "10 de Marco de 2021", 10, 39, "10", "Data de Hoje 10/03/2021", nullptr},
        {{keys::kRight}, "11 de Marco de 2021", 10, 44, "11", "Data de Hoje 10/03/2021", "diferença de     1 dia "},
        {std::vector<int>(20, keys::kRight), "31 de Marco de 2021", 13, 39, "31", "Data de Hoje 10/03/2021", "diferença de    21 dias"},
        {{keys::kPgDn}, "30 de Abril de 2021", 13, 49, "30", "Data de Hoje 10/03/2021", "diferença de    51 dias"},
        {{keys::kPgUp, keys::kPgUp}, "28 de Fevereiro de 2021", 13, 24, "28", "Data de Hoje 10/03/2021", "diferença de    10 dias"},
        {{keys::kHome}, "10 de Marco de 2021", 10, 39, "10", "Data de Hoje 10/03/2021", nullptr},
        {{keys::kRight, keys::kRight, keys::kEnd}, "12 de Marco de 2021", 10, 49, "12", "Data de Hoje 12/03/2021", nullptr},
        {{keys::kLeft, keys::kLeft, keys::kLeft}, " 9 de Marco de 2021", 10, 34, " 9", "Data de Hoje 12/03/2021", "diferença de     3 dias"},
    };
    Shots shots(ui);
    std::vector<ScriptItem> script = {keys::kDown, keys::kDown, keys::kEnter};  // "Ajusta calendário"
    for (const Step& s : steps) {
        for (int k : s.keys) script.push_back(k);
        script.push_back(kLook);
    }
    // Enter picks 09/03; the agenda's window shows its events, and so does the day's list.
    script.insert(script.end(), {keys::kEnter, kLook, keys::kF10, keys::kDown, keys::kDown, keys::kDown, keys::kEnter,
                                 kLook, keys::kEsc, keys::kEsc});
    EXPECT_EQ(agenda(script), "");
    ASSERT_EQ(shots.looks(), steps.size() + 2);
    const auto text = [](const Screen& s, int row) { return cp850_to_utf8(s.row_text(row)); };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        const Screen& s = shots.look(i);
        const std::string all = s.dump();
        EXPECT_NE(text(s, 7).find(st.header), std::string::npos) << i << "\n" << all;
        EXPECT_NE(text(s, 8).find("Dom. Seg. Ter. Qua. Qui. Sex. Sab."), std::string::npos) << i;
        EXPECT_EQ(s.bytes(st.row, st.col, 2), st.day) << i << "\n" << all;
        EXPECT_EQ(s.at(st.row, st.col).attr, ui.state.COR_ESCOL) << i;
        EXPECT_NE(all.find(st.today), std::string::npos) << i << "\n" << all;
        EXPECT_EQ(all.find("diferença") != std::string::npos, st.difference != nullptr) << i << "\n" << all;
        if (st.difference) {
            EXPECT_NE(all.find(st.difference), std::string::npos) << i << "\n" << all;
        }
        EXPECT_EQ(shots.status(i), "Setas de direção muda o dia - PgUp/PgDn muda mês HOME=hoje END=atualiza data ESC=Sai");
    }
    const std::string window = shots.look(steps.size()).dump();
    EXPECT_NE(window.find("Eventos de 09/03/2021"), std::string::npos) << window;
    EXPECT_NE(window.find("08:00   Ontem"), std::string::npos) << window;
    EXPECT_EQ(window.find("Banco"), std::string::npos) << window;
    const std::string list = shots.look(steps.size() + 1).dump();
    EXPECT_NE(list.find("Agenda com horário - ANA - 09/03/2021"), std::string::npos) << list;
    EXPECT_NE(list.find("08:00│Ontem"), std::string::npos) << list;
    EXPECT_NE(list.find("│N "), std::string::npos) << list;  // no warning
    EXPECT_EQ(DTOC(program.DATCALEN), "09/03/2021");
    EXPECT_EQ(DTOC(program.HOJE), "12/03/2021");
}

// "Cria ou escolhe usuário" changes the operator whose events the agenda shows (an empty
// name refused); "Sair" ends the program through its orderly end, the operator written to
// the terminal's settings.
TEST_F(AgendaCommandTest, OperatorChosenAndSairEndsTheProgram) {
    add_event(d(10, 3, 2021), "0900", "Banco", false);
    struct Case {
        const char* what;
        std::vector<ScriptItem> keys;
        const char* operator_name;
        const char* error = nullptr;
    };
    const std::vector<Case> cases = {
        {"another operator", {keys::kRight, keys::kEnter, "beto", keys::kEnter, kLook, keys::kEsc}, "BETO"},
        {"an empty name", {keys::kRight, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEsc}, "ANA", "Não deixe o nome em Branco!"},
    };
    for (const Case& c : cases) {
        program.NOMEAG = "ANA";
        const std::size_t errors = backend.dialogs("error").size();
        Shots shots(ui);
        EXPECT_EQ(agenda(c.keys), "") << c.what;
        EXPECT_EQ(program.NOMEAG, c.operator_name) << c.what;
        const auto boxes = backend.dialogs("error");
        ASSERT_EQ(boxes.size(), errors + (c.error ? 1 : 0)) << c.what;
        if (c.error) {
            EXPECT_EQ(cp850_to_utf8(boxes.back().text), c.error) << c.what;
        } else {
            // The window is the new operator's, without the other's events.
            const std::string screen = shots.look(0).dump();
            EXPECT_NE(screen.find("Agenda - BETO"), std::string::npos) << screen;
            EXPECT_NE(screen.find("Nenhum evento em 10/03/2021"), std::string::npos) << screen;
        }
        EXPECT_EQ(backend.pending(), 0u) << c.what;
    }

    program.NOMEAG = "CARLA";
    backend.script({keys::kRight, keys::kRight, keys::kRight, keys::kEnter});
    EXPECT_THROW(MENUSELECT(program, 14, 0, 0), ProgramEnded);
    EXPECT_TRUE(program.ended);
    EXPECT_EQ(backend.pending(), 0u);
    store::Table t;
    ASSERT_TRUE(open(t, "CONFIG", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(trim(t.get("NOMEAG").text()), "CARLA");
}

}  // namespace
}  // namespace tarvo::test
