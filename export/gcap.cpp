// The capital-gain statements (`gcap`): the identification, the lists of sales of real
// property, movable assets and equity holdings, the sales of foreign cash, the
// consolidations, or the empty form when the declaration has no gain.
//
// Every amount comes from the gain computation: the sale's results, each month's share of
// them, the reliefs, the taxes and the net gain as the gain's breakdown gives them
// (tax/gain_breakdown.h), and the lots as it stored them (table 8); nothing is worked out
// here. A quotient whose divisor is zero is 0 and never stops the export; a value that its
// format cannot hold stops it with a message naming the gain; texts typed by the operator
// (names, addresses, countries) are folded to ASCII and escaped.
#include "export/gcap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <utility>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "export/run.h"
#include "store/catalogue.h"
#include "store/municipalities.h"
#include "store/names.h"
#include "store/record_io.h"
#include "store/table.h"
#include "tax/capital_gains.h"
#include "tax/gain_breakdown.h"
#include "model/list_scan.h"

namespace tarvo::exporter {
namespace {

using store::Imp07Record;
using store::Imp08Record;
using Lots = std::vector<const Imp08Record*>;
using tax::GainBreakdown;
using tax::MonthBreakdown;
using tax::SaleBreakdown;

constexpr const char* kBlankCpf = "   .   .   -  ";
constexpr const char* kBlankDate = "  /  /    ";
constexpr const char* kBlankShortDate = " /  /  ";
constexpr const char* kRateZero = "0,0000";
constexpr const char* kPctZero = "0,000000";

// ---- attribute writers of the words the items use
void zero(XmlOut& out, const char* name, int closing = kOpen) { out.lit(name, "0,00", closing); }
void rate_zero(XmlOut& out, const char* name) { out.lit(name, kRateZero); }
// A sale value within an exemption's limit, counted in cents as the computation counts it.
bool within(double value, double limit) { return to_cents(value) <= to_cents(limit); }
void pct_zero(XmlOut& out, const char* name) { out.lit(name, kPctZero); }
void pct_zeros(XmlOut& out, std::initializer_list<const char*> names) {
    for (const char* name : names) out.lit(name, kPctZero);
}
void pct_empties(XmlOut& out, std::initializer_list<const char*> names) {
    for (const char* name : names) out.lit(name, "");
}
// A rate: six decimals; one of 100 or more keeps all its integer digits rather than being cut.
void rate(XmlOut& out, const char* name, double v, int closing = kOpen) { out.num(name, v, kRateWide, closing); }
void pct(XmlOut& out, const char* name, double v, int closing = kOpen) { out.num(name, v, kPercent, closing); }
// A code or name as stored, folded to ASCII and escaped like every text the operator types.
void stored_text(XmlOut& out, const char* name, std::string_view v, int closing = kOpen) { out.text(name, v, closing); }

// What every item shares: the statement's taxpayer, period and country, the estate dates.
struct Statement {
    Statement(ExportRun& run, XmlOut& o, std::string taxpayer) : r(run), out(o), cpf(std::move(taxpayer)) {}
    ExportRun& r;
    XmlOut& out;
    std::string cpf;  // punctuated
    Date start, end;
    std::string country_code, country_name;
    bool final_estate = false, judicial = false;
    Date decision;
    bool resident = true;
    std::vector<Imp08Record> lots;

