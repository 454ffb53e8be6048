// The agenda (command 14) driven by keys: its menu bar, the lists of events, the calendar.
#include <iostream>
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

// Every screen shown while a Wait step of the script passes (one per Wait of 1.2 s).
class Shots {
public:
    explicit Shots(Ui& ui) : ui_(ui), id_(ui.input.add_timer(std::chrono::milliseconds(1000), [this] { shots.push_back(ui_.screen); })) {}
    ~Shots() { ui_.input.remove_timer(id_); }
    std::vector<Screen> shots;

private:
    Ui& ui_;
    int id_;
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
        ASSERT_EQ(shots.shots.size(), 1u);
        const std::string screen = shots.shots[0].dump();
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

}  // namespace
}  // namespace tarvo::test
