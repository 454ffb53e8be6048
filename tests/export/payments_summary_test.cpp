// The payments and what is written from them, the summary as the computation leaves it,
// the bank account and the automatic debit, the comparison and the departure: a golden of the
// payment sections written by hand, and tables of the rules' cases.
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/text.h"
#include "tests/export/export_fixture.h"

namespace tarvo::exporter::test {
namespace {

class PaymentsSummaryTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        d.reg.NOMECONTR = "CLIENTE PAGAMENTOS";
        d.reg.USAPADRAO = "N";
    }
    void payment(int code, const char* payee, const char* id, double paid, double not_deductible = 0, int person = 0) {
        add(6, {{"I6_3", code}, {"I6_1", payee}, {"I6_2", id}, {"I6_4", paid}, {"I6_5", not_deductible},
                {"I6_6", person}});
    }
    // One salary without withholding: 60,000.00 in the simplified model is a base of 48,000.00
    // and a tax of 48,000 x 22.5 % - 7,633.51 = 3,166.49 to pay.
    void salary(double amount = 60000, double withheld = 0) {
        add(2, {{"I1_1", "J"}, {"I1_11", "S"}, {"I1_2", "EMPRESA ALFA"}, {"I1_3", "12.345.678/0001-95"},
                {"I1_4", amount}, {"I1_5", withheld}});
    }
    void bank(const char* number, const char* agency, const char* account, int kind = 1) {
        d.reg.BANCO = number;
        d.reg.AGENCIA = agency;
        d.reg.CONTACO = account;
        d.reg.TIPOCONTA = kind;
    }
    static std::string calculation(const std::string& doc) {
        const std::string e = element(doc, "calculoImposto");
        return e.substr(0, e.find('>') + 1);
    }
};

TEST_F(PaymentsSummaryTest, PaymentSectionsMatchTheirGolden) {
    add(3, {{"NOMEDEPEN", cp("MARIA D'ÁVILA")}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}, {"NRODEPEN", 1}});
    add(3, {{"NOMEDEPEN", "ANA SOUZA"}, {"CODIDEPEN", 98}, {"CPFDEPEN", "52998224725"}, {"NRODEPEN", 3}});
    payment(1, "ESCOLA ABC LTDA.", "12.345.678/0001-95", 5000, 0, 1);
    payment(10, "CLINICA (SAUDE)", "98.765.432/0001-98", 1000, 200, 3);  // for the recipient abroad
    payment(95, "IMOBILIARIA X", "11.222.333/0001-81", 3000);
    payment(37, "FUNPRESP-EXE", "17.000.000/0001-00", 2000, 500);
    payment(40, "FUNDO CULTURA", "22.333.444/0001-55", 300);
    payment(89, "ONG/ABRIGO", "33.444.555/0001-66", 150);
    payment(39, "FIA Campinas - SP", "12.345.678/0001-95", 400);
    payment(98, "PARTIDO Z", "44.555.666/0001-77", 100);
    payment(10, "", "", 500);           // row 9: no payee
    payment(0, "SEM CODIGO", "", 50);   // row 10: no code
    payment(90, "AJUSTE DE CAIXA", "", 700);  // never written
    salary(120000);  // tax enough for the fund's and the incentive's whole deduction
    op.answer("2");  // no automatic debit
    const std::string doc = generate();
    expect_sound_document(doc, root / "check.xml");
    std::string sections;
    for (const char* name : {"pagamentos", "doacoes", "colecaoEstatutoCriancaAdolescente", "colecaoEstatutoIdoso",
                             "doacoesEleitorais"})
        sections += element(doc, name);
    EXPECT_EQ(sections, golden("payments_donations.xml"));
    // The rows left out are named by their row numbers, and the export goes on.
    EXPECT_TRUE(op.saw(cp("Falta nome do beneficiado nos Pagamentos Efetuados! Item  9")));
    EXPECT_TRUE(op.saw(cp("Código em branco (0) nos Pagamentos Efetuados!Item 10")));
    // The summary's deductions and other information carry the same totals.
    const std::string deductions = element(doc, "rendimentosTributaveisDeducoes");
    EXPECT_EQ(attribute(deductions, "despesasMedicas"), "800,00");
    EXPECT_EQ(attribute(element(doc, "outrasInformacoes"), "totalDoacoesCampanhasEleitorais"), "100,00");
}

