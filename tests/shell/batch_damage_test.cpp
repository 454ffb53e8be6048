// The batch calculation of a data folder whose tables were damaged behind the program's
// back: a key edited by another xBase tool, a header count left short, an old index put
// back, records appended without the indexes, a number field holding letters, a damaged
// index page, a table that is a folder or a pipe. The run never hangs, no other client's
// row is lost or changed, and no declaration is computed from damaged data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/ids.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::uint32_t le(const std::string& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

// Client k's CPF: nine digits from k and their check digits.
std::string cpf_of(int k) {
    const std::string base = STRZERO(123456000.0 + k, 9);
    return base + cpf_check_digits(base);
}

constexpr int kClients = 6;

// A data folder of kClients clients (register, summary, one income line, three assets
// each), computed once by the batch so that its index files exist.
class BatchDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::path(testing::TempDir()) /
                ("batch_damage_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "inst");
        fs::create_directories(root_ / "dados");
        std::string reg = "CPF,NOMECONTR\n", sum = "CPF\n", income = "CPF,I1_1,I1_11,I1_2,I1_4\n",
                    assets = "CPF,I7_0,I7_1,I7_2,I7_4\n";
        for (int k = 1; k <= kClients; ++k) {
            const std::string c = cpf_of(k);
            reg += c + ",CLIENTE " + std::to_string(k) + "\n";
            sum += c + "\n";
            income += c + ",J,S,FONTE," + std::to_string(10000 * k) + "\n";
            for (int i = 1; i <= 3; ++i)
                assets += c + "," + std::to_string(i) + ",11,BEM " + std::to_string(i) + "," +
                          std::to_string(1000 * k + i) + "\n";
        }
        for (const auto& [n, csv] : std::vector<std::pair<int, std::string>>{{9, reg}, {1, sum}, {2, income}, {4, assets}})
            ASSERT_EQ(store::build_table_from_csv(*store::find_table(n), csv, table(n).string()), "");
        ASSERT_EQ(calc(), 0) << log();
        for (int k = 1; k <= kClients; ++k) {
            ASSERT_TRUE(same_cents(summary(k).first, 10000.0 * k)) << k;
            ASSERT_TRUE(same_cents(summary(k).second, 3000.0 * k + 6)) << k;
        }
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root_);
    }

    fs::path table(int n) const { return root_ / "dados" / (store::declaration_file(n) + ".DBF"); }
    fs::path index(int n) const { return root_ / "dados" / (store::declaration_file(n) + ".CDX"); }
    std::string log() const { return read_text(root_ / "stderr.txt"); }
    // The result lines of the last run, each preceded by a line break.
    std::string results() const { return "\n" + read_text(root_ / "stdout.txt"); }

    // The batch calculation of the folder (or of the CPFs given). A run that would not end
    // is stopped (and fails the test by its exit status) rather than left to hang.
    int calc(const std::string& cpfs = "") {
        // The address-space limit stops a run whose memory would grow without end; the
        // sanitized build reserves more address space than any limit allows.
#ifdef TARVO_SANITIZED
        const std::string limit;
#else
        const std::string limit = " && ulimit -v 4000000";
#endif
        const std::string command = "cd " + (root_ / "inst").string() + limit + " && DIR2021=" +
                                    (root_ / "inst").string() + " TERMINAL=09 timeout -s KILL 300 " + TARVO_PROGRAM +
                                    " --batch calc --folder " + (root_ / "dados").string() + " " + cpfs + " >" +
                                    (root_ / "stdout.txt").string() + " 2>" + (root_ / "stderr.txt").string();
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Client k's income total (I13_01) and assets total (I13_40) as saved.
    std::pair<double, double> summary(int k) {
        store::Table t;
        EXPECT_EQ(t.open(table(1).string(), store::OpenMode::Shared), store::OpenStatus::Ok) << t.error();
        for (t.go_top(); !t.eof(); t.skip())
            if (t.get("CPF").text() == cpf_of(k)) return {t.get("I13_01").number(), t.get("I13_40").number()};
        return {-1, -1};
    }

    // The live records of table n per CPF, read in the file's order without any index.
    std::map<std::string, std::vector<std::string>> rows(int n) {
        std::map<std::string, std::vector<std::string>> out;
        store::Table t;
        EXPECT_EQ(t.open(table(n).string(), store::OpenMode::Shared), store::OpenStatus::Ok) << t.error();
        for (t.go_top(); !t.eof(); t.skip()) out[t.get("CPF").text()].emplace_back(t.record_image());
        return out;
    }

    // Offset of a field of record `recno` in table n's file.
    std::uint64_t field_offset(int n, std::uint32_t recno, const char* field) {
        store::Table t;
        EXPECT_EQ(t.open(table(n).string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        const std::string head = read_text(table(n));
        return le(head, 8, 2) + std::uint64_t(recno - 1) * t.layout().record_length() +
               t.layout().offset(std::size_t(t.field_index(field)));
    }
    // The live record of table n where `field` of client k holds `value`.
    std::uint32_t record_of(int n, int k, const char* field, double value) {
        store::Table t;
        EXPECT_EQ(t.open(table(n).string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        for (t.go_top(); !t.eof(); t.skip())
            if (t.get("CPF").text() == cpf_of(k) && (!field || t.get(field).number() == value)) return t.recno();
        ADD_FAILURE() << "no such record";
        return 0;
    }
    void poke(const fs::path& file, std::uint64_t at, const std::string& bytes) {
        std::string b = read_text(file);
        b.replace(at, bytes.size(), bytes);
        write_bytes(file, b);
    }

    fs::path root_;
};

TEST_F(BatchDamageTest, AnAssetNumberEditedWithoutItsIndexNeitherHangsNorLosesAnAsset) {
    // Client 3's second asset renumbered 0 by another xBase tool: its stale entry comes
    // after the first asset's, its record sorts before it.
    const std::uint32_t recno = record_of(4, 3, "I7_4", 3002);
    poke(table(4), field_offset(4, recno, "I7_0"), "   0");
    const auto before = rows(4);
    ASSERT_EQ(calc(), 0) << log();
    EXPECT_NE(log().find(std::to_string(kClients) + " declarações, 0 com erro"), std::string::npos) << log();
    for (int k = 1; k <= kClients; ++k) EXPECT_TRUE(same_cents(summary(k).second, 3000.0 * k + 6)) << k;
    const auto after = rows(4);
    for (int k = 1; k <= kClients; ++k)
        if (k != 3) {
            EXPECT_EQ(after.at(cpf_of(k)), before.at(cpf_of(k))) << k;
        }
    EXPECT_EQ(after.at(cpf_of(3)).size(), 3u);
}

TEST_F(BatchDamageTest, AnIncomeRowMovedToAnotherClientInPlaceIsCountedForItsNewClient) {
    if (!test::python_dbf_installed()) GTEST_SKIP() << "python3-dbf is not installed";
    // Another xBase program gives client 5's income line to client 2 by editing its CPF in
    // place: no record appended, the header's count and date as they were.
    const std::string before = read_text(table(2));
    {
        std::ofstream py(root_ / "dados" / "make.py");
        py << "import dbf, sys\nt = dbf.Table(sys.argv[1] + '/IMP0221.DBF')\nt.open(dbf.READ_WRITE)\n"
           << "for r in t:\n    if r.cpf == '" << cpf_of(5) << "':\n        with r:\n            r.cpf = '" << cpf_of(2)
           << "'\nt.close()\n";
    }
    ASSERT_EQ(test::run_folder_script(root_ / "dados"), 0);
    const std::string after = read_text(table(2));
    ASSERT_EQ(after.size(), before.size());
    ASSERT_EQ(after.substr(1, 7), before.substr(1, 7));  // the same count and date
    ASSERT_EQ(calc(), 0) << log();
    EXPECT_TRUE(same_cents(summary(2).first, 70000.0)) << summary(2).first;
    EXPECT_TRUE(same_cents(summary(5).first, 0.0)) << summary(5).first;
    EXPECT_EQ(rows(2).at(cpf_of(2)).size(), 2u);
}

TEST_F(BatchDamageTest, ACpfEditedInTheRegisterWithoutItsIndexSkipsNoClient) {
    // Client 2's CPF changed by another xBase tool to one that sorts after every other.
    const std::uint32_t recno = record_of(9, 2, nullptr, 0);
    poke(table(9), field_offset(9, recno, "CPF"), "99999999999");
    ASSERT_EQ(calc(), 0) << log();
    const std::string report = log();
    EXPECT_NE(report.find(std::to_string(kClients) + " declarações, 0 com erro"), std::string::npos) << report;
    for (int k = 1; k <= kClients; ++k)
        if (k != 2) {
            EXPECT_NE(results().find("\n" + cpf_of(k) + ";calculado;"), std::string::npos) << k;
        }
    EXPECT_NE(results().find("\n99999999999;calculado;"), std::string::npos) << results();
}

TEST_F(BatchDamageTest, AHeaderCountLeftShortIsRefusedAndRepairedFromTheReindexCommand) {
    // Another program's crash left IMP0221's count two records short of the file.
    std::string bytes = read_text(table(2));
    const std::uint32_t count = le(bytes, 4, 4);
    for (int i = 0; i < 4; ++i) bytes[4 + std::size_t(i)] = char(((count - 2) >> (8 * i)) & 0xFF);
    write_bytes(table(2), bytes);
    const auto sums_before = [&] {
        std::vector<std::pair<double, double>> out;
        for (int k = 1; k <= kClients; ++k) out.push_back(summary(k));
        return out;
    }();

    EXPECT_EQ(calc(), 1);
    const std::string report = log();
    // Why, in the operator's language.
    EXPECT_NE(report.find("A tabela IMP0221.DBF está danificada: o cabeçalho conta " + std::to_string(count - 2) +
                          " registros, o arquivo tem " + std::to_string(count) + " registros."),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("-> N"), std::string::npos) << report;  // the repair was offered, a batch says no
    EXPECT_NE(report.find(std::to_string(kClients) + " declarações, " + std::to_string(kClients) + " com erro"),
              std::string::npos)
        << report;
    EXPECT_EQ(read_text(table(2)), bytes);  // nothing packed, nothing appended over a row
    for (int k = 1; k <= kClients; ++k) EXPECT_EQ(summary(k), sums_before[std::size_t(k - 1)]) << k;

    // The reindex command (29) offers the repair; the operator accepts it.
    ScriptedOperator op({"S", "S"});
    store::Access a(op);
    a.settings.data_folder = (root_ / "dados").string();
    a.settings.install_folder = (root_ / "inst").string();
    a.settings.work_folder = (root_ / "inst").string();
    a.settings.terminal = "09";
    EXPECT_TRUE(a.REINDEXA({(root_ / "dados").string()}));
    EXPECT_TRUE(op.saw("IMP0221.DBF reparada")) << op.events().size();
    EXPECT_EQ(rows(2).size(), std::size_t(kClients));
    ASSERT_EQ(calc(), 0) << log();
    for (int k = 1; k <= kClients; ++k) EXPECT_TRUE(same_cents(summary(k).first, 10000.0 * k)) << k;
}

TEST_F(BatchDamageTest, ADamagedRegisterFailsTheRunInsteadOfComputingPartOfTheFolder) {
    std::string bytes = read_text(table(9));
    bytes[4] = char(kClients - 3);  // the count three records short
    write_bytes(table(9), bytes);
    EXPECT_EQ(calc(), 1);
    const std::string report = log();
    EXPECT_NE(report.find("IMP0921.DBF danificada"), std::string::npos) << report;
    EXPECT_NE(report.find("IMP0921.DBF não pôde ser aberto"), std::string::npos) << report;
    EXPECT_EQ(results().find(";calculado;"), std::string::npos) << results();
    EXPECT_EQ(read_text(table(9)), bytes);
}

TEST_F(BatchDamageTest, AnOlderCopyOfAnIndexIsNotTrusted) {
    const std::string old = read_text(index(4));
    // Client 2's assets replaced (as a save does: the old ones deleted, new ones appended).
    {
        store::Table t;
        ASSERT_EQ(t.open(table(4).string(), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(index(4).string(), "CPF+str(I7_0,4)"), store::IndexStatus::Ok);
        t.set_order(1);
        for (t.seek(Value(cpf_of(2))); !t.eof() && t.get("CPF").text() == cpf_of(2); t.skip()) t.delete_record();
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(cpf_of(2)));
            t.put("I7_0", Value(i));
            t.put("I7_4", Value(5000.0));
        }
        t.close();
    }
    write_bytes(index(4), old);  // a backup's index put back
    ASSERT_EQ(calc(cpf_of(2)), 0) << log();
    EXPECT_TRUE(same_cents(summary(2).second, 15000.0)) << summary(2).second;
}

TEST_F(BatchDamageTest, ClientsAppendedByAProgramThatDidNotOpenTheIndexesAreAllComputed) {
    for (int k = kClients + 1; k <= kClients + 2; ++k) {
        for (int n : {9, 1, 2}) {
            store::Table t;
            ASSERT_EQ(t.open(table(n).string(), store::OpenMode::Shared), store::OpenStatus::Ok);
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(cpf_of(k)));
            if (n == 2) {
                t.put("I1_1", Value("J"));
                t.put("I1_11", Value("S"));
                t.put("I1_4", Value(10000.0 * k));
            }
            t.unlock();
        }
    }
    ASSERT_EQ(calc(), 0) << log();
    EXPECT_NE(log().find(std::to_string(kClients + 2) + " declarações, 0 com erro"), std::string::npos) << log();
    for (int k = 1; k <= kClients + 2; ++k) EXPECT_TRUE(same_cents(summary(k).first, 10000.0 * k)) << k;
}

TEST_F(BatchDamageTest, ANumberFieldHoldingLettersFailsItsClientAloneAndSavesNothingForIt) {
    const std::uint32_t recno = record_of(2, 4, nullptr, 0);
    poke(table(2), field_offset(2, recno, "I1_4"), "         ABC");
    const auto others = rows(2);
    EXPECT_EQ(calc(), 1);
    const std::string report = log();
    EXPECT_NE(report.find("CPF " + cpf_of(4) + ": ERRO: IMP0221.DBF, registro " + std::to_string(recno) +
                          ", campo I1_4: valor não numérico \"ABC\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find(std::to_string(kClients) + " declarações, 1 com erro"), std::string::npos) << report;
    EXPECT_TRUE(same_cents(summary(4).first, 40000.0));  // as saved before: nothing computed from "ABC"
    EXPECT_EQ(rows(2), others);
}

TEST_F(BatchDamageTest, ADamagedIndexPageIsRebuiltAndTheCalculationGoesOn) {
    std::string b = read_text(index(4));
    const std::uint32_t root = le(b, 1536, 4);  // the tag's root page: a leaf for so few keys
    ASSERT_LT(root + 512, b.size() + 1);
    std::memset(&b[root], 0xFF, 32);
    write_bytes(index(4), b);
    ASSERT_EQ(calc(), 0) << log();
    for (int k = 1; k <= kClients; ++k) EXPECT_TRUE(same_cents(summary(k).second, 3000.0 * k + 6)) << k;
    store::Table t;
    ASSERT_EQ(t.open(table(4).string(), store::OpenMode::Shared), store::OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(index(4).string(), "CPF+str(I7_0,4)"), store::IndexStatus::Ok);
}

TEST_F(BatchDamageTest, ATableThatIsAFolderOrAPipeIsNamedInEveryMessage) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        fs::remove_all(table(2));
        fs::remove(index(2));
        if (pipe) ASSERT_EQ(::mkfifo(table(2).c_str(), 0666), 0);
        else fs::create_directory(table(2));
        EXPECT_EQ(calc(cpf_of(1)), 1);
        const std::string report = log();
        int errors = 0;
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("ERRO:") == std::string::npos) continue;
            ++errors;
            EXPECT_NE(line.find("IMP0221.DBF"), std::string::npos) << line;
        }
        EXPECT_GT(errors, 0) << report;
        EXPECT_NE(report.find(pipe ? "é um canal de comunicação (FIFO)" : "é uma pasta"), std::string::npos) << report;
    }
}

}  // namespace
