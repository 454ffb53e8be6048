// The declaration document: the goldens (written by hand from the section tables), its
// well-formedness, and the rules of the people and income sections.
#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "export/format.h"
#include "export/run.h"
#include "tax/annual.h"
#include "model/list_scan.h"
#include "tax/individual_months.h"
#include "tax/list_totals.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

// The declaration of the full golden: a taxpayer with two dependants and an alimony
// recipient and rows in every income section.
void fill_full(Declaration& d, const std::function<void(int, Fields)>& add) {
    auto& r = d.reg;
    r.NOMECONTR = cp("JOÃO D'ÁVILA SANTOS");
    r.TIPOEND = "Avenida";
    r.ENDERECO = "Paulista";
    r.NUMERO = "1000";
    r.COMPLEM = "Apto 12";
    r.BAIRRO = "Bela Vista";
    r.CEP = "01310100";
    r.MUNICIPIO = cp("São Paulo");
    r.UF = "SP";
    r.DDDTEL = "11";
    r.TELEFO = "32851234";
    r.TELCELU = "987654321";
    r.EMAIL = "joao@exemplo.com.br";
    r.NASCIMENTO = Date::from_dmy(15, 4, 1960);
    r.TITULO = "123456780191";
    r.CDPRO = "212";
    r.CODAT = "11";
    r.EBRASIL = "S";
    r.EXTERIOR = "N";
    r.RETIFICA = "N";
    r.NOVOEND = "N";
    r.RECIBOANT = "123456789012";
    r.USAPADRAO = "N";
    r.NIT_TIT = "12345678901";
    auto& s = d.sum;
    s.NOVREG = true;
    s.CAL_AUTO = 1;
    s.TIPO_PF = "T";
    s.I3_05 = 3000;
    s.I3_07 = 24000;
    s.I3_10 = 5000;
    s.I3_17 = 700;
    s.I3_24 = 250;
    s.I4_04 = 150.50;
    s.I4_09 = 2000;
    r.BANCO = "001";
    r.AGENCIA = "1234-5";
    r.CONTACO = "12345-6";
    r.TIPOCONTA = 1;
    r.DEBITAUT = "S";

    add(3, {{"NOMEDEPEN", cp("MARIA D'ÁVILA")}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"},
            {"DATADEPEN", Date::from_dmy(10, 5, 2010)}, {"NRODEPEN", 1}});
    add(3, {{"NOMEDEPEN", "PEDRO <JR>"}, {"CODIDEPEN", 22}, {"CPFDEPEN", "33344455560"},
            {"DATADEPEN", Date::from_dmy(2, 2, 2005)}, {"NRODEPEN", 2}});
    add(3, {{"NOMEDEPEN", "ANA SOUZA"}, {"CODIDEPEN", 98}, {"CPFDEPEN", "52998224725"},
            {"DATADEPEN", Date::from_dmy(1, 1, 2012)}, {"NRODEPEN", 3}});

    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "EMPRESA ALFA LTDA"}, {"I1_3", "12.345.678/0001-95"},
            {"I1_4", 60000.0}, {"I1_5", 5000.0}, {"I1_6", 6000.0}, {"I1_7", 5000.0}, {"I1_39", 400.0},
            {"I1_15", 3000.0}, {"I1_19", 1000.0}, {"I1_20", 200.0}, {"I1_38", 150.50}, {"I1_26", 700.0}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "BETA S/A"}, {"I1_3", "98.765.432/0001-98"}, {"I1_4", 60000.0},
            {"I1_5", 3000.0}, {"DT_LC", Date::from_dmy(30, 6, 2020)}, {"I1_23", 5000.0}, {"I1_33", 2000.0}});
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "INSS"}, {"I1_3", "29.979.036/0001-40"}, {"I1_18", 24000.0},
            {"I1_7", 2000.0}, {"I1_5", 100.0}, {"I1_6", 50.0}, {"I1_39", 20.0}});
    add(2, {{"I1_1", "D"}, {"I1_11", "N"}, {"I1_8", "22233344405"}, {"I1_2", "GAMA ME"},
            {"I1_3", "11.222.333/0001-81"}, {"I1_4", 12000.0}, {"I1_5", 300.0}, {"I1_6", 1320.0}, {"I1_7", 1000.0},
            {"I1_39", 30.0}, {"I1_19", 500.0}, {"I1_9", 250.0}, {"I1_35", cp("AUXÍLIO CRECHE")}});
    add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_41", "T"}, {"I1_3", "123.456.789-09"}, {"I1_401", 2000.0},
            {"I1_402", 2000.0}, {"I1_4", 4000.0}});
    add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_41", "A"}, {"I1_3", "987.654.321-00"}, {"I1_403", 1500.0},
            {"I1_4", 1500.0}});
    add(2, {{"I1_1", "E"}, {"I1_11", "S"}, {"I1_2", "EMPRESA EXTERIOR"}, {"I1_401", 500.0}, {"I1_4", 500.0}});
    add(2, {{"I1_1", "L"}, {"I1_11", "S"}, {"I1_402", 300.0}, {"I1_4", 300.0}});
    add(2, {{"I1_1", "P"}, {"I1_11", "S"}, {"I1_401", 100.0}, {"I1_4", 100.0}});
    add(2, {{"I1_1", "F"}, {"I1_11", "N"}, {"I1_8", "22233344405"}, {"I1_41", "T"}, {"I1_3", "123.456.789-09"},
            {"I1_405", 800.0}, {"I1_4", 800.0}});
    add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "S"}, {"I1_2", "EMPRESA RRA"}, {"I1_3", "12.345.678/0001-95"},
            {"I1_4", 10000.0}, {"I1_5", 500.0}, {"I1_6", 1100.0}, {"I1_21", 12.0}, {"I1_25", 10000.0}, {"I1_36", "3"}});
    add(2, {{"I1_1", "A"}, {"I1_11", "N"}, {"TIPOCR", "N"}, {"I1_8", "33344455560"}, {"I1_2", "JUSTICA FEDERAL"},
            {"I1_3", "00.000.000/0001-91"}, {"I1_4", 5000.0}, {"I1_5", 150.0}, {"I1_12", 1000.0},
            {"I1_22", "52998224725"}, {"I1_20", 75.25}, {"I1_21", 24.5}, {"I1_25", 5000.0}, {"I1_36", "11"}});

    add(12, {{"I2_501", 150.0}, {"I2_601", 150.0}, {"I2_602", 120.0}});

    add(6, {{"I6_3", 1}, {"I6_1", "ESCOLA ABC LTDA."}, {"I6_2", "12.345.678/0001-95"}, {"I6_4", 5000.0}, {"I6_6", 1}});
    add(6, {{"I6_3", 10}, {"I6_1", "CLINICA (SAUDE)"}, {"I6_2", "98.765.432/0001-98"}, {"I6_4", 1000.0},
            {"I6_5", 200.0}, {"I6_6", 3}});
    add(6, {{"I6_3", 95}, {"I6_1", "IMOBILIARIA X"}, {"I6_2", "11.222.333/0001-81"}, {"I6_4", 3000.0}});
    add(6, {{"I6_3", 98}, {"I6_1", "PARTIDO Z"}, {"I6_2", "44.555.666/0001-77"}, {"I6_4", 100.0}});
    add(4, {{"I7_0", 1}, {"I7_1", 1}, {"I7_2", "APARTAMENTO NA AV PAULISTA"}, {"I7_3", 200000.0}, {"I7_4", 200000.0},
            {"I7_5", 11}, {"ENDEIMO", "AV PAULISTA"}, {"NUMIMO", "1000"}, {"CEPIMO", "01310100"}, {"MUNICIMO", "SAO PAULO"},
            {"UFIMO", "SP"}, {"REG_IPTU", "123.456.7890-1"}});
    add(5, {{"I8_0", 1}, {"I8_1", 1}, {"I8_2", "EMPRESTIMO BANCO ALFA"}, {"I8_3", 10000.0}, {"I8_4", 5000.0},
            {"I8_5", 11}, {"I8_7", 5000.0}});
    // A month of stock trades: 5,000.00 of gain in March, 750.00 of tax paid.
    add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", 1}, {"DAY_TRADE", "1"}, {"REC_MES03", 5000.0}});
    add(7, {{"TIPO_BEM", 4}, {"RVAR_NRO", 28}, {"DAY_TRADE", "1"}, {"REC_MES03", 750.0}});
}

