// Income from legal entities, income with suspended enforceability, exempt income, income
// taxed exclusively at source and the tax paid.
#include "core/numbers.h"
#include "export/run.h"

namespace tarvo::exporter {
namespace {

char kind_of(const store::Imp02Record& i) { return letter(i.I1_1); }

// A legal-entity item of the owner's kind: 'J' the taxpayer's, 'D' a dependant's.
bool legal_entity(const store::Imp02Record& i) { return kind_of(i) == 'J' || kind_of(i) == 'D'; }

void round_totals(LegalEntityTotals& t) {
    for (double* v : {&t.income, &t.irrf13, &t.thirteenth, &t.withheld, &t.social, &t.pension_irrf13,
                      &t.pension_withheld, &t.pension_social})
        *v = ROUND(*v, 2);
}

void legal_entity_collection(ExportRun& r, XmlOut& out, char kind) {
    const bool titular = kind == 'J';
    const LegalEntityTotals& t = titular ? r.titular : r.dependants;
    const char* element = titular ? "colecaoRendPJTitular" : "colecaoRendPJDependente";
    out.put("<").put(element)
        .raw("niMaiorFontePagadora", t.largest_payer)
        .lit("tipoItens", "serpro.ppgd.irpf.rendpj.RendPJTitular")
        .money("totaisContribuicaoPrevOficial", t.social)
        .money("totaisDecimoTerceiro", titular ? r.I4_01 : r.I4_06)
        .money("totaisIRRFDecimoTerceiro", t.irrf13)
        .money("totaisImpostoRetidoFonte", t.withheld)
        .money("totaisRendRecebidoPJ", t.income, kStart);
    for (const auto& i : r.income) {
        if (kind_of(i) != kind || to_cents(i.I1_18) != 0) continue;
        if (!filled(i.I1_2) && !filled(i.I1_3)) continue;
        if (to_cents(i.I1_4) == 0 && to_cents(i.I1_5) == 0 && to_cents(i.I1_6) == 0 && to_cents(i.I1_7) == 0) continue;
        out.put("<item")
            .money("IRRFDecimoTerceiro", i.I1_39)
            .raw("NIFontePagadora", i.I1_3)
            .money("contribuicaoPrevOficial", i.I1_6);
        if (titular) out.date("dataComunicacaoSaida", i.DT_LC);
        else out.cpf("cpfDependente", i.I1_8);
        out.money("decimoTerceiro", i.I1_7)
            .money("impostoRetidoFonte", i.I1_5)
            .text("nomeFontePagadora", i.I1_2)
            .money("rendRecebidoPJ", i.I1_4, kEnd);
    }
    out.put("</").put(element).put(">");
}

void suspended_collection(ExportRun& r, XmlOut& out, char kind) {
    const bool titular = kind == 'J';
    double suspended = 0, deposit = 0;
    for (const auto& i : r.income)
        if (kind_of(i) == kind) {
            suspended += i.I1_19;
            deposit += i.I1_20;
        }
    suspended = ROUND(suspended, 2);
    deposit = ROUND(deposit, 2);
    r.M_I1_19 = suspended;
    r.M_I1_20 = deposit;
    const char* element = titular ? "colecaoRendPJComExigibilidadeTitular" : "colecaoRendPJComExigibilidadeDependente";
    out.put("<").put(element)
        .lit("tipoItens", "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeTitular")
        .money("totaisDepositoJudicial", deposit)
        .money("totaisRendPJExigSuspensa", suspended, kStart);
    if (suspended > 0 || deposit > 0) {
        for (const auto& i : r.income) {
            if (kind_of(i) != kind || !(i.I1_19 > 0 || i.I1_20 > 0)) continue;
            out.put("<item").raw("NIFontePagadora", i.I1_3);
            if (!titular) out.cpf("cpfDependente", i.I1_8);
            out.money("depositoJudicial", i.I1_20)
                .text("nomeFontePagadora", i.I1_2)
                .money("rendExigSuspensa", i.I1_19, kEnd);
        }
    }
    out.put("</").put(element).put(">");
}

// ENCHEQUADRO: the items of an auxiliary table, one per legal-entity item whose amount
// column is above zero.
void ENCHEQUADRO(ExportRun& r, XmlOut& out, const char* column, int layout) {
    for (const auto& i : r.income) {
        if (!legal_entity(i)) continue;
        const double amount = i.get(column).number();
        if (!(amount > 0)) continue;
        const bool titular = kind_of(i) == 'J';
        const std::string beneficiary = titular ? r.d.reg.CPF : i.I1_8;
        const char* who = titular ? "Titular" : "Dependente";
        out.put("<item");
        switch (layout) {
            case 1:
                out.raw("cnpjEmpresa", i.I1_3).cpf("cpfBeneficiario", beneficiary).text("nomeFonte", i.I1_2);
                break;
            case 2:
                out.cpf("cpfBeneficiario", beneficiary).raw("niDoadorEspolio", i.I1_3).text("nomeDoadorEspolio", i.I1_2);
                break;
            case 4:
                out.cpf("cpfBeneficiario", beneficiary);
                break;
            case 5:
                out.raw("cnpjEmpresa", i.I1_3)
                    .cpf("cpfBeneficiario", beneficiary)
                    .text("descricaoRendimento", i.I1_35)
                    .text("nomeFonte", i.I1_2);
                break;
            case 6:
                out.cpf("cpfBeneficiario", beneficiary).raw("niEmpresa", i.I1_3).text("nomeFonte", i.I1_2);
                break;
        }
        out.lit("tipoBeneficiario", who);
        if (layout == 6) {
            out.money("valor", i.I1_18)
                .money("valor13Salario", i.I1_7)
                .money("valorIRRF", i.I1_5)
                .money("valorIRRF13Salario", i.I1_39)
                .money("valorPrevidenciaOficial", i.I1_6)
                .money("valorTotal", i.I1_18 + i.I1_7, kEnd);
        } else {
            out.money("valor", amount, kEnd);
        }
    }
}

struct AuxTable {
    const char* element;
    const char* item_class;
    double total;
    const char* column;
    int layout;
};

void auxiliary_table(ExportRun& r, XmlOut& out, const AuxTable& a, const char* end_prefix = "</") {
    out.put("<").put(a.element)
        .lit("tipoItens", std::string("serpro.ppgd.irpf.") + a.item_class)
        .money("totais", a.total, kStart);
    if (ROUND(a.total, 2) > 0) ENCHEQUADRO(r, out, a.column, a.layout);
    out.put(end_prefix).put(a.element).put(">");
}

}  // namespace

void legal_entity_totals(ExportRun& r) {
    double largest[2] = {-1, -1};
    double pension_thirteenth = 0;
    for (const auto& i : r.income) {
        if (!legal_entity(i)) continue;
        const int who = kind_of(i) == 'J' ? 0 : 1;
        LegalEntityTotals& t = who == 0 ? r.titular : r.dependants;
        t.income += i.I1_4;
        if (i.I1_4 > largest[who]) {
            largest[who] = i.I1_4;
            t.largest_payer = i.I1_3;
        }
        if (i.I1_18 > 0) {
            t.pension_irrf13 += i.I1_39;
            pension_thirteenth += i.I1_7;
            t.pension_withheld += i.I1_5;
            t.pension_social += i.I1_6;
        } else {
            t.irrf13 += i.I1_39;
            t.thirteenth += i.I1_7;
            t.withheld += i.I1_5;
            t.social += i.I1_6;
        }
    }
    round_totals(r.titular);
    round_totals(r.dependants);
    r.pension_thirteenth = ROUND(pension_thirteenth, 2);
    r.I4_01 = r.titular.thirteenth;
    r.I4_06 = r.dependants.thirteenth;
    r.NTOTJUR = ROUND(r.titular.income + r.dependants.income, 2);
}

void write_legal_entity_income(ExportRun& r, XmlOut& out) {
    out.put("<rendPJ").money("totalRendRecebPessoaJuridica", r.NTOTJUR, kStart);
    legal_entity_collection(r, out, 'J');
    legal_entity_collection(r, out, 'D');
    out.put("</rendPJ>");
}

void write_suspended_income(ExportRun& r, XmlOut& out) {
    out.put("<rendPJComExigibilidade>");
    suspended_collection(r, out, 'J');
    suspended_collection(r, out, 'D');
    out.put("</rendPJComExigibilidade>");
}

void write_exempt_income(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    out.put("<rendIsentos")
        .money("bensPequenoValorInformado", s.I3_04GCPV)
        .money("bensPequenoValorTransportado", s.I3_04GCPVC)
        .money("bolsaEstudos", s.I3_01)
        .money("capitalApolices", s.I3_02)
        .money("ganhosCapitalOuro", s.I3_19)
        .money("ganhosLiquidosAcoes", s.I3_18)
        .money("impostoRendasAnterioresCompensadoJudicialmente", s.I3_12)
        .money("incorporacaoReservaCapital", s.I3_14)
        .money("indenizacoes", s.I3_03)
        .money("lucroAlienacao", s.I3_04)
        .money("lucroRecebido", s.I3_05)
        .money("meacaoDissolucao", s.I3_17)
        .money("medicosResidentes", s.I3_15)
        .money("moedaEstrangeiraEspecieInformado", s.I3_04EXTR)
        .money("outros", s.I3_24)
        .money("outrosBensImoveisInformado", s.I3_04REDU)
        .money("outrosBensImoveisTransportado", s.I3_04REDUC)
        .money("parcIsentaAposentadoria", s.I3_06)
        .money("parcIsentaAtivRural", s.I3_11)
        .money("pensao", s.I3_07)
        .money("poupanca", s.I3_08)
        .money("recuperacaoPrejuizosBolsaValores", s.I3_20)
        .money("rendAssalariadosMoedaEstrangeira", s.I3_13)
        .money("rendSocio", s.I3_09)
        .money("restituicaoImpostoRendaAnosAnteriores", s.I3_23)
        .money("somaBensPequenoValor", s.I3_04GCPV + s.I3_04GCPVC)
        .money("somaOutrosBensImoveis", s.I3_04REDU + s.I3_04REDUC)
        .money("somaUnicoImovel", s.I3_04UNIC + s.I3_04UNICC)
        .money("total", s.I13_44)
        .money("totalInformado", s.I3_04GCPV)
        .money("totalTransportado", s.I3_04)
        .money("transferencias", s.I3_10)
        .money("transportadorCargas", s.I3_21)
        .money("transportadorPassageiros", s.I3_22)
        .money("unicoImovelInformado", s.I3_04UNIC)
        .money("unicoImovelTransportado", s.I3_04UNICC)
        .lit("voluntariosCopa", "0,00", kStart);

    auxiliary_table(r, out, {"bolsaEstudosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_01, "I1_29", 1});
    auxiliary_table(r, out, {"indenizacoesQuadroAuxiliar", "ItemQuadroRendimentosNI", s.I3_03, "I1_30", 1});
    auxiliary_table(r, out, {"lucroRecebidoQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_05, "I1_15", 1});
    auxiliary_table(r, out,
                    {"parcIsentaAposentadoriaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_06, "I1_17", 1}, " </");

    const double pension_total = s.I3_07 + r.pension_thirteenth;
    out.put("<pensaoQuadroAuxiliar")
        .lit("tipoItens", "serpro.ppgd.irpf.ItemQuadroPensaoMolestiaGrave")
        .money("totais", pension_total)
        .money("total13Salario", r.pension_thirteenth)
        .money("totalIRRF13SalarioDependentes", r.dependants.pension_irrf13)
        .money("totalIRRF13SalarioTitular", r.titular.pension_irrf13)
        .money("totalIRRFDependentes", r.dependants.pension_withheld)
        .money("totalIRRFTitular", r.titular.pension_withheld)
        .money("totalPrevidenciaOficialDependentes", r.dependants.pension_social)
        .money("totalPrevidenciaOficialTitular", r.titular.pension_social)
        .money("totalRendimento", s.I3_07, kStart);
    if (ROUND(pension_total, 2) > 0) ENCHEQUADRO(r, out, "I1_18", 6);
    out.put("</pensaoQuadroAuxiliar>");

    const AuxTable rest[] = {
        {"poupancaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_08, "I1_37", 1},
        {"rendSocioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_09, "I1_16", 1},
        {"transferenciasQuadroAuxiliar", "ItemQuadroTransferenciaPatrimonial", s.I3_10, "I1_23", 2},
        {"impostoRendasAnterioresCompensadoJudicialmenteQuadroAuxiliar", "ItemQuadroRendimentosNI", s.I3_12, "I1_31", 1},
        {"rendAssalariadoMoedaEstrangeiraQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_13, "I1_13", 1},
        {"incorporacaoReservaCapitalQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_14, "I1_14", 1},
        {"medicosResidentesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_15, "I1_24", 1},
        {"voluntariosCopaQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I3_16, "I1_25", 1},
        {"meacaoDissolucaoQuadroAuxiliar", "ItemQuadroMeacaoDissolucao", s.I3_17, "I1_26", 4},
        {"ganhosLiquidosAcoesQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", s.I3_18, "I1_27", 4},
        {"ganhosCapitalOuroQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", s.I3_19, "I1_28", 4},
        {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", s.I3_24, "I1_9", 5},
    };
    for (const AuxTable& a : rest) auxiliary_table(r, out, a);
    out.put("</rendIsentos>");
}

void write_exclusive_income(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    out.put("<rendTributacaoExclusiva")
        .money("decimoTerceiro", r.I4_01)
        .money("decimoTerceiroDependentes", r.I4_06)
        .money("ganhosCapital", s.I4_02)
        .money("ganhosCapitalEmEspecie", s.I4_12)
        .money("ganhosCapitalEstrangeira", s.I4_11)
        .money("ganhosRendaVariavel", s.I4_03)
        .money("jurosCapitalProprio", s.I4_08)
        .money("outros", s.I4_10)
        .money("participacaoLucrosResultados", s.I4_09)
        .money("rendAplicacoes", s.I4_04)
        .money("rraDependentes", s.I4_07)
        .money("rraTitular", s.I4_05)
        .money("total", s.I13_45, kStart);
    const AuxTable tables[] = {
        {"rendAplicacoesQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I4_04, "I1_38", 1},
        {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", s.I4_10, "I1_34", 5},
        {"jurosCapitalProprioQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I4_08, "I1_32", 1},
        {"participacaoLucrosResultadosQuadroAuxiliar", "ItemQuadroTransporteDetalhado", s.I4_09, "I1_33", 1},
    };
    for (const AuxTable& a : tables) auxiliary_table(r, out, a);
    out.put("</rendTributacaoExclusiva>");
}

void write_tax_paid(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    out.put("<impostoPago")
        .money("carneLeaoDependentes", s.I13_30)
        .money("carneLeaoTitular", s.I13_29)
        .money("impostoComplementar", s.I13_31)
        .money("impostoDevidoComRendExterior", s.I13_26)
        .lit("impostoDevidoSemRendExterior", "0,00")
        .money("impostoPagoExterior", s.IR_EXTER)
        .money("impostoRetidoFonte", s.I13_33)
        .money("impostoRetidoFonteDependentes", s.I13_28)
        .money("impostoRetidoFonteTitular", s.I13_27)
        .money("limiteImpPagoExterior", s.I13_32, kEnd);
}

}  // namespace tarvo::exporter
