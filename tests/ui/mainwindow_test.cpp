#include "fixture.h"

#include "core/cp850.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/screen_operator.h"
#include "ui/statusbar.h"
#include "ui/toolbar.h"

using namespace tarvo;

namespace {

// The column of a menu title or tool button in the menu row.
int span_col(const Ui& ui, bool tool, int index) {
    for (const ChromeSpan& s : menu_row_layout(ui.chrome()))
        if (s.tool == tool && s.index == index) return s.col + 1;
    return -1;
}

}  // namespace

TEST_F(UiTest, MenuNumbersAndDispatch) {
    std::vector<int> ran;
    LMenu& menu = LMENU(ui);
    menu.subMenu("&Arquivo");
    LMenuItem& first = menu.menuItem("&Abrir", [&] { ran.push_back(1); });
    menu.menuItem("&Salvar", [&] { ran.push_back(2); });
    menu.separator();
    menu.subMenu("&Exportar");
    LMenuItem& deep = menu.menuItem("Texto ~TXT", [&] { ran.push_back(3); });
    menu.endMenu();
    LMenuItem& off = menu.menuItem("&Desligado", [&] { ran.push_back(4); }, false);
    menu.endMenu();
    LMenuItem& fim = menu.menuItem("&Fim", [&] { ran.push_back(9); });
    menu.create();
    EXPECT_EQ(first.nSequence, 1001);
    EXPECT_EQ(deep.nSequence, 1003);
    EXPECT_EQ(off.nSequence, 1004);
    EXPECT_EQ(fim.nSequence, 1005);
    EXPECT_EQ(deep.label(), "Texto TXT");
    EXPECT_EQ(deep.accelerator(), 6);
    EXPECT_TRUE(menu.items[0]->items[1]->lSeparator);
    EXPECT_EQ(LMENUACTIVE(ui), &menu);

    const Chrome chrome = ui.chrome();
    ASSERT_EQ(chrome.menu.size(), 2u);
    EXPECT_EQ(chrome.menu[0].label, "Arquivo");
    EXPECT_EQ(chrome.menu[0].accelerator, 0);

    // Events run the item found depth first; a disabled item does not run.
    EXPECT_TRUE(menu.event(1003));
    EXPECT_FALSE(menu.event(1004));
    EXPECT_FALSE(menu.event(1999));
    EXPECT_EQ(ran, (std::vector<int>{3}));

    // The main loop: a click on the title drops the pull-down; Down skips to Salvar,
    // Enter chooses it; the event runs through the key hook.
    const Screen before = ui.screen;
    backend.script({Click{0, span_col(ui, false, 0)}, keys::kDown, keys::kEnter,
                    // The keyboard: F10 opens the bar, Right goes to the sub-menu of Exportar.
                    keys::kF10, keys::kDown, keys::kDown, keys::kRight, keys::kEnter,
                    // Alt+letter opens its title; the letter of an item chooses it.
                    keys::alt_letter('A'), 'a',
                    // Left from the first title goes round to Fim; Enter runs it.
                    keys::kF10, keys::kLeft, keys::kEnter,
                    // Up from the first item goes round, skipping the disabled one.
                    keys::kF10, keys::kUp, keys::kUp, keys::kEnter,
                    // Esc closes the pull-down, then ends the loop.
                    keys::kF10, keys::kEsc, keys::kEsc});
    const MenuKeys menu_keys(ui);
    EXPECT_EQ(LWINDOWMAIN(ui).activate(), keys::kEsc);
    EXPECT_EQ(ran, (std::vector<int>{3, 2, 3, 1, 9, 2}));
    EXPECT_EQ(ui.screen.dump(), before.dump());
    EXPECT_EQ(ui.chrome().highlighted, -1);
}

