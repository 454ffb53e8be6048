// The batch print: a folder written by another program (python3-dbf) printed to PDFs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/catalogue.h"
#include "store/names.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;
using tarvo::test::python_fields;
using tarvo::test::run;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two clients in the complete model: Ana's 60,000.00 from an employer with 3,937.04 withheld;
// Bruno's 30,000.00 with 527.92 withheld, whose tax is 30,000.00 x 7.5 % - 1,713.58 = 536.42,
// leaving 8.50 to pay.
void write_folder(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys, datetime\nd = sys.argv[1]\n";
    for (int n : {1, 2, 9}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        switch (n) {
            case 9:
                py << "t.append({'cpf': '11144477735', 'nomecontr': 'ANA MARIA SILVA', 'usapadrao': 'N', 'estatus': 3, "
                      "'municipio': 'SAO PAULO', 'uf': 'SP'})\n";
                py << "t.append({'cpf': '52998224725', 'nomecontr': 'BRUNO COSTA', 'usapadrao': 'N', 'estatus': 4, "
                      "'municipio': 'CAMPINAS', 'uf': 'SP'})\n";
                break;
            case 1:
                py << "t.append({'cpf': '11144477735', 'qtd_quota': 1})\n";
                py << "t.append({'cpf': '52998224725', 'qtd_quota': 1})\n";
                break;
            case 2:
                py << "t.append({'cpf': '11144477735', 'i1_1': 'J', 'i1_11': 'S', 'i1_2': 'EMPRESA ALFA LTDA', "
                      "'i1_4': 60000, 'i1_5': 3937.04})\n";
                py << "t.append({'cpf': '52998224725', 'i1_1': 'J', 'i1_11': 'S', 'i1_2': 'EMPRESA BETA LTDA', "
                      "'i1_4': 30000, 'i1_5': 527.92})\n";
                break;
        }
        py << "t.close()\n";
    }
}

std::string lines_of(const std::string& text) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) out += line + "\n";
    return out;
}

}  // namespace

