// A declaration typed with the keys an operator uses, as a new user types them: a CPF
// mistyped at the client selection and the habitual Enter after it, the assets with the
// Enter that closes each code's note, a debt with its code after the amount paid, two
// dependants on a new list (one with a code that does not exist). What is stored in the
// data folder is what was typed, and no client was created by mistake. Headless, and in the
// real program in an 80 x 27 terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "store/table.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/support/tmux.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;
using namespace tarvo::keys;

namespace {

constexpr const char* kClient = "11144477735";
constexpr const char* kMistyped = "52998224725";  // a valid CPF, not the client's

// The rows a table of a data folder holds for the client: the named fields, as text
// (numbers in cents, dates as yyyymmdd), in record order.
using Rows = std::vector<std::vector<std::string>>;
Rows stored_rows(const std::filesystem::path& folder, int table, const std::vector<const char*>& fields) {
    Rows out;
    store::Table t;
    const std::string path = (folder / ("IMP" + STRZERO(table, 2) + "21.DBF")).string();
    if (t.open(path, store::OpenMode::Shared) != store::OpenStatus::Ok) return out;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || trim(t.get("CPF").text()) != kClient) continue;
        out.emplace_back();
        for (const char* f : fields) {
            const Value v = t.get(f);
            out.back().push_back(v.is_date() ? DTOS(v.date()) : v.is_text() ? trim(v.text()) : std::to_string(to_cents(v.number())));
        }
    }
    return out;
}

bool registered(const std::filesystem::path& folder, const std::string& cpf) {
    store::Table t;
    if (t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared) != store::OpenStatus::Ok) return false;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && trim(t.get("CPF").text()) == cpf) return true;
    return false;
}

const std::vector<const char*> kAssetFields = {"I7_1", "I7_2", "I7_3", "I7_4", "I7_5"};
const std::vector<const char*> kDebtFields = {"I8_1", "I8_2", "I8_3", "I8_4", "I8_7", "I8_5"};
const std::vector<const char*> kPersonFields = {"NRODEPEN", "NOMEDEPEN", "CODIDEPEN", "DATADEPEN", "CPFDEPEN"};

const Rows kAssets = {{"100", "CASA NA RUA DAS FLORES 100", "15000000", "18000000", "1200"},
                      {"200", "VEICULO GM ONIX 2019 PLACA ABC1D23", "6500000", "6000000", "2100"}};
const Rows kDebts = {{"100", "FINANCIAMENTO DO VEICULO", "4000000", "3000000", "1200000", "1100"}};
const Rows kPeople = {{"100", "JOAO DA SILVA", "2100", "20120815", "22233344405"},
                      {"200", "MARIA DA SILVA", "2100", "20150303", "52998224725"}};

class OperatorKeys : public ScenarioBase {};

}  // namespace

TEST_F(OperatorKeys, ADeclarationTypedAsAnOperatorTypesItIsStoredAsTyped) {
    run({// A valid CPF mistyped: the field waits for Enter, and the Enter after the question
         // answers its default, No. The right CPF typed over it opens a new client.
         kMistyped, kEnter, kEnter, kClient, kEnter, "s", kEsc,
         // Screen 5. Each new asset is proposed the next item number (Enter, Enter takes it);
         // the code's two digits end its cell, and the Enter that closes its note opens nothing.
         kF5, kEnter, kEnter, "CASA NA RUA DAS FLORES 100", kEnter, "150000", kEnter, "180000", kEnter, "12", kEnter,
         kEnter, kEnter, "VEICULO GM ONIX 2019 PLACA ABC1D23", kEnter, "65000", kEnter, "60000", kEnter, "21", kEnter,
         // The debt: Enter after the amount paid goes on to its code.
         kTab, "1", kEnter, "FINANCIAMENTO DO VEICULO", kEnter, "40000", kEnter, "30000", kEnter, "12000", kEnter, "11",
         kEnter, kEsc,
         // Two dependants on a new list: each new row starts on the name. The second's code
         // does not exist: its list opens on no code, the habitual Enter takes nothing, and
         // "2" moves to the first code beginning so.
         kF4, "JOAO DA SILVA", kEnter, "21", kEnter, "15082012", "22233344405", kEnter, kEnter,
         "MARIA DA SILVA", kEnter, "15", kEnter, kSnap, "2", kEnter, "03032015", "52998224725", kEnter, kEnter,
         // Leaving saves.
         kEsc, kEsc, "s", kEsc});
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_TRUE(shows(0, "Código \"15\" não encontrado")) << snaps[0];
    EXPECT_FALSE(registered(folder, kMistyped));
    EXPECT_TRUE(registered(folder, kClient));
    EXPECT_EQ(stored_rows(folder, 4, kAssetFields), kAssets);
    EXPECT_EQ(stored_rows(folder, 5, kDebtFields), kDebts);
    EXPECT_EQ(stored_rows(folder, 3, kPersonFields), kPeople);
}

