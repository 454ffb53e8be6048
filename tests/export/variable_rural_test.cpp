// The variable-income and rural-activity sections: hand-written goldens of one month of
// stock trades and of a rural year in Brazil, and the rules of the edge cases.
#include <string>
#include <vector>

#include "core/cp850.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

class VariableRuralTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        ASSERT_EQ(open_lists({16, 17, 18}), 0);
        d.reg.NOMECONTR = "CLIENTE RURAL";
    }
    std::string generate() {
        EXPECT_TRUE(export_document());
        const std::string doc = work_document();
        // Every document stays ASCII and well-formed.
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
        for (std::size_t i = head.size(); i < doc.size(); ++i)
            EXPECT_TRUE(doc[i] >= 0x20 && doc[i] < 0x7F) << "byte " << int(doc[i]) << " at " << i;
        write_file(root / "check.xml", doc);
        EXPECT_EQ(std::system(("xmllint --noout " + (root / "check.xml").string() + " 2>/dev/null").c_str()), 0);
        return doc;
    }
    // A variable-income row: line, kind, person ("" the taxpayer), month and value.
    void rv(int line, const char* kind, const char* person, int month, double value) {
        const std::string field = std::string("REC_MES") + (month < 10 ? "0" : "") + std::to_string(month);
        add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", line}, {"DAY_TRADE", kind}, {"CPF_DEPE", person},
                {field.c_str(), value}});
    }
    void dependant(const char* cpf, int code) {
        add(3, {{"NOMEDEPEN", "DEPENDENTE"}, {"CODIDEPEN", code}, {"CPFDEPEN", cpf}});
    }
    // From "<" + `start` to its end: the first "/>" when self-closed, else the end tag of the
    // name as given ("marco    ") or trimmed ("rendaVariavel ", "brasil>").
    static std::string element(const std::string& doc, const std::string& start) {
        const std::size_t at = doc.find("<" + start);
        if (at == std::string::npos) return {};
        const std::size_t open = doc.find('>', at + start.size());
        if (doc[open - 1] == '/') return doc.substr(at, open + 1 - at);
        std::string name = start.substr(0, start.find_first_of(">"));
        std::size_t end = doc.find("</" + name + ">", at);
        if (end == std::string::npos) {
            name = name.substr(0, name.find(' '));
            end = doc.find("</" + name + ">", at);
        }
        return end == std::string::npos ? std::string() : doc.substr(at, end + name.size() + 3 - at);
    }
    void rural_year() {
        d.reg.TEMRURAL = "S";
        d.reg.RUX_EXTER = "N";
        auto& x = d.rural;
        x.ATV_BRASIL = "S";
        x.I3_01OR = 1000;
        x.I3_01OD = 400;
        x.I3_12OR = 2000;
        x.I4R_01 = 3000;
        x.I4R_02 = 400;
        x.I4R_03 = 2600;
        x.I4R_06 = 600;
        x.I4R_07 = 2600;
        x.OPT_20 = "N";
        x.I7_1B = 10;
        x.I7_2B = 5;
        x.I7_3B = 3;
        x.I7_4B = 1;
        x.I7_5B = 2;
        add(16, {{"ATV_BRASIL", "S"}, {"I2R_01", cp("SÍTIO SÃO JOÃO")}, {"I2R_02", 12.5}, {"I2R_03", "12345678"},
                 {"I2R_04", 100.0}, {"I2R_05", 1}, {"I2R_06", "ESTRADA DA SERRA KM 5"}, {"I2R_07", 11}});
        add(16, {{"ATV_BRASIL", "S"}});  // a property row without a name is not written
        add(18, {{"ATV_BRASIL", "S"}, {"I9R_1", "FINANCIAMENTO DO TRATOR"}, {"I9R_2", 1000.0}, {"I9R_3", 500.0}});
        add(17, {{"ATV_BRASIL", "S"}, {"ITEM", 1}, {"CODIGO", 0}, {"I8R_1", "TRATOR 2015"}, {"I8R_2", 50000.0}});
    }
};