class DocumentTest : public ExportTest {
protected:
    std::function<void(int, Fields)> adder() {
        return [this](int n, Fields f) { add(n, f); };
    }
};

TEST_F(DocumentTest, EmptyDeclarationMatchesItsGolden) {
    d.reg.NOMECONTR = "CONTRIBUINTE SEM DADOS";
    const std::string doc = generate();
    EXPECT_EQ(doc, golden("empty_declaration.xml"));
    expect_sound_document(doc, root / "check.xml");
}

TEST_F(DocumentTest, FullDeclarationMatchesItsGolden) {
    fill_full(d, adder());
    const std::string doc = generate();
    EXPECT_EQ(doc, golden("full_declaration.xml"));
    expect_sound_document(doc, root / "check.xml");
    // The cumulative income of the dependants has tax due on the exclusive option: one reminder.
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message).size(), 1u);
    EXPECT_TRUE(op.saw("o valor do imposto devido no RRA"));
}

// The totals of the lists that the document states beside the summary are the computation's:
// the legal-entity collections of each owner (income, 13th salary, withheld tax, social
// security, the exempt pensions' columns, the suspended income and its deposits) and the
// payments' totals; and they agree with the summary's totals of the same rows.
TEST_F(DocumentTest, EveryListTotalIsTheComputations) {
    fill_full(d, adder());
    const std::string doc = generate();
    const auto money = [](double v) { return number_text(v, kMoney); };
    const auto head = [](const std::string& e) { return e.substr(0, e.find('>')); };
    const tax::LegalEntityIncome legal = tax::legal_entity_income(d);
    EXPECT_EQ(attribute(head(element(doc, "rendPJ")), "totalRendRecebPessoaJuridica"), money(legal.total));
    EXPECT_EQ(to_cents(legal.total), to_cents(d.sum.I13_01 + d.sum.I13_02));
    for (const bool titular : {true, false}) {
        SCOPED_TRACE(titular ? "titular" : "dependants");
        const tax::LegalEntityTotals& t = legal.of(titular);
        const std::string c = head(element(doc, titular ? "colecaoRendPJTitular" : "colecaoRendPJDependente"));
        EXPECT_EQ(attribute(c, "totaisRendRecebidoPJ"), money(t.income));
        EXPECT_EQ(attribute(c, "totaisDecimoTerceiro"), money(t.thirteenth));
        EXPECT_EQ(attribute(c, "totaisIRRFDecimoTerceiro"), money(t.irrf13));
        EXPECT_EQ(attribute(c, "totaisImpostoRetidoFonte"), money(t.withheld));
        EXPECT_EQ(attribute(c, "totaisContribuicaoPrevOficial"), money(t.social));
        EXPECT_EQ(to_cents(t.income), to_cents(titular ? d.sum.I13_01 : d.sum.I13_02));
        EXPECT_EQ(to_cents(t.thirteenth), to_cents(titular ? d.sum.I4_01 : d.sum.I4_06));
        const std::string s =
            head(element(doc, titular ? "colecaoRendPJComExigibilidadeTitular" : "colecaoRendPJComExigibilidadeDependente"));
        EXPECT_EQ(attribute(s, "totaisRendPJExigSuspensa"), money(t.suspended));
        EXPECT_EQ(attribute(s, "totaisDepositoJudicial"), money(t.deposit));
        EXPECT_GT(to_cents(t.income), 0);
        EXPECT_GT(to_cents(t.suspended), 0);
    }
    const std::string pension = head(element(doc, "pensaoQuadroAuxiliar"));
    EXPECT_EQ(attribute(pension, "total13Salario"), money(legal.pension_thirteenth));
    EXPECT_EQ(attribute(pension, "totalIRRFTitular"), money(legal.titular.pension_withheld));
    EXPECT_EQ(attribute(pension, "totalIRRF13SalarioTitular"), money(legal.titular.pension_irrf13));
    EXPECT_EQ(attribute(pension, "totalPrevidenciaOficialTitular"), money(legal.titular.pension_social));
    const std::string other = head(element(doc, "outrasInformacoes"));
    EXPECT_EQ(attribute(other, "rendTributaveisExigibilidadeSuspensa"),
              money(legal.titular.suspended + legal.dependants.suspended));
    EXPECT_EQ(attribute(other, "depositosJudiciais"), money(legal.titular.deposit + legal.dependants.deposit));

    const tax::PaymentTotals paid = tax::payment_totals(d, false);
    const std::string payments = head(element(doc, "pagamentos"));
    EXPECT_EQ(attribute(payments, "totalDeducoesInstrucao"), money(paid.education));
    EXPECT_EQ(attribute(payments, "totalDespesasMedicas"), money(paid.medical));
    EXPECT_EQ(attribute(payments, "totalPensao"), money(paid.alimony));
    EXPECT_EQ(attribute(head(element(doc, "doacoesEleitorais")), "totalDoacoes"), money(paid.electoral));
    // The summary's deductions carry the payments' totals; here every payment names its payee,
    // so they are the summary's own deductions too.
    const std::string deductions = head(element(doc, "rendimentosTributaveisDeducoes"));
    EXPECT_EQ(attribute(deductions, "despesasMedicas"), money(paid.medical));
    EXPECT_EQ(attribute(deductions, "pensaoAlimenticia"), money(paid.alimony));
    EXPECT_EQ(to_cents(paid.medical), to_cents(d.sum.I13_14));
    EXPECT_EQ(to_cents(paid.alimony), to_cents(d.sum.I13_15));
    EXPECT_GT(to_cents(paid.medical), 0);

    // The taxpayer's monthly accounts of the income from individuals and from abroad.
    int dependants = 0;
    model::for_each_record(d, 3, [&](store::Table& t) { dependants += t.get("CODIDEPEN").number() < 97; });
    const tax::IndividualMonths months = tax::individual_months(d, 'S', "", dependants);
    const std::string titular = element(doc, "rendPFTitular");
    const std::string year = head(titular);
    const std::vector<std::pair<const char*, double>> totals = {
        {"totalPessoaFisica", months.by_kind[13][1]}, {"totalAlugueis", months.by_kind[13][2]},
        {"totalOutros", months.by_kind[13][3]},       {"totalExterior", months.book[13][3]},
        {"totalLivroCaixa", months.book[13][4]},      {"totalDependentes", months.book[13][5]},
        {"totalPrevidencia", months.book[13][6]},     {"totalPensao", months.book[13][7]},
        {"totalDarfPago", months.book[13][8]}};
    for (const auto& [name, value] : totals) EXPECT_EQ(attribute(year, name), money(value)) << name;
    EXPECT_GT(to_cents(months.by_kind[13][1]), 0);
    for (int m = 1; m <= 12; ++m) {
        const std::string month = head(element(titular, month_name(m)));
        EXPECT_EQ(attribute(month, "alugueis"), money(months.by_kind[std::size_t(m)][2])) << m;
        EXPECT_EQ(attribute(month, "exterior"), money(months.book[std::size_t(m)][3])) << m;
        EXPECT_EQ(attribute(month, "carneLeao"), money(months.book[std::size_t(m)][9])) << m;
    }
}

