// The real program in a real terminal: tmux at 80 x 27.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "model/lcdpr_layout.h"
#include "tests/import/filing_records.h"
#include "tests/support/tmux.h"

namespace {

using tarvo::test::open_new_client;
using tarvo::test::save_and_end;
using tarvo::test::Tmux;

std::string run(const std::string& command) { return tarvo::test::shell_output(command); }

std::filesystem::path start_program(const Tmux& t, const std::string& stem) { return t.start_program(TARVO_PROGRAM, stem); }

}  // namespace

TEST(ProgramInTerminal, StartsOnAFreshInstallationAndEndsWithAltT) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = start_program(t, "tarvo_tmux_");
    ASSERT_TRUE(t.wait_for("Terminal 05") && t.wait_for("Segurança  Fim")) << t.screen();
    const std::string first = t.screen();
    EXPECT_EQ(first.rfind(" Declaração  Opções  Selecão  Impressão  Envia p/ IRPF  Cópia de Segurança  Fim", 0), 0u)
        << first;
    t.tmux("send-keys -t t M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
    EXPECT_EQ(t.tmux("display -p -t t '#{alternate_on}'"), "0\n");
    EXPECT_TRUE(std::filesystem::exists(folder / "CONFIG.DBF"));
    EXPECT_TRUE(std::filesystem::exists(folder / "DIRET05.DBF"));
    EXPECT_TRUE(std::filesystem::exists(folder / "BANCOS.DBF"));
    std::filesystem::remove_all(folder);
}

// A declaration opened in the real program: an income typed in the list of screen 1 shows
// in the summary of screen 7.
TEST(ProgramInTerminal, AnIncomeTypedInTheListChangesTheSummary) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = start_program(t, "tarvo_tmuxd_");
    ASSERT_NO_FATAL_FAILURE(open_new_client(t));
    // The summary before: no income.
    t.tmux("send-keys -t t F7");
    ASSERT_TRUE(t.wait_for("Declaração Simplificada")) << t.screen();
    EXPECT_EQ(t.screen().find("50.000,00"), std::string::npos) << t.screen();
    // Screen 1: an income of 50,000.00 with 2,000.00 withheld.
    t.tmux("send-keys -t t F1");
    ASSERT_TRUE(t.wait_for("Fonte pagadora")) << t.screen();
    t.tmux("send-keys -t t 'ACME LTDA' Enter 50000 Enter 0 Enter 2000 Enter");
    ASSERT_TRUE(t.wait_for("2.000,00")) << t.screen();
    // The summary after: the income, the tax due and the tax to pay.
    t.tmux("send-keys -t t F7");
    ASSERT_TRUE(t.wait_for("Declaração Simplificada")) << t.screen();
    ASSERT_TRUE(t.wait_for("50.000,00")) << t.screen();
    const std::string summary = t.screen();
    EXPECT_NE(summary.find("2.000,00"), std::string::npos) << summary;
    EXPECT_NE(summary.find("Imposto  a"), std::string::npos) << summary;
    // Leaving: the declaration saved, the program ended.
    ASSERT_NO_FATAL_FAILURE(save_and_end(t));
    std::filesystem::remove_all(folder);
}

// Screen 5 in the real program: an asset typed in the upper list shows its values and the
// totals under their columns.
TEST(ProgramInTerminal, AnAssetTypedOnScreen5ChangesItsTotals) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = start_program(t, "tarvo_tmuxb_");
    ASSERT_NO_FATAL_FAILURE(open_new_client(t));
    t.tmux("send-keys -t t F5");
    ASSERT_TRUE(t.wait_for("Discriminação, data aquisição ou venda")) << t.screen();
    EXPECT_EQ(t.screen().find("2.500,00"), std::string::npos) << t.screen();
    t.tmux("send-keys -t t 1 Enter 'CASA NA PRAIA' Enter 1000 Enter 2500 Enter");
    ASSERT_TRUE(t.wait_for("2.500,00")) << t.screen();
    // The value in its cell and the total under its column.
    const std::string typed = t.screen();
    const auto first = typed.find("2.500,00");
    EXPECT_NE(typed.find("2.500,00", first + 1), std::string::npos) << typed;
    EXPECT_NE(typed.find("CASA NA PRAIA"), std::string::npos) << typed;
    ASSERT_NO_FATAL_FAILURE(save_and_end(t));
    std::filesystem::remove_all(folder);
}

