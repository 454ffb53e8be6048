// The declaration's screens driven from the client selection, headless: the forms, the
// lists, the declaration menu's keys and guards, the summary, the save and the reopening.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "declarations/selection.h"
#include "shell/declaration_hooks.h"
#include "shell/declaration_menu.h"
#include "shell/dispatcher.h"
#include "shell/folder_switch.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "tax/capital_gains.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/support/cep_stub.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

// Another key nothing uses: the terminal's process is killed when it reads it.
constexpr int kCrash = ctrl_function_key(11);
// What another terminal is told of the unsaved work terminal 07 holds.
constexpr const char* kHeldBy07 = "O terminal 07 guarda alterações não salvas desse contribuinte";

class ScenarioTest : public ScenarioBase {
protected:
    // The client selection of command 11 run by a child process with the script, killed
    // (SIGKILL) when it reads kCrash: the keys before it were handled, nothing after it runs,
    // the files are as a crash of the terminal leaves them.
    void crash_after(std::initializer_list<ScriptItem> items) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            ui.input.add_after_key_hook([&](int key) {
                if (key != kCrash) return;
                const char c = 'K';
                (void)!write(ready[1], &c, 1);
                for (;;) pause();
            });
            backend.script(items);
            try {
                run_client_selection(program, 11);
            } catch (...) {
            }
            _exit(1);  // ended before the crash point: the pipe closes without a byte
        }
        close(ready[1]);
        char c = 0;
        const ssize_t got = read(ready[0], &c, 1);
        close(ready[0]);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_EQ(got, 1) << "the terminal ended before the crash point";
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // Another terminal of the same folder, in its own process, runs the client selection of
    // command 11 with the script to its end; with `told`, one of its yes/no questions
    // starts with it (with `told_not`, none does).
    void on_terminal(const char* terminal, std::initializer_list<ScriptItem> items, const char* told = nullptr,
                     const char* told_not = nullptr) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 3;
            try {
                setenv("TERMINAL", terminal, 1);
                HeadlessBackend b{Date::from_dmy(10, 3, 2021), 11 * 3600};
                Ui u{b};
                ScreenOperator o{u};
                Program other{&u, o};
                b.script({kAltT, "s"});
                if (MAIN(other) == 0) {
                    other.ended = false;
                    ASSERT_TRUE(other.access.ABERTURA(50));
                    b.script(items);
                    run_client_selection(other, 11);
                    code = b.pending() == 0 ? 0 : 2;
                    bool saw_told = false, saw_told_not = false;
                    for (const auto& d : b.dialogs("yesno")) {
                        const std::string text = cp850_to_utf8(d.text);
                        saw_told = saw_told || (told && text.rfind(told, 0) == 0);
                        saw_told_not = saw_told_not || (told_not && text.rfind(told_not, 0) == 0);
                    }
                    if (code == 0 && ((told && !saw_told) || saw_told_not)) code = 4;
                    other.access.close_all();
                }
            } catch (...) {
            }
            _exit(code);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 4) << "terminal " << terminal << (told ? " was not told: " : " was told: ")
                                          << (told ? told : told_not);
        ASSERT_EQ(WEXITSTATUS(status), 0) << "terminal " << terminal << " did not follow its script";
    }
    void on_terminal_08(std::initializer_list<ScriptItem> items, const char* told = nullptr) {
        on_terminal("08", items, told);
    }
    // A complete identification and a payment without the payee's name, which the check
    // finds (the payment's finding comes first, by code).
    void add_payment_to_check() {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP0921", "CPF"));
        ASSERT_TRUE(t.seek(Value(std::string("11144477735"))));
        ASSERT_TRUE(t.lock_record());
        for (const auto& [field, value] : std::vector<std::pair<const char*, std::string>>{
                 {"NOMECONTR", "FULANO DE TAL"}, {"ENDERECO", "RUA A"}, {"CEP", "01001000"}, {"MUNICIPIO", "SAO PAULO"},
                 {"UF", "SP"}, {"CODMUNI", "7107"}, {"TITULO", "123456789012"}, {"RECIBOANT", "123456789012"},
                 {"EBRASIL", "S"}, {"EXTERIOR", "N"}})
            t.put(field, Value(value));
        t.unlock();
        store::Table p;
        ASSERT_TRUE(open(p, "IMP0621", "CPF+str(I6_3,2)"));
        ASSERT_TRUE(p.append_blank());
        p.put("CPF", Value(std::string("11144477735")));
        p.put("I6_2", Value(std::string("11.222.333/0001-81")));
        p.put("I6_3", Value(21.0));
        p.put("I6_4", Value(500.0));
        p.unlock();
    }
    // The client selection of command 11 with the script given before, the declaration menu
    // doing `first` (a screen opened from a place, as a notice does) before its own loop.
    void run_menu(const std::function<void(DeclarationMenu&)>& first) {
        ProgramHooks hooks(program);
        declarations::SelectionContext ctx(ui, program.access, hooks);
        ctx.settings = declaration_settings(program);
        ctx.declaration_menu = [&](declarations::DeclarationSession& s) {
            DeclarationMenu menu(ui, s, {});
            first(menu);
            menu.run();
        };
        DECLARA(ctx);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    // A notice of the client's in the data folder, naming its screen, option, record and column.
    void add_notice(const std::string& text, int page, int option, int record, int column) {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP1121", "CPF"));
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string("11144477735")));
        t.put("OBSERV", Value(text));
        t.put("PAGINA", Value(double(page)));
        t.put("OPCIR", Value(double(option)));
        t.put("REGIS", Value(double(record)));
        t.put("COLUN", Value(double(column)));
        t.commit();
    }
};

}  // namespace

// The typical road: a new client from the identification to the summary, saved with
// Alt+W and on leaving, and the same values when the declaration is opened again.
TEST_F(ScenarioTest, TypicalRoadFromANewClientToTheSummaryAndBack) {
    run({"11144477735", kEnter, "s",
         // Identification: the name and the birth date; PgDn goes on to the income (first pass).
         kEnter, "FULANO DE TAL", kEnter, "15031980", kEnter, kPgDn, kSnap,
         // Income from a legal entity: payer, income, social security, withheld tax, CNPJ.
         "ACME LTDA", kEnter, "60000", kEnter, "6000", kEnter, "1000", kEnter, kRight, kRight, "11444777000161",
         kEnter, kSnap,
         // A dependant, then an education payment for it.
         kF4, "FILHO DE TAL", kEnter, "21", "10052010", "22233344405",
         alt_function_key(7), "ESCOLA ABC", kEnter, "01", "1", kEnter, "11222333000181", kEnter, "3000", kEnter,
         // The summary: three quotas.
         kF7, kEnter, kEnter, kEnter, "3", kEnter, kSnap, kAltW, kEsc,
         // Leaving saves.
         kEsc, "s",
         // Opened again: the summary shows the same.
         "11144477735", kEnter, kF7, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_TRUE(shows(0, "Fonte pagadora")) << snaps[0];
    // The totals under the list follow what is typed.
    EXPECT_TRUE(shows(1, "ACME LTDA")) << snaps[1];
    EXPECT_TRUE(shows(1, "Rendim.     60.000,00")) << snaps[1];
    snaps.erase(snaps.begin() + 1);
    // Simplified model: 60,000.00 - 20% = 48,000.00; tax 3,166.49 - 1,000.00 withheld.
    for (const char* seen : {"Declaração Simplificada", "60.000,00", "3.166,49", "1.000,00", "Imposto  a  PAGAR",
                             "2.166,49", "722,16"})
        EXPECT_TRUE(shows(1, seen)) << seen << "\n" << snaps[1];
    // The same screen (from the totals down: the simulator field was being edited above).
    const auto from_totals = [](const std::string& s) { return s.substr(s.find("TOTAL DOS RENDIMENTOS")); };
    EXPECT_EQ(from_totals(snaps[1]), from_totals(snaps[2]));
    EXPECT_TRUE(saw("Instrução no Brasil"));

    // What was stored in the data folder.
    auto income = record(2, "11144477735");
    EXPECT_EQ(trim(income["I1_2"].text()), "ACME LTDA");
    EXPECT_EQ(trim(income["I1_3"].text()), "11.444.777/0001-61");
    EXPECT_CENTS(income["I1_4"].number(), 60000);
    EXPECT_CENTS(income["I1_6"].number(), 6000);
    EXPECT_CENTS(income["I1_5"].number(), 1000);
    auto dependant = record(3, "11144477735");
    EXPECT_EQ(trim(dependant["CPFDEPEN"].text()), "22233344405");
    auto payment = record(6, "11144477735");
    EXPECT_EQ(int(payment["I6_3"].number()), 1);
    EXPECT_CENTS(payment["I6_4"].number(), 3000);
    EXPECT_EQ(trim(record(9, "11144477735")["NOMECONTR"].text()), "FULANO DE TAL");
    EXPECT_EQ(int(record(1, "11144477735")["QTD_QUOTA"].number()), 3);
}

namespace {

constexpr const char* kClient = "11144477735";

}  // namespace

TEST_F(ScenarioTest, EstateByDeedWithoutDateIsReadAgainAndZerosCancelIt) {
    std::vector<ScriptItem> enters(11, ScriptItem(kEnter));
    backend.script({kClient, kEnter, "s", kEsc, kEsc, "s",
                    // The estate form through the menu bar: Dec. Final/Dec. Saída, Espólio.
                    kClient, kEnter, alt_letter('J'), kLeft, kLeft, kLeft, "e",
                    // Final, 2020, no sobrepartilha, administrator, not meeiro, partition by deed.
                    "S", kEnter, "2020", kEnter, "N", kEnter, "52998224725", kEnter, "INVENTARIANTE", kEnter,
                    "N", kEnter, "N", kEnter, "N", kEnter, "CARTORIO", kEnter, "11444777000161", kEnter, "SAO PAULO",
                    kEnter, "SP", kEnter, kEnter, kEnter,
                    // No deed date: the message, and the form is read again.
                    kEnter, kEnter, kEnter, kSnap,
                    // The administrator's CPF as zeros cancels the final declaration.
                    kEnter, kEnter, kEnter, "00000000000", kEnter});
    backend.script(enters);
    backend.script({"s", kSnap, kEsc, kEsc, "s", kEsc});
    run({});
    EXPECT_TRUE(saw("Informe a data da lavratura da partilha.Sem a data o cálculo estará"));
    EXPECT_TRUE(saw("Deseja cancelar como declaração final?"));
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "Data da Lavratura")) << snaps[0];
    EXPECT_TRUE(shows(0, "Cartório CARTORIO")) << snaps[0];
    EXPECT_FALSE(shows(1, "Data da Lavratura")) << snaps[1];
    auto summary = record(1, kClient);
    EXPECT_NE(trim(summary["DECFINAL"].text()), "S");
    EXPECT_EQ(trim(summary["CPFINVENT"].text()), "");
    EXPECT_EQ(trim(summary["NOMECARTO"].text()), "");
}