TEST_F(DocumentTest, NamesAreFoldedAndCodesEscaped) {
    d.reg.NOMECONTR = "A&B \"C\" <D>";
    d.reg.TITULO = "12&34";
    d.reg.EMAIL = "jos\x82@x.com";  // a byte outside ASCII in a text written as stored
    d.sum.NOVREG = true;
    const std::string doc = generate();
    EXPECT_NE(doc.find(" nome=\"AeB  C  -D-\" numReciboDecRetif"), std::string::npos);
    EXPECT_NE(doc.find(" tituloEleitor=\"12&amp;34\""), std::string::npos);
    EXPECT_NE(doc.find(" email=\"jos @x.com\""), std::string::npos);
    expect_sound_document(doc, root / "check.xml");
}

// An attribute of the document as an XML reader gives it back (entities decoded).
std::string read_back(const std::string& doc, const fs::path& scratch, const std::string& element,
                      const std::string& attribute) {
    write_file(scratch, doc);
    const std::string command = "xmllint --xpath 'string(//*[local-name()=\"" + element + "\"]/@" + attribute +
                                ")' " + scratch.string() + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "<xmllint did not start>";
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint ends what it prints with a line end
    return out;
}

TEST_F(DocumentTest, MasksWithXmlCharactersReadBackAsTyped) {
    // Values that are not all digits are masked as typed: an XML reader must get them back
    // exactly, so each character is escaped once.
    struct Case {
        const char* element;
        const char* attribute;
        std::function<void()> set;
        std::string expected;
    };
    const Case cases[] = {
        {"contribuinte", "cep", [&] { d.reg.CEP = "12&34\"5"; }, "12&34-\"5 "},
        {"contribuinte", "cep", [&] { d.reg.CEP = "<1>&2"; }, "<1>&2-   "},
        {"copiaIdentificador", "cpf", [&] { d.reg.CPF = "1&2<3>"; }, "1&2.<3>.   -  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.set();
        const std::string doc = generate();
        EXPECT_EQ(read_back(doc, root / "check.xml", c.element, c.attribute), c.expected);
        expect_sound_document(doc, root / "check.xml");
    }
}

TEST_F(DocumentTest, PeopleByTheirCodes) {
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}, {"SAIUJUNT", "S"}});
    add(3, {{"NOMEDEPEN", "SEM NOME ABAIXO"}, {"CODIDEPEN", 97}, {"CPFDEPEN", "33344455560"}});
    add(3, {{"NOMEDEPEN", ""}, {"CODIDEPEN", 11}});
    add(3, {{"NOMEDEPEN", "HERDEIRO"}, {"CODIDEPEN", 100}, {"CPFHERDE", "52.998.224/7250-00"}});
    const std::string doc = generate();
    EXPECT_EQ(element(doc, "dependentes"),
              "<dependentes tipoItens=\"serpro.ppgd.irpf.dependentes.Dependente\"><item codigo=\"21\" "
              "cpfDependente=\"222.333.444-05\" dataNascimento=\"  /  /    \" indSaidaPaisMesmaData=\"1\" "
              "nome=\"FILHO\"/></dependentes>");
    // Code 97 is an alimony recipient not resident in Brazil.
    EXPECT_EQ(element(doc, "alimentandos"),
              "<alimentandos confirmacao=\"S\" tipoItens=\"serpro.ppgd.irpf.alimentandos.Alimentando\"><item "
              "cpf=\"333.444.555-60\" dtNascimento=\"  /  /    \" nome=\"SEM NOME ABAIXO\" residente=\"0\"/>"
              "</alimentandos>");
    EXPECT_NE(doc.find("<herdeiros tipoItens=\"serpro.ppgd.irpf.herdeiros.Herdeiro\"><item "
                       "niHerdeiro=\"52.998.224/7250-00\" nome=\"HERDEIRO\"/> </herdeiros>"),
              std::string::npos);
    // The year's count of dependants is left to the filing program.
    EXPECT_NE(doc.find("totalNumDependentes=\"\""), std::string::npos);
}

