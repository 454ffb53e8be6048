// Income from individuals and from abroad (the taxpayer's and the dependants', with the
// monthly accounts) and income received cumulatively.
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "export/fields.h"
#include "export/run.h"
#include "tax/carne_leao.h"
#include "tax/individual_months.h"
#include "tax/year_tables.h"

namespace tarvo::exporter {
namespace {

using tax::kAllDependants;

std::string two(int m) { return m < 10 ? "0" + std::to_string(m) : std::to_string(m); }

double month_value(const store::Imp02Record& i, const char* stem, int m) {
    return i.get(std::string(stem) + two(m)).number();
}


bool titular_item(const store::Imp02Record& i) { return letter(i.I1_11) != 'N'; }

// Whether an income item belongs to the person BUSRENDPF collects.
bool belongs(const store::Imp02Record& i, char owner, const std::string& cpf) {
    if (owner == 'S') return titular_item(i);
    if (titular_item(i)) return false;
    return cpf == kAllDependants || trim(i.I1_8) == cpf;
}

// The twelve month elements of rendPFTitular (titular) or of a dependant's rendimentos.
void month_elements(ExportRun& r, XmlOut& out, bool titular) {
    for (int m = 1; m <= 12; ++m) {
        const auto& pf = r.ARECPF[std::size_t(m)];
        const auto& rec = r.REC_MENSAL[std::size_t(m)];
        const double income = pf[1] + pf[2] + pf[3];
        out.put("<").put(month_name(m))
            .money("alugueis", pf[2])
            .money("carneLeao", rec[9])
            .money("darfPago", rec[8]);
        // The month's deduction for dependants counts where the month's income covers it.
        const bool deducted = titular && ROUND(income, 2) > ROUND(rec[5], 2) && to_cents(rec[5]) > 0;
        if (titular) out.money("dependentes", deducted ? rec[5] : 0.0);
        else out.lit("dependentes", "0,00");
        out.money("exterior", rec[3])
            .lit("impostoPagoCompensarExterior", "0,00")
            .money("livroCaixa", rec[4])
            .num("mes", m - 1, kInt);
        // The dependants the month's deduction counted, a whole number.
        if (titular) out.num("numDependentes", deducted ? r.NQT_DEPEND : 0, kPlain);
        out.money("outros", pf[3]);
        if (titular) out.money("pensao", rec[7]);
        else out.lit("pensao", "0,00");
        out.money("pessoaFisica", pf[1]).money("previdencia", rec[6], kEnd);
    }
}

// The ten totals of a dependant's income (the dependants' deduction and alimony are zero).
void dependant_totals(ExportRun& r, XmlOut& out) {
    const auto& pf = r.ARECPF[13];
    const auto& rec = r.REC_MENSAL[13];
    out.money("totalAlugueis", pf[2])
        .money("totalDarfPago", rec[8])
        .lit("totalDependentes", "0,00")
        .money("totalExterior", rec[3])
        .lit("totalImpostoPagoExteriorCompensar", "0,00")
        .money("totalLivroCaixa", rec[4])
        .money("totalOutros", pf[3])
        .lit("totalPensao", "0,00")
        .money("totalPessoaFisica", pf[1])
        .money("totalPrevidencia", rec[6], kStart);
}

// PEGA_CLIENTES: the monthly accounts of the work income from individuals.
void PEGA_CLIENTES(ExportRun& r, XmlOut& out, char owner, const std::string& cpf) {
    const int mode = tax::leao_mode(r.d);
    const std::string person = owner == 'S' ? r.d.reg.CPF : cpf;
    // The payments of the base year's months.
    const std::string when_year = std::to_string(year::NANOANTER);
    out.put("<contasAno>");
    for (int m = 1; m <= 12; ++m) {
        const double total = r.ARECPF[std::size_t(m)][1];
        out.put("<").put(month_name(m))
            .num("nomeMes", m, kInt)
            .lit("tipoItens", "serpro.ppgd.irpf.rendpf.Conta")
            .money("totalRendTrabNaoAssPF", total, kStart);
        const auto item = [&](std::string_view beneficiary, std::string_view payer, bool titular_is_beneficiary,
                              double value) {
            out.put("<item")
                .cpf("cpfBeneficiarioServico", beneficiary)
                .cpf("cpfContribuinte", person)
                .cpf("cpfTitularPagamento", payer)
                .lit("dataMesAno", two(m) + when_year)
                .lit("indBeneficiarioNaoPossuiCPF", "0")
                .lit("indTitularEhBeneficiario", titular_is_beneficiary ? "1" : "0")
                .lit("nomeMes", month_title(m))
                .money("valor", value, kEnd);
        };
        if (ROUND(total, 2) > 0) {
            if (mode == 1 || mode == 3) {
                for (const auto& i : r.income) {
                    if (letter(i.I1_1) != 'F' || !belongs(i, owner, cpf)) continue;
                    double value = 0;
                    if (mode == 1) {
                        const char k = letter(i.I1_41);
                        if (k == 'A' || k == 'O') continue;
                        value = month_value(i, "I1_4", m);
                    } else {
                        if (i.DT_LC.empty() || i.DT_LC.month() != m || letter(i.TIPOCR) == 'D') continue;
                        value = i.I1_4;
                    }
                    if (to_cents(value) == 0) continue;
                    const bool own = !filled(i.I1_40) && filled(i.I1_3);
                    item(filled(i.I1_40) ? i.I1_40 : i.I1_3, i.I1_3, own, value);
                }
            } else {
                item("", "", true, total);
            }
        }
        out.put("</").put(month_name(m)).put(">");
    }
    out.put("</contasAno>");
}

struct CumulativeTotals {
    double over65 = 0;
    double social[2] = {}, withheld[2] = {}, alimony[2] = {}, income[2] = {};  // [0] adjustment, [1] exclusive
    double tax_due = 0;                                                         // exclusive
};

// FAZ_ACUMULADO: one collection of cumulative income (owner 1 the taxpayer, 2 the dependants).
void FAZ_ACUMULADO(ExportRun& r, XmlOut& out, int owner) {
    std::vector<const store::Imp02Record*> marked;
    for (const auto& i : r.income)
        if (letter(i.I1_1) == 'A' && titular_item(i) == (owner == 1)) marked.push_back(&i);
    CumulativeTotals t;
    for (const auto* i : marked) {
        const int k = letter(i->TIPOCR) == 'S' ? 0 : 1;
        t.over65 += i->I1_17;
        t.social[k] += i->I1_6;
        t.withheld[k] += i->I1_5;
        t.alimony[k] += i->I1_12;
        t.income[k] += i->I1_25;
        if (k == 1) t.tax_due += i->I1_20;
    }
    if (ROUND(t.tax_due, 2) > 0)
        r.op.message(cp("Confira no Rendimento Recebido Acumulado\no valor do imposto devido no RRA"));
    const char* element = owner == 1 ? "colecaoRendAcmTitular" : "colecaoRendAcmDependente";
    out.put("<").put(element)
        .lit("tipoItens", "serpro.ppgd.irpf.rendacm.RendAcmTitular")
        .money("totaisContribuicaoPrevOficial", t.social[0] + t.social[1])
        .money("totaisContribuicaoPrevOficialAjuste", t.social[0])
        .money("totaisContribuicaoPrevOficialExclusiva", t.social[1])
        .money("totaisImpostoDevidoRRA", t.tax_due)
        .money("totaisImpostoRetidoFonte", t.withheld[0] + t.withheld[1])
        .money("totaisImpostoRetidoFonteAjuste", t.withheld[0])
        .money("totaisImpostoRetidoFonteExclusiva", t.withheld[1])
        .money("totaisPensaoAlimenticia", t.alimony[0] + t.alimony[1])
        .money("totaisPensaoAlimenticiaAjuste", t.alimony[0])
        .money("totaisPensaoAlimenticiaExclusiva", t.alimony[1])
        .money("totaisRendRecebidos", t.income[0] + t.income[1])
        .money("totaisRendRecebidosAjuste", t.income[0])
        .money("totaisRendRecebidosExclusiva", t.income[1], kStart);
    if (ROUND(t.income[0] + t.income[1] + t.over65, 2) > 0) {
        for (const auto* i : marked) {
            out.put("<item");
            // The option written as "A" (annual adjustment) or "E" (exclusive); the income
            // received with its exempt part.
            write_fields(out, "rendAcm/item", *i, owner == 1, kStart,
                         [i](XmlOut& o, const model::ExportField& f, int closing) {
                             if (std::string_view(f.tag) == "opcaoTributacao")
                                 o.lit(f.tag, letter(i->TIPOCR) == 'S' ? "A" : "E", closing);
                             else
                                 o.money(f.tag, i->I1_4 + i->I1_17, closing);
                         });
            out.put("<pensaoAlimenticiaQuadroAuxiliar")
                .lit("tipoItens", "serpro.ppgd.irpf.rendpf.ItemQuadroPensaoAlimenticia")
                .money("totais", i->I1_12, kStart);
            if (i->I1_12 > 0) {
                std::string recipient;
                if (filled(i->I1_22))
                    for (const auto& p : r.people)
                        if (trim(p.CPFDEPEN) == trim(i->I1_22)) {
                            recipient = p.NOMEDEPEN;
                            break;
                        }
                out.put("<item").text("alimentando", recipient).money("valor", i->I1_12, kEnd);
            }
            out.put("</pensaoAlimenticiaQuadroAuxiliar></item>");
        }
    }
    out.put("</").put(element).put(">");
}

}  // namespace

bool BUSRENDPF(ExportRun& r, char owner, const std::string& cpf) {
    const tax::IndividualMonths months = tax::individual_months(r.d, owner, cpf, r.NQT_DEPEND);
    r.ARECPF = months.by_kind;
    r.REC_MENSAL = months.book;
    return months.any;
}

void write_individual_income_titular(ExportRun& r, XmlOut& out) {
    BUSRENDPF(r, 'S', "");
    const auto& pf = r.ARECPF[13];
    const auto& rec = r.REC_MENSAL[13];
    out.put("<rendPFTitular")
        .raw("NITPISPASEP", r.d.reg.NIT_TIT)
        .money("totalAlugueis", pf[2])
        .money("totalDarfPago", rec[8])
        .money("totalDependentes", rec[5])
        .money("totalExterior", rec[3])
        .lit("totalImpostoPagoExteriorCompensar", "0,00")
        .money("totalLivroCaixa", rec[4])
        .lit("totalNumDependentes", "")
        .money("totalOutros", pf[3])
        .money("totalPensao", rec[7])
        .money("totalPessoaFisica", pf[1])
        .money("totalPrevidencia", rec[6], kStart);
    month_elements(r, out, true);
    if (ROUND(pf[1], 2) > 0) PEGA_CLIENTES(r, out, 'S', "");
    out.put("</rendPFTitular>");
}

void write_individual_income_dependants(ExportRun& r, XmlOut& out) {
    out.put("<rendPFDependente").lit("tipoItens", "serpro.ppgd.irpf.rendpf.ItemRendPFDependente");
    if (r.MATDEP.empty() || !BUSRENDPF(r, 'N', kAllDependants)) {
        for (const char* name : {"totalAlugueis", "totalDarfPago", "totalDependentes", "totalExterior",
                                 "totalImpostoPagoExteriorCompensar", "totalLivroCaixa", "totalOutros", "totalPensao",
                                 "totalPessoaFisica"})
            out.lit(name, "0,00");
        out.lit("totalPrevidencia", "0,00", kEnd);
        return;
    }
    dependant_totals(r, out);
    for (const store::Imp03Record* p : r.MATDEP) {
        // A person without a CPF has no income of its own (a blank CPF is the taxpayer's book).
        const std::string cpf = trim(p->CPFDEPEN);
        if (cpf.empty() || !BUSRENDPF(r, 'N', cpf)) continue;
        out.put("<item").cpf("cpf", cpf).lit("fooValoresPreenchidos", "0,00", kStart);
        out.put("<rendimentos").raw("NITPISPASEP", p->NITDEPEN);
        dependant_totals(r, out);
        month_elements(r, out, false);
        if (ROUND(r.ARECPF[13][1], 2) > 0) PEGA_CLIENTES(r, out, 'N', cpf);
        out.put("</rendimentos></item>");
    }
    out.put("</rendPFDependente>");
}

void write_cumulative_income(ExportRun& r, XmlOut& out) {
    out.put("<rendAcm").lit("totalRendRecebAcumuladamente", "0,00", kStart);
    FAZ_ACUMULADO(r, out, 1);
    FAZ_ACUMULADO(r, out, 2);
    out.put("</rendAcm>");
}

}  // namespace tarvo::exporter
