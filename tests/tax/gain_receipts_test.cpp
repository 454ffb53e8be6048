#include <gtest/gtest.h>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "tax/capital_gains.h"
#include "tax/gain_receipts.h"
#include "tax/gain_rules.h"
#include "tests/tax/gain_builders.h"

namespace tarvo::tax::test {
namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))
#define ASSERT_CENTS(actual, expected) ASSERT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

using Kind = ScriptedOperator::Kind;

void receive(Gain& g, int month, double amount, int day = 0, double brokerage = 0) {
    month_field(g.r, MonthField::REC_MES, month) = amount;
    month_field(g.r, MonthField::DIA_REC, month) = day;
    month_field(g.r, MonthField::VAL_COR, month) = brokerage;
}

TEST(GainReceipts, TaxableGainOfAMonth) {
    struct Case { int kind, part; double received, brokerage, withheld; const char *small, *single; double taxable, tax; };
    const Case cases[] = {
        {GAIN_MOVABLE, 0, 10000.00, 200.00, 0, "N", "N", 3920.00, 588.00},   // 9,800.00 x 40 %
        {GAIN_PROPERTY, 0, 10000.00, 200.00, 0, "N", "N", 3920.00, 588.00},
        {GAIN_HOLDING, 1, 10000.00, 200.00, 8.00, "N", "N", 3920.00, 580.00},  // less the tax withheld
        {GAIN_HOLDING, 2, 10000.00, 0, 0, "N", "N", 4000.00, 600.00},
        {GAIN_MOVABLE, 0, 1000.01, 0, 0, "N", "N", 400.00, 60.00},              // 400.004 cut
        {GAIN_MOVABLE, 0, 10000.00, 200.00, 0, "S", "N", 0, 0},                 // small value
        {GAIN_PROPERTY, 0, 10000.00, 200.00, 0, "N", "S", 0, 0},                // single property
    };
    for (const auto& c : cases) {
        Gain g = instalment_sale(c.kind, 400000, 40);
        g.r.TIPOPART = c.part;
        g.r.PEQ_VALOR = c.small;
        g.r.UNIC_IMOV = c.single;
        g.r.USU_440 = std::string(c.single) == "S" ? "N" : "S";
        receive(g, 3, c.received, 10, c.brokerage);
        month_field(g.r, MonthField::IMP_LEI, 3) = c.withheld;
        FX_GANHO(GainEnv{}, g, 3);
        EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, 3), c.taxable) << c.kind << " " << c.received;
        EXPECT_CENTS(month_field(g.r, MonthField::IMP_DEV, 3), c.tax) << c.kind << " " << c.received;
        EXPECT_NEAR(g.r.PERIMP, 15, 1e-9);
    }
}

TEST(GainReceipts, WarningsOfAMonth) {
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    Gain g = instalment_sale(GAIN_MOVABLE, 100000, 40, dmy(10, 5, 2020));
    receive(g, 3, 1000, 10);
    FX_GANHO(e, g, 3);
    EXPECT_TRUE(op.saw(cp("Atenção! Valor lançando em mês anterior a venda")));
    receive(g, 6, 100, 10, 300);
    FX_GANHO(e, g, 6);
    EXPECT_TRUE(op.saw("Verifique valor da corretagem maior que o valor recebido!"));
    EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, 6), 0);
    receive(g, 7, 100000.01, 10);
    FX_GANHO(e, g, 7);
    EXPECT_TRUE(op.saw(cp("A parcela recebida está maior do que o valor da Alienação")));
    // The whole sale received at once, brokerage apart, is no warning.
    ScriptedOperator quiet;
    e.op = &quiet;
    g.r.VAL_CORR = 2000;
    receive(g, 8, 100000, 10, 2000);
    FX_GANHO(e, g, 8);
    EXPECT_TRUE(quiet.events().empty());
}