    Lots lots_of(const Imp07Record& x) const {
        Lots out_lots;
        for (const auto& l : lots)
            if (int(l.BEM_NRO) == int(x.BEM_NRO)) out_lots.push_back(&l);
        return out_lots;
    }
    void period() {
        out.date("dataFimPermanencia", end).date("dataInicioPermanencia", start);
    }
    // dataTransitoJulgado, dataVencimentoTCM.
    void estate_dates() {
        if (final_estate && judicial) out.date("dataTransitoJulgado", decision);
        else out.lit("dataTransitoJulgado", kBlankShortDate);
        if (final_estate) out.date("dataVencimentoTCM", year::DDIAENTRA());
        else out.lit("dataVencimentoTCM", kBlankShortDate);
    }
    const char* transmission_reason() const { return final_estate && !judicial ? "0" : "1"; }
};

// The day of receipt of a month (the 1st when none was recorded, which `assumed` notes).
std::string receipt_date(const MonthBreakdown& b, bool& assumed) {
    if (b.day_assumed) assumed = true;
    return DTOC(b.date);
}
const char* last_instalment(const Imp07Record& x, int m) {
    return !x.DATA_PAR.empty() && x.DATA_PAR.month() == m ? "1" : "0";
}
void notice_assumed_day(Statement& s, bool assumed, const std::string& title, const Imp07Record& x) {
    if (assumed) s.r.op.message(cp(title) + STRZERO(x.BEM_NRO, 2) + ": Mes sem dia marcado assumido dia 01");
}

// ---- buyers
void adquirentes(XmlOut& out, const Imp07Record& x, bool empty_list = false) {
    out.put("<adquirentes").lit("tipoItens", "serpro.ppgd.irpf.gcap.adquirente.Adquirente", kStart);
    if (!empty_list) {
        if (!yes(x.MAISDE1)) {
            out.put("<item");
            stored_text(out, "cpfCnpj", x.CPFADQ);
            out.text("nome", x.NOME_ADQ, kEnd);
        } else {
            bool open = false;
            std::string list = x.CPFNOME;
            std::size_t from = 0;
            while (from <= list.size()) {
                std::size_t comma = list.find(',', from);
                if (comma == std::string::npos) comma = list.size();
                const std::string piece = trim(list.substr(from, comma - from));
                from = comma + 1;
                if (piece.empty()) continue;
                std::string bare;
                for (char c : piece)
                    if (c != '.' && c != '/' && c != '-' && c != ' ') bare.push_back(c);
                const bool identifier = std::any_of(bare.begin(), bare.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (identifier) {
                    if (open) out.lit("nome", "", kEnd);  // an identifier without its name
                    out.put("<item");
                    stored_text(out, "cpfCnpj", piece);
                    open = true;
                } else {
                    if (!open) out.put("<item").lit("cpfCnpj", "");
                    out.text("nome", piece, kEnd);
                    open = false;
                }
            }
            if (open) out.lit("nome", "", kEnd);
        }
    }
    out.put("</adquirentes>");
}

// The tax's bracket string, beside it the gain's average rate.
void calculo_header(XmlOut& out, const Imp07Record& x) {
    pct(out, "aliquotaMedia", x.PERIMP);
    out.raw("faixasCalculoImposto", faixas_calculo_imposto(x.GAN_TRIV, x.GANHOAN));
}

// ---- real property
const char* property_nature(int code) {
    static constexpr const char* kCodes[] = {"1", "3", "4", "13", "5", "6", "7", "8", "11", "10", "2", "12"};
    if (code == 0) code = 1;
    return code >= 1 && code <= 12 ? kCodes[code - 1] : "";
}

// The start tag's first attributes, up to the operation's number.
void item_start_common(Statement& s, const Imp07Record& x, const char* aux) {
    XmlOut& out = s.out;
    const bool instal = yes(x.VEN_PRAZO);
    const char* big = yes(x.PEQ_VALOR) ? "0" : "";
    out.put("<item")
        .lit("alienacaoAPrazo", instal ? "1" : "0")
        .lit(aux, "")
        .lit("alienacaoAnoAnterior", "")
        .lit("alienacaoParcial", x.GANHOAN != 0 ? "1" : "0")
        .lit("bemGrandeValor", big)
        .lit("bemGrandeValorOperacao", big)
        .lit("codigoOperacao", STRZERO(x.BEM_NRO, 4));
}

// The start tag's attributes from the seller's CPF to the gain of earlier partial sales.
void item_sale_dates(Statement& s, const Imp07Record& x) {
    s.out.cpf("cpf", x.CPFALIEN).money("custoCorretagem", x.VAL_CORR).date("dataAlienacao", x.DATA_ALI);
    s.period();
    s.out.date("dataRecebimentoUltimaParcela", x.DATA_PAR);
    s.estate_dates();
    s.out.money("ganhoCapitalAlienacaoAnterior", x.GANHOAN);
}

double previous_received(const Imp07Record& x) { return yes(x.VENDAANT) ? x.VAL_ANTE - x.VAL_DIFE : 0.0; }

// The start of an item's consolidation.
void consolidation_start(XmlOut& out) {
    out.put("<consolidacao").lit("cpf", kBlankCpf).lit("dataFimPermanencia", kBlankDate).lit("dataInicioPermanencia", kBlankDate);
}

// The taxes of a sale of this year (a gain without a taxable part received has none): the
// year's tax is the tax due on what was received, less what was withheld at source or paid
// abroad; the taxable income is the net gain the declaration carries. `withheld`: the tax
// withheld on a holding's sale, written beside.
void current_sale_consolidation(XmlOut& out, const Imp07Record& x, const GainBreakdown& b, double withheld) {
    const bool instal = yes(x.VEN_PRAZO);
    const bool taxed = x.VAL_TRIBU != 0;
    const double whole = taxed ? x.VAL_IMPOSV : 0.0;
    consolidation_start(out);
    out.money("impostoDevidoAnoAtual", taxed ? b.tax : 0.0)
        .money("impostoDiferidoAnosAnteriores", x.IMP_DIFE)
        // Deferred to later years: the tax of the whole sale not yet due.
        .money("impostoDiferidoAnosPosteriores", instal && taxed ? std::max(whole - b.tax_gross, 0.0) : 0.0)
        .money("impostoReferenteAlienacaoAnoAtual", whole + x.IMP_DIFE)
        .money("impostoTotal", whole)
        .money("totalImpostoPago", x.IMPPAGO)
        .money("totalRendIsentosNaoTributaveis", x.VAL_NAOTRI)
        .money("totalRendSujeitosTributacao", b.net_gain)
        .money("valorIRF", withheld, kEnd);
}

// The taxes of an instalment of a sale of an earlier year (movable assets and holdings):
// the tax of the instalments received, the deferred and total tax as each kind keeps them.
void earlier_sale_consolidation(XmlOut& out, const Imp07Record& x, const GainBreakdown& b, double deferred_later,
                                double total, double withheld) {
    consolidation_start(out);
    out.money("impostoDevidoAnoAtual", b.tax)
        .money("impostoDiferidoAnosAnteriores", x.IMP_DIFE)
        .money("impostoDiferidoAnosPosteriores", deferred_later);
    zero(out, "impostoReferenteAlienacaoAnoAtual");
    out.money("impostoTotal", total).money("totalImpostoPago", x.IMPPAGO);
    zeros(out, {"totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao"});
    out.money("valorIRF", withheld, kEnd);
}

// The consolidation of one real-property item.
void item_consolidation(XmlOut& out, const Imp07Record& x, const GainBreakdown& b) {
    if (!yes(x.VENDAANT)) return current_sale_consolidation(out, x, b, 0.0);
    consolidation_start(out);
    out.money("impostoDevidoAnoAtual", b.tax);
    zeros(out, {"impostoDiferidoAnosAnteriores", "impostoDiferidoAnosPosteriores", "impostoReferenteAlienacaoAnoAtual",
                "impostoTotal"});
    out.money("totalImpostoPago", x.IMPPAGO);
    zeros(out, {"totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao", "valorIRF"}, kEnd);
}

// The adjustment of the items without one: an empty rate and eleven zeros.
void empty_adjustment(XmlOut& out) {
    out.put("<ajuste").lit("aliquotaMedia", "0,00000").lit("faixasCalculoImposto", "");
    zeros(out,
          {"ganhoCapitalTotal", "iRRFLei110332004", "impostoDevido", "impostoDevido2",
           "impostoDevidoNoBrasilRelativoParcelasAnteriores", "impostoDevidoRelativoParcelasAnteriores", "impostoPago",
           "impostoPagoExterior", "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil",
           "totalImpostoPagoExteriorPassivelCompensacao"},
          kEnd);
}

// The computation's attribute names of real property, in order; `final_form` writes them all
// zero (apuracaoFinal).
void property_apuracao(XmlOut& out, const Imp07Record& x, const SaleBreakdown& v, bool final_form) {
    const bool small = tax::small_value_exempt(x);
    const bool single = tax::single_property_exempt(x);
    auto m = [&](const char* name, double value) {
        if (final_form) zero(out, name);
        else out.money(name, value);
    };
    auto p = [&](const char* name, double value) {
        if (final_form) pct_zero(out, name);
        else pct(out, name, value);
    };
    auto pz = [&](const char* name) { pct_zero(out, name); };
    auto pe = [&](const char* name) {
        if (final_form) pct_zero(out, name);
        else out.lit(name, "");
    };
    rate_zero(out, "cotacaoDolarOrigemME");
    rate_zero(out, "cotacaoDolarOrigemNacional");
    m("custoAquisicao", v.cost);
    zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalReal"});
    m("custoAquisicaoTorna", v.exchange_cost);
    zeros(out, {"custoAquisicaoTornaOrigemMEDolar", "custoAquisicaoTornaOrigemMNReal"});
    m("custoCorretagem", v.brokerage);
    zeros(out, {"custoCorretagemDolar", "custoCorretagemOrigemMEDolar", "custoCorretagemOrigemNacionalDolar"});
    m("ganhoCapital1", v.gain1);
    zeros(out, {"ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal", "ganhoCapital1OrigemNacionalReal"});
    m("ganhoCapital2", v.gain2);
    zeros(out, {"ganhoCapital2OrigemMEReal", "ganhoCapital2OrigemMNReal"});
    m("ganhoCapital3", v.gain3);
    zeros(out, {"ganhoCapital3OrigemMEReal", "ganhoCapital3OrigemMNReal"});
    m("ganhoCapital4", v.gain4);
    zeros(out, {"ganhoCapital4OrigemMEReal", "ganhoCapital4OrigemMNReal"});
    m("ganhoCapital5", v.taxable);
    zeros(out, {"ganhoCapital5OrigemMEReal", "ganhoCapital5OrigemMNReal", "ganhoCapitalTotalExterior",
                "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN"});
    p("percentualReducaoAplicacaoOutroImovel", v.reinvested_pct);
    pz("percentualReducaoAplicacaoOutroImovelOrigemME");
    pz("percentualReducaoAplicacaoOutroImovelOrigemMN");
    if (small && !final_form) out.lit("percentualReducaoBemPequenoValor", "100,000000");
    else pz("percentualReducaoBemPequenoValor");
    pz("percentualReducaoBemPequenoValorOrigemME");
    pz("percentualReducaoBemPequenoValorOrigemMN");
    p("percentualReducaoLei11196FR1", v.fr1 * 100);
    pe("percentualReducaoLei11196FR1OrigemME");
    pe("percentualReducaoLei11196FR1OrigemMN");
    p("percentualReducaoLei11196FR2", v.fr2 * 100);
    pe("percentualReducaoLei11196FR2OrigemME");
    pe("percentualReducaoLei11196FR2OrigemMN");
    p("percentualReducaoLei7713", v.pct_7713);
    p("percentualReducaoLei7713OrigemME", v.pct_7713);
    p("percentualReducaoLei7713OrigemMN", v.pct_7713);
    if (final_form) pct_zeros(out, {"percentualReducaoUnicoImovel", "percentualReducaoUnicoImovelOrigemME",
                                    "percentualReducaoUnicoImovelOrigemMN"});
    else if (single) {
        pct(out, "percentualReducaoUnicoImovel", 100);
        pct(out, "percentualReducaoUnicoImovelOrigemME", 100);
        pct(out, "percentualReducaoUnicoImovelOrigemMN", 100);
    } else {
        out.lit("percentualReducaoUnicoImovel", "");
        pct_zeros(out, {"percentualReducaoUnicoImovelOrigemME", "percentualReducaoUnicoImovelOrigemMN"});
    }
    m("valorAlienacao", v.sale);
    zeros(out, {"valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar", "valorAlienacaoOrigemNacionalDolar"});
    m("valorLiquidoAlienacao", v.net);
    zeros(out, {"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoOrigemMEDolar",
                "valorLiquidoAlienacaoOrigemNacionalDolar", "valorLiquidoAlienacaoOrigemNacionalReal"});
    m("valorReducaoAplicacaoOutroImovel", v.reinvestment);
    zeros(out, {"valorReducaoAplicacaoOutroImovelOrigemME", "valorReducaoAplicacaoOutroImovelOrigemMN"});
    m("valorReducaoBemPequenoValor", v.small_value);
    zeros(out, {"valorReducaoBemPequenoValorOrigemME", "valorReducaoBemPequenoValorOrigemMN"});
    m("valorReducaoLei11196FR1", v.reduction_fr1);
    zeros(out, {"valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN"});
    m("valorReducaoLei11196FR2", v.reduction_fr2);
    m("valorReducaoLei11196FR2OrigemME", v.reduction_fr2);
    m("valorReducaoLei11196FR2OrigemMN", v.reduction_fr2);
    m("valorReducaoLei7713", v.reduction_7713);
    zeros(out, {"valorReducaoLei7713OrigemME", "valorReducaoLei7713OrigemMN"});
    m("valorReducaoUnicoImovel", v.single_property);
    zeros(out, {"valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"}, kStart);
}

void property_perguntas(Statement& s, const Imp07Record& x) {
    std::string residential, mp252, other_sale, other_property;
    const std::string art31 = yes(x.USA_ART31) ? "1" : "0";
    if (!s.resident) {
    } else if (tax::single_property_exempt(x)) {
        other_sale = other_property = "0";
    } else if (within(x.VAL_ALI, tax::PEQUENO_VALOR) && yes(x.PEQ_VALOR)) {
    } else if (within(x.VAL_ALI, tax::PEQUENO_VALOR)) {
        residential = art31;
        other_sale = "1";
    } else {
        residential = art31;
        mp252 = x.PERART31 == 0 ? "0" : x.PERART31 == 100 ? "1" : "P";
        if (yes(x.UNIC_IMOV) && within(x.VAL_ALI, tax::UNICO_IMOVEL)) other_property = "0";
    }
    s.out.put("<perguntas")
        .lit("imovelResidencial", residential)
        .lit("imovelResidencialAux", "")
        .lit("mP252", mp252)
        .lit("mP252Aux", "")
        .lit("outraAlienacao", other_sale)
        .lit("outraAlienacaoAux", "")
        .lit("propriedadeOutroImovel", other_property)
        .lit("propriedadeOutroImovelAux", "", kEnd);
}

// The instalments: the year's totals (a sale paid at once: its month's) and, of a sale in
// instalments, each month received with its share of the sale's results, its reliefs and tax.
void property_instalments(Statement& s, const Imp07Record& x, const GainBreakdown& b) {
    XmlOut& out = s.out;
    const SaleBreakdown& v = b.sale;
    const bool small = tax::small_value_exempt(x);
    const bool single = tax::single_property_exempt(x);
    double exchange = 0, gain1 = 0;
    for (const MonthBreakdown& mb : b.months) {
        exchange += mb.exchange_cost;
        gain1 += mb.gain1;
    }
    out.put("<colecaoParcelaAlienacao");
    zeros(out, {"custoAquisicaoProporcionalOrigemMEDolarTotal", "custoAquisicaoProporcionalOrigemNacionalRealTotal"});
    out.money("custoAquisicaoProporcionalTotal", b.cost);
    zeros(out, {"custoAquisicaoTornaProporcionalOrigemMEDolarTotal", "custoAquisicaoTornaProporcionalOrigemNacionalRealTotal"});
    out.money("custoAquisicaoTornaProporcionalTotal", exchange);
    zero(out, "custoCorretagemDolarTotal");
    out.money("custoCorretagemTotal", b.brokerage)
        .money("ganho1ProporcionalTotal", gain1)
        .money("ganho5ProporcionalTotal", b.taxable);
    zeros(out, {"ganhoCapital1ProporcionalMEDolarTotal", "ganhoCapital1ProporcionalMERealTotal",
                "ganhoCapital1ProporcionalNacionalRealTotal", "ganhoCapital1ProporcionalRealTotal",
                "ganhoCapital2ProporcionalOrigemME", "ganhoCapital2ProporcionalOrigemMN", "ganhoCapital3ProporcionalOrigemME",
                "ganhoCapital3ProporcionalOrigemMN", "ganhoCapital4ProporcionalOrigemME", "ganhoCapital4ProporcionalOrigemMN",
                "ganhoCapital5ProporcionalMERealTotal", "ganhoCapital5ProporcionalNacionalRealTotal",
                "ganhoCapital5ProporcionalRealTotal", "impostoDevido2Total"});
    out.money("impostoDevidoTotal", b.tax);
    zero(out, "impostoPagoExteriorTotal");
    out.money("impostoPagoTotal", b.paid);
    pct_zeros(out, {"percentualReducaoAplicacaoOutroImovelOrigemME", "percentualReducaoAplicacaoOutroImovelOrigemMN"});
    const char* small_pct = small ? "100,000000" : kPctZero;
    out.lit("percentualReducaoBemPequenoValorOrigemME", small_pct).lit("percentualReducaoBemPequenoValorOrigemMN", small_pct);
    pct_zeros(out, {"percentualReducaoLei11196FR1OrigemME", "percentualReducaoLei11196FR1OrigemMN",
                    "percentualReducaoLei11196FR2OrigemME", "percentualReducaoLei11196FR2OrigemMN",
                    "percentualReducaoLei7713OrigemME", "percentualReducaoLei7713OrigemMN"});
    if (single) {
        pct(out, "percentualReducaoUnicoImovelOrigemME", 100);
        pct(out, "percentualReducaoUnicoImovelOrigemMN", 100);
    } else {
        pct_empties(out, {"percentualReducaoUnicoImovelOrigemME", "percentualReducaoUnicoImovelOrigemMN"});
    }
    out.lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacaoBem");
    out.money("valorInformadoReducaoAplicacaoOutroImovel", b.applied);
    zeros(out, {"valorInformadoReducaoAplicacaoOutroImovelOrigemAmbas", "valorInformadoReducaoAplicacaoOutroImovelOrigemME",
                "valorInformadoReducaoAplicacaoOutroImovelOrigemMN", "valorLiquidoAlienacaoDolarTotal",
                "valorLiquidoAlienacaoRealTotal"});
    out.money("valorLiquidoAlienacaoTotal", b.received - b.brokerage);
    zeros(out, {"valorRecebidoDolarTotal", "valorRecebidoRealTotal"});
    out.money("valorRecebidoTotal", b.received);
    zeros(out,
          {"valorReducaoAplicacaoOutroImovelOrigemAmbas", "valorReducaoAplicacaoOutroImovelOrigemME",
           "valorReducaoAplicacaoOutroImovelOrigemMN", "valorReducaoBemPequenoValorOrigemME",
           "valorReducaoBemPequenoValorOrigemMN", "valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN",
           "valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN", "valorReducaoLei7713OrigemME",
           "valorReducaoLei7713OrigemMN", "valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"},
          kStart);

    bool assumed = false;
    if (v.instalments) {
        for (const MonthBreakdown& mb : b.months) {
            if (!mb.received) continue;
            const std::string date = receipt_date(mb, assumed);
            out.put("<item");
            rate(out, "aliquotaMedia", v.rate);
            rate_zero(out, "cotacaoDolar");
            out.money("custoAquisicaoProporcional", mb.cost);
            zeros(out, {"custoAquisicaoProporcionalOrigemMEDolar", "custoAquisicaoProporcionalOrigemNacionalReal"});
            out.money("custoAquisicaoTornaProporcional", mb.exchange_cost);
            zeros(out, {"custoAquisicaoTornaProporcionalOrigemMEDolar", "custoAquisicaoTornaProporcionalOrigemNacionalReal"});
            out.money("custoCorretagem", mb.brokerage);
            zero(out, "custoCorretagemDolar");
            out.lit("dataRecebimento", date);
            out.money("ganhoCapital1Proporcional", mb.gain1);
            zeros(out, {"ganhoCapital1ProporcionalOrigemMEDolar", "ganhoCapital1ProporcionalOrigemMEReal",
                        "ganhoCapital1ProporcionalOrigemNacionalReal", "ganhoCapital1ProporcionalTotalReal"});
            out.money("ganhoCapital2Proporcional", mb.gain2);
            zeros(out, {"ganhoCapital2ProporcionalME", "ganhoCapital2ProporcionalMN"});
            out.money("ganhoCapital3Proporcional", mb.gain3);
            zeros(out, {"ganhoCapital3ProporcionalME", "ganhoCapital3ProporcionalMN"});
            out.money("ganhoCapital4Proporcional", mb.gain4);
            zeros(out, {"ganhoCapital4ProporcionalME", "ganhoCapital4ProporcionalMN"});
            out.money("ganhoCapital5Proporcional", mb.taxable);
            zeros(out, {"ganhoCapital5ProporcionalME", "ganhoCapital5ProporcionalMN", "ganhoCapital5ProporcionalTotalReal",
                        "ganhoCapitalTotal"});
            out.money("impostoDevido", mb.tax_gross).money("impostoDevido2", mb.tax).money("impostoPago", mb.paid);
            zeros(out, {"impostoPagoExterior", "irrfLei110332004"});
            pct_empties(out, {"percentualGanho", "percentualGanhoOrigemME", "percentualGanhoOrigemNacional"});
            // A percentage, as every percentage of the document: of the month's Result 4.
            pct(out, "percentualReducaoAplicacaoOutroImovel", mb.reinvested_pct);
            pct_empties(out, {"percentualReducaoAplicacaoOutroImovelME", "percentualReducaoAplicacaoOutroImovelMN",
                              "percentualReducaoBemPequenoValor", "percentualReducaoBemPequenoValorME",
                              "percentualReducaoBemPequenoValorMN"});
            pct(out, "percentualReducaoLei11196FR1", v.fr1 * 100);
            pct_empties(out, {"percentualReducaoLei11196FR1ME", "percentualReducaoLei11196FR1MN"});
            pct(out, "percentualReducaoLei11196FR2", v.fr2 * 100);
            pct_empties(out, {"percentualReducaoLei11196FR2ME", "percentualReducaoLei11196FR2MN"});
            pct(out, "percentualReducaoLei7713", v.pct_7713);
            pct_empties(out, {"percentualReducaoLei7713ME", "percentualReducaoLei7713MN"});
            if (single) pct(out, "percentualReducaoUnicoImovel", 100);
            else out.lit("percentualReducaoUnicoImovel", "");
            pct_empties(out, {"percentualReducaoUnicoImovelME", "percentualReducaoUnicoImovelMN"});
            out.lit("ultimaParcela", last_instalment(x, mb.month));
            zeros(out, {"valorAjuste", "valorAlienacaoOrigemMEDolar", "valorAlienacaoOrigemNacionalDolar",
                        "valorAlienacaoOrigemNacionalReal"});
            out.money("valorInformadoReducaoAplicacaoOutroImovel", mb.applied);
            zeros(out, {"valorInformadoReducaoAplicacaoOutroImovelAmbas", "valorInformadoReducaoAplicacaoOutroImovelME",
                        "valorInformadoReducaoAplicacaoOutroImovelMN"});
            out.money("valorLiquidoAlienacao", mb.amount - mb.brokerage);
            zeros(out, {"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoReal"});
            out.money("valorRecebido", mb.amount);
            zeros(out, {"valorRecebidoDolar", "valorRecebidoReal"});
            out.money("valorReducaoAplicacaoOutroImovel", mb.reinvestment);
            zeros(out, {"valorReducaoAplicacaoOutroImovelME", "valorReducaoAplicacaoOutroImovelMN"});
            out.money("valorReducaoBemPequenoValor", mb.small_value);
            zeros(out, {"valorReducaoBemPequenoValorME", "valorReducaoBemPequenoValorMN"});
            out.money("valorReducaoLei11196FR1", mb.reduction_fr1);
            zeros(out, {"valorReducaoLei11196FR1ME", "valorReducaoLei11196FR1MN"});
            out.money("valorReducaoLei11196FR2", mb.reduction_fr2);
            zeros(out, {"valorReducaoLei11196FR2ME", "valorReducaoLei11196FR2MN"});
            out.money("valorReducaoLei7713", mb.reduction_7713);
            zeros(out, {"valorReducaoLei7713ME", "valorReducaoLei7713MN"});
            out.money("valorReducaoUnicoImovel", mb.single_property);
            zeros(out, {"valorReducaoUnicoImovelME", "valorReducaoUnicoImovelMN"}, kEnd);
        }
    }
    notice_assumed_day(s, assumed, "Ganho Imovel ", x);
    out.put("</colecaoParcelaAlienacao>");
}

void GCAP_IMOV(Statement& s, const Imp07Record& x) {
    XmlOut& out = s.out;
    const Lots lots = s.lots_of(x);
    const GainBreakdown b = tax::gain_breakdown(x);
    const SaleBreakdown& v = b.sale;
    const bool instal = yes(x.VEN_PRAZO);
    const bool in_lots = yes(x.PARCOMPRA);
    item_start_common(s, x, "alienacaoAPrazoImovelAux");
    zero(out, "corretagemAnosAnteriores");
    rate_zero(out, "cotacaoDolarDataAlienacao");
    item_sale_dates(s, x);
    out.lit("inCobranca", "1")
        .lit("motivoTransmissaoCausaMortisDecisaoJudicial", s.transmission_reason())
        .lit("natureza", property_nature(int(x.CODNATUR)));
    stored_text(out, "nomePaisDeclarante", s.country_name);
    out.lit("numeroItem", "").lit("paisAcordo", "").lit("recebimentoUltimaParcelaAnoAnterior", "").lit("residenteBrasil", "");
    out.lit("temUltimaParcela", instal && !x.DATA_PAR.empty() ? "1" : "0").money("valorAlienacao", x.VAL_ALI);
    zeros(out, {"valorAlienacaoDolar", "valorAlienacaoReal"});
    out.money("valorAplicado", x.VAL_PARTE);
    zeros(out, {"valorCorretagemDolar", "valorCorretagemReal", "valorImpostoExteriorReal"});
    out.money("valorLiquidoRecebidoAnosAnteriores", previous_received(x))
        .money("valorRecebidoAnosAnteriores", previous_received(x), kStart);

    out.put("<bemImovel").lit("bemAdquiridoNoBrasil", "1").text("especificacao", x.ESPC_BEM, kStart);
    out.put("<aquisicao");
    rate_zero(out, "cotacaoDolarDataAquisicao");
    out.money("custoAquisicao", in_lots ? 0.0 : x.CUS_ATUAL);
    zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar", "custoAquisicaoOrigemNacionalReal"});
    out.money("custoAquisicaoTorna", v.exchange_cost);
    zeros(out, {"custoAquisicaoTornaOrigemMEDolar", "custoAquisicaoTornaOrigemMNDolar", "custoAquisicaoTornaOrigemMNReal",
                "custoAquisicaoTotalDolar"});
    out.date("dataAquisicao", x.DATA_ADQ).lit("houveReforma", in_lots ? "1" : "0").lit("origemRendimentos", "");
    zeros(out, {"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"}, kStart);
    out.put("<parcelasAquisicao");
    zeros(out, {"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"});
    out.lit("tipoItens", "serpro.ppgd.irpf.gcap.aquisicao.ParcelaAquisicao").money("totalCustoAquisicao", x.CUS_ATUAL);
    zeros(out, {"totalCustoAquisicaoDolar", "totalCustoAquisicaoOrigemMEDolar", "totalCustoAquisicaoOrigemMNDolar",
                "totalCustoAquisicaoOrigemMNReal"},
          in_lots ? kStart : kEnd);
    if (in_lots) {
        int index = 0;
        for (const auto* l : lots) {
            out.put("<item");
            rate_zero(out, "cotacaoDolar");
            out.money("custoAquisicao", l->VALOR_CUST);
            zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar", "custoAquisicaoOrigemNacionalReal",
                        "custoAquisicaoTotalDolar"});
            out.date("data", l->DATA_CUST).lit("indice", std::to_string(index++));
            pct(out, "percentualCustoTotal", l->PER_CUST);
            pct_zero(out, "percentualCustoTotalDolar");
            out.lit("percentualCustoTotalReal", kPctZero, kEnd);
        }
        out.put("</parcelasAquisicao>");
    }
    out.put("</aquisicao>");
    out.put("<endereco").text("bairro", x.BAIRIMO).lit("bairroEx", "");
    stored_text(out, "cep", x.CEPIMO);
    out.lit("cidadeEx", "").lit("codigoPostalEx", "").text("complemento", x.COMPIMO).lit("complementoEx", "");
    out.text("logradouro", x.ENDEIMO).lit("logradouroEx", "");
    out.text("municipio", store::municipality_code(s.r.d.access, x.MUNICIMO, x.UFIMO));
    out.text("numero", filled(x.NUMIMO) ? std::string(x.NUMIMO) : std::string("SN")).lit("numeroEx", "").lit("paisEx", "");
    out.text("tipoLogradouro", x.RUAIMO);
    stored_text(out, "uf", x.UFIMO, kEnd);
    adquirentes(out, x);
    out.put("</bemImovel>");

