#include <gtest/gtest.h>

#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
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
        backend.script({keys::kAltT, "s"});
        ASSERT_EQ(MAIN(program), 0);
        program.ended = false;
        program.access.ABERTURA(50);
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
    backend.script({"11144477735", "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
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
    backend.script({"52998224725", "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    ASSERT_TRUE(TROCASIM(program, 1, folder.string()));
    ASSERT_EQ(clients(other).count("52998224725"), 1u);

    // From the first folder, the CPF is found in the other one, which becomes current.
    backend.script({"52998224725", keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_EQ(program.access.settings.data_folder, other.string());
    EXPECT_EQ(trim(program.config.ROTADOANO), other.string());
    EXPECT_EQ(dialog_texts("yesno").size(), 2u);  // "Inclui?" only for the first run
    EXPECT_EQ(clients(folder).count("52998224725"), 0u);  // not created here
}

TEST_F(SelectionTest, InterruptedDeclarationIsOfferedBackOnThisTerminalAndWarnedOnAnother) {
    backend.script({"11144477735", "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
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
    backend.script({"11144477735", "n", keys::kEsc, "s", keys::kEsc});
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
    backend.script({"11144477735", "n", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(saw("A declaração desse contribuinte está ou ficou aberta no terminal 07"));
}

TEST_F(SelectionTest, ClosingGoesToTheMainMenuWhenConfigured) {
    program.config.OPCFIM = 1;
    backend.script({"11144477735", "s", keys::kEsc, keys::kEsc, "s"});
    run_client_selection(program, 11);
    EXPECT_EQ(backend.pending(), 0u);  // no second CPF entry was waited for
    EXPECT_EQ(clients(folder).count("11144477735"), 1u);
}

TEST_F(SelectionTest, CheckFromTheMainMenuShowsTheClientsFindings) {
    backend.script({"11144477735", "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);  // a new client with nothing filled in
    backend.script({"11144477735"});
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
    backend.script({"11144477735", "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    for (int run = 0; run < 2; ++run) {
        backend.script({"11144477735", keys::kEsc});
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
