// The WebDriver client and the portals' pages against a fake WebDriver server that records
// the requests; the decision of which e-CAC page opens; the access codes stored in the
// client's record.
#include "utilities/portals.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/cp850.h"
#include "core/operator.h"
#include "tests/support/webdriver_stub.h"
#include "tests/utilities/utilities_fixture.h"
#include "utilities/webdriver.h"

namespace tarvo::utilities {
namespace {

using ::tarvo::test::WebDriverStub;

const std::string kHost = "https://ecac.test";
const std::string kPrevHost = "https://prev.test";
const std::string kCpf = "12345678909";

Date ymd(int y, int m, int d) { return Date::from_dmy(d, m, y); }

std::string field(const std::string& name) { return name_selector(name); }

std::map<std::string, std::set<std::string>> service_pages() {
    return {
        {kHost + portal::kLoginPath, {"form", field("NI"), field("CodigoAcesso"), field("Senha")}},
        {kHost + portal::kNewCodePath,
         {name_selector("frmPrincipal", "form"), field("txtCPF"), field("txtDtNascimento"), field("txtCaptcha")}},
        {kHost + portal::kRefundPath,
         {name_selector("Situacao", "form"), field("CPF"), field("data_nascimento"), field("txtTexto_captcha_serpro_gov_br")}},
        {kPrevHost + portal::kStatementPath,
         {field("inputNumeroBeneficio"), field("inputDataNascimento"), field("inputNomeBeneficiario"), field("inputCpf"),
          field("reCaptcha")}},
    };
}

struct PortalFixture {
    explicit PortalFixture(std::map<std::string, std::set<std::string>> pages = service_pages())
        : stub(std::move(pages)), env(op) {
        env.settings.ecac_host = kHost;
        env.settings.prev_host = kPrevHost;
        env.settings.driver_url = stub.url();
        env.settings.load_wait = std::chrono::seconds(2);
        env.today = ymd(2021, 4, 10);
        env.birth = ymd(1970, 3, 5);
    }
    ScriptedOperator op;
    WebDriverStub stub;
    PortalEnv env;
};

// ---------------------------------------------------------------- the protocol

TEST(WebDriverClient, SpeaksTheProtocolAndPassesValuesAsKeysAndArguments) {
    WebDriverStub stub(::tarvo::test::Pages{{"http://page.test/", {"form", field("NI")}}});
    WebDriver wd(stub.url());
    SessionOptions options;
    options.headless = true;
    ASSERT_TRUE(wd.new_session(options)) << wd.error();
    EXPECT_EQ(wd.session(), "S1");
    const auto session = stub.requests().back();
    EXPECT_EQ(session.method, "POST");
    const auto caps = nlohmann::json::parse(session.body);
    const auto& always = caps["capabilities"]["alwaysMatch"];
    EXPECT_EQ(always["browserName"], "chrome");
    const auto args = always["goog:chromeOptions"]["args"];
    EXPECT_NE(std::find(args.begin(), args.end(), "--headless=new"), args.end());
    EXPECT_FALSE(always["goog:chromeOptions"].contains("detach"));  // a headless test browser ends with its session

    ASSERT_TRUE(wd.navigate("http://page.test/"));
    EXPECT_EQ(stub.navigated(), "http://page.test/");
    const auto form = wd.find("form");
    ASSERT_TRUE(form);
    const auto ni = wd.find(field("NI"), *form);
    ASSERT_TRUE(ni) << wd.error();
    EXPECT_TRUE(stub.has("POST", "/element/" + *form + "/element"));
    ASSERT_TRUE(wd.clear(*ni));
    ASSERT_TRUE(wd.send_keys(*ni, "ção\"';"));
    EXPECT_EQ(stub.typed().at(field("NI")), "ção\"';");
    const auto result = wd.execute("arguments[0].focus(); return true;", "[" + WebDriver::element_arg(*ni) + "]");
    ASSERT_TRUE(result) << wd.error();
    EXPECT_EQ(*result, "true");
    EXPECT_EQ(stub.focused(), field("NI"));
    ASSERT_TRUE(wd.set_window_rect({0, 0, 1000, 700}));
    const auto rect = wd.window_rect();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, 1000);
    EXPECT_EQ(rect->height, 700);
    ASSERT_TRUE(wd.focus_window());
    ASSERT_TRUE(wd.delete_session());
    EXPECT_TRUE(stub.has("DELETE", "/session/S1"));
    EXPECT_FALSE(wd.has_session());
}

TEST(WebDriverClient, FailuresCarryTheReason) {
    WebDriverStub stub(::tarvo::test::Pages{{"http://page.test/", {"form"}}});
    WebDriver wd(stub.url());
    ASSERT_TRUE(wd.new_session({}));
    // A visible browser outlives the driver: the operator goes on with it.
    const auto caps = nlohmann::json::parse(stub.requests().back().body);
    EXPECT_EQ(caps["capabilities"]["alwaysMatch"]["goog:chromeOptions"]["detach"], true);
    ASSERT_TRUE(wd.navigate("http://page.test/"));
    EXPECT_FALSE(wd.find(field("Senha")));
    EXPECT_NE(wd.error().find("no such element"), std::string::npos) << wd.error();
    EXPECT_EQ(wd.error().find("(stack)"), std::string::npos);  // the first line only

    stub.refuse_sessions();
    WebDriver refused(stub.url());
    EXPECT_FALSE(refused.new_session({}));
    EXPECT_NE(refused.error().find("session not created"), std::string::npos) << refused.error();

    WebDriver nobody("http://127.0.0.1:1");
    EXPECT_FALSE(nobody.new_session({}));
    EXPECT_NE(nobody.error().find("sem resposta"), std::string::npos) << nobody.error();

    DriverProcess driver;
    EXPECT_FALSE(driver.start("/nonexistent/chromedriver"));
    EXPECT_NE(driver.error().find("chromium-driver"), std::string::npos) << driver.error();
}

TEST(WebDriverClient, NameSelectorsQuoteTheName) {
    EXPECT_EQ(name_selector("NI"), "[name=\"NI\"]");
    EXPECT_EQ(name_selector("frmPrincipal", "form"), "form[name=\"frmPrincipal\"]");
    EXPECT_EQ(name_selector("a\"b\\c"), "[name=\"a\\\"b\\\\c\"]");
}

// ---------------------------------------------------------------- the pages

TEST(Portals, LoginPageTypesTheCodeAndPasswordAsKeysOnly) {
    PortalFixture f;
    f.env.command = 9;
    f.env.expiry = ymd(2022, 1, 1);
    ASSERT_TRUE(WEB_ECAC(f.env, kCpf, "123456789012", "s3gr\"edo'"));
    EXPECT_EQ(f.stub.navigated(), kHost + "/autenticacao/login/");
    const auto typed = f.stub.typed();
    EXPECT_EQ(typed.at(field("NI")), kCpf);
    EXPECT_EQ(typed.at(field("CodigoAcesso")), "123456789012");
    EXPECT_EQ(typed.at(field("Senha")), "s3gr\"edo'");
    for (const std::string& script : f.stub.script_bodies()) {
        EXPECT_EQ(script.find("123456789012"), std::string::npos) << script;
        EXPECT_EQ(script.find("s3gr"), std::string::npos) << script;
    }
    EXPECT_TRUE(f.op.events().empty());
    // The visible browser stays with the operator.
    EXPECT_FALSE(f.stub.has("DELETE", "/session/S1"));
}

// Which page opens, by the record's codes, the caller and the operator's answers.
TEST(Portals, EcacChoosesItsPage) {
    struct Case {
        const char* what;
        int command;
        std::string code, password;
        Date expiry;
        std::vector<std::string> answers;
        std::optional<AccessCodes> typed;  // what the operator types after "Não"
        std::string page;                  // "" = none opened
        bool stored;
    };
    const AccessCodes both{"111122223333", "nova", ymd(2023, 5, 1)};
    const AccessCodes none{"", "", Date()};
    const std::vector<Case> cases = {
        {"command 9, Sim", 9, "", "", Date(), {"S"}, std::nullopt, portal::kNewCodePath, false},
        {"command 9, Cancelar", 9, "", "", Date(), {"I"}, std::nullopt, "", false},
        {"command 9, Não, typed", 9, "", "", Date(), {"N"}, both, portal::kLoginPath, true},
        {"command 9, Não, still empty", 9, "", "", Date(), {"N"}, none, portal::kNewCodePath, true},
        {"command 9, Não, Esc on the codes", 9, "", "", Date(), {"N"}, std::nullopt, "", false},
        {"elsewhere, Sim", 52, "", "", Date(), {"S"}, std::nullopt, portal::kNewCodePath, false},
        {"elsewhere, Não", 52, "", "", Date(), {"N"}, std::nullopt, "", false},
        {"expired, Sim", 9, "123456789012", "x", ymd(2021, 4, 9), {"S"}, std::nullopt, portal::kNewCodePath, false},
        {"expired, Não", 9, "123456789012", "x", ymd(2021, 4, 9), {"N"}, std::nullopt, "", false},
        {"valid today", 9, "123456789012", "x", ymd(2021, 4, 10), {}, std::nullopt, portal::kLoginPath, false},
        {"no expiry", 52, "123456789012", "", Date(), {}, std::nullopt, portal::kLoginPath, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortalFixture f;
        for (const std::string& a : c.answers) f.op.answer(a);
        f.env.command = c.command;
        f.env.expiry = c.expiry;
        std::optional<AccessCodes> stored;
        f.env.ask_codes = [&](AccessCodes& codes) {
            if (!c.typed) return false;
            codes = *c.typed;
            return true;
        };
        f.env.store_codes = [&](const AccessCodes& codes) {
            stored = codes;
            return true;
        };
        const bool opened = WEB_ECAC(f.env, kCpf, c.code, c.password);
        EXPECT_EQ(opened, !c.page.empty());
        EXPECT_EQ(f.stub.navigated(), c.page.empty() ? std::string() : kHost + c.page);
        EXPECT_EQ(f.op.unused_answers(), 0u);
        EXPECT_EQ(stored.has_value(), c.stored);
        if (c.stored) {
            EXPECT_EQ(stored->code, c.typed->code);
            EXPECT_EQ(stored->password, c.typed->password);
            EXPECT_EQ(stored->expiry, c.typed->expiry);
        }
        if (c.page == portal::kLoginPath && c.typed) {
            EXPECT_EQ(f.stub.typed().at(field("CodigoAcesso")), c.typed->code);
            EXPECT_EQ(f.stub.typed().at(field("Senha")), c.typed->password);
        }
    }
    // The texts of the questions.
    PortalFixture f;
    f.op.answer("I");
    f.env.command = 9;
    EXPECT_FALSE(WEB_ECAC(f.env, kCpf, "", ""));
    ASSERT_EQ(f.op.events().size(), 1u);
    EXPECT_EQ(f.op.events()[0].kind, ScriptedOperator::Kind::YesNoCancel);
    EXPECT_EQ(f.op.events()[0].text, cp("Contribuinte sem a senha e o código de acesso!\nSim = Criar a senha e o código.\n"
                                        "Não = Digitar a senha e o código já existentes\nCancelar = Sair sem acessar Ecac"));
    PortalFixture g;
    g.op.answer("N");
    g.env.expiry = ymd(2020, 12, 31);
    EXPECT_FALSE(WEB_ECAC(g.env, kCpf, "123456789012", "x"));
    EXPECT_TRUE(g.op.saw(cp("A código de acesso está vencido desde 31/12/2020\nDeseja criar um novo código? ")));
}

TEST(Portals, NewCodePageFillsTheFormSizesTheWindowAndFocusesTheCaptcha) {
    PortalFixture f;
    f.op.answer("S");
    f.env.command = 9;
    ASSERT_TRUE(WEB_ECAC(f.env, kCpf, "", ""));
    EXPECT_EQ(f.stub.typed().at(field("txtCPF")), kCpf);
    EXPECT_EQ(f.stub.typed().at(field("txtDtNascimento")), "05/03/1970");
    EXPECT_EQ(f.stub.focused(), field("txtCaptcha"));
    const auto requests = f.stub.requests();
    bool sized = false;
    for (const auto& r : requests)
        if (r.method == "POST" && r.path == "/session/S1/window/rect") {
            const auto rect = nlohmann::json::parse(r.body);
            sized = rect["width"] == 1250 && rect["height"] == 770;
        }
    EXPECT_TRUE(sized);
}

TEST(Portals, RefundStateFromTheRefundListOnlyWithARefund) {
    PortalFixture f;
    EXPECT_FALSE(refund_state(f.env, kCpf, 0));
    EXPECT_TRUE(f.op.saw(cp("Contribuinte sem Restituição!")));
    EXPECT_TRUE(f.stub.requests().empty());

    PortalFixture g;
    ASSERT_TRUE(refund_state(g.env, kCpf, 150.25));
    EXPECT_EQ(g.stub.navigated(), kHost + "/Servicos/ConsRest/Atual.app/paginas/index.asp");
    EXPECT_EQ(g.stub.typed().at(field("CPF")), kCpf);
    EXPECT_EQ(g.stub.typed().at(field("data_nascimento")), "05/03/1970");
    EXPECT_EQ(g.stub.focused(), field("txtTexto_captcha_serpro_gov_br"));
    EXPECT_TRUE(g.op.events().empty());
}

TEST(Portals, SocialSecurityStatementIsFilledAndSubmitted) {
    PortalFixture f;
    EXPECT_FALSE(WEB_PREV(f.env, kCpf, "  ", ymd(1950, 1, 2), "Maria"));
    EXPECT_TRUE(f.op.saw(cp("Para acessar a Previdência é necessário ter \no número do benefício preenchido na tela F11")));
    EXPECT_TRUE(f.stub.requests().empty());

    PortalFixture g;
    const std::string name = cp("José da Conceição ") + std::string(40, 'X');
    ASSERT_TRUE(WEB_PREV(g.env, kCpf, "12345678901", ymd(1950, 1, 2), name));
    EXPECT_EQ(g.stub.navigated(), kPrevHost + "/irpf01/pages/consultarExtratoIR.xhtml");
    const auto typed = g.stub.typed();
    EXPECT_EQ(typed.at(field("inputNumeroBeneficio")), "12345678901");
    EXPECT_EQ(typed.at(field("inputDataNascimento")), "02/01/1950");
    EXPECT_EQ(typed.at(field("inputNomeBeneficiario")), cp850_to_utf8(name.substr(0, 40)));
    EXPECT_EQ(typed.at(field("inputCpf")), kCpf);
    EXPECT_EQ(g.stub.focused(), field("reCaptcha"));
    EXPECT_EQ(g.stub.submitted(), field("inputCpf"));
    EXPECT_TRUE(g.stub.has("POST", "/session/S1/window"));  // brought to the front
}

// A failure is shown with its reason (never swallowed) and the routine answers false.
TEST(Portals, FailuresAreShownWithTheReason) {
    struct Case {
        const char* what;
        std::map<std::string, std::set<std::string>> pages;
        bool refuse = false;
        bool no_driver = false;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"no form", {{kHost + portal::kLoginPath, {field("NI")}}}, false, false, "Erro em WEB_ECAC: Form nao encontrado"},
        {"a field missing", {{kHost + portal::kLoginPath, {"form", field("NI"), field("Senha")}}}, false, false,
         cp("o campo \"CodigoAcesso\" não está na página")},
        {"session refused", service_pages(), true, false, "session not created"},
        {"no driver", service_pages(), false, true, "chromium-driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PortalFixture f(c.pages);
        if (c.refuse) f.stub.refuse_sessions();
        if (c.no_driver) {
            f.env.settings.driver_url.clear();
            f.env.settings.driver_program = "/nonexistent/chromedriver";
        }
        EXPECT_FALSE(WEB_ECAC(f.env, kCpf, "123456789012", "segredo"));
        const auto errors = f.op.texts(ScriptedOperator::Kind::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.shown), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("segredo"), std::string::npos);
        EXPECT_EQ(errors[0].find("123456789012"), std::string::npos);
    }
    PortalFixture f(::tarvo::test::Pages{});
    EXPECT_FALSE(WEB_PREV(f.env, kCpf, "12345678901", ymd(1950, 1, 2), "Maria"));
    EXPECT_TRUE(f.op.saw("Erro em WEB_PREV"));
}

// ---------------------------------------------------------------- the client's record

class PortalRecord : public test::UtilitiesTest {};

TEST_F(PortalRecord, AccessCodesAreStoredInTheClientsRecord) {
    add(9, {{"CPF", Value(kCpf)}, {"NOMECONTR", Value("MARIA")}, {"NASCIMENTO", Value(ymd(1970, 3, 5))},
            {"NROBEN1", Value("12345678901")}});
    ASSERT_TRUE(store_access_codes(access, kCpf, {"111122223333", "nova", ymd(2023, 5, 1)}));
    const auto data = client_portal_data(access, kCpf);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->code, "111122223333");
    EXPECT_EQ(data->password, "nova");
    EXPECT_EQ(data->expiry, ymd(2023, 5, 1));
    EXPECT_EQ(data->birth, ymd(1970, 3, 5));
    EXPECT_EQ(data->benefit, "12345678901");
    EXPECT_EQ(data->name, "MARIA");
    EXPECT_FALSE(store_access_codes(access, "98765432100", {"1", "2", Date()}));
    EXPECT_TRUE(op.saw(cp("CPF não encontrado nessa pasta")));
    EXPECT_FALSE(client_portal_data(access, "98765432100"));
}

}  // namespace
}  // namespace tarvo::utilities
