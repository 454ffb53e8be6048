// The print run's letter (report 8), fees (report 11) and labels (report 14) over the
// clients of the register, into the run's print file.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/cp850.h"
#include "reports/print_run.h"
#include "reports/print_selection.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/office_pages.h"

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;

class OfficePagesTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        add(9, {{"CPF", Value("22233344405")}, {"NOMECONTR", Value("BIA LIMA")}, {"ENDERECO", Value("AVENIDA BRASIL")},
                {"NUMERO", Value("2000")}, {"MUNICIPIO", Value("CAMPINAS")}, {"TEM_USO", Value(0.0)},
                {"VALOREC", Value(300.0)}});
        add(9, {{"CPF", Value("11144477735")}, {"NOMECONTR", Value("ANA SOUZA")}, {"ENDERECO", Value("RUA DAS FLORES")},
                {"NUMERO", Value("10")}, {"MUNICIPIO", Value("SANTOS")}, {"TEM_USO", Value(3600.0)},
                {"TAM_USO", Value(5000.0)}, {"VALOREC", Value(500.0)}});
        std::ofstream(fs::path(access.settings.install_folder) / "Aviso.txt", std::ios::binary)
            << "Cara \xAE" "Nome\xAF,\r\n\xAE" "Logradouro\xAF, \xAE" "Numero\xAF - \xAE" "Municipio\xAF\r\n";
    }

    // A run of report `report` over every client of the register; the print file's text.
    std::string run(int report, const std::string& letter = "aviso") {
        PrintSelection sel;
        sel.QUEIMP = report;
        sel.QUECON = 3;
        sel.MOSIMP = sel.MOSTEL = sel.MOSCPF = "N";
        reports::PrintSettings s;
        s.work_folder = access.settings.work_folder;
        s.install_folder = access.settings.install_folder;
        s.NOMEIMP = "Sem Impressora";
        reports::PrintRun r(access, sel, s);
        OfficeReports office(access.settings.install_folder, MergeSettings{});
        office.letter_name = letter;
        r.office = &office;
        reports::FAZIMP(r);
        access.close_all();
        std::ifstream in(r.run_file(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(OfficePagesTest, TheLetterIsMergedForEachClientOnItsOwnSheet) {
    const std::string text = run(8);
    const std::string ana = "Cara ANA SOUZA,\r\nRUA DAS FLORES, 10 - SANTOS";
    const std::string bia = "Cara BIA LIMA,\r\nAVENIDA BRASIL, 2000 - CAMPINAS";
    // In the register's order (by CPF), a sheet each.
    EXPECT_EQ(text, ana + "\x0c\r" + bia) << text;
}

TEST_F(OfficePagesTest, AMissingLetterEndsTheRun) {
    EXPECT_EQ(run(8, "falta"), "");
    EXPECT_TRUE(op.saw(cp("Carta não encontrada!")));
    EXPECT_EQ(run(8, "../Aviso"), run(8, "AVISO"));
}

TEST_F(OfficePagesTest, TheFeesListCoversTheFolderOnce) {
    const std::string text = run(11);
    EXPECT_NE(text.find("Relacao dos contribuintes, das declaracoes feitas e valores a cobrar na pasta: "), std::string::npos);
    const std::size_t ana = text.find("111.444.777-35 ANA SOUZA"), bia = text.find("222.333.444-05 BIA LIMA");
    ASSERT_NE(ana, std::string::npos) << text;
    ASSERT_NE(bia, std::string::npos) << text;
    EXPECT_LT(ana, bia);  // by name
    EXPECT_EQ(text.find("ANA SOUZA", ana + 30), std::string::npos) << "listed once a run\n" << text;
    EXPECT_NE(text.find("255,00"), std::string::npos) << text;  // 240,00 of time and 15,00 of size
    EXPECT_NE(text.find("MEDIAS......."), std::string::npos);
    EXPECT_NE(text.find("Declaracoes:Feitas     Nao     Total"), std::string::npos);
    EXPECT_NE(text.find("                 1       1         2"), std::string::npos) << text;
}

TEST_F(OfficePagesTest, LabelsStackOnTheSheet) {
    const std::string text = run(14);
    EXPECT_EQ(text.find('\x0c'), std::string::npos) << "two labels fit on one sheet";
    const std::size_t first = text.find("CPF: 111.444.777-35"), second = text.find("CPF: 222.333.444-05");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.find("Declaracao de ajuste anual 2021"), std::string::npos);
    // The second label starts 9 lines below the first.
    std::size_t line_ends = 0;
    for (std::size_t i = text.find("Declaracao de ajuste anual"); i < text.rfind("Declaracao de ajuste anual"); ++i)
        line_ends += text[i] == '\n';
    EXPECT_EQ(line_ends, 9u);
}

}  // namespace
}  // namespace tarvo::utilities::test
