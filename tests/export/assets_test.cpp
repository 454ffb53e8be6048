// The assets, debts and estate sections of the declaration document: a golden written by
// hand for a small declaration, and the rules of each attribute as tables of cases.
#include <string>
#include <vector>

#include "core/cp850.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

class AssetsTest : public ExportTest {
protected:
    // An asset row: item `item` in sequence `item`, the fields given after the usual ones.
    void asset(int item, Fields more) {
        add(4, {{"I7_0", item}, {"I7_1", item}, {"I7_2", "BEM"}, {"I7_5", 99}}, more);
    }
    // The item numbered `item` of the assets section.
    std::string asset_item(const std::string& doc, int item) {
        const std::string bens = element(doc, "bens");
        const std::size_t at = bens.find(" indice=\"" + std::to_string(item) + "\"");
        if (at == std::string::npos) return {};
        const std::size_t start = bens.rfind("<item", at);
        return bens.substr(start, bens.find("</item>", at) + 7 - start);
    }
    // The three sections, from the start of the assets to the end of the estate.
    static std::string three_sections(const std::string& doc) {
        const std::size_t from = doc.find("<bens ");
        const std::size_t to = doc.find("</espolio>");
        if (from == std::string::npos || to == std::string::npos) return {};
        return doc.substr(from, to + 10 - from);
    }
    void countries() {
        const store::TableDef* t = store::find_table(60);
        ASSERT_EQ(store::build_table_from_csv(*t, "CODPAIS,NOMPAIS\n249,Estados Unidos\n105,Brasil\n",
                                              access.path_of(*t)),
                  "");
    }
};

TEST_F(AssetsTest, SmallDeclarationMatchesItsGolden) {
    d.reg.NOMECONTR = "CONTRIBUINTE COM BENS";
    d.sum.I13_39 = 291500.30;
    d.sum.I13_40 = 290750.45;
    add(4, {{"I7_0", 1}, {"I7_1", 1}, {"I7_5", 11},
            {"I7_2", cp("APARTAMENTO NA RUA DAS FLORES, 100, APTO 12, SÃO PAULO")}, {"I7_3", 250000.0},
            {"I7_4", 250000.0}, {"I7_7", "N"}, {"ENDEIMO", "RUA DAS FLORES"}, {"NUMIMO", "100"},
            {"COMPIMO", "APTO 12"}, {"BAIRIMO", "JARDIM PAULISTA"}, {"CEPIMO", "01415000"},
            {"MUNICIMO", cp("SÃO PAULO")}, {"UFIMO", "SP"}, {"CODMIMO", "7107"}, {"MATRICU", "12345"},
            {"CARTORIO", "4 OFICIO DE REGISTRO DE IMOVEIS"}, {"AREAIMO", 85.5}, {"UNIDADE", "S"},
            {"REGISTRO", "S"}, {"DATA_IMO", Date::from_dmy(10, 2, 2015)}, {"REG_IPTU", "0123456789"}});
    add(4, {{"I7_0", 2}, {"I7_1", 2}, {"I7_5", 61}, {"I7_2", "SALDO EM CONTA CORRENTE NO BANCO DO BRASIL"},
            {"I7_3", 1500.30}, {"I7_4", 2750.45}, {"NROBANCO", "001"}, {"AGENCBAN", "1234"},
            {"CONTABAN", "567890"}, {"DVBAN", "1"}, {"CPF_CNPJ", "00000000000191"}, {"CPFDEP", kTitular}});
    add(4, {{"I7_0", 3}, {"I7_1", 3}, {"I7_5", 21}, {"I7_2", cp("AUTOMÓVEL VW GOL 2018, PLACA ABC1D23")},
            {"I7_3", 40000.0}, {"I7_4", 38000.0}, {"RENAVAM", "01234567890"}, {"CPFDEP", "22233344405"}});
    add(5, {{"I8_0", 1}, {"I8_1", 1}, {"I8_5", 11}, {"I8_2", "EMPRESTIMO PESSOAL NO BANCO DO BRASIL"},
            {"I8_3", 10000.0}, {"I8_4", 6000.0}, {"I8_7", 4800.0}});
    const std::string doc = generate();
    EXPECT_EQ(three_sections(doc), golden("assets_debts_estate.xml"));
    expect_sound_document(doc, root / "check.xml");
    // The debts' totals are recomputed from the rows for the rest of the export.
    EXPECT_DOUBLE_EQ(d.sum.I13_41, 10000.0);
    EXPECT_DOUBLE_EQ(d.sum.I13_42, 6000.0);
    EXPECT_DOUBLE_EQ(d.sum.I13_51, 4800.0);
}