// The keys that walk the screens: PgDn from the office data goes to the income, from the
// summary to the balance; switching the model redraws the summary in the other layout.
TEST_F(ScenarioTest, PgDnWalksTheScreensAndTheModelSwitchRedrawsTheSummary) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter,
         // Form 11: the notices first, then the office data; PgDn goes to form 1.
         kF11, kEsc, kPgDn, kSnap, kEsc,
         // Form 7 in the simplified layout; "S" in "Mudar para o completo" redraws it complete.
         kF7, kSnap, "S", kEnter, kSnap, kPgDn, kSnap, kEsc,
         // F10 from the menu: the balance (command 72).
         kF10, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 5u);
    EXPECT_TRUE(shows(4, "R E C E I T A S")) << snaps[4];
    EXPECT_TRUE(shows(0, "Fonte pagadora")) << snaps[0];
    EXPECT_TRUE(shows(1, "Declaração Simplificada")) << snaps[1];
    EXPECT_FALSE(shows(2, "Declaração Simplificada")) << snaps[2];
    EXPECT_TRUE(shows(2, "RENDIME.TRIBUTÁVEIS")) << snaps[2];
    EXPECT_TRUE(shows(3, "R E C E I T A S")) << snaps[3];
    EXPECT_EQ(trim(record(9, kClient)["USAPADRAO"].text()), "N");
}

