// The DARF of the first quota printed from the real program, in a real terminal: shown in
// the viewer, then sent to a private print queue as a PDF.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/private_cups.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::Tmux;

// The PDF files under `folder`.
std::vector<fs::path> pdfs_under(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == ".pdf") out.push_back(e.path());
    return out;
}

// From the main menu: the print run of one client, the DARF of quota 1 paid on 30/04/2021.
void print_first_quota(const Tmux& t) {
    t.keys("M-e");
    t.keys("Left");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    // Its key line replaces the longer one of the declaration's selection whole.
    EXPECT_EQ(t.screen().find("RUXF6"), std::string::npos) << t.screen();
    t.keys("11144477735 Enter");
    ASSERT_TRUE(t.wait_for("Impressão de Darfes")) << t.screen();
    t.keys("Enter");  // 0211 - Imposto de renda
    ASSERT_TRUE(t.wait_for("Só uma Quota")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Quota:")) << t.screen();
    t.keys("Enter");  // quota 1
    ASSERT_TRUE(t.wait_for("Data do pagamento")) << t.screen();
    t.keys("30042021");
    ASSERT_TRUE(t.wait_for("Confirma")) << t.screen();
    t.keys("s");
}

// Selecão > Qual Impressora: the printer `moves` rows below the current one.
void choose_printer(const Tmux& t, const std::string& moves) {
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("Qual Impressora")) << t.screen();
    t.keys("5");
    t.keys("Enter");
    if (t.wait_for("Não há impressora Instalada", 1)) t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Seleção da impressora")) << t.screen();
    if (!moves.empty()) t.keys(moves);
    t.keys("Enter");
}

}  // namespace

TEST(ProgramInTerminal, TheFirstQuotasDarfGoesToThePrinterAsPdfAndToTheViewer) {
    if (tarvo::test::shell_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (tarvo::test::shell_output("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
    tarvo::test::PrivateCups cups;
    std::string why;
    if (!cups.start(why)) GTEST_SKIP() << why;
    tarvo::test::Capture printer;
    ASSERT_GT(printer.port(), 0);
    ASSERT_TRUE(cups.add_raw_queue("LASER", printer.port()));

    Tmux t("tarvo-darf");
    const fs::path folder =
        t.start_program(TARVO_PROGRAM, "tarvo_tmux_darf_", "CUPS_SERVER=" + tarvo::test::shell_quote(cups.socket_path));

    // A new client with 90,000.00 of income and 2,000.00 withheld: 7,710.23 to pay in 8 quotas.
    ASSERT_NO_FATAL_FAILURE(tarvo::test::open_new_client(t));
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("Fonte pagadora")) << t.screen();
    t.keys("'ACME LTDA' Enter 90000 Enter 0 Enter 2000 Enter");
    ASSERT_TRUE(t.wait_for("2.000,00")) << t.screen();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("963,77")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Escolha no menu")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Termina a Declaração?")) << t.screen();
    t.keys("s");
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();

    // Selecão > O que imprimir > Darfes; the printer LASER (the list opens on "NAO DOS").
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("O que imprimir")) << t.screen();
    t.keys("1");
    ASSERT_TRUE(t.wait_for("Darfes")) << t.screen();
    t.keys("Down Down Down Down Enter");
    choose_printer(t, "Up");

    // The DARF reaches the queue as a PDF, kept in the installation.
    print_first_quota(t);
    // The settings show the printers and the text before printing: the printer is
    // confirmed, the slip is shown in the viewer, and Esc there sends it.
    ASSERT_TRUE(t.wait_for("Seleção da impressora")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Valor Total")) << t.screen();
    const std::string shown = t.screen();
    EXPECT_NE(shown.find("0211"), std::string::npos) << shown;
    EXPECT_NE(shown.find("31/05/2021"), std::string::npos) << shown;
    // The first quota's DARF pays the 0,07 left by cutting 7.710,23 into eight quotas of 963,77.
    EXPECT_NE(shown.find("963,84"), std::string::npos) << shown;
    t.keys("Escape");

    // The DARF reaches the queue as a PDF, kept in the installation.
    std::string job;
    ASSERT_TRUE(printer.receive(job, std::chrono::seconds(60))) << t.screen();
    EXPECT_EQ(job.substr(0, 5), "%PDF-");
    const std::vector<fs::path> pdfs = pdfs_under(folder);
    ASSERT_EQ(pdfs.size(), 1u) << t.screen();
    const std::string text = tarvo::test::shell_output("pdftotext -layout " + tarvo::test::shell_quote(pdfs[0].string()) + " -");
    EXPECT_NE(text.find("0211"), std::string::npos) << text;
    EXPECT_NE(text.find("31/05/2021"), std::string::npos) << text;
    EXPECT_NE(text.find("963,84"), std::string::npos) << text;
    EXPECT_NE(text.find("Pagto. da quota 1 de 8"), std::string::npos) << text;
    ASSERT_TRUE(t.wait_for("Outro tipo de DARF?")) << t.screen();
    t.keys("n");
    // The run asks for the next client; Alt+T there ends the program at once.
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    t.keys("M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.keys("s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
    fs::remove_all(folder);
}
