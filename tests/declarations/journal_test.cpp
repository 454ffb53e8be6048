// The save journal: its format, completing unfinished saves, what a save writes.
#include <gtest/gtest.h>
#include <zlib.h>

#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/record_image.h"
#include "declarations/saver.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

class JournalTest : public DeclarationsTest {
protected:
    // A journal for a client: one dependant named `dependant` and the register's name.
    Journal journal_for(const std::string& cpf, const std::string& dependant, const std::string& name) {
        Journal j;
        j.cpf = cpf;
        j.terminal = "05";
        j.sequence = 1;
        store::Imp03Record dep;
        dep.CPF = cpf;
        dep.NOMEDEPEN = dependant;
        j.tables.push_back({3, store::find_table(3)->fields, {image_of(catalogue_layout(3), dep)}, {}});
        store::Imp09Record reg = register_of(cpf);
        reg.CPF = cpf;
        reg.NOMECONTR = name;
        j.tables.push_back({9, store::find_table(9)->fields, {image_of(catalogue_layout(9), reg)}, {}});
        return j;
    }

    std::string read(const std::string& path) { return store::test::read_bytes(path); }
};

TEST_F(JournalTest, FormatRoundTripsAndRefusesDamage) {
    Journal j;
    j.cpf = cpf_of(1);
    j.terminal = "07";
    j.sequence = 0x0102030405060708ull;
    j.tables.push_back({4, {{"CPF", store::FieldType::Character, 11, 0}, {"I7_0", store::FieldType::Numeric, 4, 0}},
                        {" " + cpf_of(1) + "  10", "*" + cpf_of(1) + "  20"},
                        {true, 0x8765431u, 40, {7, 39}, {" " + cpf_of(1) + "   1", " " + cpf_of(1) + "   2"}}});
    j.tables.push_back({9, {{"CPF", store::FieldType::Character, 11, 0}}, {" " + cpf_of(1)}, {}});
    const std::string bytes = encode_journal(j);
    Journal back;
    ASSERT_TRUE(decode_journal(bytes, back));
    EXPECT_EQ(back.cpf, j.cpf);
    EXPECT_EQ(back.terminal, "07");
    EXPECT_EQ(back.sequence, j.sequence);
    ASSERT_EQ(back.tables.size(), 2u);
    EXPECT_EQ(back.tables[0].number, 4);
    EXPECT_EQ(back.tables[0].fields, j.tables[0].fields);
    EXPECT_EQ(back.tables[0].records, j.tables[0].records);
    const LoadedRows& loaded = back.tables[0].loaded;
    EXPECT_TRUE(loaded.known);
    EXPECT_EQ(loaded.generation, 0x8765431u);
    EXPECT_EQ(loaded.count, 40u);
    EXPECT_EQ(loaded.recnos, j.tables[0].loaded.recnos);
    EXPECT_EQ(loaded.images, j.tables[0].loaded.images);
    EXPECT_EQ(back.tables[1].records, j.tables[1].records);
    EXPECT_FALSE(back.tables[1].loaded.known);

    // A journal an earlier version left (no account of the load, version 1) is still read.
    Journal old = j;
    old.tables[0].loaded = {};
    std::string v1 = encode_journal(old);
    v1.resize(v1.size() - 4);  // the checksum
    v1[8] = 1;
    const std::size_t table9 = v1.size() - 1 - (1 + 11) - 4 - (11 + 1 + 2 + 1) - 4 - 4;
    ASSERT_EQ(v1[v1.size() - 1], '\0');
    ASSERT_EQ(v1[table9 - 1], '\0');
    v1.erase(v1.size() - 1, 1);
    v1.erase(table9 - 1, 1);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(v1.data()), uInt(v1.size()));
    for (int i = 0; i < 4; ++i) v1.push_back(char((crc >> (8 * i)) & 0xFF));
    ASSERT_TRUE(decode_journal(v1, back));
    ASSERT_EQ(back.tables.size(), 2u);
    EXPECT_EQ(back.tables[0].records, j.tables[0].records);
    EXPECT_FALSE(back.tables[0].loaded.known);

    for (std::size_t cut : {std::size_t(0), std::size_t(7), bytes.size() / 2, bytes.size() - 1})
        EXPECT_FALSE(decode_journal(bytes.substr(0, cut), back)) << cut;
    for (std::size_t at : {std::size_t(9), std::size_t(40), bytes.size() - 2}) {
        std::string damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x20);
        EXPECT_FALSE(decode_journal(damaged, back)) << at;
    }
    j.tables[0].records.push_back("short");
    EXPECT_THROW(encode_journal(j), store::StoreError);
}