    out.put("<apuracao");
    property_apuracao(out, x, v, false);
    out.put("<parcelasCustoAquisicao")
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.apuracao.ParcelaApuracaoCustoAquisicao", kStart);
    if (in_lots) {
        int index = 0;
        for (const auto* l : lots) {
            out.put("<item").date("data", l->DATA_CUST).lit("indice", std::to_string(index++));
            pct(out, "percentualCustoTotal", l->PER_CUST);
            pct_zeros(out, {"percentualCustoTotalDolar", "percentualCustoTotalReal"});
            pct(out, "percentualReducaoLei11196FR1", l->PER_RED1 * 100);
            pct(out, "percentualReducaoLei11196FR2", l->PER_RED2 * 100);
            pct(out, "percentualReducaoLei7713", l->PER_RED);
            out.money("valorPassivelReducao", l->CUST_UNI);
            zeros(out, {"valorPassivelReducaoOrigemME", "valorPassivelReducaoOrigemMN"}, kEnd);
        }
    }
    out.put("</parcelasCustoAquisicao>").put("</apuracao>");
    out.put("<apuracaoFinal");
    property_apuracao(out, x, v, true);
    out.put("<parcelasCustoAquisicao")
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.apuracao.ParcelaApuracaoCustoAquisicao", kEnd)
        .put("</apuracaoFinal>");
    property_perguntas(s, x);
    property_instalments(s, x, b);