TEST_F(AssetsTest, OwnerByTheDependantsCpf) {
    struct Case {
        const char* cpfdep;
        const char* tipo;
        const char* beneficiary;
    } cases[] = {
        {"", "T", "   .   .   -  "},
        {kTitular, "T", ""},
        {"22233344405", "D", "222.333.444-05"},
    };
    for (int n = 1; const Case& c : cases) asset(n++, {{"CPFDEP", c.cpfdep}});
    const std::string doc = generate();
    for (int n = 1; const Case& c : cases) {
        const std::string item = asset_item(doc, n++);
        EXPECT_EQ(attribute(item, "tipo"), c.tipo) << c.cpfdep;
        EXPECT_EQ(attribute(item, "cpfBeneficiario"), c.beneficiary) << c.cpfdep;
    }
}

TEST_F(AssetsTest, RegistrationByTheAssetsCode) {
    struct Case {
        int code;
        const char* abroad;
        const char* expected;
    } cases[] = {
        {1, "N", "IPTU-1"},   {13, "N", "IPTU-1"},  {19, "N", "IPTU-1"}, {14, "N", "NIRF"},
        {21, "N", "RENAVAM"}, {21, "S", "AVIAO"},   {22, "N", "AVIAO"},  {23, "N", "BARCO"},
        {31, "N", ""},        {61, "N", ""},
    };
    for (int n = 1; const Case& c : cases)
        asset(n++, {{"I7_5", c.code}, {"I7_7", c.abroad}, {"REG_IPTU", "IPTU-1"}, {"REG_NIRF", "NIRF"},
                    {"RENAVAM", "RENAVAM"}, {"REG_AVI", "AVIAO"}, {"REG_BAR", "BARCO"}});
    // A rural property's registration of eight zeros is no registration.
    asset(50, {{"I7_5", 14}, {"REG_NIRF", "00000000"}});
    const std::string doc = generate();
    for (int n = 1; const Case& c : cases)
        EXPECT_EQ(attribute(asset_item(doc, n++), "registroBem"), c.expected) << c.code << c.abroad;
    EXPECT_EQ(attribute(asset_item(doc, 50), "registroBem"), "");
}

TEST_F(AssetsTest, IdentifiersFlagsAndBankAccount) {
    struct Case {
        const char* field;
        Value value;
        const char* attr;
        const char* expected;
    } cases[] = {
        {"CPF_CNPJ", "12345678000195", "niEmpresa", "12.345.678/0001-95"},
        {"CPF_CNPJ", "11144477735", "niEmpresa", "111.444.777-35"},
        {"CPF_CNPJ", "12.345.678/0001-95", "niEmpresa", "12.345.678/0001-95"},
        {"CPF_CNPJ", "A&B", "niEmpresa", "A&amp;B"},
        {"REGISTRO", "N", "registrado", "0"},
        {"REGISTRO", "S", "registrado", "1"},
        {"REGISTRO", "", "registrado", "2"},
        {"UNIDADE", "S", "unidade", "0"},
        {"UNIDADE", "N", "unidade", "1"},
        {"UNIDADE", "", "unidade", "2"},
        {"I7_5", 5, "codigo", "05"},
        {"CARTORIO", "CARTORIO 1", "nomeCartorio", ""},  // not registered
    };
    for (int n = 1; const Case& c : cases) asset(n++, {{c.field, c.value}});
    // A current account at bank 104 carries its operation in its first three characters.
    asset(50, {{"NROBANCO", "104"}, {"CONTABAN", "0010001234567"}});
    asset(51, {{"NROBANCO", "237"}, {"CONTABAN", "0010001234567"}});
    const std::string doc = generate();
    for (int n = 1; const Case& c : cases)
        EXPECT_EQ(attribute(asset_item(doc, n++), c.attr), c.expected) << c.field << " " << c.attr;
    EXPECT_EQ(attribute(asset_item(doc, 50), "operacao"), "001");
    EXPECT_EQ(attribute(asset_item(doc, 50), "conta"), "01234567");
    EXPECT_EQ(attribute(asset_item(doc, 51), "operacao"), "");
    EXPECT_EQ(attribute(asset_item(doc, 51), "conta"), "0010001234567");
    expect_sound_document(doc, root / "check.xml");
}

