// The backup and restore of a data folder through the real `7z`: a restore killed at each
// of its write points leaves the folder wholly as before or, once it is opened again,
// wholly as restored; the archive's entries are the folder's tables by name.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "core/cp850.h"
#include "declarations/journal.h"
#include "store/crash_point.h"
#include "tests/store/store_fixture.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/archiver.h"
#include "utilities/backup.h"
#include "utilities/backup_commands.h"

namespace tarvo::utilities::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<int, std::vector<std::string>>;

int g_kill_at = 0;
int g_points = 0;
std::vector<std::string> g_names;
void count_or_kill(const char* point) {
    if (g_kill_at == 0) g_names.push_back(point);
    if (++g_points == g_kill_at) ::raise(SIGKILL);
}

class BackupTest : public UtilitiesTest {
protected:
    void SetUp() override {
        UtilitiesTest::SetUp();
        std::string why;
        if (!archiver_available(why)) GTEST_SKIP() << "7z (p7zip-full) is not installed";
        for (const char* cpf : {"11144477735", "52998224725"}) {
            add(9, {{"CPF", Value(std::string(cpf))}, {"NOMECONTR", Value(std::string("CLIENTE ") + cpf)}});
            add(2, {{"CPF", Value(std::string(cpf))}, {"I1_1", Value("J")}, {"I1_4", Value(1000.0)}});
        }
        fs::create_directories(root / "copias");
    }
    void TearDown() override {
        store::set_crash_hook(nullptr);
        UtilitiesTest::TearDown();
    }
    std::string folder() const { return access.settings.data_folder; }
    Rows rows() {
        Rows r;
        for (int n = 1; n <= 21; ++n) {
            const std::string f = store::find_file(folder() + "/" + store::declaration_file(n) + ".DBF");
            if (f.empty()) continue;
            store::Table t;
            EXPECT_EQ(t.open(f, store::OpenMode::Shared), store::OpenStatus::Ok) << f;
            std::vector<std::string> images;
            for (t.go_top(); !t.eof(); t.skip()) images.emplace_back(t.record_image());
            std::sort(images.begin(), images.end());
            if (!images.empty()) r[n] = std::move(images);
        }
        return r;
    }
    std::string archive() const { return (root / "copias" / "IR_ZIP21.zip").string(); }
    void kill_at_each_point(const std::function<bool(store::Access&)>& operation, const std::string& what);
};

TEST_F(BackupTest, TheArchiveHoldsTheTwentyOneTablesByNameAndRestoresThem) {
    BackupReport r;
    ASSERT_TRUE(backup_folder(access, archive(), std::chrono::seconds(1), r)) << r.why;
    EXPECT_EQ(r.tables, 21);
    std::vector<ArchiveEntry> entries;
    std::string why;
    ASSERT_TRUE(list_archive(archive(), entries, why)) << why;
    ASSERT_EQ(entries.size(), 21u);
    EXPECT_EQ(entries[8].name, "IMP0921.DBF");
    EXPECT_EQ(entries[8].crc, file_crc(store::find_file(folder() + "/IMP0921.DBF")));
    // A folder without a register: reported, nothing written.
    fs::create_directories(root / "vazia");
    store::Access other(op);
    other.settings = access.settings;
    other.settings.data_folder = (root / "vazia").string();
    EXPECT_FALSE(backup_folder(other, (root / "copias" / "V.zip").string(), std::chrono::seconds(1), r));
    EXPECT_NE(r.why.find(cp("não tem dados do TARVO2021")), std::string::npos) << r.why;
    EXPECT_FALSE(fs::exists(root / "copias" / "V.zip"));
}