// Items of a pull-down that share their marked letter: the letter goes from the item
// selected to the next one with it (round to the first), Enter opens the one selected; the
// letter of one item alone opens it at once.
TEST_F(UiTest, ItemsSharingALetterAreReachedOneAfterTheOther) {
    std::vector<int> ran;
    LMenu& menu = LMENU(ui);
    menu.subMenu("&Declaracao");
    menu.menuItem("&Internet", [&] { ran.push_back(1); });
    menu.menuItem("&Agenda", [&] { ran.push_back(2); });
    menu.menuItem("&Importacao", [&] { ran.push_back(3); });
    menu.menuItem("&Incluir", [&] { ran.push_back(4); }, false);
    menu.endMenu();
    menu.create();
    const MenuKeys menu_keys(ui);
    struct Case {
        std::vector<int> letters;
        int ran;
    };
    // The pull-down opens on its first item; the disabled item is passed over.
    for (const Case& c : {Case{{'i'}, 3}, Case{{'i', 'i'}, 1}, Case{{'i', 'i', 'i'}, 3}, Case{{keys::kDown, keys::kDown, 'i'}, 1},
                          Case{{'i', 'a'}, 2}}) {
        ran.clear();
        backend.script({keys::alt_letter('D')});
        for (int l : c.letters) backend.script({l});
        backend.script({keys::kEnter, keys::kEsc});
        EXPECT_EQ(LWINDOWMAIN(ui).activate(), keys::kEsc);
        EXPECT_EQ(ran, (std::vector<int>{c.ran})) << c.letters.size();
    }
}

// A bar whose titles pass the 80 columns scrolls: the keyboard reaches every title and
// shows it, and a click on an arrow shows the titles hidden on its side.
TEST_F(UiTest, ALongMenuBarScrollsToEveryTitle) {
    std::vector<int> ran;
    LMenu& menu = LMENU(ui);
    for (int i = 0; i < 12; ++i) {
        menu.subMenu("&" + std::string(1, char('A' + i)) + "-titulo");
        menu.menuItem("Item " + std::to_string(i), [&ran, i] { ran.push_back(i); });
        menu.endMenu();
    }
    menu.create();
    const MenuKeys menu_keys(ui);
    const auto menu_row = [&] { return backend.dump().substr(0, backend.dump().find('\n')); };
    const auto run = [&](std::initializer_list<ScriptItem> keys) {
        backend.script(keys);
        EXPECT_EQ(LWINDOWMAIN(ui).activate(), keys::kEsc);
        ui.input.present();
    };
    ui.input.present();
    EXPECT_EQ(menu_row().find(" L-titulo"), std::string::npos);
    EXPECT_NE(menu_row().find("\u25BA"), std::string::npos) << menu_row();  // ►: more to the right

    // Alt+L opens the last title: the bar scrolls so that it shows.
    run({keys::alt_letter('L'), keys::kEnter, keys::kEsc});
    EXPECT_EQ(ran, (std::vector<int>{11}));
    EXPECT_NE(menu_row().find(" L-titulo"), std::string::npos) << menu_row();
    EXPECT_EQ(menu_row().rfind("\u25C4", 0), 0u) << menu_row();  // ◄: titles hidden to the left

    // Right from the last title goes round to the first one, which shows again.
    run({keys::alt_letter('L'), keys::kRight, keys::kEnter, keys::kEsc});
    EXPECT_EQ(ran, (std::vector<int>{11, 0}));
    EXPECT_EQ(menu_row().rfind(" A-titulo", 0), 0u) << menu_row();

    // The mouse: the right arrow shows the next titles, a click on one opens it; the left
    // arrow goes back.
    run({Click{0, 79}, keys::kEsc});
    EXPECT_EQ(ui.chrome().first_title, 7);
    EXPECT_EQ(menu_row().find(" A-titulo"), std::string::npos) << menu_row();
    int h_col = -1;
    for (const ChromeSpan& s : menu_row_layout(ui.chrome()))
        if (s.title() && s.index == 7) h_col = s.col + 2;
    ASSERT_GT(h_col, 0) << menu_row();
    run({Click{0, h_col}, keys::kEnter, keys::kEsc});
    EXPECT_EQ(ran, (std::vector<int>{11, 0, 7}));
    run({Click{0, 0}, keys::kEsc});
    EXPECT_EQ(ui.chrome().first_title, 0);
    EXPECT_EQ(menu_row().rfind(" A-titulo", 0), 0u) << menu_row();
}

TEST_F(UiTest, MenuErrorsAndItemWithoutAction) {
    Desktop& desk = *ui.desktop;
    backend.script({keys::kEnter, keys::kEnter, keys::kEnter});
    desk.post_event(1500);
    ui.input.read_key();
    desk.post_event(2001);
    ui.input.read_key();
    LMenu& menu = LMENU(ui);
    menu.menuItem("Sem acao");
    menu.create();
    desk.post_event(1001);
    EXPECT_EQ(ui.input.read_key(), keys::kEvent);
    const auto& notes = backend.dialogs();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].text, "Erro interno. Nao foi encontrado um menu ativo (LMenuActivate)");
    EXPECT_EQ(notes[1].text, "Erro interno. Nao foi encontrado um toolbar ativo (LTBActivate)");
    EXPECT_EQ(notes[2].text, "Error!! Action is not defined in menuItem");
}