TEST_F(AssetsTest, AssetAbroadNamesItsCountry) {
    countries();
    asset(1, {{"I7_7", "S"}, {"I7_8", "249"}, {"MUNICIMO", "MIAMI"}, {"NROBANCO", "104"},
              {"CONTABAN", "0010001234567"}});
    const std::string item = asset_item(generate(), 1);
    EXPECT_EQ(attribute(item, "pais"), "249");
    EXPECT_EQ(attribute(item, "nomePais"), "249 - Estados Unidos");
    EXPECT_EQ(attribute(item, "cidade"), "MIAMI");
    EXPECT_EQ(attribute(item, "nomeMunicipio"), "");
    EXPECT_EQ(attribute(item, "operacao"), "");
}

TEST_F(AssetsTest, LongDescriptionIsWrittenWholeFoldedAndEscaped) {
    std::string typed = cp("AÇÃO & <CIA> ");
    typed += std::string(512 - typed.size() - 1, 'X') + "Z";
    ASSERT_EQ(typed.size(), 512u);
    asset(1, {{"I7_2", typed}});
    add(5, {{"I8_0", 1}, {"I8_1", 1}, {"I8_2", typed}, {"I8_5", 1}});
    const std::string doc = generate();
    // The folding leaves no character the document would have to escape.
    const std::string expected = "ACAO e -CIA- " + std::string(512 - 14, 'X') + "Z";
    EXPECT_EQ(attribute(asset_item(doc, 1), "discriminacao"), expected);
    EXPECT_EQ(attribute(element(element(doc, "dividas"), "item"), "discriminacao"), expected);
    expect_sound_document(doc, root / "check.xml");
}

TEST_F(AssetsTest, RowsWithoutDiscriminationAreLeftOutAndTheLastItemCounts) {
    asset(2, {{"I7_2", "SEGUNDO"}});
    asset(1, {{"I7_2", "PRIMEIRO"}});
    add(4, {{"I7_0", 3}, {"I7_1", 7}, {"I7_2", ""}});
    add(4, {{"I7_0", 4}, {"I7_1", 0}, {"I7_2", ""}});
    add(5, {{"I8_0", 1}, {"I8_1", 1}, {"I8_2", ""}, {"I8_3", 100.0}, {"I8_4", 50.0}, {"I8_7", 25.0}});
    add(5, {{"I8_0", 2}, {"I8_1", 4}, {"I8_2", "DIVIDA"}, {"I8_3", 200.0}});
    const std::string doc = generate();
    const std::string bens = element(doc, "bens");
    EXPECT_EQ(attribute(bens, "totalItens"), "7");
    EXPECT_EQ(attribute(bens, "ultimoIndiceGerado"), "7");
    // In sequence order, the rows without discrimination left out.
    EXPECT_LT(bens.find("PRIMEIRO"), bens.find("SEGUNDO"));
    EXPECT_EQ(bens.find("indice=\"7\""), std::string::npos);
    const std::string debts = element(doc, "dividas");
    EXPECT_EQ(attribute(debts, "ultimoIndiceGerado"), "4");
    EXPECT_EQ(attribute(debts, "totalExercicioAnterior"), "300,00");
    EXPECT_EQ(attribute(debts, "totalPgtoAnual"), "25,00");
    EXPECT_EQ(debts.find("<item", debts.find("<item") + 1), std::string::npos);
}

