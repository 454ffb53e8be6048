// The DARF screen of report 5 on the headless screen: the first quota chosen, confirmed
// and shown in the viewer.
#include <gtest/gtest.h>

#include <set>

#include "darf/screen.h"
#include "reports/print_run.h"
#include "reports/print_selection.h"
#include "store/access.h"
#include "tests/reports/reports_fixture.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen_operator.h"
#include "ui/ui.h"

namespace tarvo::darf::test {
namespace {

// Keeps whether a screen showed a text.
class Recording : public HeadlessBackend {
public:
    using HeadlessBackend::HeadlessBackend;
    void present(const Screen& screen, const Chrome& chrome) override {
        HeadlessBackend::present(screen, chrome);
        const std::string shown = dump();
        for (const std::string& w : watched)
            if (shown.find(w) != std::string::npos) seen.insert(w);
    }
    std::vector<std::string> watched;
    std::set<std::string> seen;
};

class DarfScreenTest : public reports::test::ReportsTest {
protected:
    Recording backend{Date::from_dmy(15, 3, 2021), 10 * 3600};
    Ui ui{backend};
    ScreenOperator screen_op{ui};
};

TEST_F(DarfScreenTest, TheFirstQuotaChosenConfirmedAndShown) {
    // 100,000.00 in the simplified model pay 12,460.23: 2,469.12 left after what was withheld.
    add(9, "11144477735", {{"NOMECONTR", Value("ANA MARIA SILVA")}, {"USAPADRAO", Value("S")}});
    add(1, "11144477735", {{"QTD_QUOTA", Value(2)}});
    add(2, "11144477735", {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(100000.0)}, {"I1_5", Value(9991.11)}});
    store::Access a(screen_op);
    a.settings = access.settings;
    PrintSelection sel;
    sel.QUEIMP = 5;
    sel.QUECON = 1;
    sel.MOSIMP = sel.MOSTEL = "N";
    reports::PrintRun run(a, sel, settings("Sem Impressora"), &ui);
    run.CPF = "11144477735";
    DarfSettings s;
    s.VCTO = {Date::from_dmy(31, 5, 2021), Date::from_dmy(30, 6, 2021)};
    auto state = std::make_shared<DarfRun>(s);
    run.darfs = state.get();
    backend.watched = {"MINISTERIO DA FAZENDA", "Pagto. da quota 1 de 2 do IRPF/2021", "1.234,56"};
    // The first kind, one quota, quota 1, paid on 31/05/2021, confirmed; the viewer closed;
    // no other kind.
    backend.script({keys::kEnter, keys::kEnter, "1", "31052021", "s", keys::kEsc, "n"});
    reports::FAZIMP(run);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_EQ(backend.seen, (std::set<std::string>(backend.watched.begin(), backend.watched.end())));
    ASSERT_EQ(backend.dialogs("yesnocancel").size(), 1u);
    const std::string confirm = backend.dialogs("yesnocancel")[0].text;
    EXPECT_NE(confirm.find("04-Codigo da receita   0211"), std::string::npos) << confirm;
    EXPECT_NE(confirm.find("10-Valor Total             1.234,56"), std::string::npos) << confirm;
    EXPECT_TRUE(state->finished);
    a.close_all();
}

TEST_F(DarfScreenTest, QuotaDueDatesAreEditedAndKeptInTheSettings) {
    add(9, "11144477735", {{"NOMECONTR", Value("ANA MARIA SILVA")}, {"USAPADRAO", Value("S")}});
    add(1, "11144477735", {{"QTD_QUOTA", Value(1)}});
    add(2, "11144477735", {{"I1_1", Value("J")}, {"I1_11", Value("S")}, {"I1_4", Value(100000.0)}, {"I1_5", Value(11960.23)}});
    store::Access a(screen_op);
    a.settings = access.settings;
    PrintSelection sel;
    sel.QUEIMP = 5;
    sel.QUECON = 1;
    reports::PrintRun run(a, sel, settings("Sem Impressora"), &ui);
    run.CPF = "11144477735";
    DarfSettings s;
    s.VCTO[0] = Date::from_dmy(31, 5, 2021);
    s.VAL_DOLAR = 4.0301;
    struct Kept final : DarfSettingsStore {
        DarfSettings saved;
        bool save(const DarfSettings& now) override {
            saved = now;
            return true;
        }
    } store;
    const DarfSettings& saved = store.saved;
    auto state = std::make_shared<DarfRun>(s, &store);
    run.darfs = state.get();
    // "Altera data Darf", the first quota moved to 15/06/2021, the rest kept (PgDn); then Esc
    // leaves the screen without printing.
    backend.script({keys::kEnd, keys::kEnter, "15062021", keys::kPgDn, keys::kEsc});
    reports::FAZIMP(run);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_EQ(DTOC(saved.VCTO[0]), "15/06/2021");
    EXPECT_EQ(DTOC(state->settings.VCTO[0]), "15/06/2021");
    EXPECT_DOUBLE_EQ(saved.VAL_DOLAR, 4.0301);
    EXPECT_TRUE(state->finished);
    EXPECT_TRUE(backend.dialogs("yesnocancel").empty());  // nothing to confirm: nothing printed
    a.close_all();
}

}  // namespace
}  // namespace tarvo::darf::test
