#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;
using tarvo::test::python;
using tarvo::test::python_fields;
using tarvo::test::run;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(s);
    while (std::getline(in, field, sep)) out.push_back(field);
    return out;
}

// A folder written by python3-dbf: Ana's salary has neither the payer's name nor its CNPJ;
// her list of findings holds a personal note and a finding of an earlier check. Bruno's
// payer is named, with its CNPJ.
void write_folder(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys\nd = sys.argv[1]\n";
    for (int n : {1, 2, 9, 11}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        switch (n) {
            case 9:
                py << "t.append({'cpf': '11144477735', 'nomecontr': 'ANA MARIA SILVA'})\n";
                py << "t.append({'cpf': '52998224725', 'nomecontr': 'BRUNO'})\n";
                break;
            case 1:
                py << "t.append({'cpf': '11144477735'})\n";
                py << "t.append({'cpf': '52998224725'})\n";
                break;
            case 2:
                py << "t.append({'cpf': '11144477735', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 60000, 'i1_5': 3000})\n";
                py << "t.append({'cpf': '52998224725', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 30000, 'i1_5': 500, "
                      "'i1_2': 'EMPRESA BETA LTDA', 'i1_3': '11.222.333/0001-81'})\n";
                break;
            case 11:
                py << "t.append({'cpf': '11144477735', 'coderr': 0, 'notas': 'LIGAR PARA O CLIENTE', 'impre': 'S'})\n";
                py << "t.append({'cpf': '11144477735', 'coderr': 5, 'observ': 'ACHADO ANTIGO'})\n";
                break;
        }
        py << "t.close()\n";
    }
}

// The live rows of the folder's list of findings: CPF → (CODERR, text), in file order.
std::multimap<std::string, std::pair<int, std::string>> findings_table(const fs::path& dir) {
    std::multimap<std::string, std::pair<int, std::string>> out;
    store::Table t;
    EXPECT_EQ(t.open((dir / (store::declaration_file(11) + ".DBF")).string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    if (!t.is_open()) return out;
    for (t.go_top(); !t.eof(); t.skip()) {
        const int code = int(t.get("CODERR").number());
        out.emplace(t.get("CPF").text(), std::make_pair(code, code == 0 ? t.get("NOTAS").text() : t.get("OBSERV").text()));
    }
    return out;
}

}  // namespace

TEST(BatchCheck, EachClientsFindingsAreListedAndReplaceTheEarlierOnesKeepingTheNotes) {
    if (!tarvo::test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("check" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* sub : {"inst", "dados"}) fs::create_directories(root / sub);
    write_folder(root / "dados");
    ASSERT_EQ(tarvo::test::run_folder_script(root / "dados"), 0);

    const std::string prefix = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                               " TERMINAL=09 " + TARVO_PROGRAM + " --batch check --folder " + (root / "dados").string();
    ASSERT_EQ(run(prefix + " >" + (root / "out.txt").string() + " 2>" + (root / "err.txt").string()), 0)
        << read_text(root / "err.txt");
    const std::string out = read_text(root / "out.txt");
    std::map<std::string, std::vector<std::vector<std::string>>> by_client;
    for (const std::string& line : split(out, '\n')) {
        const std::vector<std::string> f = split(line, ';');
        ASSERT_GE(f.size(), 5u) << line;
        by_client[f[0]].push_back(f);
    }
    // Ana's payer without name and CNPJ: two errors of the income form; Bruno's payer is whole.
    auto payer_lines = [&](const std::string& cpf) {
        std::vector<std::string> codes;
        for (const auto& f : by_client[cpf]) {
            EXPECT_NE(f[4], "ACHADO ANTIGO");
            if (f[4].find("fonte") != std::string::npos) codes.push_back(f[1] + ";" + f[2] + ";" + f[3]);
        }
        return codes;
    };
    EXPECT_EQ(payer_lines("11144477735"), (std::vector<std::string>{"81;1;1", "84;1;1"})) << out;
    EXPECT_TRUE(payer_lines("52998224725").empty()) << out;

    // The folder's list now holds exactly the lines given, and the personal note.
    auto rows = findings_table(root / "dados");
    for (const char* cpf : {"11144477735", "52998224725"}) {
        const auto [first, last] = rows.equal_range(cpf);
        std::vector<std::string> texts;
        int notes = 0;
        for (auto it = first; it != last; ++it) {
            if (it->second.first == 0) ++notes;
            else texts.push_back(it->second.second);
        }
        EXPECT_EQ(texts.size(), by_client[cpf].size()) << cpf;
        EXPECT_EQ(notes, std::string(cpf) == "11144477735" ? 1 : 0) << cpf;
    }
    // Run again for Ana alone: the same lines, nothing doubled in the folder.
    ASSERT_EQ(run(prefix + " 111.444.777-35 >" + (root / "out2.txt").string() + " 2>/dev/null"), 0);
    std::string ana;
    for (const std::string& line : split(out, '\n'))
        if (line.rfind("11144477735;", 0) == 0) ana += line + "\n";
    EXPECT_EQ(read_text(root / "out2.txt"), ana);
    EXPECT_EQ(findings_table(root / "dados"), rows);

    // A CPF not in the folder fails the run with its line; a folder that is not one is a wrong command line.
    EXPECT_EQ(run(prefix + " 00000000191 >" + (root / "out3.txt").string() + " 2>/dev/null"), 1);
    EXPECT_EQ(read_text(root / "out3.txt"), "00000000191;erro\n");
    EXPECT_EQ(run("cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() + " " + TARVO_PROGRAM +
                  " --batch check --folder " + (root / "inst").string() + " >/dev/null 2>&1"),
              2);
    if (!HasFailure()) fs::remove_all(root);
}
