// Income from legal entities, income with suspended enforceability, exempt income, income
// taxed exclusively at source and the tax paid.
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "export/fields.h"
#include "export/run.h"
#include "model/income_items.h"
#include "tax/list_totals.h"

namespace tarvo::exporter {
namespace {

char kind_of(const store::Imp02Record& i) { return letter(i.I1_1); }

// A legal-entity item of the owner's kind: 'J' the taxpayer's, 'D' a dependant's.
bool legal_entity(const store::Imp02Record& i) { return kind_of(i) == 'J' || kind_of(i) == 'D'; }

void legal_entity_collection(ExportRun& r, XmlOut& out, char kind) {
    const bool titular = kind == 'J';
    const LegalEntityTotals& t = titular ? r.titular : r.dependants;
    const char* element = titular ? "colecaoRendPJTitular" : "colecaoRendPJDependente";
    out.put("<").put(element)
        .raw("niMaiorFontePagadora", t.largest_payer)
        .lit("tipoItens", "serpro.ppgd.irpf.rendpj.RendPJTitular")
        .money("totaisContribuicaoPrevOficial", t.social)
        .money("totaisDecimoTerceiro", titular ? r.d.sum.I4_01 : r.d.sum.I4_06)
        .money("totaisIRRFDecimoTerceiro", t.irrf13)
        .money("totaisImpostoRetidoFonte", t.withheld)
        .money("totaisRendRecebidoPJ", t.income, kStart);
    for (const auto& i : r.income) {
        if (kind_of(i) != kind || to_cents(i.I1_18) != 0) continue;
        if (!filled(i.I1_2) && !filled(i.I1_3)) continue;
        if (to_cents(i.I1_4) == 0 && to_cents(i.I1_5) == 0 && to_cents(i.I1_6) == 0 && to_cents(i.I1_7) == 0) continue;
        out.put("<item");
        write_fields(out, "rendPJ/item", i, titular, kEnd);
    }
    out.put("</").put(element).put(">");
}

void suspended_collection(ExportRun& r, XmlOut& out, char kind) {
    const bool titular = kind == 'J';
    const LegalEntityTotals& t = titular ? r.titular : r.dependants;
    const double suspended = t.suspended, deposit = t.deposit;
    const char* element = titular ? "colecaoRendPJComExigibilidadeTitular" : "colecaoRendPJComExigibilidadeDependente";
    out.put("<").put(element)
        .lit("tipoItens", "serpro.ppgd.irpf.rendpjexigibilidade.RendPJComExigibilidadeTitular")
        .money("totaisDepositoJudicial", deposit)
        .money("totaisRendPJExigSuspensa", suspended, kStart);
    if (suspended > 0 || deposit > 0) {
        for (const auto& i : r.income) {
            if (kind_of(i) != kind || !(i.I1_19 > 0 || i.I1_20 > 0)) continue;
            out.put("<item");
            write_fields(out, "rendPJComExigibilidade/item", i, titular, kEnd);
        }
    }
    out.put("</").put(element).put(">");
}

// ENCHEQUADRO: the items of an auxiliary table, one per legal-entity item whose amount
// column is above zero, with the attributes of the table's layout.
void ENCHEQUADRO(ExportRun& r, XmlOut& out, const char* column, int layout) {
    const std::string element = "quadroAuxiliar" + std::to_string(layout) + "/item";
    const auto rows = model::export_fields({"quadroAuxiliar/item", element});
    for (const auto& i : r.income) {
        if (!legal_entity(i)) continue;
        const double amount = i.get(column).number();
        if (!(amount > 0)) continue;
        const bool titular = kind_of(i) == 'J';
        const std::string beneficiary = titular ? r.d.reg.CPF : i.I1_8;
        out.put("<item");
        write_fields(out, rows, i, titular, kEnd, [&](XmlOut& o, const model::ExportField& f, int closing) {
            const std::string_view tag = f.tag;
            if (tag == "cpfBeneficiario") o.cpf(tag, beneficiary, closing);
            else if (tag == "tipoBeneficiario") o.lit(tag, titular ? "Titular" : "Dependente", closing);
            else if (tag == "valorTotal") o.money(tag, i.I1_18 + i.I1_7, closing);
            else o.money(tag, amount, closing);
        });
    }
}

// The auxiliary table of an item: its total, then one element per line of its column.
void auxiliary_table(ExportRun& r, XmlOut& out, const model::IncomeItem& item) {
    const model::ExportDetail& a = item.detail;
    const double total = r.d.sum.*item.value;
    out.put("<").put(a.element)
        .lit("tipoItens", std::string("serpro.ppgd.irpf.") + a.item_class)
        .money("totais", total, kStart);
    if (ROUND(total, 2) > 0) ENCHEQUADRO(r, out, item.field, a.layout);
    out.put(a.spaced_close ? " </" : "</").put(a.element).put(">");
}

// The serious-illness pension's table, with the 13th salary and the tax and social security
// of those lines by person.
void pension_table(ExportRun& r, XmlOut& out, const model::IncomeItem& item) {
    const double pension = r.d.sum.*item.value;
    const double pension_total = pension + r.pension_thirteenth;
    out.put("<").put(item.detail.element)
        .lit("tipoItens", std::string("serpro.ppgd.irpf.") + item.detail.item_class)
        .money("totais", pension_total)
        .money("total13Salario", r.pension_thirteenth)
        .money("totalIRRF13SalarioDependentes", r.dependants.pension_irrf13)
        .money("totalIRRF13SalarioTitular", r.titular.pension_irrf13)
        .money("totalIRRFDependentes", r.dependants.pension_withheld)
        .money("totalIRRFTitular", r.titular.pension_withheld)
        .money("totalPrevidenciaOficialDependentes", r.dependants.pension_social)
        .money("totalPrevidenciaOficialTitular", r.titular.pension_social)
        .money("totalRendimento", pension, kStart);
    if (ROUND(pension_total, 2) > 0) ENCHEQUADRO(r, out, item.field, item.detail.layout);
    out.put("</").put(item.detail.element).put(">");
}

// One attribute of a section: a money value, or a literal when `literal` is set.
struct Attribute {
    std::string_view name;
    double value = 0;
    const char* literal = nullptr;
};

// The section's attributes: those of the catalogue's items of `sections` (the value, the
// computed value and their sum where the item has such attributes; `value` gives an item's
// amount, the summary's unless the export counts it itself) with the section's own, written
// in name order as the filing program's files have them; the last one ends the start tag.
void section_attributes(XmlOut& out, const store::Imp01Record& s, std::initializer_list<model::IncomeSection> sections,
                        const std::function<double(const model::IncomeItem&)>& value, std::vector<Attribute> all) {
    for (const model::IncomeItem& item : model::income_items()) {
        if (std::find(sections.begin(), sections.end(), item.section) == sections.end()) continue;
        const double v = value(item);
        const double computed = item.computed_value ? s.*item.computed_value : 0;
        if (item.export_tag) all.push_back({item.export_tag, v});
        if (item.export_computed_tag) all.push_back({item.export_computed_tag, computed});
        if (item.export_sum_tag) all.push_back({item.export_sum_tag, v + computed});
    }
    std::stable_sort(all.begin(), all.end(), [](const Attribute& a, const Attribute& b) { return a.name < b.name; });
    for (std::size_t i = 0; i < all.size(); ++i) {
        const int closing = i + 1 == all.size() ? kStart : kOpen;
        if (all[i].literal) out.lit(all[i].name, all[i].literal, closing);
        else out.money(all[i].name, all[i].value, closing);
    }
}

// The auxiliary tables of the items of a section, in their order.
void auxiliary_tables(ExportRun& r, XmlOut& out, model::IncomeSection section) {
    std::vector<const model::IncomeItem*> items;
    for (const model::IncomeItem& item : model::income_items())
        if (item.section == section && item.detail.element) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const model::IncomeItem* a, const model::IncomeItem* b) {
        return a->detail.order < b->detail.order;
    });
    for (const model::IncomeItem* item : items) {
        if (item->detail.layout == 6) pension_table(r, out, *item);
        else auxiliary_table(r, out, *item);
    }
}

}  // namespace

