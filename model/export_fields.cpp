// The rows of the document's record-written attributes, element by element, each element's
// attributes in name order.
#include "model/export_fields.h"

#include <algorithm>

namespace tarvo::model {
namespace {

using F = ExportFormat;
using O = ExportOwner;

const ExportField kFields[] = {
    // A dependant, an alimony recipient, an heir.
    {"dependentes/item", "codigo", 3, "CODIDEPEN", F::Integer},
    {"dependentes/item", "cpfDependente", 3, "CPFDEPEN", F::Cpf},
    {"dependentes/item", "dataNascimento", 3, "DATADEPEN", F::Date},
    {"dependentes/item", "indSaidaPaisMesmaData", 3, "SAIUJUNT", F::Computed},  // "1" when left with the taxpayer
    {"dependentes/item", "nome", 3, "NOMEDEPEN", F::Text},
    {"alimentandos/item", "cpf", 3, "CPFDEPEN", F::Cpf},
    {"alimentandos/item", "dtNascimento", 3, "DATADEPEN", F::Date},
    {"alimentandos/item", "nome", 3, "NOMEDEPEN", F::Text},
    {"alimentandos/item", "residente", 3, "CODIDEPEN", F::Computed},  // "1" code 98 (resident), else "0"
    {"herdeiros/item", "niHerdeiro", 3, "CPFHERDE", F::Raw},
    {"herdeiros/item", "nome", 3, "NOMEDEPEN", F::Text},

    // An item of income from legal entities (the taxpayer's or a dependant's collection).
    {"rendPJ/item", "IRRFDecimoTerceiro", 2, "I1_39"},
    {"rendPJ/item", "NIFontePagadora", 2, "I1_3", F::Raw},
    {"rendPJ/item", "contribuicaoPrevOficial", 2, "I1_6"},
    {"rendPJ/item", "cpfDependente", 2, "I1_8", F::Cpf, O::Dependant},
    {"rendPJ/item", "dataComunicacaoSaida", 2, "DT_LC", F::Date, O::Titular},
    {"rendPJ/item", "decimoTerceiro", 2, "I1_7"},
    {"rendPJ/item", "impostoRetidoFonte", 2, "I1_5"},
    {"rendPJ/item", "nomeFontePagadora", 2, "I1_2", F::Text},
    {"rendPJ/item", "rendRecebidoPJ", 2, "I1_4"},

    // An item of income from legal entities with suspended enforceability.
    {"rendPJComExigibilidade/item", "NIFontePagadora", 2, "I1_3", F::Raw},
    {"rendPJComExigibilidade/item", "cpfDependente", 2, "I1_8", F::Cpf, O::Dependant},
    {"rendPJComExigibilidade/item", "depositoJudicial", 2, "I1_20"},
    {"rendPJComExigibilidade/item", "nomeFontePagadora", 2, "I1_2", F::Text},
    {"rendPJComExigibilidade/item", "rendExigSuspensa", 2, "I1_19"},

    // An item of income received cumulatively.
    {"rendAcm/item", "contribuicaoPrevOficial", 2, "I1_6"},
    {"rendAcm/item", "cpfDependente", 2, "I1_8", F::Cpf, O::Dependant},
    {"rendAcm/item", "impostoDevidoRRA", 2, "I1_20"},
    {"rendAcm/item", "impostoRetidoFonte", 2, "I1_5"},
    {"rendAcm/item", "mesRecebimento", 2, "I1_36", F::TwoDigits},
    {"rendAcm/item", "niFontePagadora", 2, "I1_3", F::Raw},
    {"rendAcm/item", "nomeFontePagadora", 2, "I1_2", F::Text},
    {"rendAcm/item", "numMeses", 2, "I1_21", F::OneDecimal},
    {"rendAcm/item", "opcaoTributacao", 2, "TIPOCR", F::Computed},  // "A" adjustment, "E" exclusive
    {"rendAcm/item", "parcIsenta65Anos", 2, "I1_17"},
    {"rendAcm/item", "pensaoAlimenticia", 2, "I1_12"},
    {"rendAcm/item", "rendRecebidos", 2, nullptr, F::Computed},  // I1_4 + I1_17
    {"rendAcm/item", "rendRecebidosInformado", 2, "I1_4"},

    // An item of an income item's auxiliary table (model::ExportDetail): one legal-entity
    // line. Every layout has the beneficiary, their kind and the amount of the item's column
    // (computed); each layout adds its own attributes.
    {"quadroAuxiliar/item", "cpfBeneficiario", 2, nullptr, F::Computed},
    {"quadroAuxiliar/item", "tipoBeneficiario", 2, nullptr, F::Computed},
    {"quadroAuxiliar/item", "valor", 2, nullptr, F::Computed},
    {"quadroAuxiliar1/item", "cnpjEmpresa", 2, "I1_3", F::Raw},
    {"quadroAuxiliar1/item", "nomeFonte", 2, "I1_2", F::Text},
    {"quadroAuxiliar2/item", "niDoadorEspolio", 2, "I1_3", F::Raw},
    {"quadroAuxiliar2/item", "nomeDoadorEspolio", 2, "I1_2", F::Text},
    {"quadroAuxiliar5/item", "cnpjEmpresa", 2, "I1_3", F::Raw},
    {"quadroAuxiliar5/item", "descricaoRendimento", 2, "I1_35", F::Text},
    {"quadroAuxiliar5/item", "nomeFonte", 2, "I1_2", F::Text},
    {"quadroAuxiliar6/item", "niEmpresa", 2, "I1_3", F::Raw},
    {"quadroAuxiliar6/item", "nomeFonte", 2, "I1_2", F::Text},
    {"quadroAuxiliar6/item", "valor13Salario", 2, "I1_7"},
    {"quadroAuxiliar6/item", "valorIRRF", 2, "I1_5"},
    {"quadroAuxiliar6/item", "valorIRRF13Salario", 2, "I1_39"},
    {"quadroAuxiliar6/item", "valorPrevidenciaOficial", 2, "I1_6"},
    {"quadroAuxiliar6/item", "valorTotal", 2, nullptr, F::Computed},  // I1_18 + I1_7

    // The tax paid.
    {"impostoPago", "carneLeaoDependentes", 1, "I13_30"},
    {"impostoPago", "carneLeaoTitular", 1, "I13_29"},
    {"impostoPago", "impostoComplementar", 1, "I13_31"},
    {"impostoPago", "impostoDevidoComRendExterior", 1, "I13_26"},
    {"impostoPago", "impostoDevidoSemRendExterior", 1, nullptr, F::Zero},
    {"impostoPago", "impostoPagoExterior", 1, "IR_EXTER"},
    {"impostoPago", "impostoRetidoFonte", 1, "I13_33"},
    {"impostoPago", "impostoRetidoFonteDependentes", 1, "I13_28"},
    {"impostoPago", "impostoRetidoFonteTitular", 1, "I13_27"},
    {"impostoPago", "limiteImpPagoExterior", 1, "I13_32"},
};

}  // namespace

std::span<const ExportField> export_fields() { return kFields; }

std::vector<const ExportField*> export_fields(std::string_view element) {
    std::vector<const ExportField*> out;
    for (const ExportField& f : kFields)
        if (element == f.element) out.push_back(&f);
    return out;
}

std::vector<const ExportField*> export_fields(std::initializer_list<std::string_view> elements) {
    std::vector<const ExportField*> out;
    for (std::string_view e : elements)
        for (const ExportField* f : export_fields(e)) out.push_back(f);
    std::stable_sort(out.begin(), out.end(),
                     [](const ExportField* a, const ExportField* b) { return std::string_view(a->tag) < b->tag; });
    return out;
}

}  // namespace tarvo::model
