// Sending to the filing program from the main menu: one client (61), the marked clients
// (62), every client of the folder (63) and the rebuild of the program's index (68).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"
#include "tests/shell/shell_fixture.h"
#include "ui/keys.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SendingTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
        // Two clients, saved by the declaration command, then named in the register.
        for (const char* cpf : {"11144477735", "52998224725"}) {
            backend.script({cpf, keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
            run_client_selection(program, 11);
        }
        ASSERT_TRUE(program.access.ABERTURA(9));  // with its indexes, kept up to date
        store::Table& t = program.access.area(9);
        for (t.go_top(); !t.eof(); t.skip()) {
            ASSERT_TRUE(t.lock_record());
            t.put("NOMECONTR", Value(std::string(trim(t.get("CPF").text()) == "11144477735" ? "ANA" : "BRUNO")));
            t.unlock();
        }
        program.access.close(9);
        irpf = folder / "irpf";
        fs::create_directories(irpf);
        program.config.ROTARECEI = program.config.ROTAJAVA = irpf.string();
        const fs::path tool = folder / "carimbo.sh";
        std::ofstream(tool) << "#!/bin/sh\necho ok > \"${1%.xml}.conf\"\n";
        fs::permissions(tool, fs::perms::owner_all);
        program.stamp_command = {tool.string()};
    }
    bool sent(const std::string& cpf) const {
        const fs::path base = irpf / cpf / (cpf + "-0000000000");
        return fs::exists(base.string() + ".xml") && fs::exists(base.string() + ".conf");
    }
    fs::path irpf;
};

}  // namespace

TEST_F(SendingTest, MarkedClientsThenEveryClientThenTheIndex) {
    // 62: the warning, the marking list (in name order: ANA, BRUNO); ANA marked; Esc sends.
    backend.script({keys::kEnter, "S", keys::kEsc, keys::kEnter});
    MENUSELECT(program, 62, 0, 0);
    EXPECT_TRUE(saw("Evite enviar declarações para a Receita com o IRPF sendo"));
    EXPECT_TRUE(saw("A declaração foi transferida para o programa da receita!"));
    EXPECT_TRUE(sent("11144477735"));
    EXPECT_FALSE(sent("52998224725"));
    EXPECT_EQ(backend.pending(), 0u);

    // 63: every client of the folder; Esc between two clients asks whether to stop ("n").
    fs::remove_all(irpf / "11144477735");
    backend.script({keys::kEnter, keys::kEnter, keys::kEsc, "n", keys::kEnter});
    MENUSELECT(program, 63, 0, 0);
    EXPECT_TRUE(sent("11144477735"));
    EXPECT_TRUE(sent("52998224725"));
    EXPECT_TRUE(saw("Abandona a transferência para a receita?"));
    EXPECT_EQ(backend.pending(), 0u);

    // 68: the index, whose items are the copies of the identification in each declaration.
    backend.script({"s", keys::kEnter});
    MENUSELECT(program, 68, 0, 0);
    EXPECT_TRUE(saw("Recuperadas 2 declarações"));
    const std::string index = read_text(irpf / "iddeclaracoes.xml");
    std::string items;
    for (const char* cpf : {"11144477735", "52998224725"}) {
        const std::string doc = read_text(irpf / cpf / (std::string(cpf) + "-0000000000.xml"));
        const std::size_t at = doc.find("<copiaIdentificador") + 19;
        items += "<item" + doc.substr(at, doc.size() - 9 - at);
    }
    EXPECT_NE(index.find("tipoItens=\"serpro.ppgd.irpf.IdentificadorDeclaracao\">" + items + "</classe>"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(irpf / "iddeclaracoes.conf"));
}

TEST_F(SendingTest, OneClientByItsCpf) {
    backend.script({keys::kEnter, "52998224725", keys::kEnter, keys::kEnter});
    MENUSELECT(program, 61, 0, 0);
    EXPECT_TRUE(sent("52998224725"));
    EXPECT_FALSE(sent("11144477735"));
    const std::string doc = read_text(irpf / "52998224725" / "52998224725-0000000000.xml");
    EXPECT_NE(doc.find("<copiaIdentificador cpf=\"529.982.247-25\""), std::string::npos);
    EXPECT_NE(doc.find(" nome=\"BRUNO\""), std::string::npos);

    // Without the filing program's folder nothing is sent: the guard says where to set it.
    program.config.ROTAJAVA = "";
    fs::remove_all(irpf / "52998224725");
    backend.script({keys::kEnter});
    MENUSELECT(program, 61, 0, 0);
    EXPECT_TRUE(saw("Preencha abaixo em Pasta do IRPF a pasta do programa da receita"));
    EXPECT_FALSE(sent("52998224725"));
}

TEST_F(SendingTest, ClosingTheDeclarationSendsItWhenConfigured) {
    // Only the chosen status is sent: ANA has none, so closing her declaration sends nothing.
    program.config.OPTTRAN = 2;
    program.config.SOESTE = 5;
    backend.script({"11144477735", keys::kEnter, keys::kEsc, "s", keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_FALSE(sent("11144477735"));
    EXPECT_EQ(backend.pending(), 0u);

    // Every declaration: the warning, then the declaration is sent as it is closed.
    program.config.OPTTRAN = 1;
    backend.script({"11144477735", keys::kEnter, keys::kEsc, "s", keys::kEnter, keys::kEnter, keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(sent("11144477735"));
    EXPECT_TRUE(saw("A declaração foi transferida para o programa da receita!"));
    EXPECT_EQ(backend.pending(), 0u);
}