TEST_F(AssetsTest, TotalBeyondItsFormatStopsTheExportNamingValueAndClient) {
    d.reg.NOMECONTR = "FULANO DE TAL";
    for (int n = 1; n <= 2; ++n) add(5, {{"I8_0", n}, {"I8_1", n}, {"I8_2", "DIVIDA"}, {"I8_3", 600000000.0}});
    EXPECT_FALSE(export_document());
    EXPECT_TRUE(op.saw(cp("O valor 1200000000.00 de totalExercicioAnterior não cabe")));
    EXPECT_TRUE(op.saw("FULANO DE TAL - CPF 111.444.777-35"));
    for (const std::string& t : op.texts(ScriptedOperator::Kind::Error)) EXPECT_EQ(t.find('*'), std::string::npos);
}

TEST_F(AssetsTest, InventorySharesOfAFinalEstateDeclaration) {
    ASSERT_EQ(open_lists({20}), 0);
    d.sum.DecFinal = "S";
    asset(1, {{"I7_6", 8}});
    asset(2, {{"I7_6", 9}});
    add(20, {{"REFEREN", 8}, {"CPFHERDE", "222.333.444-05"}, {"NOMEDEPEN", cp("JOSÉ")}, {"PERCENT", 60.0}});
    add(20, {{"REFEREN", 8}, {"CPFHERDE", "333.444.555-60"}, {"NOMEDEPEN", "ANA"}, {"PERCENT", 40.0}});
    const std::string doc = generate();
    const std::string bens = element(doc, "bens");
    EXPECT_NE(bens.find("<participacoesInventario tipoItens=\"serpro.ppgd.irpf.bens."
                        "ItemPercentualParticipacaoInventario\" totalPercentual=\"100\">"
                        "<item ni=\"222.333.444-05\" nome=\"JOSE\" percentual=\"60,00\"/>"
                        "<item ni=\"333.444.555-60\" nome=\"ANA\" percentual=\"40,00\"/>"
                        "</participacoesInventario></item>"),
              std::string::npos);
    // The second asset has no shares.
    EXPECT_NE(bens.find("ParticipacaoInventario\" totalPercentual=\"0\"></participacoesInventario>"),
              std::string::npos);
    expect_sound_document(doc, root / "check.xml");
}

TEST_F(AssetsTest, EstateFormsByItsData) {
    // The form of the partition and of the overpartition: "filled", "executor" (blank with
    // the executor), "blank" (without executor) or "-" (not written).
    struct Case {
        const char* executor;
        const char* final_declaration;
        const char* over;
        const char* both;
        const char* finished;
        const char* partition;
        const char* overpartition;
    } cases[] = {
        {"11122233396", "S", "N", "", "", "filled", "blank"},
        {"11122233396", "S", "S", "N", "", "executor", "filled"},
        {"11122233396", "S", "S", "S", "S", "filled", "filled"},
        {"11122233396", "S", "S", "S", "N", "filled", "executor"},
        {"11122233396", "S", "", "", "", "-", "-"},
        {"11122233396", "S", "S", "", "", "-", "-"},
        {"11122233396", "N", "N", "", "", "executor", "blank"},
        {"11122233396", "", "S", "", "", "executor", "executor"},
        {"11122233396", "N", "", "", "", "executor", "executor"},
        {"", "S", "N", "", "", "executor", "blank"},
    };
    // The spouse is a co-owner: only the filled form says so.
    d.sum.Meeiro = "S";
    auto form = [](const std::string& e) -> std::string {
        if (e.empty()) return "-";
        if (e.find(" conjugeMeeiro=\"1\"") != std::string::npos) return "filled";
        if (e.find("cpfInventariante=\"   .   .   -  \"") != std::string::npos) return "blank";
        return "executor";
    };
    for (const Case& c : cases) {
        d.sum.CpfInvent = d.sum.CpfInvent2 = c.executor;
        d.sum.DecFinal = c.final_declaration;
        d.sum.Indsobre = c.over;
        d.sum.IndPeS = c.both;
        d.sum.IndSfim = c.finished;
        const std::string estate = element(generate(), "espolio");
        const std::string row = std::string(c.executor) + "/" + c.final_declaration + "/" + c.over + "/" + c.both +
                                "/" + c.finished;
        EXPECT_EQ(form(element(estate, "partilha")), c.partition) << row;
        EXPECT_EQ(form(element(estate, "sobrepartilha")), c.overpartition) << row;
    }
}