// The summary's status line names what works: S in the field beside "Mudar para ..."
// switches the model both ways, and Alt+U opens the months of the value being typed.
TEST_F(ScenarioTest, TheSummaryStatusLineNamesWhatSwitchesTheModel) {
    run({kClient, kEnter, "s", kEsc, kF7, kSnap, "S", kEnter, kSnap,
         // The complete layout: Enter to the additional tax, Alt+U its months.
         kEnter, kAltU, kSnap, kEsc, kUp, "S", kEnter, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 4u);
    const auto status_line = [&](std::size_t i) {
        const std::string& s = snaps[i];
        return s.substr(s.rfind('\n', s.size() - 2) + 1);
    };
    EXPECT_TRUE(shows(0, "Declaração Simplificada")) << snaps[0];
    EXPECT_TRUE(shows(0, "Mudar para o")) << snaps[0];
    EXPECT_EQ(status_line(0).rfind("Mudar para o completo: S", 0), 0u) << status_line(0);
    EXPECT_TRUE(shows(1, "RENDIME.TRIBUTÁVEIS")) << snaps[1];
    EXPECT_TRUE(shows(1, "Mudar para Simples")) << snaps[1];
    EXPECT_EQ(status_line(1).rfind("Mudar para Simples: S", 0), 0u) << status_line(1);
    EXPECT_NE(status_line(1).find("[Alt U]=Preenche valores mensais"), std::string::npos) << status_line(1);
    EXPECT_TRUE(shows(2, "Valores Mensais")) << snaps[2];
    EXPECT_TRUE(shows(3, "Declaração Simplificada")) << snaps[3];
    EXPECT_EQ(trim(record(9, kClient)["USAPADRAO"].text()), "S");
}

// EBRASIL "N": EXTERIOR becomes "S" and the read skips the postal code, the street type,
// the state and the municipality.
TEST_F(ScenarioTest, AnAddressAbroadSkipsThePostalCode) {
    run({kClient, kEnter, "s", kEnter, "FULANO", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
         "1", kEnter, kEnter, kEnter, kEnter, kEnter, "N", kEnter, kEnter, "52998224725", kEnter, kEnter, "123", kEnter,
         "AVENUE X", kEnter,
         kEsc, kEsc, "s", kEsc});
    auto reg = record(9, kClient);
    EXPECT_EQ(trim(reg["EBRASIL"].text()), "N");
    EXPECT_EQ(trim(reg["EXTERIOR"].text()), "S");
    EXPECT_EQ(trim(reg["PROCBRASIL"].text()), "52998224725");
    EXPECT_EQ(trim(reg["CEP"].text()), "");
    EXPECT_EQ(trim(reg["NUMERO"].text()), "123");
    EXPECT_EQ(trim(reg["ENDERECO"].text()), "AVENUE X");
}

// A CEP typed in the identification fills the address from the postal-code service.
TEST_F(ScenarioTest, ThePostalCodeFillsTheTaxpayersAddress) {
    CepStub service({{"01001000", {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé", "Sé")}}});
    program.cep_url = service.url();
    run({kClient, kEnter, "s", kEnter, "FULANO", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
         "1", kEnter, kEnter, kEnter, kEnter, kEnter, "S", kEnter, kEnter, kEnter, "01001000", kEnter,
         kEsc, kEsc, "s", kEsc});
    EXPECT_EQ(service.queries(), std::vector<std::string>{"01001000&xml"});
    auto reg = record(9, kClient);
    EXPECT_EQ(trim(reg["CEP"].text()), "01001000");
    EXPECT_EQ(trim(reg["UF"].text()), "SP");
    EXPECT_EQ(trim(reg["MUNICIPIO"].text()), "Sao Paulo");
    EXPECT_EQ(trim(reg["CODMUNI"].text()), "7107");
    EXPECT_EQ(trim(reg["TIPOEND"].text()), cp("Praça"));
    EXPECT_EQ(trim(reg["ENDERECO"].text()), "da Se");
    EXPECT_EQ(trim(reg["BAIRRO"].text()), "Se");
}

// With the internet use turned off in the office's settings the CEP asks nothing.
TEST_F(ScenarioTest, ThePostalCodeIsNotLookedUpWithInternetUseOff) {
    CepStub service({{"01001000", {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé", "Sé")}}});
    program.cep_url = service.url();
    program.define.VER_ATUAL = "N";
    run({kClient, kEnter, "s", kEnter, "FULANO", kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter, kEnter,
         "1", kEnter, kEnter, kEnter, kEnter, kEnter, "S", kEnter, kEnter, kEnter, "01001000", kEnter,
         kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(service.queries().empty());
    auto reg = record(9, kClient);
    EXPECT_EQ(trim(reg["CEP"].text()), "01001000");
    EXPECT_EQ(trim(reg["UF"].text()), "");
    EXPECT_EQ(trim(reg["ENDERECO"].text()), "");
}

// The old menu layout offers the dependants' income even without dependants; the command
// is refused with its message.
TEST_F(ScenarioTest, DependantsIncomeWithoutDependantsIsRefused) {
    program.config.OPCIRPF = "N";
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, "d", kEnter, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Sem dependentes para usar essa opção"));
}

// A dependant coded as spouse makes it a joint declaration: the spouse's form does not
// open and the spouse's values typed before are cleared.
TEST_F(ScenarioTest, TheJointDeclarationMessageClearsTheSpouseValues) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter,
         // The spouse's values typed by hand.
         alt_function_key(3), "22233344405", kEnter, "N", kEnter, "S", kEnter, kEnter, "1000", kEnter, kEsc,
         // The spouse as a dependant (code 11).
         kF4, "ESPOSA", kEnter, "11", "01011980", "22233344405", kEsc,
         alt_function_key(3), kEnter, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Atenção! Somente deve-se lançar valores aqui se essa"));
    EXPECT_TRUE(saw("Essa declaração é uma declaração em conjunto!"));
    auto reg = record(9, kClient);
    EXPECT_EQ(trim(reg["I9_5"].text()), "N");
    EXPECT_CENTS(reg["I13_1C"].number(), 0);
}

// A final estate declaration refuses the simplified model on the summary.
TEST_F(ScenarioTest, AFinalEstateRefusesTheSimplifiedModel) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, alt_letter('J'), kLeft, kLeft, kLeft, "e",
         // A final estate partitioned in court, decided on 10/06/2020.
         "S", kEnter, "2020", kEnter, "N", kEnter, "52998224725", kEnter, "INVENTARIANTE", kEnter, "N", kEnter, "N",
         kEnter, "S", kEnter, "123", kEnter, kEnter, kEnter, "SP", kEnter, "10062020", kEnter, kEnter, kEsc,
         // The summary in the complete layout; "S" in "Mudar para Simples" is refused.
         kF7, kSnap, "S", kEnter, kEnter, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("A declaração final de espólio só pode ser uma completa"));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "RENDIME.TRIBUTÁVEIS")) << snaps[0];
    EXPECT_EQ(trim(record(9, kClient)["USAPADRAO"].text()), "N");
}

// Screen 2 in the individual mode: Enter on January's column of income from individuals
// opens the lines of that column (list 17); a line's months come from its monthly grid;
// the grid of the Carnê-Leão and the summary follow.
TEST_F(ScenarioTest, IncomeFromIndividualsThroughTheLinesBehindTheGrid) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, kF2, kSnap, kEnter, "JOAO DA SILVA", kEnter, kEnter, "3000", kEnter, kEsc,
         kSnap, kEsc, kSnap, kEsc, kF7, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_TRUE(shows(0, "PREENCHIMENTO ATUAL: 1)INDIVIDUAL")) << snaps[0];
    EXPECT_TRUE(shows(1, "Rendimentos recebidos de pessoas físicas")) << snaps[1];
    EXPECT_TRUE(shows(1, "JOAO DA SILVA               │   3.000,00")) << snaps[1];
    EXPECT_TRUE(shows(2, "01-Jan│    3.000,00")) << snaps[2];
    EXPECT_TRUE(shows(2, "Totais│    3.000,00")) << snaps[2];
    // 3,000.00 x 15% - 354.80 = 95.20 due in January, none paid: the larger goes to item 29.
    EXPECT_TRUE(shows(3, "Rend.Tributável P.Física/Exterior do Titular       3.000,00")) << snaps[3];
    EXPECT_TRUE(shows(3, "Carnê Leão recolhido do titular+dependentes           95,20")) << snaps[3];
    auto line = record(2, kClient);
    EXPECT_EQ(trim(line["I1_1"].text()), "F");
    EXPECT_EQ(trim(line["I1_11"].text()), "S");
    EXPECT_CENTS(line["I1_401"].number(), 3000);
    EXPECT_CENTS(line["I1_4"].number(), 3000);
}

// Screen 2 switched to "only totals" with Alt+A: the months are typed in the grid and the
// due tax follows at once.
TEST_F(ScenarioTest, TheCarneLeaoGridTypedInTheTotalsMode) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, kF2, kAltA, kEnter, "3000", kEnter, kSnap,
         // Leaving the grid asks the default type of the income.
         kEsc, kEnter, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Esse modo deve ser usado para um cálculo rápido do Carnê Leão."));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "PREENCHIMENTO ATUAL: 2)Só OS TOTAIS")) << snaps[0];
    EXPECT_TRUE(shows(0, "01-Jan│    3.000,00")) << snaps[0];
    auto grid = record(12, kClient);
    EXPECT_CENTS(grid["I2_101"].number(), 3000);
    EXPECT_CENTS(grid["I2_601"].number(), 95.20);
    EXPECT_CENTS(grid["I2_613"].number(), 95.20);
    EXPECT_EQ(int(record(1, kClient)["CAL_AUTO"].number()), 2);
}

// Ctrl+Enter on a notice that names a place opens that screen on the record and column it
// names (the way a finding of the consistency check is reached).
TEST_F(ScenarioTest, ANoticeOpensItsScreenOnItsRecordAndColumn) {
    run({kClient, kEnter, "s", kEsc, kF4, "FILHO DE TAL", kEnter, "21", "10052010", "22233344405", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(add_notice("Confira o nome do dependente", 4, 41, 1, 2));
    run({kClient, kEnter, kF11, kSnap, kCtrlEnter, kSnap, "FILHO DE BELTRANO", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "Confira o nome do dependente")) << snaps[0];
    EXPECT_TRUE(shows(1, "Nome Completo do Dependente")) << snaps[1];
    EXPECT_EQ(trim(record(3, kClient)["NOMEDEPEN"].text()), "FILHO DE BELTRANO");
}

// Alt+U on a money field of a form: the twelve months, whose total goes into the field;
// Alt+S: the calculator's result into the field.
TEST_F(ScenarioTest, MonthlyValuesAndTheCalculatorFillAFormField) {
    run({kClient, kEnter, "s", kEsc, kF3, kAltS, "15*4", kEnter, kF10, kSnap, kAltU, "100", kEnter, "200", kEnter, kEsc, kSnap,
         kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    auto row = [&](std::size_t snap, const char* label) {
        const auto at = snaps[snap].find(label);
        return at == std::string::npos ? std::string() : snaps[snap].substr(at, snaps[snap].find('\n', at) - at);
    };
    EXPECT_NE(row(0, "03.Capital ou prêmio").find("60,00"), std::string::npos) << snaps[0];
    EXPECT_NE(row(1, "03.Capital ou prêmio").find("300,00"), std::string::npos) << snaps[1];
    auto reg = record(1, kClient);
    EXPECT_CENTS(reg["I3_02"].number(), 300);
}

// open_screen_at: the declaration menu opens a screen on a record and a column (what a
// finding of the consistency check asks for) and walks on from there as usual.
TEST_F(ScenarioTest, TheMenuOpensAScreenOnARecordAndColumn) {
    run({kClient, kEnter, "s", kEsc, kF4, "PRIMEIRO", kEnter, "21", "10052010", "22233344405", kEsc, kF4, kDown,
         "SEGUNDO", kEnter, "21", "10052012", "52998224725", kEsc, kEsc, "s", kEsc});
    backend.script({kClient, kEnter, "01012013", kEsc, kEsc, "s", kEsc});
    // The second dependant (record 2), its birth date (column 4).
    run_menu([](DeclarationMenu& menu) { menu.open_screen_at(4, 2, 4, 41); });
    std::map<std::string, std::string> births;
    store::Table t;
    ASSERT_TRUE(open(t, "IMP0321"));
    for (t.go_top(); !t.eof(); t.skip()) births[trim(t.get("NOMEDEPEN").text())] = DTOC(t.get("DATADEPEN").date());
    EXPECT_EQ(births["PRIMEIRO"], "10/05/2010");
    EXPECT_EQ(births["SEGUNDO"], "01/01/2013");
}

// The deductions column in the individual mode: its single "INSS - Grps" line (list 24) is
// created when first opened and its months feed the grid.
TEST_F(ScenarioTest, TheSocialSecurityLineBehindTheDeductionsColumn) {
    run({kClient, kEnter, "s", kEsc, kF2, kRight, kRight, kRight, kEnter, kSnap, kRight, kEnter, "250", kEnter, kEsc, kEsc, kSnap,
         kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "INSS - Grps")) << snaps[0];
    EXPECT_TRUE(shows(1, "01-Jan│            │            │            │      250,00")) << snaps[1];
    auto line = record(2, kClient);
    EXPECT_EQ(trim(line["I1_1"].text()), "P");
    EXPECT_EQ(trim(line["I1_2"].text()), "INSS - Grps");
    EXPECT_CENTS(line["I1_401"].number(), 250);
}

// F11 runs the consistency check, inside a form of a client never checked as from the menu;
// Ctrl+Enter on one of its findings opens the screen of the finding on its record.
TEST_F(ScenarioTest, AFindingOfTheCheckOpensItsScreenOnItsRecord) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(add_payment_to_check());
    run({kClient, kEnter, kF3, kF11, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    run({kClient, kEnter, kF11, kSnap, kCtrlEnter, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(shows(0, "Pagamento sem o nome do beneficiario")) << snaps[0];
    EXPECT_TRUE(shows(1, "Pagamento sem o nome do beneficiario")) << snaps[1];
    EXPECT_TRUE(shows(2, "Nome do beneficiário")) << snaps[2];
    EXPECT_TRUE(shows(2, "11.222.333/0001-81")) << snaps[2];
    // Saved with the declaration: the findings are in the data folder's list.
    EXPECT_NE(trim(record(11, kClient)["OBSERV"].text()), "");
}

// The declaration's menu bar is longer than the 80 columns: it scrolls, so that every
// title shows when the keyboard reaches it, and its arrows show the hidden titles to the
// mouse.
TEST_F(ScenarioTest, EveryTitleOfTheDeclarationMenuBarShowsWhenReached) {
    const std::vector<std::string> titles = {
        "Rend. P.Jur.(F1)",   "Rend. pFis (F2)", "isEnto(F3)",           "Dependente(F4)",
        "Pagamentos(Alt F7)", "Bens e dívidas(F5)", "Identificação (F6)", "Cálculo(F7)",
        "Ganhos de Capital(F8)", "Dec. Final/Dec. Saída", "Ajuda", "saiR(alt T)"};
    backend.script({kClient, kEnter, "s", kEsc});
    // Alt+J opens the first title, Right walks to title k, Esc closes: the bar shows it.
    for (std::size_t k = 0; k < titles.size(); ++k) {
        backend.script({alt_letter('J')});
        for (std::size_t r = 0; r < k; ++r) backend.script({kRight});
        backend.script({kEsc, kSnap});
    }
    // The mouse: the left arrow back to the first titles, the right arrow to the next ones.
    backend.script({Click{0, 0}, kSnap, Click{0, 79}, kSnap});
    backend.script({kEsc, "s", kEsc});
    run_client_selection(program, 11);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    ASSERT_EQ(snaps.size(), titles.size() + 2);
    const auto menu_row = [&](std::size_t snap) { return snaps[snap].substr(0, snaps[snap].find('\n')); };
    for (std::size_t k = 0; k < titles.size(); ++k)
        EXPECT_NE(menu_row(k).find(" " + titles[k]), std::string::npos) << k << ": " << menu_row(k);
    // Only part of the bar fits: the last title showed with the first ones hidden.
    const std::string last = menu_row(titles.size() - 1);
    EXPECT_EQ(last.find(titles[0]), std::string::npos) << last;
    EXPECT_EQ(last.rfind("\u25C4", 0), 0u) << last;
    // The left arrow: the titles before the first one shown fill the row, more to each side.
    const std::string back = menu_row(titles.size());
    EXPECT_EQ(back.rfind("\u25C4", 0), 0u) << back;
    EXPECT_NE(back.find(" " + titles[6]), std::string::npos) << back;
    EXPECT_EQ(back.find(titles[7]), std::string::npos) << back;
    EXPECT_NE(back.find("\u25BA"), std::string::npos) << back;
    // The right arrow: the titles after the last one shown.
    EXPECT_EQ(menu_row(titles.size() + 1), last);
}

// Two dependants, a payment for the first, the second deleted: the first keeps its number
// and its payment.
TEST_F(ScenarioTest, DeletingTheSecondDependantKeepsThePaymentOfTheFirst) {
    run({kClient, kEnter, "s", kEsc, kF4, "PRIMEIRO", kEnter, "21", "10052010", "22233344405", kEsc, kF4, kDown,
         "SEGUNDO", kEnter, "21", "10052012", "52998224725", kEsc,
         alt_function_key(7), "ESCOLA ABC", kEnter, "01", "1", kEnter, "11222333000181", kEnter, "3000", kEnter, kEsc,
         kF4, kDown, kDel, "s", kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Confirma a Exclusão desse Dependente?"));
    std::vector<std::pair<std::string, int>> people;
    store::Table t;
    ASSERT_TRUE(open(t, "IMP0321"));
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted()) people.emplace_back(trim(t.get("NOMEDEPEN").text()), int(t.get("NRODEPEN").number()));
    EXPECT_EQ(people, (std::vector<std::pair<std::string, int>>{{"PRIMEIRO", 1}}));
    auto payment = record(6, kClient);
    EXPECT_EQ(trim(payment["I6_1"].text()), "ESCOLA ABC");
    EXPECT_EQ(int(payment["I6_6"].number()), 1);
    EXPECT_CENTS(payment["I6_4"].number(), 3000);
}

// Alt+W inside a form and at the menu between screens: the status line tells that the
// declaration was saved, and it was.
TEST_F(ScenarioTest, AltWTellsThatTheDeclarationWasSaved) {
    struct Road {
        const char* where;
        const char* cpf;  // a new client each
        std::vector<ScriptItem> keys;
    };
    for (const Road& road : {Road{"in a form", "11144477735", {kF3, "60", kEnter, kAltW, kSnap, kEsc}},
                             Road{"at the menu", "52998224725", {kF3, "60", kEnter, kEsc, kAltW, kSnap}}}) {
        SCOPED_TRACE(road.where);
        snaps.clear();
        std::vector<ScriptItem> keys = {road.cpf, kEnter, "s", kEsc};
        keys.insert(keys.end(), road.keys.begin(), road.keys.end());
        // Left without saving: what Alt+W saved stays.
        keys.insert(keys.end(), {kEsc, kRight, kRight, kEnter, "s", kEsc});
        run(keys);
        ASSERT_EQ(snaps.size(), 1u);
        EXPECT_TRUE(shows(0, "Declaração salva às 10:")) << snaps[0];
        EXPECT_CENTS(record(1, road.cpf)["I3_02"].number(), 60);
    }
}

// A terminal killed with a typed income line; another terminal, told that terminal 07 holds
// unsaved work of the client, opened it and closed it; a third one is told all the same.
// Back on the first terminal, F4 (or the CPF typed again, with the recovery accepted)
// brings the typed line back, once the operator accepts replacing what was saved since.
TEST_F(ScenarioTest, AfterACrashAndAnotherTerminalTheTypedWorkComesBack) {
    struct Road {
        const char* cpf;
        bool by_f4;
    };
    for (const Road& road : {Road{"11144477735", true}, Road{"52998224725", false}}) {
        SCOPED_TRACE(road.by_f4 ? "F4" : "the CPF again");
        const std::string cpf = road.cpf;
        run({cpf, kEnter, "s", kEsc, kEsc, "s", kEsc});
        ASSERT_NO_FATAL_FAILURE(crash_after({cpf, kEnter, kF1, "ACME LTDA", kEnter, "1000", kEnter, kCrash}));
        ASSERT_NO_FATAL_FAILURE(on_terminal_08({cpf, kEnter, "s", kEsc, "s", kEsc}, kHeldBy07));
        EXPECT_EQ(records(2, cpf).size(), 0u);
        EXPECT_EQ(trim(record(9, cpf)["NUSUAT"].text()), "");
        ASSERT_NO_FATAL_FAILURE(on_terminal("09", {cpf, kEnter, "n", kEsc}, kHeldBy07));
        const std::size_t questions = dialog_texts("yesno").size();
        if (road.by_f4) backend.script({kF4, "s", kEsc, "s", kEsc});
        else backend.script({cpf, kEnter, "s", "s", kEsc, "s", kEsc});
        run({});
        // F4 is the operator's own request; the CPF typed again is offered the recovery.
        const auto asked = dialog_texts("yesno");
        bool offered = false, replaces = false;
        for (std::size_t i = questions; i < asked.size(); ++i) {
            offered = offered || asked[i].find("A declaração desse contribuinte não terminou corretamente.") == 0;
            replaces = replaces || asked[i].find("Estas informações começaram a ser trabalhadas neste terminal em") == 0;
        }
        EXPECT_EQ(offered, !road.by_f4);
        EXPECT_TRUE(replaces);
        const auto income = records(2, cpf);
        ASSERT_EQ(income.size(), 1u);
        EXPECT_EQ(trim(income[0].at("I1_2").text()), "ACME LTDA");
        EXPECT_CENTS(income[0].at("I1_4").number(), 1000);
        // Saved and closed: no one is told any more.
        ASSERT_NO_FATAL_FAILURE(on_terminal("09", {cpf, kEnter, kEsc, "s", kEsc}, nullptr, kHeldBy07));
    }
}

// After a crash the next start of the terminal says that it holds unsaved work, naming the
// client and its folder. Declined, the work stays; accepted, the declaration opens with it
// and leaving saves it; then nothing is held and the start says nothing.
TEST_F(ScenarioTest, TheStartAfterACrashOffersTheUnsavedWork) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(crash_after({kClient, kEnter, kF1, "ACME LTDA", kEnter, "1000", kEnter, kCrash}));
    backend.script({"n"});
    offer_interrupted_declaration(program);
    EXPECT_TRUE(saw("Este terminal guarda alterações não salvas de uma declaração que não\n"
                    "terminou corretamente: CPF 111.444.777-35\nda pasta " + folder.string() + "."));
    EXPECT_TRUE(records(2, kClient).empty());
    backend.script({"s", kEsc, "s", kEsc});
    offer_interrupted_declaration(program);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    const auto income = records(2, kClient);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_EQ(trim(income[0].at("I1_2").text()), "ACME LTDA");
    const std::size_t questions = dialog_texts("yesno").size();
    offer_interrupted_declaration(program);
    EXPECT_EQ(dialog_texts("yesno").size(), questions);
}

// Once this terminal gives the unsaved work up (another client opened over it, after the
// question), the other terminals are no longer told that it holds it.
TEST_F(ScenarioTest, WorkGivenUpIsNoLongerAnnounced) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(crash_after({kClient, kEnter, kF1, "ACME LTDA", kEnter, "1000", kEnter, kCrash}));
    ASSERT_NO_FATAL_FAILURE(on_terminal_08({kClient, kEnter, "n", kEsc}, kHeldBy07));
    run({"52998224725", kEnter, "s", "s", kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("As últimas informações trabalhadas neste terminal não foram salvas:\nCPF 111.444.777-35"));
    // The register still says the client was left open on terminal 07.
    ASSERT_NO_FATAL_FAILURE(on_terminal("08", {kClient, kEnter, "s", kEsc, "s", kEsc},
                                        "A declaração desse contribuinte está ou ficou aberta no terminal 07", kHeldBy07));
}

// The unsaved work of a client goes back to the data folder it came from. In another folder
// holding the same client, the CPF typed is not offered the work, and opening the client
// there asks before the work is given up; F4 makes the work's folder current again and
// recovers it there, the other folder's client left as it was.
TEST_F(ScenarioTest, TheUnsavedWorkGoesBackToItsOwnFolder) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    const std::filesystem::path copy = folder / "COPIA";
    std::filesystem::create_directories(copy);
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("IMP", 0) == 0) std::filesystem::copy_file(e.path(), copy / e.path().filename());
    ASSERT_NO_FATAL_FAILURE(crash_after({kClient, kEnter, kF1, "ACME LTDA", kEnter, "1000", kEnter, kCrash}));
    ASSERT_TRUE(program.access.ABERTURA(50));
    ASSERT_TRUE(TROCASIM(program, 1, copy.string()));
    run({kClient, kEnter, "n", kEsc});
    EXPECT_TRUE(saw("As últimas informações trabalhadas neste terminal não foram salvas:\nCPF 111.444.777-35\nda pasta " +
                    folder.string()));
    EXPECT_FALSE(saw("A declaração desse contribuinte não terminou corretamente."));
    run({kF4, kEsc, "s", kEsc});
    EXPECT_EQ(program.access.settings.data_folder, folder.string());
    const auto income = records(2, kClient);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_EQ(trim(income[0].at("I1_2").text()), "ACME LTDA");
    store::Table t;
    ASSERT_EQ(t.open((copy / "IMP0221.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    EXPECT_EQ(t.record_count(), 0u);
}

// The typical road up to a crash: a new client's name, birth date and voter number (a field
// typed to its full length, then Enter), an income typed as "60.000,00", two dependants, a
// payment for the first, the second deleted; then the terminal's process is killed. F4
// brings the declaration back exactly as typed, and leaving saves it.
TEST_F(ScenarioTest, TheTypicalRoadComesBackAfterACrash) {
    ASSERT_NO_FATAL_FAILURE(crash_after(
        {kClient, kEnter, "s",
         // Identification.
         kEnter, "FULANO DE TAL", kEnter, "15031980", kEnter, "1234567890123", kEnter, kPgDn,
         // Income from a legal entity: payer, income, social security, withheld tax.
         "ACME LTDA", kEnter, "60.000,00", "6000", kEnter, "1000", kEnter, kEsc,
         // Two dependants, a payment for the first, the second deleted.
         kF4, "PRIMEIRO", kEnter, "21", "10052010", "22233344405", kEsc, kF4, kDown, "SEGUNDO", kEnter,
         "21", "10052012", "52998224725", kEsc, alt_function_key(7), "ESCOLA ABC", kEnter, "01", "1", kEnter,
         "11222333000181", kEnter, "3000", kEnter, kEsc, kF4, kDown, kDel, "s", kCrash}));
    // Nothing of it was saved.
    EXPECT_EQ(trim(record(9, kClient)["NOMECONTR"].text()), "");
    EXPECT_TRUE(records(2, kClient).empty());

    run({kF4, kEsc, "s", kEsc});
    auto reg = record(9, kClient);
    EXPECT_EQ(trim(reg["NOMECONTR"].text()), "FULANO DE TAL");
    EXPECT_EQ(DTOC(reg["NASCIMENTO"].date()), "15/03/1980");
    EXPECT_EQ(trim(reg["TITULO"].text()), "1234567890123");
    EXPECT_EQ(trim(reg["NUSUAT"].text()), "");
    const auto income = records(2, kClient);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_EQ(trim(income[0].at("I1_2").text()), "ACME LTDA");
    EXPECT_CENTS(income[0].at("I1_4").number(), 60000);
    EXPECT_CENTS(income[0].at("I1_6").number(), 6000);
    EXPECT_CENTS(income[0].at("I1_5").number(), 1000);
    const auto people = records(3, kClient);
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(trim(people[0].at("NOMEDEPEN").text()), "PRIMEIRO");
    EXPECT_EQ(int(people[0].at("NRODEPEN").number()), 1);
    EXPECT_EQ(DTOC(people[0].at("DATADEPEN").date()), "10/05/2010");
    const auto payments = records(6, kClient);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(trim(payments[0].at("I6_1").text()), "ESCOLA ABC");
    EXPECT_EQ(int(payments[0].at("I6_3").number()), 1);
    EXPECT_EQ(int(payments[0].at("I6_6").number()), 1);
    EXPECT_CENTS(payments[0].at("I6_4").number(), 3000);
    // The summary followed: the income is in the computation.
    EXPECT_CENTS(record(1, kClient)["I13_01"].number(), 60000);
}

// After a crash, choosing another client asks before the typed work of the first is
// discarded; declining keeps it for F4.
TEST_F(ScenarioTest, AnotherClientAsksBeforeTheTypedWorkIsDiscarded) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(crash_after({kClient, kEnter, kF1, "ACME LTDA", kEnter, "1000", kEnter, kCrash}));
    run({"52998224725", kEnter, "s", "n", kEsc});
    EXPECT_TRUE(saw("As últimas informações trabalhadas neste terminal não foram salvas:\nCPF 111.444.777-35"));
    run({kF4, kEsc, "s", kEsc});
    const auto income = records(2, kClient);
    ASSERT_EQ(income.size(), 1u);
    EXPECT_EQ(trim(income[0].at("I1_2").text()), "ACME LTDA");
}

// The client's pending warnings (F11 on the selection screen) after a crash leave the
// interrupted declaration's personal notes alone: F4 brings them back.
TEST_F(ScenarioTest, PendingWarningsLeaveTheInterruptedNotesAlone) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(crash_after({kClient, kEnter, alt_function_key(1), "LIGAR PARA O CLIENTE", kEnter, kCrash}));
    run({kF11, kEnter, kF4, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Não existem pendências nesse CPF"));
    const auto notes = records(11, kClient);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(trim(notes[0].at("NOTAS").text()), "LIGAR PARA O CLIENTE");
}

// Screen 9 (F9): the titular's common operations. A loss in January is carried into
// February, whose gain pays the tax on what is left; the rows, the stored records and the
// summary follow, and the declaration opened again shows the same grid.
TEST_F(ScenarioTest, StockTradesTypedInTheVariableIncomeGrid) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, kF9,
         // January's row 1: a loss; February's row 1: a gain.
         "-1000", kEnter, kUp, kRight, "1500", kEnter, kSnap, kCtrlPgDn, kSnap,
         // Row 27 (computed) takes no value: the message box.
         kUp, kEnter, kEnter, kEsc, kEsc, "s",
         // Opened again.
         kClient, kEnter, kF9, kCtrlPgDn, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(shows(0, "Renda Variável - Operações Comuns")) << snaps[0];
    EXPECT_TRUE(shows(0, "Mercado/Ativo em Operacao Comum│Janeiro       │Fevereiro")) << snaps[0];
    EXPECT_TRUE(shows(0, "01.Mercado à Vista - Ações     │     -1.000,00│      1.500,00")) << snaps[0];
    for (std::size_t snap : {1u, 2u})
        for (const char* row : {"14.RESUL.LIQUIDO DO MES        │     -1.000,00│      1.500,00",
                                "15.RESUL.NEGAT. MES ANTERIOR   │              │     -1.000,00",
                                "16.BASE DE CALCULO             │              │        500,00",
                                "17.PREJUIZO A COMPENSAR        │     -1.000,00│              ",
                                "18.Imposto Operação comum (15%)│              │         75,00",
                                "27.IMPOSTO A PAGAR             │              │         75,00"})
            EXPECT_TRUE(shows(snap, row)) << row << "\n" << snaps[snap];
    EXPECT_TRUE(saw("Não é permitido inserir valor nesse campo."));
    // The stored rows: the typed one and the computed ones with some month.
    std::map<int, std::map<std::string, Value>> rows;
    for (auto& r : records(7, kClient)) {
        EXPECT_EQ(int(r["TIPO_BEM"].number()), 4);
        EXPECT_EQ(trim(r["DAY_TRADE"].text()), "1");
        EXPECT_EQ(trim(r["CPF_DEPE"].text()), "");
        rows[int(r["RVAR_NRO"].number())] = r;
    }
    EXPECT_EQ(rows.size(), 8u);  // rows 1, 14-18, 20 and 27
    EXPECT_CENTS(rows[1]["REC_MES01"].number(), -1000);
    EXPECT_CENTS(rows[1]["REC_MES02"].number(), 1500);
    EXPECT_CENTS(rows[15]["REC_MES02"].number(), -1000);
    EXPECT_CENTS(rows[16]["REC_MES02"].number(), 500);
    EXPECT_CENTS(rows[18]["REC_MES02"].number(), 75);
    EXPECT_CENTS(rows[27]["REC_MES02"].number(), 75);
    // The summary: net gain taxed exclusively, the balance's gain and loss, no tax paid.
    auto summary = record(1, kClient);
    EXPECT_CENTS(summary["I4_03"].number(), 500);
    EXPECT_CENTS(summary["LUCRRVA"].number(), 1500);
    EXPECT_CENTS(summary["PREJRVA"].number(), 1000);
    EXPECT_CENTS(summary["I13_47"].number(), 0);
}

// A dependant's grids (94-96): the dependant is chosen from the list (Esc there leaves the
// screen with nothing stored); the fund grid's tax less what was retained; the day-trade
// grid refuses the withholding of common operations with its note.
TEST_F(ScenarioTest, ADependantsFundAndDayTradeGrids) {
    run({kClient, kEnter, "s", kEsc, kF4, "FILHO", kEnter, "21", "10052010", "22233344405", kEsc, kEsc, "s", kEsc});
    backend.script({kClient, kEnter,
                    // The list of dependants left with Esc: no grid.
                    kEsc,
                    // Funds: January's result 200.00 (row 1) and 10.00 retained (row 7).
                    kEnter, kSnap, "200", kEnter, kDown, kDown, kDown, kDown, kDown, "10", kEnter, kSnap, kEsc,
                    // Day trade: row 24 is typed in the common grid only.
                    kEnter, kCtrlPgDn, kUp, kUp, kUp, kUp, kEnter, kEnter, kEsc,
                    kEsc, "s", kEsc});
    run_menu([](DeclarationMenu& menu) {
        menu.open_screen_at(9, 0, 0, 96);
        menu.open_screen_at(9, 0, 0, 96);
        menu.open_screen_at(9, 0, 0, 95);
    });
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "Dependente CPF 222.333.444-05 FILHO")) << snaps[0];
    EXPECT_TRUE(shows(0, "Fundo Investimento Imobiliario│Janeiro")) << snaps[0];
    for (const char* row : {"03.BASE DE CALCULO            │        200,00", "05.Imposto Devido      (20%)  │         40,00",
                            "07.Imposto Retido no Mes      │         10,00", "09.IMPOSTO A PAGAR            │         30,00"})
        EXPECT_TRUE(shows(1, row)) << row << "\n" << snaps[1];
    EXPECT_TRUE(saw("Lance o valor do imposto pago na operação comum"));
    std::map<int, double> january;
    for (auto& r : records(7, kClient)) {
        EXPECT_EQ(trim(r["DAY_TRADE"].text()), "3");
        EXPECT_EQ(trim(r["CPF_DEPE"].text()), "22233344405");
        january[int(r["RVAR_NRO"].number())] = r["REC_MES01"].number();
    }
    EXPECT_EQ(january.size(), 5u);  // rows 1, 3, 5, 7 and 9
    EXPECT_CENTS(january[9], 30);
    auto summary = record(1, kClient);
    EXPECT_CENTS(summary["I13_47"].number(), 10);
    EXPECT_CENTS(summary["I4_03"].number(), 190);
}

// Alt+T in the variable-income grid leaves the declaration saving it: the value accepted
// last is in the data folder.
TEST_F(ScenarioTest, AltTInTheVariableIncomeGridKeepsTheValueTyped) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kClient, kEnter, kF9, "250", kEnter, kAltT});
    const auto stored = records(7, kClient);
    std::map<int, double> january;
    for (auto r : stored) january[int(r["RVAR_NRO"].number())] = r["REC_MES01"].number();
    EXPECT_CENTS(january[1], 250);
    EXPECT_CENTS(january[16], 250);
    EXPECT_CENTS(january[18], 37.50);
}

// Option 81 (F8): one property sale typed in its form, the gain and its tax in the list, the
// exclusively-taxed income of the summary following; saved and opened again, the same.
TEST_F(ScenarioTest, APropertySaleTypedInItsFormFeedsTheSummary) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter,  // no item of the assets list, and its reminder
         // Single property N, small value N, nature 1 (sale), one buyer, the buyer, the description.
         "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "COMPRADOR", kEnter, "CASA NA RUA A", kEnter,
         // Bought 15/03/2000, sold 10/05/2020 for 500,000.00 without brokerage, cost 200,000.00.
         "15032000", kEnter, "10052020", kEnter, "500000", kEnter, "0", kEnter, "200000", kEnter,
         // No reinvestment, cash acquisition, cash sale, nothing paid: the gain is completed.
         "N", kEnter, "N", kEnter, "N", kEnter, "0", kEnter, kSnap, kEsc, kSnap, kEsc, kF3, kSnap, kEsc, kEsc, "s",
         // Opened again.
         kClient, kEnter, kF8, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 4u);
    auto gain = record(7, kClient);
    ASSERT_FALSE(gain.empty());
    EXPECT_EQ(int(gain["BEM_NRO"].number()), 1);
    EXPECT_EQ(trim(gain["CPFADQ"].text()), "222.333.444-05");
    EXPECT_CENTS(gain["VAL_ALI"].number(), 500000);
    const double taxable = gain["GAN_TRIV"].number();
    // The reductions of Law 11.196 leave part of the 300,000.00 gain taxed at 15 %.
    EXPECT_GT(taxable, 0);
    EXPECT_LT(taxable, 300000);
    EXPECT_CENTS(gain["VAL_IMPOSV"].number(), tax::progressive_tax(taxable, 0, 2020, false).tax);
    auto lot = record(8, kClient);
    EXPECT_CENTS(lot["VALOR_CUST"].number(), 200000);
    auto sum = record(1, kClient);
    // Exclusively taxed: the taxable gain less its tax due (none of it paid); exempt (line
    // 04): the reductions, untaxed.
    EXPECT_CENTS(sum["I4_02"].number(), taxable - gain["VAL_IMPOSV"].number());
    const double untaxed = gain["VAL_NAOTRI"].number();
    EXPECT_GT(untaxed, 0);
    EXPECT_CENTS(sum["I3_04REDUC"].number(), untaxed);
    const std::string shown = format_money(taxable);
    // The form, the list, the exempt income, the list once more after reopening.
    EXPECT_TRUE(shows(0, shown)) << shown << "\n" << snaps[0];
    EXPECT_TRUE(shows(1, "CASA NA RUA A")) << snaps[1];
    EXPECT_TRUE(shows(1, shown)) << snaps[1];
    EXPECT_TRUE(shows(2, format_money(untaxed))) << snaps[2];
    EXPECT_EQ(snaps[1], snaps[3]);
}

// Esc on a new gain without a buyer deletes it at the operator's word; a deleted gain's
// number goes to the next new gain.
TEST_F(ScenarioTest, AGainLeftWithoutBuyerGoesAndADeletedNumberIsReused) {
    const auto gain_with_buyer = [](const char* cpf) {
        return std::vector<ScriptItem>{kEnter, kEnter, "N", kEnter, "N", kEnter, "1", kEnter, kEnter, cpf, kEnter, kEsc};
    };
    std::vector<ScriptItem> script = {kClient, kEnter, "s", kEsc, kF8, kEnter, kEsc, "s", kIns};
    for (const char* cpf : {"22233344405", "52998224725"}) {
        const auto typed = gain_with_buyer(cpf);
        script.insert(script.end(), typed.begin(), typed.end());
        if (cpf[0] == '2') script.push_back(kIns);
    }
    // The first gain deleted; a new one takes its number, and is left without a buyer.
    for (ScriptItem k : {ScriptItem(kUp), ScriptItem(kDel), ScriptItem("s"), ScriptItem(kIns), ScriptItem(kSnap),
                         ScriptItem(kEsc), ScriptItem("s"), ScriptItem(kEsc), ScriptItem(kEsc), ScriptItem("s"),
                         ScriptItem(kEsc)})
        script.push_back(k);
    run(script);
    EXPECT_TRUE(saw("Falta o CPF adquirente! Termina esse ganho incompleto?"));
    EXPECT_TRUE(saw("Deseja mesmo eliminar esse Ganho de Capital 1?"));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "Ganho nº  1")) << snaps[0];
    const auto gains = records(7, kClient);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(int(gains[0].at("BEM_NRO").number()), 2);
    EXPECT_EQ(trim(gains[0].at("CPFADQ").text()), "529.982.247-25");
}

// A question of a field's check cancelled with Esc: the value is refused and nothing it would
// have implied is kept; the gain left afterwards holds what was accepted before.
TEST_F(ScenarioTest, ACancelledQuestionOfTheGainFormKeepsTheGainAsItWas) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter, "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "COMPRADOR",
         kEnter, "CASA", kEnter, "15032000", kEnter, "10052020", kEnter, "30000", kEnter, kEsc, kEsc, kEsc, kEsc, "s",
         kEsc});
    EXPECT_TRUE(saw("alienados em 05/2020, é superior a"));
    const auto gains = records(7, kClient);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_CENTS(gains[0].at("VAL_ALI").number(), 0);
    EXPECT_EQ(trim(gains[0].at("OUTRAVEN").text()), "");
    EXPECT_EQ(trim(gains[0].at("PEQ_VALOR").text()), "N");
    EXPECT_EQ(trim(gains[0].at("NOME_ADQ").text()), "COMPRADOR");
}

