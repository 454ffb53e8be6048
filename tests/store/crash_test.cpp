#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "core/text.h"
#include "store/crash_point.h"
#include "store/error.h"
#include "store/table.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

const char* g_stop_at = nullptr;
int g_stop_after = 0;  // stop at the n-th time the point is reached (1 = the first)

void kill_at_point(const char* point) {
    if (g_stop_at && std::strcmp(point, g_stop_at) == 0 && --g_stop_after <= 0) ::raise(SIGKILL);
}

// A process killed in the middle of a pack, an index build or a record write leaves
// the old table or the new one, complete, and indexes that are right or known stale.
class CrashTest : public StoreTest {
protected:
    static constexpr int kRecords = 200;

    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(Table::create(at("imp0221"), {C("CPF", 11), N("ITEM", 5), C("TEXTO", 30)}), CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(at("imp0221"), OpenMode::Exclusive), OpenStatus::Ok);
        for (int i = 1; i <= kRecords; ++i) {
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::to_string(30000000000LL + i % 17)));
            t.put("ITEM", Value(i));
            t.put("TEXTO", Value("registro " + std::to_string(i)));
            if (i % 5 == 0) t.delete_record();
        }
        t.create_index(at("imp0221"), "CPF+STR(ITEM,5)");
        t.create_index(at("imp0221b"), "ITEM");
    }

    // Runs `body` in a child that dies at the n-th `point`; expects it to die there.
    void crash_in(const char* point, int nth, const std::function<void(Table&)>& body, OpenMode mode) {
        const int status = in_child([&] {
            g_stop_at = point;
            g_stop_after = nth;
            set_crash_hook(kill_at_point);
            Table t;
            if (t.open(at("imp0221"), mode) != OpenStatus::Ok) return 1;
            if (t.attach_index(at("imp0221"), "CPF+STR(ITEM,5)") != IndexStatus::Ok) return 2;
            if (t.attach_index(at("imp0221b"), "ITEM") != IndexStatus::Ok) return 3;
            body(t);
            return 0;
        });
        ASSERT_EQ(status, -SIGKILL) << "the child did not reach " << point;
    }

    // Opens what the crash left, checks the records are all the old ones or all the new
    // ones, rebuilds stale indexes as the opening routine does, and checks them.
    // Answers the record count and the states the indexes were found in.
    std::pair<std::uint32_t, std::vector<IndexStatus>> recover() {
        Table t;
        EXPECT_EQ(t.open(at("imp0221"), OpenMode::Exclusive), OpenStatus::Ok);
        const std::uint32_t n = t.record_count();
        EXPECT_TRUE(n == kRecords || n == kRecords - kRecords / 5) << n;
        const bool packed = n != kRecords;
        int item = 0;
        t.set_deleted_hidden(false);
        for (t.go_top(); !t.eof(); t.skip()) {
            ++item;
            if (packed && item % 5 == 0) ++item;
            EXPECT_EQ(t.get("ITEM").number(), item);
            EXPECT_EQ(trim_right(t.get("TEXTO").text()), "registro " + std::to_string(item));
            EXPECT_EQ(t.deleted(), item % 5 == 0);
        }
        EXPECT_EQ(item, packed ? kRecords - 1 : kRecords);
        const std::vector<IndexStatus> states = attach_or_rebuild(t);
        for (std::size_t k = 1; k <= 2; ++k) EXPECT_TRUE(t.index_entries(k) == keys_of_records(t, k)) << "order " << k;
        return {n, states};
    }

    int leftovers() const {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir_))
            n += e.path().filename().string().find(".tmp") != std::string::npos;
        return n;
    }

    // Attaches both indexes as the opening routine does, rebuilding those not usable;
    // answers the states they were found in.
    std::vector<IndexStatus> attach_or_rebuild(Table& t) {
        std::vector<IndexStatus> states;
        const char* files[] = {"imp0221", "imp0221b"};
        const char* exprs[] = {"CPF+STR(ITEM,5)", "ITEM"};
        for (int k = 0; k < 2; ++k) {
            const IndexStatus st = t.attach_index(at(files[k]), exprs[k]);
            states.push_back(st);
            if (st != IndexStatus::Ok) t.create_index(at(files[k]), exprs[k]);
        }
        return states;
    }
};

TEST_F(CrashTest, KilledBeforeThePackedFileReplacesTheOldOne) {
    crash_in("pack:written", 1, [](Table& t) { t.pack(); }, OpenMode::Exclusive);
    ASSERT_EQ(leftovers(), 1);  // the new file, never renamed into place
    auto [n, states] = recover();
    EXPECT_EQ(n, std::uint32_t(kRecords));
    EXPECT_EQ(states, (std::vector<IndexStatus>{IndexStatus::Ok, IndexStatus::Ok}));
    EXPECT_EQ(leftovers(), 0);  // removed by the next exclusive open
}

