// A save killed at each of its write points in turn leaves every client of the folder
// wholly as before or wholly as saved once the folder is opened again; so does a batch's
// group of saves, its clients all before or all saved; two terminals saving different
// clients of one folder at once both succeed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "declarations/journal.h"
#include "declarations/loader.h"
#include "declarations/save_group.h"
#include "declarations/saver.h"
#include "store/crash_point.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

int g_kill_at = 0;  // the crash point (counting every point reached) that kills; 0 = none
int g_points = 0;
int g_journal_point = 0;  // the number of the point where the journal became durable

void count_or_kill(const char* point) {
    if (++g_points == g_kill_at) ::raise(SIGKILL);
    if (g_journal_point == 0 && std::string(point) == save_point::kJournalCommitted) g_journal_point = g_points;
}

void watch_points(int kill_at) {
    g_kill_at = kill_at;
    g_points = 0;
    g_journal_point = 0;
    store::set_crash_hook(count_or_kill);
}

using State = std::map<int, std::vector<std::string>>;

class CrashSaveTest : public DeclarationsTest {
protected:
    // Hundreds of saves: in memory where there is a memory file system (a kill loses no
    // more there than on a disk; only the fsyncs are free).
    std::string scratch_parent() const override {
        return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    }

    void SetUp() override {
        DeclarationsTest::SetUp();
        for (int k = 1; k <= 3; ++k) add_client(k, "CLIENTE " + std::to_string(k), 3);
    }
    void TearDown() override {
        store::set_crash_hook(nullptr);
        DeclarationsTest::TearDown();
    }

    // A copy of the test's folders for one run.
    std::string fresh_run(const std::string& name) {
        const std::string run = root_ + "/" + name;
        std::filesystem::remove_all(run);
        std::filesystem::create_directories(run + "/work");
        copy_folder(root_ + "/data", run + "/data");
        copy_folder(root_ + "/inst", run + "/inst");
        return run;
    }

    // Client 2 opened on terminal 07 and changed in many lists and in the register.
    static void open_and_change(Terminal& t) {
        Declaration& d = t.decl;
        DeclarationSession& s = t.start(cpf_of(2));
        ASSERT_TRUE(INIC_VAR(s, 1, 1));
        Table& assets = d.list(4);
        assets.set_order(0);
        int k = 0;
        for (assets.go_top(); !assets.eof(); assets.skip()) assets.put("I7_0", Value(9 - 3 * k++));
        d.list(3).go_top();
        d.list(3).delete_record();
        ASSERT_TRUE(d.list(2).append_blank());
        d.list(2).put("I1_2", Value("NOVA FONTE"));
        d.list(2).put("I1_4", Value(1234.56));
        ASSERT_TRUE(d.list(14).append_blank());
        d.list(14).put("DESCRICAO", Value("PREJUIZO"));
        d.list(6).go_top();
        d.list(6).put("I6_4", Value(99.99));
        d.list(6).commit();
        d.set("NOMECONTR", Value("CLIENTE 2 ALTERADO"));
        d.set("I13_37", Value(321.0));
    }

    // Client 2 opened, changed and saved on terminal 07 in `run`, the save watched.
    void save_in(const std::string& run, int kill_at) {
        clock_.set(Date::from_dmy(10, 3, 2021), 9 * 3600);
        Terminal t(run, "07");
        open_and_change(t);
        watch_points(kill_at);
        const bool saved = SALVATUDO(t.session, 1);
        store::set_crash_hook(nullptr);
        ASSERT_TRUE(saved);
    }

    // The save run once to the end: the states before and after it, its crash points.
    struct Reference {
        std::vector<State> before, after;
        int points = 0;
        int journal_point = 0;
    };
    Reference reference_save() {
        Reference r;
        const std::string run = fresh_run("reference");
        clock_.set(Date::from_dmy(10, 3, 2021), 9 * 3600);
        Terminal t(run, "07");
        open_and_change(t);
        r.before = states(run);
        watch_points(0);
        EXPECT_TRUE(SALVATUDO(t.session, 1));
        store::set_crash_hook(nullptr);
        r.points = g_points;
        r.journal_point = g_journal_point;
        r.after = states(run);
        EXPECT_NE(r.before[1], r.after[1]);
        return r;
    }