TEST(BatchPrint, AFolderWrittenByAnotherProgramPrintedToPdfs) {
    if (!tarvo::test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("bprint" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"inst", "dados", "pdf"}) fs::create_directories(root / sub);
    write_folder(root / "dados");
    ASSERT_EQ(tarvo::test::run_folder_script(root / "dados"), 0);
    const std::string prefix = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                               " TERMINAL=09 " + TARVO_PROGRAM + " --batch print --folder " + (root / "dados").string();
    const std::string to = " --pdf " + (root / "pdf").string();
    const std::string out = " >" + (root / "out.txt").string() + " 2>" + (root / "err.txt").string();

    // The summary page (page choice 4) of every client.
    ASSERT_EQ(run(prefix + " --relatorio 1 --paginas 4" + to + out), 0) << read_text(root / "err.txt");
    EXPECT_EQ(lines_of(read_text(root / "out.txt")),
              "11144477735;impresso;Decla-21-11144477735.pdf\n"
              "52998224725;impresso;Decla-21-52998224725.pdf\n");
    ASSERT_TRUE(fs::exists(root / "pdf" / "Decla-21-11144477735.pdf"));
    ASSERT_TRUE(fs::exists(root / "pdf" / "Decla-21-52998224725.pdf"));
    const bool pdftotext = run("pdftotext -v >/dev/null 2>&1") == 0;
    const auto text_of = [&](const std::string& pdf) {
        const fs::path txt = root / (pdf + ".txt");
        EXPECT_EQ(run("pdftotext -layout " + (root / "pdf" / pdf).string() + " " + txt.string()), 0);
        return read_text(txt);
    };
    if (pdftotext) {
        const std::string bruno = text_of("Decla-21-52998224725.pdf");
        for (const char* want : {"BRUNO COSTA", "529.982.247-25", "30.000,00", "527,92", "536,42", "8,50"})
            EXPECT_NE(bruno.find(want), std::string::npos) << want << "\n" << bruno;
        const std::string ana = text_of("Decla-21-11144477735.pdf");
        for (const char* want : {"ANA MARIA SILVA", "60.000,00", "3.937,04"})
            EXPECT_NE(ana.find(want), std::string::npos) << want << "\n" << ana;
        EXPECT_EQ(ana.find("BRUNO"), std::string::npos);
    } else {
        std::fprintf(stderr, "pdftotext not installed: the PDFs' text is not checked\n");
    }

    // One client named, two page choices in one PDF (the identification and the summary).
    ASSERT_EQ(run(prefix + " --relatorio 1 --paginas 5,4" + to + " 529.982.247-25" + out), 0) << read_text(root / "err.txt");
    EXPECT_EQ(lines_of(read_text(root / "out.txt")), "52998224725;impresso;Decla-21-52998224725.pdf\n");
    if (pdftotext) {
        const std::string both = text_of("Decla-21-52998224725.pdf");
        const std::size_t id = both.find("IDENTIFICACAO DO CONTRIBUINTE"), total = both.find("536,42");
        ASSERT_NE(id, std::string::npos) << both;
        EXPECT_LT(id, total) << both;
    }

    // The register, one PDF for the folder.
    ASSERT_EQ(run(prefix + " --relatorio 12 --paginas 2" + to + out), 0) << read_text(root / "err.txt");
    EXPECT_EQ(lines_of(read_text(root / "out.txt")), "pasta;impresso;Cadastro-21.pdf\n");
    if (pdftotext) {
        const std::string list = text_of("Cadastro-21.pdf");
        for (const char* want : {"RELACAO DOS CONTRIBUINTES - COMPLETA", "ANA MARIA SILVA", "BRUNO COSTA",
                                 "Total de contribuintes.... 2"})
            EXPECT_NE(list.find(want), std::string::npos) << want << "\n" << list;
    }

    // A letter merged for each client (named without regard to case; the CP850 « » marks), and
    // the address labels as one PDF for the folder.
    {
        std::ofstream letter(root / "inst" / "Aviso.txt", std::ios::binary);
        letter << "Prezado(a) \xAENome\xAF,\r\nseu CPF \xAE" "CPF\xAF.\r\n";
    }
    ASSERT_EQ(run(prefix + " --relatorio 8 --carta AVISO" + to + " 52998224725" + out), 0) << read_text(root / "err.txt");
    const std::string letter_line = lines_of(read_text(root / "out.txt"));
    EXPECT_EQ(letter_line.rfind("52998224725;impresso;", 0), 0u) << letter_line;
    if (pdftotext) {
        const std::string file = letter_line.substr(std::string("52998224725;impresso;").size());
        const std::string merged = text_of(file.substr(0, file.size() - 1));
        EXPECT_NE(merged.find("Prezado(a) BRUNO COSTA"), std::string::npos) << merged;
    }
    ASSERT_EQ(run(prefix + " --relatorio 14" + to + out), 0) << read_text(root / "err.txt");
    const std::string labels_line = lines_of(read_text(root / "out.txt"));
    EXPECT_EQ(labels_line.rfind("pasta;impresso;", 0), 0u) << labels_line;
    if (pdftotext) {
        const std::string file = labels_line.substr(std::string("pasta;impresso;").size());
        const std::string labels = text_of(file.substr(0, file.size() - 1));
        for (const char* want : {"ANA MARIA SILVA", "BRUNO COSTA"}) EXPECT_NE(labels.find(want), std::string::npos) << want;
    }

    // A client not in the folder fails the run; the others are printed.
    EXPECT_EQ(run(prefix + " --relatorio 1 --paginas 4" + to + " 00000000191 11144477735" + out), 1);
    EXPECT_EQ(lines_of(read_text(root / "out.txt")),
              "00000000191;erro\n11144477735;impresso;Decla-21-11144477735.pdf\n");
    EXPECT_NE(read_text(root / "err.txt").find("CPF 00000000191"), std::string::npos) << read_text(root / "err.txt");

    // Wrong command lines.
    for (const std::string& wrong : {std::string(" --relatorio 1"), " --relatorio 5" + to, " --relatorio 17" + to,
                                     " --relatorio 1 --paginas 12" + to, " --relatorio 1 --paginas 4," + to,
                                     " --relatorio 1 --pdf " + (root / "nada").string(), " --relatorio 8" + to,
                                     " --relatorio 1 --carta AVISO" + to})
        EXPECT_EQ(run(prefix + wrong + " >/dev/null 2>&1"), 2) << wrong;
    if (!HasFailure()) fs::remove_all(root);
}
