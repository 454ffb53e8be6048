#include "tax/capital_gains.h"

#include <algorithm>
#include <cmath>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "tax/gain_breakdown.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::flag;
namespace {

using G7 = store::Imp07Record;

#define TARVO_MONTHS(name)                                                                                   \
    {                                                                                                        \
        &G7::name##01, &G7::name##02, &G7::name##03, &G7::name##04, &G7::name##05, &G7::name##06,            \
            &G7::name##07, &G7::name##08, &G7::name##09, &G7::name##10, &G7::name##11, &G7::name##12         \
    }
constexpr double G7::*kGainMonths[10][12] = {
    TARVO_MONTHS(REC_MES), TARVO_MONTHS(VAL_TRI), TARVO_MONTHS(DIA_REC), TARVO_MONTHS(IMP_DEV),
    TARVO_MONTHS(IMP_PAG), TARVO_MONTHS(IMP_LEI), TARVO_MONTHS(REC_USA), TARVO_MONTHS(VAL_USA),
    TARVO_MONTHS(VAL_COR), TARVO_MONTHS(VAL_A31),
};
#undef TARVO_MONTHS

double trunc2(double v) { return DESPREZA(v, 14, 2); }

constexpr const char* kPropertyNatures[] = {
    "Venda", "Desapropriacao", "Dacao em pagamento", "Doacao em Adianta.da Legitima", "Outras Doacoes",
    "Procuracao em Causa Propria", "Promessa de Compra e Venda", "Cessao de Direitos/Creditos",
    "Dissolucao Sociedade Conjugal", "Outros", "Permuta com Recebime.de Torna", "Transmissao Causa Mortis",
};
constexpr const char* kAbroadNatures[] = {
    "Resgate Aplicacao Financeira", "Transmissao Causa Mortis", "Credito de Juros de Aplicacao",
    "Alienacao de Acoes em Bolsa", "Alienacao de Acoes em Balcao",
};
struct HoldingNature {
    const char* text;
    int part;
};
constexpr HoldingNature kHoldingNatures[] = {
    {"Acoes", 1}, {"Quotas", 2}, {"FII (Fundo Inves.Imobiliario)", 3}, {"Fundos de Inves.Participacoes", 2},
    {"FI.Cotas de Inv.Fundos Partic", 2}, {"FInves em Empresas Emergentes", 2}, {"Outros", 4},
};
constexpr const char* kHoldingOperations[] = {
    "1 Alienacao/Resgate e outros", "2 Transmissao Causa Mortis", "3 Doacao em Adianta. da Legitima",
    "4 Dissolucao Sociedade Conjugal",
};
// The currencies of a foreign-cash sale, in the order of their nature codes (1..47), with the
// code the filing program knows each by.
struct Currency {
    const char* name;
    const char* code;
};
constexpr Currency kCurrencies[] = {
    {"Bolivar (Venezuela)", "VENEZUE"}, {"Boliviano (Bolivia)", "BOLIVIA"}, {"Coroa (Suecia)", "SUECIA"},
    {"Coroa Dinamarquesa (Dinamarca)", "DINAMAR"}, {"Coroa Eslovaca (Republica Eslovaca)", "ESLOVAQ"},
    {"Coroa Norueguesa (Noruega)", "NORUEGA"}, {"Coroa Tcheca (Republica Theca)", "TCHECO"},
    {"Dolar (Australia)", "AUSTRAL"}, {"Dolar (Canada)", "CANADA"}, {"Dolar (Estados Unidos)", "USA"},
    {"Escudo (Portugal)", "PORTUGA"}, {"Euro (Uniao Europeia)", "EURO"}, {"Florim (Hungria)", "HUNGRIA"},
    {"Florim Holandes (Holanda)", "HOLANDA"}, {"Franco (Belgica)", "BELGICA"}, {"Franco (Franca)", "FRANCA"},
    {"Franco (Luxemburgo)", "LUXEMBU"}, {"Franco (Suica)", "SUICA"}, {"Guarani (Paraguai)", "PARAGUA"},
    {"Iene (Japao)", "JAPAO"}, {"Iuan Renmimbi (China)", "CHINA"}, {"Libra (Egito)", "EGITO"},
    {"Libra Esterlina (Reino Unido)", "REINOU"}, {"Lira (Italia)", "ITALIA"}, {"Marco (Alemanha)", "ALEMANH"},
    {"Marco Finlandes (Finlandia)", "FINLAND"}, {"Novo Sol (Peru)", "PERU"}, {"Outra moeda 1", "OUTRA1"},
    {"Outra moeda 2", "OUTRA2"}, {"Outra moeda 3", "OUTRA3"}, {"Outra moeda 4", "OUTRA4"},
    {"Outra moeda 5", "OUTRA5"}, {"Peseta (Espanha)", "ESPANHA"}, {"Peso (Argentina)", "ARGENTI"},
    {"Peso (Chile)", "CHILE"}, {"Peso (Colombia)", "COLOMB"}, {"Peso (Filipinas)", "FILIPIN"},
    {"Peso (Mexico)", "MEXICO"}, {"Peso (Uruguai)", "URUGUAI"}, {"Rand (Africa do Sul)", "AFRICAS"},
    {"Rublo (Russia)", "RUSSIA"}, {"Rupia (India)", "INDIA"}, {"Shekel (Israel)", "ISRAEL"},
    {"Sucre (Equador)", "EQUADOR"}, {"Won (Coreia do Norte)", "COREIAN"}, {"Won (Coreia do Sul)", "COREIAS"},
    {"Xelim (Austria)", "AUSTRIA"}};

// Months since the year 0, for comparing months of dates.
int month_index(Date d) { return d.year() * 12 + d.month(); }

void gain_warn(const GainEnv& e, const std::string& text) {
    if (e.op) e.op->message(text);
}

// The date a real property's lot is reduced from: its own, else the acquisition date.
Date lot_date(const Gain& g, const CostLot& lot) { return lot.r.DATA_CUST.empty() ? g.r.DATA_ADQ : lot.r.DATA_CUST; }

// The lots the computation reads: every lot of an acquisition in lots, the first one of a cash one.
std::size_t lots_used(const Gain& g, const CostLots& lots) { return g.in_lots() ? lots.size() : std::min<std::size_t>(lots.size(), 1); }

void clear_results(Gain& g) {
    g.RESUL_I = g.CUS_TORNA = g.RESUL_2 = g.RESUL_3 = g.RESUL_4 = g.REDUTOTAL = g.ABATIDO = 0;
    g.PCT_FR1 = g.PCT_FR2 = g.IMP_LIQUIDO = 0;
    g.ROTULO.clear();
}

// Weighted average cost of holdings and foreign cash (kinds 3 and 5).
void average_cost(const GainEnv& e, Gain& g, CostLots& lots) {
    double quantity = 0, cost = 0;
    for (CostLot& lot : lots) {
        auto& l = lot.r;
        const int movement = int(l.TIPO_OPER);
        if (movement == 1 || movement == 2) {
            quantity += l.MOV_ACAO;
            cost += l.VALOR_CUST;
            l.CM_PONDER = DESPREZA(safe_div(cost, quantity), 14, 6);
        } else if (movement == 3) {
            l.CM_PONDER = DESPREZA(safe_div(cost, quantity), 14, 6);
            if (l.MOV_ACAO > quantity)
                gain_warn(e, cp("Atenção! Venda maior que a quantidade de ") +
                                 (g.kind() == GAIN_HOLDING ? cp("Ações") : std::string("Moedas")) + " existentes.");
        }
        l.SALDO_ACAO = quantity;
        l.CMED_COEF = ROUND(cost, 4);
    }
    // The cost of what was sold: the average of what was held times the quantities sold. Without
    // a sale lot the whole holding was sold.
    double held_cost = 0, held = 0, sold = 0, sale_cost = 0;
    bool any_sale = false;
    for (const CostLot& lot : lots) {
        const auto& l = lot.r;
        if (int(l.TIPO_OPER) != 3) {
            held_cost += l.VALOR_CUST;
            held += l.MOV_ACAO;
        } else {
            any_sale = true;
            sold += l.MOV_ACAO;
            sale_cost = safe_div(held_cost, held) * sold;
            if (!l.DATA_CUST.empty()) g.r.DATA_ALI = l.DATA_CUST;
        }
    }
    g.CUST_ITOT = ROUND(any_sale ? sale_cost : held_cost, 2);
    g.VALOR_CUST = g.CUST_ITOT;
}

}  // namespace