TEST_F(DocumentTest, AreaCodeOutOfRangeIsClearedInTheRegister) {
    register_client({{"DDDTEL", "5"}});
    d.reg.DDDTEL = "5";
    d.sum.NOVREG = true;
    std::string doc = generate();
    EXPECT_NE(doc.find(" ddd=\"\" dddCelular=\"\" ddi"), std::string::npos);
    EXPECT_TRUE(op.saw(cp("Confira o número do DDD")));
    EXPECT_EQ(trim(register_field("DDDTEL").text()), "");
    EXPECT_EQ(trim(d.reg.DDDTEL), "");

    // Zero is written as stored; a valid one with two digits.
    for (const auto& [stored, written] : {std::pair<std::string, std::string>{"0", "0"}, {"011", "11"}}) {
        d.reg.DDDTEL = stored;
        doc = generate();
        EXPECT_NE(doc.find(" ddd=\"" + written + "\" dddCelular=\"" + written + "\""), std::string::npos) << stored;
    }
}

TEST_F(DocumentTest, AddressAbroad) {
    auto& r = d.reg;
    r.EXTERIOR = "S";
    r.EBRASIL = "N";
    r.BAIRRO = "Centro historico extenso";
    r.CEP = "1100-042";
    r.MUNICIPIO = "Lisboa";
    r.CODEMB = "123";
    r.CODPAIS = "607";
    r.DDDTEL = "351";
    r.TELEFO = "213456789";
    r.ENDERECO = "Rua Augusta";
    r.NUMERO = "10";
    r.COMPLEM = "2 Esq";
    r.PROCBRASIL = "52998224725";
    r.UF = "SP";
    const std::string doc = generate();
    EXPECT_EQ(element(doc, "contribuinte"),
              "<contribuinte bairro=\"\" bairroExt=\"Centro historico ex\" celular=\"\" cep=\"\" cepExt=\"1100-042\" "
              "cidade=\"Lisboa\" codigoExterior=\"123\" complemento=\"\" complementoExt=\"2 Esq\" conjuge=\"0\" "
              "cpfConjuge=\"   .   .   -  \" cpfProcurador=\"529.982.247-25\" dataNascimento=\"  /  /    \" ddd=\"\" "
              "ddi=\"351\" deficiente=\"N\" email=\"\" exterior=\"1\" logradouro=\"\" logradouroExt=\"Rua Augusta\" "
              "municipio=\"\" naturezaOcupacao=\"\" nomePais=\"607\" numero=\"\" numeroExt=\"10\" ocupacaoPrincipal=\"\" "
              "pais=\"607\" registroProfissional=\"\" telefone=\"\" telefoneExt=\"213456789\" tipoLogradouro=\"\" "
              "tituloEleitor=\"\" uf=\"\"/>");
}

TEST_F(DocumentTest, ResultOfTheDeclaration) {
    // The declaration's result as the computation gives it from one salary and its withholding.
    struct Case {
        double salary, withheld;
        const char* result;
    };
    for (const Case& c : {Case{0, 0, "SSI"}, Case{60000, 0, "IAP"}, Case{10000, 100, "IAR"}}) {
        d.list(2).zap();
        if (c.salary > 0) add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "EMPRESA"}, {"I1_4", c.salary}, {"I1_5", c.withheld}});
        if (std::string(c.result) == "IAP") op.answer("2");  // no automatic debit
        const std::string doc = generate();
        const std::string wanted = std::string("resultadoDeclaracao=\"") + c.result + "\"";
        // In the summary twice and in the closing copy.
        std::size_t count = 0;
        for (std::size_t at = doc.find(wanted); at != std::string::npos; at = doc.find(wanted, at + 1)) ++count;
        EXPECT_EQ(count, 3u) << c.result;
    }
}

TEST_F(DocumentTest, LegalEntityItemsWithoutPayerOrValuesAreLeftOut) {
    add(2, {{"I1_1", "J"}, {"I1_4", 100.0}});                                     // no name, no CNPJ
    add(2, {{"I1_1", "J"}, {"I1_2", "ZERADA"}});                                  // all values zero
    add(2, {{"I1_1", "J"}, {"I1_2", "SO DECIMO"}, {"I1_7", 50.0}});               // only the 13th salary
    add(2, {{"I1_1", "J"}, {"I1_2", "PENSAO"}, {"I1_4", 10.0}, {"I1_18", 1.0}});  // exempt pension
    const std::string doc = generate();
    const std::string titular = element(doc, "colecaoRendPJTitular");
    EXPECT_EQ(titular.find("ZERADA"), std::string::npos);
    EXPECT_EQ(titular.find("PENSAO"), std::string::npos);
    EXPECT_NE(titular.find("nomeFontePagadora=\"SO DECIMO\""), std::string::npos);
    std::size_t items = 0;
    for (std::size_t at = titular.find("<item"); at != std::string::npos; at = titular.find("<item", at + 1)) ++items;
    EXPECT_EQ(items, 1u);
    // The totals count every item of the kind.
    EXPECT_NE(titular.find("totaisRendRecebidoPJ=\"110,00\""), std::string::npos);
}

TEST_F(DocumentTest, AlimonyPaidGoesToTheTitularsMonths) {
    add(6, {{"I6_1", "PENSIONISTA"}, {"I6_3", 30}, {"I6_4", 700.0}, {"I6_402", 300.0}, {"I6_404", 400.0}});
    add(6, {{"I6_1", "ESCOLA"}, {"I6_3", 1}, {"I6_4", 900.0}, {"I6_402", 900.0}});
    const std::string doc = generate();
    EXPECT_NE(doc.find("totalPensao=\"700,00\""), std::string::npos);
    EXPECT_NE(doc.find("<fevereiro alugueis=\"0,00\" carneLeao=\"0,00\" darfPago=\"0,00\" dependentes=\"0,00\" "
                       "exterior=\"0,00\" impostoPagoCompensarExterior=\"0,00\" livroCaixa=\"0,00\" mes=\"1\" "
                       "numDependentes=\"0\" outros=\"0,00\" pensao=\"300,00\""),
              std::string::npos);
}

