// The rural activity typed in the declaration's screens, headless: the identification's
// switch, the properties, the months, the result with and without the 20 % option, the
// summary and the balance that follow, and the same figures after saving and reopening.
#include <gtest/gtest.h>

#include <map>

#include "core/numbers.h"
#include "core/text.h"
#include "tests/shell/scenario_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

constexpr const char* kClient = "11144477735";
constexpr int kAltL = alt_letter('L');

class RuralScenario : public ScenarioBase {
protected:
    std::vector<std::map<std::string, Value>> records(int n) { return ScenarioBase::records(n, kClient); }
    std::map<std::string, Value> record(int n) { return ScenarioBase::record(n, kClient); }

    // A new client with rural activity in Brazil, one property, the months typed (January's
    // revenue, February's expenses) and the result screen reached with Tab.
    std::vector<ScriptItem> rural_year(const char* revenue, const char* expenses) {
        return {kClient, kEnter, "s",
                // Identification: rural activity "S", none abroad, the name.
                "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
                // F12: the properties; code, share, condition, name.
                kF12, "1", kEnter, "100", kEnter, "1", kEnter, "SITIO BOA VISTA", kEnter,
                // Tab: the months, typed per month (Alt+L, the second way).
                kTab, kAltL, kDown, kEnter, kEnter, revenue, kEnter, kRight, kEnter, expenses, kEnter, kSnap,
                // Tab: the result.
                kTab};
    }
};

}  // namespace