TEST_F(VariableRuralTest, OneMonthOfStockTradesMatchesItsGolden) {
    // Only what the grids take typed: the month's results, the withholdings and the tax paid;
    // the bases, the taxes and the tax to pay are the computation's.
    rv(1, "1", "", 3, 5000);
    rv(24, "1", "", 3, 2.5);
    rv(28, "1", "", 3, 750);
    rv(1, "2", "", 3, 1000);
    rv(21, "2", "", 3, 10);
    const std::string section = element(generate(), "rendaVariavel ");
    EXPECT_EQ(element(section, "marco    "), golden("variable_income_march.xml"));
    // The other months are written with zeros.
    const std::string february = element(section, "fevereiro");
    ASSERT_FALSE(february.empty());
    EXPECT_EQ(february.find("=\"") , february.find("=\"0,00\""));
    EXPECT_EQ(attribute(february, "mercadoVistaAcoes"), "0,00");
    EXPECT_EQ(attribute(february, "totalImpostoDevido"), "0,00");
}

TEST_F(VariableRuralTest, StoredLossesAreWrittenPositive) {
    // A loss of 500 in May, in each kind: May's loss to compensate and June's negative result
    // of the month before are stored negative and written positive.
    for (const char* kind : {"1", "2", "3"}) rv(1, kind, "", 5, -500);
    const std::string doc = generate();
    const std::string may = element(doc, "maio     "), june = element(doc, "junho    ");
    const std::string funds = element(doc, "fundosInvestimentos ");
    const struct {
        std::string element;
        const char* attribute;
    } cases[] = {
        {element(may, "operacoesComuns"), "prejuizoCompensar"},
        {element(may, "operacoesDayTrade"), "prejuizoCompensar"},
        {element(june, "operacoesComuns"), "resultadoNegativoMesAnterior"},
        {element(june, "operacoesDayTrade"), "resultadoNegativoMesAnterior"},
        {element(funds, "jun"), "resultNegativoAnterior"},
    };
    for (const auto& c : cases) EXPECT_EQ(attribute(c.element, c.attribute), "500,00") << c.element;
    EXPECT_EQ(attribute(element(may, "operacoesComuns"), "resultadoLiquidoMes"), "-500,00");
}

TEST_F(VariableRuralTest, DependantsItemsFollowTheirKindsOfRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> rows;  // person, kind
        std::vector<const char*> operation_items, fund_items;
    } cases[] = {
        {"only funds", {{"22233344405", "3"}}, {}, {"222.333.444-05"}},
        {"funds and another's day trade",
         {{"22233344405", "3"}, {"33344455560", "2"}},
         {"222.333.444-05", "333.444.555-60"},
         {"222.333.444-05"}},
        {"taxpayer's rows only", {{"", "1"}, {"", "3"}}, {}, {}},
        {"a person not a dependant (code 98)", {{"52998224725", "1"}}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        access.close_all();
        ASSERT_EQ(open_lists({2, 3, 4, 5, 6, 7, 12, 16, 17, 18}), 0);
        for (int n : {3, 7}) d.list(n).zap();
        dependant("22233344405", 21);
        dependant("33344455560", 22);
        dependant("52998224725", 98);
        for (const auto& [person, kind] : c.rows) rv(1, kind, person, 1, 100);
        const std::string doc = generate();
        for (const auto& [section, expected] :
             {std::pair{"rendaVariavelDependente", c.operation_items}, std::pair{"fundosInvestimentosDependente", c.fund_items}}) {
            std::vector<std::string> cpfs;
            const std::string s = element(doc, section);
            for (std::size_t at = s.find("<item "); at != std::string::npos; at = s.find("<item ", at + 1))
                cpfs.push_back(attribute(s.substr(at, 40), "cpf"));
            EXPECT_EQ(cpfs, std::vector<std::string>(expected.begin(), expected.end())) << section;
        }
    }
}

TEST_F(VariableRuralTest, RuralYearInBrazilMatchesItsGolden) {
    rural_year();
    EXPECT_EQ(element(generate(), "atividadeRural>"), golden("rural_brazil.xml"));
}

