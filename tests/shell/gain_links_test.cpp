// The capital gains reached from the consistency check: a finding about a gain names the list
// of the gain's kind, place and seller and its record, and Ctrl+Enter on it opens that list
// at the gain.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "declarations/selection.h"
#include "shell/declaration_hooks.h"
#include "shell/declaration_menu.h"
#include "tests/shell/scenario_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

constexpr const char* kClient = "11144477735";
constexpr const char* kChild = "22233344405";

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

class GainLinks : public ScenarioBase {
protected:
    // The client selection of command 11 with the script given before, the declaration menu
    // opening `option`'s gain list before its own loop.
    void run_gains(int option) {
        ProgramHooks hooks(program);
        declarations::SelectionContext ctx(ui, program.access, hooks);
        ctx.settings = declaration_settings(program);
        ctx.declaration_menu = [&](declarations::DeclarationSession& s) {
            DeclarationMenu menu(ui, s, {});
            menu.open_screen_at(8, 0, 0, option);
            menu.run();
        };
        DECLARA(ctx);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    // A record of the client in a table of the data folder (IMP0421 the assets, IMP0721 the
    // gains, IMP1121 the findings and notes).
    void add_row(const std::string& table, const std::map<std::string, Value>& fields) {
        store::Table t;
        ASSERT_TRUE(open(t, table));
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string(kClient)));
        for (const auto& [name, value] : fields) t.put(name, value);
        t.commit();
    }
};

