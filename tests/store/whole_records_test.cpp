// Whole-record writes (record images, append in one write, whole new files), the
// deleted-records hint in the header, and syncing files together.
#include <gtest/gtest.h>

#include "core/numbers.h"
#include "core/text.h"
#include "store/durable.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

class WholeRecordsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(Table::create(at("imp0421"), fields()), CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
        t.create_index(at("imp0421"), "CPF+STR(ITEM,4)");
    }
    static std::vector<FieldDef> fields() { return {C("CPF", 11), N("ITEM", 4), C("TEXTO", 20)}; }

    static std::string image(const std::string& cpf, int item, const std::string& text, char flag = ' ') {
        std::string r(1, flag);
        r += (cpf + std::string(11, ' ')).substr(0, 11);
        r += STR(item, 4);
        r += (text + std::string(20, ' ')).substr(0, 20);
        return r;
    }

    void open(Table& t, OpenMode mode = OpenMode::Exclusive) {
        ASSERT_EQ(t.open(at("imp0421"), mode), OpenStatus::Ok);
        ASSERT_EQ(t.attach_index(at("imp0421"), "CPF+STR(ITEM,4)"), IndexStatus::Ok);
        t.set_order(1);
    }
};

TEST_F(WholeRecordsTest, AppendedAndReplacedImagesAreReadBackWithTheirKeys) {
    Table t;
    open(t);
    ASSERT_TRUE(t.append_record(image("22222222222", 2, "segundo")));
    ASSERT_TRUE(t.append_record(image("11111111111", 7, "primeiro")));
    t.go_to(1);
    t.put_record_image(image("33333333333", 1, "trocado"));
    t.close();

    open(t, OpenMode::Shared);
    ASSERT_TRUE(t.seek(Value("33333333333")));
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_EQ(trim(t.get("TEXTO").text()), "trocado");
    EXPECT_EQ(t.record_image(), image("33333333333", 1, "trocado"));
    ASSERT_TRUE(t.seek(Value("11111111111")));
    EXPECT_EQ(t.get("ITEM").number(), 7);
    EXPECT_EQ(t.index_entries(1), keys_of_records(t, 1));
    EXPECT_THROW(t.put_record_image("short"), StoreError);
}

TEST_F(WholeRecordsTest, SharedAppendOfAnImageLeavesItLockedAndWaitsForTheHeader) {
    Table a, b;
    open(a, OpenMode::Shared);
    open(b, OpenMode::Shared);
    ASSERT_TRUE(b.lock_file());
    EXPECT_FALSE(a.append_record(image("1", 1, "x")));  // someone holds the whole file
    b.unlock();
    ASSERT_TRUE(a.append_record(image("44444444444", 3, "x")));
    EXPECT_TRUE(a.record_locked(a.recno()));
    EXPECT_FALSE(b.lock_record(1));
    a.unlock();
    EXPECT_TRUE(b.lock_record(1));
}

TEST_F(WholeRecordsTest, DeletedHintFollowsDeleteRecallPackAndIndexBuilds) {
    Table t;
    open(t);
    for (int i = 1; i <= 10; ++i) ASSERT_TRUE(t.append_record(image("55555555555", i, "r")));
    EXPECT_EQ(t.deleted_hint(), 0u);
    for (std::uint32_t r : {2u, 4u, 6u}) {
        t.go_to(r);
        t.delete_record();
    }
    t.go_to(4);
    t.recall();
    t.go_to(9);
    t.put_record_image(image("55555555555", 9, "r", '*'));
    t.commit();
    EXPECT_EQ(t.deleted_hint(), 3u);
    t.close();

    // Another handle (shared) reads it, and counts its own deletions under the header lock.
    Table s;
    open(s, OpenMode::Shared);
    EXPECT_EQ(s.deleted_hint(), 3u);
    s.go_to(1);
    ASSERT_TRUE(s.lock_record());
    s.delete_record();
    s.unlock();
    EXPECT_EQ(s.deleted_hint(), 4u);
    s.close();

    open(t);
    t.pack();
    EXPECT_EQ(t.deleted_hint(), 0u);
    EXPECT_EQ(t.record_count(), 6u);
    t.close();

    // A file another program wrote (no valid hint; its index no longer trusted) is counted
    // at its next index build.
    {
        File f = File::open(find_file(at("imp0421.dbf")));
        f.write_at(20, std::string(8, '\x07'));
    }
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_EQ(t.attach_index(at("imp0421"), "CPF+STR(ITEM,4)"), IndexStatus::Stale);
    t.create_index(at("imp0421"), "CPF+STR(ITEM,4)");
    EXPECT_EQ(t.deleted_hint(), 0u);
    t.go_to(1);
    t.delete_record();
    t.go_to(2);
    t.delete_record();
    t.commit();
    t.reindex();
    EXPECT_EQ(t.deleted_hint(), 2u);
    t.zap();
    EXPECT_EQ(t.deleted_hint(), 0u);
}

TEST_F(WholeRecordsTest, WholeFileReplacesTheTableUnlessSomeoneHasItOpen) {
    const std::string records = image("66666666666", 1, "um") + image("66666666666", 2, "dois", '*');
    {
        Table busy;
        ASSERT_EQ(busy.open(at("imp0421"), OpenMode::Shared), OpenStatus::Ok);
        EXPECT_FALSE(Table::write_whole(at("imp0421"), fields(), records, false));
    }
    ASSERT_TRUE(Table::write_whole(at("imp0421"), fields(), records, false));
    Table t;
    ASSERT_EQ(t.open(at("imp0421"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_EQ(t.record_count(), 2u);
    EXPECT_EQ(t.deleted_hint(), 1u);
    t.go_top();
    EXPECT_EQ(trim(t.get("TEXTO").text()), "um");
    t.skip();
    EXPECT_TRUE(t.eof());  // the deleted one is hidden
    EXPECT_THROW((void)Table::write_whole(at("other"), fields(), "xx", false), StoreError);
    t.close();
    if (have_dbfread()) {
        const CommandResult r = run_command(python() + " -c \"import dbfread; t = dbfread.DBF('" + at("IMP0421.DBF") +
                                            "'); print([r['TEXTO'] for r in t])\"");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("['um']"), std::string::npos) << r.output;
    }
}

TEST_F(WholeRecordsTest, SyncFilesSkipsVanishedFilesAndReportsOthers) {
    write_text(at("a.bin"), "a");
    write_text(at("b.bin"), "b");
    EXPECT_NO_THROW(sync_files({at("a.bin"), at("gone.bin"), at("b.bin")}));
    EXPECT_THROW(sync_files({at("a.bin/x")}), StoreError);  // not a folder
}

}  // namespace
}  // namespace tarvo::store::test
