#include "fixture.h"

#include "core/clock.h"
#include "core/cp850.h"
#include "ui/colors.h"
#include "ui/messages.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/windows.h"

using namespace tarvo;

TEST_F(UiTest, MensAllowedLettersUpperCasedEscGivesBlank) {
    struct Case { std::vector<ScriptItem> keys; const char* answer; };
    const std::vector<Case> cases = {
        {{'s'}, "S"}, {{'S'}, "S"}, {{'n'}, "N"}, {{'N'}, "N"}, {{keys::kEsc}, " "},
        {{'x', '1', keys::kEnter, keys::kDown, ' ', 'n'}, "N"},  // other keys are ignored
    };
    MensOptions o;
    o.letters = "SN";
    for (const auto& c : cases) {
        const Screen before = ui.screen;
        backend.script(c.keys);
        EXPECT_EQ(MENS(ui, 2, "Confirma ?", o).text(), c.answer);
        EXPECT_EQ(backend.pending(), 0u);
        EXPECT_EQ(ui.screen.dump(), before.dump());  // window and dialog closed
    }
    EXPECT_EQ(backend.dialogs("mens").back().answer, "N");
}

TEST_F(UiTest, MensStatusWindowAndWaits) {
    MENS(ui, 0, "Aguarde...");
    ui.input.present();
    ASSERT_FALSE(backend.last_chrome().status.empty());
    EXPECT_EQ(backend.last_chrome().status[0].text, "Aguarde...");

    // Mode 3 stays open in window 10; a second call replaces it.
    const Screen before = ui.screen;
    MENS(ui, 13, "Verificando o Arquivo X", {.align = "C"});
    EXPECT_NE(ui.screen.dump(), before.dump());
    EXPECT_NE(row(20).find("Verificando o Arquivo X"), std::string::npos);
    MENS(ui, 73, "Outro texto", {.row = 5});
    EXPECT_EQ(ui.windows.saved.size(), 1u);
    EXPECT_NE(row(5).find("Outro texto"), std::string::npos);
    FECHAJAN(ui, 10);
    EXPECT_EQ(ui.screen.dump(), before.dump());

    // Mode 1 beeps and waits for a key; mode 5 only waits.
    backend.script({keys::kEnter, 'x'});
    MENS(ui, 1, "Erro");
    EXPECT_EQ(backend.beeps(), 4);
    MENS(ui, 5, "Pronto");
    EXPECT_EQ(backend.beeps(), 4);
    EXPECT_EQ(ui.screen.dump(), before.dump());
    EXPECT_EQ(ui.state.TAM_OLD, 7);
}

TEST_F(UiTest, MensFrameColoursAndItemDialog) {
    MENS(ui, 73, "sombra");
    EXPECT_EQ(ui.windows.find(10)->attr1, ui.state.COR_TEL1);
    EXPECT_EQ(ui.windows.find(10)->attr3, ui.state.COR_TEL3);
    EXPECT_EQ(ui.windows.find(10)->frame, 7);
    MENS(ui, 13, "caixa");
    EXPECT_EQ(ui.windows.find(10)->attr1, ui.state.COR_TEL2);
    EXPECT_EQ(ui.windows.find(10)->frame, 1);
    FECHAJAN(ui, 10);

    backend.script({keys::kEnter});
    MENS(ui, 29, "Imovel na praia", {.item = 3});
    EXPECT_EQ(backend.dialogs("mens").back().title, "Item 3 das Dividas e Onus");
    EXPECT_NE(backend.dump().find("Item 3 das Dividas e Onus"), std::string::npos);
}

TEST_F(UiTest, MensKeepsItsWindowsOnTheScreen) {
    const Screen before = ui.screen;
    const std::string long_text(300, 'x');
    MENS(ui, 73, long_text, {.row = 40, .column = 75});
    const WindowDef* w = ui.windows.find(10);
    ASSERT_NE(w, nullptr);
    EXPECT_GE(w->top, 0);
    EXPECT_LE(w->bottom, 24);
    EXPECT_GE(w->left, 0);
    EXPECT_LE(w->right + 1, 79);
    FECHAJAN(ui, 10);
    EXPECT_EQ(ui.screen.dump(), before.dump());

    backend.script({keys::kEnter});
    MENS(ui, 5, long_text, {.row = -3, .align = "E"});
    EXPECT_EQ(ui.screen.dump(), before.dump());
}