TEST_F(CrashTest, KilledAfterThePackedFileReplacedTheOldOne) {
    crash_in("pack:renamed", 1, [](Table& t) { t.pack(); }, OpenMode::Exclusive);
    auto [n, states] = recover();
    EXPECT_EQ(n, std::uint32_t(kRecords - kRecords / 5));
    EXPECT_EQ(states, (std::vector<IndexStatus>{IndexStatus::Stale, IndexStatus::Stale}));
}

TEST_F(CrashTest, KilledBetweenTheIndexBuildsOfAPack) {
    crash_in("index:built", 1, [](Table& t) { t.pack(); }, OpenMode::Exclusive);
    auto [n, states] = recover();
    EXPECT_EQ(n, std::uint32_t(kRecords - kRecords / 5));
    EXPECT_EQ(states, (std::vector<IndexStatus>{IndexStatus::Ok, IndexStatus::Stale}));
}

TEST_F(CrashTest, KilledInTheMiddleOfAReindexLeavesUsableOrStaleIndexes) {
    crash_in("index:built", 2, [](Table& t) { t.reindex(); }, OpenMode::Exclusive);
    auto [n, states] = recover();
    EXPECT_EQ(n, std::uint32_t(kRecords));
    EXPECT_EQ(states, (std::vector<IndexStatus>{IndexStatus::Ok, IndexStatus::Ok}));
}

TEST_F(CrashTest, KilledBetweenARecordAndItsIndexKeysLeavesTheIndexStale) {
    crash_in("record-written", 1, [](Table& t) {
        t.go_to(7);
        if (!t.lock_record()) return;
        t.put("CPF", Value("39999999999"));
        t.put("ITEM", Value(7));
        t.unlock();
    }, OpenMode::Shared);
    // The half-updated index is not trusted; nor is the other one, whose key did not change
    // but which did not take the table's new stamp.
    Table other;
    ASSERT_EQ(other.open(at("imp0221"), OpenMode::Shared), OpenStatus::Ok);
    std::string why;
    EXPECT_EQ(other.attach_index(at("imp0221"), "CPF+STR(ITEM,5)", &why), IndexStatus::Stale);
    EXPECT_EQ(other.attach_index(at("imp0221b"), "ITEM"), IndexStatus::Stale);
    other.close();
    auto [n, states] = recover();
    EXPECT_EQ(n, std::uint32_t(kRecords));
    EXPECT_EQ(states[0], IndexStatus::Stale);
}

TEST_F(CrashTest, AnExclusiveSessionKilledBeforeClosingLeavesItsIndexesStale) {
    crash_in("append:record-written", 30, [](Table& t) {
        for (int i = 0; i < 40; ++i) {
            if (!t.append_blank()) return;
            t.put("CPF", Value("0000000000" + std::to_string(i % 10)));
        }
    }, OpenMode::Exclusive);
    Table t;
    ASSERT_EQ(t.open(at("imp0221"), OpenMode::Exclusive), OpenStatus::Ok);
    EXPECT_EQ(t.record_count(), std::uint32_t(kRecords + 29));  // the 30th append never counted
    EXPECT_EQ(t.attach_index(at("imp0221"), "CPF+STR(ITEM,5)"), IndexStatus::Stale);
    EXPECT_EQ(t.attach_index(at("imp0221b"), "ITEM"), IndexStatus::Stale);
}

TEST_F(CrashTest, KilledAtRandomMomentsWhileWritingShared) {
    std::mt19937 rng(99);
    for (int round = 0; round < 6; ++round) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            Table t;
            if (t.open(at("imp0221"), OpenMode::Shared) != OpenStatus::Ok) ::_exit(1);
            if (t.attach_index(at("imp0221"), "CPF+STR(ITEM,5)") != IndexStatus::Ok) ::_exit(2);
            if (t.attach_index(at("imp0221b"), "ITEM") != IndexStatus::Ok) ::_exit(3);
            for (int i = 0;; ++i) {
                if (t.append_blank()) {
                    t.put("CPF", Value(std::to_string(40000000000LL + i % 13)));
                    t.put("ITEM", Value(1000 + i));
                    t.unlock();
                }
                t.go_to(std::uint32_t(1 + i % kRecords));
                if (t.lock_record()) {
                    t.put("CPF", Value(std::to_string(50000000000LL + i % 11)));
                    t.unlock();
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 40));
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFSIGNALED(st)) << "child ended by itself: " << st;
        // Whatever the moment: every counted record is readable, and each index is
        // either right or known stale; the stale ones are rebuilt.
        Table t;
        ASSERT_EQ(t.open(at("imp0221"), OpenMode::Exclusive), OpenStatus::Ok);
        const std::uint32_t n = t.record_count();
        EXPECT_GE(n, std::uint32_t(kRecords));
        attach_or_rebuild(t);
        for (std::size_t k = 1; k <= 2; ++k)
            ASSERT_TRUE(t.index_entries(k) == keys_of_records(t, k)) << "round " << round << " order " << k;
    }
}

}  // namespace
}  // namespace tarvo::store::test