TEST_F(DocumentTest, MonthlyBookTotalsAndAccountsWithoutLines) {
    // Mode 2: only the book's monthly totals. Two dependants: a deduction of 379,18 a month.
    d.sum.CAL_AUTO = 2;
    d.sum.TIPO_PF = "A";
    add(3, {{"NOMEDEPEN", "UM"}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}});
    add(3, {{"NOMEDEPEN", "DOIS"}, {"CODIDEPEN", 22}, {"CPFDEPEN", "33344455560"}});
    // January: deductions equal to the dependants' share; February above it; March below.
    add(12, {{"I2_101", 3000.0}, {"I2_401", 379.18}, {"I2_102", 3000.0}, {"I2_402", 500.0}, {"I2_403", 100.0},
             {"I2_201", 50.0}, {"I2_301", 20.0}});
    const std::string doc = generate();
    const std::string titular = element(doc, "rendPFTitular");
    // The year's dependants' deduction is that of the months (12 x 379,18), counted once.
    EXPECT_NE(titular.find("totalDependentes=\"4.550,16\""), std::string::npos) << titular.substr(0, 400);
    EXPECT_NE(titular.find("totalAlugueis=\"6.000,00\""), std::string::npos);  // the default kind: rent
    EXPECT_NE(titular.find("totalExterior=\"50,00\""), std::string::npos);
    EXPECT_NE(titular.find("totalLivroCaixa=\"20,00\""), std::string::npos);
    EXPECT_NE(titular.find("totalPrevidencia=\"220,82\""), std::string::npos);  // 500 - 379,18 + 100
    // The months whose income covers the deduction count both dependants; the others none.
    const std::string january = element(titular, "janeiro");
    EXPECT_NE(january.find("dependentes=\"379,18\""), std::string::npos) << january;
    EXPECT_NE(january.find("numDependentes=\"2\""), std::string::npos) << january;
    EXPECT_NE(element(titular, "marco").find("numDependentes=\"0\""), std::string::npos);
    // No work income from individuals: no monthly accounts.
    EXPECT_EQ(titular.find("<contasAno>"), std::string::npos);

    d.sum.TIPO_PF = "T";
    const std::string work = element(generate(), "contasAno");
    EXPECT_NE(work.find("<janeiro nomeMes=\"1\" tipoItens=\"serpro.ppgd.irpf.rendpf.Conta\" "
                        "totalRendTrabNaoAssPF=\"3.000,00\"><item cpfBeneficiarioServico=\"   .   .   -  \" "
                        "cpfContribuinte=\"111.444.777-35\" cpfTitularPagamento=\"   .   .   -  \" dataMesAno=\"012020\" "
                        "indBeneficiarioNaoPossuiCPF=\"0\" indTitularEhBeneficiario=\"1\" nomeMes=\"Janeiro\" "
                        "valor=\"3.000,00\"/></janeiro>"),
              std::string::npos)
        << work.substr(0, 600);
}

TEST_F(DocumentTest, CashBookModeTakesDatedEntries) {
    d.sum.CAL_AUTO = 3;
    add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_41", "T"}, {"I1_3", "52998224725"}, {"I1_40", "22233344405"},
            {"I1_4", 250.0}, {"DT_LC", Date::from_dmy(15, 7, 2020)}});
    add(2, {{"I1_1", "F"}, {"I1_11", "S"}, {"I1_41", "T"}, {"I1_4", 90.0}});  // no date: not counted
    const std::string doc = generate();
    EXPECT_NE(doc.find("totalPessoaFisica=\"250,00\""), std::string::npos);
    EXPECT_NE(doc.find("<julho nomeMes=\"7\" tipoItens=\"serpro.ppgd.irpf.rendpf.Conta\" totalRendTrabNaoAssPF=\"250,00\">"
                       "<item cpfBeneficiarioServico=\"222.333.444-05\" cpfContribuinte=\"111.444.777-35\" "
                       "cpfTitularPagamento=\"529.982.247-25\" dataMesAno=\"072020\" indBeneficiarioNaoPossuiCPF=\"0\" "
                       "indTitularEhBeneficiario=\"0\" nomeMes=\"Julho\" valor=\"250,00\"/></julho>"),
              std::string::npos);
}

TEST_F(DocumentTest, CumulativeIncomeReminderOncePerCollection) {
    for (int i = 0; i < 2; ++i)
        add(2, {{"I1_1", "A"}, {"I1_11", "S"}, {"TIPOCR", "N"}, {"I1_2", "FONTE"}, {"I1_4", 100.0}, {"I1_25", 100.0},
                {"I1_20", 10.0}});
    op.answer("2");  // the tax due on it: no automatic debit
    generate();
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Message).size(), 1u);
}

TEST_F(DocumentTest, ValueBeyondItsFormatStopsTheExportAndKeepsTheEarlierFile) {
    add(2, {{"I1_1", "J"}, {"I1_2", "GRANDE"}, {"I1_4", 999999999.99}});
    add(2, {{"I1_1", "J"}, {"I1_2", "OUTRA"}, {"I1_4", 1.0}});
    write_file(work_file(settings), "anterior");
    EXPECT_FALSE(export_document());
    EXPECT_TRUE(op.saw(cp("totalRendRecebPessoaJuridica não cabe no formato do programa da Receita")));
    EXPECT_EQ(work_document(), "anterior");
    EXPECT_FALSE(fs::exists(work_file(settings) + ".TMP"));
}


// ---- The document against the computation and against the filing program's own file.

// The salary of a declaration of the comparison cases (the other rows are each case's).
void salary(const std::function<void(int, Fields)>& add, double amount, double withheld) {
    add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "EMPRESA"}, {"I1_3", "12.345.678/0001-95"}, {"I1_4", amount},
            {"I1_5", withheld}});
}

struct ComparisonCase {
    const char* name;
    const char* model;  // the declaration's model
    void (*fill)(Declaration&, const std::function<void(int, Fields)>&);
};