// Revenue 100,000.00, expenses 130,000.00, prior loss 10,000.00 without the option: Result I
// -30,000.00, nothing offset, 40,000.00 to carry, nothing taxable, a loss of the year of
// 30,000.00. Turning the activity off is then refused; saved and opened again the result
// screen shows the same.
TEST_F(RuralScenario, ALossIsCarriedAndTheActivityCannotBeTurnedOff) {
    std::vector<ScriptItem> keys = rural_year("100000", "130000");
    keys.insert(keys.end(), {"10000", kEnter, kEnter, kSnap, kEsc, kF10, kSnap, kEsc,
                             // F6: "N" in the rural activity is refused (the error, then Esc).
                             kF6, "N", kEnter, kEnter, kEsc, kEsc, "s",
                             // Opened again: the result as it was saved.
                             kClient, kEnter, kF12, kTab, kTab, kSnap, kEsc, kEsc, "s", kEsc});
    run(keys);
    EXPECT_TRUE(saw("Existem lançamentos na Atividade que devem ser retirados"));
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_TRUE(line_with(2, "Prejuízo na Ativ. Rural", "30.000,00")) << snaps[2];
    snaps.erase(snaps.begin() + 2);
    EXPECT_TRUE(shows(0, "Total     │    100.000,00│    130.000,00")) << snaps[0];
    EXPECT_TRUE(shows(0, "Fevereiro │              │    130.000,00│*")) << snaps[0];
    EXPECT_TRUE(shows(1, "-30.000,00")) << snaps[1];
    EXPECT_TRUE(shows(1, "40.000,00")) << snaps[1];
    // The result lines (the cursor stood in a later field in the first picture).
    const auto from_title = [](const std::string& s) {
        const std::size_t from = s.find("Atividade Rural");
        return s.substr(from, s.find("Adiantamento") - from);
    };
    EXPECT_EQ(from_title(snaps[1]), from_title(snaps[2]));

    auto reg = record(9);
    EXPECT_EQ(trim(reg["TEMRURAL"].text()), "S");
    EXPECT_CENTS(reg["PREJU_BR"].number(), 30000);
    EXPECT_CENTS(reg["TRIB_BR"].number(), 0);
    auto result = records(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(trim(result[0]["ATV_BRASIL"].text()), "S");
    EXPECT_CENTS(result[0]["I3_01OR"].number(), 100000);
    EXPECT_CENTS(result[0]["I4R_03"].number(), -30000);
    EXPECT_CENTS(result[0]["I4R_05"].number(), 0);
    EXPECT_CENTS(result[0]["I5_08"].number(), 40000);
    EXPECT_CENTS(result[0]["I4R_07"].number(), 0);
    EXPECT_EQ(int(result[0]["TIPO_LANCA"].number()), 1);
    auto summary = record(1);
    EXPECT_CENTS(summary["I13_07"].number(), 0);
    EXPECT_CENTS(summary["PREJRUR"].number(), 30000);
    auto property = records(16);
    ASSERT_EQ(property.size(), 1u);
    EXPECT_EQ(trim(property[0]["I2R_01"].text()), "SITIO BOA VISTA");
    EXPECT_EQ(trim(property[0]["ATV_BRASIL"].text()), "S");
    EXPECT_CENTS(property[0]["I2R_04"].number(), 100);
}

// Revenue 100,000.00, expenses 60,000.00, prior loss 50,000.00 with the 20 % option: 20,000.00
// taxable, nothing offset or carried; the summary and the balance take the taxable and the
// non-taxable result.
TEST_F(RuralScenario, TheTwentyPercentOptionReachesTheSummary) {
    std::vector<ScriptItem> keys = rural_year("100000", "60000");
    keys.insert(keys.end(), {"50000", kEnter, "S", kEnter, kEnter, kSnap, kEsc,
                             kF7, kSnap, kEsc, kF10, kSnap, kEsc, kEsc, "s", kEsc});
    run(keys);
    EXPECT_TRUE(saw("A opção pelo limite dos 20% da receita bruta implica"));
    ASSERT_EQ(snaps.size(), 4u);
    EXPECT_TRUE(shows(1, "RESULTADO TRIBUTAVEL                                                20.000,00")) << snaps[1];
    EXPECT_TRUE(shows(2, "Rend.Tributável da Atividade Rural                20.000,00")) << snaps[2];
    EXPECT_TRUE(line_with(3, "Rend. tributável", "20.000,00")) << snaps[3];
    EXPECT_TRUE(line_with(3, "Rendimento isento", "20.000,00")) << snaps[3];
    auto result = records(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(trim(result[0]["OPT_20"].text()), "S");
    EXPECT_CENTS(result[0]["I4R_07"].number(), 20000);
    EXPECT_CENTS(result[0]["I4R_05"].number(), 0);
    EXPECT_CENTS(result[0]["I5_08"].number(), 0);
    auto summary = record(1);
    EXPECT_CENTS(summary["I13_07"].number(), 20000);
    // Result I 40,000.00 less the 20,000.00 taxed.
    EXPECT_CENTS(summary["I3_11"].number(), 20000);
}

// A client whose rural activity holds no figure yet (a property only) turns it off: every
// rural row goes, and the save leaves none behind in the data folder.
TEST_F(RuralScenario, TurningTheActivityOffLeavesNoRuralRows) {
    run({kClient, kEnter, "s", "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
         kF12, "1", kEnter, "100", kEnter, "1", kEnter, "SITIO BOA VISTA", kEnter, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(records(16).size(), 1u);
    ASSERT_EQ(records(15).size(), 1u);
    run({kClient, kEnter, kF6, "N", kEnter, kEsc, kEsc, "s", kEsc});
    EXPECT_FALSE(saw("Existem lançamentos na Atividade"));
    EXPECT_EQ(trim(record(9)["TEMRURAL"].text()), "N");
    EXPECT_TRUE(records(15).empty());
    EXPECT_TRUE(records(16).empty());
}

// The herd: a consumption beyond the stock is refused and not kept; the final stock shows
// initial + bought + born - consumed - sold.
TEST_F(RuralScenario, TheHerdRefusesANegativeFinalStock) {
    run({kClient, kEnter, "s", "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
         // F12, then Tab to the months, the result and the herd.
         kF12, kTab, kTab, kTab,
         "10", kEnter, "2", kEnter, "3", kEnter, "16", kEnter, kEnter, kSnap, kEsc, kEsc, "s", kEsc});
    EXPECT_TRUE(saw("Atenção! Estoque Final negativo"));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(line_with(0, "Bovinos e Bufalinos", "     15")) << snaps[0];
    auto result = records(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(int(result[0]["I7_1B"].number()), 10);
    EXPECT_EQ(int(result[0]["I7_3B"].number()), 3);
    EXPECT_EQ(int(result[0]["I7_4B"].number()), 0);
}

// Abroad: Alt+A on the properties switches to the activity abroad, whose row's result in
// dollars (revenue - expenses in the local currency / units per dollar) makes the result
// abroad, taxed at the settings' dollar rate in the summary; Alt+A on the result goes back
// to Brazil's.
TEST_F(RuralScenario, ThePropertiesAbroadMakeTheResultAbroad) {
    run({kClient, kEnter, "s", "S", kEnter, "S", kEnter, "FULANO DE TAL", kEnter,
         kF12, kAltA, "1", kEnter, "100", kEnter, "1", kEnter, "FARM", kEnter, "TEXAS", kEnter, "100", kEnter, "249",
         kEnter, "10000", kEnter, "4000", kEnter, "2", kEnter, kSnap,
         // Tab passes over the months (Brazil only) to the result abroad; Alt+A shows Brazil's.
         kTab, kSnap, kAltA, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(shows(0, "Imóveis Rurais Explorados no Exterior")) << snaps[0];
    EXPECT_TRUE(shows(0, "3.000,00")) << snaps[0];
    EXPECT_TRUE(shows(1, "Apuração do Resultado no Exterior")) << snaps[1];
    EXPECT_TRUE(line_with(1, "Resultado em US$", "3.000,00")) << snaps[1];
    EXPECT_TRUE(shows(2, "Apuração do Resultado no Brasil")) << snaps[2];
    auto property = records(16);
    ASSERT_EQ(property.size(), 1u);
    EXPECT_EQ(trim(property[0]["ATV_BRASIL"].text()), "N");
    EXPECT_CENTS(property[0]["RESUS"].number(), 3000);
    EXPECT_CENTS(property[0]["OPC20US"].number(), 1000);
    const double rate = program.define.VAL_DOLAR > 0 ? program.define.VAL_DOLAR : 4.0301;
    EXPECT_CENTS(record(1)["I13_07"].number(), ROUND(3000 * rate, 2));
}

// The debts: each row's amortised part and the totals under the list; the variation of the
// rural debts reaches the summary.
TEST_F(RuralScenario, TheDebtsAreAmortisedAndTotalled) {
    run({kClient, kEnter, "s", "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
         kF12, kTab, kTab, kTab, kTab, kTab,
         "CUSTEIO BANCO X", kEnter, "50000", kEnter, "30000", kEnter, "26000", kEnter, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(line_with(0, "Total amortizado", "20.000,00")) << snaps[0];
    EXPECT_TRUE(line_with(0, "Juros e encargos", "6.000,00")) << snaps[0];
    auto debt = records(18);
    ASSERT_EQ(debt.size(), 1u);
    EXPECT_EQ(trim(debt[0]["ATV_BRASIL"].text()), "S");
    EXPECT_CENTS(debt[0]["I9R_5"].number(), 20000);
    EXPECT_CENTS(record(1)["AMORUR"].number(), 20000);
}

// The simple cash book: an entry of 1,000.00 on a property of 50 % adds 500.00 to its month.
TEST_F(RuralScenario, TheSimpleCashBookWeighsAnEntryByTheShare) {
    run({kClient, kEnter, "s", "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
         kF12, "1", kEnter, "50", kEnter, "1", kEnter, "SITIO", kEnter,
         // The months in the simple book: Enter on the revenue column opens its entries.
         kTab, kEnter, "10032020", kEnter, "VENDA DE MILHO", kEnter, "1000", kEnter, "1", kEnter, kEsc, kSnap,
         kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(line_with(0, "Marco", "500,00")) << snaps[0];
    auto result = records(15);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_CENTS(result[0]["I3_03OR"].number(), 500);
    auto entry = records(19);
    ASSERT_EQ(entry.size(), 1u);
    EXPECT_EQ(trim(entry[0]["TIPOCR"].text()), "C");
    EXPECT_CENTS(entry[0]["VALOR"].number(), 1000);
}

// Command 107 with the detailed cash book: the bank accounts start with the cash account
// (code 0, "Dinheiro"); a new account takes the next code.
TEST_F(RuralScenario, TheBankAccountsOfTheDetailedBook) {
    run({kClient, kEnter, "s", "S", kEnter, kEnter, "FULANO DE TAL", kEnter,
         // The months recorded in the detailed book (Alt+L, the third way), back to the menu.
         kF12, kTab, kAltL, kDown, kDown, kEnter, kEsc,
         // Rural, "Cadastro dos Bancos".
         alt_letter('J'), kLeft, kLeft, kLeft, kLeft, "c", kSnap, kDown, kRight, "001", kEnter, "BANCO DO BRASIL", kEnter,
         "1234", kEnter, "98765", kEnter, kSnap, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_TRUE(shows(0, "Cadastro dos Bancos")) << snaps[0];
    EXPECT_TRUE(shows(0, "Dinheiro")) << snaps[0];
    auto banks = records(21);
    ASSERT_EQ(banks.size(), 2u);
    EXPECT_EQ(int(banks[0]["COD_CONTA"].number()), 0);
    EXPECT_EQ(trim(banks[0]["NOM_BANCO"].text()), "Dinheiro");
    EXPECT_EQ(int(banks[1]["COD_CONTA"].number()), 1);
    EXPECT_EQ(trim(banks[1]["NRO_BANCO"].text()), "001");
    EXPECT_EQ(trim(banks[1]["NOM_BANCO"].text()), "BANCO DO BRASIL");
    EXPECT_EQ(int(banks[1]["NRO_AGENC"].number()), 1234);
    EXPECT_EQ(int(record(15)["TIPO_LANCA"].number()), 2);
}