TEST_F(PaymentsSummaryTest, WhoEachPaymentWasFor) {
    add(3, {{"NOMEDEPEN", "FILHO"}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}, {"NRODEPEN", 1}});
    add(3, {{"NOMEDEPEN", "EX NO BRASIL"}, {"CODIDEPEN", 99}, {"CPFDEPEN", "52998224725"}, {"NRODEPEN", 2}});
    add(3, {{"NOMEDEPEN", "EX NO EXTERIOR"}, {"CODIDEPEN", 97}, {"CPFDEPEN", "33344455560"}, {"NRODEPEN", 3}});
    struct Case {
        int code, person;
        const char *kind, *alimony_cpf, *dependant_cpf, *name;
    } cases[] = {
        {10, 1, "D", "", "222.333.444-05", "FILHO"},
        {10, 2, "A", "529.982.247-25", "", "EX NO BRASIL"},
        {30, 2, "A", "", "", "EX NO BRASIL"},  // alimony: the recipient is named, not by CPF
        {10, 3, "A", "333.444.555-60", "", "EX NO EXTERIOR"},
        {10, 0, "T", "", "", ""},
    };
    for (const Case& c : cases) payment(c.code, "PAGO A", "12.345.678/0001-95", 100, 0, c.person);
    payment(10, "SEM VALOR", "12.345.678/0001-95", 0);  // row 6
    payment(37, "FUNPRESP", "17.000.000/0001-00", 300, 300);  // the sponsor paid as much: no private pension
    const std::string section = element(generate(), "pagamentos");
    EXPECT_TRUE(op.saw(cp("ATENÇÃO! Falta valor nos Pagamentos Efetuados!Item  6")));
    EXPECT_EQ(attribute(section, "totalContribuicaoFAPI"), "0,00");
    EXPECT_EQ(attribute(section, "totalContribuicaoFunpresp"), "300,00");
    std::vector<std::string> items;
    for (std::size_t at = section.find("<item"); at != std::string::npos; at = section.find("<item", at + 1))
        items.push_back(section.substr(at, section.find("/>", at) - at));
    ASSERT_EQ(items.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(attribute(items[i], "tipo"), c.kind);
        EXPECT_EQ(attribute(items[i], "cpfAlimentando"), c.alimony_cpf);
        EXPECT_EQ(attribute(items[i], "cpfDependente"), c.dependant_cpf);
        EXPECT_EQ(attribute(items[i], "dependenteOuAlimentando"), c.name);
    }
}

TEST_F(PaymentsSummaryTest, FundsAreKnownByTheirNames) {
    struct Case {
        int code;
        const char* name;
        const char *type, *uf, *city;
    } cases[] = {
        {39, "Fundo Nacional da Crianca e do Adolescente", "N", "", ""},
        {39, "Fundo Estadual dos Direitos da Crianca - RJ", "E", "RJ", ""},
        {39, "FIA Belo Horizonte - MG", "M", "MG", "Belo Horizonte"},
        {49, "FMDPI Porto Alegre - RS", "M", "RS", "Porto Alegre"},
    };
    for (const Case& c : cases) payment(c.code, c.name, "12.345.678/0001-95", 100);
    salary(120000);  // tax enough for the funds' deduction
    op.answer("2");
    const std::string doc = generate();
    std::vector<std::string> items;
    for (const char* fund : {"colecaoEstatutoCriancaAdolescente", "colecaoEstatutoIdoso"}) {
        const std::string e = element(doc, fund);
        for (std::size_t at = e.find("<item"); at != std::string::npos; at = e.find("<item", at + 1))
            items.push_back(e.substr(at, e.find("/>", at) - at));
    }
    ASSERT_EQ(items.size(), std::size(cases));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(attribute(items[i], "tipoFundo"), cases[i].type);
        EXPECT_EQ(attribute(items[i], "uf"), cases[i].uf);
        EXPECT_EQ(attribute(items[i], "nomeMunicipio"), cases[i].city);
        EXPECT_EQ(attribute(items[i], "valor"), "100,00");
    }
    EXPECT_EQ(attribute(element(doc, "colecaoEstatutoCriancaAdolescente"), "totalDeducaoIncentivoBruto"), "300,00");
    EXPECT_EQ(attribute(element(doc, "colecaoEstatutoIdoso"), "totalDeducaoIncentivoLiquido"), "100,00");
}