void fill_empty(Declaration&, const std::function<void(int, Fields)>&) {}
// Income from abroad with more tax paid there than either model's limit.
void fill_foreign(Declaration& d, const std::function<void(int, Fields)>& add) {
    d.sum.CAL_AUTO = 1;
    d.sum.IR_EXTER = 9000;
    salary(add, 80000, 6000);
    add(2, {{"I1_1", "E"}, {"I1_11", "S"}, {"I1_2", "EMPRESA EXTERIOR"}, {"I1_401", 30000.0}, {"I1_4", 30000.0}});
}
// Deductions and incentives the complete model limits; a refund in one model.
void fill_deductions(Declaration&, const std::function<void(int, Fields)>& add) {
    salary(add, 120000, 26000);
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}, {"NRODEPEN", 1}});
    add(6, {{"I6_3", 10}, {"I6_1", "HOSPITAL"}, {"I6_2", "98.765.432/0001-98"}, {"I6_4", 15000.0}});
    add(6, {{"I6_3", 1}, {"I6_1", "ESCOLA"}, {"I6_2", "12.345.678/0001-95"}, {"I6_4", 6000.0}, {"I6_6", 1}});
    add(6, {{"I6_3", 40}, {"I6_1", "FUNDO CULTURA"}, {"I6_2", "22.333.444/0001-55"}, {"I6_4", 3000.0}});
    add(6, {{"I6_3", 39}, {"I6_1", "FIA Campinas - SP"}, {"I6_2", "12.345.678/0001-95"}, {"I6_4", 500.0}});
}
// A final estate declaration: the months to the partition, always the complete model.
void fill_final_estate(Declaration& d, const std::function<void(int, Fields)>& add) {
    d.sum.DecFinal = "S";
    d.sum.Indsobre = "N";
    d.sum.DecJudi = "S";
    d.sum.CpfInvent = "11122233396";
    d.sum.DataParti = Date::from_dmy(15, 6, 2020);
    salary(add, 40000, 1000);
}
void fill_full_case(Declaration& d, const std::function<void(int, Fields)>& add) { fill_full(d, add); }

class ComparisonTest : public DocumentTest, public ::testing::WithParamInterface<ComparisonCase> {};

