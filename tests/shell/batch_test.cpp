#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/numbers.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "store/table.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

std::string python() { return fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A python3-dbf field list for a table of the catalogue: "CPF C(11); I1_4 N(12,2); ...".
std::string python_fields(const store::TableDef& t) {
    std::string out;
    for (const auto& f : t.fields) {
        if (!out.empty()) out += "; ";
        out += f.name + " ";
        switch (f.type) {
            case store::FieldType::Character: out += "C(" + std::to_string(f.length) + ")"; break;
            case store::FieldType::Numeric: out += "N(" + std::to_string(f.length) + "," + std::to_string(f.decimals) + ")"; break;
            case store::FieldType::Date: out += "D"; break;
            case store::FieldType::Logical: out += "L"; break;
            case store::FieldType::Memo: out += "M"; break;
        }
    }
    return out;
}

// The data folder written by another program, with no index files
// (python3-dbf takes field names in lower case).
void write_folder_with_python(const fs::path& dir) {
    std::ofstream py(dir / "make.py");
    py << "import dbf, sys\nd = sys.argv[1]\n";
    // The register, the summary and the income lines; the program creates the other tables.
    for (int n : {1, 2, 9}) {
        const store::TableDef* t = store::find_table(n);
        py << "t = dbf.Table(d + '/" << store::declaration_file(n) << ".dbf', '" << python_fields(*t)
           << "', codepage='cp850')\nt.open(dbf.READ_WRITE)\n";
        if (n == 9) {
            py << "t.append({'cpf': '11144477735', 'nomecontr': 'ANA'})\n";
            py << "t.append({'cpf': '52998224725', 'nomecontr': 'BRUNO'})\n";
        } else if (n == 1) {
            py << "t.append({'cpf': '11144477735'})\nt.append({'cpf': '52998224725'})\n";
        } else if (n == 2) {
            py << "t.append({'cpf': '11144477735', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 60000})\n";
            py << "t.append({'cpf': '52998224725', 'i1_1': 'J', 'i1_11': 'S', 'i1_4': 30000, 'i1_6': 1000})\n";
        }
        py << "t.close()\n";
    }
}

struct Summary {
    double I13_01 = 0, IMPPGRE = 0;
    std::string NUSUAT;
};

std::map<std::string, Summary> summaries(const fs::path& dir) {
    std::map<std::string, Summary> out;
    store::Table reg, sum;
    if (reg.open(store::find_file((dir / "IMP0921.DBF").string()), store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
    for (reg.go_top(); !reg.eof(); reg.skip())
        out[reg.get("CPF").text()] = {0, reg.get("IMPPGRE").number(), trim(reg.get("NUSUAT").text())};
    if (sum.open(store::find_file((dir / "IMP0121.DBF").string()), store::OpenMode::Shared) == store::OpenStatus::Ok)
        for (sum.go_top(); !sum.eof(); sum.skip()) out[sum.get("CPF").text()].I13_01 = sum.get("I13_01").number();
    return out;
}

}  // namespace

TEST(BatchCalc, ComputesAFolderWrittenByAnotherProgramAndASecondRunChangesNothing) {
    if (run(python() + " -c 'import dbf' 2>/dev/null") != 0) GTEST_SKIP() << "python3-dbf is not installed";
    const fs::path root = fs::path(testing::TempDir()) / ("batch" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "inst");
    fs::create_directories(root / "dados");
    write_folder_with_python(root / "dados");
    ASSERT_EQ(run(python() + " " + (root / "dados" / "make.py").string() + " " + (root / "dados").string()), 0);
    fs::remove(root / "dados" / "make.py");

    const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                " TERMINAL=09 " + TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() +
                                " 2>" + (root / "stderr.txt").string();
    ASSERT_EQ(run(command), 0);
    auto first = summaries(root / "dados");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(same_cents(first["11144477735"].I13_01, 60000));
    EXPECT_TRUE(same_cents(first["11144477735"].IMPPGRE, 6067.68));  // the complete model: USAPADRAO blank
    EXPECT_TRUE(same_cents(first["52998224725"].I13_01, 30000));
    EXPECT_EQ(first["11144477735"].NUSUAT, "");
    std::ifstream err(root / "stderr.txt");
    const std::string log((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("CPF 11144477735: calculado e gravado"), std::string::npos) << log;

    // A second run over one CPF: the same figures.
    const std::string again = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                              " TERMINAL=09 " + TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() +
                              " 111.444.777-35 2>/dev/null";
    ASSERT_EQ(run(again), 0);
    auto second = summaries(root / "dados");
    for (const auto& [cpf, s] : first) {
        EXPECT_TRUE(same_cents(second[cpf].I13_01, s.I13_01)) << cpf;
        EXPECT_TRUE(same_cents(second[cpf].IMPPGRE, s.IMPPGRE)) << cpf;
    }
    // A CPF not in the folder fails the run.
    EXPECT_EQ(run("cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() + " TERMINAL=09 " +
                  TARVO_PROGRAM + " --batch calc --folder " + (root / "dados").string() + " 00000000191 2>/dev/null"),
              1);
    EXPECT_EQ(run(std::string(TARVO_PROGRAM) + " --batch calc 2>/dev/null"), 2);
    if (!HasFailure()) fs::remove_all(root);
}
