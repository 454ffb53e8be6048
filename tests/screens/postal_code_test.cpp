// The postal-code lookup against a stub of the service on a loopback port: the three
// targets filled from a reply in Windows-1252, and every failure shown with the fields of
// the address left as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "data/embedded.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "entry/form.h"
#include "entry/services.h"
#include "screens/postal_code.h"
#include "store/shipped.h"
#include "store/table.h"
#include "ui/headless.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "tests/support/cep_stub.h"
#include "tests/support/loopback.h"
#include "tests/support/open_declaration.h"
#include "tests/support/terminal_folders.h"

using namespace tarvo;
using namespace std::chrono_literals;
using tarvo::test::CepStub;
using tarvo::test::cep_xml;
using tarvo::test::StubReply;
using tarvo::test::closed_port_url;

namespace {

constexpr const char* kFull = "01001000";
constexpr const char* kSingle = "69900000";
constexpr const char* kNotFound = "99999999";
constexpr const char* kNotFoundNoText = "99999998";
constexpr const char* kMalformed = "11111111";
constexpr const char* kNoState = "11111112";
constexpr const char* kServerError = "50000000";
constexpr const char* kEmpty = "22222221";
constexpr const char* kOversize = "22222222";
constexpr const char* kSilent = "33333333";
constexpr const char* kLong = "44444444";
constexpr const char* kEntities = "44444445";

std::map<std::string, StubReply> service_replies() {
    return {
        {kFull, {200, cep_xml("1", "sucesso - cep completo", "SP", "São Paulo", "Praça", "da Sé - de 1 a 99 - lado ímpar", "Sé")}},
        {kSingle, {200, cep_xml("2", "sucesso - cep único", "AC", "Rio Branco", "", "", "")}},
        {kNotFound, {200, cep_xml("0", "sucesso - cep não encontrado", "", "", "", "", "")}},
        {kNotFoundNoText, {200, cep_xml("0", "", "", "", "", "", "")}},
        {kMalformed, {200, "<html><body>Servi\xE7o indispon\xEDvel</body></html>"}},
        {kNoState, {200, cep_xml("1", "sucesso - cep completo", "XX", "Lugar", "Rua", "Um", "Dois")}},
        {kServerError, {500, "<html>erro interno</html>"}},
        {kEmpty, {200, ""}},
        {kOversize, {200, cep_xml("1", "sucesso", "SP", "Campinas", "Rua", std::string(9000, 'A'), "Centro")}},
        {kSilent, {200, "", true}},
        {kLong, {200, cep_xml("1", "sucesso - cep completo", "SP", "Campinas " + std::string(40, 'C'), "Avenida Principal",
                              "Das Flores " + std::string(50, 'F'), "Jardim " + std::string(30, 'J'))}},
        {kEntities, {200, cep_xml("1", "sucesso - cep completo", "SP", "Campinas", "Rua", "Barros &amp; Filhos\r\n\tII",
                                  "Centro")}},
    };
}

class PostalCode : public ::testing::Test, protected test::OpenDeclaration<ScriptedOperator> {
protected:
    void SetUp() override {
        root = test::make_terminal_folders(access.settings, "cep");
        std::vector<store::CsvSource> tables;
        for (const EmbeddedFile& f : embedded_data_files())
            if (f.name == "TABMUNI.csv" || f.name == "TAB_MUNI.csv") tables.push_back({std::string(f.name), f.content});
        ASSERT_TRUE(store::install_shipped_tables(access.settings.install_folder, tables).errors.empty());
        ASSERT_EQ(open_lists({4}), 0);
        client("11144477735");
        op = ScriptedOperator();  // what the set-up said
        service.base_url = stub.url();
        // Short limits: the silent service ends the lookup quickly.
        service.limits = HttpLimits{1000ms, 300ms, 4096};
    }
    void TearDown() override {
        access.close_all();
        std::filesystem::remove_all(root);
    }

    // The taxpayer's address as a test starts it.
    void old_taxpayer_address(const std::string& district = "Icarai") {
        d.reg.UF = "RJ";
        d.reg.MUNICIPIO = "Niteroi";
        d.reg.TIPOEND = "Rua";
        d.reg.ENDERECO = "Velha";
        d.reg.BAIRRO = district;
        d.reg.CODMUNI = "5865";
    }
    std::vector<std::string> taxpayer_address() const {
        return {d.reg.UF, d.reg.MUNICIPIO, d.reg.TIPOEND, d.reg.ENDERECO, d.reg.BAIRRO, d.reg.CODMUNI};
    }
    bool busca(const std::string& cep, int target, const AddressVars& vars) {
        return BUSCA_CEP(env, service, cep, target, vars);
    }

