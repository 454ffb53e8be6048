// The compressed backup of a data folder and its restore, by the batch with the real `7z`:
// a 200-client folder backed up, three of its tables damaged, the restore killed at random
// moments and run again; a corrupt archive refused with the folder untouched; a restore
// refused while a terminal has a table open; a missing archiver named.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tests/support/python_dbf.h"

namespace fs = std::filesystem;
using namespace tarvo;

namespace {

// A run killed by `timeout` may still be finishing its exit (its files still open, its
// archiver still running) when the shell returns. Waits, at most 10 s, until no orphaned
// run of the program is left alive, so that the next run finds the killed one gone.
void wait_for_killed_runs() {
    for (int tries = 0; tries < 500; ++tries) {
        bool alive = false;
        for (const auto& e : fs::directory_iterator("/proc")) {
            const std::string pid = e.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream in(e.path() / "stat");
            std::string line;
            if (!std::getline(in, line)) continue;
            const auto open = line.find('('), close = line.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
            const std::string comm = line.substr(open + 1, close - open - 1);
            const char state = line[close + 2];
            const int parent = std::atoi(line.c_str() + close + 4);
            if (comm == "tarvo" && parent == 1 && state != 'Z') alive = true;
        }
        if (!alive) return;
        usleep(20000);
    }
}

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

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

bool has_7z() { return tarvo::test::run("command -v 7z >/dev/null 2>&1") == 0; }

// Every table's live records (their bytes), sorted: what a restore must give back.
using Rows = std::map<int, std::vector<std::string>>;

class BatchBackup : public ::testing::Test {
protected:
    void SetUp() override {
        if (!has_7z()) GTEST_SKIP() << "7z (p7zip-full) is not installed";
        root = fs::path(testing::TempDir()) / ("batch_backup" + std::to_string(getpid()));
        fs::remove_all(root);
        for (const char* f : {"inst", "dados", "copias"}) fs::create_directories(root / f);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(root);
    }
    fs::path data() const { return root / "dados"; }
    // Table n of the data folder written with these records.
    void table(int n, const std::vector<std::map<std::string, Value>>& records) {
        const std::string path = (data() / store::declaration_file(n)).string();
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
    void clients(int count) {
        std::vector<std::map<std::string, Value>> reg, sum, lines, assets;
        for (int i = 0; i < count; ++i) {
            const std::string cpf = cpf_of(200000000 + i * 7919);
            reg.push_back({{"CPF", Value(cpf)}, {"NOMECONTR", Value("CLIENTE " + std::to_string(i))}});
            sum.push_back({{"CPF", Value(cpf)}});
            lines.push_back({{"CPF", Value(cpf)}, {"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(30000.0 + i)}});
            assets.push_back({{"CPF", Value(cpf)}, {"I7_1", Value(1)}, {"I7_5", Value(61)}, {"I7_3", Value(10.0)}, {"I7_4", Value(20.0 + i)}});
        }
        table(9, reg);
        table(1, sum);
        table(2, lines);
        table(4, assets);
    }
    int batch(const std::string& verb, const std::string& tail, const std::string& prefix = "") {
        const std::string command = "cd " + (root / "inst").string() + " && DIR2021=" + (root / "inst").string() +
                                    " TERMINAL=09 " + prefix + TARVO_PROGRAM + " --batch " + verb + " --folder " +
                                    data().string() + " " + tail + " >" + (root / "out.txt").string() + " 2>" +
                                    (root / "err.txt").string();
        const int status = test::run(command);
        out = read_bytes(root / "out.txt");
        err = read_bytes(root / "err.txt");
        return status;
    }
    Rows rows() {
        Rows r;
        for (int n = 1; n <= 21; ++n) {
            const std::string f = store::find_file((data() / (store::declaration_file(n) + ".DBF")).string());
            if (f.empty()) continue;
            store::Table t;
            EXPECT_EQ(t.open(f, store::OpenMode::Shared), store::OpenStatus::Ok) << f;
            if (!t.is_open()) continue;
            std::vector<std::string> images;
            for (t.go_top(); !t.eof(); t.skip()) images.emplace_back(t.record_image());
            std::sort(images.begin(), images.end());
            if (!images.empty()) r[n] = std::move(images);
        }
        return r;
    }
    // Every file of the data folder with its bytes.
    std::map<std::string, std::string> files() {
        std::map<std::string, std::string> f;
        for (const auto& e : fs::recursive_directory_iterator(data()))
            if (e.is_regular_file()) f[fs::relative(e.path(), data()).string()] = read_bytes(e.path());
        return f;
    }
    fs::path root;
    std::string out, err;
};

TEST_F(BatchBackup, TwoHundredClientsBackedUpDamagedAndRestoredThroughKillsComeBackExactly) {
    clients(200);
    ASSERT_EQ(batch("calc", ""), 0) << err;  // a folder the program has used: indexes, every table
    const Rows before = rows();
    ASSERT_GE(before.at(9).size(), 200u);
    const std::string archive = (root / "copias" / "IR_ZIP21.7z").string();

    // A backup killed at a random moment leaves no archive or leftovers that a rerun trips on.
    std::random_device rd;
    std::mt19937 random(rd());
    const double cut = std::uniform_real_distribution<double>(0.02, 0.6)(random);
    SCOPED_TRACE("backup killed after " + std::to_string(cut) + " s");
    (void)batch("backup", "--arquivo " + archive, "timeout -s KILL " + std::to_string(cut) + " ");
    wait_for_killed_runs();
    ASSERT_EQ(batch("backup", "--arquivo " + archive), 0) << err;
    EXPECT_EQ(out, archive + ";gravado;21;" + out.substr(out.rfind(';') + 1)) << out;
    const std::string archived = read_bytes(archive);
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(root / "copias")) leftovers += e.path().filename() != "IR_ZIP21.7z";
    EXPECT_EQ(leftovers, 0);  // the killed run's temporary files, removed by the next backup

    // Three tables damaged: one deleted, one cut short, one overwritten by another table.
    fs::remove(data() / "IMP0421.DBF");
    const std::string lines = read_bytes(data() / "IMP0221.DBF");
    write_bytes(data() / "IMP0221.DBF", lines.substr(0, lines.size() / 2));
    write_bytes(data() / "IMP0921.DBF", read_bytes(data() / "IMP0121.DBF"));

    for (int round = 0; round < 3; ++round) {
        const double at = std::uniform_real_distribution<double>(0.02, 0.8)(random);
        SCOPED_TRACE("restore killed after " + std::to_string(at) + " s");
        (void)batch("restore", "--arquivo " + archive, "timeout -s KILL " + std::to_string(at) + " ");
        wait_for_killed_runs();
    }
    ASSERT_EQ(batch("restore", "--arquivo " + archive), 0) << err;
    EXPECT_EQ(out.substr(0, out.find(";restaurada;21;")), data().string()) << out;
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(read_bytes(archive), archived);  // the archive is never changed
    for (const auto& e : fs::directory_iterator(data())) EXPECT_EQ(e.path().filename().string().find("RESTAURA"), std::string::npos);
    // The indexes were rebuilt: the register found by CPF, and the folder computes.
    ASSERT_TRUE(fs::exists(data() / "IMP0921.CDX"));
    EXPECT_EQ(batch("calc", ""), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 200) << out;
}

TEST_F(BatchBackup, ACorruptArchiveIsRefusedWithNothingChanged) {
    clients(3);
    ASSERT_EQ(batch("calc", ""), 0) << err;
    const std::string archive = (root / "copias" / "IR_ZIP21.zip").string();
    ASSERT_EQ(batch("backup", "--arquivo " + archive), 0) << err;
    const std::string good = read_bytes(archive);
    const auto folder = files();
    // Bytes changed in the middle, then the archive cut short: each refused.
    std::string bad = good;
    for (std::size_t i = bad.size() / 3; i < bad.size() / 3 + 16; ++i) bad[i] = char(~bad[i]);
    for (const std::string& damaged : {bad, good.substr(0, good.size() * 2 / 3)}) {
        const std::string path = (root / "copias" / "RUIM21.zip").string();
        write_bytes(path, damaged);
        EXPECT_EQ(batch("restore", "--arquivo " + path), 1) << out;
        EXPECT_NE(err.find("danificad"), std::string::npos) << err;
        EXPECT_EQ(files(), folder);
        EXPECT_EQ(read_bytes(path), damaged);
    }
    // An archive holding something other than the folder's tables.
    write_bytes(root / "copias" / "IMP0121.DBF", "x");
    write_bytes(root / "copias" / "LEIAME.TXT", "x");
    ASSERT_EQ(test::run("cd " + (root / "copias").string() + " && 7z a -tzip -bd outro.zip LEIAME.TXT IMP0121.DBF >/dev/null"), 0);
    EXPECT_EQ(batch("restore", "--arquivo " + (root / "copias" / "outro.zip").string()), 1);
    EXPECT_NE(err.find("LEIAME.TXT"), std::string::npos) << err;
    EXPECT_EQ(files(), folder);
    // A missing archive is a wrong command line.
    EXPECT_EQ(batch("restore", "--arquivo " + (root / "copias" / "nada.7z").string()), 2);
    EXPECT_EQ(batch("backup", ""), 2);
}

TEST_F(BatchBackup, RestoreRefusedWhileATerminalHasATableOpenAndAMissingArchiverNamesItsPackage) {
    clients(3);
    ASSERT_EQ(batch("calc", ""), 0) << err;
    const std::string archive = (root / "copias" / "IR_ZIP21.7z").string();
    ASSERT_EQ(batch("backup", "--arquivo " + archive), 0) << err;
    const auto folder = files();
    {
        store::Table open_elsewhere;
        ASSERT_EQ(open_elsewhere.open((data() / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        EXPECT_EQ(batch("restore", "--arquivo " + archive, "TARVO_ESPERA=0.3 "), 1);
        EXPECT_NE(err.find("IMP0921.DBF"), std::string::npos) << err;
        EXPECT_NE(err.find("aberta em outro terminal"), std::string::npos) << err;
        EXPECT_EQ(files(), folder);
        // Reading terminals do not stop a backup.
        EXPECT_EQ(batch("backup", "--arquivo " + (root / "copias" / "outra.7z").string(), "TARVO_ESPERA=0.3 "), 0) << err;
    }
    EXPECT_EQ(batch("backup", "--arquivo " + (root / "copias" / "x.7z").string(), "TARVO_7Z=/nao/existe/7z "), 3);
    EXPECT_NE(err.find("p7zip-full"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(root / "copias" / "x.7z"));
    EXPECT_EQ(batch("restore", "--arquivo " + archive, "TARVO_7Z=/nao/existe/7z "), 3);
    EXPECT_EQ(files(), folder);
}

TEST_F(BatchBackup, AFolderArchivedIntoItselfHoldsOnlyItsTables) {
    clients(2);
    const std::string archive = (data() / "IR_ZIP21.zip").string();
    ASSERT_EQ(batch("backup", "--arquivo " + archive), 0) << err;
    ASSERT_EQ(test::run("7z l -slt -ba " + archive + " | grep -c '^Path = ' > " + (root / "n.txt").string()), 0);
    EXPECT_EQ(std::stoi(read_bytes(root / "n.txt")), 21);
    // Run again over the archive now in the folder: replaced, still only the tables.
    ASSERT_EQ(batch("backup", "--arquivo " + archive), 0) << err;
    ASSERT_EQ(test::run("7z l -slt -ba " + archive + " | grep -c '^Path = ' > " + (root / "n.txt").string()), 0);
    EXPECT_EQ(std::stoi(read_bytes(root / "n.txt")), 21);
    // Restored from there, the archive stays.
    ASSERT_EQ(batch("restore", "--arquivo " + archive), 0) << err;
    EXPECT_TRUE(fs::exists(archive));
}

}  // namespace
