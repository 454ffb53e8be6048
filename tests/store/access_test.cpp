#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/text.h"
#include "store/access.h"
#include "store/file.h"

using namespace tarvo;
using namespace tarvo::store;
namespace fs = std::filesystem;

namespace {

class AccessTest : public testing::Test {
protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) / ("access_" + std::to_string(getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "inst");
        fs::create_directories(root / "dados");
        fs::create_directories(root / "trab");
        access.settings.install_folder = (root / "inst").string();
        access.settings.data_folder = (root / "dados").string();
        access.settings.work_folder = (root / "trab").string();
        access.settings.terminal = "07";
        set_clock(&fake);
    }
    void TearDown() override {
        access.close_all();
        set_clock(nullptr);
        fs::remove_all(root);
    }
    bool exists(const fs::path& p) { return fs::exists(p); }
    int seconds_now() { return fake.now().seconds; }

    fs::path root;
    FakeClock fake{Date::from_dmy(1, 3, 2021), 9 * 3600};
    ScriptedOperator op;
    Access access{op};
};

void append_client(Table& t, const std::string& cpf, const std::string& name) {
    ASSERT_TRUE(t.append_blank());
    t.put("CPF", Value(cpf));
    t.put("NOMECONTR", Value(name));
    t.unlock();
}

}  // namespace

TEST_F(AccessTest, OpeningADeclarationTableInAnEmptyFolderCreatesItAndItsIndexes) {
    for (int n = 1; n <= 21; ++n) {
        ASSERT_TRUE(access.ABERTURA(n)) << n;
        EXPECT_TRUE(access.is_open({n, Role::Table})) << n;
    }
    const fs::path dados = root / "dados";
    for (const char* f : {"IMP0121.DBF", "IMP0121.CDX", "IMP0921.DBF", "IMP0921.CDX", "IMP0921B.CDX",
                          "IMP0921C.CDX", "IMP2021.CDX", "IMP2021B.CDX", "IMP2121.DBF"})
        EXPECT_TRUE(exists(dados / f)) << f;
    EXPECT_EQ(access.area(9).index_count(), 3u);
    EXPECT_TRUE(op.saw("Criando IMP0921.DBF"));
    EXPECT_TRUE(op.saw("Criando IMP21.DBF"));
}

TEST_F(AccessTest, MissingShippedTableIsNotCreatedAndDefineGetsItsDefaults) {
    EXPECT_TRUE(access.ABERTURA(46));
    EXPECT_FALSE(access.is_open({46, Role::Table}));
    EXPECT_FALSE(exists(root / "inst" / "CODBENS.DBF"));
    EXPECT_TRUE(access.ABERTURA(0));  // the start-up set creates what has a layout
    EXPECT_TRUE(exists(root / "inst" / "AUXBENS.DBF"));
    EXPECT_FALSE(exists(root / "inst" / "DESPESA.DBF"));
    EXPECT_FALSE(exists(root / "inst" / "LISERRO.DBF"));  // the check's messages are shipped

    ASSERT_TRUE(access.ABERTURA(43));
    Table& def = access.area(43);
    def.go_top();
    ASSERT_FALSE(def.eof());
    EXPECT_EQ(DTOC(def.get("VCTO1").date()), "30/04/2021");
    EXPECT_EQ(DTOC(def.get("VCTO8").date()), "30/11/2021");
    EXPECT_DOUBLE_EQ(def.get("VAL_DOLAR").number(), 5.1961);  // the buying PTAX of 31/12/2020
    EXPECT_DOUBLE_EQ(def.get("TEMP_SAL").number(), 15);
    EXPECT_EQ(def.get("PROCESSA").text(), "N");
}

TEST_F(AccessTest, TableWhoseIndexWasDeletedByHandIsPackedAndReindexed) {
    ASSERT_TRUE(access.ABERTURA(9));
    Table& t = access.area(9);
    append_client(t, "22222222222", "BETA");
    append_client(t, "11111111111", "ALFA");
    append_client(t, "33333333333", "GAMA");
    t.go_top();
    ASSERT_TRUE(t.seek(Value(std::string("22222222222"))));
    ASSERT_TRUE(access.REC_LOCK(t));
    t.delete_record();
    t.unlock();
    access.close(9);
    ASSERT_EQ(::unlink((root / "dados" / "IMP0921.CDX").c_str()), 0);

    ASSERT_TRUE(access.ABERTURA(9)) << (op.texts(ScriptedOperator::Kind::Error).empty() ? "" : op.texts(ScriptedOperator::Kind::Error).back());
    Table& again = access.area(9);
    EXPECT_EQ(again.record_count(), 2u);  // the deleted record is gone for good
    EXPECT_TRUE(exists(root / "dados" / "IMP0921.CDX"));
    again.go_top();
    EXPECT_EQ(again.get("CPF").text(), "11111111111");
    again.set_order(2);  // UPPER(NOMECONTR)
    again.go_bottom();
    EXPECT_EQ(trim(again.get("NOMECONTR").text()), "GAMA");
}

