// The sections after the heirs: payments, donations, assets, debts, estate, summary, the
// funds' donations, the comparison of the models, electoral donations and departure. Each is written here as the filing program
// receives it from a declaration without such data; the summary carries the
// identification record twice.
#include <initializer_list>

#include "export/run.h"

namespace tarvo::exporter {
namespace {

constexpr const char* kBlankCpf = "   .   .   -  ";
constexpr const char* kBlankDate = "  /  /    ";

// Attributes whose value is the money zero, in order; the last one closes with `closing`.
void zeros(XmlOut& out, std::initializer_list<const char*> names, int closing) {
    std::size_t n = 0;
    for (const char* name : names) out.lit(name, "0,00", ++n == names.size() ? closing : kOpen);
}

void blank_judicial(XmlOut& out) {
    out.put("<decisaoJudicial")
        .lit("comarca", "")
        .lit("dtDecisaoJud", kBlankDate)
        .lit("dtTransito", kBlankDate)
        .lit("idVaraCivil", "")
        .lit("numProcessoJudicial", "")
        .lit("uf", "", kEnd);
}

void blank_deed(XmlOut& out) {
    out.put("<escrituracaoPublica")
        .lit("cnpjCartorio", "")
        .lit("dataLavratura", kBlankDate)
        .lit("folhas", "")
        .lit("livro", "")
        .lit("municipio", "")
        .lit("nome", "")
        .lit("uf", "", kEnd);
}

void blank_partition(XmlOut& out, const char* element, const char* executor_cpf) {
    out.put("<").put(element)
        .lit("conjugeMeeiro", "0")
        .lit("cpfInventariante", executor_cpf)
        .lit("inventarioConjunto", "0")
        .lit("morteAmbosConjuges", "0")
        .lit("nomeConjugeCompanheiro", "")
        .lit("nomeInventariante", "")
        .lit("tipoJudicial", "1", kStart);
    blank_judicial(out);
    blank_deed(out);
    out.put("</").put(element).put(">");
}

}  // namespace

void write_payments(ExportRun&, XmlOut& out) {
    out.put("<pagamentos").lit("tipoItens", "serpro.ppgd.irpf.pagamentos.Pagamento");
    zeros(out,
          {"totalContribEmpregadoDomestico", "totalContribuicaoFAPI", "totalContribuicaoFunpresp",
           "totalDeducoesInstrucao", "totalDespesasMedicas", "totalPensao", "totalPensaoCartoral"},
          kOpen);
    out.lit("ultimoIndiceGerado", "0", kStart).put("</pagamentos>");
}

void write_donations(ExportRun&, XmlOut& out) {
    out.put("<doacoes")
        .lit("tipoItens", "serpro.ppgd.irpf.doacoes.Doacao")
        .lit("totalDeducaoIncentivo", "0,00")
        .lit("ultimoIndiceGerado", "0", kStart)
        .put("</doacoes>");
}

void write_assets(ExportRun&, XmlOut& out) {
    out.put("<bens")
        .lit("tipoItens", "serpro.ppgd.irpf.bens.Bem")
        .lit("totalExercicioAnterior", "0,00")
        .lit("totalExercicioAtual", "0,00")
        .lit("totalItens", "0")
        .lit("ultimoIndiceGerado", "0", kStart)
        .put("</bens>");
}

void write_debts(ExportRun&, XmlOut& out) {
    out.put("<dividas").lit("tipoItens", "serpro.ppgd.irpf.dividas.Divida");
    zeros(out, {"totalExercicioAnterior", "totalExercicioAtual", "totalPgtoAnual"}, kOpen);
    out.lit("ultimoIndiceGerado", "0", kStart).put("</dividas>");
}

void write_estate(ExportRun&, XmlOut& out) {
    out.put("<espolio")
        .lit("anoObito", "0")
        .lit("indicadorPartilhaSobrepartilha", "0")
        .lit("indicadorSobrepartilha", "0")
        .lit("indicadorSobrepartilhaEncerrada", "0", kStart);
    blank_partition(out, "partilha", "");
    blank_partition(out, "sobrepartilha", kBlankCpf);
    out.put("</espolio>");
}

void write_summary(ExportRun& r, XmlOut& out) {
    out.put("<resumo>");
    out.put("<outrasInformacoes");
    zeros(out,
          {"bensDireitosExercicioAnterior", "bensDireitosExercicioAtual", "depositosJudiciais",
           "dividasOnusReaisExercicioAnterior", "dividasOnusReaisExercicioAtual", "impostoDevidoGCAP",
           "impostoDevidoGCME", "impostoDevidoRendaVariavel", "impostoDiferidoGCAP", "impostoPagoGCAP", "impostoPagoME",
           "impostoPagoSobreRendaVariavel", "informacoesConjuge", "rendIsentosNaoTributaveis",
           "rendIsentosTributacaoExclusiva", "rendTributaveisExigibilidadeSuspensa", "totalDoacoesCampanhasEleitorais",
           "totalImpostoRetidoNaFonte"},
          kEnd);
    out.put("<calculoImposto").lit("agencia", "");
    zeros(out, {"aliquotaEfetiva"}, kOpen);
    out.lit("banco", "");
    zeros(out, {"baseCalculo", "carneLeaoDependentes", "carneLeaoTitular"}, kOpen);
    out.lit("contaCredito", "");
    zeros(out, {"deducaoIncentivo", "descontoSimplificado"}, kOpen);
    out.lit("dvAgencia", "").lit("dvContaCredito", "");
    zeros(out,
          {"imposto", "impostoComplementar", "impostoDevido", "impostoDevidoI", "impostoDevidoII", "impostoDevidoRRA",
           "impostoPagoExterior", "impostoRestituir", "impostoRetidoFonteDependentes", "impostoRetidoFonteLei11033",
           "impostoRetidoFonteTitular", "impostoRetidoRRA"},
          kOpen);
    out.lit("operacao", "");
    zeros(out,
          {"rendAcmDependentes", "rendAcmTitular", "rendPFEXTRecebidoDependentes", "rendPFEXTRecebidoTitular",
           "rendPJRecebidoDependentes", "rendPJRecebidoTitular", "resultadoTributavelAR", "saldoImpostoPagar"},
          kOpen);
    out.lit("tipoConta", "0").lit("tipoContaCEF", "");
    zeros(out, {"totalContribEmpregadoDomestico", "totalImpostoPago", "totalResultadosTributaveis"}, kStart);
    out.put("<parcelamento")
        .lit("debitoAutomatico", "N")
        .lit("indicadorPrimeiraQuota", "")
        .lit("numQuotas", "0")
        .lit("valorQuota", "0,00", kEnd);
    out.put("<identificadorDec");
    IDENTIF(r, out);
    out.put("</calculoImposto>");
    out.put("<rendimentosTributaveisDeducoes");
    zeros(out,
          {"dependentes", "despesasInstrucao", "despesasMedicas", "livroCaixa", "pensaoAlimenticia",
           "pensaoAlimenticiaRRA", "pensaoCartoral", "previdenciaFAPI", "previdenciaOficial", "previdenciaOficialRRA",
           "rendRecebidoAcmDependentes", "rendRecebidoAcmTitular", "rendRecebidoPFEXTDependentes",
           "rendRecebidoPFEXTTitular", "rendRecebidoPJDependentes", "rendRecebidoPJTitular", "rendTributavelAR",
           "totalDeducoes", "totalRendimentos"},
          kEnd);
    out.put(" <identificadorDeclaracao");
    IDENTIF(r, out);
    out.put("</resumo>");
}

void write_fund_donations(ExportRun&, XmlOut& out) {
    const std::pair<const char*, const char*> funds[] = {
        {"colecaoEstatutoCriancaAdolescente", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoCriancaAdolescente"},
        {"colecaoEstatutoIdoso", "serpro.ppgd.irpf.doacaodeclaracao.EstatutoIdoso"}};
    for (const auto& [element, item_class] : funds) {
        out.put("<").put(element).lit("tipoItens", item_class);
        zeros(out, {"totalDeducaoIncentivoBruto", "totalDeducaoIncentivoLiquido"}, kStart);
        out.put("</").put(element).put(">");
    }
}

void write_comparison(ExportRun&, XmlOut& out) {
    out.put("<comparativo");
    zeros(out,
          {"baseCalcCompleta", "baseCalcSimplificada", "impRestituirCompleta", "impRestituirSimplificada",
           "saldoPagarCompleta", "saldoPagarSimplificada", "totalRendTribCompleta", "totalRendTribSimplificada"},
          kEnd);
}

void write_electoral_donations(ExportRun&, XmlOut& out) {
    out.put("<doacoesEleitorais")
        .lit("tipoItens", "serpro.ppgd.irpf.eleicoes.DoacaoEleitoral")
        .lit("totalDoacoes", "0,00", kStart)
        .put("</doacoesEleitorais>");
}

void write_departure(ExportRun&, XmlOut& out) {
    out.put("<saida")
        .lit("cpfProcurador", "")
        .lit("dtCondicaoNaoResidente", kBlankDate)
        .lit("dtCondicaoResidente", kBlankDate)
        .lit("endProcurador", "")
        .lit("nomeProcurador", "", kEnd);
}

}  // namespace tarvo::exporter