    std::filesystem::path root;
    CepStub stub{service_replies()};
    CepService service;
    HeadlessBackend backend;
    Ui ui{backend};
    EntryServices services;
    FormEnv env{ui, d, services};
};

std::string padded(const std::string& s, std::size_t width) { return pad_right(s, width); }

TEST_F(PostalCode, FillsTheTaxpayersAddressFromAFullReply) {
    old_taxpayer_address("");
    EXPECT_TRUE(busca("01001-000", 1, tarvo::taxpayer_address(d)));
    EXPECT_EQ(stub.queries(), std::vector<std::string>{"01001000&xml"});
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Error).empty());
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Message).empty());
    // City, street and district without accents; the street cut before "- de".
    EXPECT_EQ(taxpayer_address(), (std::vector<std::string>{"SP", padded("Sao Paulo", 30), padded(cp("Praça"), 11),
                                                            padded("da Se", 37), padded("Se", 20), "7107"}));
}

TEST_F(PostalCode, ASingleCodeCityTakesOnlyStateAndCity) {
    old_taxpayer_address();
    busca(kSingle, 1, tarvo::taxpayer_address(d));
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message),
              std::vector<std::string>{cp("       Cep único !!         \nSomente localizada a cidade e UF.\nMantido o endereço anterior")});
    EXPECT_EQ(taxpayer_address(),
              (std::vector<std::string>{"AC", padded("Rio Branco", 30), "Rua", "Velha", "Icarai", "0139"}));
}

TEST_F(PostalCode, ADifferentDistrictIsTakenOnlyWhenTheOperatorAgrees) {
    for (const char* answer : {"S", "N"}) {
        SCOPED_TRACE(answer);
        op.answer(answer);
        old_taxpayer_address("Centro");
        busca(kFull, 1, tarvo::taxpayer_address(d));
        EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNo).back(),
                  cp("O bairro achado Se está diferente do\ndo atual Centro. Atualiza?"));
        EXPECT_EQ(trim(d.reg.BAIRRO), std::string(answer) == "S" ? "Se" : "Centro");
        EXPECT_EQ(trim(d.reg.ENDERECO), "da Se");
    }
    EXPECT_EQ(op.unused_answers(), 0u);
}