    out.put("<calculoImposto");
    calculo_header(out, x);
    out.money("ganhoCapitalTotal", x.GAN_TRIV);
    zero(out, "iRRFLei110332004");
    out.money("impostoDevido", x.VAL_IMPOSV).money("impostoDevido2", x.VAL_IMPOSV).money("impostoPago", x.IMPPAGO);
    zero(out, "totalImpostoPagoExteriorPassivelCompensacao", kEnd);
    empty_adjustment(out);
    item_consolidation(out, x, b);
    out.put("</item>");
}

// ---- movable assets
const char* movable_nature(int code, bool abroad) {
    static constexpr const char* kCodes[] = {"1", "3", "4", "13", "5", "6", "7", "8", "11", "10", "9", "12", "17", "15", "16"};
    if (code == 0) code = 1;
    if (!abroad && code == 11) return " ";
    return code >= 1 && code <= (abroad ? 15 : 12) ? kCodes[code - 1] : "";
}

const char* origin_of_money(const Imp07Record& x) {
    if (x.AQUI_BR != 0 && x.AQUI_US != 0) return "3";
    if (x.AQUI_US != 0) return "2";
    if (x.AQUI_BR != 0) return "1";
    return "2";
}

// The 25 names of a movable asset's computation, written from `values` (each its own writer).
void movable_apuracao(XmlOut& out, const Imp07Record& x, const SaleBreakdown& a, const std::string& nature, bool abroad,
                      bool final_form) {
    const double br = a.share_brazil, us = 100 - a.share_brazil;
    const bool n17 = nature == "17";
    auto m = [&](const char* name, double value, int closing = kOpen) { out.money(name, value, closing); };
    if (final_form) {
        if (!abroad) {
            zeros(out, {"cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional", "custoAquisicao", "custoAquisicaoOrigemMEDolar",
                        "custoAquisicaoOrigemNacionalReal", "custoCorretagem", "custoCorretagemDolar",
                        "custoCorretagemOrigemMEDolar", "custoCorretagemOrigemNacionalDolar", "ganhoCapital1",
                        "ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal", "ganhoCapital1OrigemNacionalReal",
                        "ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN",
                        "valorAlienacao", "valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar",
                        "valorAlienacaoOrigemNacionalDolar", "valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar",
                        "valorLiquidoAlienacaoOrigemMEDolar", "valorLiquidoAlienacaoOrigemNacionalDolar",
                        "valorLiquidoAlienacaoOrigemNacionalReal"},
                  kEnd);
            return;
        }
        zeros(out, {"cotacaoDolarOrigemME", "cotacaoDolarOrigemNacional", "custoAquisicao"});
        m("custoAquisicaoOrigemMEDolar", x.AQUI_US);
        m("custoAquisicaoOrigemNacionalReal", a.cost_brazil_reais);
        zeros(out, {"custoCorretagem", "custoCorretagemDolar", "custoCorretagemOrigemMEDolar",
                    "custoCorretagemOrigemNacionalDolar", "ganhoCapital1"});
        m("ganhoCapital1OrigemMEDolar", a.gain_abroad_dollars);
        m("ganhoCapital1OrigemMEReal", a.gain_abroad);
        m("ganhoCapital1OrigemNacionalReal", a.gain_brazil);
        zeros(out, {"ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN",
                    "valorAlienacao", "valorAlienacaoDolar"});
        m("valorAlienacaoOrigemMEDolar", x.VALALIUS);
        m("valorAlienacaoOrigemNacionalDolar", a.sale_brazil);
        zeros(out, {"valorLiquidoAlienacao", "valorLiquidoAlienacaoDolar"});
        m("valorLiquidoAlienacaoOrigemMEDolar", a.sale_abroad);
        m("valorLiquidoAlienacaoOrigemNacionalDolar", a.sale_brazil);
        m("valorLiquidoAlienacaoOrigemNacionalReal", a.sale_brazil_reais, kEnd);
        return;
    }
    if (!abroad) {
        rate_zero(out, "cotacaoDolarOrigemME");
        rate_zero(out, "cotacaoDolarOrigemNacional");
        m("custoAquisicao", a.cost);
        zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalReal"});
        m("custoCorretagem", x.VAL_CORR);
        zeros(out, {"custoCorretagemDolar", "custoCorretagemOrigemMEDolar", "custoCorretagemOrigemNacionalDolar"});
        m("ganhoCapital1", a.taxable);
        zeros(out, {"ganhoCapital1OrigemMEDolar", "ganhoCapital1OrigemMEReal", "ganhoCapital1OrigemNacionalReal",
                    "ganhoCapitalTotalExterior", "percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemMN"});
        m("valorAlienacao", x.VAL_ALI);
        zeros(out, {"valorAlienacaoDolar", "valorAlienacaoOrigemMEDolar", "valorAlienacaoOrigemNacionalDolar"});
        m("valorLiquidoAlienacao", x.VAL_ALI - x.VAL_CORR);
        zeros(out, {"valorLiquidoAlienacaoDolar", "valorLiquidoAlienacaoOrigemMEDolar",
                    "valorLiquidoAlienacaoOrigemNacionalDolar", "valorLiquidoAlienacaoOrigemNacionalReal"},
              kEnd);
        return;
    }
    rate(out, "cotacaoDolarOrigemME", x.DOLARVEN);
    rate(out, "cotacaoDolarOrigemNacional", x.DOLARVEN);
    zero(out, "custoAquisicao");
    m("custoAquisicaoOrigemMEDolar", x.AQUI_US);
    m("custoAquisicaoOrigemNacionalReal", a.cost_brazil_reais);
    zero(out, "custoCorretagem");
    m("custoCorretagemDolar", x.VAL_CORR);
    m("custoCorretagemOrigemMEDolar", x.VAL_CORR * us / 100);
    m("custoCorretagemOrigemNacionalDolar", x.VAL_CORR * br / 100);
    zero(out, "ganhoCapital1");
    m("ganhoCapital1OrigemMEDolar", n17 ? 0.0 : a.gain_abroad_dollars);
    m("ganhoCapital1OrigemMEReal", n17 ? 0.0 : a.gain_abroad);
    m("ganhoCapital1OrigemNacionalReal", n17 ? a.gain_abroad + a.gain_brazil : a.gain_brazil);
    m("ganhoCapitalTotalExterior", a.gain_abroad + a.gain_brazil);
    m("percentualCustoAquisicaoOrigemME", us);
    m("percentualCustoAquisicaoOrigemMN", br);
    zero(out, "valorAlienacao");
    m("valorAlienacaoDolar", x.VALALIUS);
    zero(out, "valorAlienacaoOrigemMEDolar");
    m("valorAlienacaoOrigemNacionalDolar", n17 ? x.VALALIUS : x.VALALIUS * br / 100);
    zero(out, "valorLiquidoAlienacao");
    m("valorLiquidoAlienacaoDolar", a.net_dollars);
    m("valorLiquidoAlienacaoOrigemMEDolar", a.sale_abroad);
    m("valorLiquidoAlienacaoOrigemNacionalDolar", n17 ? a.sale_abroad : a.sale_brazil);
    m("valorLiquidoAlienacaoOrigemNacionalReal", n17 ? a.gain_abroad + a.gain_brazil : a.sale_brazil_reais, kEnd);
}

// The month item of a movable asset: the names of a real-property month with the movable
// asset's own gain names; `values` by name (all others zero).
struct MovableMonth {
    bool abroad = false;
    double perimp = 0, rate = 0;
    double cost = 0, cost_me = 0, cost_br = 0, fee = 0, fee_dollar = 0, g1 = 0, g1_me_dollar = 0, g1_me = 0, g1_br = 0,
           g1_total = 0, due = 0, due2 = 0, paid = 0, paid_abroad = 0, sale_br_dollar = 0, sale_br = 0, net = 0,
           net_dollar = 0, received = 0, received_dollar = 0;
    std::string date, last;
};

void movable_month(XmlOut& out, const MovableMonth& v) {
    if (v.abroad) rate(out, "aliquotaMedia", v.perimp);
    else pct(out, "aliquotaMedia", v.perimp);
    if (v.abroad) rate(out, "cotacaoDolar", v.rate);
    else rate_zero(out, "cotacaoDolar");
    out.money("custoAquisicaoProporcional", v.cost)
        .money("custoAquisicaoProporcionalOrigemMEDolar", v.cost_me)
        .money("custoAquisicaoProporcionalOrigemNacionalReal", v.cost_br);
    zeros(out, {"custoAquisicaoTornaProporcional", "custoAquisicaoTornaProporcionalOrigemMEDolar",
                "custoAquisicaoTornaProporcionalOrigemNacionalReal"});
    out.money("custoCorretagem", v.fee).money("custoCorretagemDolar", v.fee_dollar).lit("dataRecebimento", v.date);
    out.money("ganhoCapital1Proporcional", v.g1)
        .money("ganhoCapital1ProporcionalOrigemMEDolar", v.g1_me_dollar)
        .money("ganhoCapital1ProporcionalOrigemMEReal", v.g1_me)
        .money("ganhoCapital1ProporcionalOrigemNacionalReal", v.g1_br)
        .money("ganhoCapital1ProporcionalTotalReal", v.g1_total);
    zeros(out, {"ganhoCapital2Proporcional", "ganhoCapital2ProporcionalOrigemMN", "ganhoCapital3ProporcionalOrigemME",
                "ganhoCapital3ProporcionalOrigemMN", "ganhoCapital4ProporcionalOrigemME", "ganhoCapital4ProporcionalOrigemMN",
                "ganhoCapital5ProporcionalMERealTotal", "ganhoCapital5ProporcionalNacionalRealTotal",
                "ganhoCapital5ProporcionalRealTotal", "ganhoCapitalTotal"});
    out.money("impostoDevido", v.due).money("impostoDevido2", v.due2).money("impostoPago", v.paid);
    out.money("impostoPagoExterior", v.paid_abroad);
    zero(out, "irrfLei110332004");
    const char* p = v.abroad ? "" : kPctZero;
    for (const char* name :
         {"percentualGanho", "percentualGanhoOrigemME", "percentualGanhoOrigemNacional", "percentualReducaoAplicacaoOutroImovel",
          "percentualReducaoAplicacaoOutroImovelME", "percentualReducaoAplicacaoOutroImovelMN",
          "percentualReducaoBemPequenoValor", "percentualReducaoBemPequenoValorME", "percentualReducaoBemPequenoValorMN",
          "percentualReducaoLei11196FR1", "percentualReducaoLei11196FR1ME", "percentualReducaoLei11196FR1MN",
          "percentualReducaoLei11196FR2", "percentualReducaoLei11196FR2ME", "percentualReducaoLei11196FR2MN",
          "percentualReducaoLei7713", "percentualReducaoLei7713ME", "percentualReducaoLei7713MN",
          "percentualReducaoUnicoImovel", "percentualReducaoUnicoImovelME", "percentualReducaoUnicoImovelMN"})
        out.lit(name, p);
    out.lit("ultimaParcela", v.last);
    zeros(out, {"valorAjuste", "valorAlienacaoOrigemMEDolar"});
    out.money("valorAlienacaoOrigemNacionalDolar", v.sale_br_dollar).money("valorAlienacaoOrigemNacionalReal", v.sale_br);
    zeros(out, {"valorInformadoReducaoAplicacaoOutroImovel", "valorInformadoReducaoAplicacaoOutroImovelAmbas",
                "valorInformadoReducaoAplicacaoOutroImovelME", "valorInformadoReducaoAplicacaoOutroImovelMN"});
    out.money("valorLiquidoAlienacao", v.net).money("valorLiquidoAlienacaoDolar", v.net_dollar);
    zero(out, "valorLiquidoAlienacaoReal");
    out.money("valorRecebido", v.received).money("valorRecebidoDolar", v.received_dollar);
    zeros(out, {"valorRecebidoReal", "valorReducaoAplicacaoOutroImovel", "valorReducaoAplicacaoOutroImovelME",
                "valorReducaoAplicacaoOutroImovelMN", "valorReducaoBemPequenoValor", "valorReducaoBemPequenoValorME",
                "valorReducaoBemPequenoValorMN", "valorReducaoLei11196FR1", "valorReducaoLei11196FR1ME",
                "valorReducaoLei11196FR1MN", "valorReducaoLei11196FR2", "valorReducaoLei11196FR2ME",
                "valorReducaoLei11196FR2MN", "valorReducaoLei7713", "valorReducaoLei7713ME", "valorReducaoLei7713MN",
                "valorReducaoUnicoImovel", "valorReducaoUnicoImovelME", "valorReducaoUnicoImovelMN"},
          kEnd);
}

void movable_instalments(Statement& s, const Imp07Record& x, const GainBreakdown& b, bool abroad) {
    XmlOut& out = s.out;
    const bool instal = yes(x.VEN_PRAZO);
    // The totals are the sums of the months' values.
    double cost_me_sum = 0, cost_br_sum = 0, dollar_gain_sum = 0, gain_br_sum = 0, gain_me_sum = 0;
    std::vector<MovableMonth> months;
    bool assumed = false;
    if (instal) {
        for (const MonthBreakdown& mb : b.months) {
            if (!mb.received) continue;
            MovableMonth v;
            v.abroad = abroad;
            v.perimp = b.sale.rate;
            v.date = receipt_date(mb, assumed);
            v.last = last_instalment(x, mb.month);
            v.due = mb.tax_gross;
            v.due2 = mb.tax;
            v.paid = mb.paid;
            if (abroad) {
                v.rate = mb.dollar_rate;
                v.cost_me = mb.cost_abroad;
                v.cost_br = mb.cost_brazil_reais;
                v.fee_dollar = mb.brokerage;
                v.g1_me_dollar = mb.gain_abroad_dollars;
                v.g1_me = mb.gain_abroad;
                v.g1_br = mb.gain_brazil;
                v.g1_total = mb.taxable;
                v.paid_abroad = mb.withheld;
                v.sale_br_dollar = mb.part_brazil;
                v.sale_br = mb.part_brazil_reais;
                v.net_dollar = mb.amount_dollars - mb.brokerage;
                v.received_dollar = mb.amount_dollars;
                cost_me_sum += mb.cost_abroad;
                cost_br_sum += mb.cost_brazil_reais;
                dollar_gain_sum += mb.gain_abroad_dollars;
                gain_br_sum += mb.gain_brazil;
                gain_me_sum += mb.gain_abroad;
            } else {
                v.cost = mb.cost;
                v.g1 = mb.taxable;
                v.net = mb.amount;
                v.received = mb.amount;
            }
            months.push_back(v);
        }
    }
    // Totals: a cash sale writes every one zero.
    auto m = [&](const char* name, double value) { out.money(name, instal ? value : 0.0); };
    out.put("<colecaoParcelaAlienacao");
    m("custoAquisicaoProporcionalOrigemMEDolarTotal", abroad ? cost_me_sum : 0.0);
    m("custoAquisicaoProporcionalOrigemNacionalRealTotal", abroad ? cost_br_sum : 0.0);
    m("custoAquisicaoProporcionalTotal", abroad ? 0.0 : b.cost);
    zeros(out, {"custoAquisicaoTornaProporcionalOrigemMEDolarTotal", "custoAquisicaoTornaProporcionalOrigemNacionalRealTotal",
                "custoAquisicaoTornaProporcionalTotal"});
    m("custoCorretagemDolarTotal", abroad ? b.brokerage : 0.0);
    m("custoCorretagemTotal", abroad ? 0.0 : b.brokerage);
    m("ganho1ProporcionalTotal", abroad ? 0.0 : b.taxable);
    zero(out, "ganho5ProporcionalTotal");
    m("ganhoCapital1ProporcionalMEDolarTotal", abroad ? dollar_gain_sum : 0.0);
    m("ganhoCapital1ProporcionalMERealTotal", abroad ? gain_me_sum : 0.0);
    m("ganhoCapital1ProporcionalNacionalRealTotal", abroad ? gain_br_sum : 0.0);
    m("ganhoCapital1ProporcionalRealTotal", abroad ? b.taxable : 0.0);
    zeros(out, {"ganhoCapital2ProporcionalOrigemME", "ganhoCapital2ProporcionalOrigemMN", "ganhoCapital3ProporcionalOrigemME",
                "ganhoCapital3ProporcionalOrigemMN", "ganhoCapital4ProporcionalOrigemME", "ganhoCapital4ProporcionalOrigemMN",
                "ganhoCapital5ProporcionalMERealTotal", "ganhoCapital5ProporcionalNacionalRealTotal",
                "ganhoCapital5ProporcionalRealTotal"});
    m("impostoDevido2Total", abroad ? b.tax : 0.0);
    m("impostoDevidoTotal", b.tax_gross);
    zero(out, "impostoPagoExteriorTotal");
    m("impostoPagoTotal", b.paid);
    pct_zeros(out, {"percentualReducaoAplicacaoOutroImovelOrigemME", "percentualReducaoAplicacaoOutroImovelOrigemMN",
                    "percentualReducaoBemPequenoValorOrigemME", "percentualReducaoBemPequenoValorOrigemMN",
                    "percentualReducaoLei11196FR1OrigemME", "percentualReducaoLei11196FR1OrigemMN",
                    "percentualReducaoLei11196FR2OrigemME", "percentualReducaoLei11196FR2OrigemMN",
                    "percentualReducaoLei7713OrigemME", "percentualReducaoLei7713OrigemMN",
                    "percentualReducaoUnicoImovelOrigemME", "percentualReducaoUnicoImovelOrigemMN"});
    out.lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacaoBem");
    if (instal && !abroad) rate(out, "valorInformadoReducaoAplicacaoOutroImovel", x.PERART31);
    else zero(out, "valorInformadoReducaoAplicacaoOutroImovel");
    zeros(out, {"valorInformadoReducaoAplicacaoOutroImovelOrigemAmbas", "valorInformadoReducaoAplicacaoOutroImovelOrigemME",
                "valorInformadoReducaoAplicacaoOutroImovelOrigemMN"});
    m("valorLiquidoAlienacaoDolarTotal", abroad ? b.received_dollars - b.brokerage : 0.0);
    zero(out, "valorLiquidoAlienacaoRealTotal");
    m("valorLiquidoAlienacaoTotal", abroad ? 0.0 : b.received);
    m("valorRecebidoDolarTotal", abroad ? b.received_dollars : 0.0);
    zero(out, "valorRecebidoRealTotal");
    m("valorRecebidoTotal", abroad ? 0.0 : b.received);
    zeros(out, {"valorReducaoAplicacaoOutroImovelOrigemAmbas", "valorReducaoAplicacaoOutroImovelOrigemME",
                "valorReducaoAplicacaoOutroImovelOrigemMN", "valorReducaoBemPequenoValorOrigemME",
                "valorReducaoBemPequenoValorOrigemMN"});
    for (const char* name : {"valorReducaoLei11196FR1OrigemME", "valorReducaoLei11196FR1OrigemMN",
                             "valorReducaoLei11196FR2OrigemME", "valorReducaoLei11196FR2OrigemMN",
                             "valorReducaoLei7713OrigemME", "valorReducaoLei7713OrigemMN"}) {
        if (instal && abroad) out.lit(name, "");
        else zero(out, name);
    }
    zeros(out, {"valorReducaoUnicoImovelOrigemME", "valorReducaoUnicoImovelOrigemMN"}, kStart);
    for (const auto& v : months) {
        out.put("<item");
        movable_month(out, v);
    }
    notice_assumed_day(s, assumed, "Ganho Movel ", x);
    out.put("</colecaoParcelaAlienacao>");
}

void GCAP_MOVEL(Statement& s, const Imp07Record& x) {
    XmlOut& out = s.out;
    const bool abroad = letter(x.BEMBRASIL) == 'N';
    const bool instal = yes(x.VEN_PRAZO);
    const std::string nature = movable_nature(int(x.CODNATUR), abroad);
    const GainBreakdown b = tax::gain_breakdown(x);
    const SaleBreakdown& a = b.sale;

    item_start_common(s, x, "alienacaoAPrazoMovelAux");
    out.money("corretagemAnosAnteriores", x.CORR_ANTE);
    if (abroad) rate(out, "cotacaoDolarDataAlienacao", x.DOLARVEN);
    else out.lit("cotacaoDolarDataAlienacao", "");
    item_sale_dates(s, x);
    out.lit("inCobranca", "1")
        .lit("motivoTransmissaoCausaMortisDecisaoJudicial", s.transmission_reason())
        .lit("natureza", nature)
        .text("nomePaisDeclarante", s.country_name)
        .lit("numeroItem", "");
    if (x.IMP_PAGEX > 0) stored_text(out, "paisAcordo", x.CODEXTE);
    else out.lit("paisAcordo", "");
    out.lit("paisResidencia", "105").lit("recebimentoUltimaParcelaAnoAnterior", "").lit("residenteBrasil", "");
    out.lit("temUltimaParcela", instal && !x.DATA_PAR.empty() ? "1" : "0");
    out.money("valorAlienacao", abroad ? 0.0 : x.VAL_ALI)
        .money("valorAlienacaoDolar", abroad ? x.VALALIUS : 0.0)
        .money("valorAlienacaoReal", abroad ? x.VALALIUS * x.DOLARVEN : 0.0)
        .money("valorCorretagemDolar", abroad ? x.VAL_CORR : 0.0)
        .money("valorCorretagemReal", abroad ? x.VAL_CORR * x.DOLARVEN : x.VAL_CORR)
        .money("valorImpostoExteriorReal", abroad ? x.IMP_PAGEX : 0.0)
        .money("valorLiquidoRecebidoAnosAnteriores", previous_received(x))
        .money("valorRecebidoAnosAnteriores", previous_received(x), kStart);

    out.put("<bemMovel")
        .lit("bemAdquiridoNoBrasil", abroad ? "0" : "1")
        .text("especificacao", x.ESPC_BEM)
        .lit("sujeitoRegistroPublico", abroad || yes(x.SUJREG) ? "1" : "0", kStart);
    out.put("<aquisicao");
    if (abroad) {
        rate(out, "cotacaoDolarDataAquisicao", x.DOLARAQU);
        zero(out, "custoAquisicao");
        out.money("custoAquisicaoOrigemMEDolar", x.AQUI_US)
            .money("custoAquisicaoOrigemNacionalDolar", x.AQUI_BR)
            .money("custoAquisicaoOrigemNacionalReal", a.cost_brazil_reais)
            .money("custoAquisicaoTotalDolar", x.AQUI_US + x.AQUI_BR)
            .date("dataAquisicao", x.DATA_ADQ)
            .lit("origemRendimentos", origin_of_money(x))
            .money("percentualCustoAquisicaoOrigemME", 100 - a.share_brazil)
            .money("percentualCustoAquisicaoOrigemNacional", a.share_brazil, kEnd);
    } else {
        rate_zero(out, "cotacaoDolarDataAquisicao");
        out.money("custoAquisicao", x.CUS_ATUAL);
        zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar", "custoAquisicaoOrigemNacionalReal"});
        out.date("dataAquisicao", x.DATA_ADQ).lit("origemRendimentos", "");
        zeros(out, {"percentualCustoAquisicaoOrigemME", "percentualCustoAquisicaoOrigemNacional"}, kEnd);
    }
    adquirentes(out, x, nature == "9" || nature == "15" || nature == "17");
    out.put("</bemMovel>");

    out.put("<apuracao");
    movable_apuracao(out, x, a, nature, abroad, false);
    out.put("<apuracaoFinal");
    movable_apuracao(out, x, a, nature, abroad, true);
    movable_instalments(s, x, b, abroad);

    out.put("<calculoImposto");
    calculo_header(out, x);
    const bool earlier = yes(x.VENDAANT);
    out.money("ganhoCapitalTotal", earlier ? 0.0 : x.GAN_TRIV);
    zero(out, "iRRFLei110332004");
    out.money("impostoDevido", earlier ? 0.0 : x.VAL_IMPOSV)
        .money("impostoDevido2", earlier ? 0.0 : x.VAL_IMPOSV)
        .money("impostoPago", earlier ? 0.0 : x.IMPPAGO);
    zero(out, "totalImpostoPagoExteriorPassivelCompensacao", kEnd);

    out.put("<ajuste");
    if (abroad) {
        pct(out, "aliquotaMedia", x.PERIMP);
        out.lit("faixasCalculoImposto", "").money("ganhoCapitalTotal", x.VAL_TRIBU);
        zero(out, "iRRFLei110332004");
        const double due = instal ? b.tax : x.VAL_IMPOSV;
        out.money("impostoDevido", due).money("impostoDevido2", due);
        if (!x.DATA_PAR.empty()) {
            const double L = b.month(x.DATA_PAR.month()).tax;
            out.money("impostoDevidoNoBrasilRelativoParcelasAnteriores", b.tax - L)
                .money("impostoDevidoRelativoParcelasAnteriores", b.tax - L)
                .money("impostoPago", x.IMPPAGO)
                .money("impostoPagoExterior", b.withheld)
                .money("saldoImpostoDevido", L)
                .money("saldoImpostoDevidoNoBrasil", L);
        } else {
            zeros(out, {"impostoDevidoNoBrasilRelativoParcelasAnteriores", "impostoDevidoRelativoParcelasAnteriores",
                        "impostoPago", "impostoPagoExterior", "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil"});
        }
    } else {
        pct_zero(out, "aliquotaMedia");
        out.lit("faixasCalculoImposto", "");
        zeros(out, {"ganhoCapitalTotal", "iRRFLei110332004", "impostoDevido", "impostoDevido2",
                    "impostoDevidoNoBrasilRelativoParcelasAnteriores", "impostoDevidoRelativoParcelasAnteriores",
                    "impostoPago", "impostoPagoExterior", "saldoImpostoDevido", "saldoImpostoDevidoNoBrasil"});
    }
    zero(out, "totalImpostoPagoExteriorPassivelCompensacao", kEnd);

    if (earlier) {
        earlier_sale_consolidation(out, x, b, x.VAL_IMPOSV - b.tax, x.VAL_IMPOSV, 0.0);
    } else {
        current_sale_consolidation(out, x, b, 0.0);
    }
    out.put("</item>");
}

// ---- equity holdings
const char* holding_nature(int code) {
    switch (code) {
        case 2: return "12";
        case 3: return "13";
        case 4: return "11";
        default: return "14";
    }
}

std::string holding_kind(const Imp07Record& x) {
    static constexpr std::pair<const char*, const char*> kKinds[] = {{"Acoes", "A"}, {"Quota", "Q"}, {"FII (", "F"},
                                                                     {"Fundo", "P"}, {"FI.Co", "C"}, {"FInve", "E"},
                                                                     {"Outro", "O"}};
    const std::string head = substr(std::string(x.NATUOPER), 0, 5);
    for (const auto& [prefix, kind] : kKinds)
        if (head == prefix) return kind;
    return "Q";
}

void GCAP_PARTSOC(Statement& s, const Imp07Record& x) {
    XmlOut& out = s.out;
    const Lots lots = s.lots_of(x);
    const bool instal = yes(x.VEN_PRAZO);
    const bool earlier = yes(x.VENDAANT);
    const std::string kind = holding_kind(x);
    double sold = 0, acquired = 0;
    for (const auto* l : lots) {
        if (int(l->TIPO_OPER) == 3) sold += l->MOV_ACAO;
        if (int(l->TIPO_OPER) == 1 || int(l->TIPO_OPER) == 2) acquired += l->MOV_ACAO;
    }
    std::string acquisition_kind = "3";
    if (kind == "O") acquisition_kind = "4";
    else if (kind == "A") acquisition_kind = lots.empty() ? "0" : STR(lots.front()->TIPO_ACAO, 1);

    item_start_common(s, x, "alienacaoAPrazoPartSocAux");
    zero(out, "corretagemAnosAnteriores");
    rate_zero(out, "cotacaoDolarDataAlienacao");
    item_sale_dates(s, x);
    out.lit("motivoTransmissaoCausaMortisDecisaoJudicial", s.transmission_reason())
        .lit("natureza", holding_nature(int(x.COD_OPER)));
    stored_text(out, "nomePaisDeclarante", s.country_name);
    out.lit("numeroItem", "").lit("paisResidencia", "").lit("recebimentoUltimaParcelaAnoAnterior", "").lit("residenteBrasil", "");
    out.lit("temUltimaParcela", instal && !x.DATA_PAR.empty() ? "1" : "0").lit("territorioParaisoFiscal", "");
    out.money("valorAlienacao", x.VAL_ALI)
        .money("valorLiquidoRecebidoAnosAnteriores", previous_received(x))
        .money("valorRecebidoAnosAnteriores", previous_received(x), kStart);

    out.put("<participacaoSocietaria");
    stored_text(out, "cnpj", x.CGC_SOCIE);
    out.lit("especie", kind)
        .text("municipio", store::municipality_code(s.r.d.access, x.CID_SOCIE, x.EST_SOCIE))
        .text("nome", substr(std::string(x.ESPC_BEM), 0, 60));
    stored_text(out, "uf", x.EST_SOCIE, kEnd);

    out.put("<apuracao")
        .money("custoAquisicao", x.CUS_ATUAL)
        .money("custoCorretagem", x.VAL_CORR)
        .money("ganhoCapital1", x.GAN_TRIV)
        .money("valorAlienacao", x.VAL_ALI)
        .money("valorLiquidoAlienacao", x.VAL_ALI - x.VAL_CORR, kEnd);

    const GainBreakdown b = tax::gain_breakdown(x);
    out.put("<colecaoParcelaAlienacao");
    auto m = [&](const char* name, double value) { out.money(name, instal ? value : 0.0); };
    m("custoAquisicaoProporcionalTotal", b.cost);
    zero(out, "custoCorretagemTotal");
    m("ganhoProporcionalTotal", b.taxable);
    m("impostoDevido2Total", b.tax);
    m("impostoDevidoTotal", b.tax_gross);
    m("impostoPagoTotal", b.paid);
    m("irrfLei110332004Total", b.withheld);
    out.lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.ParcelaAlienacao");
    m("valorLiquidoAlienacaoTotal", b.received);
    out.money("valorRecebidoTotal", instal ? b.received : 0.0, kStart);
    bool assumed = false;
    if (instal) {
        for (const MonthBreakdown& mb : b.months) {
            if (!mb.received) continue;
            const std::string date = receipt_date(mb, assumed);
            out.put("<item");
            rate(out, "aliquotaMedia", x.PERIMP);
            out.money("custoAquisicaoProporcional", mb.cost);
            zeros(out, {"custoAquisicaoTornaProporcional", "custoCorretagem"});
            out.lit("dataRecebimento", date).money("ganhoCapital1Proporcional", mb.taxable);
            zeros(out, {"ganhoCapital2Proporcional", "ganhoCapital3Proporcional", "ganhoCapital4Proporcional",
                        "ganhoCapital5Proporcional", "ganhoCapitalTotal"});
            out.money("impostoDevido", mb.tax_gross)
                .money("impostoDevido2", mb.tax)
                .money("impostoPago", mb.paid)
                .money("irrfLei110332004", mb.withheld);
            rate(out, "percentualGanho", x.PER_TRI);
            pct_zeros(out, {"percentualReducaoAplicacaoOutroImovel", "percentualReducaoBemPequenoValor",
                            "percentualReducaoLei11196FR1", "percentualReducaoLei11196FR2", "percentualReducaoLei7713",
                            "percentualReducaoUnicoImovel"});
            out.lit("ultimaParcela", last_instalment(x, mb.month));
            zero(out, "valorInformadoReducaoAplicacaoOutroImovel");
            out.money("valorLiquidoAlienacao", mb.amount).money("valorRecebido", mb.amount);
            zeros(out, {"valorReducaoAplicacaoOutroImovel", "valorReducaoBemPequenoValor", "valorReducaoLei11196FR1",
                        "valorReducaoLei11196FR2", "valorReducaoLei7713", "valorReducaoUnicoImovel"},
                  kEnd);
        }
    }
    notice_assumed_day(s, assumed, "G. Participação nro.", x);
    out.put("</colecaoParcelaAlienacao>");

    const double average = safe_div(x.CUS_ATUAL, acquired);
    out.put("<colecaoParcelaAquisicaoParticipacaoSocietaria").money("custoAquisicaoTotal", x.CUS_ATUAL);
    rate(out, "custoMedioTotal", average);
    out.num("quantidadeQuotasTotal", acquired, kInt)
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.psocietarias.ParcelaAquisicaoParticipacaoSocietaria", kStart);
    out.put("<item");
    rate_zero(out, "cotacaoDolar");
    out.money("custoAquisicao", x.CUS_ATUAL);
    zeros(out, {"custoAquisicaoOrigemMEDolar", "custoAquisicaoOrigemNacionalDolar", "custoAquisicaoOrigemNacionalReal",
                "custoAquisicaoTotalDolar"});
    rate(out, "custoMedio", average);
    out.lit("data", kBlankDate).lit("especieAquisicao", acquisition_kind).lit("indice", "0");
    pct_zeros(out, {"percentualCustoTotal", "percentualCustoTotalDolar", "percentualCustoTotalReal"});
    out.num("quantidadeQuotas", sold, kInt, kStart);
    out.put("<participacaoSocietariaAlienada").lit("custoMedioInicial", "0,000000");
    zeros(out, {"estoqueInicial", "saldoInicial"}, kStart);
    out.put("<operacoesParticipacaoSocietaria").lit("custoMedioInicial", "0,000000");
    zeros(out, {"estoqueInicial", "saldoInicial"});
    out.lit("tipoItens", "serpro.ppgd.irpf.gcap.psocietarias.OperacaoParticipacaoSocietaria");
    zeros(out, {"totalQtdAdquirida", "totalQtdAlienada"});
    out.lit("ultimoCustoMedioTransportado", "0,000000", kEnd);
    out.put("</participacaoSocietariaAlienada>").put("</item>").put("</colecaoParcelaAquisicaoParticipacaoSocietaria>");
    adquirentes(out, x);

    out.put("<calculoImposto");
    calculo_header(out, x);
    out.money("ganhoCapitalTotal", x.GAN_TRIV)
        .money("iRRFLei110332004", x.LEI_11083)
        .money("impostoDevido", x.VAL_IMPOSV)
        .money("impostoDevido2", x.VAL_IMPOSV - x.LEI_11083)
        .money("impostoPago", x.IMPPAGO);
    zero(out, "totalImpostoPagoExteriorPassivelCompensacao", kEnd);
    empty_adjustment(out);

    if (earlier) {
        earlier_sale_consolidation(out, x, b, x.IMP_DIFE - x.IMPPAGO, x.IMP_DIFE, x.LEI_11083);
    } else {
        current_sale_consolidation(out, x, b, x.LEI_11083);
    }
    out.put("</item>");
}

// ---- foreign cash
void GCAP_ESPECIE(Statement& s, const Imp07Record& x) {
    XmlOut& out = s.out;
    const Lots lots = s.lots_of(x);
    double sold = 0, bought = 0, opening_stock = 0, opening = 0, opening_lot = 0;
    bool has_opening = false;
    for (const auto* l : lots) {
        const int k = int(l->TIPO_OPER);
        if (k == 3) sold += l->MOV_ACAO;
        if (k == 2) bought += l->MOV_ACAO;
        if (k == 1) {
            opening_stock += l->MOV_ACAO;
            if (!has_opening) {
                has_opening = true;
                opening = l->VALOR_CUST;
                opening_lot = l->MOV_ACAO;
            }
        }
    }
    const double initial_average = safe_div(opening, opening_stock);
    out.put("<item").cpf("cpf", x.CPFALIEN);
    rate(out, "custoMedioInicial", initial_average);
    s.period();
    out.money("estoqueInicial", opening_stock).lit("moeda", tax::currency_code(x.ESPC_BEM));
    stored_text(out, "paisDeclarante", s.country_name);
    out.money("saldoInicial", opening, kStart);
    out.put("<operacoesEspecie");
    rate(out, "custoMedioInicial", initial_average);
    out.money("estoqueInicial", opening_lot)
        .money("saldoInicial", opening)
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.especie.OperacaoEspecie")
        .money("totalGanhoCapital", x.VAL_TRIBU)
        .money("totalQtdAdquirida", bought)
        .money("totalQtdAlienada", sold, kStart);
    double balance = 0;
    for (const auto* l : lots) {
        const int k = int(l->TIPO_OPER);
        if (k != 2 && k != 3) continue;
        out.put("<item");
        if (k == 2) {
            balance += l->VALOR_CUST;
            zero(out, "custoAlienacao");
            rate(out, "custoMedio", safe_div(l->CMED_COEF, l->SALDO_ACAO));
            out.date("data", l->DATA_CUST).money("estoque", l->SALDO_ACAO);
            zero(out, "ganhoCapital");
            out.lit("niAdquirente", "").lit("nomeAdquirente", "");
            out.money("quantidade", l->MOV_ACAO).money("saldo", balance).lit("tipo", "1");
            out.money("valor", l->VALOR_CUST, kEnd);
        } else {
            const double value = safe_div(l->MOV_ACAO, sold) * x.VAL_ALI;
            const double cost = ROUND(l->MOV_ACAO * l->CM_PONDER, 2);
            balance = std::max(balance - cost, 0.0);
            out.money("custoAlienacao", cost);
            rate(out, "custoMedio", safe_div(l->CMED_COEF, l->SALDO_ACAO));
            out.date("data", l->DATA_CUST)
                .money("estoque", std::max(l->SALDO_ACAO - l->MOV_ACAO, 0.0))
                .money("ganhoCapital", value - cost);
            stored_text(out, "niAdquirente", x.CPFADQ);
            out.text("nomeAdquirente", x.NOME_ADQ);
            out.money("quantidade", l->MOV_ACAO).money("saldo", balance).lit("tipo", "2");
            out.money("valor", value, kEnd);
        }
    }
    out.put("</operacoesEspecie>").put("</item>");
}

// ---- the consolidations
struct GroupTotals {
    double paid = 0, exempt = 0, taxable = 0, total = 0, year = 0;
    double deferred() const { return std::max(total - year, 0.0); }
};

void consolidation_values(XmlOut& out, const GroupTotals& t) {
    out.money("impostoDevidoAnoAtual", t.year);
    zero(out, "impostoDiferidoAnosAnteriores");
    out.money("impostoDiferidoAnosPosteriores", t.deferred())
        .money("impostoReferenteAlienacaoAnoAtual", t.total)
        .money("impostoTotal", t.total)
        .money("totalImpostoPago", t.paid)
        .money("totalRendIsentosNaoTributaveis", t.exempt)
        .money("totalRendSujeitosTributacao", t.taxable);
    zero(out, "valorIRF", kEnd);
}

constexpr std::initializer_list<const char*> kListTotals = {
    "totalImpostoDevidoAnoAtual", "totalImpostoDiferidoAnosAnteriores", "totalImpostoDiferidoAnosPosteriores",
    "totalImpostoPagoBrasil", "totalImpostoPagoExterior", "totalImpostoReferenteAlienacaoAnoAtual", "totalImpostoTotal",
    "totalRendIsentosNaoTributaveisBrasil", "totalRendIsentosNaoTributaveisExterior", "totalRendSujeitosTributacaoBrasil",
    "totalRendSujeitosTributacaoExterior", "totalValorIRF"};

// The start of the foreign-cash list (its values are the items').
void especie_start(XmlOut& out, int closing) {
    out.put("<especie")
        .lit("aliquotaMedia", "0,000000")
        .lit("cpf", kBlankCpf)
        .lit("dataFimPermanencia", kBlankDate)
        .lit("dataInicioPermanencia", kBlankDate)
        .lit("ganhoCapitalTotal", "0,00")
        .lit("impostoDevido", "0,00")
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.especie.MoedaAlienada", closing);
}

constexpr std::initializer_list<const char*> kConsolidationValues = {
    "impostoDevidoAnoAtual", "impostoDiferidoAnosAnteriores", "impostoDiferidoAnosPosteriores",
    "impostoReferenteAlienacaoAnoAtual", "impostoTotal", "totalImpostoPago", "totalRendIsentosNaoTributaveis",
    "totalRendSujeitosTributacao", "valorIRF"};

using ItemWriter = void (*)(Statement&, const Imp07Record&);

// Writes one item; a value its format cannot hold stops the export naming the gain.
void write_item(Statement& s, const Imp07Record& x, ItemWriter writer) {
    try {
        writer(s, x);
    } catch (const ExportRefused& e) {
        throw ExportRefused(cp("Ganho de capital nro. ") + STRZERO(x.BEM_NRO, 2) + ": " + e.what());
    }
    ++s.r.session.NROGAN;
}

}  // namespace