TEST_F(UiTest, ToolBarNumbersCountSeparatorsAndClicksWaitForTheAction) {
    int runs_a = 0, runs_b = 0;
    LToolBar& tb = LTOOLBAR(ui);
    LTBButton& a = tb.buttonAdd("Abre", [&] { ++runs_a; });
    tb.separator();
    LTBButton& b = tb.buttonAdd("Busca", [&] {
        ++runs_b;
        EXPECT_FALSE(LTBACTIVE(ui)->lEnable);
        ui.input.read_key();  // a click on the bar now is ignored
    });
    tb.create();
    EXPECT_EQ(a.nId, 2001);
    EXPECT_EQ(b.nId, 2003);
    EXPECT_EQ(tb.ClassType, "TOOLBAR");
    const int at_b = span_col(ui, true, 2);
    backend.script({Click{0, at_b}, Click{0, at_b}, 'x', Click{0, span_col(ui, true, 0)}, keys::kEsc});
    LWINDOWMAIN(ui).activate();
    EXPECT_EQ(runs_b, 1);
    EXPECT_EQ(runs_a, 1);
    EXPECT_TRUE(tb.lEnable);
    EXPECT_EQ(tb.nLastButton, 2001);

    // A disabled tool bar ignores its events.
    tb.disable();
    EXPECT_FALSE(tb.event(2001));
    tb.enable();
    EXPECT_TRUE(tb.event(2001));
    EXPECT_EQ(runs_a, 2);
}

TEST_F(UiTest, DialogWindowsAndTheirClosing) {
    const Screen before = ui.screen;
    backend.script({keys::kEnter});
    LDLGCLOSE(ui);  // no dialog open
    ASSERT_EQ(backend.dialogs().size(), 1u);
    EXPECT_EQ(backend.dialogs()[0].text, ":close() ignored. Window active not found.");

    LDialog& d = LDLGSHOW(ui, 5, 10, 15, 60, "Pastas");
    EXPECT_EQ(LWINDOWACTIVE(ui), &d);
    EXPECT_NE(row(5).find(" Pastas "), std::string::npos);
    int pressed = 0;
    d.setKey(keys::kF5, [&](int) { ++pressed; });
    LSBDRAW(ui, {"Esc sai"});
    EXPECT_EQ(ui.chrome().status[0].text, "Esc sai");
    std::string field = "    ";
    std::vector<Get> gets{Get(7, 12, field)};
    backend.script({keys::kF5, "ab", keys::kEnter});
    d.readmodal(gets);
    EXPECT_EQ(field, "ab  ");
    EXPECT_EQ(pressed, 1);
    LDLGCLOSE(ui);
    EXPECT_EQ(ui.screen.dump(), before.dump());
    EXPECT_EQ(LWINDOWACTIVE(ui), &LWINDOWMAIN(ui));
    EXPECT_FALSE(ui.input.binding(keys::kF5));
    EXPECT_TRUE(ui.chrome().status.empty());
}

TEST_F(UiTest, ScreenOperatorUsesTheBoxes) {
    ScreenOperator op(ui);
    backend.script({'s', keys::kEsc, keys::kEnter, keys::kEnter, keys::kRight, keys::kEnter});
    EXPECT_EQ(op.ask_yes_no("Continua?"), 'S');
    EXPECT_EQ(op.ask_yes_no_cancel("Salva?"), 'I');
    op.message("Feito");
    op.error("Falhou");
    EXPECT_EQ(op.choose("Qual?", {"Um", "Dois"}), 2);
    op.status("Trabalhando");
    EXPECT_EQ(backend.last_chrome().status[0].text, "Trabalhando");
    EXPECT_FALSE(op.escape_pressed());
    backend.script({'x', keys::kEsc});
    EXPECT_FALSE(op.escape_pressed());  // another key is taken and dropped
    EXPECT_TRUE(op.escape_pressed());
    const auto& notes = backend.dialogs();
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(notes[2].kind, "info");
    EXPECT_EQ(notes[3].kind, "error");
    EXPECT_EQ(notes[3].text, "Falhou");
}
