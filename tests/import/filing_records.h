// The filing program's declaration file built for the tests from the authority's published
// record layout (its field names and lengths in their order, the positions following from
// them), so that a wrong position in the reader is caught. Numeric fields are right-aligned
// with zeros, texts left-aligned with blanks; each line ends with its control number (the
// CRC-32 of the bytes before it; the header's also covers the file name's first eight
// characters and its extension).
#pragma once

#include <zlib.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tarvo::import::test {

struct LayoutField {
    const char* name;
    int length;
    bool numeric;
};

inline const std::map<std::string, std::vector<LayoutField>>& filing_layouts() {
    static const std::map<std::string, std::vector<LayoutField>> layouts = {
        {"IR", {{"SISTEMA", 8, false}, {"EXERCICIO", 4, true}, {"ANO_BASE", 4, true}, {"CODIGO_RECNET", 4, true},
                {"IN_RETIFICADORA", 1, false}, {"NR_CPF", 11, false}, {"FILLER", 3, false}, {"TIPO_NI", 1, true},
                {"NR_VERSAO", 3, true}, {"NM_NOME", 60, false}, {"SG_UF", 2, false}, {"NR_HASH", 10, false},
                {"IN_CERTIFICAVEL", 1, true}, {"DT_NASCIM", 8, true}, {"IN_COMPLETA", 1, false}, {"IN_RESULTADO", 1, true},
                {"IN_GERADA", 1, false}, {"NR_RECIBO_ULTIMA_DEC_EX_ATUAL", 10, false}, {"FILLER1", 1, false},
                {"NM_SO", 14, false}, {"VERSAO_SO", 7, false}, {"VERSAO_JVM", 9, false},
                {"NR_RECIBO_DECLARACAO_TRANSMITIDA", 10, false}, {"CD_MUNICIPIO", 4, true}, {"NR_CONJ", 11, false},
                {"IN_OBRIGATORIA", 1, true}, {"VR_IMPDEVIDO", 13, true}, {"NR_RECIBO_ULTIMA_DEC_EX_ANTERIOR", 10, false},
                {"IN_SEGURANCA", 1, true}}},
        {"16", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NM_NOME", 60, false}, {"TIP_LOGRA", 15, false},
                {"NM_LOGRA", 40, false}, {"NR_NUMERO", 6, false}, {"NM_COMPLEM", 21, false}, {"NM_BAIRRO", 19, false},
                {"NR_CEP", 9, false}, {"CD_MUNICIP", 4, true}, {"NM_MUNICIP", 40, false}, {"SG_UF", 2, false},
                {"CD_EX", 3, false}, {"CD_PAIS", 3, false}, {"NM_EMAIL", 90, false}, {"NR_NITPISPASEP", 11, false},
                {"NR_CPF_CONJUGE", 11, false}, {"NR_DDD_TELEFONE", 4, false}, {"FILLER", 9, false}, {"DT_NASCIM", 8, true},
                {"NR_TITELEITOR", 13, false}, {"CD_OCUP", 3, false}, {"CD_NATUR", 2, false}, {"NR_QUOTAS", 1, true},
                {"IN_COMPLETA", 1, false}, {"IN_RETIFICADORA", 1, false}, {"IN_GERADA", 1, false}, {"IN_ENDERECO", 1, false},
                {"NR_CONTROLE_ORIGINAL", 12, false}, {"NR_BANCO", 3, false}, {"NR_AGENCIA", 4, false},
                {"IN_DOENCA_DEFICIENCIA", 1, false}, {"IN_PREENCHIDA", 1, false}, {"NR_CONTA", 13, false},
                {"NR_DV_CONTA", 2, false}, {"IN_DEBITO_AUTOM", 1, false}, {"IN_DEBITO_PRIMEIRA_QUOTA", 1, false},
                {"NR_FONTE_PRINCIPAL", 14, false}, {"NR_RECIBO_ULTIMA_DEC_ANO_ANTERIOR", 10, false},
                {"IN_TIPO_DECLARACAO", 1, false}, {"NR_CPF_PROCURADOR", 11, false}, {"NR_REGISTRO_PROFISSIONAL", 20, false},
                {"NR_DDD_CELULAR", 2, false}, {"NR_CELULAR", 9, false}, {"IN_CONJUGE", 1, false}, {"NR_TELEFONE", 11, false}}},
        {"21", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_PAGADOR", 14, false}, {"NM_PAGADOR", 60, false},
                {"VR_RENDTO", 13, true}, {"VR_CONTRIB", 13, true}, {"VR_DECTERC", 13, true}, {"VR_IMPOSTO", 13, true},
                {"DT_COMUNICACAO_SAIDA", 8, false}, {"VR_IRRF13SALARIO", 13, true}}},
        {"22", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"E_DEPENDENTE", 1, false}, {"NR_CPF_DEPEN", 11, false},
                {"NR_MES", 2, true}, {"VR_RENDTO", 13, true}, {"VR_ALUGUEIS", 13, true}, {"VR_OUTROS", 13, true},
                {"VR_EXTER", 13, true}, {"VR_LIVCAIX", 13, true}, {"VR_ALIMENT", 13, true}, {"VR_DEDUC", 13, true},
                {"VR_PREVID", 13, true}, {"VR_BASECALCULO", 13, true}, {"VR_IMPOSTO", 13, true}}},
        // Work income from individuals, month by month: the dependant, the month, the payer, the
        // beneficiary of the service and the amount.
        {"49", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_DEPEN", 11, false}, {"NR_MES", 2, true},
                {"NR_CPF_TITULAR_PAGAMENTO", 11, false}, {"NR_CPF_BENEF_PAGAMENTO", 11, false}, {"VR_RENDTO", 13, true}}},
        // A month of the stock market (no published layout at hand: written from the fields'
        // names and widths): the common operations' thirteen lines, the day trade's, the lines
        // that follow, the losses carried and the taxes withheld, the owner.
        {"40", [] {
             std::vector<LayoutField> f = {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_MES", 2, true}};
             static const char* common[13] = {"C01", "C02", "C03", "C04", "C05", "C06", "C07", "C08", "C09", "C10", "C11", "C12", "C13"};
             static const char* day[13] = {"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "D10", "D11", "D12", "D13"};
             for (const char* n : common) f.push_back({n, 13, true});
             for (const char* n : day) f.push_back({n, 13, true});
             for (const char* n : {"D14", "C14", "C15", "PREJ_COMUM", "PREJ_DAYTRADE", "IR_DAYTRADE"}) f.push_back({n, 13, true});
             f.push_back({"FILLER", 162, false});
             f.push_back({"IR_FONTE", 13, true});
             f.push_back({"FILLER2", 13, false});
             f.push_back({"E_DEPENDENTE", 1, false});
             f.push_back({"NR_CPF_DEPEN", 11, false});
             return f;
         }()},
        {"42", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_MES", 2, true}, {"VR_RESLIQUIDO_MES", 13, true},
                {"VR_RESULT_NEG_MESANT", 13, true}, {"VR_BASECALCULO_MES", 13, true}, {"VR_PREJACOMPENSAR_MES", 13, true},
                {"VR_ALIQUOTA", 3, true}, {"VR_IMPOSTODEVIDO_MES", 13, true}, {"VR_IMPOSTO_RETIDO_MESES_ANTERIORES", 13, true},
                {"VR_IMPOSTO_RETIDO_FONTE", 13, true}, {"VR_IMPOSTO_RETIDO_COMPENSAR", 13, true}, {"VR_IMPOSTO_PAGAR", 13, true},
                {"VR_IMPOSTOPAGO", 13, true}, {"E_DEPENDENTE", 1, false}, {"NR_CPF_DEPEN", 11, false}}},
        {"25", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CHAVE", 5, true}, {"CD_DEPEND", 2, false},
                {"NM_DEPEND", 60, false}, {"DT_NASCIM", 8, true}, {"NI_DEPEND", 11, false}, {"IN_SAIDA", 1, false},
                {"NR_NITPISPASEP", 11, false}}},
        {"26", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"CD_PAGTO", 2, true}, {"NR_CHAVE_DEPEND", 5, true},
                {"NR_BENEF", 14, false}, {"NM_BENEF", 60, false}, {"NR_NIT", 11, false}, {"VR_PAGTO", 13, true},
                {"VR_REDUC", 13, true}, {"VR_CONTRIB_PATR", 13, true}, {"IN_TIPO_CPF_CNPJ", 1, true}, {"IN_TIPO_PGTO", 1, false}}},
        {"27", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"CD_BEM", 2, true}, {"IN_EXTERIOR", 1, true},
                {"CD_PAIS", 3, true}, {"TX_BEM", 512, false}, {"VR_ANTER", 13, true}, {"VR_ATUAL", 13, true},
                {"NM_LOGRA", 40, false}, {"NR_NUMERO", 6, false}, {"NM_COMPLEM", 40, false}, {"NM_BAIRRO", 40, false},
                {"NR_CEP", 9, false}, {"SG_UF", 2, false}, {"CD_MUNICIP", 4, true}, {"NM_MUNICIP", 40, false},
                {"IN_REG_IMOV", 1, true}, {"MATRIC_IMOV", 40, false}, {"FILLER", 40, false}, {"AREA", 11, true},
                {"NM_UNID", 1, true}, {"NM_CARTORIO", 60, false}, {"NR_CHAVE_BEM", 5, true}, {"DT_AQUISICAO", 8, false},
                {"FILLER2", 20, false}, {"NR_NIRF", 8, false}, {"NR_RENAVAN", 30, false}, {"NR_DEP_AVIACAO_CIVIL", 30, false},
                {"NR_CAPITANIA_PORTOS", 30, false}, {"NR_AGENCIA", 4, false}, {"NR_CONTA", 13, false}, {"NR_DV_CONTA", 2, false},
                {"NM_CPFCNPJ", 14, false}, {"NR_IPTU", 30, false}, {"NR_BANCO", 3, false}, {"IN_TIPO_BENEFIC", 1, false},
                {"NR_CPF_BENEFIC", 11, false}}},
        {"28", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"CD_DIV", 2, true}, {"TX_DIV", 512, false},
                {"VR_ANTER", 13, true}, {"VR_ATUAL", 13, true}, {"VR_PGTO_ANUAL", 13, true}}},
        // The totals of a declaration in the simplified model.
        {"18", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"VR_RENDTRIB", 13, true}, {"VR_DESCIMP", 13, true},
                {"VR_BASECALC", 13, true}, {"VR_IMPDEVIDO", 13, true}, {"VR_IMPOSTO", 13, true}, {"VR_IMPCOMP", 13, true},
                {"VR_LEAO", 13, true}, {"VR_IRFONTELEI11033", 13, true}, {"VR_IMPRESTIT", 13, true}, {"VR_IMPPAGAR", 13, true},
                {"NR_QUOTAS", 1, true}, {"VR_QUOTA", 13, true}, {"VR_TOTISENTO", 13, true}, {"VR_TOTEXCLUSIVO", 13, true},
                {"FILLER0", 13, true}, {"VR_RENDTRIBDEPENDENTE", 13, true}, {"VR_IMPOSTODEPENDENTE", 13, true},
                {"VR_IMPPAGARESPECIE", 13, true}, {"VR_TOTRENDTRIBPJTITULAR", 13, true}, {"VR_RENDTRIBARURAL", 13, true},
                {"VR_TOTFONTETITULAR", 13, true}, {"VR_TOTBENSANOBASEANTERIOR", 13, true}, {"VR_TOTBENSANOBASE", 13, true},
                {"VR_RENDISENTOTITULAR", 13, true}, {"VR_RENDISENTODEPENDENTES", 13, true},
                {"VR_TOTRENDEXCLUSTITULAR", 13, true}, {"VR_RENDEXCLUSDEPENDENTES", 13, true}, {"VR_RESNAOTRIB_AR", 13, true},
                {"VR_TOTDIVIDAANOBASEANTERIOR", 13, true}, {"VR_TOTDIVIDAANOBASE", 13, true},
                {"VR_TOTIRFONTELEI11033", 13, true}, {"VR_SUBTOTALISENTOTRANSPORTE", 13, true},
                {"VR_SUBTOTALEXCLUSIVOTRANSPORTE", 13, true}, {"VR_GANHOLIQUIDORVTRANSPORTE", 13, true},
                {"VR_RENDISENTOGCTRANSPORTE", 13, true}, {"VR_RENDPFEXT", 13, true}, {"VR_RENDPFEXTDEPEN", 13, true},
                {"VR_DOACOESCAMPANHA", 13, true}, {"VR_TOTRENDPJEXIBSUSPTITULAR", 13, true},
                {"VR_TOTRENDPJEXIBSUSPDEPEN", 13, true}, {"VR_TOTDEPJUDICTITULAR", 13, true},
                {"VR_TOTDEPJUDICDEPENDEN", 13, true}, {"VR_TOTRENDACTIT", 13, true}, {"VR_TOTIRFACTIT", 13, true},
                {"VR_TOTIMPOSTORRATIT", 13, true}, {"VR_TOTRENDACDEP", 13, true}, {"VR_TOTIRFACDEP", 13, true},
                {"VR_TOTIMPOSTORRADEP", 13, true}, {"VR_TOTIMPOSTODEVIDO", 13, true}, {"VR_IMPOSTODIFERIDOGCAP", 13, true},
                {"VR_IMPOSTODEVIDOGCAP", 13, true}, {"VR_IMPOSTOGANHOLIQRVAR", 13, true}, {"VR_IMPOSTODEVIDOGCME", 13, true},
                {"VR_IMPEXT", 13, true}, {"VR_ALIQUOTAEFETIVA", 5, true}}},
        // The totals of a declaration in the complete model.
        {"20", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"VR_RENDJUR", 13, true}, {"VR_RENDFISICEXT_TIT", 13, true},
                {"VR_RENDFISICEXT_DEP", 13, true}, {"VR_RESAR", 13, true}, {"VR_TOTTRIB", 13, true}, {"VR_PREVOF", 13, true},
                {"VR_TOTPRIVADA", 13, true}, {"VR_DEPEN", 13, true}, {"VR_DESPINST", 13, true}, {"VR_DESPMEDIC", 13, true},
                {"VR_PENSAO", 13, true}, {"VR_PENSAO_CARTORIO", 13, true}, {"VR_LIVCAIX", 13, true}, {"VR_DEDUC", 13, true},
                {"VR_BASECALC", 13, true}, {"VR_IMPOSTO", 13, true}, {"VR_DEDIMPOSTO", 13, true}, {"VR_IMPDEV", 13, true},
                {"VR_CONTPATRONAL", 13, true}, {"VR_IMPDEV2", 13, true}, {"VR_IMPDEV3", 13, true}, {"VR_IMPFONTE", 13, true},
                {"VR_CARNELEAO", 13, true}, {"VR_IMPCOMPL", 13, true}, {"VR_IMPEXT", 13, true}, {"VR_IRFONTELEI11033", 13, true},
                {"VR_TOTIMPPAGO", 13, true}, {"VR_IMPREST", 13, true}, {"VR_IMPPAGAR", 13, true}, {"NR_QUOTAS", 1, true},
                {"VR_QUOTA", 13, true}, {"VR_BENSANT", 13, true}, {"VR_BENSATUAL", 13, true}, {"VR_DIVIDAANT", 13, true},
                {"VR_DIVIDAATUAL", 13, true}, {"FILLER", 13, true}, {"VR_TOTISENTOS", 13, true}, {"VR_TOTEXCLUS", 13, true},
                {"VR_IMPGC", 13, true}, {"VR_TOTIRFONTELEI11033", 13, true}, {"VR_IMPRV", 13, true},
                {"VR_RENDJURDEPENDENTE", 13, true}, {"VR_IMPFONTEDEPENDENTE", 13, true}, {"VR_IMPPAGOVCBENS", 13, true},
                {"VR_IMPPAGOVCESPECIE", 13, true}, {"VR_TOTRENDISENTOSTITULAR", 13, true},
                {"VR_TOTRENDISENTOSDEPENDENTE", 13, true}, {"VR_TOTRENDEXCLTITULAR", 13, true},
                {"VR_TOTRENDEXCLDEPENDENTE", 13, true}, {"VR_DOACOESCAMPANHA", 13, true},
                {"VR_TOTRENDPJ_EXIB_SUSPTITULAR", 13, true}, {"VR_TOTRENDPJ_EXIB_SUSPDEPENDEN", 13, true},
                {"VR_TOTDEPJUDIC_TITULAR", 13, true}, {"VR_TOTDEPJUDIC_DEPENDEN", 13, true}, {"VR_TOTREND_AC_TIT", 13, true},
                {"VR_TOT_PREVOFC_AC_TIT", 13, true}, {"VR_TOT_PENSALI_AC_TIT", 13, true}, {"VR_TOT_IRF_AC_TIT", 13, true},
                {"VR_TOT_IMPOSTO_RRA_TIT", 13, true}, {"VR_TOTREND_AC_DEP", 13, true}, {"VR_TOT_PREVOFC_AC_DEP", 13, true},
                {"VR_TOT_PENSALI_AC_DEP", 13, true}, {"VR_TOT_IRF_AC_DEP", 13, true}, {"VR_TOT_IMPOSTO_RRA_DEP", 13, true},
                {"VR_IMPOSTO_DIFERIDO_GCAP", 13, true}, {"VR_IMPOSTO_DEVIDO_GCAP", 13, true},
                {"VR_IMPOSTO_GANHOLIQ_RVAR", 13, true}, {"VR_IMPOSTO_DEVIDO_GCME", 13, true}, {"VR_ALIQUOTA_EFETIVA", 5, true}}},
        // The rural schedule (50-56) and the capital-gain statements (60-75). Records 54 and 56
        // as the exercise's files have them: without the country's name that later editions put
        // after its code. Records 67 to 69 and 75, which the conversion passes over, only as far as
        // their first fields.
        {"50", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, true}, {"FILLER", 8, false},
                {"NM_IMOVEL", 60, false}, {"NM_LOCAL", 55, false}, {"QT_AREA", 10, true}, {"PC_PARTIC", 5, true},
                {"CD_EXPLOR", 1, false}, {"CD_ATIV", 2, false}, {"NR_INCRA", 8, false}, {"NR_CHAVE_AR", 5, true}}},
        {"51", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, true}, {"NR_MES", 2, true},
                {"VR_DESP", 13, true}, {"VR_REC", 13, true}}},
        {"52", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, true}, {"VR_RECTOTAL", 13, true},
                {"VR_DESPTOTAL", 13, true}, {"VR_RES1REAL", 13, true}, {"VR_PREJEXERCANT", 13, true},
                {"VR_COMP_PREJ_EXERC_ANT", 13, true}, {"VR_OPCAO", 13, true}, {"VR_RESTRIB", 13, true},
                {"VR_PREJUIZO", 13, true}, {"VR_RECVENDAFUTURA", 13, true}, {"VR_ADIANT", 13, true},
                {"VR_RESNAOTRIBAR", 13, true}, {"VR_RES1DOLAR", 13, true}, {"IN_OPC_APURRESTRIB", 1, true}}},
        {"53", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, true}, {"CD_ESPEC", 1, true},
                {"QT_INIC", 10, true}, {"QT_COMPRA", 10, true}, {"QT_NASCIM", 10, true}, {"QT_PERDA", 10, true},
                {"QT_VENDA", 10, true}, {"QT_ESTFINAL", 10, true}}},
        {"54", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, true}, {"CD_PAIS", 3, true},
                {"CD_BEMAR", 2, true}, {"TX_BEM", 512, false}, {"VR_BEM", 13, true}, {"VR_BEM_ANTERIOR", 13, true}}},
        {"55", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"IN_EXTERIOR", 1, false}, {"TX_DIVIDA", 512, false},
                {"VR_DIVATE", 13, true}, {"VR_DIVATU", 13, true}, {"VR_PAGAMENTOANUAL", 13, true}}},
        {"56", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"CD_PAIS", 3, true},
                {"RECBRUTA", 13, true}, {"DESPCUSTEIO", 13, true}, {"RESORIGINAL", 13, true}, {"RESDOLAR", 13, true}}},
        {"60", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"DT_INICIO", 8, true}, {"DT_FIM", 8, true}, {"CD_PAIS", 3, true}, {"NM_PAIS", 60, false},
                {"GC_TRANSP_VR_EXCLUSIVO", 13, true}, {"GC_TRANSP_VR_PEQUENO", 13, true},
                {"GC_TRANSP_VR_UNICOIMOVEL", 13, true}, {"GC_TRANSP_VR_REDUCAO", 13, true},
                {"GC_TRANSP_VR_IMPOSTOPAGO", 13, true}, {"GC_TRANSP_VR_IMPOSTODEVIDO", 13, true},
                {"GC_TRANSP_VR_ISENTRIB", 13, true}, {"GC_TRANSP_VR_IMPOSTODIFERIDOANOSPOSTERIORES", 13, true}}},
        {"61", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_BRASIL_EXTERIOR", 1, true}, {"NM_IMOVEL_DESCRICAO", 152, false},
                {"END_TIPO_LOGRADOURO", 15, false}, {"END_LOGRADOURO", 40, false}, {"END_NUMERO", 6, false},
                {"END_COMPLEMENTO", 21, false}, {"END_BAIRRO", 20, false}, {"END_CEP", 9, false},
                {"END_CD_MUNICIPIO", 4, true}, {"END_MUNICIPIO", 40, false}, {"END_UF", 2, false}, {"END_COD_PAIS", 3, false},
                {"END_NOME_PAIS", 60, false}, {"DT_AQUISICAO", 8, true}, {"VR_AQUISICAO", 13, true}, {"IN_REFORMA", 1, false},
                {"IN_PEQUENO_VALOR", 1, false}, {"IN_PROPR_OUTRO_IMOVEL", 1, false}, {"IN_OUTRA_ALIENACAO", 1, false},
                {"IN_RESIDENCIAL", 1, false}, {"IN_UTILIZAZAOOUTROIMOVEL", 1, false}, {"VR_UTILIZAZAOOUTROIMOVEL", 13, true},
                {"CD_OPERACAO", 2, true}, {"NM_OPERACAO", 70, false}, {"IN_DECISAO_JUDICIAL", 1, false},
                {"DT_ALIENACAO", 8, true}, {"DT_DECISAO_JUDICIAL", 8, true}, {"DT_LAVRATURA", 8, true},
                {"DT_TRANSITO_JULGADO", 8, true}, {"IN_ALIENPRAZO", 1, false}, {"VR_OPERACAO", 13, true},
                {"VR_CORRETAGEM", 13, true}, {"VR_TORNA", 13, true}, {"IN_GCAP_ANTERIOR", 1, false},
                {"VR_GCAP_ANTERIOR", 13, true}, {"VR_OPERACAO_BRUTO_ANT", 13, true}, {"VR_CORRETAGEM_ANT", 13, true},
                {"VR_GCAP_CI_ANT_LIGUIDO", 13, true}, {"VR_GCAP_CI", 13, true}, {"VR_ALIQUOTA_MEDIA_CI", 9, true},
                {"VR_IMPOSTO_DEVIDO_CI", 13, true}, {"VR_IMPOSTO_PAGO_CI", 13, true}, {"VR_RECEBIDO_CL", 13, true},
                {"VR_CORRETAGEM_CL", 13, true}, {"VR_VALOR_LIQUIDO", 13, true}, {"VR_AQUISICAO_PROPORCIONAL_CL", 13, true},
                {"VR_DIFERIDO_ANTERIORES_CB", 13, true}, {"VR_EXERCICIO_CB", 13, true}, {"VR_TOTAL_CB", 13, true},
                {"VR_IR_CB", 13, true}, {"VR_IR_DEVIDO_CB", 13, true}, {"VR_DIFERIDO_POSTERIOR_CB", 13, true},
                {"VR_IMPOSTO_PAGO_CB", 13, true}, {"VR_ISENTO_CB", 13, true}, {"VR_EXCLUSIVO_CB", 13, true},
                {"DT_DATA_DARF_TCM", 8, true}, {"DT_DATA_ULTIMA_PARCELA", 8, true}, {"IND_TER_PARAISO_FISCAL", 1, false},
                {"CD_PAIS_PARAISO_FISCAL", 3, true}}},
        {"62", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_BRASIL_EXTERIOR", 1, true}, {"NM_MOVEL_DESCRICAO", 152, false},
                {"IN_REGISTRO_PUBLICO", 1, false}, {"DT_AQUISICAO", 8, true}, {"VR_AQUISICAO", 13, true},
                {"IN_PEQUENO_VALOR", 1, false}, {"CD_OPERACAO", 2, true}, {"NM_OPERACAO", 70, false},
                {"IN_DECISAO_JUDICIAL", 1, false}, {"DT_ALIENACAO", 8, true}, {"DT_DECISAO_JUDICIAL", 8, true},
                {"DT_LAVRATURA", 8, true}, {"DT_TRANSITO_JULGADO", 8, true}, {"IN_ALIENPRAZO", 1, false},
                {"VR_OPERACAO", 13, true}, {"VR_CORRETAGEM", 13, true}, {"IN_GCAP_ANTERIOR", 1, false},
                {"VR_GCAP_ANTERIOR", 13, true}, {"VR_OPERACAO_BRUTO_ANT", 13, true}, {"VR_CORRETAGEM_ANT", 13, true},
                {"VR_GCAP_CI_ANT_LIGUIDO", 13, true}, {"VR_GCAP_CI", 13, true}, {"VR_ALIQUOTA_MEDIA_CI", 9, true},
                {"VR_IMPOSTO_DEVIDO_CI", 13, true}, {"VR_IMPOSTO_PAGO_CI", 13, true}, {"VR_RECEBIDO_CL", 13, true},
                {"VR_CORRETAGEM_CL", 13, true}, {"VR_VALOR_LIQUIDO", 13, true}, {"VR_AQUISICAO_PROPORCIONAL_CL", 13, true},
                {"VR_DIFERIDO_ANTERIORES_CB", 13, true}, {"VR_EXERCICIO_CB", 13, true}, {"VR_TOTAL_CB", 13, true},
                {"VR_IR_CB", 13, true}, {"VR_IR_DEVIDO_CB", 13, true}, {"VR_DIFERIDO_POSTERIOR_CB", 13, true},
                {"VR_IMPOSTO_PAGO_CB", 13, true}, {"VR_ISENTO_CB", 13, true}, {"VR_EXCLUSIVO_CB", 13, true},
                {"DT_DATA_DARF_TCM", 8, true}, {"DT_DATA_ULTIMA_PARCELA", 8, true}, {"IND_TER_PARAISO_FISCAL", 1, false},
                {"CD_PAIS_PARAISO_FISCAL", 3, true}}},
        {"63", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"NM_SOCIEDADE", 152, false}, {"NR_CNPJ", 14, true}, {"CD_MUNICIPIO", 4, true},
                {"NM_MUNICIPIO", 40, false}, {"NM_UF", 2, false}, {"CD_OPERACAO", 2, true}, {"NM_OPERACAO", 70, false},
                {"CD_ESPECIE", 1, false}, {"NM_ESPECIE", 90, false}, {"IN_DECISAO_JUDICIAL", 1, false},
                {"DT_ALIENACAO", 8, true}, {"DT_DECISAO_JUDICIAL", 8, true}, {"DT_LAVRATURA", 8, true},
                {"DT_TRANSITO_JULGADO", 8, true}, {"IN_ALIENPRAZO", 1, false}, {"VR_OPERACAO", 13, true},
                {"VR_CORRETAGEM", 13, true}, {"IN_PEQUENO_VALOR", 1, false}, {"IN_GCAP_ANTERIOR", 1, false},
                {"VR_GCAP_ANTERIOR", 13, true}, {"VR_VALOR_ALIENACAO_AP", 13, true}, {"VR_CUSTO_CORRETAGEM_AP", 13, true},
                {"VR_LIGUIDO_ALIENACAO_AP", 13, true}, {"VR_CUSTO_AQUISICAO_AP", 13, true}, {"VR_GCAP_AP", 13, true},
                {"VR_OPERACAO_BRUTO_ANT", 13, true}, {"VR_CORRETAGEM_ANT", 13, true}, {"VR_GCAP_CI_ANT_LIGUIDO", 13, true},
                {"VR_GCAP_CI", 13, true}, {"VR_ALIQUOTA_MEDIA_CI", 9, true}, {"VR_IMPOSTO_DEVIDO_CI", 13, true},
                {"VR_IRRF_CI", 13, true}, {"VR_IMPOSTO_DEVIDO_APOS_COMPENSACAO_CI", 13, true},
                {"VR_IMPOSTO_PAGO_CI", 13, true}, {"VR_RECEBIDO_CL", 13, true}, {"VR_CORRETAGEM_CL", 13, true},
                {"VR_VALOR_LIQUIDO", 13, true}, {"VR_AQUISICAO_PROPORCIONAL_CL", 13, true},
                {"VR_DIFERIDO_ANTERIORES_CB", 13, true}, {"VR_EXERCICIO_CB", 13, true}, {"VR_TOTAL_CB", 13, true},
                {"VR_IR_CB", 13, true}, {"VR_IR_DEVIDO_CB", 13, true}, {"VR_DIFERIDO_POSTERIOR_CB", 13, true},
                {"VR_IMPOSTO_PAGO_CB", 13, true}, {"VR_ISENTO_CB", 13, true}, {"VR_EXCLUSIVO_CB", 13, true},
                {"VR_CUSTO_TOTAL_AQUISICAO", 13, true}, {"DT_DATA_DARF_TCM", 8, true}, {"DT_DATA_ULTIMA_PARCELA", 8, true},
                {"IND_TER_PARAISO_FISCAL", 1, false}, {"CD_PAIS_PARAISO_FISCAL", 3, true}}},
        {"64", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_TIPO", 1, false}, {"VR_COTACAO_OP", 13, true}, {"VR_OPERACAO_DOLAR", 13, true},
                {"VR_CORRETAGEM_DOLAR", 13, true}, {"VR_TORNA_ME_DOLAR", 13, true}, {"VR_TORNA_MN_DOLAR", 13, true},
                {"VR_VALOR_ALIENACAO_AP_AMBAS", 13, true}, {"VR_CUSTO_CORRETAGEM_AP_AMBAS", 13, true},
                {"VR_LIQUIDO_ALIENACAO_AP_AMBAS", 13, true}, {"VR_GCAP_TOTAL_AP_AMBAS", 13, true},
                {"IN_ORIGEM_REND", 1, false}, {"NM_ORIGEM_REND_DESC", 60, false}, {"VR_COTACAO_AQUISICAO", 13, true},
                {"VR_BEM_AQUISICAO_DOLAR", 13, true}, {"VR_BEM_AQUISICAO_RMN", 13, true}, {"FT_BEM_AQUISICAO_RMN", 5, true},
                {"VR_BEM_AQUISICAO_RME", 13, true}, {"FT_BEM_AQUISICAO_RME", 5, true}, {"COD_PAIS_ACORDO", 3, true},
                {"NM_COD_PAIS_ACORDO", 60, false}, {"VR_IMPOSTO_REAL_ACORDO", 13, true}}},
        {"65", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_TIPO", 1, true}, {"NR_CPFCNPJ", 14, false}, {"NR_NOME", 60, false}}},
        {"66", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"DT_DATA", 8, true}, {"VR_VALOR_REAIS", 13, true},
                {"VR_PORCENTAGEM_PARCELA", 9, true}, {"VR_VALOR_REDUCAO", 13, true}, {"VR_PORCENTAGEM_RED7713", 9, true},
                {"VR_PORCENTAGEM_REDFR1", 9, true}, {"VR_PORCENTAGEM_REDFR2", 9, true}}},
        {"67", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"DT_DATA", 8, true}, {"VR_VALOR_RMN_REAIS", 13, true}}},
        {"68", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"NR_TIPO_APURACAO", 1, true}, {"VR_VALOR", 13, true}}},
        {"69", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"NR_TIPO_APURACAO", 1, true}, {"VR_VALOR", 13, true}}},
        {"70", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_TIPO", 1, true}, {"DT_PARCELA", 8, true}, {"VR_VALOR", 13, true},
                {"VR_CORRETAGEM", 13, true}, {"VR_LIQUIDO", 13, true}, {"VR_APLICA_OUTRO_INFORMADO_PARCELA", 13, true},
                {"VR_GCAP_TOTAL", 13, true}, {"VR_IMPOSTO_DEVIDO_PARCELA", 13, true},
                {"VR_IMPOSTO_PAGO_COMPENSACAO", 13, true}, {"VR_IMPOSTO_DEVIDO_BRASIL", 13, true},
                {"VR_IMPOSTO_PAGO_PARCELA_BRASIL", 13, true}, {"VR_TOTAL_REDUCAO", 13, true}}},
        {"71", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"NR_TIPO_PARCELA", 1, true}, {"IN_ULTIMA_PARCELA", 1, false},
                {"DT_PARCELA", 8, true}, {"VR_LIQUIDO_PARCELA_AMBAS", 13, true}, {"VR_VALOR", 13, true},
                {"VR_CORRETAGEM", 13, true}, {"VR_LIQUIDO_PARCELA", 13, true}, {"VR_LIQUIDO_PARCELA_DOLAR", 13, true},
                {"VR_CUSTO_PARCELA", 13, true}, {"VR_RESULTADO_1_PARCELA", 13, true},
                {"VR_RESULTADO_1_PARCELA_DOLAR", 13, true}, {"FT_REDUCAO_LEI7713_PARCELA", 9, true},
                {"VR_REDUCAO_LEI7713_PARCELA", 13, true}, {"VR_RESULTADO_2_PARCELA", 13, true},
                {"FT_REDUCAO_LEI11196FR1", 9, true}, {"VR_REDUCAO_LEI11196FR1", 13, true},
                {"VR_RESULTADO_3_PARCELA", 13, true}, {"FT_REDUCAO_LEI11196FR2", 9, true},
                {"VR_REDUCAO_LEI11196FR2", 13, true}, {"VR_RESULTADO_4_PARCELA", 13, true},
                {"VR_APLICA_OUTRO_INFORMADO_PARCELA", 13, true}, {"FT_APLICA_OUTRO_PARCELA", 9, true},
                {"VR_APLICA_OUTRO_PARCELA", 13, true}, {"FT_APLICA_PEQUENO_PARCELA", 9, true},
                {"VR_APLICA_PEQUENO_PARCELA", 13, true}, {"FT_APLICA_UNICO_PARCELA", 9, true},
                {"VR_APLICA_UNICO_PARCELA", 13, true}, {"VR_RESULTADO_5_PARCELA", 13, true}, {"VR_TOTAL_REDUCAO", 13, true},
                {"VR_ALIQUOTA_MEDIA_PARCELA", 9, true}, {"VR_IMPOSTO_DEVIDO_PARCELA", 13, true},
                {"VR_IMPOSTO_PAGO_COMPENSACAO", 13, true}, {"VR_IMPOSTO_DEVIDO_BRASIL", 13, true},
                {"VR_IMPOSTO_PAGO_PARCELA_BRASIL", 13, true}, {"VR_COTACAO_PARCELA", 13, true}}},
        {"72", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_TIPO", 1, true}, {"NR_TIPO_PARCELA", 1, true}, {"IN_ULTIMA_PARCELA", 1, false},
                {"DT_PARCELA", 8, true}, {"VR_LIQUIDO_PARCELA_AMBAS", 13, true}, {"VR_VALOR", 13, true},
                {"VR_CORRETAGEM", 13, true}, {"VR_LIQUIDO_PARCELA", 13, true}, {"VR_LIQUIDO_PARCELA_DOLAR", 13, true},
                {"VR_CUSTO_PARCELA", 13, true}, {"VR_RESULTADO_1_PARCELA", 13, true},
                {"VR_RESULTADO_1_PARCELA_DOLAR", 13, true}, {"VR_ALIQUOTA_MEDIA_PARCELA", 9, true},
                {"VR_IMPOSTO_DEVIDO_PARCELA", 13, true}, {"VR_IMPOSTO_PAGO_COMPENSACAO", 13, true},
                {"VR_IMPOSTO_DEVIDO_BRASIL", 13, true}, {"VR_IMPOSTO_PAGO_PARCELA_BRASIL", 13, true},
                {"VR_COTACAO_PARCELA", 13, true}}},
        {"73", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"NR_ITEM", 4, false}, {"IN_ESPECIE", 1, true}, {"NM_DESCRICAO_ESPECIE", 60, false},
                {"VR_QUANTIDADE_ALIENADA", 11, true}, {"VR_CUSTO_MEDIO", 17, true}, {"VR_CUSTO_TOTAL", 13, true}}},
        {"74", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_ITEM", 4, false}, {"CD_MOEDA", 7, false}, {"NM_MOEDA", 40, false}, {"TIPO_OPERACAO", 1, false},
                {"NM_OPERACAO", 15, false}, {"NM_ADQUIR", 60, false}, {"NR_ADQUIR", 14, false}, {"DT_OPERACAO", 8, true},
                {"VR_OPERACAO", 13, true}, {"NR_QUANTIDADE", 13, true}, {"VR_CUSTO", 17, true}, {"VR_CUSTOTOTAQUIS", 13, true},
                {"VR_GANHOCAPITAL", 13, true}, {"VR_SALDO_REAIS", 13, true}, {"VR_SALDO_ME", 13, true}}},
        {"75", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"NR_CPF_BENEFICIARIO", 11, false}, {"NR_IDENTIFICACAO", 8, true},
                {"NR_OPERACAO", 4, true}, {"IN_TIPO", 1, true}, {"IN_APURACAO", 1, true}, {"VR_FAIXA1_TOTAL", 13, true}}},
        // The closing record: the number of records, then of each type (only the first ones here).
        {"T9", {{"NR_REG", 2, false}, {"NR_CPF", 11, false}, {"QT_TOTAL", 6, true}, {"QT_R16", 5, true}, {"QT_R17", 5, true},
                {"QT_R18", 5, true}, {"QT_R19", 5, true}, {"QT_R20", 5, true}}},
        // The pre-filled declaration's own first line (no published layout at hand: written
        // from what the reader takes of it): the system's name, a filler, the exercise.
        {"PP", {{"SISTEMA", 11, false}, {"FILLER", 8, false}, {"EXERCICIO", 4, true}}},
    };
    return layouts;
}

