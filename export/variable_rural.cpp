// The variable-income sections (stock-market operations and real-estate funds, for the
// taxpayer and each dependant) and the rural-activity section (Brazil and abroad: properties,
// monthly revenue and expenses, result, herd, debts, rural assets).
//
// Every amount comes from what the variable-income grids and the rural screens stored
// (table 7 rows with TIPO_BEM 4; tables 15-18); the year's totals of the variable income
// are the computation's sums of its months. A value its format cannot hold stops the
// export naming it; texts the operator typed are folded to ASCII and escaped.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "export/run.h"
#include "tax/capital_gains.h"
#include "tax/variable_income.h"

namespace tarvo::exporter {
// Own names, apart from the other sections' helpers (the sources are compiled together).
namespace variable_rural {
namespace {

using store::Imp07Record;

// The months as the monthly elements name them, padded to nine characters.
constexpr const char* kPaddedMonth[] = {"janeiro  ", "fevereiro", "marco    ", "abril    ", "maio     ", "junho    ",
                                        "julho    ", "agosto   ", "setembro ", "outubro  ", "novembro ", "dezembro "};

// ---- variable income

constexpr int kLines = 28;
using WorkTable = std::array<std::array<double, 3>, kLines + 1>;  // [line 1-28][column 1-2]

// The variable-income rows of one person ("" the taxpayer), in table order.
std::vector<Imp07Record> variable_rows(const ExportRun& r, const std::string& person) {
    std::vector<Imp07Record> rows;
    for (const Imp07Record& x : r.gains)
        if (int(x.TIPO_BEM) == tax::GAIN_VARIABLE && trim(x.CPF_DEPE) == person) rows.push_back(x);
    return rows;
}

// The month's work table from the rows of the kinds `first`..`last` ('1' common operations,
// '2' day trade, '3' funds in column 1); a later row of the same cell replaces an earlier one.
WorkTable work_table(const std::vector<Imp07Record>& rows, int month, char first, char last) {
    WorkTable w{};
    const std::string field = "REC_MES" + STRZERO(month, 2);
    for (const Imp07Record& x : rows) {
        const char kind = letter(x.DAY_TRADE);
        const int line = int(x.RVAR_NRO);
        if (kind < first || kind > last || line < 1 || line > kLines) continue;
        w[std::size_t(line)][kind == '2' ? 2 : 1] = x.get(field).number();
    }
    return w;
}

void variable_income_month(XmlOut& out, const std::vector<Imp07Record>& rows, int month) {
    const WorkTable w = work_table(rows, month, '1', '2');
    auto at = [&](int line, int column) { return w[std::size_t(line)][std::size_t(column)]; };
    const char* name = kPaddedMonth[month - 1];
    out.put("<").put(name)
        .money("impostoApagar", at(27, 1))
        .money("impostoPago", at(28, 1))
        .money("impostoRetidoFonteLei11033", at(24, 1))
        .money("impostoRetidoFonteLei11033MesesAnteriores", at(25, 1))
        .money("impostoRetidoFonteLei11033MesesCompensar", at(26, 1))
        .money("irFonteDayTradeAcompensar", at(23, 2))
        .money("irFonteDayTradeMesAtual", at(21, 2))
        .money("irFonteDayTradeMesesAnteriores", at(22, 2))
        .money("totalImpostoDevido", at(20, 1), kStart);
    for (int c : {1, 2}) {
        out.put(c == 1 ? "<operacoesComuns" : "<operacoesDayTrade")
            .lit("aliquotaDoImposto", c == 1 ? "15%" : "20%")
            .money("baseCalculoImposto", at(16, c))
            .money("impostoDevido", c == 1 ? at(18, 1) : at(19, 2))
            .money("mercadoFuturoDolar", at(8, c))
            .money("mercadoFuturoIndices", at(9, c))
            .money("mercadoFuturoJuros", at(10, c))
            .money("mercadoFuturoOutros", at(11, c))
            .money("mercadoOpcoesAcoes", at(4, c))
            .money("mercadoOpcoesForaDeBolsa", at(6, c))
            .money("mercadoOpcoesOuro", at(5, c))
            .money("mercadoOpcoesOutros", at(7, c))
            .money("mercadoTermoAcoes", at(12, c))
            .money("mercadoTermoOutros", at(13, c))
            .money("mercadoVistaAcoes", at(1, c))
            .money("mercadoVistaForaBolsa", at(3, c))
            .money("mercadoVistaOuro", at(2, c))
            .money("prejuizoCompensar", -at(17, c))  // losses are stored negative
            .money("resultadoLiquidoMes", at(14, c))
            .money("resultadoNegativoMesAnterior", -at(15, c), kEnd);
    }
    out.put("</").put(name).put(">");
}

void fund_month(XmlOut& out, const std::vector<Imp07Record>& rows, int month) {
    static constexpr const char* kShort[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                             "jul", "ago", "set", "out", "nov", "dez"};
    const WorkTable w = work_table(rows, month, '3', '3');
    auto line = [&](int l) { return w[std::size_t(l)][1]; };
    const double previous_loss = line(2) < 0 ? -line(2) : line(2);
    out.put("<").put(kShort[month - 1])
        .lit("aliquotaImposto", "20,00")
        .money("baseCalcImposto", line(3))
        .money("impostoAPagar", line(9))
        .money("impostoDevido", line(5))
        .money("impostoPago", line(10))
        .money("impostoRetidoCompensar", line(8))
        .money("impostoRetidoFonte", line(7))
        .money("impostoRetidoMesesAnteriores", line(6))
        .money("prejuizoCompensar", line(8))
        .money("resultLiquidoMes", line(1))
        .money("resultNegativoAnterior", previous_loss, kEnd);
}

void stock_totals(XmlOut& out, const tax::RvYearTotals& t) {
    out.money("totalBaseCalculo", t.base)
        .money("totalIRFonteDayTrade", t.day_trade_withheld)
        .money("totalImpostoAPagar", t.to_pay)
        .money("totalImpostoPago", t.paid)
        .money("totalImpostoRetidoFonteLei11033", t.withheld, kStart);
}

void variable_income_block(ExportRun& r, XmlOut& out, const std::string& person, const std::vector<Imp07Record>& rows) {
    out.put("<rendaVariavel");
    stock_totals(out, tax::rv_year_totals(r.d, '1', {person}));
    for (int m = 1; m <= 12; ++m) variable_income_month(out, rows, m);
    out.put("</rendaVariavel>");
}

void fund_months(XmlOut& out, const std::vector<Imp07Record>& rows) {
    for (int m = 1; m <= 12; ++m) fund_month(out, rows, m);
}

bool any_of_kind(const std::vector<Imp07Record>& rows, bool funds) {
    for (const Imp07Record& x : rows)
        if ((letter(x.DAY_TRADE) == '3') == funds) return true;
    return false;
}

// ---- rural activity

using Rural = store::Imp15Record;

struct RuralRows {
    std::vector<store::Imp16Record> properties;
    std::vector<store::Imp17Record> assets;
    std::vector<store::Imp18Record> debts;
};

bool in_country(std::string_view flag, bool brazil) { return (letter(flag) == 'N') != brazil; }

constexpr const char* kPropertyClass[] = {"serpro.ppgd.irpf.atividaderural.ImovelAR",
                                          "serpro.ppgd.irpf.atividaderural.brasil.ImovelARBrasil"};
constexpr const char* kForeignRevenueClass = "serpro.ppgd.irpf.atividaderural.exterior.ReceitaDespesa";
constexpr const char* kDebtClass = "serpro.ppgd.irpf.atividaderural.DividaAR";
constexpr const char* kSpecies[] = {"bovinos", "suinos", "caprinos", "asininos", "outros"};
constexpr const char* kSpeciesField[] = {"B", "S", "C", "A", "V1"};

// The empty block of one country; with `wrapper` inside "<brasil>" or "<exterior>".
void empty_block(XmlOut& out, bool brazil, bool wrapper) {
    if (wrapper) out.put(brazil ? "<brasil>" : "<exterior>");
    out.put("<identificacaoImovel").lit("tipoItens", kPropertyClass[brazil]).lit("ultimoIndiceGerado", "", kEnd);
    if (brazil) {
        out.put("<receitasDespesas");
        zeros(out, {"totalDespesas", "totalReceita"}, kStart);
        for (int m = 1; m <= 12; ++m) {
            out.put("<").put(month_name(m));
            zeros(out, {"despesaCusteioInvestimento", "receitaBrutaMensal"}, kEnd);
        }
        out.put("</receitasDespesas>");
        out.put("<apuracaoResultado");
        zeros(out, {"compensacaoPrejuizoExerciciosAnteriores", "despesaCusteio", "limiteVintePorCentoReceitaBruta"}, kOpen);
        out.lit("opcaoFormaApuracao", "");
        zeros(out,
              {"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaBrutaTotal", "receitaRecebidaContaVenda",
               "resultadoI", "resultadoNaoTributavel", "resultadoTributavel", "valorAdiantamento"},
              kEnd);
    } else {
        out.put("<receitasDespesas").lit("tipoItens", kForeignRevenueClass);
        zeros(out, {"totais"}, kEnd);
        out.put("<apuracaoResultado");
        zeros(out, {"compensacaoPrejuizoExerciciosAnteriores", "limiteVintePorCentoReceitaBruta"}, kOpen);
        out.lit("opcaoFormaApuracao", "");
        zeros(out,
              {"prejuizoCompensar", "prejuizoExercicioAnterior", "receitaRecebidaContaVenda", "resultadoI_EmDolar",
               "resultadoI_EmReais", "resultadoNaoTributavel", "resultadoTributavel", "valorAdiantamento"},
              kEnd);
    }
    out.put("<movimentacaoRebanho>");
    for (const char* species : kSpecies) {
        out.put("<").put(species);
        zeros(out, {"aquisicoesAno", "consumo", "estoqueFinal", "estoqueInicial", "nascidosAno", "vendas"}, kEnd);
    }
    out.put("</movimentacaoRebanho>");
    out.put("<dividas").lit("tipoItens", kDebtClass, kEnd);
    if (wrapper) out.put(brazil ? "</brasil>" : "</exterior>");
}

void properties(XmlOut& out, const RuralRows& rows, bool brazil) {
    out.put("<identificacaoImovel").lit("tipoItens", kPropertyClass[brazil]).put(" ultimoIndiceGerado=\"0\">");
    int n = 0;
    for (const auto& p : rows.properties) {
        if (!in_country(p.ATV_BRASIL, brazil) || !filled(p.I2R_01)) continue;
        out.put("<item")
            .num("area", p.I2R_02, kOneDecimal)
            .num("codigo", p.I2R_07, kInt)
            .num("condicaoExploracao", p.I2R_05, kInt)
            .num("indice", ++n, kInt)
            .text("localizacao", p.I2R_06);
        if (brazil) out.raw("nirf", p.I2R_03);
        out.text("nome", p.I2R_01).money("participacao", p.I2R_04, kEnd);
    }
    out.put("</identificacaoImovel>");
}

double taxable(const Rural& x) { return x.I4R_07 > 0 ? x.I4R_07 : 0.0; }

void brazil_result(XmlOut& out, const Rural& x) {
    out.put("<receitasDespesas").money("totalDespesas", x.I4R_02).money("totalReceita", x.I4R_01, kStart);
    for (int m = 1; m <= 12; ++m) {
        const std::string mm = "I3_" + STRZERO(m, 2);
        out.put("<").put(kPaddedMonth[m - 1])
            .money("despesaCusteioInvestimento", x.get(mm + "OD").number())
            .money("receitaBrutaMensal", x.get(mm + "OR").number(), kEnd);
    }
    out.put("</receitasDespesas>");
    out.put("<apuracaoResultado")
        .money("compensacaoPrejuizoExerciciosAnteriores", x.I4R_05)
        .money("despesaCusteio", x.I4R_02)
        .money("limiteVintePorCentoReceitaBruta", x.I4R_06)
        .lit("opcaoFormaApuracao", letter(x.OPT_20) == 'S' ? "1" : "2")
        .money("prejuizoCompensar", x.I5_08)
        .money("prejuizoExercicioAnterior", x.I4R_04)
        .money("receitaBrutaTotal", x.I4R_01)
        .money("receitaRecebidaContaVenda", x.I5_09)
        .money("resultadoI", x.I4R_03)
        .money("resultadoNaoTributavel", x.I6_10)
        .money("resultadoTributavel", taxable(x))
        .money("valorAdiantamento", x.I5_10, kEnd);
}

void foreign_result(ExportRun& r, XmlOut& out, const Rural& x, const RuralRows& rows) {
    double first_revenue = 0;
    for (const auto& p : rows.properties)
        if (in_country(p.ATV_BRASIL, false)) {
            first_revenue = p.RECEXT;
            break;
        }
    out.put("<receitasDespesas").lit("tipoItens", kForeignRevenueClass).money("totais", first_revenue, kStart);
    for (const auto& p : rows.properties) {
        if (!in_country(p.ATV_BRASIL, false)) continue;
        out.put("<item")
            .text("descricaoPais", country_table_name(r, p.CODPAIS))
            .money("despesaCusteio", p.DESEXT)
            .raw("pais", p.CODPAIS)
            .money("receitaBruta", p.RECEXT)
            .money("resultadoIMoedaOriginal", p.RECEXT - p.DESEXT)
            .money("resultadoI_EmDolar", p.RESUS, kEnd);
    }
    out.put("</receitasDespesas>");
    out.put("<apuracaoResultado")
        .money("compensacaoPrejuizoExerciciosAnteriores", x.I4R_05)
        .money("limiteVintePorCentoReceitaBruta", x.I4R_06)
        .lit("opcaoFormaApuracao", letter(x.OPT_20E) == 'S' ? "1" : "2")
        .money("prejuizoCompensar", x.I5_08)
        .money("prejuizoExercicioAnterior", x.I4R_04)
        .money("receitaRecebidaContaVenda", x.I5_09)
        .money("resultadoI_EmDolar", x.I4R_02)
        .money("resultadoI_EmReais", x.I4R_03)
        .money("resultadoNaoTributavel", x.I6_10)
        .money("resultadoTributavel", taxable(x))
        .money("valorAdiantamento", x.I5_10, kEnd);
}

void herd_and_debts(XmlOut& out, const Rural& x, const RuralRows& rows, bool brazil) {
    out.put("<movimentacaoRebanho>");
    for (std::size_t s = 0; s < 5; ++s) {
        double count[6] = {};
        for (int n = 1; n <= 5; ++n) count[n] = x.get("I7_" + std::to_string(n) + kSpeciesField[s]).number();
        out.put("<").put(kSpecies[s])
            .money("aquisicoesAno", count[2])
            .money("consumo", count[4])
            .money("estoqueFinal", count[1] + count[2] + count[3] - count[4] - count[5])
            .money("estoqueInicial", count[1])
            .money("nascidosAno", count[3])
            .money("vendas", count[5], kEnd);
    }
    out.put("</movimentacaoRebanho>");
    out.put("<dividas").lit("tipoItens", kDebtClass, kStart);
    for (const auto& debt : rows.debts) {
        if (!in_country(debt.ATV_BRASIL, brazil) || !filled(debt.I9R_1)) continue;
        out.put("<item")
            .money("contraidasAteExercicioAnterior", debt.I9R_2)
            .money("contraidasAteExercicioAtual", debt.I9R_3)
            .text("discriminacao", debt.I9R_1, kEnd);
    }
    out.put("</dividas>");
}

// DADO_ATIV: the activity block of Brazil or abroad; the empty one when it has no record.
void activity_block(ExportRun& r, XmlOut& out, const RuralRows& rows, bool brazil) {
    const bool present = brazil || letter(r.d.reg.RUX_EXTER) == 'S';
    if (!present) {
        empty_block(out, false, false);
        return;
    }
    const Rural& x = brazil ? r.d.rural : r.d.rural_ext;
    properties(out, rows, brazil);
    if (brazil) brazil_result(out, x);
    else foreign_result(r, out, x, rows);
    herd_and_debts(out, x, rows, brazil);
}

void rural_assets(ExportRun& r, XmlOut& out, const RuralRows& rows, bool brazil) {
    for (const auto& a : rows.assets) {
        if (!in_country(a.ATV_BRASIL, brazil) || !filled(a.I8R_1)) continue;
        const int code = int(a.CODIGO);
        const std::string country = brazil ? std::string("105") : trim(a.I8R_3);
        out.put("<item")
            .text("codigo", code == 0 ? std::string("99") : STRZERO(code, 2))
            .text("discriminacao", a.I8R_1)
            .num("indice", a.ITEM, kInt)
            .text("nomePais", brazil ? std::string("105 - Brasil")
                                     : country + " - " + country_table_name(r, country))
            .raw("pais", country)
            .money("valor", a.I8R_2, kEnd);
    }
}

// A value that does not fit stops the export naming the section (the client is named by
// the document's writer).
template <class Fn>
void naming_section(const char* section, Fn&& fn) {
    try {
        fn();
    } catch (const ExportRefused& e) {
        throw ExportRefused(cp(section) + ": " + e.what());
    }
}

void variable_income_sections(ExportRun& r, XmlOut& out) {
    variable_income_block(r, out, "", variable_rows(r, ""));

    // The dependants with a CPF, in table order, and their rows.
    std::vector<std::pair<std::string, std::vector<Imp07Record>>> dependants;
    bool any_operations = false, any_funds = false;
    for (const auto& p : r.people) {
        if (p.CODIDEPEN >= 98 || !filled(p.CPFDEPEN)) continue;
        auto rows = variable_rows(r, trim(p.CPFDEPEN));
        any_operations = any_operations || any_of_kind(rows, false);
        any_funds = any_funds || any_of_kind(rows, true);
        dependants.emplace_back(trim(p.CPFDEPEN), std::move(rows));
    }

    std::vector<std::string> operation_persons, fund_persons;
    for (const auto& [cpf, rows] : dependants) {
        if (any_operations && !rows.empty()) operation_persons.push_back(cpf);
        if (any_funds && any_of_kind(rows, true)) fund_persons.push_back(cpf);
    }

    out.put("<rendaVariavelDependente").lit("tipoItens", "serpro.ppgd.irpf.rendavariavel.ItemRendaVariavelDependente");
    stock_totals(out, tax::rv_year_totals(r.d, '1', operation_persons));
    for (const auto& [cpf, rows] : dependants) {
        if (std::find(operation_persons.begin(), operation_persons.end(), cpf) == operation_persons.end()) continue;
        out.put("<item").cpf("cpf", cpf, kStart);
        variable_income_block(r, out, cpf, rows);
        out.put("</item>");
    }
    out.put("</rendaVariavelDependente>");

    const tax::RvYearTotals funds = tax::rv_year_totals(r.d, '3', {""});
    out.put("<fundosInvestimentos")
        .money("totalBaseCalcImposto", funds.base)
        .money("totalImpostoDevido", funds.due)
        .money("totalImpostoPago", funds.paid)
        .money("totalImpostoRetidoFonteLei11033", funds.withheld, kStart);
    fund_months(out, variable_rows(r, ""));
    out.put("</fundosInvestimentos>");

    const tax::RvYearTotals dependants_funds = tax::rv_year_totals(r.d, '3', fund_persons);
    out.put("<fundosInvestimentosDependente")
        .lit("tipoItens", "serpro.ppgd.irpf.rendavariavel.ItemFundosInvestimentosDependente")
        .money("totalBaseCalculo", dependants_funds.base)
        .money("totalImpostoDevido", dependants_funds.due)
        .money("totalImpostoPago", dependants_funds.paid)
        .money("totalImpostoRetidoFonteLei11033", dependants_funds.withheld, kStart);
    for (const auto& [cpf, rows] : dependants) {
        if (std::find(fund_persons.begin(), fund_persons.end(), cpf) == fund_persons.end()) continue;
        const tax::RvYearTotals own = tax::rv_year_totals(r.d, '3', {cpf});
        out.put("<item").cpf("cpf", cpf, kStart).put("<fundosInvestimentos ");
        out.money("totalBaseCalcImposto", own.base).money("totalImpostoDevido", own.due).money("totalImpostoPago", own.paid, kStart);
        fund_months(out, rows);
        out.put("</fundosInvestimentos>").put("</item>");
    }
    out.put("</fundosInvestimentosDependente>");
}

void rural_section(ExportRun& r, XmlOut& out) {
    out.put("<atividadeRural>");
    if (!r.d.has_rural()) {
        empty_block(out, true, true);
        empty_block(out, false, true);
        out.put("<bens").lit("tipoItens", "serpro.ppgd.irpf.atividaderural.BemAR").lit("ultimoIndiceGerado", "0", kStart);
    } else {
        RuralRows rows;
        rows.properties = read_list<store::Imp16Record>(r.d, 16);
        rows.assets = read_list<store::Imp17Record>(r.d, 17);
        rows.debts = read_list<store::Imp18Record>(r.d, 18);
        out.put("<brasil>");
        activity_block(r, out, rows, true);
        out.put("</brasil><exterior>");
        activity_block(r, out, rows, false);
        out.put("</exterior>");
        out.put("<bens")
            .lit("tipoItens", "serpro.ppgd.irpf.atividaderural.BemAR")
            .num("ultimoIndiceGerado", rows.assets.empty() ? 0.0 : double(rows.assets.back().ITEM), kPlain, kStart);
        rural_assets(r, out, rows, true);
        rural_assets(r, out, rows, false);
    }
    out.put("</bens>");
    out.put("</atividadeRural>");
}

}  // namespace
}  // namespace variable_rural

void write_variable_income(ExportRun& r, XmlOut& out) {
    variable_rural::naming_section("Renda variável", [&] { variable_rural::variable_income_sections(r, out); });
}

void write_rural_activity(ExportRun& r, XmlOut& out) {
    variable_rural::naming_section("Atividade rural", [&] { variable_rural::rural_section(r, out); });
}

}  // namespace tarvo::exporter