// The folder's tables put back (a restore, a copy brought back) from a picture taken
// now, the folder changed after it, then the operation killed at each write point up to
// the end of its switch: wholly as changed or, once opened, wholly as in the picture.
void BackupTest::kill_at_each_point(const std::function<bool(store::Access&)>& operation, const std::string& what) {
    const Rows pictured = rows();
    // The folder changes after the picture.
    add(2, {{"CPF", Value(std::string("11144477735"))}, {"I1_1", Value("F")}, {"I1_4", Value(5.0)}});
    add(9, {{"CPF", Value(std::string("39053344705"))}, {"NOMECONTR", Value("NOVO")}});
    access.close_all();
    const Rows changed = rows();
    ASSERT_NE(changed, pictured);
    const std::string base = (root / "base").string();
    fs::remove_all(base);
    fs::copy(folder(), base, fs::copy_options::recursive);
    auto reset = [&] {
        fs::remove_all(folder());
        fs::copy(base, folder(), fs::copy_options::recursive);
    };
    g_kill_at = 0;
    g_points = 0;
    g_names.clear();
    store::set_crash_hook(count_or_kill);
    ASSERT_TRUE(operation(access)) << what;
    store::set_crash_hook(nullptr);
    access.close_all();
    ASSERT_EQ(rows(), pictured) << what;
    // The points up to the end of the switch (the index builds after it are the table
    // engine's own, whose crashes its tests cover).
    const auto end = std::find(g_names.begin(), g_names.end(), std::string("switch:done"));
    ASSERT_NE(end, g_names.end());
    const int points = int(end - g_names.begin()) + 2;
    ASSERT_GT(points, 21);
    for (int n = 1; n <= points; ++n) {
        reset();
        const int status = store::test::in_child([&] {
            g_kill_at = n;
            g_points = 0;
            store::set_crash_hook(count_or_kill);
            (void)operation(access);
            return 0;
        });
        ASSERT_EQ(status, -SIGKILL) << what << " point " << n;
        ScriptedOperator next_op;
        store::Access next(next_op);
        next.settings = access.settings;
        declarations::complete_pending_saves(next);
        next.close_all();
        const Rows now = rows();
        EXPECT_TRUE(now == changed || now == pictured) << what << " killed at point " << n << " (" << g_names[std::size_t(n - 1)] << ")";
        if (now == pictured) {
            for (const auto& e : fs::directory_iterator(folder())) {
                EXPECT_EQ(e.path().filename().string().find("RESTAURA"), std::string::npos) << n;
                EXPECT_EQ(e.path().filename().string().find("COPIA.TMP"), std::string::npos) << n;
            }
        }
        if (HasFailure()) return;
    }
    reset();
}

TEST_F(BackupTest, ARestoreKilledAtEachWritePointIsWholeOnceTheFolderIsOpened) {
    BackupReport r;
    ASSERT_TRUE(backup_folder(access, archive(), std::chrono::seconds(1), r)) << r.why;
    kill_at_each_point([&](store::Access& a) { return restore_folder(a, archive(), std::chrono::seconds(1), r); },
                       "restore");
}

TEST_F(BackupTest, APlainCopyAndItsReturnKilledAtEachWritePoint) {
    BackupReport r;
    const std::string copy = (root / "copia").string();
    fs::create_directories(copy);
    ASSERT_TRUE(copy_tables(access, copy, std::chrono::seconds(1), r)) << r.why;
    EXPECT_EQ(r.tables, 21);
    EXPECT_TRUE(fs::exists(fs::path(copy) / "IMP0921.CDX"));  // a data folder the program opens
    kill_at_each_point([&](store::Access& a) { return bring_back_copy(a, copy, std::chrono::seconds(1), r); },
                       "copy brought back");
    // A folder without this year's tables.
    fs::create_directories(root / "outra");
    std::ofstream(root / "outra" / "IMP0920.DBF") << "x";
    EXPECT_FALSE(bring_back_copy(access, (root / "outra").string(), std::chrono::seconds(1), r));
    EXPECT_EQ(r.why, "O " + (root / "outra").string() + cp(" não contém dados do TARVO2021"));
}