std::string faixas_calculo_imposto(double gain, double earlier) {
    const double top = earlier + gain;
    std::string out;
    double sum_p = 0, sum_g = 0;
    auto group = [&out](double a, double b, double c) {
        if (!out.empty()) out += " ";
        out += number_text(a, kMoney) + ";" + number_text(b, kMoney) + ";" + number_text(c, kMoney);
    };
    double lo = 0;
    for (const tax::GainBracket& bracket : tax::kGainBrackets) {
        const double hi = bracket.top;
        const double p = std::clamp(earlier - lo, 0.0, hi - lo);
        const double g = std::clamp(top - lo, 0.0, hi - lo) - p;
        sum_p += p;
        sum_g += g;
        group(p + g, p, g);
        lo = hi;
    }
    group(sum_p + sum_g, sum_p, sum_g);
    return out;
}

void SEMGANHO(XmlOut& out) {
    out.put("<gcap>");
    out.put("<ids").lit("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP", kEnd);
    out.put("<bensImoveis").lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel");
    zeros(out, kListTotals, kEnd);
    out.put("<bensMoveis").lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel");
    zeros(out, kListTotals, kEnd);
    out.put("<pSocietarias").lit("tipoItens", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria");
    zeros(out,
          {"totalImpostoDevidoAnoAtual", "totalImpostoDiferidoAnosAnteriores", "totalImpostoDiferidoAnosPosteriores",
           "totalImpostoPago", "totalImpostoReferenteAlienacaoAnoAtual", "totalImpostoTotal",
           "totalRendIsentosNaoTributaveis", "totalRendSujeitosTributacao", "totalValorIRF"},
          kEnd);
    especie_start(out, kEnd);
    out.put(" <consolidacoesBrasil").lit("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao", kEnd);
    out.put(" <consolidacoesExterior").lit("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao", kEnd);
    for (const char* element : {" <consolidacaoGeralBrasil", " <consolidacaoGeralExterior"}) {
        out.put(element)
            .lit("cpf", kBlankCpf)
            .lit("dataFimPermanencia", kBlankDate)
            .lit("dataInicioPermanencia", kBlankDate);
        zeros(out, kConsolidationValues, kEnd);
    }
    out.put(" <consolidacaoGeralEspecie")
        .lit("ganhoCapitalTotal", "0,00")
        .lit("impostoDevido", "0,00")
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie", kEnd);
    out.put("</gcap>");
}

void write_capital_gains(ExportRun& r, XmlOut& out) {
    r.session.NROGAN = 0;
    // The table keeps the stock-market months too; they are not capital gains.
    std::vector<Imp07Record> gains;
    for (const Imp07Record& x : r.gains)
        if (int(x.TIPO_BEM) != tax::GAIN_VARIABLE) gains.push_back(x);
    if (gains.empty()) {
        SEMGANHO(out);
        return;
    }
    std::vector<Imp08Record> lots = read_list<Imp08Record>(r.d, 8);

    const auto& reg = r.d.reg;
    const auto& sum = r.d.sum;
    Statement s(r, out, cpf_mask(reg.CPF));
    s.lots = std::move(lots);
    const int year = 2000 + std::stoi(year::CANOANTER);
    s.start = Date::from_dmy(1, 1, year);
    s.end = Date::from_dmy(31, 12, year);
    if (yes(sum.DecSaida)) {
        if (!sum.Datadecis.empty()) s.start = sum.Datadecis;
        else s.end = sum.DataSaida;
    }
    s.final_estate = yes(sum.DecFinal);
    s.judicial = yes(sum.DecJudi);
    s.decision = sum.Datadecis;
    s.resident = letter(reg.EBRASIL) != 'N';
    if (s.resident) {
        s.country_code = "105";
        s.country_name = "105 - Brasil";
    } else {
        s.country_code = trim(reg.CODPAIS);
        s.country_name = s.country_code + " - " + country_table_name(r, s.country_code);
    }

    out.put("<gcap>");
    out.put("<ids").lit("tipoItens", "serpro.ppgd.irpf.gcap.IdDemonstrativoGCAP", kStart);
    const double ddd = VAL(reg.DDDTEL);
    out.put("<item").lit("cpf", s.cpf);
    s.period();
    out.lit("dataUltimoAcesso", "  /  /       :  :  ");
    stored_text(out, "dddDeclarante", ddd < 10 || ddd > 100 ? std::string() : substr(trim(reg.DDDTEL), 0, 2));
    out.lit("exercicio", "20" + std::string(year::CANOANTER)).text("nome", reg.NOMECONTR);
    stored_text(out, "paisDeclarante", s.country_code);
    stored_text(out, "telefoneDeclarante", reg.TELEFO, kEnd);
    out.put("</ids>");

    static constexpr struct {
        const char* element;
        const char* items;
        int kind;
        ItemWriter writer;
    } kLists[] = {
        {"<bensImoveis", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemImovel", tax::GAIN_PROPERTY, GCAP_IMOV},
        {"<bensMoveis", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoBemMovel", tax::GAIN_MOVABLE, GCAP_MOVEL},
        {"<pSocietarias", "serpro.ppgd.irpf.gcap.alienacao.AlienacaoParticipacaoSocietaria", tax::GAIN_HOLDING,
         GCAP_PARTSOC},
    };
    for (const auto& list : kLists) {
        out.put(list.element).lit("tipoItens", list.items);
        zeros(out, kListTotals, kStart);
        for (const auto& x : gains)
            if (int(x.TIPO_BEM) == list.kind) write_item(s, x, list.writer);
        out.put("</").put(list.element + 1).put(">");
        out.flush();
    }
    especie_start(out, kStart);
    for (const auto& x : gains)
        if (int(x.TIPO_BEM) == tax::GAIN_CURRENCY) write_item(s, x, GCAP_ESPECIE);
    out.put("</especie>");

    GroupTotals brazil, abroad;
    double cash_tax = 0, cash_gain = 0;
    for (const auto& x : gains) {
        const int kind = int(x.TIPO_BEM);
        if (kind == tax::GAIN_CURRENCY) {
            cash_tax += x.VAL_IMPOSV;
            cash_gain += x.VAL_TRIBU;
            continue;
        }
        GroupTotals* t = nullptr;
        if (kind == tax::GAIN_PROPERTY || kind == tax::GAIN_HOLDING) t = &brazil;
        else if (kind == tax::GAIN_MOVABLE) t = letter(x.BEMBRASIL) == 'N' ? &abroad : &brazil;
        if (!t) continue;
        t->paid += x.IMPPAGO;
        if (kind == tax::GAIN_HOLDING) t->paid += x.VAL_PARTE;
        t->exempt += x.VAL_NAOTRI;
        // The net gains, as the declaration's income taxed exclusively at source carries them.
        t->taxable += tax::gain_breakdown(x).net_gain;
        t->total += x.VAL_IMPOSV;
        t->year += yes(x.VEN_PRAZO) ? x.VAL_IMPOSP : x.VAL_IMPOSV;
    }
    const struct {
        const char* list;
        const char* list_end;
        const char* general;
        const GroupTotals& totals;
    } kGroups[] = {{"<consolidacoesBrasil", " </consolidacoesBrasil>", "<consolidacaoGeralBrasil", brazil},
                   {" <consolidacoesExterior", "</consolidacoesExterior>", "<consolidacaoGeralExterior", abroad}};
    for (const auto& g : kGroups) {
        out.put(g.list).lit("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.Consolidacao", kStart);
        out.put("<item").lit("cpf", s.cpf);
        s.period();
        consolidation_values(out, g.totals);
        out.put(g.list_end);
    }
    for (const auto& g : kGroups) {
        out.put(g.general).lit("cpf", kBlankCpf).lit("dataFimPermanencia", kBlankDate).lit("dataInicioPermanencia", kBlankDate);
        consolidation_values(out, g.totals);
    }
    out.put("<consolidacaoGeralEspecie")
        .money("ganhoCapitalTotal", cash_gain)
        .money("impostoDevido", cash_tax)
        .lit("tipoItens", "serpro.ppgd.irpf.gcap.consolidacao.ConsolidacaoEspecie", kStart);
    out.put("<item");
    rate(out, "aliquotaMedia", ROUND(safe_div(cash_tax, cash_gain), 6));
    out.lit("cpf", s.cpf);
    s.period();
    out.money("ganhoCapitalTotal", cash_gain).money("impostoDevido", cash_tax, kEnd);
    out.put("</consolidacaoGeralEspecie>");
    out.put("</gcap>");
}

}  // namespace tarvo::exporter
