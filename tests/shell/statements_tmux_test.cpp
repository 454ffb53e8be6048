// The income statements in the import window of the real program (tmux at 80 x 27): a
// FOLHA.TXT read into the statement table and transferred into a new client; last year's
// clients converted.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "store/catalogue.h"
#include "store/table.h"
#include "tests/support/tmux.h"

namespace {

using tarvo::test::Tmux;

std::string run(const std::string& command) { return tarvo::test::shell_output(command); }

// Esc until the main menu shows again, then Alt+T ends the program.
void leave(const Tmux& t) {
    bool left = false;
    for (int i = 0; i < 6 && !left; ++i) {
        t.tmux("send-keys -t t Escape");
        left = t.wait_for("Declaração  Opções", 2);
    }
    ASSERT_TRUE(left) << t.screen();
    t.tmux("send-keys -t t M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
}

}  // namespace

TEST(StatementsInTerminal, AStatementsFileImportedAndTransferredIntoANewClient) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = t.start_program(TARVO_PROGRAM, "tarvo_tmux_folha_");
    const std::filesystem::path source = folder / "folha";
    std::filesystem::create_directories(source);
    // One statement: the taxpayer, the payer, the income, the rest empty (29 fields).
    std::ofstream(source / "FOLHA.TXT", std::ios::binary)
        << "\"11144477735\",\"ANA FOLHA\",\"EMPRESA SA\",\"11222333000181\",1000.00" << std::string(24, ',') << "\r\n";
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-d");
    ASSERT_TRUE(t.wait_for("Importação")) << t.screen();
    t.tmux("send-keys -t t i i Enter");  // "Internet", then "Importação"
    ASSERT_TRUE(t.wait_for("Importacao de dados") && t.wait_for("Buscar de programas da Receita")) << t.screen();
    t.tmux("send-keys -t t c Enter");  // "Comprovante"
    ASSERT_TRUE(t.wait_for("Importar dados")) << t.screen();
    t.tmux("send-keys -t t i");  // the only entry of that letter: run at once
    ASSERT_TRUE(t.wait_for("Drive e pasta do Arquivo FOLHA.TXT")) << t.screen();
    t.tmux("send-keys -t t C-y " + tarvo::test::shell_quote(source.string()));
    ASSERT_TRUE(t.wait_for(source.string())) << t.screen();
    t.tmux("send-keys -t t Enter");
    ASSERT_TRUE(t.wait_for("Importado    1 contribuinte")) << t.screen();
    t.tmux("send-keys -t t Enter");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.tmux("send-keys -t t M-b");  // the menu bar again, on "Buscar de programas da Zorva"
    ASSERT_TRUE(t.wait_for("Comprovante")) << t.screen();
    t.tmux("send-keys -t t c Enter");
    ASSERT_TRUE(t.wait_for("Transferir dados")) << t.screen();
    t.tmux("send-keys -t t t");
    ASSERT_TRUE(t.wait_for("Encontrando um CPF igual")) << t.screen();
    t.tmux("send-keys -t t Enter");  // "Sim - Salte o CPF"
    ASSERT_TRUE(t.wait_for("inclui Todos")) << t.screen();
    t.tmux("send-keys -t t Enter");  // "Inclui"
    ASSERT_TRUE(t.wait_for("Lancou........   1")) << t.screen();
    EXPECT_NE(t.screen().find("Novos.........   1"), std::string::npos) << t.screen();
    t.tmux("send-keys -t t Enter");
    ASSERT_NO_FATAL_FAILURE(leave(t));
    std::filesystem::remove_all(folder);
}

