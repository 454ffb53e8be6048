// Each whole-declaration operation killed at each of its write points in turn leaves the
// folder wholly as before or wholly as after it once the folder is opened again: no client
// half deleted, half recovered, half copied or with its records under two CPFs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

#include "declarations/journal.h"
#include "declarations/whole_operations.h"
#include "store/crash_point.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

int g_kill_at = 0;
int g_points = 0;
std::vector<std::string> g_names;  // the points of the reference run, by number

void count_or_kill(const char* point) {
    if (g_kill_at == 0) g_names.push_back(point);
    if (++g_points == g_kill_at) ::raise(SIGKILL);
}

using State = std::map<int, std::vector<std::string>>;
using Operation = std::function<bool(store::Access&, ScriptedOperator&)>;

class OperationsCrashTest : public DeclarationsTest {
protected:
    std::string scratch_parent() const override { return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

    void SetUp() override {
        DeclarationsTest::SetUp();
        for (int k = 1; k <= 3; ++k) add_client(k, "CLIENTE " + std::to_string(k), 1);
        add(13, cpf_of(2), {{"CDCONTA", Value("1004")}});
    }
    void TearDown() override {
        store::set_crash_hook(nullptr);
        DeclarationsTest::TearDown();
    }

    std::string fresh_run(const std::string& from, const std::string& name) {
        const std::string run = root_ + "/" + name;
        std::filesystem::remove_all(run);
        std::filesystem::create_directories(run + "/work");
        copy_folder(from + "/data", run + "/data");
        copy_folder(from + "/inst", run + "/inst");
        return run;
    }

    // Every client's records in every table (the register and the entries too), and which
    // deleted clients are kept for recovery.
    std::vector<State> states(const std::string& run) {
        std::vector<State> out;
        for (int k : {1, 2, 3, 5}) {
            State s = state_of(cpf_of(k), run + "/data");
            for (int n : {9, 13}) {
                const std::string path = store::find_file(run + "/data/" + store::declaration_file(n) + ".DBF");
                if (path.empty()) continue;
                Table t;
                EXPECT_EQ(t.open(path, store::OpenMode::Shared), store::OpenStatus::Ok);
                for (t.go_top(); !t.eof(); t.skip())
                    if (!t.deleted() && t.get("CPF").text() == cpf_of(k)) s[n].emplace_back(t.record_image());
            }
            out.push_back(std::move(s));
        }
        State kept;
        for (const std::string& f : journal_files(run + "/data"))
            if (f.rfind("EXC", 0) == 0) kept[0].push_back(f.substr(0, 14));
        out.push_back(kept);
        return out;
    }

    // Runs the operation in `base` to its end (the reference), then killed at each point.
    void kill_at_each_point(const std::string& base, const Operation& operation, const std::string& what) {
        const std::string ref = fresh_run(base, "reference");
        const std::vector<State> before = states(ref);
        g_kill_at = 0;
        g_points = 0;
        g_names.clear();
        {
            Terminal t(ref, "07");
            store::set_crash_hook(count_or_kill);
            ASSERT_TRUE(operation(t.access, t.op)) << what;
            store::set_crash_hook(nullptr);
        }
        const int points = g_points;
        const std::vector<State> after = states(ref);
        ASSERT_NE(before, after) << what;
        ASSERT_GT(points, 5) << what;
        for (int n = 1; n <= points; ++n) {
            const std::string run = fresh_run(base, "run");
            const int status = store::test::in_child([&] {
                Terminal t(run, "07");
                g_kill_at = n;
                g_points = 0;
                store::set_crash_hook(count_or_kill);
                (void)operation(t.access, t.op);
                return 0;
            });
            ASSERT_EQ(status, -SIGKILL) << what << ": point " << n << " not reached";
            Terminal next(run, "08");
            complete_pending_saves(next.access);
            const std::vector<State> now = states(run);
            EXPECT_TRUE(now == before || now == after) << what << ": killed at point " << n << " (" << g_names[std::size_t(n - 1)] << ") of " << points;
            for (const std::string& f : journal_files(run + "/data"))
                EXPECT_EQ(f.rfind("EXC", 0), 0u) << what << ": " << f << " left after point " << n << " (" << g_names[std::size_t(n - 1)] << ")";
            if (HasFailure()) return;
        }
    }
};

TEST_F(OperationsCrashTest, DeletionRecoveryCopyAndCpfChangeAreWholeAtEveryWritePoint) {
    const std::string base = root_;
    kill_at_each_point(base, [](store::Access& a, ScriptedOperator&) {
        return delete_declarations(a, {cpf_of(2)}, DeleteKind::Whole);
    }, "deletion");
    kill_at_each_point(base, [](store::Access& a, ScriptedOperator&) {
        return copy_part(a, 2, cpf_of(2), cpf_of(1), true);
    }, "part copy");
    kill_at_each_point(base, [](store::Access& a, ScriptedOperator&) {
        return change_cpf(a, cpf_of(2), cpf_of(5));
    }, "CPF change");

    // The recovery, from a folder where client 2 was deleted.
    const std::string deleted = fresh_run(base, "deleted");
    {
        Terminal t(deleted, "07");
        ASSERT_TRUE(delete_declarations(t.access, {cpf_of(2)}, DeleteKind::Whole));
    }
    kill_at_each_point(deleted, [](store::Access& a, ScriptedOperator& op) {
        op.answer("S");
        return DES_DELETA(a);
    }, "recovery");
}

}  // namespace
}  // namespace tarvo::declarations::test