// The group's checksum is joined from its members' own sums: it must be the plain CRC-32 of
// every byte before it, and a group damaged anywhere is refused.
TEST_F(JournalTest, AGroupJournalIsSummedOverEveryByteBeforeItsChecksum) {
    std::vector<Journal> members = {journal_for(cpf_of(1), "A", "ANA"), journal_for(cpf_of(2), "B", "BIA"),
                                    journal_for(cpf_of(3), "C", "CAIO")};
    members[1].tables.front().records.push_back(members[1].tables.front().records.front());
    for (std::size_t n : {std::size_t(0), std::size_t(1), members.size()}) {
        const std::vector<Journal> group(members.begin(), members.begin() + std::ptrdiff_t(n));
        const std::string bytes = encode_group_journal(group);
        ASSERT_GT(bytes.size(), 4u);
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size() - 4));
        std::uint32_t stored = 0;
        for (int i = 0; i < 4; ++i) stored |= std::uint32_t(static_cast<unsigned char>(bytes[bytes.size() - 4 + std::size_t(i)])) << (8 * i);
        EXPECT_EQ(stored, std::uint32_t(crc)) << n << " members";
        std::vector<Journal> back;
        ASSERT_TRUE(decode_group_journal(bytes, back)) << n;
        ASSERT_EQ(back.size(), n);
        for (std::size_t k = 0; k < n; ++k) EXPECT_EQ(back[k].cpf, group[k].cpf);
        for (std::size_t at = 0; at < bytes.size(); at += 97) {
            std::string damaged = bytes;
            damaged[at] = char(damaged[at] ^ 0x20);
            EXPECT_FALSE(decode_group_journal(damaged, back)) << n << " members, byte " << at;
        }
    }
}

TEST_F(JournalTest, UnfinishedSavesAreCompletedByWhoeverOpensTheFolderNext) {
    add_client(1, "ANA");
    add_client(2, "BRUNO");
    add_client(3, "CARLA");
    const std::string folder = root_ + "/data";
    const auto ana = state_of(cpf_of(1));

    // Bruno's save died after its journal was made durable; Carla's is being saved by a
    // live terminal (its lock is held); a half-written journal of Ana's was left behind.
    write_journal(folder, journal_for(cpf_of(2), "ONLY DEP", "BRUNO NOVO"));
    ClientLock carla_saving = ClientLock::try_acquire(folder, cpf_of(3));
    ASSERT_TRUE(carla_saving.held());
    write_journal(folder, journal_for(cpf_of(3), "CARLA DEP", "CARLA NOVA"));
    store::test::write_text(journal_path(folder, cpf_of(1), "04") + ".tmp999_0", "half");

    EXPECT_EQ(complete_pending_saves(tester_->access), 1);
    const auto bruno = state_of(cpf_of(2));
    ASSERT_EQ(bruno.at(3).size(), 1u);
    EXPECT_NE(bruno.at(3)[0].find("ONLY DEP"), std::string::npos);
    EXPECT_EQ(trim(register_of(cpf_of(2)).NOMECONTR), "BRUNO NOVO");
    EXPECT_EQ(bruno.at(4).size(), 2u);  // lists the journal does not hold are not touched
    EXPECT_EQ(state_of(cpf_of(1)), ana);
    EXPECT_EQ(trim(register_of(cpf_of(3)).NOMECONTR), "CARLA");
    EXPECT_EQ(journal_files(), std::vector<std::string>{"SAL" + cpf_of(3) + "_05.JRN"});

    // Replaying it again (a crash after the tables were written) changes nothing.
    write_journal(folder, journal_for(cpf_of(2), "ONLY DEP", "BRUNO NOVO"));
    EXPECT_EQ(complete_pending_saves(tester_->access), 1);
    EXPECT_EQ(state_of(cpf_of(2)), bruno);

    carla_saving.release();
    EXPECT_EQ(complete_pending_saves(tester_->access), 1);
    EXPECT_EQ(trim(register_of(cpf_of(3)).NOMECONTR), "CARLA NOVA");
    EXPECT_TRUE(journal_files().empty());
    expect_indexes_consistent();
}