double abroad_sale_in_reais(const store::Imp07Record& r) {
    return trunc2(r.VALALIUS * r.DOLARVEN) - trunc2(r.VAL_CORR * r.DOLARVEN);
}

bool Gain::abroad() const { return kind() == GAIN_MOVABLE && flag(r.BEMBRASIL) == 'N'; }
bool Gain::earlier_year() const { return flag(r.VENDAANT) == 'S'; }
bool Gain::instalments() const { return flag(r.VEN_PRAZO) == 'S'; }
bool Gain::in_lots() const { return flag(r.PARCOMPRA) == 'S'; }
bool Gain::shares() const { return kind() == GAIN_HOLDING && int(r.TIPOPART) == 1; }
bool Gain::small_value() const { return flag(r.PEQ_VALOR) == 'S'; }
double Gain::small_value_limit() const { return shares() ? PEQUENO_VALOR_ACOES : PEQUENO_VALOR; }

double& month_field(store::Imp07Record& r, MonthField f, int month) {
    return r.*kGainMonths[int(f)][std::clamp(month, 1, 12) - 1];
}

double month_field(const store::Imp07Record& r, MonthField f, int month) {
    return r.*kGainMonths[int(f)][std::clamp(month, 1, 12) - 1];
}

void clear_months(store::Imp07Record& r) {
    for (const auto& field : kGainMonths)
        for (auto member : field) r.*member = 0;
}

