// The assets and debts of screen 5 typed headless from a new client: the details of an
// apartment, a bank account and a car typed in their forms, a debt below them, the totals
// and marks that follow, the save, the reopening and the printed assets page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/support/cep_stub.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

constexpr const char* kClient = "11144477735";

class AssetScenario : public ScenarioBase {};

}  // namespace

TEST_F(AssetScenario, Explore) {
    CepStub service({{"01001000", {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé", "Sé")}}});
    program.cep_url = service.url();
    run({kClient, "s", kEsc, kF5, kSnap, "1", kEnter, "APARTAMENTO", kEnter, "150000", kEnter, "180000", kEnter, kSnap,
         "11", kEnter, kUp, kRight, kRight, kRight, kRight, kEnter, kSnap,
         "01001000", kEnter, kSnap, kEnter, "100", kEnter, kEnter, kEnter, kEnter, kEnter, "123456", kEnter, "05062010",
         kEnter, "120", kEnter, "S", kEnter, "S", kEnter, kSnap, "1 OFICIO", kEnter, "45678", kEnter, kSnap, kEsc, kSnap, kEnter, kSnap, kEsc, kEsc, "s", kEsc});
    for (auto& s : snaps) std::cout << s << "\n=========\n";
}