TEST_F(JournalTest, AGroupAndAnOperationLeftUnfinishedAreCompletedInTheOrderTheyWereMade) {
    // Ana is in a batch's group (with Bruno) and in an operation (with Carla), both left
    // unfinished; whichever was made last is what Ana's declaration ends as, whether Ana's
    // or Carla's changes are completed first.
    struct Case {
        std::uint64_t group, operation;
        const char* ana;
        bool carla_first;
    };
    const std::string folder = root_ + "/data";
    int first = 1;  // each case with clients of its own
    for (const Case& c : {Case{10, 20, "ANA OPERACAO", false}, Case{20, 10, "ANA GRUPO", false},
                          Case{10, 20, "ANA OPERACAO", true}}) {
        SCOPED_TRACE(std::string(c.ana) + (c.carla_first ? ", Carla first" : ""));
        const std::string ana = cpf_of(first), bruno = cpf_of(first + 1), carla = cpf_of(first + 2);
        add_client(first, "ANA");
        add_client(first + 1, "BRUNO");
        add_client(first + 2, "CARLA");
        first += 3;
        std::vector<Journal> members{journal_for(ana, "DEP GRUPO", "ANA GRUPO"),
                                     journal_for(bruno, "DEP GRUPO", "BRUNO GRUPO")};
        for (Journal& j : members) j.sequence = c.group;
        write_journal_file(folder, group_journal_path(folder, ana, "05"), encode_group_journal(members));
        Operation o;
        o.sequence = c.operation;
        o.journals = {journal_for(ana, "DEP OPERACAO", "ANA OPERACAO"),
                      journal_for(carla, "DEP OPERACAO", "CARLA OPERACAO")};
        for (Journal& j : o.journals) j.sequence = c.operation;
        write_operation(folder, operation_path(folder, "06", c.operation), o);

        if (c.carla_first) {
            EXPECT_EQ(complete_client_journals(tester_->access, carla), 2);
            EXPECT_EQ(complete_pending_saves(tester_->access), 1);
        } else {
            EXPECT_EQ(complete_pending_saves(tester_->access), 3);
        }
        EXPECT_EQ(trim(register_of(ana).NOMECONTR), c.ana);
        EXPECT_EQ(trim(register_of(bruno).NOMECONTR), "BRUNO GRUPO");
        EXPECT_EQ(trim(register_of(carla).NOMECONTR), "CARLA OPERACAO");
        const auto state = state_of(ana);
        ASSERT_EQ(state.at(3).size(), 1u);
        EXPECT_NE(state.at(3)[0].find(std::string(c.ana) == "ANA GRUPO" ? "DEP GRUPO" : "DEP OPERACAO"),
                  std::string::npos);
        EXPECT_TRUE(journal_files().empty());
    }
    expect_indexes_consistent();
}

TEST_F(JournalTest, ADamagedJournalIsSetAsideAndReported) {
    add_client(1, "ANA");
    const auto ana = state_of(cpf_of(1));
    const std::string path = journal_path(root_ + "/data", cpf_of(1), "07");
    std::string bytes = encode_journal(journal_for(cpf_of(1), "X", "Y"));
    bytes[bytes.size() / 2] ^= 1;
    std::filesystem::create_directories(root_ + "/data/JOURNAL");
    store::test::write_text(path, bytes);
    EXPECT_EQ(complete_pending_saves(tester_->access), 0);
    EXPECT_TRUE(tester_->op.saw("SAL" + cpf_of(1) + "_07.JRN"));
    EXPECT_EQ(journal_files(), std::vector<std::string>{"SAL" + cpf_of(1) + "_07.JRN.BAD"});
    EXPECT_EQ(state_of(cpf_of(1)), ana);
    // It stays aside through later completions, which say nothing more of it.
    const std::size_t reported = tester_->op.texts(ScriptedOperator::Kind::Error).size();
    EXPECT_EQ(complete_pending_saves(tester_->access), 0);
    EXPECT_EQ(complete_client_journals(tester_->access, cpf_of(1)), 0);
    EXPECT_EQ(journal_files(), std::vector<std::string>{"SAL" + cpf_of(1) + "_07.JRN.BAD"});
    EXPECT_EQ(tester_->op.texts(ScriptedOperator::Kind::Error).size(), reported);
}