TEST_F(PaymentsSummaryTest, FundDonationsCountOnlyInTheCompleteModel) {
    d.reg.USAPADRAO = "S";
    payment(39, "FIA Campinas - SP", "12.345.678/0001-95", 400);
    payment(40, "FUNDO CULTURA", "22.333.444/0001-55", 300);
    const std::string doc = generate();
    EXPECT_EQ(element(doc, "colecaoEstatutoCriancaAdolescente").find("<item"), std::string::npos);
    EXPECT_EQ(attribute(element(doc, "doacoes"), "totalDeducaoIncentivo"), "0,00");
    EXPECT_NE(element(doc, "doacoes").find("FUNDO CULTURA"), std::string::npos);  // the item still goes
}

TEST_F(PaymentsSummaryTest, TheSummaryIsTheComputedDeclaration) {
    d.reg.USAPADRAO = "S";
    salary();
    // Stale stored figures are not what is written: the export computes first.
    d.sum.I13_36 = 1;
    d.sum.I13_08 = 2;
    bank("001", "1234-5", "12345-6");
    d.reg.DEBITAUT = "S";
    const std::string doc = generate();
    const std::string c = calculation(doc);
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"rendPJRecebidoTitular", "60.000,00"}, {"totalResultadosTributaveis", "60.000,00"},
        {"descontoSimplificado", "12.000,00"},  {"baseCalculo", "48.000,00"},
        {"imposto", "3.166,49"},                {"impostoDevido", "3.166,49"},
        {"totalImpostoPago", "0,00"},           {"saldoImpostoPagar", "3.166,49"},
        {"impostoRestituir", "0,00"},           {"agencia", "1234"},
        {"banco", "001"},                       {"contaCredito", "12345"},
        {"dvContaCredito", "6"},                {"dvAgencia", ""},
        {"tipoConta", "1"},                     {"tipoContaCEF", ""},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(attribute(c, name), value) << name;
    // 3,166.49 in eight quotas of at least 50.00, each cut to the cent; debited from the first.
    const std::string instalments = element(doc, "parcelamento");
    EXPECT_EQ(attribute(instalments, "numQuotas"), "8");
    EXPECT_EQ(attribute(instalments, "valorQuota"), "395,81");
    EXPECT_EQ(attribute(instalments, "debitoAutomatico"), "autorizado");
    EXPECT_EQ(attribute(instalments, "indicadorPrimeiraQuota"), "1");
    const std::string comparison = element(doc, "comparativo");
    EXPECT_EQ(attribute(comparison, "baseCalcSimplificada"), "48.000,00");
    EXPECT_EQ(attribute(comparison, "totalRendTribSimplificada"), "60.000,00");
    EXPECT_EQ(attribute(element(doc, "rendimentosTributaveisDeducoes"), "totalRendimentos"), "60.000,00");
}