// Option 85: a dependant's gain names the dependant as the seller.
TEST_F(ScenarioTest, ADependantsGainNamesTheDependantAsSeller) {
    run({kClient, kEnter, "s", kEsc, kF4, "FILHO DE TAL", kEnter, "21", "10052010", "22233344405", kEsc, kEsc, "s",
         kEsc});
    backend.script({kClient, kEnter, kEnter, "22233344405", kEnter, kEnter, kEnter, "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "52998224725", kEnter,
                    kEsc, kSnap, kEsc, kEsc, "s", kEsc});
    run_menu([](DeclarationMenu& menu) { menu.open_screen_at(8, 0, 0, 85); });
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "222.333.444-05")) << snaps[0];
    const auto gains = records(7, kClient);
    ASSERT_EQ(gains.size(), 1u);
    EXPECT_EQ(trim(gains[0].at("CPFALIEN").text()), "22233344405");
}

// Screen 5: the assets take the keys with the debts drawn below; Tab goes down to the
// debts and Shift+Tab back up; the totals follow what is typed in each; another leaving key
// ends the screen.
TEST_F(ScenarioTest, TabAndShiftTabMoveBetweenTheAssetsAndTheDebts) {
    run({kClient, kEnter, "s", kEsc, kF5, "1", kEnter, "CASA", kEnter, "1000", kEnter, "2000", kEnter, kTab, kSnap, "1", kEnter,
         "EMPRESTIMO", kEnter, "300", kEnter, "400", kEnter, kShiftTab, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    // On the debts: the asset typed stays above them.
    EXPECT_TRUE(shows(0, "CASA")) << snaps[0];
    EXPECT_TRUE(shows(0, "TAB=Fim pag Alt Z ou X=Zoom")) << snaps[0];
    // Back on the assets, the debt typed stays below.
    EXPECT_TRUE(shows(1, "EMPRESTIMO")) << snaps[1];
    auto reg = record(1, kClient);
    EXPECT_CENTS(reg["I13_39"].number(), 1000);
    EXPECT_CENTS(reg["I13_40"].number(), 2000);
    EXPECT_CENTS(reg["I13_41"].number(), 300);
    EXPECT_CENTS(reg["I13_42"].number(), 400);
    auto asset = record(4, kClient);
    EXPECT_EQ(int(asset["I7_0"].number()), 10);
    EXPECT_EQ(trim(asset["I7_2"].text()), "CASA");
    EXPECT_EQ(trim(record(5, kClient)["I8_2"].text()), "EMPRESTIMO");
}

// A description of 512 characters is saved, opened again and saved again whole; the cell
// shows its beginning and the box of an edit the whole of it.
TEST_F(ScenarioTest, ADescriptionOf512CharactersSurvivesSavingAndOpening) {
    std::string text;
    for (int i = 0; text.size() < 512; ++i) text += "PARTE" + STRZERO(i, 3) + " ";
    text.resize(512);
    text.back() = 'Z';
    backend.clipboard().set_text(text);
    run({kClient, kEnter, "s", kEsc, kF5, kRight, kAltDown, kEsc, kEsc, "s", kEsc});
    EXPECT_EQ(record(4, kClient)["I7_2"].text(), text);
    // Opened again, edited in another column and saved: still whole.
    run({kClient, kEnter, kF5, kRight, kRight, "10", kEnter, kLeft, kLeft, kEnter, kSnap, kEnter, kEsc, kEsc, "s", kEsc});
    auto asset = record(4, kClient);
    EXPECT_EQ(asset["I7_2"].text(), text);
    EXPECT_CENTS(asset["I7_3"].number(), 10);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "PARTE000 PARTE001")) << snaps[0];
    EXPECT_TRUE(shows(0, "PARTE046 PARTE047")) << snaps[0];
}

