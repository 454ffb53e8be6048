// Capital gains of the sales of 2020: the gain of one sale (real property, movable asset in
// Brazil or abroad, equity holding, foreign cash), its cost lots, the Law 7.713 reduction and
// the reduction factors FR1/FR2 of Law 11.196, the exemptions (small value, single property,
// reinvestment), the progressive tax and the taxable percentage.
//
// The routines work on a Gain: the working values of one record of the gains table (table 7)
// plus the results the form shows that no field stores, and on its cost lots (table 8). They
// never touch a table (gain_records.h moves gains and lots to and from the working copies)
// and never draw: a GainEnv carries the declaration values they read and the operator that
// shows their warnings (none: silent, as the batch recomputation runs).
//
// A form calls compute_gain() after each accepted value: it recomputes every result from the
// current field values, so that the stored results always follow the last typed values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "store/records.h"

namespace tarvo {
class Operator;
}

namespace tarvo::tax {

// Gain kinds (TIPO_BEM).
enum GainKind { GAIN_PROPERTY = 1, GAIN_MOVABLE = 2, GAIN_HOLDING = 3, GAIN_VARIABLE = 4, GAIN_CURRENCY = 5 };

// The progressive brackets of the gains (Law 13.259): upper limit and rate in percent.
struct GainBracket {
    double top;
    double rate;
};
inline constexpr GainBracket kGainBrackets[] = {
    {5000000.00, 15.0}, {10000000.00, 17.5}, {30000000.00, 20.0}, {1e300, 22.5}};

// The limits of the exemptions.
inline constexpr double PEQUENO_VALOR = 35000.00;         // small value, every kind but shares
inline constexpr double PEQUENO_VALOR_ACOES = 20000.00;   // small value, shares (TIPOPART 1)
inline constexpr double UNICO_IMOVEL = 440000.00;         // single property
inline constexpr int DIAS_REAPLICACAO = 180;              // reinvestment in another residential property
inline constexpr int ANO_PROGRESSIVO = 2017;              // sales from this year on pay the progressive rates

// The declaration values the gain rules read.
struct GainEnv {
    bool resident_abroad = false;  // EXTERIOR "S": no reductions, no reinvestment relief
    bool final_estate = false;     // DecFinal "S"
    std::string declarant;         // the declarant's CPF
    std::string declarant_name;    // and name (NOMECONTR)
    Date ULTRESI;                  // last sale that used the reinvestment relief
    Date ULTIMOV;                  // last property sale that used the single-property exemption
    Operator* op = nullptr;        // warnings and questions; null: silent
};

// One cost lot and the record of the working copy of table 8 it came from (0: new).
struct CostLot {
    std::uint32_t recno = 0;
    store::Imp08Record r;
};
using CostLots = std::vector<CostLot>;

// The gain being edited or recomputed.
struct Gain {
    store::Imp07Record r;     // the record's fields as working values
    std::uint32_t recno = 0;  // its record in the working copy of table 7

    // The form's cost field of a cash acquisition (the first cost lot's VALOR_CUST).
    double VALOR_CUST = 0;

    // Results shown on the form that no field stores.
    double RESUL_I = 0;    // Result 1: the gross gain
    double CUS_TORNA = 0;  // cost attributed to the cash difference of an exchange (nature 11)
    double CUST_ITOT = 0;  // total cost of the lots
    double RESUL_2 = 0, RESUL_3 = 0, RESUL_4 = 0;  // after the Law 7.713 reduction, FR1, FR2
    double REDUTOTAL = 0;  // FATOR1 + FATOR2
    double ABATIDO = 0;    // exempt or relieved amount of the exemption row
    std::string ROTULO;    // label of that row ("" none)
    double PCT_FR1 = 0, PCT_FR2 = 0;  // FR1 and FR2 reductions shown in percent
    double PER_BRASIL = 0;            // movable asset abroad: share of the cost paid with money earned in Brazil
    double IMP_LIQUIDO = 0;           // tax after the credit of the tax withheld or paid abroad
    int IMOVEIS = 0;                  // properties in the assets list (counted when the gain is opened)
    Date DATA_ESPO;                   // final estate declaration: date of the partition

