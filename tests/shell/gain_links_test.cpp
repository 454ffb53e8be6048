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
#include "tests/shell/scenario_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

constexpr const char* kClient = "11144477735";
constexpr const char* kChild = "22233344405";

class GainLinks : public ScenarioBase {
protected:
    // A gain of the client in the data folder.
    void add_gain(const std::map<std::string, Value>& fields) {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP0721"));
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string(kClient)));
        for (const auto& [name, value] : fields) t.put(name, value);
        t.commit();
    }
    // A personal note of the client naming a place (kept by every check, listed first).
    void add_note(const std::map<std::string, double>& place) {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP1121"));
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string(kClient)));
        t.put("OBSERV", Value(std::string("Confira o ganho")));
        for (const auto& [name, value] : place) t.put(name, Value(value));
        t.commit();
    }
};

// Three gains: the declarant's house, and two boats sold abroad by a dependant, the second
// without its description. The check's finding about it names option 86 abroad and the
// gain's record; opened from the findings, the list is the dependants' movable assets
// abroad and Enter edits that very gain.
TEST_F(GainLinks, AFindingAboutAGainOpensItsListAtTheGain) {
    run({kClient, "s", kEsc, kEsc, "s", kEsc});
    const std::string n = "N";
    add_gain({{"BEM_NRO", Value(1.0)}, {"TIPO_BEM", Value(1.0)}, {"CPFALIEN", Value(std::string(kClient))},
              {"ESPC_BEM", Value(std::string("CASA"))}, {"ENDEIMO", Value(std::string("RUA A"))},
              {"CEPIMO", Value(std::string("01001000"))}, {"MUNICIMO", Value(std::string("SAO PAULO"))},
              {"NOME_ADQ", Value(std::string("COMPRADOR UM"))}, {"CPFADQ", Value(std::string("529.982.247-25"))}});
    for (int gain : {2, 3})
        add_gain({{"BEM_NRO", Value(double(gain))}, {"TIPO_BEM", Value(2.0)}, {"BEMBRASIL", Value(n)},
                  {"CPFALIEN", Value(std::string(kChild))}, {"ESPC_BEM", Value(std::string(gain == 2 ? "LANCHA" : ""))},
                  {"NOME_ADQ", Value(std::string(gain == 2 ? "COMPRADOR DOIS" : "COMPRADOR TRES"))},
                  {"CPFADQ", Value(std::string("529.982.247-25"))}});
    // F11 runs the check; the declaration saved keeps its findings.
    run({kClient, kF11, kEsc, kEsc, kEsc, "s", kEsc});
    std::vector<std::map<std::string, Value>> found;
    for (auto& row : records(11, kClient))
        if (int(row["CODERR"].number()) == 63) found.push_back(row);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(int(found[0]["PAGINA"].number()), 8);
    EXPECT_EQ(int(found[0]["OPCIR"].number()), 862);
    EXPECT_EQ(int(found[0]["REGIS"].number()), 3);

    ASSERT_NO_FATAL_FAILURE(add_note({{"PAGINA", 8}, {"OPCIR", 862}, {"REGIS", 3}}));
    run({kClient, kF11, kSnap, kCtrlEnter, kSnap, kEnter, kSnap, kEsc, kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_TRUE(shows(0, "Confira o ganho")) << snaps[0];
    // The dependants' list (the seller's column) of movable assets abroad.
    EXPECT_TRUE(shows(1, "CPF alienante")) << snaps[1];
    EXPECT_TRUE(shows(1, "LANCHA")) << snaps[1];
    EXPECT_FALSE(shows(1, "CASA")) << snaps[1];
    EXPECT_TRUE(shows(2, "COMPRADOR TRES")) << snaps[2];
}

}  // namespace