// A notice about a debt (as the check writes them: screen 23, option 53) opens the debts
// alone on its record and column, whatever view the zoom keys left.
TEST_F(ScenarioTest, ANoticeAboutADebtOpensTheDebtsOnItsRow) {
    run({kClient, kEnter, "s", kEsc, kF5, kTab, "1", kEnter, "FINANCIAMENTO", kEnter, "100", kEnter, "50", kEnter, kEsc, kEsc,
         "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(add_notice("Falta o codigo da divida no Item 001", 23, 53, 1, 6));
    run({kClient, kEnter, alt_letter('X'), kEsc, kF11, kSnap, kCtrlEnter, kSnap, "11", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "Falta o codigo da divida")) << snaps[0];
    EXPECT_TRUE(shows(1, "total Pago Ano")) << snaps[1];
    EXPECT_EQ(int(record(5, kClient)["I8_5"].number()), 11);
}

// A notice about an asset (screen 5, option 51) opens the assets of screen 5 on its record
// and column, with the debts drawn below.
TEST_F(ScenarioTest, ANoticeAboutAnAssetOpensScreen5OnItsCell) {
    run({kClient, kEnter, "s", kEsc, kF5, "1", kEnter, "CASA EM LISBOA", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_NO_FATAL_FAILURE(add_notice("Falta a marca Ext.(S) do bem no exterior no Item 001", 5, 51, 1, 7));
    run({kClient, kEnter, kF11, kCtrlEnter, kSnap, "S", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 1u);
    // The assets scrolled to the notice's column, taking the keys; the debts below.
    EXPECT_TRUE(shows(0, "│Ext.│País│Linha│")) << snaps[0];
    EXPECT_TRUE(shows(0, "Alt O=Organiza")) << snaps[0];
    EXPECT_TRUE(shows(0, "Item│ Discriminação")) << snaps[0];
    EXPECT_TRUE(saw("Informe no Campo ao lado o Código do País"));
    EXPECT_EQ(trim(record(4, kClient)["I7_7"].text()), "S");
}

// Option 81: a property sold in instalments, its receipts typed in the grid the completed form
// opens: May with the brokerage proposed in full, June with none left, the sale then fully
// received; the months, the year's totals and the date of the final instalment are stored, and
// the form opened again after saving shows them.
TEST_F(ScenarioTest, AnInstalmentSaleTypedInTheReceiptsGridIsKeptAfterReopening) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter,  // no item of the assets list, and its reminder
         "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "COMPRADOR", kEnter, "CASA", kEnter,
         // Bought 15/03/2000, sold 10/05/2020 for 500,000.00 with 10,000.00 brokerage, cost 200,000.00.
         "15032000", kEnter, "10052020", kEnter, "500000", kEnter, "10000", kEnter, "200000", kEnter,
         // No reinvestment, cash acquisition, received in instalments: the grid opens on January's amount.
         "N", kEnter, "N", kEnter, "S", kEnter,
         // May: 100,000.00, the brokerage proposed (10,000.00) and no tax paid confirmed, the
         // month's tax told; the day 10 (two digits end the cell).
         kDown, kDown, kDown, kDown, "100000", kEnter, kEnter, kEnter, kEnter, kLeft, "10",
         // June: 400,000.00, no brokerage left; the day 15. The grid left.
         kDown, kRight, "400000", kEnter, kEnter, kEnter, kEnter, kLeft, "15", kSnap, kEsc,
         // The form again; left, the list left, the declaration saved and left.
         kEsc, kEsc, kEsc, "s",
         // Opened again: the gain's form.
         kClient, kEnter, kF8, kEnter, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("O Imposto devido nesse mês é R$"));
    auto gain = record(7, kClient);
    ASSERT_FALSE(gain.empty());
    EXPECT_EQ(trim(gain["VEN_PRAZO"].text()), "S");
    EXPECT_CENTS(gain["REC_MES05"].number(), 100000);
    EXPECT_CENTS(gain["REC_MES06"].number(), 400000);
    EXPECT_EQ(int(gain["DIA_REC05"].number()), 10);
    EXPECT_EQ(int(gain["DIA_REC06"].number()), 15);
    EXPECT_CENTS(gain["VAL_COR05"].number(), 10000);
    EXPECT_CENTS(gain["VAL_COR06"].number(), 0);
    EXPECT_CENTS(gain["VAL_RECOL"].number(), 500000);
    EXPECT_EQ(gain["DATA_PAR"].date(), Date::from_dmy(15, 6, 2020));
    // Each month carries its part of the gain: the net receipt at the sale's taxable percentage.
    const double percent = gain["PER_TRI"].number(), rate = gain["PERIMP"].number();
    ASSERT_GT(percent, 0);
    const double may = DESPREZA(90000 * percent / 100, 14, 2), june = DESPREZA(400000 * percent / 100, 14, 2);
    EXPECT_CENTS(gain["VAL_TRI05"].number(), may);
    EXPECT_CENTS(gain["VAL_TRI06"].number(), june);
    EXPECT_CENTS(gain["IMP_DEV05"].number(), DESPREZA(may * rate / 100, 14, 2));
    EXPECT_CENTS(gain["VAL_TRIBU"].number(), may + june);
    EXPECT_CENTS(gain["VAL_IMPOSP"].number(), gain["IMP_DEV05"].number() + gain["IMP_DEV06"].number());
    for (int m : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12})
        EXPECT_CENTS(gain["REC_MES" + STRZERO(m, 2)].number(), 0) << m;
    ASSERT_EQ(snaps.size(), 2u);
    // The grid shows the total received; the form opened again the receipts of the year and the
    // date of the final instalment.
    EXPECT_TRUE(shows(0, "500.000,00")) << snaps[0];
    EXPECT_TRUE(shows(1, "15/06/2020")) << snaps[1];
    EXPECT_TRUE(shows(1, "Valores  2020      500.000,00")) << snaps[1];
}

// Option 81: a property bought in two lots; completing the form opens the lot editor on the
// first lot (the form's cost and acquisition date), the second is typed, and the cost of the
// sale is their sum, each lot keeping its share.
TEST_F(ScenarioTest, APropertyBoughtInLotsTypedInTheLotEditor) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter,  // no item of the assets list, and its reminder
         "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "COMPRADOR", kEnter, "CASA", kEnter,
         "15032000", kEnter, "10052020", kEnter, "500000", kEnter, "0", kEnter, "100000", kEnter,
         // No reinvestment, acquisition in lots, cash sale, nothing paid: the lot editor.
         "N", kEnter, "S", kEnter, "N", kEnter, "0", kEnter,
         // The second lot: a full date ends its cell.
         kDown, "15032005", kRight, "150000", kEnter, kSnap, kEsc, kSnap,
         // The form, the list and the declaration left, saved.
         kEsc, kEsc, kEsc, "s", kEsc});
    const auto lots = records(8, kClient);
    ASSERT_EQ(lots.size(), 2u);
    EXPECT_CENTS(lots[0].at("VALOR_CUST").number(), 100000);
    EXPECT_EQ(lots[0].at("DATA_CUST").date(), Date::from_dmy(15, 3, 2000));
    EXPECT_CENTS(lots[1].at("VALOR_CUST").number(), 150000);
    EXPECT_EQ(lots[1].at("DATA_CUST").date(), Date::from_dmy(15, 3, 2005));
    EXPECT_NEAR(lots[0].at("PER_CUST").number(), 40, 1e-6);
    EXPECT_NEAR(lots[1].at("PER_CUST").number(), 60, 1e-6);
    auto gain = record(7, kClient);
    EXPECT_EQ(trim(gain["PARCOMPRA"].text()), "S");
    EXPECT_CENTS(gain["CUS_ATUAL"].number(), 250000);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "150.000,00")) << snaps[0];
    // Back on the form, the cost of acquisition is the lots' sum.
    EXPECT_TRUE(shows(1, "Custo de aquisição      250.000,00")) << snaps[1];
}

