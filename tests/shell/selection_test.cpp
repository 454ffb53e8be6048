#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/numbers.h"
#include "core/text.h"
#include "reports/print_service.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "shell/folder_switch.h"
#include "shell/settings_io.h"
#include "shell/startup.h"
#include "store/record_io.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class SelectionTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
    }
    // The client register of a folder: CPF -> (name, NUSUAT).
    std::map<std::string, std::pair<std::string, std::string>> clients(const std::filesystem::path& dir) {
        std::map<std::string, std::pair<std::string, std::string>> out;
        store::Table t;
        if (t.open((dir / "IMP0921.DBF").string(), store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
        for (t.go_top(); !t.eof(); t.skip())
            out[t.get("CPF").text()] = {trim(t.get("NOMECONTR").text()), trim(t.get("NUSUAT").text())};
        return out;
    }
};

}  // namespace

TEST_F(SelectionTest, NewClientIsCreatedAndSavedWhenLeaving) {
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(saw("Esse Contribuinte não está cadastrado\nem nenhuma das Pastas indicadas. Inclui?"));
    EXPECT_TRUE(saw("Termina a Declaração?"));
    const auto c = clients(folder);
    ASSERT_EQ(c.count("11144477735"), 1u);
    EXPECT_EQ(c.at("11144477735").second, "");  // closed: no terminal holds it
    EXPECT_EQ(trim(program.CPF), "11144477735");
    EXPECT_EQ(backend.pending(), 0u);
}