// Every declaration of the cases, in either model: the document's effective rate is the one the
// summary shows, and its comparison holds each model's income, base and balance as the summary
// computes them in that model (a final estate declaration has only the complete one).
TEST_P(ComparisonTest, RateAndComparisonAreTheSummarys) {
    const ComparisonCase& c = GetParam();
    c.fill(d, adder());
    d.reg.USAPADRAO = c.model;
    op.answer("2");  // no automatic debit
    const std::string doc = generate();
    const std::string calculation = element(doc, "calculoImposto");
    const std::string comparison = element(doc, "comparativo");
    const bool declared_simplified = tax::simplified(d);
    for (const bool simple : {declared_simplified, !declared_simplified}) {
        // What the summary computes on entry, in that model.
        d.reg.USAPADRAO = simple ? "S" : "N";
        for (const int kind : {1, 2, 7}) tax::CALC(d, kind, kind == 7 ? 1 : 0);
        if (tax::simplified(d) != simple) continue;
        const std::string model = simple ? "Simplificada" : "Completa";
        SCOPED_TRACE(model);
        if (simple == declared_simplified) {
            EXPECT_EQ(attribute(calculation, "aliquotaEfetiva"),
                      number_text(tax::balance_label(d, simple).rate, kMoney));
        }
        EXPECT_EQ(attribute(comparison, "totalRendTrib" + model), number_text(d.sum.I13_08, kMoney));
        EXPECT_EQ(attribute(comparison, "baseCalc" + model), number_text(d.sum.I13_20, kMoney));
        EXPECT_EQ(attribute(comparison, "saldoPagar" + model), number_text(d.sum.I13_36, kMoney));
        EXPECT_EQ(attribute(comparison, "impRestituir" + model), number_text(d.sum.I13_38, kMoney));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Declarations, ComparisonTest,
    ::testing::Values(ComparisonCase{"EmptySimplified", "S", fill_empty}, ComparisonCase{"FullComplete", "N", fill_full_case},
                      ComparisonCase{"FullSimplified", "S", fill_full_case},
                      ComparisonCase{"ForeignComplete", "N", fill_foreign},
                      ComparisonCase{"ForeignSimplified", "S", fill_foreign},
                      ComparisonCase{"DeductionsComplete", "N", fill_deductions},
                      ComparisonCase{"DeductionsSimplified", "S", fill_deductions},
                      ComparisonCase{"FinalEstate", "N", fill_final_estate}),
    [](const ::testing::TestParamInfo<ComparisonCase>& info) { return std::string(info.param.name); });

// Every start tag of a document by its path below the root ("resumo/calculoImposto"): its
// attributes (name, value) in the order written.
using Attributes = std::vector<std::pair<std::string, std::string>>;
std::map<std::string, std::vector<Attributes>> start_tags(const std::string& doc) {
    std::map<std::string, std::vector<Attributes>> tags;
    std::vector<std::string> path;
    for (std::size_t at = doc.find('<'); at != std::string::npos; at = doc.find('<', at + 1)) {
        if (doc[at + 1] == '?') continue;
        if (doc[at + 1] == '/') {
            if (!path.empty()) path.pop_back();
            continue;
        }
        std::size_t i = at + 1;
        while (i < doc.size() && doc[i] != ' ' && doc[i] != '>' && doc[i] != '/') ++i;
        const std::string name = doc.substr(at + 1, i - at - 1);
        Attributes attributes;
        for (;;) {
            while (i < doc.size() && doc[i] == ' ') ++i;
            if (i >= doc.size() || doc[i] == '>' || doc[i] == '/') break;
            const std::size_t eq = doc.find("=\"", i);
            const std::size_t end = doc.find('"', eq + 2);
            attributes.emplace_back(doc.substr(i, eq - i), doc.substr(eq + 2, end - eq - 2));
            i = end + 1;
        }
        std::string key;
        for (std::size_t n = 1; n < path.size(); ++n) key += path[n] + "/";
        if (!path.empty()) tags[key + name].push_back(attributes);  // the root itself is not listed
        if (doc[i] != '/') path.push_back(name);
    }
    return tags;
}

std::vector<std::string> names_of(const Attributes& attributes) {
    std::vector<std::string> names;
    for (const auto& a : attributes) names.push_back(a.first);
    return names;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The attribute names and item classes of elements of a declaration file that the filing
// program saved itself (its 2020 version, in its data folder: the sample declaration
// 22222222303-0000000000.xml published in the public repository RafaelEstevamReis/IRPF, under
// Docs/Gerada/2020), copied as they stand there.
const std::map<std::string, std::string> kDataFileNames = {
    {"contribuinte",
     "bairro bairroExt celular cep cepExt cidade codigoExterior complemento complementoExt conjuge cpfConjuge "
     "cpfProcurador dataNascimento ddd dddCelular ddi deficiente email exterior logradouro logradouroExt municipio "
     "naturezaOcupacao nomePais numero numeroExt ocupacaoPrincipal pais registroProfissional telefone telefoneExt "
     "tipoLogradouro tituloEleitor uf"},
    {"dependentes", "tipoItens"},
    {"dependentes/item", "codigo cpfDependente dataNascimento indSaidaPaisMesmaData nome"},
    {"alimentandos", "tipoItens"},
    {"alimentandos/item", "cpf dtNascimento nome residente"},
    {"impostoPago",
     "carneLeaoDependentes carneLeaoTitular impostoComplementar impostoDevidoComRendExterior "
     "impostoDevidoSemRendExterior impostoPagoExterior impostoRetidoFonte impostoRetidoFonteDependentes "
     "impostoRetidoFonteTitular limiteImpPagoExterior"},
    {"herdeiros", "tipoItens"},
    {"pagamentos",
     "tipoItens totalContribEmpregadoDomestico totalContribuicaoFAPI totalContribuicaoFunpresp "
     "totalDeducoesInstrucao totalDespesasMedicas totalPensao totalPensaoCartoral ultimoIndiceGerado"},
    {"pagamentos/item",
     "codigo contribuicaoEntePatrocinador cpfAlimentando cpfDependente dependenteOuAlimentando indice "
     "niBeneficiario nitEmpregadoDomestico nomeBeneficiario parcelaNaoDedutivel tipo valorPago"},
    {"doacoes", "tipoItens totalDeducaoIncentivo ultimoIndiceGerado"},
    {"bens", "tipoItens totalExercicioAnterior totalExercicioAtual totalItens ultimoIndiceGerado"},
    {"bens/item",
     "agencia areaTotal bairro banco cep cidade codigo complemento conta cpfBeneficiario dataAquisicao "
     "discriminacao dvConta indice logradouro matricula municipio niEmpresa nomeCartorio nomeMunicipio nomePais "
     "numero operacao pais registrado registroBem tipo uf unidade valorExercicioAnterior valorExercicioAtual"},
    {"bens/item/participacoesInventario", "tipoItens totalPercentual"},
    {"dividas", "tipoItens totalExercicioAnterior totalExercicioAtual totalPgtoAnual ultimoIndiceGerado"},
    {"dividas/item", "codigo discriminacao indice valorExercicioAnterior valorExercicioAtual valorPgtoAnual"},
    {"espolio",
     "anoObito comarca conjugeMeeiro cpfInventariante dtDecisaoJud dtTransito endInventariante idVaraCivil "
     "inventarioConjunto morteAmbosConjuges nomeConjugeCompanheiro nomeInventariante numProcessoJudicial "
     "tipoJudicial uf"},
    {"espolio/escrituracaoPublica", "cnpjCartorio dataLavratura folhas livro municipio nome uf"},
    {"resumo/outrasInformacoes",
     "bensDireitosExercicioAnterior bensDireitosExercicioAtual depositosJudiciais "
     "dividasOnusReaisExercicioAnterior dividasOnusReaisExercicioAtual impostoDevidoGCAP impostoDevidoGCME "
     "impostoDevidoRendaVariavel impostoDiferidoGCAP impostoPagoGCAP impostoPagoME impostoPagoSobreRendaVariavel "
     "informacoesConjuge rendIsentosNaoTributaveis rendIsentosTributacaoExclusiva "
     "rendTributaveisExigibilidadeSuspensa totalDoacoesCampanhasEleitorais totalImpostoRetidoNaFonte"},
    {"resumo/calculoImposto",
     "agencia aliquotaEfetiva banco baseCalculo carneLeaoDependentes carneLeaoTitular contaCredito "
     "deducaoIncentivo descontoSimplificado dvAgencia dvContaCredito imposto impostoComplementar impostoDevido "
     "impostoDevidoI impostoDevidoII impostoDevidoRRA impostoEspecie impostoPagoExterior impostoRestituir "
     "impostoRetidoFonteDependentes impostoRetidoFonteLei11033 impostoRetidoFonteTitular impostoRetidoRRA "
     "operacao rendAcmDependentes rendAcmTitular rendPFEXTRecebidoDependentes rendPFEXTRecebidoTitular "
     "rendPJRecebidoDependentes rendPJRecebidoTitular resultadoTributavelAR saldoImpostoPagar "
     "totalContribEmpregadoDomestico totalImpostoPago totalResultadosTributaveis"},
    {"resumo/calculoImposto/parcelamento", "debitoAutomatico indicadorPrimeiraQuota numQuotas valorQuota"},
    {"resumo/calculoImposto/identificadorDec",
     "cpf dataUltimoAcesso declaracaoRetificadora enderecoDiferente exercicio inNovaDeclaracao inUtilizouAPP "
     "inUtilizouAssistidaFontePagadora inUtilizouAssistidaPlanoSaude inUtilizouOnLine inUtilizouPGD "
     "inUtilizouRascunho inUtilizouSalvarRecuperarOnLine nome numReciboDecRetif numReciboTransmitido "
     "numeroReciboDecAnterior prepreenchida resultadoDeclaracao tipoDeclaracao tipoDeclaracaoAES tpIniciada "
     "transmitida versaoBeta"},
    {"resumo/rendimentosTributaveisDeducoes",
     "dependentes despesasInstrucao despesasMedicas livroCaixa pensaoAlimenticia pensaoAlimenticiaRRA "
     "pensaoCartoral previdenciaFAPI previdenciaOficial previdenciaOficialRRA rendRecebidoAcmDependentes "
     "rendRecebidoAcmTitular rendRecebidoPFEXTDependentes rendRecebidoPFEXTTitular rendRecebidoPJDependentes "
     "rendRecebidoPJTitular rendTributavelAR totalDeducoes totalRendimentos"},
    {"resumo/identificadorDeclaracao",
     "cpf dataUltimoAcesso declaracaoRetificadora enderecoDiferente exercicio inNovaDeclaracao inUtilizouAPP "
     "inUtilizouAssistidaFontePagadora inUtilizouAssistidaPlanoSaude inUtilizouOnLine inUtilizouPGD "
     "inUtilizouRascunho inUtilizouSalvarRecuperarOnLine nome numReciboDecRetif numReciboTransmitido "
     "numeroReciboDecAnterior prepreenchida resultadoDeclaracao tipoDeclaracao tipoDeclaracaoAES tpIniciada "
     "transmitida versaoBeta"},
    {"colecaoEstatutoCriancaAdolescente", "tipoItens totalDeducaoIncentivoBruto totalDeducaoIncentivoLiquido"},
    {"colecaoEstatutoIdoso", "tipoItens totalDeducaoIncentivoBruto totalDeducaoIncentivoLiquido"},
    {"comparativo",
     "baseCalcCompleta baseCalcSimplificada impRestituirCompleta impRestituirSimplificada saldoPagarCompleta "
     "saldoPagarSimplificada totalRendTribCompleta totalRendTribSimplificada"},
    {"doacoesEleitorais", "tipoItens totalDoacoes"},
    {"saida", "cpfProcurador dtCondicaoNaoResidente dtCondicaoResidente endProcurador nomeProcurador"},
};
const std::map<std::string, std::string> kDataFileItemClasses = {
    {"dependentes", "serpro.ppgd.irpf.dependentes.Dependente"},
    {"alimentandos", "serpro.ppgd.irpf.alimentandos.Alimentando"},
    {"herdeiros", "serpro.ppgd.irpf.herdeiros.Herdeiro"},
    {"pagamentos", "serpro.ppgd.irpf.pagamentos.Pagamento"},
    {"doacoes", "serpro.ppgd.irpf.doacoes.Doacao"},
    {"bens", "serpro.ppgd.irpf.bens.Bem"},
    {"bens/item/participacoesInventario", "serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInventario"},
    {"dividas", "serpro.ppgd.irpf.dividas.Divida"},
    {"colecaoEstatutoCriancaAdolescente", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente"},
    {"colecaoEstatutoIdoso", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso"},
    {"doacoesEleitorais", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral"},
};
// What the 2021 program's file has beyond the 2020 one on these elements: the kind of the
// refund account (payment accounts came in 2021), the alimony recipients' confirmation and the
// estate's partition indicators.
const std::map<std::string, std::string> kAddedIn2021 = {
    {"resumo/calculoImposto", "tipoConta tipoContaCEF"},
    {"alimentandos", "confirmacao"},
    {"espolio", "indicadorPartilhaSobrepartilha indicadorSobrepartilha indicadorSobrepartilhaEncerrada"},
};
// The 2021 file keeps the estate's inventory data, which the 2020 one wrote on the estate
// element, in a partition and an overpartition element, the court's decision in an element of
// each, beside the public deed; the executor's address has no place in it.
const std::vector<std::pair<std::string, std::string>> kEstateIn2021 = {
    {"partilha",
     "conjugeMeeiro cpfInventariante inventarioConjunto morteAmbosConjuges nomeConjugeCompanheiro "
     "nomeInventariante tipoJudicial"},
    {"decisaoJudicial", "comarca dtDecisaoJud dtTransito idVaraCivil numProcessoJudicial uf"},
};
const std::vector<std::string> kEstateKept = {"anoObito"};
const std::vector<std::string> kEstateDropped = {"endInventariante"};

// The names of the data file's element as the 2021 file writes them (in name order).
std::vector<std::string> names_in_2021(const std::string& path) {
    std::vector<std::string> names = path == "espolio" ? kEstateKept : words(kDataFileNames.at(path));
    if (kAddedIn2021.count(path))
        for (const std::string& w : words(kAddedIn2021.at(path))) names.push_back(w);
    std::sort(names.begin(), names.end());
    return names;
}

// The full declaration made a final estate declaration, with its partition (judicial), its
// overpartition (by public deed) and an asset's heirs' shares.
void make_final_estate(Declaration& d, const std::function<void(int, Fields)>& add) {
    auto& s = d.sum;
    s.DecFinal = "S";
    s.AnoObito = 2020;
    s.Indsobre = s.IndPeS = s.IndSfim = "S";
    s.CpfInvent = "11122233396";
    s.DecJudi = "S";
    s.DataParti = Date::from_dmy(15, 6, 2020);
    s.CpfInvent2 = "22233344405";
    s.DecJudi2 = "N";
    s.DataLavra2 = Date::from_dmy(1, 9, 2020);
    add(4, {{"I7_0", 2}, {"I7_1", 2}, {"I7_2", "TERRENO"}, {"I7_5", 1}, {"I7_6", 5}, {"I7_4", 1000.0}});
    add(20, {{"REFEREN", 5}, {"CPFHERDE", "222.333.444-05"}, {"NOMEDEPEN", "HERDEIRO"}, {"PERCENT", 100.0}});
}

TEST_F(DocumentTest, ElementsCarryTheDataFilesAttributeNamesAndItemClasses) {
    // The estate's table is the data file's estate element, split.
    std::vector<std::string> estate = kEstateKept;
    for (const std::string& w : kEstateDropped) estate.push_back(w);
    for (const auto& [element, names] : kEstateIn2021)
        for (const std::string& w : words(names)) estate.push_back(w);
    std::sort(estate.begin(), estate.end());
    ASSERT_EQ(estate, words(kDataFileNames.at("espolio")));

    // A row in every list the data file has items of; then the same as a final estate.
    ASSERT_EQ(open_lists({20}), 0);
    fill_full(d, adder());
    for (const bool final_estate : {false, true}) {
        SCOPED_TRACE(final_estate ? "final estate" : "ordinary declaration");
        if (final_estate) make_final_estate(d, adder());
        const auto tags = start_tags(generate());
        for (const auto& [path, names] : kDataFileNames) {
            if (path == "espolio/escrituracaoPublica") continue;  // below each partition since 2021
            SCOPED_TRACE(path);
            ASSERT_TRUE(tags.count(path));
            for (const Attributes& a : tags.at(path)) EXPECT_EQ(names_of(a), names_in_2021(path));
        }
        for (const char* partition : {"espolio/partilha", "espolio/sobrepartilha"}) {
            SCOPED_TRACE(partition);
            const std::string base = partition;
            const std::vector<std::pair<std::string, std::string>> parts = {
                {base, kEstateIn2021[0].second},
                {base + "/decisaoJudicial", kEstateIn2021[1].second},
                {base + "/escrituracaoPublica", kDataFileNames.at("espolio/escrituracaoPublica")}};
            for (const auto& [path, names] : parts) {
                ASSERT_TRUE(tags.count(path)) << path;
                for (const Attributes& a : tags.at(path)) EXPECT_EQ(names_of(a), words(names)) << path;
            }
        }
        for (const auto& [path, item_class] : kDataFileItemClasses)
            for (const Attributes& a : tags.at(path))
                for (const auto& [name, value] : a) {
                    if (name == "tipoItens") {
                        EXPECT_EQ(value, item_class) << path;
                    }
                }
    }
}

}  // namespace
}  // namespace tarvo::exporter::test
