// The assets, the debts and the estate of the declaration.
#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "export/fields.h"

#include "export/run.h"

namespace tarvo::exporter {
namespace {

constexpr const char* kBlankCpf = "   .   .   -  ";
constexpr const char* kBlankDate = "  /  /    ";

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

// The partition element without its data: the executor's CPF and name as given (the
// overpartition without an executor writes the CPF's blank mask).
void blank_partition(XmlOut& out, const char* element, std::string_view executor_cpf, bool cpf_as_stored,
                     std::string_view executor_name) {
    out.put("<").put(element).lit("conjugeMeeiro", "0");
    if (cpf_as_stored) out.raw("cpfInventariante", executor_cpf);
    else out.lit("cpfInventariante", kBlankCpf);
    out.lit("inventarioConjunto", "0")
        .lit("morteAmbosConjuges", "0")
        .lit("nomeConjugeCompanheiro", "")
        .text("nomeInventariante", executor_name)
        .lit("tipoJudicial", "1", kStart);
    blank_judicial(out);
    blank_deed(out);
    out.put("</").put(element).put(">");
}

const char* flag01(bool on) { return on ? "1" : "0"; }

// One set of the estate's partition fields: the partition's or the overpartition's.
struct Partition {
    const std::string &cpf, &name, &judicial, &court_district, &court, &process, &uf, &notary_cnpj, &notary_city,
        &notary_name;
    Date partition_date, decision_date, deed_date;
    double sheets, book;
};

Partition first_partition(const store::Imp01Record& s) {
    return {s.CpfInvent, s.NomInvent, s.DecJudi,  s.Comarca,   s.VaraCivil, s.nroProces, s.UFProces,
            s.CnpjCarto, s.MuniCarto, s.NomeCarto, s.DataParti, s.Datadecis, s.DataLavra, s.FolhCarto,
            s.Livrcarto};
}

Partition second_partition(const store::Imp01Record& s) {
    return {s.CpfInvent2, s.NomInvent2, s.DecJudi2,  s.Comarca2,   s.VaraCivil2, s.nroProces2, s.UFProces2,
            s.CnpjCarto2, s.MuniCarto2, s.NomeCarto2, s.DataParti2, s.Datadecis2, s.DataLavra2, s.FolhCarto2,
            s.Livrcarto2};
}

// The partition element with its data: judicial (the court's decision) or by public deed.
void filled_partition(XmlOut& out, const char* element, const store::Imp01Record& s, const Partition& p) {
    const bool both_died = yes(s.Morte2);
    const bool judicial = yes(p.judicial);
    out.put("<").put(element)
        .lit("conjugeMeeiro", flag01(yes(s.Meeiro)))
        .raw("cpfInventariante", p.cpf)
        .lit("inventarioConjunto", flag01(both_died && yes(s.InvConj)))
        .lit("morteAmbosConjuges", both_died ? "2" : "0")
        .lit("nomeConjugeCompanheiro", "")
        .text("nomeInventariante", p.name)
        .lit("tipoJudicial", flag01(judicial), kStart);
    if (judicial) {
        out.put("<decisaoJudicial")
            .text("comarca", p.court_district)
            .date("dtDecisaoJud", p.partition_date)
            .date("dtTransito", p.decision_date)
            .text("idVaraCivil", p.court)
            .raw("numProcessoJudicial", p.process)
            .raw("uf", p.uf, kEnd);
        blank_deed(out);
    } else {
        blank_judicial(out);
        out.put("<escrituracaoPublica")
            .lit("cnpjCartorio", cnpj_mask(p.notary_cnpj))
            .date("dataLavratura", p.deed_date)
            .num("folhas", p.sheets, kPlain)
            .num("livro", p.book, kPlain)
            .text("municipio", p.notary_city)
            .text("nome", substr(p.notary_name, 1, 60))
            .raw("uf", p.uf, kEnd);
    }
    out.put("</").put(element).put(">");
}

// A code of the assets' and debts' tables as two digits.
std::string two_digit_code(double code) { return STRZERO(code, 2); }

// An identifier of a company or person punctuated by its digits; anything else as stored.
std::string punctuated_id(const std::string& stored) {
    const std::string id = trim(stored);
    const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    if (digits && id.size() == 14) return cnpj_mask(id);
    if (digits && id.size() == 11) return cpf_mask(id);
    return id;
}

// The registration an asset of this code is identified by.
std::string asset_registration(const store::Imp04Record& a, bool abroad) {
    switch (int(a.I7_5)) {
        case 1: case 2: case 3: case 11: case 12: case 13: case 15: case 18: case 19: return a.REG_IPTU;
        case 14: return trim(a.REG_NIRF) == "00000000" ? std::string() : a.REG_NIRF;
        case 21: return abroad ? a.REG_AVI : a.RENAVAM;
        case 22: return a.REG_AVI;
        case 23: return a.REG_BAR;
        default: return {};
    }
}

// A yes/no/unknown answer as the program's three codes.
const char* three_way(std::string_view flag, char zero_letter, char one_letter) {
    const char c = letter(flag);
    return c == zero_letter ? "0" : c == one_letter ? "1" : "2";
}

// The heirs' shares of an asset: listed in a final estate declaration, empty otherwise.
void inventory_shares(ExportRun& r, XmlOut& out, const store::Imp04Record& a) {
    if (!yes(r.d.sum.DecFinal)) {
        out.put("<participacoesInventario")
            .lit("tipoItens", "serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInventario")
            .lit("totalPercentual", "0,00", kEnd);
        return;
    }
    double total = 0;
    for (const auto& s : r.shares)
        if (s.REFEREN == a.I7_6) total += s.PERCENT;
    out.put("<participacoesInventario")
        .lit("tipoItens", "serpro.ppgd.irpf.bens.ItemPercentualParticipacaoInventario")
        .num("totalPercentual", total, kInt, kStart);
    if (total > 0)
        for (const auto& s : r.shares) {
            if (s.REFEREN != a.I7_6) continue;
            out.put("<item");
            write_fields(out, "participacoesInventario/item", s, true, kEnd);
        }
    out.put("</participacoesInventario>");
}

void asset_item(ExportRun& r, XmlOut& out, const store::Imp04Record& a) {
    const bool abroad = yes(a.I7_7);
    const bool cef = trim(a.NROBANCO) == "104";
    const std::string country = trim(a.I7_8);
    const bool taxpayer_owns = !filled(a.CPFDEP) || trim(a.CPFDEP) == trim(r.d.reg.CPF);
    out.put("<item");
    write_fields(out, "bens/item", a, true, kStart, [&](XmlOut& o, const model::ExportField& f, int closing) {
        const std::string_view tag = f.tag;
        if (tag == "cep") o.lit(tag, cep_mask(a.CEPIMO), closing);
        else if (tag == "cidade") o.text(tag, abroad ? a.MUNICIMO : "", closing);
        else if (tag == "codigo") o.raw(tag, two_digit_code(a.I7_5), closing);
        else if (tag == "conta") o.raw(tag, cef ? substr(a.CONTABAN, 6, 8) : a.CONTABAN, closing);
        else if (tag == "cpfBeneficiario") {
            if (trim(a.CPFDEP) == trim(r.d.reg.CPF)) o.lit(tag, "", closing);
            else o.cpf(tag, a.CPFDEP, closing);
        } else if (tag == "niEmpresa") o.raw(tag, punctuated_id(a.CPF_CNPJ), closing);
        else if (tag == "nomeCartorio") o.text(tag, yes(a.REGISTRO) ? a.CARTORIO : "", closing);
        else if (tag == "nomeMunicipio") o.text(tag, abroad ? "" : a.MUNICIMO, closing);
        else if (tag == "nomePais")
            o.text(tag, abroad ? country + " - " + country_table_name(r, country) : "105 - Brasil", closing);
        else if (tag == "operacao") o.raw(tag, !abroad && cef ? substr(a.CONTABAN, 1, 3) : "", closing);
        else if (tag == "pais") o.raw(tag, abroad ? country : "105", closing);
        else if (tag == "registrado") o.lit(tag, three_way(a.REGISTRO, 'N', 'S'), closing);
        else if (tag == "registroBem") o.text(tag, asset_registration(a, abroad), closing);
        else if (tag == "tipo") o.lit(tag, taxpayer_owns ? "T" : "D", closing);
        else if (tag == "unidade") o.lit(tag, three_way(a.UNIDADE, 'S', 'N'), closing);
        else throw std::logic_error("no value for the attribute " + std::string(tag));
    });
    inventory_shares(r, out, a);
    out.put("</item>");
}

// The item number of the last row that has one (0 when none has).
template <class Row, class Number>
int last_item_number(const std::vector<Row>& rows, Number number) {
    int last = 0;
    for (const Row& row : rows)
        if (int(number(row)) != 0) last = int(number(row));
    return last;
}

// The rows in their sequence order.
template <class Row, class Sequence>
std::vector<const Row*> in_sequence(const std::vector<Row>& rows, Sequence sequence) {
    std::vector<const Row*> out;
    for (const Row& row : rows) out.push_back(&row);
    std::stable_sort(out.begin(), out.end(), [&](const Row* a, const Row* b) { return sequence(*a) < sequence(*b); });
    return out;
}

}  // namespace

void write_assets(ExportRun& r, XmlOut& out) {
    const auto rows = in_sequence(r.assets, [](const store::Imp04Record& a) { return a.I7_0; });
    const int last = last_item_number(rows, [](const store::Imp04Record* a) { return a->I7_1; });
    out.put("<bens")
        .lit("tipoItens", "serpro.ppgd.irpf.bens.Bem")
        .money("totalExercicioAnterior", r.d.sum.I13_39)
        .money("totalExercicioAtual", r.d.sum.I13_40)
        .num("totalItens", last, kPlain)
        .num("ultimoIndiceGerado", last, kPlain, kStart);
    for (const store::Imp04Record* a : rows) {
        if (!filled(a->I7_2)) continue;
        r.op.status("Tranferindo o bem " + STR(a->I7_1, 4) + " de " + STR(last, 4));
        asset_item(r, out, *a);
        out.flush();
    }
    r.op.status("");
    out.put("</bens>");
}

void write_debts(ExportRun& r, XmlOut& out) {
    const auto& sum = r.d.sum;  // the totals of every debt row, as computed (FI8_T)
    const auto rows = in_sequence(r.debts, [](const store::Imp05Record& x) { return x.I8_0; });
    const int last = last_item_number(rows, [](const store::Imp05Record* x) { return x->I8_1; });
    out.put("<dividas")
        .lit("tipoItens", "serpro.ppgd.irpf.dividas.Divida")
        .money("totalExercicioAnterior", sum.I13_41)
        .money("totalExercicioAtual", sum.I13_42)
        .money("totalPgtoAnual", sum.I13_51)
        .num("ultimoIndiceGerado", last, kPlain, kStart);
    for (const store::Imp05Record* x : rows) {
        if (!filled(x->I8_2)) continue;
        out.put("<item");
        write_fields(out, "dividas/item", *x, true, kEnd, [x](XmlOut& o, const model::ExportField& f, int closing) {
            o.raw(f.tag, two_digit_code(x->I8_5), closing);
        });
    }
    out.put("</dividas>");
}

void write_estate(ExportRun& r, XmlOut& out) {
    const auto& s = r.d.sum;
    const char over = letter(s.Indsobre), both = letter(s.IndPeS), finished = letter(s.IndSfim);
    out.put("<espolio")
        .num("anoObito", s.AnoObito, kPlain)
        .lit("indicadorPartilhaSobrepartilha", flag01(both == 'S'))
        .lit("indicadorSobrepartilha", flag01(over == 'S'))
        .lit("indicadorSobrepartilhaEncerrada", flag01(finished == 'S'), kStart);
    enum Form { None, Blank, WithExecutor, Filled };
    Form partition = WithExecutor, overpartition = Blank;
    if (filled(s.CpfInvent) || filled(s.CpfInvent2)) {
        if (yes(s.DecFinal)) {
            if (over == 'N') partition = Filled;
            else if (over == 'S' && both == 'N') overpartition = Filled;
            else if (over == 'S' && both == 'S' && finished == 'S') partition = overpartition = Filled;
            else if (over == 'S' && both == 'S' && finished == 'N') partition = Filled, overpartition = WithExecutor;
            else partition = overpartition = None;
        } else if (over != 'N') {
            overpartition = WithExecutor;
        }
    }
    const Partition first = first_partition(s), second = second_partition(s);
    const struct {
        Form form;
        const char* element;
        const Partition& p;
    } elements[] = {{partition, "partilha", first}, {overpartition, "sobrepartilha", second}};
    for (const auto& [form, element, p] : elements) {
        if (form == Filled) filled_partition(out, element, s, p);
        else if (form == WithExecutor) blank_partition(out, element, p.cpf, true, p.name);
        else if (form == Blank) blank_partition(out, element, "", false, "");
    }
    out.put("</espolio>");
}

}  // namespace tarvo::exporter
