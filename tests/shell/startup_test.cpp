#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <map>

#include "core/text.h"
#include "shell/dispatcher.h"
#include "shell/environment.h"
#include "shell/layout_upgrade.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "shell/update_command.h"
#include "store/record_io.h"
#include "store/records.h"
#include "tests/shell/shell_fixture.h"
#include "tests/shell/stub_server.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

TEST_F(ShellTest, FirstStartCreatesTheTerminalsSettingsAndEndsWithAltT) {
    backend.script({keys::kAltT, "s"});
    EXPECT_EQ(MAIN(program), 0);
    EXPECT_EQ(program.NUSU, "07");
    EXPECT_TRUE(saw("Confirma saída do programa?"));

    store::Table t;
    ASSERT_TRUE(open(t, "CONFIG", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    store::ConfigRecord c;
    store::read_record(t, c);
    EXPECT_EQ(trim(c.ROTADOANO), folder.string());
    EXPECT_EQ(trim(c.ROTARECEI), default_filing_data_folder(2021));
    EXPECT_EQ(trim(c.ROTAJAVA), trim(c.ROTARECEI));
    EXPECT_EQ(c.NRO_LIN, 60);
    EXPECT_EQ(c.OPC_TRAN, 7);
    EXPECT_EQ(trim(c.OPCIRPF), "J");
    EXPECT_EQ(trim(c.NOMEAG), "USUARIO DO TERMINAL 07");  // written back at the end
    EXPECT_EQ(DTOC(c.ULTBACK), "10/03/2021");
    t.close();

    ASSERT_TRUE(open(t, "CORES", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(t.get("COR_ESCOL").number(), 79);
    EXPECT_EQ(trim(t.get("COR_1_CLI").text()), "GR+/B");
    t.close();

    ASSERT_TRUE(open(t, "LISTAIMP"));
    t.go_top();
    EXPECT_EQ(trim(t.get("NOMEIMP").text()), "NAO DOS");
    t.close();

    ASSERT_TRUE(open(t, "DIRET07"));
    t.go_top();
    EXPECT_EQ(trim(t.get("DIRETOR").text()), folder.string());
    EXPECT_EQ(t.get("SELEC").text(), "S");
    t.close();

    ASSERT_TRUE(open(t, "DEFINE"));
    t.go_top();
    EXPECT_EQ(DTOC(t.get("VCTO1").date()), "31/05/2021");  // moved from the creation default
    EXPECT_EQ(DTOC(t.get("VCTO8").date()), "30/12/2021");
    t.close();
    // The shipped reference tables were installed, the per-declaration tables created.
    EXPECT_TRUE(std::filesystem::exists(folder / "CODBENS.DBF"));
    EXPECT_TRUE(std::filesystem::exists(folder / "IMP0921.DBF"));
}

// A start that meets a file another program holds alone ends, saying why: the terminal's
// own file (a second copy on the same terminal), or the installation parameters (nothing
// may be computed with empty quota dates and rates).
TEST_F(ShellTest, AStartMeetingAFileHeldElsewhereEnds) {
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    const struct Case {
        const char* file;
        const char* error;
        bool parameters_unread;
    } cases[] = {{"DIRET07.DBF", "O programa TARVO2021 no terminal 07 está em uso", false},
                 {"DEFINE.DBF", "Arquivo de parâmetros sendo usado no momento", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        store::Table held;
        ASSERT_EQ(held.open((folder / c.file).string(), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        HeadlessBackend b2;
        Ui ui2(b2);
        ScreenOperator op2(ui2);
        Program second(&ui2, op2);
        b2.script({keys::kEnter, keys::kEnter, keys::kEnter});
        EXPECT_EQ(MAIN(second), 1);
        ASSERT_FALSE(b2.dialogs("error").empty());
        EXPECT_EQ(cp850_to_utf8(b2.dialogs("error").back().text), c.error);
        if (c.parameters_unread) {
            EXPECT_TRUE(second.ADATVENC.empty());  // the start ended before they were used
        }
        second.access.close_all();
    }
}

// The terminal's environment chooses whether a full field moves on by itself.
TEST_F(ShellTest, TheAutomaticAdvanceIsTheTerminalsChoice) {
    const std::vector<std::pair<const char*, bool>> cases = {{nullptr, false}, {"S", true}, {"s", true}, {"N", false}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "unset");
        if (value) setenv("TARVO_AVANCA", value, 1);
        else unsetenv("TARVO_AVANCA");
        ui.state.auto_advance = !expected;
        start_program();
        EXPECT_EQ(ui.state.auto_advance, expected);
        program.access.close_all();
    }
    unsetenv("TARVO_AVANCA");
}

TEST_F(ShellTest, QuotaDatesMoveOnceAndAnEditedDateStays) {
    program.access.settings.install_folder = folder.string();
    ASSERT_TRUE(read_parameters(program));
    EXPECT_EQ(DTOC(program.ADATVENC[0]), "31/05/2021");
    EXPECT_EQ(program.CVALDOLAR, "5.1961");  // the buying PTAX of 31/12/2020, not of 2019
    // The operator edits the first date; the next start leaves the series alone.
    program.define.VCTO1 = Date::from_dmy(15, 6, 2021);
    program.define.VCTO2 = Date::from_dmy(30, 4, 2021);
    ASSERT_TRUE(write_define(program, {"VCTO1", "VCTO2"}));
    Program again(&ui, op);
    again.access.settings.install_folder = folder.string();
    ASSERT_TRUE(read_parameters(again));
    EXPECT_EQ(DTOC(again.ADATVENC[0]), "15/06/2021");
    EXPECT_EQ(DTOC(again.ADATVENC[1]), "30/04/2021");
    again.access.close_all();
}

TEST_F(ShellTest, DollarRateOfTheYearBeforeGivesWayAndAnEditedRateStays) {
    program.access.settings.install_folder = folder.string();
    ASSERT_TRUE(read_parameters(program));
    const std::pair<double, const char*> cases[] = {
        {4.0301, "5.1961"},  // the default of an earlier installation: this year's rate
        {5.25, "5.2500"},    // a rate the operator typed stays
    };
    for (const auto& [stored, expected] : cases) {
        program.define.VAL_DOLAR = stored;
        ASSERT_TRUE(write_define(program, {"VAL_DOLAR"}));
        Program again(&ui, op);
        again.access.settings.install_folder = folder.string();
        ASSERT_TRUE(read_parameters(again));
        EXPECT_EQ(again.CVALDOLAR, expected) << stored;
        Program third(&ui, op);
        third.access.settings.install_folder = folder.string();
        ASSERT_TRUE(read_parameters(third));
        EXPECT_EQ(third.CVALDOLAR, expected) << stored << ": kept in the settings";
        again.access.close_all();
        third.access.close_all();
    }
}

TEST_F(ShellTest, NoBackupReminderFromJuly) {
    backend.fake_clock().set(Date::from_dmy(10, 7, 2021), 10 * 3600);
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    // An old last backup: still no question in July.
    program.config.ULTBACK = Date::from_dmy(1, 1, 2021);
    program.ended = false;
    backend.script({keys::kAltT, "s"});
    Program again(&ui, op);
    ASSERT_EQ(MAIN(again), 0);
    EXPECT_FALSE(saw("dias sem fazer o Backup completo"));
}

// While the program's own backup is not built, the reminder says so instead of asking a
// question whose "Sim" would do nothing, and comes back only after its interval.
TEST_F(ShellTest, BackupReminderAsksAndComesBackAfterItsInterval) {
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    program.config.ULTBACK = Date::from_dmy(1, 3, 2021);
    ASSERT_TRUE(write_config(program, {"ULTBACK"}));
    program.access.close_all();
    const auto reminders = [&] {
        int n = 0;
        for (const std::string& t : dialog_texts())
            if (t.find("dias sem fazer o Backup completo.") != std::string::npos) ++n;
        return n;
    };
    const auto start = [&](std::initializer_list<ScriptItem> keys) {
        Program again(&ui, op);
        backend.script(keys);
        EXPECT_EQ(MAIN(again), 0);
        EXPECT_EQ(backend.pending(), 0u);
    };
    const auto last_backup = [&] {
        store::Table t;
        EXPECT_TRUE(open(t, "CONFIG", "NRO_TERM"));
        EXPECT_TRUE(t.seek(Value(std::string("07"))));
        const std::string d = DTOC(t.get("ULTBACK").date());
        t.close();
        return d;
    };
    start({"n", keys::kAltT, "s"});  // 9 days: "Não" postpones it
    ASSERT_EQ(reminders(), 1);
    EXPECT_TRUE(saw("   9 dias sem fazer o Backup completo."));
    EXPECT_TRUE(saw("Sim - Faça o Backup agora."));
    EXPECT_EQ(last_backup(), "10/03/2021");

    start({keys::kAltT, "s"});  // the same day: no reminder
    backend.fake_clock().set(Date::from_dmy(14, 3, 2021), 10 * 3600);
    start({keys::kAltT, "s"});  // 4 days later: still none (every 5 days in March)
    EXPECT_EQ(reminders(), 1);
    backend.fake_clock().set(Date::from_dmy(15, 3, 2021), 10 * 3600);
    // "Sim": the note, then the copy of every folder, here given up at its disk: no date recorded.
    start({"s", keys::kEnter, keys::kEsc, keys::kAltT, "s"});
    EXPECT_EQ(reminders(), 2);
    EXPECT_TRUE(saw("   5 dias sem fazer o Backup completo."));
    EXPECT_TRUE(saw("Deve ser informada a seguir a pasta do PenDrive"));
    EXPECT_EQ(last_backup(), "10/03/2021");
}

TEST_F(ShellTest, DispatcherSettings) {
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    program.ended = false;
    ASSERT_TRUE(program.access.ABERTURA(50));

    MENUSELECT(program, 26, 2, 0);  // Gravar -> Manual
    EXPECT_EQ(program.define.TEMP_SAL, 0);
    store::Table t;
    ASSERT_TRUE(open(t, "DEFINE"));
    t.go_top();
    EXPECT_EQ(t.get("TEMP_SAL").number(), 0);
    t.close();

    // 54 with 49 lines: a full field is accepted as typed, Enter closes the message.
    backend.script({"49", keys::kEnter});
    MENUSELECT(program, 54, 0, 0);
    EXPECT_EQ(program.NROLINHAS, 60);
    EXPECT_TRUE(saw("Número esta fora dos limites. Assumido 60"));
    backend.script({"55"});
    MENUSELECT(program, 54, 0, 0);
    EXPECT_EQ(program.NROLINHAS, 55);
    EXPECT_EQ(backend.pending(), 0u);

    // Print selection: sheet kind 3 while printing the declaration stores 1.
    MENUSELECT(program, 42, 3, 0);
    EXPECT_EQ(program.print.QUEMOD, 1);
    ASSERT_TRUE(open(t, "CONFIG", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(t.get("quemod").number(), 1);
    t.close();

    // 65,2 while the mode is "only the chosen status" keeps that mode.
    program.config.OPTTRAN = 2;
    backend.script({keys::kEnter});
    MENUSELECT(program, 65, 2, 0);
    EXPECT_EQ(program.config.OPTTRAN, 2);

    // The agenda opens its menu bar's first title: Esc closes it, a second Esc the agenda.
    backend.script({keys::kEsc, keys::kEsc});
    MENUSELECT(program, 14, 0, 0);
    // A command number this version does not have stays disabled and says so.
    MENUSELECT(program, 24, 0, 0);
    EXPECT_NE(cp850_to_utf8(ui.chrome().status.empty() ? "" : ui.chrome().status[0].text).find("não disponível"),
              std::string::npos);
}

// Commands 72 and 75 ask for the folder where the external disk is mounted (the drive
// letter elsewhere): a folder that is not there is refused, Esc keeps the one given; a
// folder without its copy on the disk is named by the restore and passed over.
TEST_F(ShellTest, TheBackupOfEveryFolderAsksForTheExternalDisksFolder) {
    start_program();
    const std::string disk = folder.string() + "/pendrive";
    backend.script({disk, keys::kEnter, keys::kEnter});
    MENUSELECT(program, 72, 1, 0);
    EXPECT_TRUE(saw("A pasta " + disk + " não foi encontrada."));
    EXPECT_EQ(program.backup_disk, "");
    std::filesystem::create_directories(disk);
    backend.script({disk, keys::kEnter, keys::kEnter});
    MENUSELECT(program, 75, 1, 0);
    EXPECT_EQ(program.backup_disk, disk);
    EXPECT_TRUE(saw("Cópia dessa pasta cancelada"));
    backend.script({keys::kEsc});
    MENUSELECT(program, 72, 1, 0);
    EXPECT_EQ(program.backup_disk, disk);
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
}

// Commands 71 and 74 with choice 2 work on the filing program's transmitted declarations:
// the dialog proposes that folder and the last copy folder, and offers to create the latter;
// the files are copied and counted. Bringing back a copy of this program's data (74, choice
// 1) warns first, and No ends there.
TEST_F(ShellTest, TheFilingProgramsFilesAreCopiedAndBringingACopyBackWarnsFirst) {
    start_program();
    namespace fs = std::filesystem;
    const fs::path irpf = folder / "IRPF2021", sent = irpf / "transmitidas", copies = folder / "copias";
    fs::create_directories(irpf / "aplicacao" / "dados");
    fs::create_directories(sent);
    std::ofstream(sent / "11144477735-IRPF-A-2021-2020-ORIGI.DEC") << "d";
    std::ofstream(sent / "11144477735-IRPF-A-2021-2020-ORIGI.REC") << "r";
    std::ofstream(sent / "LEIAME.TXT") << "t";
    program.config.ROTAJAVA = (irpf / "aplicacao" / "dados").string();
    program.config.ROTABACK = copies.string();
    backend.script({keys::kEnter, keys::kEnter, "s", keys::kEnter});
    MENUSELECT(program, 71, 2, 0);
    EXPECT_TRUE(saw("Cria a nova pasta?"));
    EXPECT_TRUE(saw("Copiados   2 arquivos\n  1 declarações,   1 Recibos e   0 cópias"));
    EXPECT_TRUE(fs::exists(copies / "11144477735-IRPF-A-2021-2020-ORIGI.REC"));
    EXPECT_FALSE(fs::exists(copies / "LEIAME.TXT"));
    EXPECT_EQ(trim(program.config.ROTABACK), copies.string());
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    backend.script({"n"});
    MENUSELECT(program, 74, 1, 0);
    EXPECT_TRUE(saw("Atenção! Recuperar uma cópia significa copiar TODOS os CPF"));
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
}

// Command 22 offers to create a destination that does not exist; No shows the dialog again.
TEST_F(ShellTest, TheTransferOffersToCreateAMissingDestination) {
    start_program();
    const std::string novo = folder.string() + "/novo";
    backend.script({keys::kEnter, novo, keys::kEnter, "n", keys::kEsc});
    MENUSELECT(program, 22, 1, 0);
    EXPECT_TRUE(saw("Pasta nova para  TARVO2021?\nCria a nova pasta?"));
    EXPECT_FALSE(std::filesystem::exists(novo));
    EXPECT_EQ(backend.pending(), 0u) << backend.dump();
}

TEST_F(ShellTest, LayoutUpgradeKeepsTheDataAndRefusesLosingIt) {
    program.access.settings.data_folder = folder.string();
    // A client register written before HORAFIM existed.
    const store::TableDef* def = store::find_table(9);
    std::vector<store::FieldDef> old;
    for (const auto& f : def->fields)
        if (f.name != "HORAFIM") old.push_back(f);
    store::Table::create((folder / "IMP0921").string(), old);
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string("11144477735")));
        t.put("NOMECONTR", Value(std::string("ANA")));
        t.commit();
    }
    backend.script({keys::kEnter});
    EXPECT_TRUE(VER_ATUAZ(program, 9));
    EXPECT_TRUE(saw("Antes de usar o programa em qualquer"));
    backend.script({keys::kEnter});
    EXPECT_TRUE(CORRECAO(program, 0));
    EXPECT_TRUE(saw("IMP0921.DBF Atualizado"));
    EXPECT_FALSE(VER_ATUAZ(program, 9));
    store::Table t;
    ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    t.go_top();
    EXPECT_EQ(trim(t.get("NOMECONTR").text()), "ANA");
    EXPECT_GE(t.field_index("HORAFIM"), 0);
    EXPECT_EQ(program.NARQCORR, 1);
}

TEST_F(ShellTest, LayoutUpgradeThatWouldLoseDataIsRefused) {
    program.access.settings.data_folder = folder.string();
    // An old table 16 whose property name is wider than the current field.
    const store::TableDef* def = store::find_table(16);
    std::vector<store::FieldDef> old;
    for (auto f : def->fields) {
        if (f.name == "FLAG1") continue;
        if (f.name == "I2R_01") f.length = 90;
        old.push_back(f);
    }
    store::Table::create((folder / "IMP1621").string(), old);
    const std::string long_name(80, 'X');
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP1621.DBF").string(), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string("11144477735")));
        t.put("I2R_01", Value(long_name));
        t.commit();
    }
    backend.script({keys::kEnter});
    EXPECT_FALSE(CORRIGE(program, "16"));
    EXPECT_TRUE(saw("Não foi possível atualizar IMP1621.DBF"));
    store::Table t;
    ASSERT_EQ(t.open((folder / "IMP1621.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    EXPECT_LT(t.field_index("FLAG1"), 0);  // left as it was
    t.go_top();
    EXPECT_EQ(trim(t.get("I2R_01").text()), long_name);
}

namespace {

std::vector<std::pair<std::string, std::string>> months_from(int year, int month, int count,
                                                             const std::string& rate = "0.50") {
    std::vector<std::pair<std::string, std::string>> v;
    for (int i = 0; i < count; ++i) {
        v.push_back({std::to_string(year) + (month < 10 ? "0" : "") + std::to_string(month), rate});
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return v;
}

// The SELIC table as (month, rate) pairs.
std::vector<std::pair<std::string, double>> selic_rows(const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, double>> rows;
    store::Table t;
    if (t.open((folder / "UFIRM.DBF").string(), store::OpenMode::Shared) != store::OpenStatus::Ok) return rows;
    for (t.go_top(); !t.eof(); t.skip()) rows.push_back({t.get("ANOMES").text(), t.get("TJM").number()});
    return rows;
}

}  // namespace

TEST_F(ShellTest, UpdateCheckWritesOnlyAValidSelicTable) {
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    const auto before = selic_rows(folder);
    ASSERT_FALSE(before.empty());

    // Twelve entries from 2024-07: the first one's rate changed, six new months.
    auto entries = months_from(2024, 7, 12);
    StubServer good(update_page(entries));
    program.update_url = good.url();
    INTER(program, 0);
    const auto after = selic_rows(folder);
    EXPECT_EQ(after.size(), before.size() + 6);
    std::map<std::string, double> rates(after.begin(), after.end());
    EXPECT_DOUBLE_EQ(rates["202407"], 0.50);
    EXPECT_DOUBLE_EQ(rates["202506"], 0.50);
    EXPECT_DOUBLE_EQ(rates["202101"], 0.15);  // untouched

    // A reply without the marker, or with one bad entry, writes nothing.
    auto bad = months_from(2025, 7, 12, "0.77");
    bad[6].second = "x.77";
    for (const std::string& page : {std::string("nada de taxas aqui"), update_page(bad)}) {
        StubServer server(page);
        program.update_url = server.url();
        INTER(program, 0);
        EXPECT_EQ(selic_rows(folder), after);
    }

    // Nothing listening: the operator is told.
    {
        StubServer closed(update_page(entries));
        program.update_url = closed.url();
    }
    backend.script({keys::kEnter});
    INTER(program, 0);
    EXPECT_TRUE(saw("Erro no acesso a Internet. Tente depois!"));
}

TEST_F(ShellTest, NoNetworkAccessWhenTheCheckIsOff) {
    StubServer server(update_page(months_from(2024, 1, 12)));
    program.update_url = server.url();
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    EXPECT_EQ(server.connections(), 1);  // checked at start by default

    program.define.VER_ATUAL = "N";
    ASSERT_TRUE(write_define(program, {"VER_ATUAL"}));
    Program again(&ui, op);
    again.update_url = server.url();
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(again), 0);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(ShellTest, ReminderShownOnceWhenItsTimeHasCome) {
    backend.script({keys::kAltT, "s"});
    ASSERT_EQ(MAIN(program), 0);
    ASSERT_TRUE(program.access.ABERTURA(72));
    store::Table& agenda = program.access.area(72);
    ASSERT_TRUE(program.access.ADD_REC(agenda));
    agenda.put("NOMEAG", Value(std::string("USUARIO DO TERMINAL 07")));
    agenda.put("HORAG", Value(std::string("1005")));
    agenda.put("ANOTAG", Value(std::string("Reuniao com o cliente")));
    agenda.put("DATAG", Value(Date::from_dmy(10, 3, 2021)));
    agenda.put("AVISAG", Value(true));
    agenda.unlock();
    program.access.close_all();

    // The reminder of 10:05 is shown once: after the first key from 10:05 on, or, when
    // nothing is typed, at the first tick of quiet from 10:05 on, in the main menu
    // as in a form waiting for a key; the box takes the next key and the form the rest.
    struct Case {
        const char* what;
        std::vector<ScriptItem> script;
        const char* shown;
        int NROLINHAS = 60;
    };
    std::vector<ScriptItem> typing;  // a key every 4 s from 10:00 to 10:05:20; the one of 10:05:04 closes the box
    for (int k = 1; k <= 80; ++k) typing.insert(typing.end(), {Wait{4000}, k == 76 ? keys::kEnter : keys::kDown});
    typing.insert(typing.end(), {keys::kAltT, "s"});
    const std::vector<Case> cases = {
        {"typing all along", typing, "10:05"},
        {"sitting in the main menu", {Wait{6 * 60 * 1000}, keys::kEnter, keys::kDown, keys::kAltT, "s"}, "10:05"},
        {"in a form waiting", {Wait{3000}, "5", Wait{6 * 60 * 1000}, keys::kEnter, "2"}, "10:05", 52},  // 2 digits fill the field
    };
    for (const Case& c : cases) {
        backend.fake_clock().set(Date::from_dmy(10, 3, 2021), 10 * 3600);
        const std::size_t before = backend.dialogs("error").size();
        Program again(&ui, op);
        backend.script(c.script);
        if (c.NROLINHAS == 60) {
            ASSERT_EQ(MAIN(again), 0) << c.what;
        } else {
            ASSERT_TRUE(tarvo::start_program(again)) << c.what;
            MENUSELECT(again, 54, 0, 0);
            EXPECT_EQ(again.NROLINHAS, c.NROLINHAS) << c.what;
        }
        int shown = 0;
        const auto errors = backend.dialogs("error");
        for (std::size_t i = before; i < errors.size(); ++i)
            shown += cp850_to_utf8(errors[i].text) == std::string("ATENÇÃO - ") + c.shown + " Reuniao com o cliente";
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_EQ(backend.pending(), 0u) << c.what;
        again.access.close_all();
    }
}