void legal_entity_totals(ExportRun& r) {
    const tax::LegalEntityIncome totals = tax::legal_entity_income(r.d);
    r.titular = totals.titular;
    r.dependants = totals.dependants;
    r.pension_thirteenth = totals.pension_thirteenth;
    r.NTOTJUR = totals.total;
    r.suspended_income = totals.titular.suspended + totals.dependants.suspended;
    r.suspended_deposits = totals.titular.deposit + totals.dependants.deposit;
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
    out.put("<rendIsentos");
    section_attributes(out, s, {model::IncomeSection::Exempt, model::IncomeSection::CapitalGain},
                       [&s](const model::IncomeItem& item) { return s.*item.value; },
                       {{"total", s.I13_44},
                        {"totalInformado", s.I3_04GCPV},
                        {"totalTransportado", s.I3_04},
                        {"voluntariosCopa", 0, "0,00"}});
    auxiliary_tables(r, out, model::IncomeSection::Exempt);
    out.put("</rendIsentos>");
}

void write_exclusive_income(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    out.put("<rendTributacaoExclusiva");
    section_attributes(out, s, {model::IncomeSection::Exclusive},
                       [&](const model::IncomeItem& item) { return s.*item.value; },
                       {{"total", s.I13_45}});
    auxiliary_tables(r, out, model::IncomeSection::Exclusive);
    out.put("</rendTributacaoExclusiva>");
}

void write_tax_paid(ExportRun& r, XmlOut& out) {
    out.put("<impostoPago");
    write_fields(out, "impostoPago", r.d.sum, true, kEnd);
}

}  // namespace tarvo::exporter