TEST(GainReceipts, PropertyWithAnAmountAppliedToAnotherProperty) {
    // Sold 20/11/2020 for 500,000.00, cost 400,000.00 (bought 02/01/2020: FR2 0.03770361),
    // Result 1 100,000.00, 250,000.00 applied (50 %): taxable 48,114.82. An instalment of
    // 250,000.00 with 125,000.00 applied: net 250,000.00, cost 200,000.00, 50,000.00 less FR2
    // 1,885.18 = 48,114.82; relief 48,114.82 x 125,000/250,000 = 24,057.41.
    Gain g = instalment_sale(GAIN_PROPERTY, 500000, 0, dmy(20, 11, 2020));
    g.r.DATA_ADQ = dmy(2, 1, 2020);
    g.VALOR_CUST = 400000;
    g.r.USU_440 = "S";
    g.r.VAL_PARTE = 250000;
    g.r.PERART31 = 50;
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    ASSERT_CENTS(g.r.GAN_TRIV, 48114.82);
    receive(g, 11, 250000, 25);
    month_field(g.r, MonthField::VAL_A31, 11) = 125000;
    FX_GANHO(GainEnv{}, g, 11);
    EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, 11), 24057.41);
    EXPECT_CENTS(month_field(g.r, MonthField::IMP_DEV, 11), 3608.61);
    // An applied amount above the instalment is brought down to it, brokerage apart.
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    month_field(g.r, MonthField::VAL_COR, 11) = 1000;
    month_field(g.r, MonthField::VAL_A31, 11) = 300000;
    FX_GANHO(e, g, 11);
    EXPECT_CENTS(month_field(g.r, MonthField::VAL_A31, 11), 249000);
    EXPECT_TRUE(op.saw(cp("Erro no valor da aplicação em outro imóvel")));
}

TEST(GainReceipts, AssetAbroadReceivedInDollars) {
    // Cost US$ 6,000.00 earned in Brazil at 2.0000 and US$ 4,000.00 earned abroad; sold for
    // US$ 20,000.00. Half received at 5.0000: foreign part 4,000 less half its cost 2,000, x 5 =
    // 10,000.00; Brazilian part 6,000 x 5 = 30,000 less half its cost in reais 6,000 = 24,000.00.
    Gain g = instalment_sale(GAIN_MOVABLE, 0, 0, dmy(10, 3, 2020));
    sold_abroad(g);
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    ASSERT_CENTS(g.r.GAN_TRIV, 68000);
    for (int m : {4, 9}) {
        month_field(g.r, MonthField::REC_USA, m) = 10000;
        month_field(g.r, MonthField::VAL_USA, m) = 5;
        month_field(g.r, MonthField::DIA_REC, m) = 20;
        month_field(g.r, MonthField::IMP_LEI, m) = 300;  // paid abroad
        FX_GANHO(GainEnv{}, g, m);
        EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, m), 34000);
        EXPECT_CENTS(month_field(g.r, MonthField::IMP_DEV, m), 4800);  // 5,100.00 less 300.00
    }
    close_receipts(GainEnv{}, g);
    EXPECT_CENTS(month_field(g.r, MonthField::REC_MES, 4), 50000);
    EXPECT_CENTS(g.r.VAL_RECOL, 100000);
    EXPECT_CENTS(g.r.VAL_RECUS, 20000);
    EXPECT_CENTS(g.r.IMP_PAGEX, 600);
    EXPECT_CENTS(g.r.VAL_TRIBU, 68000);
    EXPECT_EQ(g.r.DATA_PAR, dmy(20, 9, 2020));
}

TEST(GainReceipts, FinalInstalmentDate) {
    struct Case { double second; int day; bool earlier; const char* date; const char* told; };
    const Case cases[] = {
        {50000.00, 15, false, "15/09/2020", nullptr},
        {49999.99, 15, false, "  /  /    ", nullptr},
        {50000.00, 0, false, "  /  /    ", "Falta colocar o dia da última parcela"},
        {50000.01, 15, false, "  /  /    ", "recebido nas parcelas é maior que o valor \ndeclarado inicialmente de R$ 100.000,00"},
        {10000.00, 15, true, "15/09/2020", nullptr},  // of the 60,000.00 deferred at the end of 2019
        {10000.01, 15, true, "  /  /    ", "informado no diferido em 2019 R$ 60.000,00"},
    };
    for (const auto& c : cases) {
        Gain g = instalment_sale(GAIN_MOVABLE, 100000, 40, dmy(10, 5, 2020));
        if (c.earlier) {
            g.r.VENDAANT = "S";
            g.r.DATA_ALI = dmy(10, 5, 2019);
            g.r.VAL_DIFE = 60000;
        }
        receive(g, 6, 50000, 10);
        receive(g, 9, c.second, c.day);
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        close_receipts(e, g);
        EXPECT_EQ(DTOC(g.r.DATA_PAR), c.date) << c.second << " " << c.day;
        if (c.told) EXPECT_TRUE(op.saw(cp(c.told))) << c.second;
        else EXPECT_TRUE(op.events().empty()) << c.second;
    }
}