TEST_F(BackupTest, APlainCopyIntoAFolderKilledAtEachWritePoint) {
    BackupReport r;
    const std::string picture = (root / "retrato").string();
    fs::create_directories(picture);
    ASSERT_TRUE(copy_tables(access, picture, std::chrono::seconds(1), r)) << r.why;
    kill_at_each_point(
        [&](store::Access& a) {
            store::Access from(a.op());
            from.settings = a.settings;
            from.settings.data_folder = picture;
            const bool ok = copy_tables(from, a.settings.data_folder, std::chrono::seconds(1), r);
            from.close_all();
            return ok;
        },
        "copy into the folder");
}

TEST_F(BackupTest, NoFolderChangedWhenTheArchiveIsNotOneOfThisSystem) {
    const std::string other = (root / "copias" / "outro.zip").string();
    std::ofstream(root / "copias" / "IMP0121.DBF") << "x";
    ASSERT_EQ(std::system(("cd " + (root / "copias").string() + " && 7z a -tzip -bd outro.zip IMP0121.DBF >/dev/null").c_str()), 0);
    const Rows before = rows();
    BackupReport r;
    EXPECT_FALSE(restore_folder(access, other, std::chrono::seconds(1), r));
    EXPECT_NE(r.why.find("IMP0921.DBF"), std::string::npos) << r.why;  // no register in it
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace tarvo::utilities::test

namespace tarvo::utilities::test {
namespace {

// The menu's backups of one folder and of every folder, with the operator's answers.
TEST_F(BackupTest, TheCommandsOfOneFolderAndOfEveryFolder) {
    // No to "Recupera os dados em ": nothing extracted; the archive copied first stays.
    bool done = false;
    op.answer("S");
    ASSERT_TRUE(BKMANUAL(access, (root / "copias").string(), folder(), &done));
    ASSERT_TRUE(done);
    add(2, {{"CPF", Value(std::string("11144477735"))}, {"I1_1", Value("F")}, {"I1_4", Value(5.0)}});
    access.close_all();
    const Rows changed = rows();
    op.answer("N");
    EXPECT_TRUE(VOMANUAL(access, folder(), (root / "copias").string(), true));
    EXPECT_TRUE(op.saw("Recupera os dados em "));
    EXPECT_EQ(rows(), changed);
    EXPECT_TRUE(fs::exists(fs::path(folder()) / archive_name()));
    // Yes from another folder: restored, the archive left where it was.
    op.answer("S");
    EXPECT_TRUE(VOMANUAL(access, folder(), (root / "copias").string()));
    EXPECT_NE(rows(), changed);
    EXPECT_TRUE(fs::exists(root / "copias" / archive_name()));

    // Every folder onto a drive: a folder without a register is reported and the next goes on;
    // a folder already on the drive is archived into itself.
    const fs::path drive = root / "drive";
    fs::create_directories(drive / "ja_no_drive");
    fs::create_directories(root / "sem_cadastro");
    fs::copy(folder(), drive / "ja_no_drive", fs::copy_options::recursive);
    const std::vector<std::string> list = {(root / "sem_cadastro").string(), folder(), (drive / "ja_no_drive").string()};
    op.answer("S");
    op.answer("S");
    EXPECT_TRUE(BKAUTOMA(access, list, drive.string()));
    EXPECT_TRUE(op.saw(cp("não tem dados do TARVO2021")));
    EXPECT_TRUE(fs::exists(fs::path(folder_on_drive(drive.string(), folder())) / archive_name()));
    EXPECT_TRUE(fs::exists(drive / "ja_no_drive" / archive_name()));
    EXPECT_EQ(folder_on_drive(drive.string(), (drive / "ja_no_drive").string()), (drive / "ja_no_drive").string());
    EXPECT_EQ(op.unused_answers(), 0u);
}

}  // namespace
}  // namespace tarvo::utilities::test

namespace tarvo::utilities::test {
namespace {

TEST_F(BackupTest, TheCopyOfEveryFolderWithOneAlreadyOnTheDrive) {
    const fs::path drive = root / "drive";
    fs::create_directories(drive / "ja");
    fs::copy(folder(), drive / "ja", fs::copy_options::recursive);
    // Yes: the folder on the drive is passed over, the other copied.
    op.answer("S");
    EXPECT_EQ(FAZ_COPIA_TODAS(access, {folder(), (drive / "ja").string()}, drive.string()),
              cp("Feita a cópia de uma pasta\nSaltado 1 pasta"));
    EXPECT_TRUE(fs::exists(fs::path(folder_on_drive(drive.string(), folder())) / "IMP0921.DBF"));
    // No ends the walk, and the summary is still shown.
    op.answer("N");
    EXPECT_EQ(FAZ_COPIA_TODAS(access, {(drive / "ja").string(), folder()}, drive.string()), "Foram copiadas  0 pastas");
    EXPECT_TRUE(op.saw("Foram copiadas  0 pastas"));
    EXPECT_EQ(copies_summary(1, 0), cp("Feita a cópia de uma unica pasta"));
    EXPECT_EQ(copies_summary(3, 2), "Foram copiadas  3 pastas\nSaltadas 2 pastas");
    EXPECT_EQ(op.unused_answers(), 0u);
}

}  // namespace
}  // namespace tarvo::utilities::test

namespace tarvo::utilities::test {
namespace {

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The filing program's folder of transmitted declarations: its files copied plainly, and
// archived and put back through the real `7z`; a copy or a restore killed at each point
// leaves every file old or new, and a rerun completes it.
class FilingFilesTest : public BackupTest {
protected:
    void SetUp() override {
        BackupTest::SetUp();
        if (IsSkipped()) return;
        filing = root / "transmitidas";
        fs::create_directories(filing);
        for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
                 {"11144477735-IRPF-A-2021-2020-ORIGI.DEC", "declaracao 1"},
                 {"52998224725-irpf-a-2021-2020-origi.dec", "declaracao 2"},
                 {"11144477735-IRPF-A-2021-2020-ORIGI.REC", "recibo"},
                 {"11144477735.DBK", "copia"},
                 {"52998224725.bak", "copia antiga"},
                 {"LEIAME.TXT", "outro"}})
            std::ofstream(filing / name, std::ios::binary) << text;
    }
    std::map<std::string, std::string> contents(const fs::path& folder) {
        std::map<std::string, std::string> r;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) r[e.path().filename().string()] = bytes_of(e.path());
        return r;
    }
    // `operation` run whole once from the files `start` of `dir` (its points counted), then
    // from `start` again killed at each point: every file is then its old or its new self,
    // none damaged nor lost, and a rerun ends with the whole result and no leftovers.
    void kill_at_each_point(const fs::path& dir, const std::map<std::string, std::string>& start,
                            const std::function<bool()>& operation, const std::string& what) {
        const auto reset = [&] {
            fs::remove_all(dir);
            fs::create_directories(dir);
            for (const auto& [name, bytes] : start) std::ofstream(dir / name, std::ios::binary) << bytes;
        };
        const auto entries = [&] {
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            return names;
        };
        reset();
        g_kill_at = 0;
        g_points = 0;
        g_names.clear();
        store::set_crash_hook(count_or_kill);
        ASSERT_TRUE(operation()) << what;
        store::set_crash_hook(nullptr);
        const auto end = contents(dir);
        const auto end_entries = entries();
        ASSERT_NE(end, start) << what;
        const int points = g_points;
        ASSERT_GE(points, 3) << what;
        for (int n = 1; n <= points; ++n) {
            reset();
            const int status = store::test::in_child([&] {
                g_kill_at = n;
                g_points = 0;
                store::set_crash_hook(count_or_kill);
                (void)operation();
                return 0;
            });
            ASSERT_EQ(status, -SIGKILL) << what << " point " << n;
            const auto now = contents(dir);
            for (const auto& [name, bytes] : now) {
                if (name.find(".tmp") != std::string::npos && !end.count(name)) continue;  // a copy's own scratch
                const bool old = start.count(name) && start.at(name) == bytes, done = end.count(name) && end.at(name) == bytes;
                EXPECT_TRUE(old || done) << what << " killed at " << g_names[std::size_t(n - 1)] << " (" << n << "): " << name;
            }
            for (const auto& [name, bytes] : start)
                EXPECT_EQ(now.count(name), 1u) << what << " lost " << name << " at point " << n;
            // Run again, it completes the work and clears what the killed run left.
            ASSERT_TRUE(operation()) << what << " rerun after point " << n;
            EXPECT_EQ(contents(dir), end) << what << " rerun after point " << n;
            EXPECT_EQ(entries(), end_entries) << what << " rerun after point " << n;
            if (HasFailure()) return;
        }
    }
    fs::path filing;
};

