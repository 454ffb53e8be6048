// The checks of the capital-gain form's fields. Each takes the value typed and answers true to
// accept it; when it accepts, the value and what it implies are in the Gain; when it refuses
// (the operator cancelled a question or the value is wrong) the Gain and the cost lots are
// exactly as before. Questions and messages go to the GainEnv's operator; a check never draws.
// After an accepted value the form runs compute_gain() (capital_gains.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "tax/capital_gains.h"

namespace tarvo::tax {

// VER_UNIC: UNIC_IMOV ("S"/"N"), the taxpayer's only real property. "S" with a sale value above
// 35,000.00 and at most 440,000.00 lets the single-property exemption apply (USU_440 "N"); with
// more than one property in the assets list it says so (and accepts).
bool VER_UNIC(const GainEnv& e, Gain& g, std::string_view value);
// CHECK_VAL: the sale value (VAL_ALI; for an asset abroad VALALIUS in dollars, VAL_ALI becoming
// the net value in reais). Up to the small-value limit it asks whether the sales of the month of
// the same nature exceed it (OUTRAVEN, PEQ_VALOR); real property goes on with AVISO_440.
bool CHECK_VAL(const GainEnv& e, Gain& g, double value);
// AVISO_440: the single property's five-year rule (ULTIMOV) and question (OUTRAVEN, USU_440).
bool AVISO_440(const GainEnv& e, Gain& g);
// PODE_31: whether the amount applied to another residential property (VAL_PARTE) may be typed;
// when not, it and PERART31 are cleared.
bool PODE_31(const GainEnv& e, Gain& g);
// AVISO_ART31: the reinvestment relief's five-year rule (ULTRESI) and question (USA_ART31);
// true when VAL_PARTE may be typed. Declined or refused, VAL_PARTE and PERART31 are cleared.
bool AVISO_ART31(const GainEnv& e, Gain& g);
// CHECK_PARTE: VAL_PARTE not above the net sale value; PERART31 its share of it.
bool CHECK_PARTE(const GainEnv& e, Gain& g, double value);
// CHECK_CORR: the brokerage (VAL_CORR, in dollars abroad) not above the sale value.
bool CHECK_CORR(const GainEnv& e, Gain& g, double value);
// AJUS_TORNA: the cost of a cash acquisition (VALOR_CUST); an exchange whose cash difference is
// more than half of the property exchanged is told to be a payment in kind (and accepted).
bool AJUS_TORNA(const GainEnv& e, Gain& g, double value);
// The last sale date the form accepts: 31/12 of the base year.
Date last_sale_date();
// VEIND_VEN: the sale date. Before 2020 it asks whether instalments of an earlier sale are being
// received (VENDAANT, VEN_PRAZO); after 2020 it is refused.
bool VEIND_VEN(const GainEnv& e, Gain& g, Date value);
// VER_REDU: the acquisition date (required); dates the reductions cannot use are told.
bool VER_REDU(const GainEnv& e, Gain& g, Date value);
// MOSTRANAT: the nature of the operation (CODNATUR, NATUOPER; a holding's TIPOPART; a currency's
// ESPC_BEM; an asset abroad's own buyer for natures 11, 13 and 14). Refused outside the kind's
// list (the form then offers the list); only 12 in a final estate declaration.
bool MOSTRANAT(const GainEnv& e, Gain& g, int code);
// QUENATUR: a holding's operation (COD_OPER 1..4); 2 outside a final estate declaration becomes 1.
bool QUENATUR(const GainEnv& e, Gain& g, int code);
// SO_A_VISTA: a holding's instalment answer (VEN_PRAZO "S"/"N"); only operation 1 may be in
// instalments.
bool SO_A_VISTA(const GainEnv& e, Gain& g, std::string_view value);
// VE_LETRAN: PARCOMPRA (acquisition in lots); leaving lots for a cash acquisition asks before
// the lots after the first are dropped from `lots`. Also VEN_PRAZO ("S"/"N").
bool VE_LETRAN(const GainEnv& e, Gain& g, CostLots& lots, std::string_view field, std::string_view value);
// VER_GAN: a column of the cost-lot editor: TIPO_ACAO (kind of share, LOTE its text), TIPO_OPER
// (movement; LOTE for currency), DATA_CUST (dates the reductions cannot use are told).
bool VER_GAN(const GainEnv& e, const Gain& g, CostLot& lot, std::string_view column, const Value& value);
// VARIOSCPF: MAISDE1, whether the sale has more than one buyer ("S"/"N"); anything else is
// refused with a message.
bool VARIOSCPF(const GainEnv& e, Gain& g, std::string_view value);
// CHECANOME: the several buyers (CPFNOME), each CPF or CNPJ with its dots followed by a comma, its
// name and a comma: identifiers with valid check digits in the odd places, names in the even
// ones, a name after the last identifier. Refused with a message; accepted, CPFNOME holds it.
bool CHECANOME(const GainEnv& e, Gain& g, std::string_view value);

// The pick lists of an empty or unknown code: the natures of the gain's kind ("nn = text"; in
// a final estate declaration only 12 for property and movable assets) and a holding's
// operations, each with its code.
struct Choice {
    int code = 0;
    std::string line;  // code page 850
};
std::vector<Choice> nature_choices(const GainEnv& e, const Gain& g);
std::vector<Choice> operation_choices();

// FILTRA_TEXTO: the asset's description without punctuation (the slash kept), at most 15
// words, padded to 150; a change is told.
std::string FILTRA_TEXTO(const GainEnv& e, std::string_view text);

// The first cost lot of a new acquisition in lots, when the form is completed: an opening
// balance dated DATA_ADQ (31/12/2019 when empty) with the kind of share or movement of the gain;
// for an earlier-year sale with a taxable percentage, the cost not yet received.
void prepare_first_lot(Gain& g, CostLots& lots);

}  // namespace tarvo::tax