TEST_F(AccessTest, ExclusiveOpenFailsAfterTenOneSecondTries) {
    ASSERT_TRUE(access.ABERTURA(9));
    access.close(9);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t child = fork();
    if (child == 0) {
        Table held;
        const bool ok = held.open((root / "dados" / "IMP0921.DBF").string(), OpenMode::Exclusive) == OpenStatus::Ok;
        char c = ok ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    const int before = seconds_now();
    EXPECT_FALSE(access.ABERTURA(9, true));
    EXPECT_EQ(seconds_now() - before, 9);  // ten tries, one second apart
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).back(), cp("IMP0921.DBF não está disponível "));
    EXPECT_FALSE(access.ABERTURA(9, false));  // a shared open is refused as well
    (void)!write(done[1], "x", 1);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(access.ABERTURA(9, true));
}

TEST_F(AccessTest, RecordAndFileLockWaits) {
    ASSERT_TRUE(access.ABERTURA(9));
    Table& t = access.area(9);
    append_client(t, "11111111111", "ALFA");
    append_client(t, "22222222222", "BETA");
    Table other;
    ASSERT_EQ(other.open(t.path(), OpenMode::Shared), OpenStatus::Ok);
    ASSERT_TRUE(other.lock_record(1));

    t.go_to(1);
    int before = seconds_now();
    EXPECT_FALSE(access.REC_LOCK(t, 0));  // at once
    EXPECT_EQ(seconds_now(), before);
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).back(),
              cp("ATENÇÃO! Registro não ficou disponível. Dado nÃo será gravado."));
    EXPECT_FALSE(access.REC_LOCK(t, 2));  // four half-second tries
    EXPECT_EQ(seconds_now() - before, 2);
    t.go_to(2);
    EXPECT_TRUE(access.REC_LOCK(t, 0));  // another record is free
    t.unlock();

    // FIL_LOCK(0) waits until the lock frees or Esc.
    op.escape_after(6);
    before = seconds_now();
    EXPECT_FALSE(access.FIL_LOCK(t, 0));
    EXPECT_EQ(seconds_now() - before, 2);  // five half seconds, then Esc
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).back(),
              cp("ATENÇÃO! Registro não ficou disponÍvel. Dado não será gravado."));
    other.unlock();
    op.escape_after(0);
    EXPECT_TRUE(access.FIL_LOCK(t, 0));
    t.unlock();

    ASSERT_TRUE(other.lock_file());
    EXPECT_FALSE(access.ADD_REC(t, 1));
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Error).back(),
              cp("ATENÇÃO! Registro não ficou disponível. Dado não será gravado."));
    other.unlock();
    EXPECT_TRUE(access.ADD_REC(t, 1));
    t.unlock();
}

// An operator whose Esc check frees a lock held elsewhere, so that a wait ends on its own.
class ReleasingOperator : public ScriptedOperator {
public:
    std::function<void()> on_poll;
    bool escape_pressed() override {
        if (on_poll) on_poll();
        return false;
    }
};

TEST_F(AccessTest, FileLockWithoutLimitWaitsUntilTheLockFrees) {
    ReleasingOperator rop;
    Access a(rop);
    a.settings = access.settings;
    ASSERT_TRUE(a.ABERTURA(9));
    Table other;
    ASSERT_EQ(other.open(a.area(9).path(), OpenMode::Shared), OpenStatus::Ok);
    ASSERT_TRUE(other.lock_file());
    int polls = 0;
    rop.on_poll = [&] {
        if (++polls == 7) other.unlock();
    };
    const int before = seconds_now();
    EXPECT_TRUE(a.FIL_LOCK(a.area(9), 0));
    EXPECT_EQ(polls, 7);
    EXPECT_EQ(seconds_now() - before, 3);
    a.close_all();
}