TEST_F(UiTest, MensReadsAVariable) {
    std::string name = "      ";
    backend.script({"ab", keys::kEnter});
    EXPECT_EQ(MENS(ui, 4, "Nome:", {.variable = name, .picture = "@!"}).text(), "AB    ");
    EXPECT_EQ(name, "AB    ");

    double value = 5;
    backend.script({"12", keys::kEsc});
    EXPECT_EQ(MENS(ui, 4, "Valor:", {.variable = value, .width = 6}).number(), 0);  // Esc empties
    Date when = Date::from_dmy(1, 1, 2000);
    backend.script({keys::kEsc});
    MENS(ui, 4, "Data:", {.variable = when});
    EXPECT_EQ(when, today());
    std::string terminal = "  ";
    backend.script({"7", keys::kEnter});
    MENS(ui, 4, "Terminal:", {.variable = terminal, .picture = "99"});
    EXPECT_EQ(terminal, "7 ");
    ASSERT_FALSE(backend.dialogs("input").empty());
    EXPECT_EQ(backend.dialogs("input").back().answer, "7 ");
}

TEST_F(UiTest, AvisosnKindsAndAnswers) {
    struct Case { int kind; std::vector<ScriptItem> keys; const char* answer; };
    const std::vector<Case> cases = {
        {0, {keys::kEnter}, ""},         {1, {keys::kEsc}, "N"},
        {2, {keys::kEnter}, "S"},        {2, {'n'}, "N"},              {2, {keys::kTab, keys::kEnter}, "N"},
        {2, {keys::kEsc}, "N"},          {3, {keys::kEsc}, "I"},       {3, {'c'}, "I"},
        {3, {keys::kLeft, keys::kEnter}, "I"}, {3, {'s'}, "S"},       {3, {keys::kRight, keys::kEnter}, "N"},
        {8, {keys::kEnter}, ""},         {4, {keys::kEsc}, "N"},       {4, {'f'}, "F"},
        {4, {keys::kEnter}, "S"},        {5, {'2'}, "2"},              {5, {keys::kEsc}, "0"},
        {7, {keys::kEnd, '6'}, "6"},
    };
    const Screen before = ui.screen;
    for (const auto& c : cases) {
        backend.script(c.keys);
        EXPECT_EQ(AVISOSN(ui, "Pergunta", c.kind), c.answer) << "kind " << c.kind;
        EXPECT_EQ(backend.pending(), 0u) << "kind " << c.kind;
        EXPECT_EQ(ui.screen.dump(), before.dump());
    }
    backend.script({keys::kRight, keys::kEnter});
    EXPECT_EQ(AVISOSN(ui, "Escolha", 6, {"Um", "Dois", "Tres"}), "2");

    const auto& notes = backend.dialogs();
    ASSERT_EQ(notes.size(), cases.size() + 1);
    EXPECT_EQ(notes[6].kind, "yesnocancel");
    EXPECT_EQ(notes[6].title, "Aviso");
    EXPECT_EQ(notes[6].answer, "I");
    EXPECT_EQ(notes[11].kind, "error");
    EXPECT_EQ(notes[11].title, "ERRO");
}

TEST_F(UiTest, MessageBoxShowsTextAndButtonsCentred) {
    backend.script({keys::kEnter});
    AVISOSN(ui, std::vector<std::string>{"Primeira linha", "Segunda"}, 2, {}, "Titulo");
    const std::string dump = backend.dump();
    EXPECT_NE(dump.find("Titulo"), std::string::npos);
    EXPECT_NE(dump.find("Primeira linha"), std::string::npos);
    EXPECT_NE(dump.find("Sim"), std::string::npos);
    EXPECT_NE(dump.find("Não"), std::string::npos);
    EXPECT_EQ(backend.dialogs().back().text, "Primeira linha\nSegunda");

    // A click on a button presses it; a click elsewhere is ignored. The box is looked
    // for on the screen its first, unanswered showing leaves behind.
    EXPECT_THROW(AVISOSN(ui, "Clique", 2), ScriptExhausted);
    int r = 0;
    std::size_t c = std::string::npos;
    for (; r < Screen::kRows && c == std::string::npos; ++r) c = ui.screen.bytes(r, 0, 80).find(cp("Não"));
    ASSERT_NE(c, std::string::npos);
    backend.script({Click{0, 5}, click_screen(0, 0), click_screen(r - 1, int(c))});
    EXPECT_EQ(AVISOSN(ui, "Clique", 2), "N");
}