TEST_F(AssetsTest, FilledPartitionsJudicialAndByDeed) {
    auto& s = d.sum;
    s.DecFinal = "S";
    s.AnoObito = 2020;
    s.Indsobre = "S";
    s.IndPeS = "S";
    s.IndSfim = "S";
    s.Meeiro = "S";
    s.Morte2 = "S";
    s.InvConj = "S";
    s.CpfInvent = "11122233396";
    s.NomInvent = cp("JOÃO INVENTARIANTE");
    s.DecJudi = "S";
    s.Comarca = cp("SÃO PAULO");
    s.DataParti = Date::from_dmy(5, 3, 2021);
    s.Datadecis = Date::from_dmy(20, 3, 2021);
    s.VaraCivil = "2";
    s.nroProces = "0001234-56.2020.8.26.0100";
    s.UFProces = "SP";
    s.CpfInvent2 = "22233344405";
    s.NomInvent2 = "MARIA";
    s.DecJudi2 = "N";
    s.UFProces2 = "RJ";
    s.CnpjCarto2 = "12345678000195";
    s.DataLavra2 = Date::from_dmy(1, 4, 2021);
    s.FolhCarto2 = 12;
    s.Livrcarto2 = 3456;
    s.MuniCarto2 = "RIO DE JANEIRO";
    s.NomeCarto2 = std::string(60, 'C') + "CORTADO";
    const std::string doc = generate();
    EXPECT_EQ(element(doc, "espolio"),
              "<espolio anoObito=\"2020\" indicadorPartilhaSobrepartilha=\"1\" indicadorSobrepartilha=\"1\" "
              "indicadorSobrepartilhaEncerrada=\"1\">"
              "<partilha conjugeMeeiro=\"1\" cpfInventariante=\"11122233396\" inventarioConjunto=\"1\" "
              "morteAmbosConjuges=\"2\" nomeConjugeCompanheiro=\"\" nomeInventariante=\"JOAO INVENTARIANTE\" "
              "tipoJudicial=\"1\">"
              "<decisaoJudicial comarca=\"SAO PAULO\" dtDecisaoJud=\"05/03/2021\" dtTransito=\"20/03/2021\" "
              "idVaraCivil=\"2\" numProcessoJudicial=\"0001234-56.2020.8.26.0100\" uf=\"SP\"/>"
              "<escrituracaoPublica cnpjCartorio=\"\" dataLavratura=\"  /  /    \" folhas=\"\" livro=\"\" "
              "municipio=\"\" nome=\"\" uf=\"\"/></partilha>"
              "<sobrepartilha conjugeMeeiro=\"1\" cpfInventariante=\"22233344405\" inventarioConjunto=\"1\" "
              "morteAmbosConjuges=\"2\" nomeConjugeCompanheiro=\"\" nomeInventariante=\"MARIA\" tipoJudicial=\"0\">"
              "<decisaoJudicial comarca=\"\" dtDecisaoJud=\"  /  /    \" dtTransito=\"  /  /    \" idVaraCivil=\"\" "
              "numProcessoJudicial=\"\" uf=\"\"/>"
              "<escrituracaoPublica cnpjCartorio=\"12.345.678/0001-95\" dataLavratura=\"01/04/2021\" folhas=\"12\" "
              "livro=\"3456\" municipio=\"RIO DE JANEIRO\" nome=\"" +
                  std::string(60, 'C') +
                  "\" uf=\"RJ\"/></sobrepartilha></espolio>");
    expect_sound_document(doc, root / "check.xml");
}

}  // namespace
}  // namespace tarvo::exporter::test