TEST_F(JournalTest, ASaveWithoutChangesWritesOnlyTheRegister) {
    add_client(1, "ANA", 3);
    DeclarationSession& s = term_->start(cpf_of(1));
    ASSERT_TRUE(INIC_VAR(s, 1, 1));
    ASSERT_TRUE(SAL_DEC(s));  // the first save renumbers nothing: assets are 10, 20, 30
    std::map<std::string, std::string> files;
    for (const char* f : {"IMP0221.DBF", "IMP0221.CDX", "IMP0421.DBF", "IMP0421.CDX", "IMP0121.DBF", "IMP0921.DBF"})
        files[f] = read(data(f));
    clock_.advance(std::chrono::seconds(30));
    ASSERT_TRUE(SAL_DEC(s));
    for (const char* f : {"IMP0221.DBF", "IMP0221.CDX", "IMP0421.DBF", "IMP0421.CDX", "IMP0121.DBF"})
        EXPECT_EQ(read(data(f)), files[f]) << f;
    EXPECT_NE(read(data("IMP0921.DBF")), files["IMP0921.DBF"]);  // TEM_USO moved on
    EXPECT_EQ(register_of(cpf_of(1)).TEM_USO, 30);
}

TEST_F(JournalTest, ATableIsPackedAfterASaveOnlyWhenMostOfItIsDeleted) {
    // Table 14 with `mine` losses of the client and `others` of another one.
    auto build = [&](int mine, int others) {
        std::string records;
        store::Imp14Record r;
        for (int i = 0; i < mine + others; ++i) {
            r.CPF = i < mine ? cpf_of(1) : cpf_of(2);
            r.DESCRICAO = "PREJUIZO " + std::to_string(i);
            records += image_of(catalogue_layout(14), r);
        }
        const store::TableDef* def = store::find_table(14);
        ASSERT_TRUE(store::Table::write_whole(data("IMP1421"), def->fields, records, false));
        Table t;
        ASSERT_EQ(t.open(data("IMP1421"), store::OpenMode::Exclusive), store::OpenStatus::Ok);
        t.create_index(data("IMP1421.CDX"), "CPF");
    };
    auto save_without_losses = [&] {
        Journal j;
        j.cpf = cpf_of(1);
        j.terminal = "07";
        j.tables.push_back({14, store::find_table(14)->fields, {}, {}});
        write_journal(root_ + "/data", j);
        ASSERT_EQ(apply_journal(tester_->access, j, journal_path(root_ + "/data", cpf_of(1), "07")), ApplyResult::Done);
    };
    auto count = [&](std::uint32_t& records, std::uint32_t& deleted) {
        Table t;
        ASSERT_EQ(t.open(data("IMP1421"), store::OpenMode::Shared), store::OpenStatus::Ok);
        records = t.record_count();
        deleted = t.deleted_hint();
    };
    std::uint32_t records = 0, deleted = 0;

    build(400, 100);  // 80% deleted, but fewer than the minimum
    save_without_losses();
    count(records, deleted);
    EXPECT_EQ(records, 500u);
    EXPECT_EQ(deleted, 400u);

    build(600, 700);  // more than the minimum, less than half
    save_without_losses();
    count(records, deleted);
    EXPECT_EQ(records, 1300u);
    EXPECT_EQ(deleted, 600u);

    build(600, 100);
    save_without_losses();
    count(records, deleted);
    EXPECT_EQ(records, 100u);
    EXPECT_EQ(deleted, 0u);
    expect_indexes_consistent();
}

}  // namespace
}  // namespace tarvo::declarations::test