    // The state of every client of the run's folder.
    std::vector<State> states(const std::string& run) {
        std::vector<State> out;
        for (int k = 1; k <= 3; ++k) out.push_back(state_of(cpf_of(k), run + "/data"));
        return out;
    }

    // What a save leaves after the folder is opened again: each client as before or as saved.
    void expect_whole(const std::string& run, const Reference& ref, const std::string& where) {
        const std::vector<State> now = states(run);
        EXPECT_EQ(now[0], ref.before[0]) << where;
        EXPECT_EQ(now[2], ref.before[2]) << where;
        EXPECT_TRUE(now[1] == ref.before[1] || now[1] == ref.after[1]) << where << ": client 2 is half saved";
        expect_indexes_consistent(run + "/data");
        EXPECT_TRUE(journal_files(run + "/data").empty()) << where;
    }
};

TEST_F(CrashSaveTest, KilledAtEachWritePointTheFolderHoldsWholeClients) {
    const Reference ref = reference_save();
    ASSERT_GT(ref.points, 20);

    int recovered_by_load = 0;
    for (int n = 1; n <= ref.points; ++n) {
        const std::string run = fresh_run("run");
        const int status = store::test::in_child([&] {
            save_in(run, n);
            return 0;
        });
        ASSERT_EQ(status, -SIGKILL) << "point " << n << " not reached";
        // The next terminal to open the folder: a start-up, or the load of another client.
        Terminal next(run, "08");
        if (n % 2 == 0) {
            complete_pending_saves(next.access);
        } else {
            next.session.command = 13;  // a load that does not mark the client open
            ASSERT_TRUE(INIC_VAR(next.start(cpf_of(3)), 1, 1)) << n;
            next.access.close_all();
            ++recovered_by_load;
        }
        expect_whole(run, ref, "killed at point " + std::to_string(n));
        if (HasFailure()) break;
    }
    EXPECT_GT(recovered_by_load, 0);
}

TEST_F(CrashSaveTest, ACompletionKilledHalfWayIsCompletedByTheNextOne) {
    // Killed right after its journal was made durable, then the completion killed at each
    // of its own points in turn.
    const Reference ref = reference_save();
    ASSERT_GT(ref.journal_point, 0);
    ASSERT_LT(ref.journal_point, ref.points);
    const std::string crashed = fresh_run("crashed");
    ASSERT_EQ(store::test::in_child([&] {
                  save_in(crashed, ref.journal_point);
                  return 0;
              }),
              -SIGKILL);
    for (int m = 1;; ++m) {
        const std::string run = root_ + "/run";
        std::filesystem::remove_all(run);
        copy_folder(crashed, run);
        const int status = store::test::in_child([&] {
            Terminal next(run, "08");
            watch_points(m);
            complete_pending_saves(next.access);
            return 0;
        });
        Terminal last(run, "09");
        complete_pending_saves(last.access);
        expect_whole(run, ref, "completion killed at point " + std::to_string(m));
        EXPECT_EQ(states(run)[1], ref.after[1]);  // the journal was durable: the save happened
        if (status == 0 || HasFailure()) break;
        ASSERT_EQ(status, -SIGKILL);
        ASSERT_LT(m, 10 * ref.points);
    }
}

// A batch's group of saves: clients 1 and 2 loaded, changed and saved into one group on
// terminal 07 (as the batch does), then the group committed.
class CrashGroupTest : public CrashSaveTest {
protected:
    static void change_and_join(Terminal& t, int k, SaveGroup& group) {
        Declaration& d = t.decl;
        DeclarationSession& s = t.start(cpf_of(k));
        s.command = 0;  // as the batch: no terminal claim on the client
        ASSERT_TRUE(INIC_VAR(s, 1, 1));
        d.list(3).go_top();
        d.list(3).delete_record();
        ASSERT_TRUE(d.list(2).append_blank());
        d.list(2).put("I1_2", Value("NOVA FONTE " + std::to_string(k)));
        d.list(2).put("I1_4", Value(1000.0 * k));
        d.list(2).commit();
        d.set("NOMECONTR", Value("CLIENTE " + std::to_string(k) + " ALTERADO"));
        ASSERT_TRUE(SALVATUDO(s, 1, &group));
        t.access.FECHA_PROV();
    }

