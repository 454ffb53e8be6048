// Main-menu command 27, choice 1: every client's status, fee, time, receipts and e-CAC codes
// in one list; the password and the code masked on the screen; Ctrl+Enter opens the e-CAC
// (a fake WebDriver server here); a client open on another terminal is not written to.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/date.h"
#include "core/text.h"
#include "declarations/client_lists.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "tests/shell/scenario_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/webdriver_stub.h"
#include "ui/keys.h"
#include "utilities/status_list.h"
#include "utilities/webdriver.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

// ZULMIRA comes last by name and first by CPF.
const char* const kZulmira = "11144477735";
const char* const kAna = "52998224725";

std::string field(const std::string& name) { return utilities::name_selector(name); }

class StatusListTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
        for (const char* cpf : {kZulmira, kAna}) {
            backend.script({cpf, keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
            run_client_selection(program, 11);
        }
        set(kZulmira, "NOMECONTR", Value(std::string("ZULMIRA")));
        set(kAna, "NOMECONTR", Value(std::string("ANA")));
        look_hook = ui.input.add_after_key_hook([this](int) { looks.push_back(backend.dump()); });
        setenv("TARVO_WEBDRIVER", stub.url().c_str(), 1);
        setenv("TARVO_ECAC", "https://ecac.test", 1);
    }
    void TearDown() override {
        ui.input.remove_after_key_hook(look_hook);
        unsetenv("TARVO_WEBDRIVER");
        unsetenv("TARVO_ECAC");
        ShellTest::TearDown();
    }
    void set(const std::string& cpf, const std::string& name, const Value& v) {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP0921"));
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("CPF").text()) == cpf) {
                ASSERT_TRUE(t.lock_record());
                t.put(name, v);
                t.unlock();
                return;
            }
        FAIL() << cpf;
    }
    Value get(const std::string& cpf, const std::string& name) {
        store::Table t;
        if (!open(t, "IMP0921")) return Value();
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("CPF").text()) == cpf) return t.get(name);
        return Value();
    }
    void run_list(std::vector<ScriptItem> script) {
        backend.script(script);
        MENUSELECT(program, 27, 1, 0);
        EXPECT_EQ(backend.pending(), 0u);
    }

    std::vector<std::string> looks;  // the screen as each key was read
    int look_hook = 0;
    WebDriverStub stub{Pages{{"https://ecac.test/autenticacao/login/", {"form", field("NI"), field("CodigoAcesso"), field("Senha")}}}};
};

}  // namespace

TEST(StatusListMasks, PasswordHiddenCodeByItsLastDigits) {
    EXPECT_EQ(utilities::masked_password("segredo"), "********");
    EXPECT_EQ(utilities::masked_password("x"), "********");
    EXPECT_EQ(utilities::masked_password("   "), "");
    EXPECT_EQ(utilities::masked_code("123456789012"), "*********012");
    EXPECT_EQ(utilities::masked_code("12"), "12");
    EXPECT_EQ(utilities::masked_code(""), "");
}

