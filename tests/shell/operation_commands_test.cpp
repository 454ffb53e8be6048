// The main-menu commands on whole stored declarations driven through the screen: the CPF
// change (30), the one-client deletion and the recovery (16), the locking status (27).
#include <gtest/gtest.h>

#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

class OperationCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
        for (const char* cpf : {"11144477735", "52998224725"}) {
            backend.script({cpf, keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
            run_client_selection(program, 11);
        }
    }
    std::vector<std::string> registered() {
        std::vector<std::string> out;
        if (!program.access.ABERTURA(9)) return out;
        store::Table& t = program.access.area(9);
        for (t.go_top(); !t.eof(); t.skip()) out.push_back(trim(t.get("CPF").text()));
        program.access.close(9);
        return out;
    }
};

}  // namespace

TEST_F(OperationCommandsTest, CpfChangeDeletionAndRecovery) {
    ASSERT_EQ(registered(), (std::vector<std::string>{"11144477735", "52998224725"}));

    // 30: a new CPF already registered is refused; then the change; Esc leaves.
    // (a field typed to its full length ends by itself)
    backend.script({"11144477735", "52998224725", keys::kEnter, "11144477735", "39053344705", keys::kEnter, keys::kEsc});
    MENUSELECT(program, 30, 0, 0);
    EXPECT_TRUE(saw("CPF novo já"));
    EXPECT_TRUE(saw("Pronto. CPF Trocado!"));
    EXPECT_EQ(registered(), (std::vector<std::string>{"39053344705", "52998224725"}));

    // 16/1/2: the client chosen, the confirmation, the deletion.
    backend.script({"52998224725", keys::kEnter, "s", keys::kEnter});
    MENUSELECT(program, 16, 1, 2);
    EXPECT_TRUE(saw("Confirma exclusao do CPF 529.982.247-25"));
    EXPECT_TRUE(saw("Excluida a declaração de"));
    EXPECT_EQ(registered(), (std::vector<std::string>{"39053344705"}));

    // 16/3: brought back.
    backend.script({"s"});
    MENUSELECT(program, 16, 3, 0);
    EXPECT_TRUE(saw("Confirme! 1 contribuinte pode ser recuperado"));
    EXPECT_EQ(registered(), (std::vector<std::string>{"39053344705", "52998224725"}));
    EXPECT_EQ(backend.pending(), 0u);

    // 27/3: the locking status kept in the installation's settings.
    backend.script({"7", keys::kEnter});
    MENUSELECT(program, 27, 3, 0);
    EXPECT_EQ(int(program.define.STATRAVA), 7);
}

TEST_F(OperationCommandsTest, EntriesTypedAndPostedIntoTheDeclaration) {
    // 12: the client; "Lancar": account 1.004 (income from a legal entity: payer, value,
    // CNPJ); confirmed; Esc; "Transferir"; the count; "Sair".
    backend.script({"11144477735", keys::kEnter, keys::kEnter, "1004", "EMPRESA", keys::kEnter, "900", keys::kEnter,
                    "11222333000181", keys::kEnter, "s", keys::kEsc, keys::kDown, keys::kEnter, keys::kEnter, keys::kEsc});
    MENUSELECT(program, 12, 0, 0);
    EXPECT_TRUE(saw("Feito   1 lancamento"));
    EXPECT_EQ(backend.pending(), 0u);
    store::Table t;
    ASSERT_TRUE(open(t, "IMP0221"));
    bool posted = false;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && trim(t.get("CPF").text()) == "11144477735" && trim(t.get("I1_3").text()) == "11.222.333/0001-81")
            posted = trim(t.get("I1_2").text()) == "EMPRESA" && t.get("I1_4").number() == 900.0;
    EXPECT_TRUE(posted);
}