TEST_F(SelectionTest, ClientOfAnotherFolderOpensThereAndThatFolderBecomesCurrent) {
    // A second folder in the list with a client of its own.
    const std::filesystem::path other = folder / "o";
    std::filesystem::create_directories(other);
    ASSERT_TRUE(TROCASIM(program, 1, other.string()));
    backend.script({"52998224725", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    ASSERT_TRUE(TROCASIM(program, 1, folder.string()));
    ASSERT_EQ(clients(other).count("52998224725"), 1u);

    // From the first folder, the CPF is found in the other one, which becomes current.
    backend.script({"52998224725", keys::kEnter, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_EQ(program.access.settings.data_folder, other.string());
    EXPECT_EQ(trim(program.config.ROTADOANO), other.string());
    EXPECT_EQ(dialog_texts("yesno").size(), 2u);  // "Inclui?" only for the first run
    EXPECT_EQ(clients(folder).count("52998224725"), 0u);  // not created here
}

TEST_F(SelectionTest, InterruptedDeclarationIsOfferedBackOnThisTerminalAndWarnedOnAnother) {
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    // As a crash would leave it: the register says terminal 07 has it, the copies remain.
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        t.go_top();
        ASSERT_TRUE(t.lock_record());
        t.put("NUSUAT", Value(std::string("07")));
        t.unlock();
    }
    backend.script({"11144477735", keys::kEnter, "n", keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(saw("A declaração desse contribuinte não terminou corretamente."));

    // Terminal 03 is warned about terminal 07.
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        t.go_top();
        ASSERT_TRUE(t.lock_record());
        t.put("NUSUAT", Value(std::string("07")));
        t.unlock();
    }
    program.NUSU = "03";
    program.access.settings.terminal = "03";
    backend.script({"11144477735", keys::kEnter, "n", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(saw("A declaração desse contribuinte está ou ficou aberta no terminal 07"));
    EXPECT_TRUE(saw("salvar por\núltimo que\nprevalecera."));  // the box wraps the long line
}

TEST_F(SelectionTest, ClosingGoesToTheMainMenuWhenConfigured) {
    program.config.OPCFIM = 1;
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s"});
    run_client_selection(program, 11);
    EXPECT_EQ(backend.pending(), 0u);  // no second CPF entry was waited for
    EXPECT_EQ(clients(folder).count("11144477735"), 1u);
}

namespace {

// The machine's printers, as a test wants them.
class OnePrinter : public reports::PrintService {
public:
    std::vector<std::string> printers() override { return {"LASER"}; }
    std::string default_printer() override { return "LASER"; }
    int submit(const std::string&, const std::string&, const std::string&, bool, int, std::string* error) override {
        if (error) *error = "not expected";
        return 0;
    }
};

}  // namespace

TEST_F(SelectionTest, PrintCommandsFromTheMainMenu) {
    OnePrinter printers;
    reports::set_print_service(&printers);
    // Nothing printed yet: 52 has nothing to print again.
    backend.script({keys::kEnter});
    MENUSELECT(program, 52, 0, 0);
    EXPECT_TRUE(saw("Gere antes o arquivo a ser impresso!"));

    // 45: the printer list (the machine's printers, then the two reserved outputs) starts on
    // the current output; the choice is kept in the terminal's record.
    backend.script({keys::kDown, keys::kEnter});
    MENUSELECT(program, 45, 1, 0);
    EXPECT_EQ(program.NOMEIMP, "Sem Impressora");
    store::Table t;
    ASSERT_TRUE(open(t, "LISTAIMP", "NRO_TERM"));
    ASSERT_TRUE(t.seek(Value(std::string("07"))));
    EXPECT_EQ(trim(t.get("NOMEIMP").text()), "Sem Impressora");
    t.close();

    // 51: page 1 of every client's declaration, shown in the viewer (Esc leaves it).
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    program.print.QUEIMP = 1;
    program.print.QUEPAG = 5;
    program.print.QUECON = 3;
    program.print.MOSIMP = program.print.MOSTEL = program.print.MOSCPF = "N";
    // In CPF order; no key while printing (an Esc then would ask to abandon); leave the viewer.
    backend.script({keys::kEnter, Wait{1000}, keys::kEsc});
    MENUSELECT(program, 51, 0, 0);
    EXPECT_EQ(backend.pending(), 0u);
    const std::string printed = (std::filesystem::path(program.access.settings.work_folder) / "NAO-DOS.TXT").string();
    std::ifstream in(printed, std::ios::binary);
    ASSERT_TRUE(in.good()) << printed;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("IDENTIFICACAO DO CONTRIBUINTE"), std::string::npos);
    EXPECT_NE(bytes.find("111.444.777-35"), std::string::npos);

    // 52 shows the same file again.
    backend.script({keys::kEsc});
    MENUSELECT(program, 52, 0, 0);
    EXPECT_EQ(backend.pending(), 0u);
    reports::set_print_service(nullptr);
}

// The print run of one client offers the client just closed on this terminal, with its
// name, and Enter prints that client; never the CPF another session left in the terminal's
// settings (nothing is offered before a client was closed).
TEST_F(SelectionTest, PrintingOneClientOffersTheClientJustClosedWithItsName) {
    constexpr int kSnap = keys::ctrl_function_key(12);
    std::vector<std::string> snaps;
    const int hook = ui.input.add_after_key_hook([&](int key) {
        if (key == kSnap) snaps.push_back(backend.dump());
    });
    program.print.QUEIMP = 1;
    program.print.QUEPAG = 5;
    program.print.QUECON = 1;
    program.print.MOSIMP = program.print.MOSTEL = program.print.MOSCPF = "N";
    program.NOMEIMP = "Sem Impressora";
    // Someone else's last client, kept in the terminal's settings.
    program.config.ult_cpf = "52998224725";
    const std::string printed = (std::filesystem::path(program.access.settings.work_folder) / "NAO-DOS.TXT").string();

    // Before any client was closed: nothing offered.
    backend.script({kSnap, keys::kEsc});
    MENUSELECT(program, 51, 0, 0);
    EXPECT_EQ(backend.pending(), 0u);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].find("529.982.247-25"), std::string::npos) << snaps[0];

    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    {
        ASSERT_TRUE(program.access.ABERTURA(9));
        store::Table& t = program.access.area(9);
        t.set_order(1);
        ASSERT_TRUE(t.seek(Value(std::string("11144477735"))));
        ASSERT_TRUE(program.access.REC_LOCK(t, 5));
        t.put("NOMECONTR", Value(std::string("MARIA DA SILVA")));
        t.unlock();
        program.access.close(9);
    }
    // Enter prints the client offered; after it the same client is offered again.
    backend.script({kSnap, keys::kEnter, Wait{1000}, keys::kEsc, kSnap, keys::kEsc});
    MENUSELECT(program, 51, 0, 0);
    EXPECT_EQ(backend.pending(), 0u);
    ASSERT_EQ(snaps.size(), 3u);
    for (std::size_t n : {1u, 2u}) {
        EXPECT_NE(snaps[n].find("111.444.777-35"), std::string::npos) << snaps[n];
        EXPECT_NE(snaps[n].find("MARIA DA SILVA"), std::string::npos) << snaps[n];
    }
    std::ifstream in(printed, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("111.444.777-35"), std::string::npos);
    EXPECT_EQ(bytes.find("529.982.247-25"), std::string::npos);
    ui.input.remove_after_key_hook(hook);
}

TEST_F(SelectionTest, CheckFromTheMainMenuShowsTheClientsFindings) {
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);  // a new client with nothing filled in
    backend.script({"11144477735", keys::kEnter});
    std::string screen;
    try {
        MENUSELECT(program, 13, 0, 0);
    } catch (const ScriptExhausted& e) {
        screen = e.what();  // the screen while the findings dialog waits
    }
    EXPECT_NE(screen.find("Pendências do CPf 111.444.777-35"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Falta endereco, CEP, municipio ou UF na identificacao"), std::string::npos) << screen;
}

TEST_F(SelectionTest, CheckFromTheMainMenuRewritesTheFolderListOfFindings) {
    backend.script({"11144477735", keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    for (int run = 0; run < 2; ++run) {
        backend.script({"11144477735", keys::kEnter, keys::kEsc});
        MENUSELECT(program, 13, 0, 0);
        EXPECT_EQ(backend.pending(), 0u);
    }
    store::Table t;
    ASSERT_EQ(t.open((folder / "IMP1121.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    int address = 0, rows = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
        ++rows;
        EXPECT_EQ(t.get("CPF").text(), "11144477735");
        address += int(t.get("CODERR").number()) == 21;
    }
    EXPECT_EQ(address, 1);  // the second run replaced the first one's findings
    EXPECT_GT(rows, 1);
    EXPECT_EQ(clients(folder).at("11144477735").second, "");  // the check does not hold the client
}

TEST_F(SelectionTest, CorrectedTaxAndRefundBearInterestFromTheFilingDeadline) {
    // A balance to pay in one quota and a refund, seen on 15/07/2021: late since the
    // deadline of 31/05/2021, so the interest is June's SELIC (0.31 % as shipped) plus 1 %
    // for the month of payment.
    ASSERT_TRUE(program.access.ABERTURA(9));
    store::Table& reg = program.access.area(9);
    for (const auto& [cpf, balance] : {std::pair<const char*, double>{"11144477735", 1000.0}, {"52998224725", -500.0}}) {
        ASSERT_TRUE(reg.append_blank());
        reg.put("CPF", Value(std::string(cpf)));
        reg.put("NOMECONTR", Value(std::string("CLIENTE ") + cpf));
        reg.put("IMPPGRE", Value(balance));
        reg.put("QTD_QUOTA", Value(1.0));
        reg.unlock();
    }
    program.access.close(9);
    backend.fake_clock().set(Date::from_dmy(15, 7, 2021), 10 * 3600);
    backend.script({keys::kF5, keys::kEsc, keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_EQ(backend.pending(), 0u);
    store::Table t;
    ASSERT_TRUE(open(t, "IMPCORRIG"));
    std::map<std::string, double> corrected;
    for (t.go_top(); !t.eof(); t.skip()) corrected[trim(t.get("CPF").text())] = t.get("CORRIGI").number();
    ASSERT_EQ(corrected.size(), 2u);
    EXPECT_EQ(to_cents(corrected["11144477735"]), 101310);
    EXPECT_EQ(to_cents(corrected["52998224725"]), 50655);
}