TEST_F(VariableRuralTest, TaxableRuralResultIsNeverNegative) {
    // January's revenue and expenses the only ones of the year.
    const struct {
        double revenue, expenses;
        const char* written;
    } cases[] = {{1000, 1100, "0,00"}, {1000, 1000, "0,00"}, {1000.01, 1000, "0,01"}, {3000, 400, "2.600,00"}};
    for (const auto& c : cases) {
        rural_year();
        d.rural.I3_01OR = c.revenue;
        d.rural.I3_01OD = c.expenses;
        d.rural.I3_12OR = 0;
        const std::string result = element(element(generate(), "brasil>"), "apuracaoResultado");
        EXPECT_EQ(attribute(result, "resultadoTributavel"), c.written) << c.revenue << " " << c.expenses;
    }
}

TEST_F(VariableRuralTest, ActivityAbroadWithPropertiesAndAssets) {
    rural_year();
    d.reg.RUX_EXTER = "S";
    const store::TableDef* countries = store::find_table(60);
    ASSERT_EQ(store::build_table_from_csv(*countries, "CODPAIS,NOMPAIS\n063,ARGENTINA\n", access.path_of(*countries)),
              "");
    d.rural_ext.ATV_BRASIL = "N";
    d.rural_ext.OPT_20E = "S";
    d.tax.NVALDOLAR = 5;  // the result of 300 dollars is 1,500 reais
    add(16, {{"ATV_BRASIL", "N"}, {"I2R_01", "ESTANCIA"}, {"CODPAIS", "063"}, {"RECEXT", 800.0}, {"DESEXT", 500.0},
             {"VALUSE", 1.0}});  // in dollars: a result of 300
    add(17, {{"ATV_BRASIL", "N"}, {"ITEM", 2}, {"CODIGO", 7}, {"I8R_1", "CASA & GALPAO"}, {"I8R_2", 10.0},
             {"I8R_3", "063"}});
    const std::string doc = generate();
    const std::string abroad = element(doc, "exterior>");
    EXPECT_EQ(attribute(element(abroad, "identificacaoImovel"), "ultimoIndiceGerado"), "0");
    EXPECT_EQ(attribute(element(abroad, "identificacaoImovel"), "nirf"), "<none>");
    const std::string revenue = element(abroad, "receitasDespesas");
    EXPECT_EQ(attribute(revenue, "totais"), "800,00");
    EXPECT_EQ(attribute(revenue, "pais"), "063");
    EXPECT_EQ(attribute(revenue, "resultadoIMoedaOriginal"), "300,00");
    const std::string result = element(abroad, "apuracaoResultado");
    EXPECT_EQ(attribute(result, "opcaoFormaApuracao"), "1");
    EXPECT_EQ(attribute(result, "resultadoI_EmDolar"), "300,00");
    EXPECT_EQ(attribute(result, "resultadoI_EmReais"), "1.500,00");
    // With the 20 % option: a fifth of the 800 dollars received, at 5 reais the dollar.
    EXPECT_EQ(attribute(result, "resultadoTributavel"), "800,00");
    const std::string assets = element(doc, "bens tipoItens=\"serpro.ppgd.irpf.atividaderural");
    EXPECT_EQ(attribute(assets, "ultimoIndiceGerado"), "2");
    const std::size_t foreign = assets.find("indice=\"2\"");
    ASSERT_NE(foreign, std::string::npos);
    const std::string item = assets.substr(assets.rfind("<item", foreign));
    EXPECT_EQ(attribute(item, "codigo"), "07");
    EXPECT_EQ(attribute(item, "discriminacao"), "CASA e GALPAO");
    EXPECT_EQ(attribute(item, "pais"), "063");
    EXPECT_EQ(attribute(item, "nomePais"), "063 - ARGENTINA");
    EXPECT_EQ(attribute(revenue, "descricaoPais"), "ARGENTINA");
}

TEST_F(VariableRuralTest, ValueBeyondItsFormatStopsTheExportNamingItAndTheClient) {
    rural_year();
    d.rural.I3_01OD = 5e9;  // expenses beyond the document's format; a loss, no tax
    write_file(work_file(settings), "anterior");
    EXPECT_FALSE(export_document());
    EXPECT_TRUE(op.saw("5000000000.00"));
    EXPECT_TRUE(op.saw("CLIENTE RURAL"));
    EXPECT_EQ(work_document(), "anterior");
}

}  // namespace
}  // namespace tarvo::exporter::test
