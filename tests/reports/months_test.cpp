// The month choice of month-by-month reports and the printer list, on the headless screen.
#include <gtest/gtest.h>

#include "core/operator.h"
#include "reports/print_run.h"
#include "reports/print_service.h"
#include "store/access.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/screen_operator.h"
#include "ui/ui.h"

namespace tarvo::reports {
namespace {

class MonthChoiceTest : public ::testing::Test {
protected:
    HeadlessBackend backend{Date::from_dmy(15, 3, 2021), 10 * 3600};
    Ui ui{backend};
    ScreenOperator op{ui};
    store::Access access{op};
    PrintSelection selection;
    PrintRun run{access, selection, PrintSettings{}, &ui};
};

TEST_F(MonthChoiceTest, ARangeAsksHowToPrintIt) {
    // A range, April to June: no page per month, the balance brought forward, no summary.
    backend.script({keys::kDown, keys::kDown, keys::kEnter, "04", "06", "n", "s", "n"});
    ASSERT_TRUE(ESCOLHE_COMO(run, 2));
    const MonthChoice& m = run.months;
    EXPECT_EQ(m.QUEMES, 3);
    EXPECT_EQ(m.MES_INIC, 4);
    EXPECT_EQ(m.MES_FINAL, 6);
    EXPECT_EQ(m.AVANCA_PAG, "N");
    EXPECT_EQ(m.CALC_SALD, "S");
    EXPECT_EQ(m.IMPR_RESU, "N");
    EXPECT_EQ(backend.dialogs("yesno").size(), 3u);
    EXPECT_EQ(backend.pending(), 0u);
}

TEST_F(MonthChoiceTest, OneMonthStartsAPageAndJanuaryHasNoBalanceBroughtForward) {
    // The list starts on the previous choice (a range): one up is "one month". A month out
    // of bounds is refused with a message; then January.
    run.months.QUEMES = 3;
    backend.script({keys::kUp, keys::kEnter, "13", keys::kEnter, "01"});
    ASSERT_TRUE(ESCOLHE_COMO(run, 1));
    EXPECT_EQ(run.months.QUEMES, 2);
    EXPECT_EQ(run.months.MES_INIC, 1);
    EXPECT_EQ(run.months.AVANCA_PAG, "S");
    EXPECT_EQ(run.months.CALC_SALD, "N");
    ASSERT_EQ(backend.dialogs("error").size(), 1u);
    EXPECT_NE(backend.dialogs("error")[0].text.find("entre 1 e 12"), std::string::npos);
    EXPECT_EQ(backend.dialogs("yesno").size(), 0u);  // nothing asked
    EXPECT_EQ(backend.pending(), 0u);
}

TEST_F(MonthChoiceTest, EscKeepsThePreviousChoice) {
    run.months.QUEMES = 2;
    run.months.MES_INIC = 5;
    backend.script({keys::kEsc});
    EXPECT_FALSE(ESCOLHE_MES(run));
    EXPECT_EQ(run.months.QUEMES, 2);
    EXPECT_EQ(run.months.MES_INIC, 5);
    // Esc while typing the month also keeps it.
    backend.script({keys::kDown, keys::kEnter, keys::kEsc});
    EXPECT_FALSE(ESCOLHE_MES(run));
    EXPECT_EQ(run.months.QUEMES, 2);
    EXPECT_EQ(run.months.MES_INIC, 5);
}

// The machine's printers, as a test wants them.
class Printers : public PrintService {
public:
    explicit Printers(std::vector<std::string> names) : names_(std::move(names)) {}
    std::vector<std::string> printers() override { return names_; }
    std::string default_printer() override { return names_.empty() ? std::string() : names_.front(); }
    int submit(const std::string&, const std::string&, const std::string&, bool, int, std::string*) override { return 0; }

private:
    std::vector<std::string> names_;
};

// The printer list: the machine's printers and the two reserved outputs, on the current one
// (else the third entry, or the last of a shorter list); no error on a machine without printers.
TEST_F(MonthChoiceTest, ThePrinterListOffersTheReservedOutputsWithoutPrinters) {
    struct Case {
        std::vector<std::string> printers;
        std::string current;
        std::vector<ScriptItem> keys;
        std::string chosen;
    };
    const Case cases[] = {
        {{}, "LASER", {keys::kEnter}, "Sem Impressora"},
        {{}, "Sem Impressora", {keys::kUp, keys::kEnter}, "NAO DOS"},
        {{"LASER"}, "LASER", {keys::kEnter}, "LASER"},
        {{"LASER", "JATO"}, "NAO DOS", {keys::kDown, keys::kEnter}, "Sem Impressora"},
    };
    for (const Case& c : cases) {
        Printers machine(c.printers);
        run.service = &machine;
        run.settings.NOMEIMP = c.current;
        backend.script(c.keys);
        EXPECT_EQ(ESC_IMP(run), c.chosen) << c.current;
        EXPECT_EQ(backend.pending(), 0u) << c.current;
        run.service = nullptr;
    }
    EXPECT_TRUE(backend.dialogs("error").empty());
}

}  // namespace
}  // namespace tarvo::reports