// The same keys in the real program, in an 80 x 27 terminal: an asset with its code's note
// closed by Enter, a debt with its code and a dependant.
TEST(ProgramInTerminal, AnAssetADebtAndADependantTypedAsAnOperatorTypesThem) {
    if (shell_output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed; the real-terminal test needs it";
    Tmux t("tarvo-keys");
    const std::filesystem::path folder = t.start_program(TARVO_PROGRAM, "tarvo_tmux_keys_");
    ASSERT_TRUE(t.wait_for("Segurança  Fim")) << t.screen();
    // The mistyped CPF: Enter, and Enter again at the question, creates nothing.
    t.keys("M-i");
    ASSERT_TRUE(t.wait_for("CPF do Contribuinte")) << t.screen();
    t.keys(std::string(kMistyped) + " Enter");
    ASSERT_TRUE(t.wait_for("Inclui?")) << t.screen();
    t.keys("Enter");
    // Back at the CPF once the question has gone.
    bool asked = true;
    for (int i = 0; i < 400 && asked; ++i) {
        asked = t.screen().find("Inclui?") != std::string::npos;
        if (asked) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(asked) << t.screen();
    t.keys(std::string(kClient) + " Enter");
    ASSERT_TRUE(t.wait_for("Inclui?")) << t.screen();
    t.keys("s");
    ASSERT_TRUE(t.wait_for("IDENTIFICAÇÃO DO CONTRIBUINTE")) << t.screen();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Escolha no menu")) << t.screen();

    t.keys("F5");
    ASSERT_TRUE(t.wait_for("Discriminação, data aquisição ou venda")) << t.screen();
    t.keys("Enter Enter 'CASA NA RUA DAS FLORES 100' Enter 150000 Enter 180000 Enter 12");
    ASSERT_TRUE(t.wait_for("Descrição")) << t.screen();  // the code's note
    t.keys("Enter Tab");
    ASSERT_TRUE(t.wait_for("INS=Inclui DEL=Elimina TAB=Fim pag")) << t.screen();
    t.keys("1 Enter 'FINANCIAMENTO DO VEICULO' Enter 40000 Enter 30000 Enter 12000 Enter 11");
    ASSERT_TRUE(t.wait_for("Estabelecimento bancário comercial")) << t.screen();  // the code's note
    t.keys("Enter");
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("Escolha no menu")) << t.screen();

    t.keys("F4");
    ASSERT_TRUE(t.wait_for("Nome Completo do Dependente")) << t.screen();
    t.keys("'JOAO DA SILVA' Enter 21 Enter 15082012 22233344405");
    ASSERT_TRUE(t.wait_for("222.333.444-05")) << t.screen();
    ASSERT_NO_FATAL_FAILURE(save_and_end(t));

    EXPECT_FALSE(registered(folder, kMistyped));
    EXPECT_TRUE(registered(folder, kClient));
    EXPECT_EQ(stored_rows(folder, 4, kAssetFields), Rows{kAssets[0]});
    EXPECT_EQ(stored_rows(folder, 5, kDebtFields), kDebts);
    EXPECT_EQ(stored_rows(folder, 3, kPersonFields), Rows{kPeople[0]});
    std::filesystem::remove_all(folder);
}