int DIF_MESES(Date sale, Date start) {
    const Date from = start < Date::from_dmy(31, 12, 1995) ? Date::from_dmy(1, 1, 1996) : start;
    const int years = sale.year() > from.year() ? sale.year() - from.year() : 0;
    return 12 * years + (sale.month() - from.month() + 1);
}

int FPER_RED(const GainEnv& e, const Gain& g, Date date) {
    if (e.resident_abroad) return 0;
    const std::string when = DTOC(date);
    if (!g.r.DATA_ADQ.empty() && date < g.r.DATA_ADQ)
        gain_warn(e, cp("Atenção ") + when + " " + cp("é menor que a data de aquisição!\n") +
                         cp("O cálculo não estará correto mantendo essa data!"));
    if (g.r.DATA_ALI.empty()) return 0;
    if (date > g.r.DATA_ALI)
        gain_warn(e, cp("Atenção ") + when + cp(" é maior que a data da venda!\n") +
                         cp("O cálculo não estará correto mantendo essa data!"));
    const int year = date.empty() ? 0 : date.year();
    if (year > 1988) return 0;
    if (year < 1970) return 100;
    return (1989 - year) * 5;
}

ReductionFractions CALC_RED(const GainEnv& e, const Gain& g, Date date) {
    ReductionFractions f;
    const Date sale = g.r.DATA_ALI;
    if (e.resident_abroad || sale.empty()) return f;
    if (!date.empty() && month_index(date) > month_index(sale)) {
        gain_warn(e, "Data invalida. Posterior ao mes da venda");
        return f;
    }
    const int m = DIF_MESES(sale, date);
    if (sale < Date::from_dmy(14, 10, 2005)) {
        f.PER_RED2 = DESPREZA(1 - 1 / std::pow(1.0035, m), 14, 6);
    } else if (sale <= Date::from_dmy(30, 11, 2005)) {
        f.PER_RED1 = DESPREZA(1 - 1 / std::pow(1.006, m), 14, 6);
    } else if (!date.empty() && date.year() > 2005) {
        f.PER_RED2 = ROUND(1 - 1 / std::pow(1.0035, m), 8);
    } else {
        const int m1 = DIF_MESES(Date::from_dmy(30, 11, 2005), date);
        const int m2 = DIF_MESES(sale, Date::from_dmy(1, 12, 2005));
        f.PER_RED1 = ROUND(1 - 1 / std::pow(1.006, m1), 8);
        f.PER_RED2 = ROUND(1 - 1 / std::pow(1.0035, m2), 8);
    }
    if (f.PER_RED1 < 0 || f.PER_RED2 < 0) {
        gain_warn(e, "Data invalida. Posterior ao mes da venda");
        return {};
    }
    return f;
}

