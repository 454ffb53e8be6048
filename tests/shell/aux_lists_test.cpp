// The auxiliary lists of command 39 on the headless screen: a payer typed in the list of
// paying sources (its number checked and punctuated), the repeated numbers removed after
// the question, and a transfer to the banks.
#include <gtest/gtest.h>

#include "core/cp850.h"
#include "core/text.h"
#include "shell/dispatcher.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class AuxListsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
    }
    void command(int choice, std::initializer_list<ScriptItem> keys) {
        backend.script(keys);
        MENUSELECT(program, 39, choice, 0);
        EXPECT_EQ(backend.pending(), 0u) << backend.dump();
    }
    // NAME=NUMBER of every record of an installation table, in file order.
    std::vector<std::string> records(const std::string& file, const std::string& id) {
        store::Table t;
        EXPECT_TRUE(open(t, file)) << file;
        std::vector<std::string> out;
        for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get("NOME").text()) + "=" + trim(t.get(id).text()));
        return out;
    }
};

}  // namespace

TEST_F(AuxListsTest, SourcesAreTypedCheckedAndCarriedToTheBanks) {
    // A wrong check digit is refused (the box, OK) and the cell keeps the typed number; the
    // right one is punctuated. A CPF is a number too.
    command(5, {"FONTE UM", keys::kEnter, keys::kRight, "11222333000180", keys::kEnter, keys::kEnter, keys::kHome,
                "11222333000181", keys::kEnter, keys::kDown, "FONTE DOIS", keys::kEnter, keys::kRight, "11144477735",
                keys::kEnter, keys::kEsc});
    EXPECT_TRUE(saw(cp850_to_utf8(cp("CNPJ 11.222.333/0001-80 está incorreto"))));
    EXPECT_EQ(records("AUXFON", "CGCCPF"),
              (std::vector<std::string>{"FONTE UM=11.222.333/0001-81", "FONTE DOIS=111.444.777-35"}));
    // To the banks after the question: the CNPJ as digits, the CPF left out; twice, once.
    command(3, {"s", keys::kEnter});
    command(3, {"s", keys::kEnter});
    EXPECT_TRUE(saw("Incluidos 1 CNPJs"));
    EXPECT_TRUE(saw("Incluidos 0 CNPJs"));
    EXPECT_EQ(records("AUXBANCO", "CNPJ"), std::vector<std::string>{"FONTE UM=11222333000181"});
    // Nothing repeated in the sources.
    command(6, {keys::kEnter});
    EXPECT_TRUE(saw("Excluidos   0 CNPJs"));
    EXPECT_EQ(records("AUXFON", "CGCCPF").size(), 2u);
}