    // The group saved in `run`, every crash point of its commit watched (until then nothing
    // of the data folder is written).
    void group_save_in(const std::string& run, int kill_at) {
        clock_.set(Date::from_dmy(10, 3, 2021), 9 * 3600);
        Terminal t(run, "07");
        SaveGroup group(t.access);
        change_and_join(t, 1, group);
        change_and_join(t, 2, group);
        ASSERT_EQ(group.size(), 2u);
        watch_points(kill_at);
        const std::vector<SaveGroup::Outcome> out = group.commit();
        store::set_crash_hook(nullptr);
        ASSERT_EQ(out.size(), 2u);
        for (const SaveGroup::Outcome& o : out) EXPECT_EQ(o.result, ApplyResult::Done) << o.cpf;
    }

    Reference reference_group() {
        Reference r;
        const std::string run = fresh_run("reference");
        r.before = states(run);
        group_save_in(run, 0);
        r.points = g_points;
        r.journal_point = g_journal_point;
        r.after = states(run);
        EXPECT_NE(r.before[0], r.after[0]);
        EXPECT_NE(r.before[1], r.after[1]);
        EXPECT_TRUE(journal_files(run + "/data").empty());
        return r;
    }

    // Clients 1 and 2 both as before or both as saved, client 3 untouched.
    void expect_whole_group(const std::string& run, const Reference& ref, const std::string& where) {
        const std::vector<State> now = states(run);
        EXPECT_EQ(now[2], ref.before[2]) << where;
        const bool before = now[0] == ref.before[0] && now[1] == ref.before[1];
        const bool after = now[0] == ref.after[0] && now[1] == ref.after[1];
        EXPECT_TRUE(before || after) << where << ": the group is not whole (client 1 "
                                     << (now[0] == ref.before[0] ? "before" : now[0] == ref.after[0] ? "saved" : "half")
                                     << ", client 2 "
                                     << (now[1] == ref.before[1] ? "before" : now[1] == ref.after[1] ? "saved" : "half")
                                     << ")";
        expect_indexes_consistent(run + "/data");
        EXPECT_TRUE(journal_files(run + "/data").empty()) << where;
    }
};

TEST_F(CrashGroupTest, KilledAtEachWritePointTheGroupIsWholeAndOtherClientsUntouched) {
    const Reference ref = reference_group();
    ASSERT_GT(ref.journal_point, 0);
    ASSERT_GT(ref.points, ref.journal_point + 10);  // the members applied, synced, the journal removed

    for (int n = 1; n <= ref.points; ++n) {
        const std::string run = fresh_run("run");
        const int status = store::test::in_child([&] {
            group_save_in(run, n);
            return 0;
        });
        ASSERT_EQ(status, -SIGKILL) << "point " << n << " not reached";
        SCOPED_TRACE("killed at point " + std::to_string(n) + " of " + std::to_string(ref.points) + ", journal at " +
                     std::to_string(ref.journal_point));
        // The next terminal to open the folder: a start-up, the load of a client of the
        // group (which completes its part), or the load of another client.
        Terminal next(run, "08");
        if (n % 3 == 0) {
            complete_pending_saves(next.access);
        } else {
            next.session.command = 13;  // a load that does not mark the client open
            ASSERT_TRUE(INIC_VAR(next.start(cpf_of(n % 3 == 1 ? 1 : 3)), 1, 1)) << n;
            next.access.close_all();
            complete_pending_saves(next.access);
        }
        expect_whole_group(run, ref, "killed at point " + std::to_string(n));
        // Killed once the group's journal was durable, the group was saved; before its
        // journal had its name, it was not.
        const bool saved = states(run)[0] == ref.after[0];
        if (n >= ref.journal_point) {
            EXPECT_TRUE(saved) << "killed at point " << n;
        } else if (n < ref.journal_point - 1) {
            EXPECT_FALSE(saved) << "killed at point " << n;
        }
        if (HasFailure()) break;
    }
}