void FCALGAN(const GainEnv& e, Gain& g, CostLots& lots) {
    GainEnv quiet = e;
    quiet.op = nullptr;
    const int kind = g.kind();
    if (lots.empty()) lots.push_back({});
    for (CostLot& lot : lots) {
        lot.r.CPF = g.r.CPF;
        lot.r.BEM_NRO = g.r.BEM_NRO;
    }
    if (kind == GAIN_HOLDING || kind == GAIN_CURRENCY) {
        average_cost(e, g, lots);
    } else if (!g.in_lots()) {
        lots.front().r.VALOR_CUST = g.VALOR_CUST;
        lots.front().r.DATA_CUST = g.r.DATA_ADQ;
        g.CUST_ITOT = g.VALOR_CUST;
    } else {
        double total = 0;
        for (const CostLot& lot : lots) total += lot.r.VALOR_CUST;
        g.CUST_ITOT = ROUND(total, 2);
    }
    if (kind == GAIN_PROPERTY) {
        const std::size_t used = lots_used(g, lots);
        for (std::size_t i = 0; i < used; ++i) {
            auto& l = lots[i].r;
            const Date when = g.in_lots() ? lot_date(g, lots[i]) : g.r.DATA_ADQ;
            l.PER_RED = FPER_RED(quiet, g, when);
            const ReductionFractions f = CALC_RED(quiet, g, when);
            l.PER_RED1 = f.PER_RED1;
            l.PER_RED2 = f.PER_RED2;
            // A cash acquisition's one lot is the whole cost, even a cost of zero.
            l.PER_CUST = g.in_lots() ? DESPREZA(safe_div(l.VALOR_CUST, g.CUST_ITOT) * 100, 14, 6) : 100.0;
        }
    }
    g.r.CUS_ATUAL = g.CUST_ITOT;
}

void FCUS_TOT(const GainEnv& e, Gain& g, CostLots& lots) {
    auto& r = g.r;
    clear_results(g);
    r.REDUCAO = r.FATOR1 = r.FATOR2 = 0;
    r.FR1 = r.FR2 = 0;
    if (g.abroad()) {
        CALCPORC(e, g);
        if (!g.in_lots() && !lots.empty()) lots.front().r.VALOR_CUST = g.VALOR_CUST;
        return;
    }
    if (g.kind() != GAIN_PROPERTY) {
        g.RESUL_I = std::max(ROUND(r.VAL_ALI - (r.CUS_ATUAL + r.VAL_CORR), 2), 0.0);
        return;
    }
    const PropertyResult1 result1 = property_result1(r);
    g.CUS_TORNA = result1.exchange_cost;
    const double R1 = result1.gain;
    g.RESUL_I = R1;
    double reduction = 0, f1 = 0, f2 = 0;
    const std::size_t used = lots_used(g, lots);
    for (std::size_t i = 0; i < used; ++i) {
        auto& l = lots[i].r;
        const double s = l.PER_CUST / 100;
        const double gain = std::max(s * R1, 0.0);
        const double redu = l.PER_RED != 0 ? trunc2(s * R1 * l.PER_RED / 100) : 0;
        const double first = trunc2(gain * l.PER_RED1);
        const double lot_f1 = trunc2(first * (100 - l.PER_RED) / 100);
        const double lot_f2 = trunc2(trunc2((gain - first) * l.PER_RED2) * (100 - l.PER_RED) / 100);
        l.VALOR_REDU = redu;
        l.CUST_UNI = ROUND(gain, 2);
        l.RESUL_2 = lot_f1;
        l.RESUL_3 = lot_f2;
        reduction += redu;
        f1 += lot_f1;
        f2 += lot_f2;
    }
    r.REDUCAO = ROUND(reduction, 2);
    r.FATOR1 = ROUND(f1, 2);
    const PropertyResults before_fr2 = property_results(R1, r.REDUCAO, r.FATOR1, 0);
    g.RESUL_2 = before_fr2.gain2;
    g.RESUL_3 = before_fr2.gain3;
    if (!g.in_lots() && used > 0) {
        r.FATOR2 = trunc2(g.RESUL_3 * lots.front().r.PER_RED2);
        r.FR1 = lots.front().r.PER_RED1;
        r.FR2 = lots.front().r.PER_RED2;
    } else {
        r.FATOR2 = ROUND(f2, 2);
        r.FR1 = ROUND(safe_div(r.FATOR1, g.RESUL_2), 8);
        r.FR2 = ROUND(safe_div(r.FATOR2, g.RESUL_3), 8);
    }
    g.PCT_FR1 = r.FR1 * 100;
    g.PCT_FR2 = r.FR2 * 100;
    g.REDUTOTAL = trunc2(r.FATOR1 + r.FATOR2);
    g.RESUL_4 = property_results(R1, r.REDUCAO, r.FATOR1, r.FATOR2).gain4;
}