    int kind() const { return int(r.TIPO_BEM); }
    bool abroad() const;          // movable asset abroad (kind 2, BEMBRASIL "N")
    bool earlier_year() const;    // VENDAANT "S": sold in an earlier year, instalments received in 2020
    bool instalments() const;     // VEN_PRAZO "S"
    bool in_lots() const;         // PARCOMPRA "S"
    bool shares() const;          // kind 3 with TIPOPART 1
    bool small_value() const;     // PEQ_VALOR "S"
    // The small-value limit of this gain: 20,000.00 for shares, 35,000.00 otherwise.
    double small_value_limit() const;
};

// ---- the month fields of a gain record, by month 1..12
enum class MonthField { REC_MES, VAL_TRI, DIA_REC, IMP_DEV, IMP_PAG, IMP_LEI, REC_USA, VAL_USA, VAL_COR, VAL_A31 };
double& month_field(store::Imp07Record& r, MonthField f, int month);
double month_field(const store::Imp07Record& r, MonthField f, int month);
// Every month field of the twelve months set to 0.
void clear_months(store::Imp07Record& r);

// ---- the rules
// A movable asset abroad: the sale value in reais (VAL_ALI), net of the brokerage, both
// converted at the rate of the sale.
double abroad_sale_in_reais(const store::Imp07Record& r);
// DIF_MESES: months from `start` to `sale`, both months counted; a start before 31/12/1995
// counts from January 1996.
int DIF_MESES(Date sale, Date start);
// FPER_RED: the Law 7.713 reduction percentage of an acquisition date (100 before 1970, 5 points
// less per year up to 1988, 0 from 1989; 0 for a resident abroad or without a sale date). With
// an operator, a date before DATA_ADQ or after DATA_ALI is warned about.
int FPER_RED(const GainEnv& e, const Gain& g, Date date);
// CALC_RED: the fractions 1 - FR1 and 1 - FR2 (PER_RED1, PER_RED2) of an acquisition date for
// the gain's sale date. A date after the month of the sale gives 0 and, with an operator,
// "Data invalida. Posterior ao mes da venda".
struct ReductionFractions {
    double PER_RED1 = 0;
    double PER_RED2 = 0;
};
ReductionFractions CALC_RED(const GainEnv& e, const Gain& g, Date date);

// FCALGAN: the cost lots. A cash acquisition keeps one lot holding VALOR_CUST and DATA_ADQ; real
// property stores each lot's reduction percentages and share of the cost; holdings and foreign
// cash walk the lots for the weighted average cost and take the cost and date of the sale from
// the sale lots. Sets CUST_ITOT and CUS_ATUAL (the cost used).
void FCALGAN(const GainEnv& e, Gain& g, CostLots& lots);
// FCUS_TOT: real property's gain and reductions (Result 1 to 4, REDUCAO, FATOR1, FATOR2, FR1, FR2)
// and each lot's share of them; other kinds only Result 1.
void FCUS_TOT(const GainEnv& e, Gain& g, CostLots& lots);
// CALCPORC: movable asset abroad: the sale value in reais, the split of the sale and the cost
// by the origin of the money, the gain of each part (ALIE_BR, ALIE_US, GCAP_BR, GCAP_US) and the
// cost in reais (CUS_ATUAL).
void CALCPORC(const GainEnv& e, Gain& g);
// CALC_LUCRO: the exemptions, the taxable gain GAN_TRIV, the tax VAL_IMPOSV and its rate, the
// untaxed amount VAL_NAOTRI.
void CALC_LUCRO(const GainEnv& e, Gain& g);
// VALIMP: the tax of GAN_TRIV placed above the earlier gain GANHOAN (15 / 17.5 / 20 / 22.5 %
// above 5, 10 and 30 million reais, each part cut to cents; 15 % for sales before 2017; 20 %
// for real-estate fund units); sets PERIMP and answers the tax.
double VALIMP(Gain& g);
// The same rule on bare values: the tax and the rate in percent.
struct TaxAndRate {
    double tax = 0;
    double rate = 0;
};
TaxAndRate progressive_tax(double gain, double earlier_gain, int sale_year, bool real_estate_fund);
// FPER_TRI: the taxable percentage of the net sale value (PER_TRI), 8 decimals.
double FPER_TRI(Gain& g);

// The whole recomputation chain: FCALGAN, FCUS_TOT (CALCPORC abroad), CALC_LUCRO, FPER_TRI for a
// sale of 2020; the money results rounded to cents as their fields keep them.
void compute_gain(const GainEnv& e, Gain& g, CostLots& lots);

// A sale paid at once: the twelve months cleared and the month of the sale given the whole
// sale (taxable gain, tax, tax paid, brokerage, applied amount, amount received).
void fill_cash_month(Gain& g);

// The declaration-wide consequences of the typed values that the form's checks apply whatever
// the answers: kind 0 is real property; holdings and currency are bought in lots; a holding's
// kind follows its nature; a sale before 2020 is an earlier-year instalment sale; no small-value
// exemption above its limit; no single-property exemption without a single property or outside
// its limits (a blank answer taken as the form would have set it); no reinvestment relief where
// it cannot be used, and its percentage of the net sale value.
void settle_flags(const GainEnv& e, Gain& g);

// The filing program's code of a foreign currency named as the gain's nature text names it
// ("Dolar (Estados Unidos)" -> "USA"); empty when the name is not in the list.
std::string currency_code(std::string_view currency_name);
// Texts of the natures of operation (CODNATUR): real property, movable asset in Brazil or
// abroad, holding kind, currency. Empty for a code outside the kind's list.
std::string nature_text(const Gain& g, int code);
// The highest nature code of the gain's kind (12, 12, 15, 7, 47).
int nature_limit(const Gain& g);
// TIPOPART of a holding nature (1..7), 0 outside.
int holding_part(int code);
// The holding operations (COD_OPER 1..4) as the pick list shows them.
std::string holding_operation_text(int code);

}  // namespace tarvo::tax