// Option 81: an empty nature offers the list of natures; several buyers are typed as pairs of
// identifier and name; F11 records the date of the last sale that used the reinvestment relief.
TEST_F(ScenarioTest, NaturePickedSeveralBuyersAndTheReliefDatesOfF11) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter,  // no item of the assets list, and its reminder
         // Single property N, small value N, no nature: the list, its second line (expropriation).
         "N", kEnter, "N", kEnter, kEnter, kDown, kEnter,
         // Several buyers: the row of buyers is drawn again; a name before its CPF is refused.
         "S", kEnter, "FULANO,111.444.777-35,", kEnter, kEnter, kHome, ctrl_letter('Y'),
         "111.444.777-35,FULANO,222.333.444-05,CICLANO,", kEnter,
         // F11: the last sale with the reinvestment relief on 10/05/2017.
         kF11, "10052017", kEnter, kEnter, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Atenção! Sempre digitar primeiro o CPF e depois o Nome"));
    const auto gain = record(7, kClient);
    ASSERT_FALSE(gain.empty());
    EXPECT_EQ(int(gain.at("CODNATUR").number()), 2);
    EXPECT_EQ(trim(gain.at("NATUOPER").text()), "Desapropriacao");
    EXPECT_EQ(trim(gain.at("MAISDE1").text()), "S");
    EXPECT_EQ(trim(gain.at("CPFNOME").text()), "111.444.777-35,FULANO,222.333.444-05,CICLANO,");
    EXPECT_EQ(record(9, kClient).at("ULTRESI").date(), Date::from_dmy(10, 5, 2017));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "Adquirentes 111.444.777-35,FULANO")) << snaps[0];
}