void CALCPORC(const GainEnv& /*e*/, Gain& g) {
    auto& r = g.r;
    r.VAL_ALI = abroad_sale_in_reais(r);
    const double p = brazil_share(r);
    g.PER_BRASIL = p;
    const double net = r.VALALIUS - r.VAL_CORR;
    r.ALIE_BR = ROUND(net * p / 100, 2);
    r.ALIE_US = ROUND(net * (100 - p) / 100, 2);
    r.GCAP_US = trunc2(std::max(r.ALIE_US - r.AQUI_US, 0.0) * r.DOLARVEN);
    const double sale_br = trunc2(r.ALIE_BR * r.DOLARVEN);
    const double cost_br = trunc2(r.AQUI_BR * r.DOLARAQU);
    r.GCAP_BR = std::max(ROUND(sale_br - cost_br, 2), 0.0);
    g.RESUL_I = ROUND(r.GCAP_US + r.GCAP_BR, 2);
    g.CUST_ITOT = g.VALOR_CUST = r.CUS_ATUAL = ROUND(cost_br + r.AQUI_US * r.DOLARAQU, 2);
}

void CALC_LUCRO(const GainEnv& /*e*/, Gain& g) {
    auto& r = g.r;
    const double R1 = g.RESUL_I;
    bool exempt = false;
    double relief = 0;
    if (g.kind() == GAIN_PROPERTY) {
        const double base = ROUND(R1 - r.REDUCAO - g.REDUTOTAL, 2);
        const PropertyRelief chosen = property_relief(r, base, g.RESUL_4);
        relief = chosen.amount;
        exempt = chosen.kind == Relief::SMALL_VALUE || chosen.kind == Relief::SINGLE_PROPERTY;
        if (chosen.kind == Relief::REINVESTMENT) g.ROTULO = "Aplic.em outro Imov";
        if (chosen.kind == Relief::SMALL_VALUE) g.ROTULO = "Reducao Peq. valor ";
        if (chosen.kind == Relief::SINGLE_PROPERTY) g.ROTULO = "Reducao Unic Imovel";
        g.ABATIDO = relief;
        r.GAN_TRIV = ROUND(base - relief, 2);
        if (R1 > 0) {
            VALIMP(g);
            r.VAL_NAOTRI = exempt ? R1 : std::max(ROUND(r.REDUCAO + g.REDUTOTAL + relief, 2), 0.0);
        } else {
            r.GAN_TRIV = r.PERIMP = r.VAL_IMPOSV = r.VAL_NAOTRI = 0;
        }
    } else if (g.kind() == GAIN_CURRENCY) {
        r.GAN_TRIV = R1;
        r.VAL_NAOTRI = 0;
        VALIMP(g);
    } else if (g.small_value() && g.kind() != GAIN_CURRENCY) {
        r.GAN_TRIV = r.PERIMP = r.VAL_IMPOSV = 0;
        r.VAL_NAOTRI = R1;
        g.ABATIDO = R1;
        g.ROTULO = "Reducao Peq. valor ";
        exempt = true;
    } else {
        r.GAN_TRIV = R1;
        r.VAL_NAOTRI = 0;
        if (R1 > 0) VALIMP(g);
        else r.PERIMP = r.VAL_IMPOSV = 0;
    }
    // Movable assets: an earlier-year sale keeps no untaxed amount.
    if (g.earlier_year() && (g.kind() == GAIN_PROPERTY || g.kind() == GAIN_MOVABLE)) r.VAL_NAOTRI = 0;
    if (g.abroad()) {
        if (trim(r.CODEXTE).empty()) r.IMP_PAGEX = 0;
        g.IMP_LIQUIDO = std::max(ROUND(r.VAL_IMPOSV - r.IMP_PAGEX, 2), 0.0);
    } else if (g.kind() == GAIN_HOLDING) {
        g.IMP_LIQUIDO = std::max(ROUND(r.VAL_IMPOSV - r.LEI_11083, 2), 0.0);
    } else {
        g.IMP_LIQUIDO = r.VAL_IMPOSV;
    }
}