// The comparison carries each model's own base and balance, and the calculation the rate the
// summary shows beside the balance. 60,000.00 of salary: the complete model without deductions
// pays 60,000 x 27.5 % - 10,432.32 = 6,067.68; the simplified one 3,166.49 on a base of
// 48,000.00. With a dependant (2,275.08) and 8,000.00 withheld, the complete base is 57,724.92,
// its tax 5,442.03 and the refund 2,557.97; the simplified refund 8,000.00 - 3,166.49.
TEST_F(PaymentsSummaryTest, EachModelIsComparedWithItsOwnFigures) {
    struct Case {
        const char* model;
        double withheld;
        bool dependant;
        const char *rate, *complete_base, *complete_pay, *complete_refund, *simple_base, *simple_pay, *simple_refund;
    } cases[] = {
        // simplified: (3,166.49 + 0) / 60,000 = 5.277 %
        {"S", 0, false, "5,27", "60.000,00", "6.067,68", "0,00", "48.000,00", "3.166,49", "0,00"},
        // complete, refund: (8,000.00 - 2,557.97) / 60,000 = 9.070 %
        {"N", 8000, true, "9,07", "57.724,92", "0,00", "2.557,97", "48.000,00", "0,00", "4.833,51"},
        // the same declaration in the simplified model: (8,000.00 - 4,833.51) / 60,000 = 5.277 %
        {"S", 8000, true, "5,27", "57.724,92", "0,00", "2.557,97", "48.000,00", "0,00", "4.833,51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.withheld));
        d.list(2).zap();
        d.list(3).zap();
        d.reg.USAPADRAO = c.model;
        salary(60000, c.withheld);
        if (c.dependant) add(3, {{"NOMEDEPEN", "FILHO"}, {"CODIDEPEN", 21}, {"CPFDEPEN", "22233344405"}, {"NRODEPEN", 1}});
        op.answer("2");
        const std::string doc = generate();
        EXPECT_EQ(attribute(calculation(doc), "aliquotaEfetiva"), c.rate);
        const std::string comparison = element(doc, "comparativo");
        const std::vector<std::pair<const char*, const char*>> expected = {
            {"baseCalcCompleta", c.complete_base},       {"saldoPagarCompleta", c.complete_pay},
            {"impRestituirCompleta", c.complete_refund}, {"baseCalcSimplificada", c.simple_base},
            {"saldoPagarSimplificada", c.simple_pay},    {"impRestituirSimplificada", c.simple_refund},
            {"totalRendTribCompleta", "60.000,00"},      {"totalRendTribSimplificada", "60.000,00"},
        };
        for (const auto& [name, value] : expected) EXPECT_EQ(attribute(comparison, name), value) << name;
    }
}

// The tax on sales of foreign cash, due with the declaration, is the sum of those sales' tax;
// the other gains' tax is not part of it.
TEST_F(PaymentsSummaryTest, ForeignCashTaxInTheCalculation) {
    d.reg.USAPADRAO = "S";
    EXPECT_EQ(attribute(calculation(generate()), "impostoEspecie"), "0,00");
    const Date sold = Date::from_dmy(10, 3, 2020);
    add(7, {{"BEM_NRO", 1}, {"TIPO_BEM", 5}, {"DATA_ALI", sold}, {"VAL_TRIBU", 400.0}, {"VAL_IMPOSV", 60.0}});
    add(7, {{"BEM_NRO", 2}, {"TIPO_BEM", 5}, {"DATA_ALI", sold}, {"VAL_TRIBU", 300.0}, {"VAL_IMPOSV", 45.5}});
    add(7, {{"BEM_NRO", 3}, {"TIPO_BEM", 1}, {"DATA_ALI", sold}, {"VAL_TRIBU", 2000.0}, {"VAL_IMPOSV", 300.0}});
    EXPECT_EQ(attribute(calculation(generate()), "impostoEspecie"), "105,50");
}

TEST_F(PaymentsSummaryTest, AutomaticDebitByQuotasAndDate) {
    register_client();
    struct Case {
        const char* name;
        int quotas;
        const char* debit;
        Date today;
        const char *written, *first_quota;
        bool account_sent;
        const char* told;
    } cases[] = {
        {"eight quotas in time", 8, "S", Date::from_dmy(10, 5, 2021), "autorizado", "1", true, ""},
        {"one quota too late", 1, "S", Date::from_dmy(11, 5, 2021), "N", "", false, "10/05/2021"},
        {"eight quotas too late", 8, "S", Date::from_dmy(11, 5, 2021), "autorizado", "0", true,
         "As demais 7 quotas estarão no débito automático."},
        {"two quotas too late", 2, "S", Date::from_dmy(11, 5, 2021), "autorizado", "0", true,
         "A segunda quota estará  no débito automático."},
        {"no debit chosen", 8, "N", Date::from_dmy(1, 3, 2021), "N", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.reg.USAPADRAO = "S";
        d.list(2).zap();
        salary();
        bank("237", "0456", "98765");
        d.reg.DEBITAUT = c.debit;
        d.sum.QTD_QUOTA = c.quotas;
        clock.set(c.today, 9 * 3600);
        const std::string doc = generate();
        const std::string instalments = element(doc, "parcelamento");
        EXPECT_EQ(attribute(instalments, "numQuotas"), std::to_string(c.quotas));
        EXPECT_EQ(attribute(instalments, "debitoAutomatico"), c.written);
        EXPECT_EQ(attribute(instalments, "indicadorPrimeiraQuota"), c.first_quota);
        EXPECT_EQ(attribute(calculation(doc), "banco"), c.account_sent ? "237" : "");
        EXPECT_EQ(attribute(calculation(doc), "contaCredito"), c.account_sent ? "9876" : "");
        if (*c.told) {
            EXPECT_TRUE(op.saw(cp(c.told)));
        }
    }
}

TEST_F(PaymentsSummaryTest, DebitNotChosenIsAskedOnceUnlessToldNotTo) {
    register_client();
    d.reg.USAPADRAO = "S";
    salary();
    bank("237", "0456", "98765");
    d.reg.DEBITAUT = " ";
    op.answer("1");  // choose it now: the register and the open declaration keep "S"
    std::string doc = generate();
    EXPECT_EQ(attribute(element(doc, "parcelamento"), "debitoAutomatico"), "autorizado");
    EXPECT_EQ(trim(register_field("DEBITAUT").text()), "S");
    d.reg.DEBITAUT = " ";
    op.answer("3");  // not again in this session
    doc = generate();
    EXPECT_EQ(attribute(element(doc, "parcelamento"), "debitoAutomatico"), "N");
    doc = generate();  // nothing asked: the script has no answer left
    EXPECT_EQ(attribute(calculation(doc), "banco"), "");
    EXPECT_EQ(op.texts(ScriptedOperator::Kind::Choice).size(), 2u);
    // Another session, no bank: choosing it now is not enough.
    session = ExportSession{};
    bank("", "", "");
    op.answer("1");
    doc = generate();
    EXPECT_EQ(attribute(element(doc, "parcelamento"), "debitoAutomatico"), "N");
    EXPECT_TRUE(op.saw(cp("Para o débito automático é necessário o número do Banco/Agência")));
    EXPECT_EQ(trim(d.reg.DEBITAUT), "");
}

TEST_F(PaymentsSummaryTest, RefundAlwaysSendsTheAccount) {
    struct Case {
        const char *bank, *agency, *account;
        const char *agencia, *conta, *dv, *operacao, *cef;
    } cases[] = {
        {"001", "1234-5", "12345-6", "1234", "12345", "6", "", ""},
        {"237", "12345", "98765", "1234", "9876", "5", "", ""},
        {"341", "01234", "1.234/5", "1234", "1234", "5", "", ""},
        {"033", "", "12 345 6", "", "12345", "6", "", ""},
        {"104", "0987", "001.12345678-9", "0987", "12345678", "9", "001", "1"},
        {"104", "0987", "   12345678-9", "0987", "12345678", "9", "", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        d.list(2).zap();
        salary(10000, 100);  // no tax due: 100.00 to refund
        bank(c.bank, c.agency, c.account);
        d.reg.DEBITAUT = "N";
        const std::string doc = generate();
        const std::string calc = calculation(doc);
        EXPECT_EQ(attribute(calc, "impostoRestituir"), "100,00");
        EXPECT_EQ(attribute(calc, "banco"), c.bank);
        EXPECT_EQ(attribute(calc, "agencia"), c.agencia);
        EXPECT_EQ(attribute(calc, "contaCredito"), c.conta);
        EXPECT_EQ(attribute(calc, "dvContaCredito"), c.dv);
        EXPECT_EQ(attribute(calc, "operacao"), c.operacao);
        EXPECT_EQ(attribute(calc, "tipoContaCEF"), c.cef);
        EXPECT_EQ(attribute(element(doc, "parcelamento"), "debitoAutomatico"), "N");
    }
}

TEST_F(PaymentsSummaryTest, SendingJudgesTheComputedBalanceAndDatesTheDelivery) {
    register_client();
    // Spending above the income: the cash problem of the declaration as computed.
    payment(10, "HOSPITAL", "12.345.678/0001-95", 10000);
    compute();
    op.answer("N");
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_LT(d.reg.SALDO, 0);
    EXPECT_FALSE(exists(".xml"));
    // A stamp that fails: nothing delivered, no date.
    d.list(6).zap();
    compute();
    const auto stamp = settings.stamp.command;
    settings.stamp.command = {stamper("falha", "exit 2\n")};
    EXPECT_FALSE(PREPARA(d, settings, session));
    EXPECT_TRUE(register_field("DENTREGA").date().empty());
    settings.stamp.command = stamp;
    EXPECT_TRUE(PREPARA(d, settings, session));
    EXPECT_EQ(register_field("DENTREGA").date(), Date::from_dmy(1, 3, 2021));
    EXPECT_EQ(d.reg.DENTREGA, Date::from_dmy(1, 3, 2021));
}

TEST_F(PaymentsSummaryTest, DepartureCarriesTheAttorneyAndDates) {
    d.sum.DecSaida = "S";
    d.sum.CpfInvent = "52998224725";
    d.sum.NomInvent = cp("JOSÉ PROCURADOR");
    d.sum.EndInvent = "RUA & CIA 10";
    d.sum.DataSaida = Date::from_dmy(15, 8, 2020);
    d.sum.Datadecis = Date::from_dmy(1, 2, 2015);
    EXPECT_EQ(element(generate(), "saida"),
              "<saida cpfProcurador=\"52998224725\" dtCondicaoNaoResidente=\"15/08/2020\" "
              "dtCondicaoResidente=\"01/02/2015\" endProcurador=\"RUA e CIA 10\" nomeProcurador=\"JOSE PROCURADOR\"/>");
}

}  // namespace
}  // namespace tarvo::exporter::test
