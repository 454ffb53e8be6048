// The rows of the income-item catalogue. A row names its summary field once (SUMMARY), so
// its name and its member cannot disagree.
#include "model/income_items.h"

#include <algorithm>
#include <cstdio>

#include "core/text.h"

namespace tarvo::model {
namespace {

using Sum = store::Imp01Record;
using S = IncomeSection;
using From = IncomeSource;

#define SUMMARY(name) .summary = #name, .value = &Sum::name
#define COMPUTED(name) .computed = #name, .computed_value = &Sum::name

constexpr const char* kDetailed = "ItemQuadroTransporteDetalhado";

const IncomeItem kItems[] = {
    // ---------------------------------------------------------------- taxable
    {.section = S::Taxable, .field = "I1_4", .source = From::Lines,
     .check_without_name = " Pagadora Pessoa Juridica ", .check_without_id = "- rendimento Pessoa Juridica",
     .check_placeholder = " o Rend. Tributado - ", .placeholder_with_name = true},

    // ---------------------------------------------------------------- exempt
    {.section = S::Exempt, SUMMARY(I3_01), .field = "I1_29", .summed = true, .line = 1, .source = From::Lines,
     .screen_label = "01.Bolsa de Estudo que não representa vantagem ou serviço",
     .printed_label = "01.Bolsa de Estudo que nao representa Vantagem ou Servico", .printed_detail = 1,
     .export_tag = "bolsaEstudos", .detail = {"bolsaEstudosQuadroAuxiliar", kDetailed, 1, 1},
     .list_heading = "Bolsa Estudo", .line_label = "Bolsa Escola",
     .check_without_name = " Bolsa de Estudo", .check_without_id = "- Bolsa de Estudo"},
    {.section = S::Exempt, SUMMARY(I3_15), .field = "I1_24", .summed = true, .line = 2, .source = From::Lines,
     .screen_label = "02.Bolsa de estudo recebida como doação por Medico residente",
     .printed_label = "02.Bolsa de estudo recebida como doacao por Medico residente", .printed_detail = 12,
     .export_tag = "medicosResidentes", .detail = {"medicosResidentesQuadroAuxiliar", kDetailed, 1, 15},
     .list_heading = "Bolsa Médico", .line_label = "Bolsa medico",
     .check_without_name = " bolsa medico", .check_without_id = "- na bolsa de medico residente"},
    {.section = S::Exempt, SUMMARY(I3_02), .line = 3, .source = From::Typed,
     .screen_label = "03.Capital ou prêmio de seguro pago por morte ou invalidez",
     .printed_label = "03.Capital ou Premio de seguro pago por morte ou invalidez", .export_tag = "capitalApolices"},
    {.section = S::Exempt, SUMMARY(I3_03), .field = "I1_30", .summed = true, .line = 4, .source = From::Lines,
     .screen_label = "04.Indenizações p/rescisão ou acidentes de trabalho,PDV, FGTS",
     .printed_label = "04.Indenizacoes por rescisao ou acidentes de trabalho,PDV,FGTS", .printed_detail = 2,
     .export_tag = "indenizacoes", .detail = {"indenizacoesQuadroAuxiliar", "ItemQuadroRendimentosNI", 1, 3},
     .list_heading = "Indenizações", .line_label = "Indenização",
     .check_without_name = " Indenizacoes", .check_without_id = "- Indenizacoes"},
    // The exempt capital gains: four parts, typed and computed, then their total.
    {.section = S::CapitalGain, SUMMARY(I3_04GCPV), COMPUTED(I3_04GCPVC), .line = 5, .source = From::Typed,
     .screen_label = "05.Bens de pequeno valor", .printed_label = "05.Ganho de capital Bens de pequeno valor",
     .printed_computed = true, .export_tag = "bensPequenoValorInformado",
     .export_computed_tag = "bensPequenoValorTransportado", .export_sum_tag = "somaBensPequenoValor"},
    {.section = S::CapitalGain, SUMMARY(I3_04UNIC), COMPUTED(I3_04UNICC), .line = 6, .source = From::Typed,
     .screen_label = "06.Único imóvel nos últimos 5 anos", .printed_label = "06.Ganho de capital do unico Imovel",
     .printed_computed = true, .export_tag = "unicoImovelInformado", .export_computed_tag = "unicoImovelTransportado",
     .export_sum_tag = "somaUnicoImovel"},
    {.section = S::CapitalGain, SUMMARY(I3_04REDU), COMPUTED(I3_04REDUC), .line = 7, .source = From::Typed,
     .screen_label = "07.Outros bens imóveis(Val.Redução)", .printed_label = "07.Ganho de capital lei 1196 e/ou reducao",
     .printed_computed = true, .export_tag = "outrosBensImoveisInformado",
     .export_computed_tag = "outrosBensImoveisTransportado", .export_sum_tag = "somaOutrosBensImoveis"},
    {.section = S::CapitalGain, SUMMARY(I3_04EXTR), COMPUTED(I3_04EXTRC), .line = 8, .source = From::Typed,
     .screen_label = "08.Moeda extrangeira em espécie", .printed_label = "08.Ganho de capital em moeda estrangeira",
     .export_tag = "moedaEstrangeiraEspecieInformado"},
    {.section = S::Exempt, SUMMARY(I3_04), .line = 5, .source = From::Window,
     .screen_label = "Ganhos de capitais isentos (tecle enter para editar)",
     .printed_label = "Total do Ganho de capital ............", .export_tag = "lucroAlienacao"},
    {.section = S::Exempt, SUMMARY(I3_05), .field = "I1_15", .summed = true, .line = 9, .source = From::Lines,
     .screen_label = "09.Lucros e dividendos recebidos pelo titular e dependentes",
     .printed_label = "09.Lucros e dividendos recebidos pelo titular e dependentes", .printed_detail = 3,
     .export_tag = "lucroRecebido", .detail = {"lucroRecebidoQuadroAuxiliar", kDetailed, 1, 5},
     .list_heading = "Lucro Distr.", .line_label = "Lucro Distr.",
     .check_without_name = " da distribuicao de lucros/Divendos", .check_without_id = "- Lucro Real",
     .check_placeholder = " o Lucro distribuido - ", .placeholder_with_name = true},
    {.section = S::Exempt, SUMMARY(I3_06), .field = "I1_17", .summed = true, .line = 10, .source = From::Lines,
     .screen_label = "10.Parcela isenta da reserva remunerada/aposent.Maior 65 anos",
     .printed_label = "10.Parcela isenta da reserva remunerada/aposentad.Maior 65 anos", .printed_detail = 4,
     .export_tag = "parcIsentaAposentadoria",
     .detail = {"parcIsentaAposentadoriaQuadroAuxiliar", kDetailed, 1, 6, true},
     .list_heading = "Apos.> 65", .line_label = "Isento 65 anos",
     .check_without_name = " da aposentadoria maior 65 anos", .check_without_id = "- aposen. maior de 65 anos",
     .check_placeholder = " o rendimento da aposentadoria maior de 65 anos"},
    {.section = S::Exempt, SUMMARY(I3_07), .field = "I1_18", .summed = true, .line = 11, .source = From::Lines,
     .screen_label = "11.Pensão,aposentadoria ou reforma  moléstia grave/invalidez",
     .printed_label = "11.Pensao,aposentadoria ou reforma por molestia grave/invalidez", .printed_detail = 5,
     .export_tag = "pensao", .detail = {"pensaoQuadroAuxiliar", "ItemQuadroPensaoMolestiaGrave", 6, 7},
     .list_heading = "Apos. Moléstia", .line_label = "Apos. Moléstia",
     .check_without_name = " da aposentadoria por molestia", .check_without_id = "- aposentadoria por molestia",
     .check_placeholder = " o rendimento da aposentadoria por molestia"},
    {.section = S::Exempt, SUMMARY(I3_08), .field = "I1_37", .summed = true, .line = 12, .source = From::Lines,
     .screen_label = "12.Rendimentos de caderneta de poupança e letras hipotecárias",
     .printed_label = "12.Rendimentos de caderneta de poupanca e letras hipotecarias", .printed_detail = 6,
     .export_tag = "poupanca", .detail = {"poupancaQuadroAuxiliar", kDetailed, 1, 8},
     .list_heading = "Poupanca", .line_label = "Poupança",
     .check_without_name = " Poupanca ", .check_without_id = "- Poupanca ",
     .check_placeholder = " o rend. da Poupanca - ", .placeholder_with_name = true},
    {.section = S::Exempt, SUMMARY(I3_09), .field = "I1_16", .summed = true, .line = 13, .source = From::Lines,
     .screen_label = "13.Rendimentos de Sócio ou Titular de ME/EPP exceto ProLabor",
     .printed_label = "13.Rendimentos de Socio ou Titular de ME ou EPP exceto ProLabor", .printed_detail = 7,
     .export_tag = "rendSocio", .detail = {"rendSocioQuadroAuxiliar", kDetailed, 1, 9},
     .list_heading = "Sócio ME/EPP", .line_label = "Sócio ME/EPP",
     .check_without_name = " do socio ou titular da empresa", .check_without_id = "- Socio/titular de ME/EPP",
     .check_placeholder = " o rend. do socio - ", .placeholder_with_name = true},
    {.section = S::Exempt, SUMMARY(I3_10), .field = "I1_23", .summed = true, .line = 14, .source = From::Lines,
     .screen_label = "14.Transferência patrimonial  - doações e heranças",
     .printed_label = "14.Transferencia patrimonial  - doacoes e herancas", .printed_detail = 8,
     .export_tag = "transferencias",
     .detail = {"transferenciasQuadroAuxiliar", "ItemQuadroTransferenciaPatrimonial", 2, 10},
     .list_heading = "Doação/Heran", .line_label = "Doaçao/Herança",
     .check_without_name = " ou nome do doador/Espolio", .check_without_id = "- na doacao/heranca recebida"},
    {.section = S::Exempt, SUMMARY(I3_11), .line = 15, .source = From::Program,
     .screen_label = "15.Parcela isenta correspondente a atividade rural",
     .printed_label = "15.Parcela isenta correspondente a atividade rural", .export_tag = "parcIsentaAtivRural"},
    {.section = S::Exempt, SUMMARY(I3_12), .field = "I1_31", .summed = true, .line = 16, .source = From::Lines,
     .screen_label = "16.IR de anos anteriores compensado judicialmente nesse ano",
     .printed_label = "16.IR de anos anteriores compensado judicialmente nesse ano", .printed_detail = 9,
     .export_tag = "impostoRendasAnterioresCompensadoJudicialmente",
     .detail = {"impostoRendasAnterioresCompensadoJudicialmenteQuadroAuxiliar", "ItemQuadroRendimentosNI", 1, 12},
     .list_heading = "IR Compensado", .line_label = "Ir Compensado",
     .check_without_name = " Imposto compensado", .check_without_id = "- Imposto compensado"},
    {.section = S::Exempt, SUMMARY(I3_13), .field = "I1_13", .summed = true, .line = 17, .source = From::Lines,
     .screen_label = "17.75% rend. recebido por servidor no exterior convertido R$",
     .printed_label = "17.75% rend. recebido por servidor no exterior convertido R$", .printed_detail = 10,
     .export_tag = "rendAssalariadosMoedaEstrangeira",
     .detail = {"rendAssalariadoMoedaEstrangeiraQuadroAuxiliar", kDetailed, 1, 13},
     .list_heading = "75% Exter ", .line_label = "75% Moeda Ext."},
    {.section = S::Exempt, SUMMARY(I3_14), .field = "I1_14", .summed = true, .line = 18, .source = From::Lines,
     .screen_label = "18.Incorporação de reservas ao capital/Bonificação em ações",
     .printed_label = "18.Incorporacao de reservas ao capital/Bonificacao em acoes", .printed_detail = 11,
     .export_tag = "incorporacaoReservaCapital",
     .detail = {"incorporacaoReservaCapitalQuadroAuxiliar", kDetailed, 1, 14},
     .list_heading = "Bonificação", .line_label = "Bonificaçao",
     .check_without_name = " da incorporacao de Reservas", .check_without_id = "- Incorporacao do capital"},
    // Not on the form nor printed; the export writes its attribute as zero and lists the
    // legal-entity lines of column I1_25 in its auxiliary table.
    {.section = S::Exempt, SUMMARY(I3_16), .field = "I1_25", .source = From::Lines, .printed_detail = 13,
     .detail = {"voluntariosCopaQuadroAuxiliar", kDetailed, 1, 16}},
    {.section = S::Exempt, SUMMARY(I3_17), .field = "I1_26", .summed = true, .line = 19, .source = From::Lines,
     .screen_label = "19.Transferência patrimonial- meações,dissolução soc.conjugal",
     .printed_label = "19.Transferencia patrimonial- meacoes,dissolucao soc.conjugal", .printed_detail = 14,
     .export_tag = "meacaoDissolucao", .detail = {"meacaoDissolucaoQuadroAuxiliar", "ItemQuadroMeacaoDissolucao", 4, 17},
     .list_heading = "Divorcio", .line_label = "Divórcio"},
    {.section = S::Exempt, SUMMARY(I3_18), .field = "I1_27", .summed = true, .line = 20, .source = From::Lines,
     .screen_label = "20.Ganhos liquido em mercado a vista na bolsa até 20mil ao mes",
     .printed_label = "20.Ganhos liquido em mercado a vista na bolsa ate 20mil ao mes", .printed_detail = 15,
     .export_tag = "ganhosLiquidosAcoes",
     .detail = {"ganhosLiquidosAcoesQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", 4, 18},
     .list_heading = "Ação <20mil", .line_label = "Açao < 20 mil"},
    {.section = S::Exempt, SUMMARY(I3_19), .field = "I1_28", .summed = true, .line = 21, .source = From::Lines,
     .screen_label = "21.Ganhos liquido em ouro, ativo financeiro até 20mil ao mes",
     .printed_label = "21.Ganhos liquido em ouro, ativo financeiro ate 20mil ao mes", .printed_detail = 16,
     .export_tag = "ganhosCapitalOuro",
     .detail = {"ganhosCapitalOuroQuadroAuxiliar", "ItemQuadroGanhosAcoesOuro", 4, 19},
     .list_heading = "Ouro <20mil", .line_label = "Ouro < 20 mil"},
    {.section = S::Exempt, SUMMARY(I3_20), .line = 22, .source = From::Program,
     .screen_label = "22.Recuperação de prejuízos em Renda Variável",
     .printed_label = "22.Recuperacao de prejuizos em Renda Variavel", .export_tag = "recuperacaoPrejuizosBolsaValores"},
    {.section = S::Exempt, SUMMARY(I3_21), .line = 23, .source = From::Typed,
     .screen_label = "23.Rendimentos bruto até 90% transp. carga,trator,terraplan.",
     .printed_label = "23.Rendimentos bruto ate 90% transp. carga,trator,terraplan.", .export_tag = "transportadorCargas"},
    {.section = S::Exempt, SUMMARY(I3_22), .line = 24, .source = From::Typed,
     .screen_label = "24.Rendimentos bruto até 40% transporte de passageiros",
     .printed_label = "24.Rendimentos bruto ate 40% transporte de passageiros",
     .export_tag = "transportadorPassageiros"},
    {.section = S::Exempt, SUMMARY(I3_23), .line = 25, .source = From::Typed,
     .screen_label = "25.Restituição do imposto de renda de anos anteriores",
     .printed_label = "25.Restituicao do imposto de renda de anos anteriores",
     .export_tag = "restituicaoImpostoRendaAnosAnteriores"},
    {.section = S::Exempt, SUMMARY(I3_24), .field = "I1_9", .summed = true, .line = 26, .source = From::Lines,
     .screen_label = "26.Outros", .printed_label = "26.Outros", .printed_detail = 17, .export_tag = "outros",
     .detail = {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", 5, 24},
     .list_heading = "Outros Isento", .line_label = "Outros Isento", .check_without_name = " Outros Isento "},

    // ---------------------------------------------------------------- exclusive
    {.section = S::Exclusive, SUMMARY(I4_01), .line = 1, .source = From::Lines,
     .screen_label = "01.Décimo terceiro salário", .printed_label = "01.Decimo terceiro salario do Titular",
     .export_tag = "decimoTerceiro"},
    {.section = S::Exclusive, SUMMARY(I4_02), .line = 2, .source = From::Program,
     .screen_label = "02.Ganhos de capital na alienação de bens e ou direitos",
     .printed_label = "02.Ganhos de capital na alienacao de bens e ou direitos", .export_tag = "ganhosCapital"},
    {.section = S::Exclusive, SUMMARY(I4_03), .line = 5, .source = From::Program,
     .screen_label = "05.Ganhos líquidos em Renda variável",
     .printed_label = "05.Ganhos liquidos em renda variavel(bolsa,mercadorias,futuros)",
     .export_tag = "ganhosRendaVariavel"},
    {.section = S::Exclusive, SUMMARY(I4_04), .field = "I1_38", .summed = true, .line = 6, .source = From::Lines,
     .screen_label = "06.Rendimentos de aplicações financeiras",
     .printed_label = "06.Rendimentos de aplicacoes financeiras", .printed_detail = 18, .export_tag = "rendAplicacoes",
     .detail = {"rendAplicacoesQuadroAuxiliar", kDetailed, 1, 1},
     .list_heading = "Aplicacao", .line_label = "Aplicação Fin.",
     .check_without_name = " Aplicacao ", .check_without_id = "- Aplicacao ",
     .check_placeholder = " o rend. da Aplicacao - ", .placeholder_with_name = true},
    {.section = S::Exclusive, SUMMARY(I4_05), .line = 7, .source = From::Lines,
     .screen_label = "07.Rendimentos recebidos acumuladamente pelo titular",
     .printed_label = "07.Rendimentos recebido acumuladamente pelo titular", .export_tag = "rraTitular"},
    {.section = S::Exclusive, SUMMARY(I4_06), .line = 8, .source = From::Lines,
     .screen_label = "08.Décimo terceiro salário recebido pelos dependentes",
     .printed_label = "08.Decimo terceiro salario dos Dependentes", .export_tag = "decimoTerceiroDependentes"},
    {.section = S::Exclusive, SUMMARY(I4_07), .line = 9, .source = From::Lines,
     .screen_label = "09.Rendimentos recebidos acumuladamente pelos dependentes",
     .printed_label = "09.Rendimentos recebido acumuladamente pelos dependentes", .export_tag = "rraDependentes"},
    {.section = S::Exclusive, SUMMARY(I4_08), .field = "I1_32", .summed = true, .line = 10, .source = From::Lines,
     .screen_label = "10.Juros Sobre Capital Próprio", .printed_label = "10.Juros Sobre Capital Proprio",
     .printed_detail = 19, .export_tag = "jurosCapitalProprio",
     .detail = {"jurosCapitalProprioQuadroAuxiliar", kDetailed, 1, 3},
     .list_heading = "Juros Capital", .line_label = "Juros Capital",
     .check_without_name = " Juros capital ", .check_without_id = "- Juros capital ",
     .check_placeholder = " o Juros capital - ", .placeholder_with_name = true},
    {.section = S::Exclusive, SUMMARY(I4_09), .field = "I1_33", .summed = true, .line = 11, .source = From::Lines,
     .screen_label = "11.Participação nos Lucros e Resultados",
     .printed_label = "11.Participacao nos Lucros e Resultados", .printed_detail = 20,
     .export_tag = "participacaoLucrosResultados",
     .detail = {"participacaoLucrosResultadosQuadroAuxiliar", kDetailed, 1, 4},
     .list_heading = "Part. Lucros", .line_label = "Partic. Lucro",
     .check_without_name = " Participacao Lucro", .check_without_id = "- Participacao Lucro",
     .check_placeholder = " a Particao nos Lucros - ", .placeholder_with_name = true},
    {.section = S::Exclusive, SUMMARY(I4_10), .field = "I1_34", .summed = true, .line = 12, .source = From::Lines,
     .screen_label = "12.Outros", .printed_label = "12.Outros", .printed_detail = 21, .export_tag = "outros",
     .detail = {"outrosQuadroAuxiliar", "ItemQuadroOutrosRendimentos", 5, 2},
     .list_heading = "Outros Tributado", .line_label = "Outros Tribut.",
     .check_without_name = " Outros tributado", .check_without_id = "- Outros Tributado"},
    {.section = S::Exclusive, SUMMARY(I4_11), .line = 3, .source = From::Program,
     .screen_label = "03.Ganhos na alienação bens/aplicações em moeda estrangeira",
     .printed_label = "03.Ganhos de capital na alienacao de bens e ou direitos",
     .export_tag = "ganhosCapitalEstrangeira"},
    {.section = S::Exclusive, SUMMARY(I4_12), .line = 4, .source = From::Program,
     .screen_label = "04.Ganhos na alienação em moeda estrangeira em especie",
     .printed_label = "04.Ganhos de capital na alienacao de bens e ou direitos",
     .export_tag = "ganhosCapitalEmEspecie"},
};

#undef SUMMARY
#undef COMPUTED

bool same_name(const char* a, std::string_view b) { return a && UPPER(a) == UPPER(b); }

}  // namespace

std::span<const IncomeItem> income_items() { return kItems; }

const IncomeItem* income_item(std::string_view summary) {
    for (const IncomeItem& i : kItems)
        if (same_name(i.summary, summary)) return &i;
    return nullptr;
}

const IncomeItem* income_item_of_field(std::string_view field) {
    for (const IncomeItem& i : kItems)
        if (same_name(i.field, field)) return &i;
    return nullptr;
}

const IncomeItem* income_item_of_detail(int kind) {
    if (kind <= 0) return nullptr;
    for (const IncomeItem& i : kItems)
        if (i.printed_detail == kind) return &i;
    return nullptr;
}

std::vector<const IncomeItem*> form_items(IncomeSection section) {
    std::vector<const IncomeItem*> out;
    for (const IncomeItem& i : kItems)
        if (i.section == section && i.line > 0 && i.screen_label) out.push_back(&i);
    std::stable_sort(out.begin(), out.end(), [](const IncomeItem* a, const IncomeItem* b) { return a->line < b->line; });
    return out;
}

std::string list_heading(const IncomeItem& item) {
    const std::string text = item.list_heading ? item.list_heading : "";
    if (item.section != IncomeSection::Exempt && item.section != IncomeSection::Exclusive) return text;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%c%02d-", item.section == IncomeSection::Exempt ? 'I' : 'E', item.line);
    return prefix + text;
}

}  // namespace tarvo::model
