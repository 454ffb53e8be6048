#include <gtest/gtest.h>

#include <cmath>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "tax/capital_gains.h"
#include "tax/gain_rules.h"
#include "tests/tax/gain_builders.h"

namespace tarvo::tax::test {
namespace {

#define EXPECT_CENTS(actual, expected) EXPECT_EQ(::tarvo::to_cents(actual), ::tarvo::to_cents(expected))

TEST(CapitalGains, Law7713PercentageByYearOfAcquisition) {
    struct Case { Date bought; bool abroad; int percent; };
    const Case cases[] = {
        {dmy(10, 6, 1969), false, 100}, {dmy(1, 1, 1970), false, 95}, {dmy(31, 12, 1988), false, 5},
        {dmy(1, 1, 1989), false, 0},    {dmy(10, 6, 1969), true, 0},   {Date(), false, 100},
    };
    for (const auto& c : cases) {
        GainEnv e;
        e.resident_abroad = c.abroad;
        Gain g = sale(GAIN_PROPERTY, 100000);
        g.r.DATA_ADQ = c.bought;
        EXPECT_EQ(FPER_RED(e, g, c.bought), c.percent) << DTOC(c.bought) << " " << c.abroad;
    }
    // Without a sale date there is nothing to reduce yet.
    Gain g = sale(GAIN_PROPERTY, 100000, Date());
    EXPECT_EQ(FPER_RED(GainEnv{}, g, dmy(10, 6, 1969)), 0);
}

TEST(CapitalGains, MonthsCountBothEndsAndStartInJanuary1996) {
    struct Case { Date sale, start; int months; };
    const Case cases[] = {
        {dmy(30, 11, 2005), dmy(15, 3, 2000), 69},   // m1 of the Law 11.196 example
        {dmy(10, 5, 2020), dmy(1, 12, 2005), 174},   // m2
        {dmy(30, 11, 2005), dmy(15, 6, 1990), 119},  // before 1996: from January 1996
        {dmy(30, 11, 2005), dmy(30, 12, 1995), 119},
        {dmy(30, 11, 2005), dmy(31, 12, 1995), 120}, // 31/12/1995 counts December 1995
        {dmy(10, 5, 2020), dmy(1, 5, 2020), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(DIF_MESES(c.sale, c.start), c.months) << DTOC(c.start);
}

TEST(CapitalGains, ReductionFractionsOfLaw11196) {
    // 1 - 1/1.006^69 = 0.338180848..., 1 - 1/1.0035^174 = 0.455526894..., 1 - 1/1.0035^123 = 0.349327202...
    struct Case { Date bought, sold; bool abroad; double fr1, fr2; };
    const Case cases[] = {
        {dmy(15, 3, 2000), dmy(10, 5, 2020), false, 0.33818085, 0.45552689},
        {dmy(15, 3, 2010), dmy(10, 5, 2020), false, 0, 0.34932720},
        {dmy(15, 3, 2000), dmy(10, 5, 2020), true, 0, 0},
        {dmy(15, 6, 2020), dmy(10, 5, 2020), false, 0, 0},  // bought after the sale
        {dmy(15, 3, 2000), Date(), false, 0, 0},
    };
    for (const auto& c : cases) {
        GainEnv e;
        e.resident_abroad = c.abroad;
        Gain g = sale(GAIN_PROPERTY, 100000, c.sold);
        const ReductionFractions f = CALC_RED(e, g, c.bought);
        EXPECT_NEAR(f.PER_RED1, c.fr1, 1e-9) << DTOC(c.bought);
        EXPECT_NEAR(f.PER_RED2, c.fr2, 1e-9) << DTOC(c.bought);
    }
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    CALC_RED(e, sale(GAIN_PROPERTY, 100000), dmy(15, 6, 2020));
    EXPECT_TRUE(op.saw("Data invalida. Posterior ao mes da venda"));
}

TEST(CapitalGains, PropertyBoughtIn2000WithBothFactors) {
    // Bought 15/03/2000 for 200,000.00, sold 10/05/2020 for 500,000.00 with 10,000.00 brokerage:
    // Result 1 290,000.00; FR1 trunc(290,000.00 x 0.33818085) = 98,072.44; Result 3 191,927.56;
    // FR2 trunc(191,927.56 x 0.45552689) = 87,428.16; taxable 104,499.40, tax 15% 15,674.91.
    Gain g = sale(GAIN_PROPERTY, 500000);
    g.r.VAL_CORR = 10000;
    g.r.DATA_ADQ = dmy(15, 3, 2000);
    g.VALOR_CUST = 200000;
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_CENTS(g.RESUL_I, 290000.00);
    EXPECT_CENTS(g.r.CUS_ATUAL, 200000.00);
    EXPECT_EQ(int(lots[0].r.PER_RED), 0);
    EXPECT_CENTS(lots[0].r.PER_CUST, 100);
    EXPECT_CENTS(g.r.REDUCAO, 0);
    EXPECT_CENTS(g.r.FATOR1, 98072.44);
    EXPECT_CENTS(g.r.FATOR2, 87428.16);
    EXPECT_NEAR(g.r.FR1, 0.33818085, 1e-9);
    EXPECT_NEAR(g.r.FR2, 0.45552689, 1e-9);
    EXPECT_CENTS(g.REDUTOTAL, 185500.60);
    EXPECT_CENTS(g.RESUL_4, 104499.40);
    EXPECT_CENTS(g.r.GAN_TRIV, 104499.40);
    EXPECT_CENTS(g.r.VAL_IMPOSV, 15674.91);
    EXPECT_NEAR(g.r.PERIMP, 15, 1e-9);
    EXPECT_CENTS(g.r.VAL_NAOTRI, 185500.60);
    EXPECT_NEAR(g.r.PER_TRI, 21.32640816, 1e-8);  // 104,499.40 of the net 490,000.00
}

TEST(CapitalGains, PropertyBoughtBefore1989KeepsTheLaw7713Share) {
    // Bought in 1980 (45 %) for 10,000.00, sold for 110,000.00 on 10/05/2020: Result 1
    // 100,000.00, Law 7.713 reduction 45,000.00; the factors apply to the remaining 55 %.
    Gain g = sale(GAIN_PROPERTY, 110000);
    g.r.DATA_ADQ = dmy(20, 7, 1980);
    g.VALOR_CUST = 10000;
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    EXPECT_EQ(int(lots[0].r.PER_RED), 45);
    EXPECT_CENTS(g.r.REDUCAO, 45000.00);
    EXPECT_CENTS(lots[0].r.VALOR_REDU, 45000.00);
    // From January 1996: m1 = 119, m2 = 174.
    const double fr1 = 1 - 1 / std::pow(1.006, 119);
    const double fr2 = 1 - 1 / std::pow(1.0035, 174);
    const double f1 = DESPREZA(DESPREZA(100000 * ROUND(fr1, 8), 14, 2) * 55 / 100, 14, 2);
    EXPECT_CENTS(g.r.FATOR1, f1);
    const double r3 = 100000 - 45000 - f1;
    EXPECT_CENTS(g.r.FATOR2, DESPREZA(r3 * ROUND(fr2, 8), 14, 2));
    EXPECT_CENTS(g.r.GAN_TRIV, DESPREZA(r3 - DESPREZA(r3 * ROUND(fr2, 8), 14, 2), 14, 2));
}

TEST(CapitalGains, ResidentAbroadHasNoReduction) {
    GainEnv e;
    e.resident_abroad = true;
    Gain g = sale(GAIN_PROPERTY, 500000);
    g.r.DATA_ADQ = dmy(10, 6, 1969);
    g.VALOR_CUST = 100000;
    CostLots lots;
    compute_gain(e, g, lots);
    EXPECT_CENTS(g.r.REDUCAO + g.r.FATOR1 + g.r.FATOR2, 0);
    EXPECT_CENTS(g.r.GAN_TRIV, 400000.00);
    EXPECT_CENTS(g.r.VAL_IMPOSV, 60000.00);
}

TEST(CapitalGains, LossGivesZeros) {
    for (int kind : {GAIN_PROPERTY, GAIN_MOVABLE, GAIN_HOLDING, GAIN_CURRENCY}) {
        Gain g = sale(kind, 100000);
        g.r.DATA_ADQ = dmy(1, 2, 2015);
        g.VALOR_CUST = 150000;
        CostLots lots;
        if (kind == GAIN_HOLDING || kind == GAIN_CURRENCY) {
            g.r.PARCOMPRA = "S";
            g.r.TIPOPART = 2;
            lots = {lot(1, 10, 150000, dmy(31, 12, 2019))};
        }
        compute_gain(GainEnv{}, g, lots);
        EXPECT_CENTS(g.RESUL_I, 0) << kind;
        EXPECT_CENTS(g.r.GAN_TRIV, 0) << kind;
        EXPECT_CENTS(g.r.VAL_IMPOSV, 0) << kind;
        EXPECT_CENTS(g.r.PERIMP, 0) << kind;
        EXPECT_CENTS(g.r.VAL_NAOTRI, 0) << kind;
        EXPECT_CENTS(g.r.PER_TRI, 0) << kind;
    }
}

TEST(CapitalGains, ProgressiveRatesWithEarlierGains) {
    struct Case { double gain, earlier; int year; bool fund; double tax, rate; };
    const Case cases[] = {
        {5000000.00, 0, 2020, false, 750000.00, 15},
        {5000001.00, 0, 2020, false, 750000.17, 750000.17 / 5000001.00 * 100},  // 0.175 cut
        {5000010.03, 0, 2020, false, 750001.75, 750001.75 / 5000010.03 * 100},  // 1.75525 cut, not rounded
        {7000000.00, 4000000.00, 2020, false, 1225000.00, 17.5},
        {40000000.00, 0, 2020, false, 7875000.00, 7875000.00 / 40000000.00 * 100},
        {1000000.00, 9500000.00, 2020, false, 187500.00, 18.75},  // 500,000 at 17.5 %, 500,000 at 20 %
        {2000000.00, 12000000.00, 2020, false, 400000.00, 20},    // all in one bracket
        {1234.57, 0, 2020, false, 185.18, 15},                    // 185.1855 cut
        {10000000.00, 0, 2016, false, 1500000.00, 15},             // before 2017: 15 %
        {10000000.00, 0, 2020, true, 2000000.00, 20},              // real-estate fund units: 20 %
        {1234.57, 0, 2015, true, 246.91, 20},
        {0, 100000, 2020, false, 0, 0},
        {-10, 0, 2020, false, 0, 0},
    };
    for (const auto& c : cases) {
        const TaxAndRate t = progressive_tax(c.gain, c.earlier, c.year, c.fund);
        EXPECT_CENTS(t.tax, c.tax) << c.gain << " above " << c.earlier;
        EXPECT_NEAR(t.rate, c.rate, 1e-6) << c.gain << " above " << c.earlier;
    }
}

TEST(CapitalGains, VALIMPTakesTheGainsKindAndYear) {
    Gain g = sale(GAIN_HOLDING, 0);
    g.r.GAN_TRIV = 6000000.00;
    g.r.TIPOPART = 3;  // real-estate fund units sold outside the exchange
    EXPECT_CENTS(VALIMP(g), 1200000.00);
    EXPECT_NEAR(g.r.PERIMP, 20, 1e-9);
    g.r.TIPOPART = 1;
    EXPECT_CENTS(VALIMP(g), 925000.00);  // 750,000.00 + 1,000,000.00 x 17.5 %
    EXPECT_CENTS(g.r.VAL_IMPOSV, 925000.00);
}

TEST(CapitalGains, MovableAssetAbroadSplitsTheMoneysOrigin) {
    // Bought for US$ 10,000.00 (6,000.00 earned in Brazil at 2.0000, 4,000.00 earned abroad),
    // sold for US$ 20,000.00 at 5.0000: 60 % Brazilian. Foreign part: (8,000 - 4,000) x 5 =
    // 20,000.00; Brazilian part: 12,000 x 5 - 6,000 x 2 = 48,000.00.
    Gain g = sale(GAIN_MOVABLE, 0);
    sold_abroad(g);
    g.r.IMP_PAGEX = 1000;
    CostLots lots;
    compute_gain(GainEnv{}, g, lots);
    EXPECT_NEAR(g.PER_BRASIL, 60, 1e-9);
    EXPECT_CENTS(g.r.VAL_ALI, 100000.00);
    EXPECT_CENTS(g.r.ALIE_BR, 12000.00);
    EXPECT_CENTS(g.r.ALIE_US, 8000.00);
    EXPECT_CENTS(g.r.GCAP_US, 20000.00);
    EXPECT_CENTS(g.r.GCAP_BR, 48000.00);
    EXPECT_CENTS(g.r.GAN_TRIV, 68000.00);
    EXPECT_CENTS(g.r.CUS_ATUAL, 20000.00);
    EXPECT_CENTS(lots[0].r.VALOR_CUST, 20000.00);
    EXPECT_CENTS(g.r.VAL_IMPOSV, 10200.00);
    EXPECT_CENTS(g.IMP_LIQUIDO, 9200.00);
    // Without a country the tax paid abroad is not credited.
    g.r.CODEXTE = "";
    compute_gain(GainEnv{}, g, lots);
    EXPECT_CENTS(g.r.IMP_PAGEX, 0);
    EXPECT_CENTS(g.IMP_LIQUIDO, 10200.00);
}

TEST(CapitalGains, HoldingsTakeTheWeightedAverageOfWhatWasHeld) {
    // 1,000 shares for 10,000.00, 500 bought for 8,000.00 (average 12.00), 600 sold on
    // 20/08/2020 for 12,000.00: cost 7,200.00, gain 4,800.00.
    Gain g = sale(GAIN_HOLDING, 12000, Date());
    g.r.TIPOPART = 1;
    g.r.PARCOMPRA = "S";
    CostLots lots = {lot(1, 1000, 10000, dmy(31, 12, 2019)), lot(2, 500, 8000, dmy(3, 3, 2020)),
                     lot(3, 600, 0, dmy(20, 8, 2020))};
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    compute_gain(e, g, lots);
    EXPECT_NEAR(lots[0].r.CM_PONDER, 10, 1e-9);
    EXPECT_NEAR(lots[1].r.CM_PONDER, 12, 1e-9);
    EXPECT_NEAR(lots[2].r.CM_PONDER, 12, 1e-9);
    EXPECT_EQ(int(lots[2].r.SALDO_ACAO), 1500);
    EXPECT_CENTS(g.r.CUS_ATUAL, 7200.00);
    EXPECT_EQ(g.r.DATA_ALI, dmy(20, 8, 2020));
    EXPECT_CENTS(g.r.GAN_TRIV, 4800.00);
    EXPECT_CENTS(g.r.VAL_IMPOSV, 720.00);
    EXPECT_TRUE(op.events().empty());
    // Selling more than was held is told.
    lots[2].r.MOV_ACAO = 2000;
    compute_gain(e, g, lots);
    EXPECT_TRUE(op.saw(cp("Venda maior que a quantidade de Ações existentes.")));
}

TEST(CapitalGains, ExemptionsOfRealProperty) {
    // Bought 02/01/2020, sold 20/11/2020: 11 months, FR2 = 1 - 1/1.0035^11 = 0.03770361. A
    // Result 1 of 100,000.00 keeps 96,229.64 after FR2 (3,770.36); of 30,000.00, 28,868.90.
    struct Case { double sale; const char *small, *single, *used; double applied; double taxable, untaxed; const char* label; };
    const Case cases[] = {
        {35000.00, "S", "N", "S", 0, 0, 30000.00, "Reducao Peq. valor "},
        {440000.00, "N", "S", "N", 0, 0, 100000.00, "Reducao Unic Imovel"},
        {440000.01, "N", "S", "N", 0, 96229.64, 3770.36, ""},  // above the limit
        {440000.00, "N", "S", "S", 0, 96229.64, 3770.36, ""},  // used in the last five years
        {440000.00, "N", "N", "S", 50, 48114.82, 51885.18, "Aplic.em outro Imov"},
        {440000.00, "N", "N", "S", 100, 0, 100000.00, "Aplic.em outro Imov"},
    };
    for (const auto& c : cases) {
        Gain g = sale(GAIN_PROPERTY, c.sale, dmy(20, 11, 2020));
        g.r.DATA_ADQ = dmy(2, 1, 2020);
        g.VALOR_CUST = c.sale > 100000 ? c.sale - 100000 : 5000;
        g.r.PEQ_VALOR = c.small;
        g.r.UNIC_IMOV = c.single;
        g.r.USU_440 = c.used;
        g.r.PERART31 = c.applied;
        CostLots lots;
        compute_gain(GainEnv{}, g, lots);
        const double result1 = c.sale > 100000 ? 100000.00 : 30000.00;
        EXPECT_CENTS(g.RESUL_I, result1) << c.sale;
        EXPECT_CENTS(g.r.GAN_TRIV, c.taxable) << c.sale << c.single << c.used << c.applied;
        EXPECT_CENTS(g.r.VAL_IMPOSV, DESPREZA(c.taxable * 0.15, 14, 2)) << c.sale;
        EXPECT_CENTS(g.r.VAL_NAOTRI, c.untaxed) << c.sale << c.single << c.used << c.applied;
        EXPECT_EQ(g.ROTULO, c.label) << c.sale;
    }
}

TEST(CapitalGains, SmallValueAskedUpToItsLimit) {
    struct Case { int kind, part; double value; bool asked; const char* peq; };
    const Case cases[] = {
        {GAIN_MOVABLE, 0, 35000.00, true, "S"},  {GAIN_MOVABLE, 0, 35000.01, false, "N"},
        {GAIN_HOLDING, 1, 20000.00, true, "S"},  {GAIN_HOLDING, 1, 20000.01, false, "N"},
        {GAIN_HOLDING, 2, 35000.00, true, "S"},  {GAIN_PROPERTY, 0, 35000.00, true, "S"},
    };
    for (const auto& c : cases) {
        ScriptedOperator op;
        if (c.asked) op.answer("N");  // the month's sales of that nature are not above the limit
        GainEnv e;
        e.op = &op;
        Gain g = sale(c.kind, 0);
        g.r.TIPOPART = c.part;
        g.r.PEQ_VALOR = "S";
        ASSERT_TRUE(CHECK_VAL(e, g, c.value)) << c.value;
        g.r.PEQ_VALOR = "N";
        ASSERT_TRUE(CHECK_VAL(e, g, c.value)) << c.value;
        EXPECT_EQ(g.r.PEQ_VALOR, c.peq) << c.kind << " " << c.value;
        EXPECT_EQ(op.texts(ScriptedOperator::Kind::YesNoCancel).size(), c.asked ? 1u : 0u) << c.value;
        if (c.asked) {
            EXPECT_EQ(g.r.OUTRAVEN, "N");
            EXPECT_TRUE(op.saw(c.part == 1 ? "20.000,00?" : "35.000,00?")) << c.value;
            EXPECT_TRUE(op.saw("alienados em 05/2020")) << c.value;
        }
        if (c.kind == GAIN_PROPERTY) {
            EXPECT_EQ(g.r.USU_440, "S");  // the small value instead
        }
    }
}

TEST(CapitalGains, SinglePropertyExemptionUpTo440000) {
    struct Case { double value; const char* used; };
    const Case cases[] = {{440000.00, "N"}, {440000.01, "S"}, {35000.01, "N"}, {35000.00, "S"}};
    for (const auto& c : cases) {
        Gain g = sale(GAIN_PROPERTY, c.value);
        g.IMOVEIS = 1;
        ASSERT_TRUE(VER_UNIC(GainEnv{}, g, "S"));
        EXPECT_EQ(g.r.USU_440, c.used) << c.value;
        ASSERT_TRUE(VER_UNIC(GainEnv{}, g, "N"));
        EXPECT_EQ(g.r.USU_440, "S") << c.value;
    }
    // More than one property in the assets list: told, and accepted.
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    Gain g = sale(GAIN_PROPERTY, 300000);
    g.IMOVEIS = 2;
    EXPECT_TRUE(VER_UNIC(e, g, "S"));
    EXPECT_TRUE(op.saw(cp("Consta na Declaração de Bens a existência de 02 imóveis")));
    EXPECT_FALSE(VER_UNIC(e, g, "X"));
}

TEST(CapitalGains, SinglePropertyFiveYearRule) {
    // Another exempt sale recorded within five years takes the exemption away.
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    e.declarant = "11144477735";
    e.ULTIMOV = dmy(5, 4, 2017);
    Gain g = sale(GAIN_PROPERTY, 300000);
    g.r.UNIC_IMOV = "S";
    g.r.USU_440 = "N";
    ASSERT_TRUE(AVISO_440(e, g));
    EXPECT_EQ(g.r.USU_440, "S");
    EXPECT_TRUE(op.saw(cp("Logo ele não poderá usar o recurso da redução do único imóvel.")));
    // Five years later it may be used; the question is put after another sale was declared.
    e.ULTIMOV = dmy(5, 4, 2015);
    g.r.USU_440 = "N";
    g.r.OUTRAVEN = "S";
    op.answer("N");
    ASSERT_TRUE(AVISO_440(e, g));
    EXPECT_EQ(g.r.USU_440, "N");
    EXPECT_EQ(g.r.OUTRAVEN, "N");
    // Cancelling the question changes nothing.
    g.r.OUTRAVEN = "S";
    const Gain before = g;
    op.answer("I");
    EXPECT_FALSE(AVISO_440(e, g));
    EXPECT_EQ(g.r.OUTRAVEN, before.r.OUTRAVEN);
    EXPECT_EQ(g.r.USU_440, before.r.USU_440);
}

TEST(CapitalGains, CancelledQuestionsChangeNothing) {
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    // The small-value question.
    Gain g = sale(GAIN_PROPERTY, 20000);
    g.r.OUTRAVEN = "S";
    op.answer("I");
    EXPECT_FALSE(CHECK_VAL(e, g, 30000));
    EXPECT_CENTS(g.r.VAL_ALI, 20000);
    EXPECT_EQ(g.r.PEQ_VALOR, "N");
    EXPECT_EQ(g.r.OUTRAVEN, "S");
    // A sale date of an earlier year not confirmed.
    op.answer("N");
    EXPECT_FALSE(VEIND_VEN(e, g, dmy(10, 5, 2018)));
    EXPECT_EQ(g.r.DATA_ALI, dmy(10, 5, 2020));
    EXPECT_EQ(g.r.VENDAANT, "N");
    op.answer("S");
    EXPECT_TRUE(VEIND_VEN(e, g, dmy(10, 5, 2018)));
    EXPECT_EQ(g.r.VENDAANT, "S");
    EXPECT_EQ(g.r.VEN_PRAZO, "S");
    EXPECT_FALSE(VEIND_VEN(e, g, dmy(2, 1, 2021)));  // after the base year
    // Leaving lots for a cash acquisition.
    g.r.PARCOMPRA = "S";
    CostLots lots = {lot(0, 0, 100, dmy(1, 1, 2010)), lot(0, 0, 200, dmy(1, 1, 2011))};
    op.answer("I");
    EXPECT_FALSE(VE_LETRAN(e, g, lots, "PARCOMPRA", "N"));
    EXPECT_EQ(lots.size(), 2u);
    EXPECT_EQ(g.r.PARCOMPRA, "S");
    op.answer("N");
    EXPECT_TRUE(VE_LETRAN(e, g, lots, "PARCOMPRA", "N"));
    EXPECT_EQ(lots.size(), 2u);
    EXPECT_EQ(g.r.PARCOMPRA, "S");
    op.answer("S");
    EXPECT_TRUE(VE_LETRAN(e, g, lots, "PARCOMPRA", "N"));
    EXPECT_EQ(lots.size(), 1u);
    EXPECT_EQ(g.r.PARCOMPRA, "N");
    // The reinvestment question.
    Gain p = sale(GAIN_PROPERTY, 500000);
    p.RESUL_I = 100000;
    p.r.VAL_PARTE = 0;
    op.answer("I");
    EXPECT_FALSE(AVISO_ART31(e, p));
    EXPECT_EQ(p.r.USA_ART31, "");
    EXPECT_EQ(op.unused_answers(), 0u);
}

TEST(CapitalGains, ReinvestmentWithinFiveYears) {
    ScriptedOperator op;
    GainEnv e;
    e.op = &op;
    Gain g = sale(GAIN_PROPERTY, 500000, dmy(10, 5, 2020));
    g.RESUL_I = 100000;
    g.r.USA_ART31 = "S";
    g.r.VAL_PARTE = 1000;
    e.ULTRESI = dmy(1, 2, 2017);  // used less than five years before
    EXPECT_FALSE(AVISO_ART31(e, g));
    EXPECT_CENTS(g.r.VAL_PARTE, 0);
    EXPECT_TRUE(op.saw("O abatimento s"));
    EXPECT_TRUE(op.saw("01/02/2022"));
    e.ULTRESI = dmy(1, 4, 2020);  // the same purchase: within 180 days
    EXPECT_TRUE(AVISO_ART31(e, g));
    e.ULTRESI = dmy(10, 5, 2015);
    EXPECT_TRUE(AVISO_ART31(e, g));
    // The applied amount cannot exceed the net sale value.
    g.r.VAL_CORR = 10000;
    EXPECT_FALSE(CHECK_PARTE(e, g, 490000.01));
    EXPECT_TRUE(op.saw(cp("O valor não pode ser maior do que o da alienação menos a corretagem!")));
    EXPECT_TRUE(CHECK_PARTE(e, g, 245000));
    EXPECT_NEAR(g.r.PERART31, 50, 1e-9);
}

TEST(CapitalGains, NaturesAndHoldingOperations) {
    GainEnv e;
    e.declarant = "11144477735";
    e.declarant_name = "ANA";
    Gain abroad = sale(GAIN_MOVABLE, 0);
    abroad.r.BEMBRASIL = "N";
    ASSERT_TRUE(MOSTRANAT(e, abroad, 13));
    EXPECT_EQ(trim(abroad.r.NATUOPER), "Credito de Juros de Aplicacao");
    EXPECT_EQ(abroad.r.CPFADQ, "111.444.777-35");
    EXPECT_EQ(abroad.r.NOME_ADQ, "ANA");
    Gain movable = sale(GAIN_MOVABLE, 0);
    EXPECT_FALSE(MOSTRANAT(e, movable, 11));  // blank in Brazil
    EXPECT_FALSE(MOSTRANAT(e, movable, 12));  // only in a final estate declaration
    e.final_estate = true;
    EXPECT_TRUE(MOSTRANAT(e, movable, 1));
    EXPECT_EQ(int(movable.r.CODNATUR), 12);
    Gain holding = sale(GAIN_HOLDING, 0);
    ASSERT_TRUE(MOSTRANAT(e, holding, 3));
    EXPECT_EQ(int(holding.r.TIPOPART), 3);
    Gain currency = sale(GAIN_CURRENCY, 0);
    ASSERT_TRUE(MOSTRANAT(e, currency, 0));
    EXPECT_EQ(int(currency.r.CODNATUR), 10);
    EXPECT_EQ(currency.r.ESPC_BEM, "Dolar (Estados Unidos)");
    EXPECT_EQ(nature_text(currency, 47), "Xelim (Austria)");
    e.final_estate = false;
    ScriptedOperator op;
    e.op = &op;
    ASSERT_TRUE(QUENATUR(e, holding, 2));
    EXPECT_EQ(int(holding.r.COD_OPER), 1);
    holding.r.COD_OPER = 3;
    ASSERT_TRUE(SO_A_VISTA(e, holding, "S"));
    EXPECT_EQ(holding.r.VEN_PRAZO, "N");
    EXPECT_TRUE(op.saw("Ganho Doacao em Adianta. da Legitima somente a vista"));
}

// The description loses its punctuation but the slash, and is cut at fifteen words.
TEST(CapitalGains, DescriptionWithoutPunctuationUpToFifteenWords) {
    struct Case { const char* typed; const char* kept; bool told; };
    const Case cases[] = {
        {"APARTAMENTO 101 RUA A", "APARTAMENTO 101 RUA A", false},
        {"123 CASA, NA RUA B.", "CASA NA RUA B", true},
        {"FRACAO 1/2 DO LOTE 3/B", "FRACAO 1/2 DO LOTE 3/B", false},
        {"APTO 12/A; GARAGEM", "APTO 12/A GARAGEM", true},
        {"A B C D E F G H I J K L M N O P Q", "A B C D E F G H I J K L M N O", true},
    };
    for (const auto& c : cases) {
        ScriptedOperator op;
        GainEnv e;
        e.op = &op;
        const std::string out = FILTRA_TEXTO(e, c.typed);
        EXPECT_EQ(out.size(), 150u);
        EXPECT_EQ(trim(out), c.kept) << c.typed;
        EXPECT_EQ(op.saw("Texto editado"), c.told) << c.typed;
    }
}

TEST(CapitalGains, LotColumnsOfHoldingsAndCurrency) {
    Gain shares = sale(GAIN_HOLDING, 0);
    shares.r.TIPOPART = 1;
    CostLot l;
    EXPECT_TRUE(VER_GAN(GainEnv{}, shares, l, "TIPO_ACAO", Value(2)));
    EXPECT_EQ(l.r.LOTE, "Acao O.Nominativa");
    EXPECT_FALSE(VER_GAN(GainEnv{}, shares, l, "TIPO_ACAO", Value(3)));
    EXPECT_FALSE(VER_GAN(GainEnv{}, shares, l, "TIPO_OPER", Value(4)));
    Gain currency = sale(GAIN_CURRENCY, 0);
    EXPECT_TRUE(VER_GAN(GainEnv{}, currency, l, "TIPO_OPER", Value(2)));
    EXPECT_EQ(l.r.LOTE, "Compra");
}

}  // namespace
}  // namespace tarvo::tax::test