// The filing program's declaration of last year chosen in the import window of the real
// program and converted into a new client.
TEST(ProgramInTerminal, TheImportWindowConvertsLastYearsDeclaration) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = start_program(t, "tarvo_tmux_conv_");
    const std::filesystem::path source = folder / "receita";
    std::filesystem::create_directories(source);
    {
        using tarvo::import::test::FilingRecordOut;
        const std::string cpf = "12345678909", name = cpf + "-IRPF-A-2020-2019-ORIGI.DEC";
        std::ofstream out(source / name, std::ios::binary);
        out << tarvo::import::test::filing_file_text(
            name, {FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", "2020").set("ANO_BASE", "2019").set("NR_CPF", cpf),
                   FilingRecordOut("16", cpf).set("NM_NOME", "BELTRANO CONVERTIDO").set("SG_UF", "SP"),
                   FilingRecordOut("28", cpf).set("CD_DIV", "11").set("TX_DIV", "EMPRESTIMO").set("VR_ATUAL", "100000"),
                   FilingRecordOut("T9", cpf)});
    }
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-d");
    ASSERT_TRUE(t.wait_for("Importação")) << t.screen();
    t.tmux("send-keys -t t i i Enter");  // "Internet", then "Importação"
    ASSERT_TRUE(t.wait_for("Importacao de dados") && t.wait_for("Buscar de programas da Receita")) << t.screen();
    t.tmux("send-keys -t t Right");
    ASSERT_TRUE(t.wait_for("Receita 2020 ou 2021")) << t.screen();
    t.tmux("send-keys -t t Enter");  // the first entry
    ASSERT_TRUE(t.wait_for("Drive e a pasta Receita")) << t.screen();
    t.tmux("send-keys -t t C-y " + tarvo::test::shell_quote(source.string()) + " Enter Enter");
    ASSERT_TRUE(t.wait_for("Marque com S os contribuintes")) << t.screen();
    ASSERT_TRUE(t.wait_for("BELTRANO CONVERTIDO")) << t.screen();
    t.tmux("send-keys -t t S Enter");
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("Esc = termina")) << t.screen();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("1 importado(s), 0 não importado(s)")) << t.screen();
    t.tmux("send-keys -t t Enter");
    bool left = false;
    for (int i = 0; i < 5 && !left; ++i) {
        t.tmux("send-keys -t t Escape");
        left = t.wait_for("Declaração  Opções", 2);
    }
    ASSERT_TRUE(left) << t.screen();
    t.tmux("send-keys -t t M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
    // The client registered, with the debt carried over.
    EXPECT_EQ(run("grep -c 'BELTRANO CONVERTIDO' " + (folder / "IMP0921.DBF").string()), "1\n");
    EXPECT_EQ(run("grep -c 'EMPRESTIMO' " + (folder / "IMP0521.DBF").string()), "1\n");
    std::filesystem::remove_all(folder);
}

// The import window from the main menu of the real program: a rural cash book chosen in its
// source folder, marked in the list and read into a new client.
TEST(ProgramInTerminal, TheImportWindowReadsARuralBook) {
    if (run("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t;
    const std::filesystem::path folder = start_program(t, "tarvo_tmux_import_");
    const std::filesystem::path source = folder / "livros";
    std::filesystem::create_directories(source);
    {
        using tarvo::lcdpr::RecordOut;
        std::ofstream book(source / "LCDPR2021-11144477735.txt", std::ios::binary);
        for (const RecordOut& r :
             {RecordOut("0000").set("NOME_ESC", "LCDPR").set("COD_VER", "0013").set("CPF", "11144477735").set("NOME", "ANA RURAL")
                  .set("IND_SIT_INI_PER", "0").set("SIT_ESPECIAL", "0").set("DT_INI", "01012020").set("DT_FIN", "31122020"),
              RecordOut("0010").set("FORMA_APUR", "1"),
              RecordOut("0030").set("ENDERECO", "RUA A").set("UF", "SP").set("EMAIL", "ana@example.com"),
              RecordOut("0040").set("COD_IMOVEL", "001").set("PAIS", "BR").set("MOEDA", "BRL").set("NOME_IMOVEL", "SITIO")
                  .set("UF", "SP").set("CEP", "13000000").set("TIPO_EXPLORACAO", "1").set("PARTICIPACAO", "10000"),
              RecordOut("Q100").set("DATA", "10032020").set("COD_IMOVEL", "001").set("COD_CONTA", "000").set("TIPO_DOC", "1")
                  .set("HISTORICO", "VENDA").set("TIPO_LANC", "1").set("VL_ENTRADA", "1000").set("VL_SAIDA", "0"),
              RecordOut("9999").set("IDENT_NOM", "CONTADOR").set("QTD_LIN", "6")})
            book << r.line() << "\r\n";
    }
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    t.tmux("send-keys -t t M-d");
    ASSERT_TRUE(t.wait_for("Importação")) << t.screen();
    t.tmux("send-keys -t t i i Enter");  // "Internet", then "Importação"
    ASSERT_TRUE(t.wait_for("Importacao de dados") && t.wait_for("Buscar de programas da Receita")) << t.screen();
    t.tmux("send-keys -t t a a Enter");  // "Arquivos Auxiliares", then "Arquivo LCDPR"
    ASSERT_TRUE(t.wait_for("Drive e a pasta LCDPR")) << t.screen();
    t.tmux("send-keys -t t C-y " + tarvo::test::shell_quote(source.string()) + " Enter Enter");
    ASSERT_TRUE(t.wait_for("Marque com S os contribuintes")) << t.screen();
    ASSERT_TRUE(t.wait_for("ANA RURAL")) << t.screen();
    t.tmux("send-keys -t t S Enter");
    // One Esc leaves the list.
    t.tmux("send-keys -t t Escape");
    ASSERT_TRUE(t.wait_for("Crie um cadastro novo?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("1 importado(s), 0 não importado(s)")) << t.screen();
    t.tmux("send-keys -t t Enter");
    bool left = false;  // Esc leaves the window
    for (int i = 0; i < 5 && !left; ++i) {
        t.tmux("send-keys -t t Escape");
        left = t.wait_for("Declaração  Opções", 2);
    }
    ASSERT_TRUE(left) << t.screen();
    t.tmux("send-keys -t t M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.tmux("send-keys -t t s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
    const std::string registers = run("ls " + folder.string());
    EXPECT_NE(registers.find("IMP1621.DBF"), std::string::npos) << registers;
    std::filesystem::remove_all(folder);
}
