// The gains and cost lots the capital-gain tests start from, as their forms would leave them.
#pragma once

#include "core/date.h"
#include "tax/capital_gains.h"

namespace tarvo::tax::test {

inline Date dmy(int d, int m, int y) { return Date::from_dmy(d, m, y); }

// A cash sale of 2020 of one kind.
inline Gain sale(int kind, double value, Date sold = dmy(10, 5, 2020)) {
    Gain g;
    g.r.TIPO_BEM = kind;
    g.r.BEM_NRO = 1;
    g.r.VAL_ALI = value;
    g.r.DATA_ALI = sold;
    g.r.VENDAANT = "N";
    g.r.VEN_PRAZO = "N";
    g.r.PEQ_VALOR = "N";
    g.r.COD_OPER = 1;
    if (kind == GAIN_MOVABLE) g.r.BEMBRASIL = "S";
    return g;
}

// A sale of 2020 received in instalments, of the taxable percentage given, taxed at 15 %.
inline Gain instalment_sale(int kind, double value, double taxable_percent, Date sold = dmy(10, 1, 2020)) {
    Gain g;
    g.r.TIPO_BEM = kind;
    g.r.BEM_NRO = 1;
    if (kind == GAIN_MOVABLE) g.r.BEMBRASIL = "S";
    g.r.VAL_ALI = value;
    g.r.DATA_ALI = sold;
    g.r.VEN_PRAZO = "S";
    g.r.VENDAANT = "N";
    g.r.PEQ_VALOR = "N";
    g.r.PER_TRI = taxable_percent;
    g.r.GAN_TRIV = value * taxable_percent / 100;
    return g;
}

// A movable asset abroad bought for US$ 10,000.00 (6,000.00 earned in Brazil at 2.0000,
// 4,000.00 earned abroad) and sold for US$ 20,000.00 at 5.0000.
inline void sold_abroad(Gain& g) {
    g.r.BEMBRASIL = "N";
    g.r.AQUI_BR = 6000;
    g.r.AQUI_US = 4000;
    g.r.DOLARAQU = 2;
    g.r.DOLARVEN = 5;
    g.r.VALALIUS = 20000;
    g.r.CODEXTE = "249";
}

// A cost lot: its movement (TIPO_OPER), quantity, cost and date.
inline CostLot lot(int movement, double quantity, double cost, Date when) {
    CostLot l;
    l.r.TIPO_OPER = movement;
    l.r.MOV_ACAO = quantity;
    l.r.VALOR_CUST = cost;
    l.r.DATA_CUST = when;
    return l;
}

}  // namespace tarvo::tax::test
