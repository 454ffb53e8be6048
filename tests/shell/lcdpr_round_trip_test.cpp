// The digital rural cash book the declaration writes (export/) is read back by the import
// (import/) into another client with the same properties, partners, accounts, entries and
// months.
#include "core/numbers.h"
#include "core/ids.h"
#include "export/lcdpr.h"
#include "import/readers.h"
#include "model/declaration.h"
#include "tests/import/import_fixture.h"
#include "tests/support/open_declaration.h"

namespace tarvo::import::test {
namespace {

class RoundTrip : public ImportTest {
protected:
    void TearDown() override {
        written.access.close_all();
        ImportTest::TearDown();
    }
    ::tarvo::test::OpenDeclaration<ScriptedOperator> written;
};

TEST_F(RoundTrip, TheBookWrittenIsReadBackWithTheSamePropertiesAccountsAndEntries) {
    written.access.settings = access.settings;
    ASSERT_EQ(written.open_lists({16, 19, 21}), 0);
    written.client(kClient);
    Declaration& decl = written.d;
    decl.reg.NOMECONTR = "FULANO RURAL";
    decl.reg.TIPOEND = "RUA";
    decl.reg.ENDERECO = "DAS PALMEIRAS";
    decl.reg.UF = "SP";
    decl.reg.MUNICIPIO = "Campinas";
    decl.reg.EMAIL = "rural@example.com.br";
    decl.rural.TIPO_LANCA = 2;
    decl.rural.I3_02OR = 300;
    decl.rural.I3_05OD = 120.5;
    const std::string caepf = "123456789012" + caepf_check_digits("123456789012");
    const auto property_row = [&](double code, const char* partner, const char* id) {
        written.add(16, {{"ATV_BRASIL", Value("S")}, {"I2R_00", Value(code)}, {"I2R_01", Value("SITIO")}, {"I2R_03", Value("12345679")},
                         {"CAEPF", Value(caepf)}, {"I2R_06", Value("ESTRADA")}, {"DISTR_IMR", Value("Campinas")}, {"UF_IMR", Value("SP")},
                         {"CODM_IMR", Value("3509502")}, {"CEP_IMR", Value(13000000.0)}, {"I2R_05", Value(2.0)}, {"I2R_04", Value(40.0)},
                         {"TIPO_CONTR", Value(1.0)}, {"CPFPJ_CONT", Value(std::string(id))}, {"NOME_CONTR", Value(std::string(partner))},
                         {"PERC_CONTR", Value(30.0)}});
    };
    property_row(1, "PEDRO", "222.333.444-05");
    property_row(1, "ANA", "123.456.789-09");
    written.add(16, {{"ATV_BRASIL", Value("S")}, {"I2R_00", Value(2.0)}, {"I2R_01", Value("CHACARA")}, {"I2R_03", Value("12345679")},
                     {"CAEPF", Value(caepf)}, {"I2R_06", Value("RUA X")}, {"DISTR_IMR", Value("Campinas")}, {"UF_IMR", Value("SP")},
                     {"CODM_IMR", Value("3509502")}, {"CEP_IMR", Value(13000001.0)}, {"I2R_05", Value(1.0)}, {"I2R_04", Value(100.0)}});
    written.add(21, {{"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(0.0)}, {"NRO_BANCO", Value("000")}, {"NOM_BANCO", Value("Dinheiro")},
                     {"PAIS_CTA", Value("BR")}});
    written.add(21, {{"ATV_BRASIL", Value("S")}, {"COD_CONTA", Value(1.0)}, {"NRO_BANCO", Value("237")}, {"NOM_BANCO", Value("BRADESCO")},
                     {"NRO_AGENC", Value(55.0)}, {"NRO_CONTA", Value(998877.0)}, {"PAIS_CTA", Value("BR")}});
    for (int i = 1; i <= 3; ++i)
        written.add(19, {{"ATV_BRASIL", Value("S")}, {"DT_LC", Value(Date::from_dmy(i * 3, i + 1, 2020))},
                         {"DESCR", Value("VENDA " + std::to_string(i))}, {"VALOR", Value(100.0 * i)},
                         {"NROIMO", Value(double(i == 3 ? 2 : 1))}, {"TIPOCR", Value(i == 2 ? "D" : "C")},
                         {"ID_PARTIC", Value("111.444.777-35")}, {"TIPODOC", Value(double(i))},
                         {"COD_CONTA", Value(i == 3 ? 0.0 : 1.0)}, {"NUM_DOC", Value("DOC " + std::to_string(i))}});
    std::string text;
    ASSERT_TRUE(exporter::lcdpr_text(decl, text))
        << cp850_to_utf8(written.op.events().empty() ? std::string() : written.op.events().back().text);

    // Into another client of the folder, the book's CPF being that client's.
    add(9, {{"CPF", Value(std::string(kOther))}});
    text.replace(text.find(kClient), 11, kOther);
    ASSERT_TRUE(run_one(Kind::Lcdpr, write(std::string("LCDPR-") + kOther + ".txt", text)).imported) << last_error();
    const auto compare = [&](int table, const std::vector<const char*>& fields, std::size_t count) {
        const std::vector<Record> copied = rows(table, kOther);
        ASSERT_EQ(copied.size(), count) << table;
        store::Table& t = decl.list(table);
        t.set_order(0);
        std::size_t i = 0;
        for (t.go_top(); !t.eof(); t.skip(), ++i)
            for (const char* f : fields) {
                const Value v = t.get(f);
                const std::string want = v.is_number() ? trim(STR(v.number(), 20, t.field(std::size_t(t.field_index(f))).decimals))
                                         : v.is_date() ? DTOC(v.date()) : trim(v.text());
                EXPECT_EQ(copied.at(i).at(f), want) << "table " << table << " row " << i << " " << f;
            }
    };
    compare(16, {"ATV_BRASIL", "I2R_00", "I2R_01", "I2R_03", "I2R_06", "DISTR_IMR", "UF_IMR", "CODM_IMR", "CEP_IMR", "I2R_05", "I2R_04",
                 "TIPO_CONTR", "CPFPJ_CONT", "NOME_CONTR", "PERC_CONTR"},
            3);
    compare(21, {"ATV_BRASIL", "COD_CONTA", "NRO_BANCO", "NOM_BANCO", "NRO_AGENC", "NRO_CONTA", "PAIS_CTA"}, 2);
    compare(19, {"ATV_BRASIL", "DT_LC", "DESCR", "VALOR", "NROIMO", "TIPOCR", "ID_PARTIC", "TIPODOC", "COD_CONTA", "NUM_DOC"}, 3);
    const Record result = rows(15, kOther).front();
    EXPECT_EQ(result.at("I3_02OR"), "300.00");
    EXPECT_EQ(result.at("I3_05OD"), "120.50");
}

}  // namespace
}  // namespace tarvo::import::test
