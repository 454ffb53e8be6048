// Pages 14 and 15: the rural activity of one location (Brazil or abroad). The first page holds
// the properties, the monthly revenues and expenses and the result; the second the herd
// movement, the assets and the debts of the activity.
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"
#include "tax/rural.h"

namespace tarvo::reports {

using namespace detail;

namespace {

bool abroad(char location) { return tax::rural_location(location) == 'N'; }

// Whether a row of a rural list belongs to the location.
bool here(store::Table& t, char location) {
    return (trimmed(t, "ATV_BRASIL") == "N") == abroad(location);
}

void rural_title(PageContext& c, char location) {
    CABEC_PAG(c, 0);
    line(c, 0, abroad(location) ? "ATIVIDADE RURAL - EXTERIOR" : "ATIVIDADE RURAL - BRASIL");
    line(c, 0, c.LIN_DIV1);
}

// The description of a list row in lines of `width` characters from column `col`.
void wrapped(PageContext& c, int col, const std::string& text, std::size_t width) {
    std::size_t pos = 0;
    do {
        if (pos > 0) ++c.QLIN;
        c.at(col, text.substr(pos, width));
        pos += width;
    } while (pos < text.size());
}

void properties(PageContext& c, char location) {
    line(c, 0, "IDENTIFICACAO DOS IMOVEIS EXPLORADOS");
    const bool ext = abroad(location);
    if (ext) line(c, 0, "Cod % Part Cond Nome do Imovel                                 Pais");
    else {
        c.at(0, "Cod % Part Cond Nome do Imovel");
        c.at(57, "Area (ha)");
        line(c, 67, "Nro.R.Fed");
    }
    bool any = false;
    each_record(c, 16, 0, [&](store::Table& t) {
        if (!here(t, location)) return;
        any = true;
        PULA_PAG(c, ext ? 3 : 2);
        c.at(0, STRZERO(number(t, "I2R_07"), 2));
        c.at(4, transform(t.get("I2R_04"), "@Z 999.99"));
        c.at(13, STR(number(t, "I2R_05"), 1));
        if (ext) {
            c.at(16, trimmed(t, "I2R_01").substr(0, 45));
            line(c, 64, trimmed(t, "CODPAIS"));
        } else {
            c.at(16, trimmed(t, "I2R_01").substr(0, 37));
            c.at(57, transform(t.get("I2R_02"), "@ez 999,999.9"));  // 9 cells, under "Area (ha)"
            line(c, 67, transform(Value(pad_right(trimmed(t, "I2R_03"), 8)), "@r 9999999.9"));
        }
        line(c, 16, "Local: " + trimmed(t, "I2R_06"));
        if (ext) {
            c.at(4, "Receita " + trim(money(number(t, "RECEXT"))) + "  Despesa " + trim(money(number(t, "DESEXT"))));
            line(c, 44, "Moeda/US$ " + trim(transform(t.get("VALUSE"), "@EZ 99,999.99")) + "  Resultado US$ " +
                            trim(money(number(t, "RESUS"))));
        }
    });
    if (!any) line(c, 0, "Sem informacoes");
}

void monthly(PageContext& c, const store::Imp15Record& r) {
    PULA_PAG(c, 16);
    ++c.QLIN;
    line(c, 0, "RECEITAS E DESPESAS MENSAIS");
    c.at(0, "Mes");
    c.at(18, "Receitas");
    line(c, 37, "Despesas");
    for (int m = 1; m <= 12; ++m) {
        const double in = r.get("I3_" + STRZERO(m, 2) + "OR").number();
        const double out = r.get("I3_" + STRZERO(m, 2) + "OD").number();
        c.at(0, TRAZ_MES(m));
        put_money(c, 12, in);
        put_money(c, 31, out);
        ++c.QLIN;
    }
    // The year's totals as the result below uses them.
    c.at(0, "Total");
    put_money(c, 12, r.I4R_01);
    put_money(c, 31, r.I4R_02);
    ++c.QLIN;
}

void result(PageContext& c, char location, const store::Imp15Record& r) {
    PULA_PAG(c, 14);
    ++c.QLIN;
    line(c, 0, "APURACAO DO RESULTADO");
    if (abroad(location)) {
        amount_line(c, "Resultado em US$", r.I4R_01);
        c.at(0, pad_right("Cotacao do dolar ", 52, '.'));
        line(c, 54, pad_left(trim(transform(Value(c.d->tax.NVALDOLAR), "@E 99,999.9999")), 18));
        amount_line(c, "Resultado I em R$", r.I4R_03);
    } else {
        amount_line(c, "Receita Bruta Total", r.I4R_01);
        amount_line(c, "Despesas de Custeio e Investimentos", r.I4R_02);
        amount_line(c, "Resultado I", r.I4R_03);
    }
    amount_line(c, "Saldo de prejuizo(s) de Exercicio(s) Anterior(es)", r.I4R_04);
    amount_line(c, "Compensacao de prejuizo(s) anterior(es)", r.I4R_05);
    amount_line(c, "Opcao pelo limite de 20% sobre a Receita Bruta", r.I4R_06);
    c.at(0, pad_right("Optou pelo limite de 20% ", 52, '.'));
    line(c, 69, yes_no(tax::optou_20(*c.d, location) ? "S" : "N"));
    amount_line(c, "RESULTADO TRIBUTAVEL", r.I4R_07);
    amount_line(c, "Saldo de prejuizo(s) a compensar", r.I5_08);
    amount_line(c, "Adiantamento recebido em 20" + std::string(year::CANOANTER) + " (venda futura)", r.I5_09);
    amount_line(c, "Adiantamento anterior computado como receita", r.I5_10);
    amount_line(c, "RESULTADO NAO TRIBUTAVEL", r.I6_10);
}

const char* const kSpecies[5] = {"Bovinos e Bufalinos", "Suinos", "Caprinos e Ovinos", "Asininos, Equinos e Muares",
                                 "Outros"};

void herd(PageContext& c, const store::Imp15Record& r) {
    line(c, 0, "MOVIMENTACAO DO REBANHO (quantidade de animais)");
    static const int cols[6] = {28, 37, 46, 55, 64, 73};
    static const char* const headings[6] = {"Inicial", "Compras", "Nascim.", "Consumo", "Vendas", "Final"};
    c.at(0, "Especie");
    for (int k = 0; k < 6; ++k) c.at(cols[k] + 7 - int(std::string_view(headings[k]).size()), headings[k]);
    ++c.QLIN;
    const auto& species = tax::herd_species();
    for (std::size_t i = 0; i < species.size(); ++i) {
        std::string name = kSpecies[i];
        if (i == 4 && !trim(r.I7_V1).empty()) name += ": " + trim(r.I7_V1);
        c.at(0, name.substr(0, 27));
        for (int k = 1; k <= 6; ++k) {
            const double n = k <= 5 ? r.get("I7_" + std::to_string(k) + species[i]).number()
                                    : tax::herd_final(r, species[i]);
            c.at(cols[k - 1], transform(Value(n), "@Ez 999,999"));
        }
        ++c.QLIN;
    }
}

void assets(PageContext& c, char location) {
    PULA_PAG(c, 5);
    ++c.QLIN;
    line(c, 0, "BENS DA ATIVIDADE RURAL");
    const bool ext = abroad(location);
    c.at(0, "Item Cod Discriminacao");
    c.at(57, "Valor em R$");
    line(c, 73, ext ? "Pais" : "St");
    bool any = false;
    double total = 0;
    each_record(c, 17, 0, [&](store::Table& t) {
        if (!here(t, location)) return;
        any = true;
        const std::string text = trimmed(t, "I8R_1");
        PULA_PAG(c, int(text.size() / 44) + 1);
        c.at(0, item_number(int(number(t, "ITEM"))));
        c.at(5, STRZERO(number(t, "CODIGO"), 3));
        put_money(c, 54, number(t, "I8R_2"));
        c.at(73, ext ? trimmed(t, "I8R_3") : STR(number(t, "I8R_4"), 1));
        wrapped(c, 9, text, 44);
        ++c.QLIN;
        total += number(t, "I8R_2");
    });
    if (!any) {
        line(c, 0, "Sem informacoes");
        return;
    }
    c.at(9, "TOTAL");
    put_money(c, 54, ROUND(total, 2));
    ++c.QLIN;
}

void debts(PageContext& c, char location) {
    const tax::RuralDebts sums = tax::rural_debt_totals(*c.d, location);
    PULA_PAG(c, 5);
    ++c.QLIN;
    line(c, 0, "DIVIDAS VINCULADAS A ATIVIDADE RURAL");
    const auto& s = c.d->sum;
    std::string first = std::string("31/12/20") + year::CANOANTES, second = std::string("31/12/20") + year::CANOANTER;
    if (trim(s.DecFinal) == "S") first = " Data Partilha", second = " Val. Transf. ";
    else if (trim(s.DecSaida) == "S") second = "Dt.Nao Resid.";
    c.at(0, c.STRING1 + "Item Discriminacao");
    c.at(60, pad_left(first, 14));
    c.at(79, pad_left(second, 14));
    c.at(98, pad_left("Pago em 20" + std::string(year::CANOANTER), 14));
    line(c, 117, pad_left("Amortizado", 14));
    bool any = false;
    each_record(c, 18, 0, [&](store::Table& t) {
        if (!here(t, location)) return;
        any = true;
        const std::string text = trimmed(t, "I9R_1");
        PULA_PAG(c, int(text.size() / 54) + 1);
        c.at(0, c.STRING1 + item_number(int(number(t, "ITEM"))));
        put_money(c, 60, number(t, "I9R_2"));
        put_money(c, 79, number(t, "I9R_3"));
        put_money(c, 98, number(t, "I9R_4"));
        put_money(c, 117, tax::rural_amortised(number(t, "I9R_2"), number(t, "I9R_3")));
        wrapped(c, 5, text, 54);
        ++c.QLIN;
    });
    if (!any) {
        line(c, 0, "Sem informacoes");
        return;
    }
    c.at(5, "TOTAL");
    put_money(c, 60, sums.before);
    put_money(c, 79, sums.now);
    put_money(c, 98, sums.paid);
    put_money(c, 117, sums.amortised);
    ++c.QLIN;
}

}  // namespace

void FAZ_RURAL1(PageContext& c, char location) {
    const store::Imp15Record& r = tax::rural_record(*c.d, location);
    rural_title(c, location);
    properties(c, location);
    if (!abroad(location)) monthly(c, r);
    result(c, location, r);
}

void FAZ_RURAL2(PageContext& c, char location) {
    const store::Imp15Record& r = tax::rural_record(*c.d, location);
    rural_title(c, location);
    herd(c, r);
    assets(c, location);
    debts(c, location);
}

void rural_pages(PageContext& c, bool first, bool second) {
    const Declaration& d = *c.d;
    if (!d.has_rural()) return;
    for (char location : {'S', 'N'}) {
        if (location == 'N' && !tax::abroad_active(d)) break;
        if (first) FAZ_RURAL1(c, location);
        if (second) FAZ_RURAL2(c, location);
    }
}

}  // namespace tarvo::reports