TEST(GainReceipts, DayOfReceipt) {
    struct Case { int day, month; bool ok; };
    const Case cases[] = {{29, 2, true}, {30, 2, false}, {28, 2, true}, {31, 4, false}, {30, 4, true},
                          {31, 3, true}, {31, 12, true}, {31, 11, false}, {32, 1, false}, {0, 5, true}};
    for (const auto& c : cases) {
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        EXPECT_EQ(CONF_DIA(e, c.day, c.month), c.ok) << c.day << "/" << c.month;
        EXPECT_EQ(op.saw(cp("Atenção. Dia errado para pagamento")), !c.ok) << c.day << "/" << c.month;
    }
}

TEST(GainReceipts, AppliedAmountOnlyWithin180DaysOfTheSale) {
    // Sold 10/01/2020: the 180th day is 08/07/2020.
    struct Case { int day, month; bool allowed; };
    const Case cases[] = {{8, 7, true}, {9, 7, false}, {10, 1, true}};
    for (const auto& c : cases) {
        Gain g = instalment_sale(GAIN_PROPERTY, 300000, 20);
        g.r.VAL_PARTE = 100000;
        receive(g, c.month, 50000, c.day);
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        const ReceiptProposal p = PEGA_VALOR(e, g, c.month);
        EXPECT_TRUE(p.proposed);
        EXPECT_EQ(p.applied_allowed, c.allowed) << c.day << "/" << c.month;
        EXPECT_CENTS(p.applied, c.allowed ? 50000 : 0);
        EXPECT_EQ(op.saw(cp("A data limite é 08/07/2020")), !c.allowed) << c.day << "/" << c.month;
    }
}

TEST(GainReceipts, BrokerageProposedUntilUsedUp) {
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    Gain g = instalment_sale(GAIN_MOVABLE, 100000, 40);
    g.r.VAL_CORR = 1000;
    const double expected[] = {600, 400, 0};
    for (int m = 1; m <= 3; ++m) {
        receive(g, m, 600, 5);
        const ReceiptProposal p = PEGA_VALOR(e, g, m);
        EXPECT_CENTS(p.brokerage, expected[m - 1]) << m;
        EXPECT_TRUE(CONF_LIM(e, g, m, p.brokerage)) << m;
        accept_receipt(e, g, m, p.brokerage, 0, 0);
    }
    EXPECT_FALSE(CONF_LIM(e, g, 3, 0.01));
    EXPECT_TRUE(op.saw(cp("Toda corretagem já foi lançada em outro(s) mês(es)!")));
    EXPECT_FALSE(CONF_LIM(e, g, 2, 400.01));
    EXPECT_TRUE(op.saw(cp("O valor máximo a ser lançado como corretagem é R$ 400,00")));
    // A month that has its brokerage keeps it.
    EXPECT_CENTS(PEGA_VALOR(e, g, 2).brokerage, 400);
    // Of an earlier-year sale, what was deducted before 2020 is not proposed again.
    Gain earlier = instalment_sale(GAIN_MOVABLE, 100000, 40, dmy(10, 5, 2019));
    earlier.r.VENDAANT = "S";
    earlier.r.VAL_CORR = 1000;
    earlier.r.CORR_ANTE = 700;
    receive(earlier, 2, 600, 5);
    EXPECT_CENTS(PEGA_VALOR(e, earlier, 2).brokerage, 300);
    // Amounts above the sale value propose nothing.
    receive(g, 4, 100000, 5);
    EXPECT_FALSE(PEGA_VALOR(e, g, 4).proposed);
    EXPECT_TRUE(op.saw(cp("Os valores das parcelas estão maiores que o da venda")));
}