// Option 81: a property sold in 2018 whose instalments are received in 2020: the taxable
// percentage, the sale value of that year and the value still deferred at the end of 2019 are
// typed; the grid's receipt carries its share of the gain and the rest stays deferred to 2021.
TEST_F(ScenarioTest, AnEarlierYearSaleReceivedIn2020) {
    run({kClient, kEnter, "s", kEsc, kF8, kEnter, kEnter, kEnter,  // no item of the assets list, and its reminder
         "N", kEnter, "N", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "COMPRADOR", kEnter, "CASA", kEnter,
         // Sold on 10/05/2018: instalments of an earlier sale, 40 % taxable.
         "15032000", kEnter, "10052018", kEnter, "s", "40", kEnter,
         "300000", kEnter, "0", kEnter, "100000", kEnter, "N", kEnter, "N", kEnter,
         // Sold for 300,000.00, 200,000.00 still deferred, declared in the assets; the earlier gain kept.
         "300000", kEnter, "200000", kEnter, "S", kEnter, kEnter,
         // March: 50,000.00 received on the 10th, no brokerage, no tax paid.
         kDown, kDown, "50000", kEnter, kEnter, kEnter, kEnter, kLeft, "10", kEsc, kSnap,
         kEsc, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("indica que esse bem foi vendido em outro exercício"));
    auto gain = record(7, kClient);
    ASSERT_FALSE(gain.empty());
    EXPECT_EQ(trim(gain["VENDAANT"].text()), "S");
    EXPECT_EQ(trim(gain["VEN_PRAZO"].text()), "S");
    EXPECT_EQ(trim(gain["FOIDIFE"].text()), "S");
    EXPECT_NEAR(gain["PER_TRI"].number(), 40, 1e-6);
    EXPECT_CENTS(gain["VAL_ANTE"].number(), 300000);
    EXPECT_CENTS(gain["VAL_DIFE"].number(), 200000);
    EXPECT_GT(gain["GANHOAN"].number(), 0);
    EXPECT_CENTS(gain["REC_MES03"].number(), 50000);
    EXPECT_EQ(int(gain["DIA_REC03"].number()), 10);
    EXPECT_CENTS(gain["VAL_TRI03"].number(), 20000);  // 50,000.00 x 40 %
    EXPECT_CENTS(gain["IMP_DEV03"].number(), 3000);   // at 15 %
    EXPECT_CENTS(gain["VAL_RECOL"].number(), 50000);
    EXPECT_TRUE(gain["DATA_PAR"].date().empty());
    // Still deferred to 2021: 150,000.00.
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "Diferido 2020      150.000,00")) << snaps[0];
    EXPECT_CENTS(record(1, kClient).at("VALFUTUR").number(), 0);  // declared in the assets of 2019
}
