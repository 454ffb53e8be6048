// Main-menu commands 9 and 10: the client chosen, then its e-CAC login or its social-security
// statement opened through the browser's driver (a fake WebDriver server here).
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/date.h"
#include "core/text.h"
#include "shell/declaration_hooks.h"
#include "shell/dispatcher.h"
#include "store/record_io.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/webdriver_stub.h"
#include "ui/keys.h"
#include "utilities/portals.h"
#include "utilities/webdriver.h"

using namespace tarvo;
using namespace tarvo::test;

namespace {

const char* const kCpf = "11144477735";

std::string field(const std::string& name) { return utilities::name_selector(name); }

class PortalCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        start_program();
        if (HasFatalFailure()) return;
        // A client without access codes.
        backend.script({kCpf, keys::kEnter, "s", keys::kEsc, keys::kEsc, "s", keys::kEsc});
        run_client_selection(program, 11);
        setenv("TARVO_WEBDRIVER", stub.url().c_str(), 1);
        setenv("TARVO_ECAC", "https://ecac.test/", 1);
        setenv("TARVO_PREVIDENCIA", "https://prev.test", 1);
    }
    void TearDown() override {
        unsetenv("TARVO_WEBDRIVER");
        unsetenv("TARVO_ECAC");
        unsetenv("TARVO_PREVIDENCIA");
        ShellTest::TearDown();
    }
    // Field `name` of the client's register record.
    std::string reg(const std::string& name) {
        store::Table t;
        if (t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared) != store::OpenStatus::Ok) return "?";
        for (t.go_top(); !t.eof(); t.skip())
            if (trim(t.get("CPF").text()) == kCpf)
                return t.get(name).is_date() ? DTOC(t.get(name).date()) : trim(t.get(name).text());
        return "?";
    }

    WebDriverStub stub{Pages{
        {"https://ecac.test/autenticacao/login/", {"form", field("NI"), field("CodigoAcesso"), field("Senha")}},
        {"https://ecac.test/Servicos/ConsRest/Atual.app/paginas/index.asp",
         {utilities::name_selector("Situacao", "form"), field("CPF"), field("data_nascimento"),
          field("txtTexto_captcha_serpro_gov_br")}},
        {"https://prev.test/irpf01/pages/consultarExtratoIR.xhtml",
         {field("inputNumeroBeneficio"), field("inputDataNascimento"), field("inputNomeBeneficiario"), field("inputCpf"),
          field("reCaptcha")}},
    }};
};

}  // namespace

TEST_F(PortalCommandsTest, EcacWithoutCodesStoresWhatIsTypedAndOpensTheLogin) {
    // "Não": the password, the code and the expiry typed (a full field goes on by itself).
    backend.script({kCpf, keys::kEnter, "n", "segredo", keys::kEnter, "123456789012", "31122021"});
    MENUSELECT(program, 9, 0, 0);
    EXPECT_EQ(backend.pending(), 0u);
    EXPECT_TRUE(saw("Contribuinte sem a senha e o código de acesso!"));
    EXPECT_EQ(stub.navigated(), "https://ecac.test/autenticacao/login/");
    const auto typed = stub.typed();
    ASSERT_EQ(typed.count(field("Senha")), 1u);
    EXPECT_EQ(typed.at(field("NI")), kCpf);
    EXPECT_EQ(typed.at(field("CodigoAcesso")), "123456789012");
    EXPECT_EQ(typed.at(field("Senha")), "segredo");
    EXPECT_EQ(reg("CODACESSO"), "123456789012");
    EXPECT_EQ(reg("SENACESSO"), "segredo");
    EXPECT_EQ(reg("VALIDSENA"), "31/12/2021");
}

TEST_F(PortalCommandsTest, SocialSecurityWithoutBenefitSaysSo) {
    backend.script({kCpf, keys::kEnter, keys::kEnter, keys::kEsc});
    MENUSELECT(program, 10, 0, 0);
    EXPECT_TRUE(saw("Para acessar a Previdência é necessário ter"));
    EXPECT_TRUE(stub.requests().empty());
}

TEST_F(PortalCommandsTest, RefundListOpensTheRefundStateOfTheClientUnderTheCursor) {
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        t.go_top();
        ASSERT_TRUE(t.lock_record());
        t.put("IMPPGRE", Value(-250.0));
        t.put("NASCIMENTO", Value(Date::from_dmy(5, 3, 1970)));
        t.unlock();
    }
    // F5 in the client selection: the refunds and taxes corrected; Ctrl+Enter on the client.
    backend.script({keys::kF5, keys::kCtrlEnter, keys::kEsc, keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_EQ(stub.navigated(), "https://ecac.test/Servicos/ConsRest/Atual.app/paginas/index.asp");
    const auto typed = stub.typed();
    ASSERT_EQ(typed.count(field("data_nascimento")), 1u);
    EXPECT_EQ(typed.at(field("CPF")), kCpf);
    EXPECT_EQ(typed.at(field("data_nascimento")), "05/03/1970");
    EXPECT_EQ(stub.focused(), field("txtTexto_captcha_serpro_gov_br"));
    EXPECT_EQ(backend.pending(), 0u);

    // A client with tax to pay has no refund to look at.
    {
        store::Table t;
        ASSERT_EQ(t.open((folder / "IMP0921.DBF").string(), store::OpenMode::Shared), store::OpenStatus::Ok);
        t.go_top();
        ASSERT_TRUE(t.lock_record());
        t.put("IMPPGRE", Value(100.0));
        t.unlock();
    }
    const std::size_t before = stub.requests().size();
    backend.script({keys::kF5, keys::kCtrlEnter, keys::kEnter, keys::kEsc, keys::kEsc});
    run_client_selection(program, 11);
    EXPECT_TRUE(saw("Contribuinte sem Restituição!"));
    EXPECT_EQ(stub.requests().size(), before);
    EXPECT_EQ(backend.pending(), 0u);
}