TaxAndRate progressive_tax(double gain, double earlier_gain, int sale_year, bool real_estate_fund) {
    TaxAndRate t;
    if (to_cents(gain) <= 0) return t;
    if (real_estate_fund || (sale_year != 0 && sale_year < ANO_PROGRESSIVO)) {
        t.rate = real_estate_fund ? 20.0 : 15.0;
        t.tax = trunc2(gain * t.rate / 100);
        return t;
    }
    // Each part of the gain pays the rate of the bracket it falls in, placed above the gain of
    // the earlier sales of the same asset; each part's tax is cut to cents.
    const double low = std::max(earlier_gain, 0.0);
    const double high = low + gain;
    double bottom = 0;
    int brackets = 0;
    double only_rate = 0;
    for (const GainBracket& b : kGainBrackets) {
        const double part = ROUND(std::min(high, b.top) - std::max(low, bottom), 2);
        if (part > 0) {
            t.tax += trunc2(part * b.rate / 100);
            ++brackets;
            only_rate = b.rate;
        }
        bottom = b.top;
    }
    t.tax = ROUND(t.tax, 2);
    t.rate = brackets == 1 ? only_rate : ROUND(safe_div(t.tax, gain) * 100, 6);
    return t;
}

double VALIMP(Gain& g) {
    const bool fund = g.kind() == GAIN_HOLDING && int(g.r.TIPOPART) == 3;
    const int year = g.r.DATA_ALI.empty() ? 0 : g.r.DATA_ALI.year();
    const TaxAndRate t = progressive_tax(g.r.GAN_TRIV, g.r.GANHOAN, year, fund);
    g.r.PERIMP = t.rate;
    g.r.VAL_IMPOSV = t.tax;
    return t.tax;
}

double FPER_TRI(Gain& g) {
    auto& r = g.r;
    r.PER_TRI = taxable_percent(r);
    return r.PER_TRI;
}

void compute_gain(const GainEnv& e, Gain& g, CostLots& lots) {
    FCALGAN(e, g, lots);
    FCUS_TOT(e, g, lots);
    CALC_LUCRO(e, g);
    if (!g.earlier_year()) FPER_TRI(g);
}

void fill_cash_month(Gain& g) {
    auto& r = g.r;
    clear_months(r);
    r.DATA_PAR = Date();
    r.VAL_TRIBU = (r.GAN_TRIV < 0 || small_value_exempt(r) || single_property_exempt(r)) ? 0 : r.GAN_TRIV;
    r.GAN_TRIP = 0;
    r.VAL_IMPOSP = 0;
    if (!r.DATA_ALI.empty()) {
        const int m = r.DATA_ALI.month();
        month_field(r, MonthField::VAL_TRI, m) = r.VAL_TRIBU;
        month_field(r, MonthField::IMP_PAG, m) = r.IMPPAGO;
        month_field(r, MonthField::VAL_A31, m) = r.VAL_PARTE;
        month_field(r, MonthField::VAL_COR, m) = r.VAL_CORR;
        if (g.abroad()) {
            month_field(r, MonthField::REC_USA, m) = r.VALALIUS;
            month_field(r, MonthField::VAL_USA, m) = r.DOLARVEN;
            month_field(r, MonthField::REC_MES, m) = ROUND(r.VALALIUS * r.DOLARVEN, 2);
            month_field(r, MonthField::IMP_LEI, m) = r.IMP_PAGEX;
        } else {
            if (g.kind() == GAIN_MOVABLE) month_field(r, MonthField::REC_MES, m) = r.VAL_ALI;
            month_field(r, MonthField::IMP_LEI, m) = r.LEI_11083;
        }
        // The month's tax due as every reader of the months takes it: less what was withheld
        // at source or paid abroad.
        if (r.DATA_ALI.year() == year::NANOANTER) month_field(r, MonthField::IMP_DEV, m) = gain_breakdown(r).month(m).tax;
        else month_field(r, MonthField::IMP_DEV, m) = r.VAL_IMPOSV;
    }
    r.VAL_RECOL = r.VAL_ALI;
    r.CORR_ANTE = 0;
}

