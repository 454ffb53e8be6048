// The batch kinds of the income statements (folha) and of last year's data folder of this
// system (tarvo20): result lines and exit status, and a conversion killed at a random moment
// and run again leaving every client converted exactly once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/numbers.h"
#include "core/text.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A CPF of the nine digits `base` with its two check digits.
std::string cpf_of(int base) {
    std::string d = STRZERO(base, 9);
    for (int round = 0; round < 2; ++round) {
        int sum = 0;
        for (std::size_t i = 0; i < d.size(); ++i) sum += (d[i] - '0') * int(d.size() + 1 - i);
        const int r = sum % 11;
        d.push_back(char('0' + (r < 2 ? 0 : 11 - r)));
    }
    return d;
}

class BatchPreviousYear : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("batch_prior" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* f : {"inst", "dados", "ant"}) fs::create_directories(root / f);
        ScriptedOperator op;
        store::Access a(op);
        a.settings.data_folder = (root / "dados").string();
        a.settings.install_folder = a.settings.work_folder = (root / "inst").string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string("11144477735")));
        a.area(9).commit();
        a.close_all();
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }
    int batch(const std::string& tail, const std::string& prefix = "") {
        const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                    " TERMINAL=09 " + prefix + TARVO_PROGRAM + " --batch import --folder " +
                                    (root / "dados").string() + " " + tail + " >" + (root / "out.txt").string() + " 2>" +
                                    (root / "err.txt").string();
        const int status = test::run(command);
        out = read_text(root / "out.txt");
        err = read_text(root / "err.txt");
        return status;
    }
    // Last year's table n in the folder "ant", with these records.
    void prior_table(int n, const std::vector<std::map<std::string, Value>>& records) {
        const std::string path = (root / "ant" / ("IMP" + STRZERO(n, 2) + "20")).string();
        (void)store::Table::create(path, store::find_table(n)->fields);
        store::Table t;
        ASSERT_EQ(t.open(store::Table::table_path(path), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        for (const auto& r : records) {
            ASSERT_TRUE(t.append_blank());
            for (const auto& [field, value] : r) t.put(field, value);
        }
        t.commit();
        t.close();
    }
    // The CPFs of the data folder's table n, each with its count of records.
    std::map<std::string, int> counts(int n) {
        ScriptedOperator op;
        store::Access a(op);
        a.settings.data_folder = (root / "dados").string();
        a.settings.install_folder = a.settings.work_folder = (root / "inst").string();
        std::map<std::string, int> out;
        EXPECT_TRUE(a.ABERTURA(n));
        store::Table& t = a.area(n);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) ++out[trim(t.get("CPF").text())];
        a.close_all();
        return out;
    }
    fs::path root;
    std::string out, err;
};

TEST_F(BatchPreviousYear, StatementsFileIntoTheStatementTable) {
    // The four texts of the taxpayer and the payer, the income, and the 24 fields after it empty.
    const std::string line = "\"11144477735\",\"ANA\",\"EMPRESA\",\"11222333000181\",1000.00" + std::string(24, ',') + "\r\n";
    const std::string file = (root / "FOLHA.TXT").string();
    std::ofstream(file, std::ios::binary) << line;
    EXPECT_EQ(batch("--tipo folha " + file), 0) << err;
    EXPECT_EQ(out, file + ";1;importado\n");
    std::ofstream(file, std::ios::binary) << line << "\"11144477700\",\"X\"\r\n";
    EXPECT_EQ(batch("--tipo folha " + file), 1) << err;
    EXPECT_EQ(out, file + ";1;erro\n");
    EXPECT_NE(err.find("linha 2"), std::string::npos) << err;
    EXPECT_EQ(batch("--tipo tarvo20"), 2);
    EXPECT_NE(err.find("--origem"), std::string::npos) << err;
}

TEST_F(BatchPreviousYear, TwoHundredClientsKilledAtARandomMomentAndRunAgainAreEachThereOnce) {
    constexpr int kClients = 200;
    std::vector<std::map<std::string, Value>> reg, sum, assets, deps;
    for (int i = 0; i < kClients; ++i) {
        const std::string cpf = cpf_of(100000000 + i * 7919);
        reg.push_back({{"CPF", Value(cpf)}, {"NOMECONTR", Value("CLIENTE " + std::to_string(i))}});
        sum.push_back({{"CPF", Value(cpf)}});
        assets.push_back({{"CPF", Value(cpf)}, {"I7_1", Value(1)}, {"I7_5", Value(61)}, {"I7_3", Value(10.0)}, {"I7_4", Value(20.0)}});
        assets.push_back({{"CPF", Value(cpf)}, {"I7_1", Value(2)}, {"I7_5", Value(21)}, {"I7_3", Value(9.0)}, {"I7_4", Value(8.0)}});
        deps.push_back({{"CPF", Value(cpf)}, {"NOMEDEPEN", Value("FILHA")}, {"CODIDEPEN", Value(11)}});
    }
    prior_table(9, reg);
    prior_table(1, sum);
    prior_table(4, assets);
    prior_table(3, deps);
    prior_table(2, {});
    prior_table(5, {});
    std::random_device rd;
    const double delay = std::uniform_real_distribution<double>(0.3, 3.0)(rd);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " s");
    const std::string origin = "--tipo tarvo20 --origem " + (root / "ant").string();
    (void)batch(origin, "timeout -s KILL " + std::to_string(delay) + " ");
    ASSERT_EQ(batch(origin), 0) << err;
    int lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, kClients);
    const std::map<std::string, int> r = counts(9), a = counts(4), d = counts(3), s = counts(1);
    EXPECT_EQ(r.size(), std::size_t(kClients + 1));
    for (const auto& row : reg) {
        const std::string cpf = row.at("CPF").text();
        EXPECT_EQ(r.count(cpf) ? r.at(cpf) : 0, 1) << cpf;
        EXPECT_EQ(a.count(cpf) ? a.at(cpf) : 0, 2) << cpf;
        EXPECT_EQ(d.count(cpf) ? d.at(cpf) : 0, 1) << cpf;
        EXPECT_EQ(s.count(cpf) ? s.at(cpf) : 0, 1) << cpf;
    }
    // A third run finds them all.
    ASSERT_EQ(batch(origin), 0) << err;
    EXPECT_EQ(out.find(";convertido"), std::string::npos);
}

}  // namespace
