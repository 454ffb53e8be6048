// A letter typed in the letters editor of the real program (tmux at 80 x 27), with two merge
// fields inserted from their list, saved, then printed for every client of the register
// through the print run: the print file holds each client's letter with the client's name
// and address.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/table_records.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using tarvo::Value;
using tarvo::test::Tmux;

fs::path find_under(const fs::path& folder, const std::string& upper_name) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (e.is_regular_file() && n == upper_name) return e.path();
    }
    return {};
}

void end_program(const Tmux& t) {
    t.keys("M-t");
    ASSERT_TRUE(t.wait_for("Confirma saída do programa?")) << t.screen();
    t.keys("s");
    ASSERT_TRUE(t.wait_for("PROGRAM-EXIT=0")) << t.screen();
}

// The program started again in the installation `folder` (kept as it is).
void restart(const Tmux& t, const fs::path& folder) {
    t.tmux("kill-session -t t");
    const std::string q = tarvo::test::shell_quote(folder.string());
    const std::string script = "cd " + q + " && DIR2021=" + q + " TERMINAL=05 " + tarvo::test::shell_quote(TARVO_PROGRAM) +
                               "; echo PROGRAM-EXIT=$?; exec sleep 600";
    t.tmux("new-session -d -s t -x 80 -y 27 " + tarvo::test::shell_quote("sh -c " + tarvo::test::shell_quote(script)));
}

// Edição > Insere campos: the field numbered `number` (the list starts at "00").
void insert_field(const Tmux& t, int number) {
    t.keys("M-e");
    ASSERT_TRUE(t.wait_for("Insere campos")) << t.screen();
    t.keys("i");
    ASSERT_TRUE(t.wait_for("01 - ")) << t.screen();
    for (int i = 0; i < number; ++i) t.keys("Down");
    t.keys("Enter");
}

}  // namespace

TEST(LettersInTerminal, ALetterTypedMergedForTwoClientsAndPrinted) {
    if (tarvo::test::shell_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    Tmux t("tarvo-letters");
    const fs::path folder = t.start_program(TARVO_PROGRAM, "tarvo_tmux_letters_");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    ASSERT_NO_FATAL_FAILURE(end_program(t));

    // Two clients in the register of the data folder the installation made.
    const fs::path reg = find_under(folder, "IMP0921.DBF");
    ASSERT_FALSE(reg.empty());
    tarvo::store::AccessSettings settings;
    settings.install_folder = folder.string();
    settings.data_folder = reg.parent_path().string();
    settings.work_folder = (folder / "testwork").string();
    fs::create_directories(settings.work_folder);
    tarvo::test::append_record(settings, 9, {{"CPF", Value(std::string("11144477735"))}, {"NOMECONTR", Value("ANA SOUZA")},
                                             {"ENDERECO", Value("RUA DAS FLORES")}, {"NUMERO", Value("10")},
                                             {"MUNICIPIO", Value("SANTOS")}, {"UF", Value("SP")}});
    tarvo::test::append_record(settings, 9, {{"CPF", Value(std::string("22233344405"))}, {"NOMECONTR", Value("BIA LIMA")},
                                             {"ENDERECO", Value("AVENIDA BRASIL")}, {"NUMERO", Value("2000")},
                                             {"MUNICIPIO", Value("CAMPINAS")}, {"UF", Value("SP")}});
    restart(t, folder);
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();

    // Impressão > Edita Cartas: the letter typed with two fields, saved as "aviso".
    t.keys("M-m");
    ASSERT_TRUE(t.wait_for("Edita Cartas")) << t.screen();
    t.keys("Down Down Down Enter");
    ASSERT_TRUE(t.wait_for("Arquivo: semnome.txt")) << t.screen();
    t.keys("'Prezado(a)'");
    ASSERT_NO_FATAL_FAILURE(insert_field(t, 2));
    ASSERT_TRUE(t.wait_for("Prezado(a) «Nome»")) << t.screen();
    t.keys("Enter 'Endereco:'");
    ASSERT_NO_FATAL_FAILURE(insert_field(t, 4));
    ASSERT_TRUE(t.wait_for("Endereco: «Logradouro»")) << t.screen();
    t.keys("M-a");
    ASSERT_TRUE(t.wait_for("salvar Como")) << t.screen();
    t.keys("c");
    ASSERT_TRUE(t.wait_for("Nome da Carta:")) << t.screen();
    t.keys("C-y aviso Enter");
    ASSERT_TRUE(t.wait_for("Gravação OK")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Arquivo: aviso.txt")) << t.screen();
    t.keys("M-a");
    ASSERT_TRUE(t.wait_for("saiR")) << t.screen();
    t.keys("r");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    const fs::path letter = find_under(folder, "AVISO.TXT");
    ASSERT_FALSE(letter.empty());

    // Selecão: the personalised letter, for every client, on no printer (the viewer).
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("O que imprimir")) << t.screen();
    t.keys("1");
    ASSERT_TRUE(t.wait_for("carta Personalizada")) << t.screen();
    t.keys("Down Down Down Down Down Down Down Enter");
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("Quem imprimir")) << t.screen();
    t.keys("4");
    ASSERT_TRUE(t.wait_for("Todos")) << t.screen();
    t.keys("Down Down Enter");
    t.keys("M-s");
    ASSERT_TRUE(t.wait_for("Qual Impressora")) << t.screen();
    t.keys("5");
    t.keys("Enter");
    if (t.wait_for("Não há impressora Instalada", 2)) t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Seleção da impressora")) << t.screen();
    t.keys("End Enter");  // "Sem Impressora", the last entry

    // Impressão > Imprime os itens selecionados.
    t.keys("M-m");
    ASSERT_TRUE(t.wait_for("Imprime os itens selecionados")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Ordem de Impress")) << t.screen();
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("Nome da Carta:")) << t.screen();
    t.keys("AVISO Enter");
    ASSERT_TRUE(t.wait_for("Fim da página")) << t.screen();
    const std::string shown = t.screen();
    EXPECT_NE(shown.find("Prezado(a) ANA SOUZA"), std::string::npos) << shown;
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();

    const fs::path printed = find_under(folder, "NAO-DOS.TXT");
    ASSERT_FALSE(printed.empty());
    std::ifstream in(printed, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t ana = text.find("Prezado(a) ANA SOUZA"), bia = text.find("Prezado(a) BIA LIMA");
    EXPECT_NE(ana, std::string::npos) << text;
    EXPECT_NE(bia, std::string::npos) << text;
    EXPECT_NE(text.find("Endereco: RUA DAS FLORES"), std::string::npos) << text;
    EXPECT_NE(text.find("Endereco: AVENIDA BRASIL"), std::string::npos) << text;
    EXPECT_EQ(text.find("\xAE"), std::string::npos) << text;  // every field merged
    // Each client's letter on its own sheet.
    if (ana != std::string::npos && bia != std::string::npos) {
        EXPECT_NE(text.substr(std::min(ana, bia), std::max(ana, bia) - std::min(ana, bia)).find('\x0c'), std::string::npos);
    }
    ASSERT_NO_FATAL_FAILURE(end_program(t));
    fs::remove_all(folder);
}