void settle_flags(const GainEnv& e, Gain& g) {
    auto& r = g.r;
    if (int(r.TIPO_BEM) == 0) r.TIPO_BEM = GAIN_PROPERTY;
    if (flag(r.MAISDE1) == ' ') r.MAISDE1 = "N";
    if (int(r.COD_OPER) == 0) r.COD_OPER = 1;
    const int kind = g.kind();
    if (kind == GAIN_HOLDING || kind == GAIN_CURRENCY) r.PARCOMPRA = "S";
    if (kind == GAIN_HOLDING && holding_part(int(r.CODNATUR)) != 0) r.TIPOPART = holding_part(int(r.CODNATUR));
    if (kind == GAIN_HOLDING && int(r.COD_OPER) != 1) r.VEN_PRAZO = "N";
    if (!r.DATA_ALI.empty()) {
        if (r.DATA_ALI.year() < year::NANOANTER) {
            r.VENDAANT = "S";
            r.VEN_PRAZO = "S";
        } else {
            r.VENDAANT = "N";
        }
    }
    if (flag(r.VEN_PRAZO) == ' ') r.VEN_PRAZO = "N";
    if (g.earlier_year() && to_cents(r.VAL_ANTE) != 0) {
        // The sale value of the year of the sale.
        if (g.abroad()) r.VALALIUS = r.VAL_ANTE;
        else r.VAL_ALI = r.VAL_ANTE;
    }
    if (g.abroad()) r.VAL_ALI = abroad_sale_in_reais(r);
    if (g.abroad() && int(r.CODNATUR) == 13) r.PEQ_VALOR = "N";
    if (kind == GAIN_CURRENCY || to_cents(r.VAL_ALI) > to_cents(g.small_value_limit())) r.PEQ_VALOR = "N";
    if (flag(r.PEQ_VALOR) == ' ') r.PEQ_VALOR = "N";
    if (kind == GAIN_PROPERTY) {
        const bool in_range = r.VAL_ALI > PEQUENO_VALOR && to_cents(r.VAL_ALI) <= to_cents(UNICO_IMOVEL);
        if (flag(r.UNIC_IMOV) != 'S' || !in_range) r.USU_440 = "S";
        else if (flag(r.USU_440) == ' ') r.USU_440 = flag(r.OUTRAVEN) == 'S' ? "S" : "N";
        if (flag(r.UNIC_IMOV) == ' ') r.UNIC_IMOV = "N";
        // The reinvestment relief where it may be used, as a share of the net sale value.
        const bool no_relief = e.resident_abroad || (flag(r.USU_440) == 'N' && g.small_value()) ||
                               single_property_exempt(r) ||
                               (g.small_value() && to_cents(r.VAL_ALI) <= to_cents(PEQUENO_VALOR)) ||
                               flag(r.USA_ART31) == 'N';
        if (no_relief) r.VAL_PARTE = 0;
        r.PERART31 = std::clamp(ROUND(safe_div(r.VAL_PARTE, r.VAL_ALI - r.VAL_CORR) * 100, 6), 0.0, 100.0);
    } else {
        r.VAL_PARTE = r.PERART31 = 0;
    }
}

std::string currency_code(std::string_view currency_name) {
    const std::string name = trim(currency_name);
    for (const Currency& c : kCurrencies)
        if (name == c.name) return c.code;
    return {};
}

std::string nature_text(const Gain& g, int code) {
    if (code < 1 || code > nature_limit(g)) return {};
    switch (g.kind()) {
        case GAIN_HOLDING: return kHoldingNatures[code - 1].text;
        case GAIN_CURRENCY: return kCurrencies[code - 1].name;
        case GAIN_MOVABLE:
            if (g.abroad() && code >= 11) return kAbroadNatures[code - 11];
            if (code == 11) return {};
            return kPropertyNatures[code - 1];
        default: return kPropertyNatures[code - 1];
    }
}

int nature_limit(const Gain& g) {
    switch (g.kind()) {
        case GAIN_HOLDING: return 7;
        case GAIN_CURRENCY: return int(std::size(kCurrencies));
        case GAIN_MOVABLE: return g.abroad() ? 15 : 12;
        default: return 12;
    }
}

int holding_part(int code) { return code >= 1 && code <= 7 ? kHoldingNatures[code - 1].part : 0; }

std::string holding_operation_text(int code) {
    return code >= 1 && code <= 4 ? kHoldingOperations[code - 1] : std::string();
}

}  // namespace tarvo::tax