// The first row (ANA by name): Enter passes over the shown columns to the status; 3 (in the
// status register), then the fee; on the code, Enter and Enter keep it; a new password typed; F2 puts
// ZULMIRA (by CPF) on top. The screen is taken at every key read.
TEST_F(StatusListTest, MasksTheCodesEditsTheRowAndOrdersByCpf) {
    set(kAna, "SENACESSO", Value(std::string("segredo9")));
    set(kAna, "CODACESSO", Value(std::string("123456789012")));
    run_list({keys::kEnter, "3", keys::kEnter, "150", keys::kEnter, keys::kRight, keys::kRight, keys::kRight, keys::kEnter,
              keys::kEnter, "novasenha", keys::kEnter, keys::kF2, keys::kEsc});
    ASSERT_GE(looks.size(), 3u);
    EXPECT_NE(looks.front().find("Ajuste do Status"), std::string::npos) << looks.front();
    for (const std::string& look : looks) {
        EXPECT_EQ(look.find("segredo9"), std::string::npos) << look;
        EXPECT_EQ(look.find("123456789012"), std::string::npos) << look;
    }
    // The codes as the cursor passes them: masked; the typed password shows while typed.
    const auto shown = [this](const std::string& text) {
        for (const std::string& look : looks)
            if (look.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(shown("*********012"));
    EXPECT_TRUE(shown("│********"));
    const std::string& written = looks[looks.size() - 2];  // before F2
    EXPECT_EQ(get(kAna, "ESTATUS").number(), 3);
    EXPECT_EQ(get(kAna, "VALOREC").number(), 150);
    EXPECT_EQ(trim(get(kAna, "SENACESSO").text()), "novasenha");
    EXPECT_EQ(trim(get(kAna, "CODACESSO").text()), "123456789012");
    // The status's text beside it (the first screen, before the edit, has none).
    const std::string text = cp850_to_utf8(substr(status_texts(program.access)[3], 1, 13));
    ASSERT_FALSE(trim(text).empty());
    EXPECT_EQ(looks.front().find(text), std::string::npos);
    EXPECT_NE(written.find(text), std::string::npos) << written;
    // By name ANA is above ZULMIRA; by CPF below.
    EXPECT_LT(written.find("529.982.247-25"), written.find("111.444.777-35"));
    EXPECT_LT(looks.back().find("111.444.777-35"), looks.back().find("529.982.247-25"));

    // Opened again, on the password: the new one masked as well.
    looks.clear();
    run_list({keys::kEnd, keys::kLeft, keys::kEsc});
    ASSERT_FALSE(looks.empty());
    EXPECT_NE(looks.back().find("│********"), std::string::npos) << looks.back();
    EXPECT_FALSE(shown("novasenha"));
}

TEST_F(StatusListTest, CtrlEnterOpensTheEcacOfTheRow) {
    set(kAna, "SENACESSO", Value(std::string("segredo9")));
    set(kAna, "CODACESSO", Value(std::string("123456789012")));
    run_list({keys::kCtrlEnter, keys::kEsc});
    EXPECT_EQ(stub.navigated(), "https://ecac.test/autenticacao/login/");
    const auto typed = stub.typed();
    ASSERT_EQ(typed.count(field("Senha")), 1u);
    EXPECT_EQ(typed.at(field("NI")), kAna);
    EXPECT_EQ(typed.at(field("CodigoAcesso")), "123456789012");
    EXPECT_EQ(typed.at(field("Senha")), "segredo9");
}

// A client whose declaration is open on another terminal keeps what it has (its save would
// put it back); open on this terminal (left by a crash) it is written.
TEST_F(StatusListTest, ClientOpenOnAnotherTerminalIsNotWritten) {
    struct Case {
        const char* terminal;
        bool written;
    };
    for (const Case& c : {Case{"05", false}, Case{"07", true}, Case{"", true}}) {
        SCOPED_TRACE(c.terminal);
        set(kAna, "NUSUAT", Value(std::string(c.terminal)));
        set(kAna, "VALOREC", Value(0.0));
        set(kAna, "CODACESSO", Value(std::string()));
        set(kAna, "SENACESSO", Value(std::string()));
        const std::size_t errors = backend.dialogs("error").size();
        // The fee typed in the list (refused: the message, then the cell left with Esc).
        std::vector<ScriptItem> fee{keys::kEnter, "0", keys::kEnter, "150", keys::kEnter, keys::kEsc};
        if (!c.written) fee.insert(fee.end() - 1, {keys::kEnter, keys::kEsc});
        run_list(fee);
        EXPECT_EQ(get(kAna, "VALOREC").number(), c.written ? 150 : 0);
        // The codes typed for the e-CAC of command 9 (the page opens all the same).
        std::vector<ScriptItem> codes{kAna, keys::kEnter, "n", "segredo", keys::kEnter, "123456789012", "31122021"};
        if (!c.written) codes.push_back(keys::kEnter);  // the message
        backend.script(codes);
        MENUSELECT(program, 9, 0, 0);
        EXPECT_EQ(backend.pending(), 0u);
        EXPECT_EQ(trim(get(kAna, "SENACESSO").text()), c.written ? "segredo" : "");
        EXPECT_EQ(stub.navigated(), "https://ecac.test/autenticacao/login/");
        if (!c.written) {
            EXPECT_EQ(backend.dialogs("error").size(), errors + 2);
            EXPECT_TRUE(saw("aberta no terminal 05"));
        }
    }
}

namespace {

class OfficeFormEcacTest : public ScenarioBase {
protected:
    void SetUp() override {
        ScenarioBase::SetUp();
        if (HasFatalFailure()) return;
        setenv("TARVO_WEBDRIVER", stub.url().c_str(), 1);
        setenv("TARVO_ECAC", "https://ecac.test", 1);
    }
    void TearDown() override {
        unsetenv("TARVO_WEBDRIVER");
        unsetenv("TARVO_ECAC");
        ScenarioBase::TearDown();
    }
    WebDriverStub stub{Pages{{"https://ecac.test/autenticacao/login/", {"form", field("NI"), field("CodigoAcesso"), field("Senha")}}}};
};

}  // namespace

// In the open declaration's office form, Ctrl+Enter on the password opens the e-CAC with the
// codes the form holds.
TEST_F(OfficeFormEcacTest, CtrlEnterOnThePasswordOpensTheEcacWithTheFormsCodes) {
    run({kAna, keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
    {
        store::Table t;
        ASSERT_TRUE(open(t, "IMP0921"));
        t.go_top();
        ASSERT_TRUE(t.lock_record());
        t.put("SENACESSO", Value(std::string("segredo9")));
        t.put("CODACESSO", Value(std::string("123456789012")));
        t.unlock();
    }
    // The notices first (Esc), then the office data: the password is the ninth field.
    run({kAna, keys::kEnter, keys::kF11, keys::kEsc, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter, keys::kEnter,
         keys::kEnter, keys::kEnter, keys::kEnter, keys::kCtrlEnter, keys::kEsc, keys::kEsc, "s", keys::kEsc});
    EXPECT_EQ(stub.navigated(), "https://ecac.test/autenticacao/login/");
    const auto typed = stub.typed();
    ASSERT_EQ(typed.count(field("Senha")), 1u);
    EXPECT_EQ(typed.at(field("NI")), kAna);
    EXPECT_EQ(typed.at(field("CodigoAcesso")), "123456789012");
    EXPECT_EQ(typed.at(field("Senha")), "segredo9");
}
