// Declarations moved and copied between two data folders: the selections, the three
// answers for a client already in the destination, partial parts, an interrupted move,
// and a move killed at each of its write points leaving each client in the origin or in
// the destination (or, between the two steps, in both), never in neither nor half.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <set>

#include "declarations/folder_transfer.h"
#include "declarations/journal.h"
#include "store/crash_point.h"
#include "tests/declarations/declarations_fixture.h"

namespace tarvo::declarations::test {
namespace {

using State = std::map<int, std::vector<std::string>>;

class FolderTransferTest : public DeclarationsTest {
protected:
    std::string scratch_parent() const override { return ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

    void SetUp() override {
        DeclarationsTest::SetUp();
        std::filesystem::create_directory(root_ + "/dest");
        for (int k = 1; k <= 3; ++k) add_client(k, "CLIENTE " + std::to_string(k), 1);
        add(15, cpf_of(2), {{"ATV_BRASIL", Value("S")}});
        add(16, cpf_of(2), {{"ATV_BRASIL", Value("S")}});
        mark(2, {{"TEMRURAL", Value("S")}});
    }
    void TearDown() override {
        store::set_crash_hook(nullptr);
        DeclarationsTest::TearDown();
    }
    std::string dest() const { return root_ + "/dest"; }
    // The destination folder seen by terminal `t`.
    std::unique_ptr<store::Access> destination(Terminal& t) {
        auto a = std::make_unique<store::Access>(t.op);
        a->settings = t.access.settings;
        a->settings.data_folder = dest();
        return a;
    }
    // Changes fields of client k's register record in the origin.
    void mark(int k, const Fields& fields) {
        Table t;
        open_data(t, 9);
        ASSERT_TRUE(t.seek(Value(cpf_of(k))));
        for (const auto& [n, v] : fields) t.put(n, v);
        t.close();
    }
    TransferResult transfer(const std::vector<int>& ks, TransferOptions o, const std::function<bool()>& stop = {}) {
        std::vector<std::string> cpfs;
        for (int k : ks) cpfs.push_back(cpf_of(k));
        auto d = destination(*term_);
        const TransferResult r = transfer_declarations(term_->access, *d, cpfs, o, stop);
        term_->access.close_all();
        d->close_all();
        return r;
    }
};

TEST_F(FolderTransferTest, SelectionsByTimeStatusAndRural) {
    EXPECT_TRUE(same_folder(data(""), root_ + "/data/"));
    EXPECT_FALSE(same_folder(data(""), dest()));
    mark(1, {{"DATAFIM", Value(Date::from_dmy(5, 3, 2021))}, {"HORAFIM", Value("15:10:00")}, {"ESTATUS", Value(4)}});
    mark(2, {{"DATAFIM", Value(Date::from_dmy(5, 3, 2021))}, {"HORAFIM", Value("14:30:59")}});
    mark(3, {{"DATAFIM", Value(Date::from_dmy(5, 3, 2021))}, {"HORAFIM", Value("14:29:59")}});
    add_client(4, "OUTRO DIA", 1);
    mark(4, {{"DATAFIM", Value(Date::from_dmy(6, 3, 2021))}, {"HORAFIM", Value("16:00:00")}});
    store::Access& a = term_->access;
    TransferSelection by_time{TransferSelection::By::Time, 0, Date::from_dmy(5, 3, 2021), 14, 30};
    EXPECT_EQ(select_for_transfer(a, by_time, TransferPart::Whole), (std::vector<std::string>{cpf_of(1), cpf_of(2)}));
    TransferSelection by_status{TransferSelection::By::Status, 4, {}, 0, 0};
    EXPECT_EQ(select_for_transfer(a, by_status, TransferPart::Whole), std::vector<std::string>{cpf_of(1)});
    by_status.status = 0;  // status 0 ends at once: nothing selected
    EXPECT_TRUE(select_for_transfer(a, by_status, TransferPart::Whole).empty());
    a.close_all();
    mark(1, {{"IMPRE", Value("S")}});
    mark(2, {{"IMPRE", Value("S")}});
    TransferSelection by_hand;
    EXPECT_EQ(select_for_transfer(a, by_hand, TransferPart::Whole), (std::vector<std::string>{cpf_of(1), cpf_of(2)}));
    EXPECT_EQ(select_for_transfer(a, by_hand, TransferPart::Rural), std::vector<std::string>{cpf_of(2)});
    a.close_all();
}

TEST_F(FolderTransferTest, CopyMoveAndTheThreeAnswersForAClientAlreadyThere) {
    const State one = state_of(cpf_of(1)), two = state_of(cpf_of(2));
    // A whole copy: the destination gets every table, the origin keeps it.
    TransferResult r = transfer({1}, {TransferPart::Whole, false, WhenPresent::Replace});
    EXPECT_EQ(r.transferred, std::vector<std::string>{cpf_of(1)});
    EXPECT_EQ(state_of(cpf_of(1), dest()), one);
    EXPECT_EQ(state_of(cpf_of(1)), one);

    // "3 - Salta o CPF": skipped, unmarked in the origin, counted; a move leaves it there.
    mark(1, {{"IMPRE", Value("S")}});
    r = transfer({1}, {TransferPart::Whole, true, WhenPresent::Skip});
    EXPECT_EQ(r.skipped, std::vector<std::string>{cpf_of(1)});
    EXPECT_EQ(register_of(cpf_of(1)).IMPRE, "N");
    EXPECT_EQ(state_of(cpf_of(1)).at(2), one.at(2));
    EXPECT_EQ(skipped_text(r.skipped.size()), "Foram saltados  1 CPFs iguais");

    // "1 - Adiciona os dados": tables 2, 4-8, 10, 11, 13-15 keep and add; 1, 3, 12, 16-21 replace.
    r = transfer({1}, {TransferPart::Whole, false, WhenPresent::Add});
    EXPECT_EQ(r.transferred.size(), 1u);
    const State added = state_of(cpf_of(1), dest());
    EXPECT_EQ(added.at(2).size(), 2 * one.at(2).size());
    EXPECT_EQ(added.at(4).size(), 2 * one.at(4).size());
    EXPECT_EQ(added.at(6).size(), 2 * one.at(6).size());
    EXPECT_EQ(added.at(1).size(), one.at(1).size());
    EXPECT_EQ(added.at(3).size(), one.at(3).size());
    EXPECT_EQ(added.at(12).size(), one.at(12).size());
    EXPECT_EQ(added.at(9).size(), 1u);

    // A move of the rural part only: the register and the income tax stay in the origin.
    r = transfer({2}, {TransferPart::Rural, true, WhenPresent::Replace});
    EXPECT_EQ(r.transferred, std::vector<std::string>{cpf_of(2)});
    const State left = state_of(cpf_of(2));
    EXPECT_EQ(left.count(15) + left.count(16), 0u);
    EXPECT_EQ(left.at(2), two.at(2));
    EXPECT_EQ(register_of(cpf_of(2)).TEMRURAL, "N");
    const State moved = state_of(cpf_of(2), dest());
    EXPECT_EQ(moved.at(15), two.at(15));
    EXPECT_EQ(moved.at(16), two.at(16));
    EXPECT_EQ(moved.count(2), 0u);

    // A whole move: out of the origin's register and tables.
    r = transfer({3}, {TransferPart::Whole, true, WhenPresent::Replace});
    EXPECT_TRUE(state_of(cpf_of(3)).empty());
    EXPECT_EQ(state_of(cpf_of(3), dest()).at(9).size(), 1u);
    expect_indexes_consistent();
    expect_indexes_consistent(dest());
}

// "1 - Adiciona os dados" table by table: a client with a record in every table, copied
// once and then added again.
TEST_F(FolderTransferTest, AddingKeepsAndAddsInTheListedTablesAndReplacesInTheOthers) {
    add(9, cpf_of(5), {{"NOMECONTR", Value("EM TODAS")}});
    for (int n = 1; n <= 21; ++n)
        if (n != 9) add(n, cpf_of(5), {});
    ASSERT_EQ(transfer({5}, {TransferPart::Whole, false, WhenPresent::Replace}).transferred.size(), 1u);
    ASSERT_EQ(transfer({5}, {TransferPart::Whole, false, WhenPresent::Add}).transferred.size(), 1u);
    const State there = state_of(cpf_of(5), dest());
    const std::set<int> kept_and_added = {2, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15};
    for (int n : declaration_tables()) {
        const std::size_t expected = kept_and_added.count(n) ? 2u : 1u;
        EXPECT_EQ(there.count(n) ? there.at(n).size() : 0u, expected) << "table " << n;
    }
}

TEST_F(FolderTransferTest, AnInterruptedMoveDeletesOnlyTheClientsAlreadyTransferred) {
    const State three = state_of(cpf_of(3));
    int asked = 0;
    const TransferResult r = transfer({1, 2, 3}, {TransferPart::Whole, true, WhenPresent::Replace},
                                      [&] { return ++asked == 3; });
    EXPECT_TRUE(r.interrupted);
    EXPECT_EQ(r.transferred, (std::vector<std::string>{cpf_of(1), cpf_of(2)}));
    EXPECT_TRUE(state_of(cpf_of(1)).empty());
    EXPECT_TRUE(state_of(cpf_of(2)).empty());
    EXPECT_EQ(state_of(cpf_of(3)), three);
    EXPECT_TRUE(state_of(cpf_of(3), dest()).empty());
}

TEST_F(FolderTransferTest, AClientOpenOnATerminalIsLeftAlone) {
    mark(1, {{"NUSUAT", Value("05")}});
    const State one = state_of(cpf_of(1));
    const TransferResult r = transfer({1, 2}, {TransferPart::Whole, true, WhenPresent::Replace});
    EXPECT_EQ(r.failed, std::vector<std::string>{cpf_of(1)});
    EXPECT_EQ(state_of(cpf_of(1)), one);
    EXPECT_TRUE(state_of(cpf_of(1), dest()).empty());
    EXPECT_TRUE(term_->op.saw("05"));
}

int g_kill_at = 0;
int g_points = 0;
void count_or_kill(const char*) {
    if (++g_points == g_kill_at) ::raise(SIGKILL);
}

TEST_F(FolderTransferTest, AMoveKilledAtEveryWritePointLosesNoClient) {
    const std::vector<int> ks = {2};
    std::map<int, State> before;
    for (int k : ks) before[k] = state_of(cpf_of(k));
    const std::string base = root_ + "/base";
    std::filesystem::create_directories(base);
    copy_folder(root_ + "/data", base + "/data");
    copy_folder(root_ + "/dest", base + "/dest");
    auto reset = [&] {
        for (const char* f : {"/data", "/dest"}) {
            std::filesystem::remove_all(root_ + f);
            copy_folder(base + f, root_ + f);
        }
    };
    // The reference run counts the points.
    g_kill_at = 0;
    g_points = 0;
    store::set_crash_hook(count_or_kill);
    ASSERT_EQ(transfer(ks, {TransferPart::Whole, true, WhenPresent::Replace}).transferred.size(), ks.size());
    store::set_crash_hook(nullptr);
    const int points = g_points;
    ASSERT_GT(points, 10);
    for (int n = 1; n <= points; ++n) {
        reset();
        const int status = store::test::in_child([&] {
            Terminal t(root_, "07");
            auto d = destination(t);
            g_kill_at = n;
            g_points = 0;
            store::set_crash_hook(count_or_kill);
            std::vector<std::string> cpfs;
            for (int k : ks) cpfs.push_back(cpf_of(k));
            (void)transfer_declarations(t.access, *d, cpfs, {TransferPart::Whole, true, WhenPresent::Replace});
            return 0;
        });
        ASSERT_EQ(status, -SIGKILL) << "point " << n;
        {
            Terminal next(root_, "08");
            complete_pending_saves(next.access);
            auto d = destination(next);
            complete_pending_saves(*d);
        }
        for (int k : ks) {
            const State origin = state_of(cpf_of(k)), there = state_of(cpf_of(k), dest());
            EXPECT_TRUE(origin == before[k] || origin.empty()) << "client " << k << " point " << n;
            EXPECT_TRUE(there == before[k] || there.empty()) << "client " << k << " point " << n;
            EXPECT_FALSE(origin.empty() && there.empty()) << "client " << k << " lost at point " << n;
        }
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace tarvo::declarations::test