TEST_F(FilingFilesTest, TheDeclarationsReceiptsAndCopiesAreCopiedAndCounted) {
    const fs::path to = root / "copias";
    std::ofstream(to / "11144477735.DBK") << "velha";  // replaced by the copy
    ASSERT_TRUE(COPI_RECEITA(access, filing.string(), to.string()));
    const std::string summary = cp("Copiados   5 arquivos\n  2 declarações,   1 Recibos e   2 cópias");
    EXPECT_TRUE(op.saw(summary)) << summary;
    auto copied = contents(to);
    auto expected = contents(filing);
    expected.erase("LEIAME.TXT");
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(filing_copy_summary(1, 0, 0), cp("Copiado   1 arquivo\n  1 declarações,   0 Recibos e   0 cópias"));
    // A folder without the filing program's files: told, nothing copied.
    fs::create_directories(root / "vazia");
    EXPECT_FALSE(COPI_RECEITA(access, (root / "vazia").string(), to.string()));
    EXPECT_TRUE(op.saw(cp("O local escolhido não contém dados do Programa da Receita")));
    EXPECT_EQ(contents(to), copied);
}

TEST_F(FilingFilesTest, TheArchiveOfTheTransmittedDeclarationsAndItsReturn) {
    const fs::path to = root / "copias";
    const auto before = contents(filing);
    bool done = false;
    op.answer("S");
    ASSERT_TRUE(BKMANUAL_RECEITA(access, to.string(), filing.string(), &done));
    ASSERT_TRUE(done);
    const fs::path archive = to / filing_archive_name();
    EXPECT_EQ(filing_archive_name(), "RF_ZIP21.zip");
    std::vector<ArchiveEntry> entries;
    std::string why;
    ASSERT_TRUE(list_archive(archive.string(), entries, why)) << why;
    EXPECT_EQ(entries.size(), before.size());  // every file of the folder
    const std::string archived = bytes_of(archive);

    // Damage: one file changed, one deleted. No extracts nothing; Yes puts all back.
    std::ofstream(filing / "11144477735-IRPF-A-2021-2020-ORIGI.REC") << "estragado";
    fs::remove(filing / "11144477735.DBK");
    const auto damaged = contents(filing);
    op.answer("N");
    EXPECT_TRUE(VOMANUAL_RECEITA(access, filing.string(), to.string()));
    EXPECT_EQ(contents(filing), damaged);
    op.answer("S");
    EXPECT_TRUE(VOMANUAL_RECEITA(access, filing.string(), to.string()));
    EXPECT_EQ(contents(filing), before);
    EXPECT_EQ(bytes_of(archive), archived);  // the archive is never changed

    // Archived into its own folder, twice: the archive never holds itself.
    op.answer("S");
    op.answer("S");
    ASSERT_TRUE(BKMANUAL_RECEITA(access, filing.string(), filing.string(), &done));
    ASSERT_TRUE(BKMANUAL_RECEITA(access, filing.string(), filing.string(), &done));
    ASSERT_TRUE(list_archive((filing / filing_archive_name()).string(), entries, why)) << why;
    EXPECT_EQ(entries.size(), before.size());

    // A folder without files: reported, no archive.
    fs::create_directories(root / "vazia");
    EXPECT_TRUE(BKMANUAL_RECEITA(access, (root / "vazia").string(), (root / "vazia").string(), &done));
    EXPECT_FALSE(done);
    EXPECT_TRUE(op.saw(cp("não tem dados da Receita")));
    EXPECT_FALSE(fs::exists(root / "vazia" / filing_archive_name()));
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST_F(FilingFilesTest, ACopyOfTheFilesKilledAtEachPointLeavesEachFileOldOrNew) {
    const fs::path to = root / "copias";
    const std::map<std::string, std::string> start = {{"11144477735.DBK", "velha"}, {"OUTRO.TXT", "fica"}};
    kill_at_each_point(to, start, [&] { return COPI_RECEITA(access, filing.string(), to.string()); }, "copy");
    EXPECT_EQ(std::count(g_names.begin(), g_names.end(), std::string(plain_point::kRenamed)), 5);
}

TEST_F(FilingFilesTest, ARestoreOfTheArchiveKilledAtEachPointLeavesEachFileOldOrNew) {
    const fs::path copies = root / "copias";
    bool done = false;
    op.answer("S");
    ASSERT_TRUE(BKMANUAL_RECEITA(access, copies.string(), filing.string(), &done));
    ASSERT_TRUE(done);
    const std::string archive = (copies / filing_archive_name()).string(), archived = bytes_of(archive);
    auto damaged = contents(filing);
    damaged["11144477735-IRPF-A-2021-2020-ORIGI.REC"] = "estragado";
    damaged.erase("11144477735.DBK");
    damaged["NOVO.TXT"] = "fica";
    BackupReport r;
    kill_at_each_point(filing, damaged, [&] { return restore_plain_files(archive, filing.string(), r); }, "restore");
    EXPECT_EQ(bytes_of(archive), archived);
}

TEST_F(FilingFilesTest, ACorruptOrForeignArchiveChangesNothing) {
    const fs::path bad = root / "ruim";
    fs::create_directories(bad / "sub");
    const auto before = contents(filing);
    // Cut short.
    std::ofstream(bad / filing_archive_name(), std::ios::binary) << "PK\x03\x04 cortado";
    op.answer("S");
    EXPECT_FALSE(VOMANUAL_RECEITA(access, filing.string(), bad.string()));
    EXPECT_EQ(contents(filing), before);
    // An entry with a path of its own.
    fs::remove(bad / filing_archive_name());
    std::ofstream(bad / "sub" / "X.DEC") << "x";
    ASSERT_EQ(std::system(("cd " + bad.string() + " && 7z a -tzip -bd " + filing_archive_name() + " sub/X.DEC >/dev/null").c_str()), 0);
    op.answer("S");
    EXPECT_FALSE(VOMANUAL_RECEITA(access, filing.string(), bad.string()));
    EXPECT_EQ(contents(filing), before);
    EXPECT_FALSE(fs::exists(filing / "sub"));
    EXPECT_TRUE(fs::exists(bad / filing_archive_name()));
    // A whole archive with one byte of a file's data changed.
    fs::remove(bad / filing_archive_name());
    std::ofstream(bad / "X.DEC") << std::string(4000, 'd');
    ASSERT_EQ(std::system(("cd " + bad.string() + " && 7z a -tzip -mx0 -bd " + filing_archive_name() + " X.DEC >/dev/null").c_str()), 0);
    std::string bytes = bytes_of(bad / filing_archive_name());
    const auto at = bytes.find(std::string(100, 'd'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'x';
    std::ofstream(bad / filing_archive_name(), std::ios::binary | std::ios::trunc) << bytes;
    op.answer("S");
    EXPECT_FALSE(VOMANUAL_RECEITA(access, filing.string(), bad.string()));
    EXPECT_EQ(contents(filing), before);
    EXPECT_EQ(bytes_of(bad / filing_archive_name()), bytes);
    for (const auto& e : fs::directory_iterator(filing)) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

}  // namespace
}  // namespace tarvo::utilities::test