// One statement typed on the statement form of the import window and stored in the table.
TEST(StatementsInTerminal, AStatementTypedOnItsForm) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = t.start_program(TARVO_PROGRAM, "tarvo_tmux_pegacom_");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-d");
    ASSERT_TRUE(t.wait_for("Importação")) << t.screen();
    t.tmux("send-keys -t t i i Enter");
    ASSERT_TRUE(t.wait_for("Importacao de dados") && t.wait_for("Buscar de programas da Receita")) << t.screen();
    t.tmux("send-keys -t t c Enter");  // "Comprovante"
    ASSERT_TRUE(t.wait_for("Editar individual")) << t.screen();
    t.tmux("send-keys -t t e");
    ASSERT_TRUE(t.wait_for("(6) RENDIMENTOS RECEBIDO ACULADAMENTE")) << t.screen();
    t.tmux("send-keys -t t 11144477735 Enter 11222333000181 Enter EMPRESA Enter ANA Enter 1000 Enter PageDown");
    ASSERT_TRUE(t.wait_for("Confirma os dados?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("Cpf do contribuinte")) << t.screen();  // the form cleared for the next CPF
    t.tmux("send-keys -t t Enter");  // an empty CPF ends it
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_NO_FATAL_FAILURE(leave(t));
    EXPECT_EQ(run("grep -c '11.222.333/0001-81' " + (folder / "FOLHAPG.DBF").string()), "1\n");
    std::filesystem::remove_all(folder);
}

// Last year's clients of this system converted through the import window: the folder window,
// the clients marked in the list, the two questions and the counts.
TEST(StatementsInTerminal, LastYearsClientsConvertedThroughTheImportWindow) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = t.start_program(TARVO_PROGRAM, "tarvo_tmux_tarvo20_");
    const std::filesystem::path prior = folder / "ano2020";
    std::filesystem::create_directories(prior);
    for (int n : {1, 2, 3, 4, 5, 9}) {
        const std::string path = (prior / ("IMP0" + std::to_string(n) + "20")).string();
        (void)tarvo::store::Table::create(path, tarvo::store::find_table(n)->fields);
        if (n != 9 && n != 4) continue;
        tarvo::store::Table table;
        ASSERT_EQ(table.open(tarvo::store::Table::table_path(path), tarvo::store::OpenMode::Exclusive), tarvo::store::OpenStatus::Ok);
        ASSERT_TRUE(table.append_blank());
        table.put("CPF", tarvo::Value(std::string("11144477735")));
        if (n == 9) table.put("NOMECONTR", tarvo::Value("ANA DO ANO PASSADO"));
        if (n == 4) {
            table.put("I7_1", tarvo::Value(1));
            table.put("I7_5", tarvo::Value(61));
            table.put("I7_4", tarvo::Value(2000.0));
        }
        table.commit();
        table.close();
    }
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-d");
    ASSERT_TRUE(t.wait_for("Importação")) << t.screen();
    t.tmux("send-keys -t t i i Enter");
    ASSERT_TRUE(t.wait_for("Importacao de dados") && t.wait_for("Buscar de programas da Receita")) << t.screen();
    t.tmux("send-keys -t t Enter");  // "TARVO2020", the first entry
    ASSERT_TRUE(t.wait_for("Drive e a pasta TARVO2020")) << t.screen();
    // Last year's installation proposed has no folder list of this terminal: a notice.
    if (t.wait_for("Não encontrado o arquivo com as pastas", 2)) t.tmux("send-keys -t t Enter");
    ASSERT_TRUE(t.wait_for("Local onde instalou o TARVO2020")) << t.screen();
    // The source, the destination as proposed, and the installation: the program's own
    // folder, whose folder list of this terminal F1 would show.
    t.tmux("send-keys -t t C-y " + tarvo::test::shell_quote(prior.string()) + " Enter Enter C-y " +
           tarvo::test::shell_quote(folder.string()) + " Enter");
    if (t.wait_for("Não encontrado o arquivo com as pastas", 2)) t.tmux("send-keys -t t Enter");
    ASSERT_TRUE(t.wait_for("Marque com S os contribuintes")) << t.screen();
    ASSERT_TRUE(t.wait_for("ANA DO ANO PASSADO")) << t.screen();
    t.tmux("send-keys -t t S Enter");
    t.tmux("send-keys -t t Escape");  // one Esc ends the choice
    ASSERT_TRUE(t.wait_for("caso encontre um bem vendido")) << t.screen();
    t.tmux("send-keys -t t Enter");
    ASSERT_TRUE(t.wait_for("caso encontre lancamentos na P. Fisica")) << t.screen();
    t.tmux("send-keys -t t Enter");
    ASSERT_TRUE(t.wait_for("1 convertido(s), 0 já existente(s)")) << t.screen();
    t.tmux("send-keys -t t Enter");
    ASSERT_NO_FATAL_FAILURE(leave(t));
    std::filesystem::remove_all(folder);
}