TEST_F(UiTest, MsgalertButtonsRowsAndEsc) {
    backend.script({keys::kRight, keys::kRight, keys::kEnter});
    EXPECT_EQ(MSGALERT(ui, "Linha 1;Linha 2", {"A", "B", "C"}), 3);
    EXPECT_EQ(backend.dialogs().back().text, "Linha 1\nLinha 2");
    // Labels shorter than 10 are centred in 10 cells.
    backend.script({keys::kEsc});
    EXPECT_EQ(MSGALERT(ui, "Texto", {"Ok"}), 0);
    EXPECT_NE(backend.dump().find("    Ok    "), std::string::npos);
    // Without leave-on-Esc, Esc does nothing.
    backend.script({keys::kEsc, 'b'});
    EXPECT_EQ(MSGALERT(ui, "Texto", {"Alfa", "Beta"}, {}, {}, false), 2);
    // Many buttons continue two rows lower.
    std::vector<std::string> many;
    for (int i = 1; i <= 9; ++i) many.push_back("Botao numero " + std::to_string(i));
    backend.script({keys::kEnd, keys::kShiftTab, keys::kEnter});
    EXPECT_EQ(MSGALERT(ui, "Texto", many), 9);
}

TEST_F(UiTest, EscOpcaoAndEscItem) {
    DEFINEJAN(ui, 4, 30, 31, 63, 5, 10, 9, 30, 0);
    ABREJAN(ui, 4);
    ESCRJAN(ui, 4, "Incluir             Alterar             Consultar           ");
    ui.state.OPCOES = "IAC";
    ui.state.MENSMENU = {"Inclui um item", "Altera o item", "Consulta"};

    backend.script({keys::kDown, keys::kEnter});
    EXPECT_EQ(ESC_OPCAO(ui, 4, 3, 1, 20, 0, 0, 1), 2);
    EXPECT_EQ(ui.state.POSVER, 2);
    EXPECT_EQ(ui.state.ULTPOS, 2);
    EXPECT_EQ(ui.screen.at(6, 10).attr, ui.state.COR_ESCOL);
    EXPECT_EQ(ui.screen.at(5, 10).attr, ui.state.COR_TEL1);
    EXPECT_FALSE(ui.windows.is_open(10));
    ui.input.present();
    EXPECT_EQ(backend.last_chrome().status[0].text, "Altera o item");

    backend.script({'c'});  // a letter of OPCOES chooses at once
    EXPECT_EQ(ESC_OPCAO(ui, 4, 3, 1, 20, 0), 3);
    backend.script({keys::kHome, keys::kEsc});
    EXPECT_EQ(ESC_OPCAO(ui, 4, 3, 1, 20, 0, 1), 0);
    EXPECT_EQ(ui.state.POSVER, 1);
    EXPECT_FALSE(ui.windows.is_open(4));

    DEFINEJAN(ui, 5, 30, 31, 63, 5, 10, 9, 30, 0);
    backend.script({keys::kDown, keys::kDown, keys::kDown, keys::kUp, keys::kEnter});
    EXPECT_EQ(ESC_ITEM(ui, 5, 3, 1, 0), 2);
    EXPECT_EQ(ui.state.ULTESC, 2);
    EXPECT_EQ(cells(6, 10, 1), " ");  // the mark is taken away
    backend.script({keys::kEsc});
    EXPECT_EQ(ESC_ITEM(ui, 5, 3, 1, 0), 0);
}

TEST_F(UiTest, SmallHelpers) {
    EXPECT_EQ(CENTER("abcd"), 38);
    EXPECT_EQ(CENTER("abc", 10), 4);
    EXPECT_EQ(CENTER(std::string(90, 'x')), 0);
    EXPECT_EQ(DIREITA("abcd"), 76);
    EXPECT_EQ(DIREITA(std::string(90, 'x')), 1);
    BEEP_ERRO(ui, 2);
    EXPECT_EQ(backend.beeps(), 8);
    AVISO(ui, "aviso");
    EXPECT_EQ(cells(24, 0, 5), "aviso");
    EXPECT_EQ(ui.screen.at(24, 0).attr, color_attr(ui.state.COR_CLI_HE));
}

// Texts shown by the tests' screen are checked: one still in UTF-8 (a literal without cp())
// fails the test where it shows, on the screen, on the bars or in a message box.
TEST_F(UiTest, ATextStillInUtf8FailsWhereItShows) {
    ui.screen.write(3, 2, cp("último, ação"), 0x70);
    EXPECT_NO_THROW(ui.input.present());
    ui.screen.write(3, 2, "último", 0x70);
    EXPECT_THROW(ui.input.present(), GarbledText);
    ui.screen.write(3, 2, cp("último"), 0x70);
    set_status_text(ui, "Gravação");
    EXPECT_THROW(ui.input.present(), GarbledText);
    set_status_text(ui, cp("Gravação"));
    EXPECT_NO_THROW(ui.input.present());
    backend.script({keys::kEnter});
    EXPECT_THROW(AVISOSN(ui, "salvar por último", 0), GarbledText);
}
