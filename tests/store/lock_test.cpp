#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "store/table.h"
#include "tests/store/store_fixture.h"

namespace tarvo::store::test {
namespace {

// Locks hold between processes (forked children) and between two handles of one process.
class LockTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_EQ(Table::create(at("shared"), {C("CPF", 11), N("VALOR", 12, 2)}), CreateStatus::Created);
        Table t;
        ASSERT_EQ(t.open(at("shared"), OpenMode::Exclusive), OpenStatus::Ok);
        t.create_index(at("shared"), "CPF");
        for (int i = 1; i <= 5; ++i) {
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::to_string(10000000000LL + i)));
            t.put("VALOR", Value(i * 1.0));
        }
    }
    OpenStatus open(Table& t, OpenMode mode) {
        const OpenStatus st = t.open(at("shared"), mode);
        if (st == OpenStatus::Ok) {
            EXPECT_EQ(t.attach_index(at("shared"), "CPF"), IndexStatus::Ok);
            t.set_order(1);
        }
        return st;
    }
    // What another user (a child process, or a second handle here) can do now, as bits:
    // 1 open shared, 2 open exclusive, 4 lock record 2, 8 lock record 3, 16 lock the
    // file, 32 append.
    static int probe(LockTest& self) {
        int can = 0;
        Table t;
        if (self.open(t, OpenMode::Exclusive) == OpenStatus::Ok) can |= 2;
        t.close();
        if (self.open(t, OpenMode::Shared) != OpenStatus::Ok) return can;
        can |= 1;
        if (t.lock_record(2)) can |= 4;
        t.unlock();
        if (t.lock_record(3)) can |= 8;
        t.unlock();
        if (t.lock_file()) can |= 16;
        t.unlock();
        if (t.append_blank()) can |= 32;
        t.unlock();
        return can;
    }
    int probe_elsewhere() { return in_child([this] { return probe(*this); }); }
};

TEST_F(LockTest, RecordLockExcludesOnlyWritersOfThatRecord) {
    Table t;
    ASSERT_EQ(open(t, OpenMode::Shared), OpenStatus::Ok);
    ASSERT_TRUE(t.lock_record(2));
    EXPECT_EQ(probe_elsewhere(), 1 | 8 | 32);
    EXPECT_EQ(probe(*this), 1 | 8 | 32);  // a second handle of this process
    // Locking another record releases the first one.
    ASSERT_TRUE(t.lock_record(4));
    EXPECT_EQ(probe_elsewhere(), 1 | 4 | 8 | 32);
    t.unlock();
    EXPECT_EQ(probe_elsewhere(), 1 | 4 | 8 | 16 | 32);
}

TEST_F(LockTest, FileLockExcludesEveryOtherWriter) {
    Table t;
    ASSERT_EQ(open(t, OpenMode::Shared), OpenStatus::Ok);
    ASSERT_TRUE(t.lock_file());
    EXPECT_EQ(probe_elsewhere(), 1);
    EXPECT_EQ(probe(*this), 1);
    // The holder itself writes any record and appends.
    t.go_to(3);
    t.put("VALOR", Value(33.0));
    ASSERT_TRUE(t.append_blank());
    t.put("CPF", Value("99999999999"));
    t.unlock();
    EXPECT_EQ(probe_elsewhere(), 1 | 4 | 8 | 16 | 32);
    // While someone holds a record, the file cannot be locked.
    ASSERT_TRUE(t.lock_record(5));
    EXPECT_EQ(probe_elsewhere() & 16, 0);
}

TEST_F(LockTest, ExclusiveOpenIsRefusedWhileTheTableIsOpenAnywhereAndSharedOpensCoexist) {
    {
        Table t;
        ASSERT_EQ(open(t, OpenMode::Shared), OpenStatus::Ok);
        EXPECT_EQ(probe_elsewhere(), 1 | 4 | 8 | 16 | 32);
        Table other;
        EXPECT_EQ(other.open(at("shared"), OpenMode::Exclusive), OpenStatus::Busy);
        EXPECT_EQ(other.open(at("shared"), OpenMode::Shared), OpenStatus::Ok);
    }
    {
        Table t;
        ASSERT_EQ(open(t, OpenMode::Exclusive), OpenStatus::Ok);
        EXPECT_EQ(probe_elsewhere(), 0);
        EXPECT_EQ(probe(*this), 0);
        // Deleting or replacing the files needs the exclusive open too.
        EXPECT_EQ(in_child([this] { return int(Table::remove(at("shared"), {at("shared")})); }),
                  int(RemoveStatus::Busy));
    }
    EXPECT_EQ(probe_elsewhere(), 1 | 2 | 4 | 8 | 16 | 32);
}

TEST_F(LockTest, TakingALockReadsAgainWhatItGuards) {
    Table t;
    ASSERT_EQ(open(t, OpenMode::Shared), OpenStatus::Ok);
    t.go_to(1);
    EXPECT_EQ(t.get("VALOR").number(), 1.0);
    EXPECT_EQ(in_child([this] {
                  Table c;
                  if (open(c, OpenMode::Shared) != OpenStatus::Ok) return 1;
                  c.go_to(1);
                  if (!c.lock_record()) return 2;
                  c.put("VALOR", Value(111.0));
                  c.put("CPF", Value("00000000000"));
                  c.unlock();
                  for (int i = 0; i < 3; ++i) {
                      if (!c.append_blank()) return 3;
                      c.put("CPF", Value("7777777777" + std::to_string(i)));
                  }
                  c.unlock();
                  return 0;
              }),
              0);
    EXPECT_EQ(t.get("VALOR").number(), 1.0);  // the buffer as read before
    ASSERT_TRUE(t.lock_record());
    EXPECT_EQ(t.get("VALOR").number(), 111.0);
    EXPECT_EQ(t.record_count(), 8u);
    t.go_top();  // the index pages changed by the other process are read again
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_TRUE(t.seek(Value("77777777772")));
    EXPECT_EQ(t.recno(), 8u);
}

TEST_F(LockTest, ProcessesAppendingTogetherKeepTableAndIndexWhole) {
    const int per_child = 300;
    std::vector<pid_t> children;
    for (int c = 0; c < 3; ++c) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                Table t;
                if (open(t, OpenMode::Shared) != OpenStatus::Ok) ::_exit(1);
                for (int i = 0; i < per_child; ++i) {
                    // The caller's retry: append is a single attempt.
                    int tries = 0;
                    while (!t.append_blank()) {
                        if (++tries > 100000) ::_exit(2);
                        std::this_thread::yield();
                    }
                    t.put("CPF", Value(std::to_string(c) + std::to_string(20000000000LL + (i * 7) % per_child)));
                    t.put("VALOR", Value(double(i)));
                    t.unlock();
                    if (i % 10 == 0) {  // and some rewrites of earlier records
                        t.go_top();
                        if (t.lock_record()) {
                            t.put("VALOR", Value(t.get("VALOR").number() + 1));
                            t.unlock();
                        }
                    }
                }
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    Table t;
    ASSERT_EQ(open(t, OpenMode::Shared), OpenStatus::Ok);
    ASSERT_EQ(t.record_count(), 5u + 3 * per_child);
    EXPECT_TRUE(t.index_entries(1) == keys_of_records(t, 1));
}

}  // namespace
}  // namespace tarvo::store::test