TEST_F(CrashGroupTest, ACompletionOfAGroupKilledHalfWayIsCompletedByTheNextOne) {
    const Reference ref = reference_group();
    const std::string crashed = fresh_run("crashed");
    ASSERT_EQ(store::test::in_child([&] {
                  group_save_in(crashed, ref.journal_point);
                  return 0;
              }),
              -SIGKILL);
    for (int m = 1;; ++m) {
        const std::string run = root_ + "/run";
        std::filesystem::remove_all(run);
        copy_folder(crashed, run);
        const int status = store::test::in_child([&] {
            Terminal next(run, "08");
            watch_points(m);
            // Client 2's part first (its load), then the rest of the folder.
            next.session.command = 13;
            if (!INIC_VAR(next.start(cpf_of(2)), 1, 1)) return 1;
            next.access.close_all();
            complete_pending_saves(next.access);
            return 0;
        });
        ASSERT_TRUE(status == 0 || status == -SIGKILL) << status;
        Terminal last(run, "09");
        complete_pending_saves(last.access);
        expect_whole_group(run, ref, "completion killed at point " + std::to_string(m));
        EXPECT_EQ(states(run)[0], ref.after[0]);  // the journal was durable: the group was saved
        if (status == 0 || HasFailure()) break;
        ASSERT_LT(m, 10 * ref.points);
    }
}

TEST_F(CrashSaveTest, TwoTerminalsSavingDifferentClientsAtOnce) {
    const std::string run = fresh_run("both");
    const std::vector<State> before = states(run);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    auto terminal = [&](int k, const char* number) {
        return [&, k, number] {
            set_clock(nullptr);  // real time: the two wait for each other's tables
            Terminal t(run, number);
            // Waits while the other loads or saves (half a second a question): a busy machine
            // may need minutes.
            for (int i = 0; i < 1000; ++i) t.op.answer("S");
            Declaration& d = t.decl;
            if (!INIC_VAR(t.start(cpf_of(k)), 1, 1)) return 1;
            char go = 0;
            if (::read(ready[0], &go, 1) != 1) return 2;
            for (int i = 1; i <= 6; ++i) {
                if (!d.list(3).append_blank()) return 3;
                d.list(3).put("NOMEDEPEN", Value("DEP " + std::to_string(i)));
                d.list(2).go_top();
                d.list(2).put("I1_4", Value(double(i)));
                d.list(2).commit();
                if (!(i == 6 ? SALVATUDO(t.session, 1) : SAL_DEC(t.session))) return 4;
            }
            return 0;
        };
    };
    std::fflush(nullptr);
    const pid_t a = ::fork();
    if (a == 0) ::_exit(terminal(1, "01")());
    const pid_t b = ::fork();
    if (b == 0) ::_exit(terminal(2, "02")());
    ASSERT_EQ(::write(ready[1], "gg", 2), 2);
    int sa = 0, sb = 0;
    ::waitpid(a, &sa, 0);
    ::waitpid(b, &sb, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0) << sa;
    ASSERT_TRUE(WIFEXITED(sb) && WEXITSTATUS(sb) == 0) << sb;

    const std::vector<State> now = states(run);
    EXPECT_EQ(now[2], before[2]);
    for (int c : {0, 1}) {
        EXPECT_EQ(now[std::size_t(c)].at(3).size(), 3u + 6u);
        EXPECT_EQ(now[std::size_t(c)].at(4), before[std::size_t(c)].at(4));
        EXPECT_EQ(trim(register_of(cpf_of(c + 1), run + "/data").NUSUAT), "");
    }
    expect_indexes_consistent(run + "/data");
    EXPECT_TRUE(journal_files(run + "/data").empty());
}

}  // namespace
}  // namespace tarvo::declarations::test