TEST(GainReceipts, EarlierYearSaleValues) {
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    // A movable asset sold in 2018 for 100,000.00 with 30 % taxable, 60,000.00 still deferred:
    // 40,000.00 received before 2020 carried 12,000.00 of gain, and so does what was typed last.
    Gain g = instalment_sale(GAIN_MOVABLE, 0, 30, dmy(10, 5, 2018));
    g.r.VENDAANT = "S";
    g.r.GAN_TRIV = 0;
    CostLots lots;
    ASSERT_TRUE(CALCINVER(e, g, lots, 1, 100000));
    EXPECT_CENTS(g.r.VAL_ALI, 100000);
    EXPECT_CENTS(g.r.GAN_TRIV, 0);  // the deferred value is not known yet
    ASSERT_TRUE(CALCINVER(e, g, lots, 2, 60000));
    EXPECT_CENTS(g.r.GANHOAN, 12000);
    EXPECT_CENTS(g.r.GAN_TRIV, 12000);
    EXPECT_CENTS(g.r.VAL_IMPOSV, 1800);
    EXPECT_CENTS(g.r.VAL_NAOTRI, 0);
    // The summary: 60,000.00 deferred with 30 % x 15 % = 2,700.00 of tax; 20,000.00 received.
    receive(g, 3, 20000, 10);
    recompute_receipts(GainEnv{}, g);
    EXPECT_CENTS(g.r.VAL_TRIBU, 6000);
    EXPECT_CENTS(g.r.VAL_IMPOSP, 900);
    const SaleSummary s = SOMADIFE(g);
    EXPECT_CENTS(s.deferred_before.value, 60000);
    EXPECT_CENTS(s.deferred_before.tax, 2700);
    EXPECT_CENTS(g.r.IMP_DIFE, 2700);
    EXPECT_CENTS(s.received.value, 20000);
    EXPECT_CENTS(s.received.tax, 900);
    EXPECT_CENTS(s.deferred_after.value, 40000);
    EXPECT_CENTS(s.deferred_after.tax, 1800);

    // A holding without a taxable percentage is exempt up to 20,000.00; above it is refused.
    Gain h = instalment_sale(GAIN_HOLDING, 0, 0, dmy(10, 5, 2019));
    h.r.VENDAANT = "S";
    h.r.TIPOPART = 1;
    EXPECT_FALSE(CALCINVER(e, h, lots, 1, 20000.01));
    EXPECT_CENTS(h.r.VAL_ANTE, 0);
    EXPECT_EQ(h.r.PEQ_VALOR, "N");
    EXPECT_TRUE(op.saw("Ganho Isento o valor"));
    EXPECT_TRUE(CALCINVER(e, h, lots, 1, 20000.00));
    EXPECT_EQ(h.r.PEQ_VALOR, "S");

    // What was deducted before 2020 cannot exceed what was declared.
    g.r.VAL_CORR = 500;
    g.r.VAL_PARTE = 0;
    EXPECT_TRUE(CONF_ANTE(e, g, 1, 500));
    EXPECT_FALSE(CONF_ANTE(e, g, 1, 500.01));
    EXPECT_FALSE(CONF_ANTE(e, g, 2, 0.01));
    EXPECT_EQ(op.texts(Kind::Error).size(), 3u);
}