// Three gains: the declarant's house, and two boats sold abroad by a dependant, the second
// without its description. The check's finding about it names option 86 abroad and the
// gain's record; opened from the findings, the list is the dependants' movable assets
// abroad and Enter edits that very gain.
TEST_F(GainLinks, AFindingAboutAGainOpensItsListAtTheGain) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    const std::string n = "N";
    add_row("IMP0721", {{"BEM_NRO", Value(1.0)}, {"TIPO_BEM", Value(1.0)}, {"CPFALIEN", Value(std::string(kClient))},
              {"ESPC_BEM", Value(std::string("CASA"))}, {"ENDEIMO", Value(std::string("RUA A"))},
              {"CEPIMO", Value(std::string("01001000"))}, {"MUNICIMO", Value(std::string("SAO PAULO"))},
              {"NOME_ADQ", Value(std::string("COMPRADOR UM"))}, {"CPFADQ", Value(std::string("529.982.247-25"))}});
    for (int gain : {2, 3})
        add_row("IMP0721", {{"BEM_NRO", Value(double(gain))}, {"TIPO_BEM", Value(2.0)}, {"BEMBRASIL", Value(n)},
                  {"CPFALIEN", Value(std::string(kChild))}, {"ESPC_BEM", Value(std::string(gain == 2 ? "LANCHA" : ""))},
                  {"NOME_ADQ", Value(std::string(gain == 2 ? "COMPRADOR DOIS" : "COMPRADOR TRES"))},
                  {"CPFADQ", Value(std::string("529.982.247-25"))}});
    // F11 runs the check; the declaration saved keeps its findings.
    run({kClient, kEnter, kF11, kEsc, kEsc, kEsc, "s", kEsc});
    std::vector<std::map<std::string, Value>> found;
    for (auto& row : records(11, kClient))
        if (int(row["CODERR"].number()) == 63) found.push_back(row);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(int(found[0]["PAGINA"].number()), 8);
    EXPECT_EQ(int(found[0]["OPCIR"].number()), 862);
    EXPECT_EQ(int(found[0]["REGIS"].number()), 3);

    // A personal note naming the same place (kept by every check, listed first).
    ASSERT_NO_FATAL_FAILURE(add_row("IMP1121", {{"OBSERV", Value(std::string("Confira o ganho"))}, {"PAGINA", Value(8.0)},
                                                {"OPCIR", Value(862.0)}, {"REGIS", Value(3.0)}}));
    run({kClient, kEnter, kF11, kSnap, kCtrlEnter, kSnap, kEnter, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(shows(0, "Confira o ganho")) << snaps[0];
    // The dependants' list (the seller's column) of movable assets abroad.
    EXPECT_TRUE(shows(1, "CPF alienante")) << snaps[1];
    EXPECT_TRUE(shows(1, "LANCHA")) << snaps[1];
    EXPECT_FALSE(shows(1, "CASA")) << snaps[1];
    EXPECT_TRUE(shows(2, "COMPRADOR TRES")) << snaps[2];
}

// A boat of the assets list sold abroad, typed in the form of movable assets abroad: the item
// brings its description and acquisition date; the cost in dollars paid 60 % with money earned
// in Brazil (at the acquisition rate) and 40 % with money earned abroad; sold for US$ 20,000.00
// at 5.0000 with US$ 1,000.00 of tax paid in the United States.
TEST_F(GainLinks, AMovableAssetSoldAbroadTypedThroughItsForm) {
    run({kClient, kEnter, "s", kEsc, kEsc, "s", kEsc});
    const Date bought = Date::from_dmy(20, 6, 2015);
    add_row("IMP0421", {{"I7_0", Value(10.0)}, {"I7_1", Value(1.0)}, {"I7_2", Value(std::string("LANCHA NOS EUA"))},
               {"I7_3", Value(20000.0)}, {"I7_5", Value(23.0)}, {"I7_6", Value(1.0)}, {"I7_7", Value(std::string("S"))},
               {"I7_8", Value(std::string("249"))}, {"DATA_IMO", Value(bought)}});
    backend.script({kClient, kEnter, kEnter,
                    // Small value N, item 1, nature 1 (sale), one buyer, the buyer; the description and
                    // the acquisition date as the item gave them.
                    "N", kEnter, "1", kEnter, "1", kEnter, kEnter, "22233344405", kEnter, "BUYER", kEnter, kEnter,
                    kEnter, "10052020", kEnter,
                    // Rates 2.0000 and 5.0000, US$ 6,000.00 and 4,000.00, sold for US$ 20,000.00.
                    "2", kEnter, "5", kEnter, "6000", kEnter, "4000", kEnter, "20000", kEnter, "0", kEnter,
                    // Cash sale, United States, tax paid there, nothing paid here: completed.
                    "N", kEnter, "249", kEnter, "1000", kEnter, "0", kEnter, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    run_gains(822);
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "68.000,00")) << snaps[0];
    const auto gains = records(7, kClient);
    ASSERT_EQ(gains.size(), 1u);
    auto g = gains[0];
    EXPECT_EQ(int(g["TIPO_BEM"].number()), 2);
    EXPECT_EQ(trim(g["BEMBRASIL"].text()), "N");
    EXPECT_EQ(int(g["NRO_ITEM"].number()), 1);
    EXPECT_EQ(trim(g["ESPC_BEM"].text()), "LANCHA NOS EUA");
    EXPECT_EQ(g["DATA_ADQ"].date(), bought);
    struct Expected {
        const char* field;
        double value;
    };
    // The Brazilian part: 12,000 x 5 - 6,000 x 2 = 48,000.00; the foreign part: (8,000 - 4,000)
    // x 5 = 20,000.00; tax 15 % of 68,000.00; May holds the whole sale.
    for (const Expected e : {Expected{"ALIE_BR", 12000}, {"ALIE_US", 8000}, {"GCAP_BR", 48000}, {"GCAP_US", 20000},
                             {"GAN_TRIV", 68000}, {"VAL_ALI", 100000}, {"CUS_ATUAL", 20000}, {"VAL_IMPOSV", 10200},
                             {"IMP_PAGEX", 1000}, {"REC_USA05", 20000}, {"VAL_USA05", 5}, {"REC_MES05", 100000},
                             {"IMP_LEI05", 1000}, {"VAL_TRI05", 68000}}) {
        SCOPED_TRACE(e.field);
        EXPECT_CENTS(g[e.field].number(), e.value);
    }
    // The exclusively-taxed gains abroad net of their tax, 10,200.00 (1,000.00 of it paid
    // abroad, which is tax paid).
    auto sum = record(1, kClient);
    EXPECT_CENTS(sum["I4_11"].number(), 57800);
    EXPECT_CENTS(sum["I13_46"].number(), 1000);
}

}  // namespace