inline std::string control_of(const std::string& bytes) {
    const unsigned long crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    std::string d = std::to_string(crc);
    return std::string(10 - d.size(), '0') + d;
}

// One record: its fields set by name.
class FilingRecordOut {
public:
    explicit FilingRecordOut(std::string type, std::string cpf = {}) : type_(std::move(type)) {
        if (type_ != "IR" && type_ != "PP") set("NR_REG", type_);
        if (!cpf.empty()) set("NR_CPF", cpf);
    }
    FilingRecordOut& set(const std::string& field, const std::string& value) {
        values_[field] = value;
        return *this;
    }
    const std::string& type() const { return type_; }
    // The record without its control number.
    std::string body() const {
        const auto it = filing_layouts().find(type_);
        if (it == filing_layouts().end()) throw std::invalid_argument("no layout " + type_);
        std::string out;
        for (const LayoutField& f : it->second) {
            const auto v = values_.find(f.name);
            std::string s = v == values_.end() ? std::string() : v->second;
            if (int(s.size()) > f.length) throw std::invalid_argument(std::string("too long: ") + f.name);
            if (f.numeric) out += std::string(std::size_t(f.length) - s.size(), '0') + s;
            else out += s + std::string(std::size_t(f.length) - s.size(), ' ');
        }
        for (const auto& [name, value] : values_) {
            bool known = false;
            for (const LayoutField& f : it->second) known = known || name == f.name;
            if (!known) throw std::invalid_argument("no field " + name + " in " + type_);
        }
        return out;
    }

private:
    std::string type_;
    std::map<std::string, std::string> values_;
};

// A whole declaration file named `file_name`: the header, the records and "T9".
inline std::string filing_file_text(const std::string& file_name, const std::vector<FilingRecordOut>& records,
                                    const std::string& line_end = "\r\n") {
    const std::size_t dot = file_name.rfind('.');
    std::string prefix = file_name.substr(0, 8) + file_name.substr(dot + 1);
    for (char& c : prefix) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string out;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::string body = records[i].body();
        out += body + control_of(i == 0 ? prefix + body : body) + line_end;
    }
    return out;
}

}  // namespace tarvo::import::test