// Every failure: its one message, and the address exactly as it was.
TEST_F(PostalCode, FailuresShowTheirMessageAndLeaveTheAddress) {
    using Kind = ScriptedOperator::Kind;
    struct Case {
        const char* name;
        std::string cep;
        std::string url;  // empty: the stub
        Kind kind;
        std::string text;
        bool asks_the_service;
    };
    const std::string conn = cp(" na conexão ao buscar o CEP");
    const std::string unexpected = "Ocorreu um erro inesperado ao buscar esse CEP...";
    const Case cases[] = {
        {"not found", kNotFound, "", Kind::Message, "cep nao encontrado", true},
        {"not found, no reason", kNotFoundNoText, "", Kind::Error, "Problemas na busca do CEP!", true},
        {"malformed reply", kMalformed, "", Kind::Error, "Problemas na busca do CEP!", true},
        {"no valid state", kNoState, "", Kind::Error, "Problemas na busca do CEP!", true},
        {"HTTP 500", kServerError, "", Kind::Error, "Erro HTTP 500" + conn, true},
        {"empty body", kEmpty, "", Kind::Error, unexpected, true},
        {"body over the cap", kOversize, "", Kind::Error, unexpected, true},
        {"silent service", kSilent, "", Kind::Error, "Erro Timeout was reached" + conn, true},
        {"closed port", kFull, closed_port_url(), Kind::Error, "Erro Couldn't connect to server" + conn, false},
        {"seven digits", "0100100", "", Kind::Error, "CEP incompleto!", false},
        {"letters", "0100100A", "", Kind::Error, "CEP incompleto!", false},
        {"blank", "", "", Kind::Error, "CEP incompleto!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        op = ScriptedOperator();
        old_taxpayer_address();
        const auto before = taxpayer_address();
        const std::size_t asked = stub.queries().size();
        service.base_url = c.url.empty() ? stub.url() : c.url;
        EXPECT_TRUE(busca(c.cep, 1, tarvo::taxpayer_address(d)));
        EXPECT_EQ(taxpayer_address(), before);
        EXPECT_EQ(op.texts(c.kind), std::vector<std::string>{c.text});
        EXPECT_EQ(op.texts(c.kind == Kind::Error ? Kind::Message : Kind::Error), std::vector<std::string>{});
        EXPECT_EQ(stub.queries().size() - asked, c.asks_the_service ? 1u : 0u);
    }
}

TEST_F(PostalCode, NoLookupWhenTheServiceIsOffOrNotSet) {
    struct Case {
        const char* name;
        std::string url;
        bool active;
    };
    const Case cases[] = {{"no address", "", true}, {"turned off", stub.url(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        old_taxpayer_address();
        service.base_url = c.url;
        service.active = c.active;
        const auto before = taxpayer_address();
        EXPECT_TRUE(busca(kFull, 1, tarvo::taxpayer_address(d)));
        EXPECT_EQ(taxpayer_address(), before);
    }
    EXPECT_TRUE(op.events().empty());
    EXPECT_TRUE(stub.queries().empty());
}

TEST_F(PostalCode, FillsThePropertyOfTheAssetsListsCurrentRecord) {
    const std::uint32_t other = add(4, {{"I7_1", Value(11)}, {"ENDEIMO", Value("Outra")}});
    const std::uint32_t rec = add(4, {{"I7_1", Value(11)}, {"ENDEIMO", Value("Antiga")}, {"NUMIMO", Value("12")},
                                      {"BAIRIMO", Value("")}, {"MUNICIMO", Value("Niteroi")}, {"UFIMO", Value("RJ")},
                                      {"CODMIMO", Value("5865")}});
    store::Table& assets = d.list(4);
    assets.go_to(rec);
    busca(kFull, 2, asset_address(assets));
    assets.commit();
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Error).empty());
    const auto get = [&](const char* name) { return trim(field(4, rec, name).text()); };
    EXPECT_EQ(get("CEPIMO"), kFull);
    EXPECT_EQ(get("UFIMO"), "SP");
    EXPECT_EQ(get("MUNICIMO"), cp("São Paulo"));  // as the municipality table writes it
    EXPECT_EQ(get("CODMIMO"), "7107");
    EXPECT_EQ(get("ENDEIMO"), cp("Praça da Se"));
    EXPECT_EQ(get("BAIRIMO"), "Se");
    EXPECT_EQ(get("NUMIMO"), "12");
    EXPECT_EQ(trim(field(4, other, "ENDEIMO").text()), "Outra");

    // A failure leaves the record as it was.
    assets.go_to(rec);
    busca(kServerError, 2, asset_address(assets));
    assets.commit();
    EXPECT_EQ(get("CEPIMO"), kFull);
    EXPECT_EQ(get("ENDEIMO"), cp("Praça da Se"));
}

TEST_F(PostalCode, FillsAPropertyFormsVariablesCutToTheirWidths) {
    FormDef def;
    for (const char* name : {"UFIMO", "MUNICIMO", "RUAIMO", "ENDEIMO"}) def.locals[name] = Value("x");
    def.locals["BAIRIMO"] = Value("");
    FormRun form(env, def);
    busca(kLong, 3, form_address(form));
    EXPECT_TRUE(op.texts(ScriptedOperator::Kind::Error).empty());
    EXPECT_EQ(form.get("UFIMO").text(), "SP");
    EXPECT_EQ(form.get("MUNICIMO").text(), padded("Campinas " + std::string(40, 'C'), 30));
    EXPECT_EQ(form.get("RUAIMO").text(), "Avenida Pri");
    EXPECT_EQ(form.get("ENDEIMO").text(), padded("Das Flores " + std::string(50, 'F'), 30));
    EXPECT_EQ(form.get("BAIRIMO").text(), padded("Jardim " + std::string(30, 'J'), 20));
}

TEST_F(PostalCode, EntitiesAndLineBreaksOfTheReplyDoNotReachTheFields) {
    FormDef def;
    for (const char* name : {"UFIMO", "MUNICIMO", "RUAIMO", "ENDEIMO", "BAIRIMO"}) def.locals[name] = Value("");
    FormRun form(env, def);
    busca(kEntities, 3, form_address(form));
    // "&" folds to "e" as every folded text does.
    EXPECT_EQ(trim(form.get("ENDEIMO").text()), "Barros e Filhos   II");
}

TEST_F(PostalCode, BuscaCidadeFindsTheCodeWithOrWithoutAccents) {
    struct Case {
        const char* city;
        const char* state;
        const char* code;
    };
    const Case cases[] = {
        {"Sao Paulo", "SP", "7107"}, {"SÃO PAULO", "sp", "7107"}, {"  Campinas ", "SP", "6291"},
        {"Campinas", "RJ", ""},      {"Nenhuma", "SP", ""},       {"", "SP", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BUSCA_CIDADE(env, cp(c.city), c.state), c.code) << c.city << " " << c.state;
}

}  // namespace

namespace {

using PostalCodeMunicipality = PostalCode;

// VEESTADO finds a municipality typed without its accents or in another case, taking the
// name as the table writes it. A name not found opens the state's municipalities saying
// why, near the name typed and with none chosen: Enter takes nothing; typed letters move
// to the first name that begins so.
TEST_F(PostalCodeMunicipality, AMunicipalityTypedWithoutAccentsIsFound) {
    for (const char* typed : {"SAO PAULO", "sao paulo", "São Paulo"}) {
        std::string uf = "SP", name = cp(typed), code;
        EXPECT_TRUE(VEESTADO(env, uf, name, code)) << typed;
        EXPECT_EQ(name, cp("São Paulo")) << typed;
        EXPECT_EQ(code, "7107") << typed;
    }
    EXPECT_EQ(backend.pending(), 0u);

    std::string uf = "SP", name = "SAO PAOLO", code;
    backend.script({ScriptItem(keys::kEnter)});
    std::string screen;
    try {
        (void)VEESTADO(env, uf, name, code);
    } catch (const ScriptExhausted& e) {
        screen = e.what();  // the list still open after Enter
    }
    EXPECT_NE(screen.find("Município \"SAO PAOLO\" não encontrado"), std::string::npos) << screen;

    backend.script({"sao pau", ScriptItem(keys::kEnter)});
    EXPECT_TRUE(VEESTADO(env, uf, name, code));
    EXPECT_EQ(name, cp("São Paulo"));
    EXPECT_EQ(code, "7107");
}

}  // namespace