TEST(GainReceipts, FieldsTypedForEachKindOfSale) {
    Gain current = instalment_sale(GAIN_HOLDING, 100000, 10);
    current.r.TIPOPART = 1;
    current.r.CODNATUR = 1;
    Gain earlier = current;
    earlier.r.VENDAANT = "S";
    struct Case { const char* field; bool current, earlier; };
    const Case cases[] = {{"PER_TRI", false, true}, {"GANHOAN", false, true}, {"VAL_DIFE", false, true},
                          {"VEN_PRAZO", true, false}, {"IMPPAGO", false, false}, {"ESPC_BEM", true, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(VEDIFE(current, c.field), c.current) << c.field;
        EXPECT_EQ(VEDIFE(earlier, c.field), c.earlier) << c.field;
    }
    earlier.r.CODNATUR = 3;  // real-estate fund units: no earlier gain
    EXPECT_FALSE(VEDIFE(earlier, "GANHOAN"));
}


TEST(GainReceipts, GridColumnsByKindOfSale) {
    using F = MonthField;
    const std::vector<F> head = {F::VAL_TRI, F::IMP_DEV, F::DIA_REC, F::REC_MES};
    struct Case { const char* what; int kind, part; double brokerage, before; bool abroad, earlier; std::vector<F> tail; };
    const Case cases[] = {
        {"property with brokerage", GAIN_PROPERTY, 0, 500, 0, false, false, {F::IMP_PAG, F::VAL_COR, F::VAL_A31}},
        {"property without", GAIN_PROPERTY, 0, 0, 0, false, false, {F::IMP_PAG, F::VAL_A31}},
        {"property, brokerage used up before 2020", GAIN_PROPERTY, 0, 500, 500, false, true, {F::IMP_PAG, F::VAL_A31}},
        {"property, some left", GAIN_PROPERTY, 0, 500, 200, false, true, {F::IMP_PAG, F::VAL_COR, F::VAL_A31}},
        {"movable in Brazil", GAIN_MOVABLE, 0, 0, 0, false, false, {F::IMP_PAG, F::VAL_COR}},
        {"shares with brokerage", GAIN_HOLDING, 1, 500, 0, false, false, {F::IMP_PAG, F::VAL_COR, F::IMP_LEI}},
        {"shares without", GAIN_HOLDING, 1, 0, 0, false, false, {F::IMP_PAG, F::IMP_LEI}},
        {"quotas", GAIN_HOLDING, 2, 0, 0, false, false, {F::IMP_PAG, F::VAL_COR}},
    };
    for (const auto& c : cases) {
        Gain g = instalment_sale(c.kind, 100000, 40);
        g.r.TIPOPART = c.part;
        g.r.VAL_CORR = c.brokerage;
        g.r.CORR_ANTE = c.before;
        g.r.VENDAANT = c.earlier ? "S" : "N";
        std::vector<F> expected = head;
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(receipt_columns(g), expected) << c.what;
    }
    // Abroad the amount is in dollars, with the rate of the day and the tax paid abroad.
    Gain abroad = instalment_sale(GAIN_MOVABLE, 0, 40);
    sold_abroad(abroad);
    EXPECT_EQ(receipt_columns(abroad), (std::vector<F>{F::VAL_TRI, F::IMP_DEV, F::DIA_REC, F::REC_USA, F::VAL_USA,
                                                      F::IMP_PAG, F::IMP_LEI, F::VAL_COR}));
}

// A cell typed in the grid: refused, nothing of the gain changes; accepted, the month follows.
TEST(GainReceipts, CellsTypedInTheGrid) {
    struct Case { MonthField field; int month; double value; bool ok; const char* told; };
    const Case cases[] = {
        {MonthField::DIA_REC, 2, 29, true, nullptr},
        {MonthField::DIA_REC, 2, 30, false, "Atenção. Dia errado para pagamento"},
        {MonthField::DIA_REC, 4, 31, false, "Atenção. Dia errado para pagamento"},
        {MonthField::VAL_COR, 4, 300, true, nullptr},
        {MonthField::VAL_COR, 4, 300.01, false, "O valor máximo a ser lançado como corretagem é R$ 300,00"},
        {MonthField::VAL_TRI, 4, 1, false, nullptr},  // computed, never typed
        {MonthField::REC_MES, 4, 5000, true, nullptr},
    };
    for (const auto& c : cases) {
        Gain g = instalment_sale(GAIN_MOVABLE, 100000, 40);
        g.r.VAL_CORR = 1000;
        g.r.GAN_TRIV = 39600;  // 40 % of the net sale
        receive(g, 2, 10000, 5, 700);
        receive(g, 4, 10000, 5, 0);
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        const Gain before = g;
        EXPECT_EQ(receipt_cell(e, g, c.month, c.field, c.value), c.ok) << int(c.field) << " " << c.value;
        if (c.told) {
            EXPECT_TRUE(op.saw(cp(c.told))) << c.value;
        }
        if (!c.ok) {
            EXPECT_CENTS(month_field(g.r, c.field, c.month), month_field(before.r, c.field, c.month));
            continue;
        }
        EXPECT_CENTS(month_field(g.r, c.field, c.month), c.value);
        // The month's taxable gain follows what was typed: (received - brokerage) x 40 %.
        const double net = month_field(g.r, MonthField::REC_MES, c.month) - month_field(g.r, MonthField::VAL_COR, c.month);
        EXPECT_CENTS(month_field(g.r, MonthField::VAL_TRI, c.month), net * 0.40) << int(c.field);
    }
}

TEST(GainReceipts, SeveralBuyersAsIdentifierAndNamePairs) {
    struct Case { const char* typed; const char* told; };
    const Case cases[] = {
        {"111.444.777-35,FULANO,", nullptr},
        {"111.444.777-35,FULANO,11.222.333/0001-81,EMPRESA,", nullptr},
        {"111.444.777-35,FULANO,222.333.444-05,CICLANO", nullptr},  // the last comma may be missing
        {"111.444.777-35 FULANO", "Escolhendo vários adquirentes é necessário preencher"},
        {"FULANO,111.444.777-35,", "Atenção! Sempre digitar primeiro o CPF e depois o Nome"},
        {"111.444.777-36,FULANO,", "Atenção! Sempre digitar primeiro o CPF e depois o Nome"},  // check digit
        {",FULANO,", "Atenção! Sempre digitar primeiro o CPF e depois o Nome"},
        {"111.444.777-35,222.333.444-05,", "Atenção! Após o CPF deve ser o Nome do adquirente!"},
        {"111.444.777-35,FULANO,222.333.444-05,", "Esta faltando um nome após o último CPF/CNPJ"},
    };
    for (const auto& c : cases) {
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        Gain g = sale(GAIN_PROPERTY, 100000);
        g.r.CPFNOME = "kept";
        EXPECT_EQ(CHECANOME(e, g, c.typed), c.told == nullptr) << c.typed;
        if (c.told) {
            EXPECT_TRUE(op.saw(cp(c.told))) << c.typed;
            EXPECT_EQ(g.r.CPFNOME, "kept") << c.typed;
        } else {
            EXPECT_EQ(g.r.CPFNOME, c.typed);
            EXPECT_TRUE(op.events().empty()) << c.typed;
        }
    }
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    Gain g = sale(GAIN_PROPERTY, 100000);
    g.r.MAISDE1 = "N";
    EXPECT_FALSE(VARIOSCPF(e, g, "X"));
    EXPECT_TRUE(op.saw(cp("se serão mais que um adquirente")));
    EXPECT_EQ(g.r.MAISDE1, "N");
    EXPECT_TRUE(VARIOSCPF(e, g, "s"));
    EXPECT_EQ(g.r.MAISDE1, "S");
}

TEST(GainReceipts, PickListsOfNaturesAndOperations) {
    GainEnv e;
    Gain property = sale(GAIN_PROPERTY, 100000);
    const auto natures = nature_choices(e, property);
    ASSERT_EQ(natures.size(), 12u);
    EXPECT_EQ(natures.front().line, "01 = Venda");
    EXPECT_EQ(natures[10].line, "11 = Permuta com Recebime.de Torna");
    // A movable asset in Brazil has no 11; abroad it goes up to 15.
    Gain movable = sale(GAIN_MOVABLE, 100000);
    EXPECT_EQ(nature_choices(e, movable).size(), 11u);
    sold_abroad(movable);
    EXPECT_EQ(nature_choices(e, movable).size(), 15u);
    EXPECT_EQ(nature_choices(e, movable).back().line, "15 = Alienacao de Acoes em Balcao");
    // A final estate declaration offers only the transmission causa mortis.
    e.final_estate = true;
    const auto estate = nature_choices(e, property);
    ASSERT_EQ(estate.size(), 1u);
    EXPECT_EQ(estate.front().code, 12);
    Gain currency = sale(GAIN_CURRENCY, 1000);
    EXPECT_EQ(nature_choices(e, currency).size(), 47u);
    const auto operations = operation_choices();
    ASSERT_EQ(operations.size(), 4u);
    EXPECT_EQ(operations[1].code, 2);
    EXPECT_EQ(operations[1].line, "2 Transmissao Causa Mortis");
}

}  // namespace
}  // namespace tarvo::tax::test
