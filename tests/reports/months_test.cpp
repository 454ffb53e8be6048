// The month choice of month-by-month reports, on the headless screen.
#include <gtest/gtest.h>

#include "core/operator.h"
#include "reports/print_run.h"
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

}  // namespace
}  // namespace tarvo::reports