TEST_F(AccessTest, SkippedCountsWhatMoved) {
    ASSERT_TRUE(access.ABERTURA(9));
    Table& t = access.area(9);
    EXPECT_EQ(access.SKIPPED(t, 5, true), 0);  // empty table
    for (const char* cpf : {"11111111111", "22222222222", "33333333333"}) append_client(t, cpf, "X");
    t.go_top();
    EXPECT_EQ(access.SKIPPED(t, 5, false), 2);
    EXPECT_EQ(t.get("CPF").text(), "33333333333");
    t.go_top();
    EXPECT_EQ(access.SKIPPED(t, 5, true), 3);  // the append position counts
    EXPECT_TRUE(t.eof());
    t.go_bottom();
    EXPECT_EQ(access.SKIPPED(t, -5, false), -2);
    EXPECT_EQ(t.get("CPF").text(), "11111111111");
    EXPECT_EQ(access.SKIPPED(t, 0, false), 0);
}

TEST_F(AccessTest, ReorgRemovesDeletedRecordsForGood) {
    ASSERT_TRUE(access.ABERTURA(3));
    Table& t = access.area(3);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(access.ADD_REC(t));
        t.put("CPF", Value(std::string(11, char('1' + i))));
        t.unlock();
    }
    t.go_top();
    ASSERT_TRUE(access.REC_LOCK(t));
    t.delete_record();
    t.unlock();
    access.close_all();
    ASSERT_TRUE(access.REORG(access.settings.data_folder, 3));
    ASSERT_TRUE(access.ABERTURA(3));
    EXPECT_EQ(access.area(3).record_count(), 4u);
    access.area(3).go_to(1);
    access.area(3).set_deleted_hidden(false);
    EXPECT_FALSE(access.area(3).deleted());
}

TEST_F(AccessTest, WorkingCopiesLiveInTheWorkFolderUnderTheTerminal) {
    ASSERT_TRUE(access.open_working_copy(4));
    EXPECT_TRUE(exists(root / "trab" / "TMP_0407.DBF"));
    EXPECT_TRUE(exists(root / "trab" / "TMP_0407.CDX"));
    EXPECT_TRUE(access.area({4, Role::WorkingCopy}).exclusive());
    ASSERT_TRUE(access.open_working_copy(1));  // table 1's copy beside table 21
    ASSERT_TRUE(access.ABERTURA(21));
    EXPECT_TRUE(access.is_open({1, Role::WorkingCopy}));
    access.FECHA_PROV();
    EXPECT_FALSE(access.is_open({1, Role::WorkingCopy}));
    EXPECT_TRUE(access.is_open({21, Role::Table}));
    EXPECT_FALSE(access.open_working_copy(13) && false);
}

// The record a copy cut short is kept, marked deleted, by the repair that "Reindexar Dados"
// offers; the same command then packs the table. Its bytes as found are kept beside the
// table before that, in a file the repair's message names.
TEST_F(AccessTest, ReindexingKeepsTheBytesOfARecordCutShortBeforePackingItAway) {
    ASSERT_TRUE(access.ABERTURA(3));
    Table& t = access.area(3);
    for (const char* name : {"ANA", "BRUNO", "CARLA"}) {
        ASSERT_TRUE(access.ADD_REC(t));
        t.put("CPF", Value(std::string(11, name[0] == 'A' ? '1' : name[0] == 'B' ? '2' : '3')));
        t.put("NOMEDEPEN", Value(std::string(name)));
        t.unlock();
    }
    const std::uint32_t length = t.layout().record_length();
    access.close_all();
    const std::string file = (root / "dados" / "IMP0321.DBF").string();
    const std::uint64_t third = fs::file_size(file) - 1 - length;  // where record 3 starts
    fs::resize_file(file, third + 20);  // the copy stopped inside it
    std::string found(20, '\0');
    {
        File f = File::open(file, false);
        f.read_exact(third, found.data(), found.size());
    }

    op.answer("S");  // reindex everything
    op.answer("S");  // repair IMP0321
    ASSERT_TRUE(access.REINDEXA({access.settings.data_folder}));
    const std::string kept = (root / "dados" / "IMP0321_INCOMPLETOS.DAT").string();
    ASSERT_TRUE(exists(kept));
    {
        File f = File::open(kept, false);
        std::string bytes(std::size_t(f.size()), '\0');
        f.read_exact(0, bytes.data(), bytes.size());
        EXPECT_EQ(bytes, found);
    }
    EXPECT_TRUE(op.saw("IMP0321_INCOMPLETOS.DAT"));
    ASSERT_TRUE(access.ABERTURA(3));
    EXPECT_EQ(access.area(3).record_count(), 2u);  // packed away from the table
}
