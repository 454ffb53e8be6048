// The identification record and the sections of the taxpayer, the dependants, the
// alimony recipients and the heirs.
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/year.h"
#include "export/fields.h"
#include "export/register.h"
#include "export/run.h"
#include "store/catalogue.h"
#include "store/municipalities.h"
#include "store/table.h"

namespace tarvo::exporter {
namespace {

std::string municipality_code(ExportRun& r) {
    return store::municipality_code(r.d.access, r.d.reg.MUNICIPIO, r.d.reg.UF);
}

// The area code of a Brazilian address: a value from 10 to 99 as two digits; another
// non-zero value is cleared in the client's register, with a warning, and written empty;
// zero leaves the field as stored.
std::string checked_area_code(ExportRun& r) {
    const double value = VAL(trim(r.d.reg.DDDTEL));
    if (value == 0) return trim(r.d.reg.DDDTEL);
    if (value >= 10 && value < 100) return STRZERO(value, 2);
    // The export goes on with the field empty either way; a register that cannot be written
    // keeps its value and the warning says to check it.
    (void)update_client_register(r, [](store::Table& t) { t.put("DDDTEL", Value(std::string())); });
    r.d.reg.DDDTEL.clear();
    r.op.error(cp("Confira o número do DDD"));
    return {};
}

}  // namespace

char letter(std::string_view flag) { return model::flag(flag); }

bool filled(std::string_view text) { return !is_blank(text); }

const char* month_name(int month) {
    static constexpr const char* kNames[] = {"janeiro", "fevereiro", "marco",    "abril",   "maio",     "junho",
                                             "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
    return kNames[month - 1];
}

std::string month_title(int month) {
    std::string name = month_name(month);
    name[0] = char(name[0] - 'a' + 'A');
    return name;
}

void IDENTIF(ExportRun& r, XmlOut& out) {
    const auto& reg = r.d.reg;
    const auto& sum = r.d.sum;
    const char* result = "IAR";
    if (to_cents(sum.I13_36) == 0 && to_cents(sum.I13_38) == 0) result = "SSI";
    else if (to_cents(sum.I13_38) == 0) result = "IAP";
    const char* kind = yes(sum.DecFinal) ? "E" : yes(sum.DecSaida) ? "S" : "A";
    out.lit("cpf", r.CCPF)
        .lit("dataUltimoAcesso", date_time_text(r.now.date, r.now.seconds))
        .lit("declaracaoRetificadora", yes(reg.RETIFICA) ? "1" : "0")
        .lit("enderecoDiferente", yes(reg.NOVOEND) ? "1" : "0")
        .lit("exercicio", std::to_string(year::NANOATUAL))
        .lit("inNovaDeclaracao", "0")
        .lit("inUtilizouAPP", "0")
        .lit("inUtilizouAssistidaFontePagadora", "0")
        .lit("inUtilizouAssistidaPlanoSaude", "0")
        .lit("inUtilizouOnLine", "0")
        .lit("inUtilizouPGD", "1")
        .lit("inUtilizouRascunho", "0")
        .lit("inUtilizouSalvarRecuperarOnLine", "0")
        .text("nome", reg.NOMECONTR)
        .raw("numReciboDecRetif", reg.NRORECIBO)
        .lit("numReciboTransmitido", "0000000000")
        .raw("numeroReciboDecAnterior", reg.RECIBOANT)
        .lit("prepreenchida", "0")
        .lit("resultadoDeclaracao", result)
        .lit("tipoDeclaracao", yes(reg.USAPADRAO) ? "1" : "0")
        .lit("tipoDeclaracaoAES", kind)
        .lit("tpIniciada", "1")
        .lit("transmitida", "0")
        .lit("versaoBeta", "N", kEnd);
}

void write_taxpayer(ExportRun& r, XmlOut& out) {
    auto& reg = r.d.reg;
    const bool abroad = yes(reg.EXTERIOR);
    const bool contact = r.d.sum.NOVREG;
    const std::string district = substr(reg.BAIRRO, 1, 19);
    std::string ddd, municipality;
    if (!abroad) {
        ddd = checked_area_code(r);
        municipality = municipality_code(r);
        reg.CODMUNI = municipality;
    }
    out.put("<contribuinte");
    out.text("bairro", abroad ? "" : district)
        .text("bairroExt", abroad ? district : "")
        .raw("celular", contact ? reg.TELCELU : "")
        .lit("cep", abroad ? "" : cep_mask(reg.CEP))
        .raw("cepExt", abroad ? reg.CEP : "")
        .text("cidade", reg.MUNICIPIO)
        .raw("codigoExterior", abroad ? reg.CODEMB : "")
        .text("complemento", abroad ? "" : reg.COMPLEM)
        .text("complementoExt", abroad ? reg.COMPLEM : "")
        .lit("conjuge", filled(reg.CPFCONJU) ? "1" : "0")
        .cpf("cpfConjuge", reg.CPFCONJU);
    if (abroad) out.cpf("cpfProcurador", reg.PROCBRASIL);
    else out.lit("cpfProcurador", "");
    out.date("dataNascimento", reg.NASCIMENTO).raw("ddd", ddd);
    if (!abroad) out.raw("dddCelular", contact ? ddd : "");
    out.raw("ddi", abroad ? reg.DDDTEL : "")
        .raw("deficiente", filled(reg.E_INVALIDO) ? reg.E_INVALIDO : "N")
        .raw("email", contact ? reg.EMAIL : "")
        .lit("exterior", r.CEXTER)
        .text("logradouro", abroad ? "" : reg.ENDERECO)
        .text("logradouroExt", abroad ? reg.ENDERECO : "")
        .raw("municipio", municipality)
        .text("naturezaOcupacao", reg.CODAT)
        .raw("nomePais", abroad ? reg.CODPAIS : "")
        .text("numero", abroad ? "" : reg.NUMERO)
        .text("numeroExt", abroad ? reg.NUMERO : "")
        .text("ocupacaoPrincipal", reg.CDPRO)
        .raw("pais", abroad ? reg.CODPAIS : "105")
        .text("registroProfissional", reg.REGPROF)
        .raw("telefone", abroad ? "" : reg.TELEFO)
        .raw("telefoneExt", abroad ? reg.TELEFO : "")
        .text("tipoLogradouro", abroad ? "" : UPPER(reg.TIPOEND))
        .raw("tituloEleitor", reg.TITULO)
        .raw("uf", abroad ? "" : reg.UF, kEnd);
}

void write_dependants(ExportRun& r, XmlOut& out) {
    out.put("<dependentes").lit("tipoItens", "serpro.ppgd.irpf.dependentes.Dependente", kStart);
    for (const auto& p : r.people) {
        if (!filled(p.NOMEDEPEN) || p.CODIDEPEN >= 97) continue;
        out.put("<item");
        write_fields(out, "dependentes/item", p, true, kEnd, [&p](XmlOut& o, const model::ExportField& f, int closing) {
            o.lit(f.tag, yes(p.SAIUJUNT) ? "1" : "", closing);
        });
    }
    out.put("</dependentes>");
}

void write_alimony_recipients(ExportRun& r, XmlOut& out) {
    out.put("<alimentandos")
        .lit("confirmacao", "S")
        .lit("tipoItens", "serpro.ppgd.irpf.alimentandos.Alimentando", kStart);
    for (const auto& p : r.people) {
        const int code = int(p.CODIDEPEN);
        if (!filled(p.NOMEDEPEN) || code < 97 || code > 99) continue;
        out.put("<item");
        write_fields(out, "alimentandos/item", p, true, kEnd, [code](XmlOut& o, const model::ExportField& f, int closing) {
            o.lit(f.tag, code == 98 ? "1" : "0", closing);
        });
    }
    out.put("</alimentandos>");
}

void write_heirs(ExportRun& r, XmlOut& out) {
    out.put("<herdeiros").lit("tipoItens", "serpro.ppgd.irpf.herdeiros.Herdeiro", kStart);
    for (const auto& p : r.people) {
        if (!filled(p.NOMEDEPEN) || p.CODIDEPEN < 100) continue;
        out.put("<item");
        write_fields(out, "herdeiros/item", p, true, kEnd);
    }
    out.put(" </herdeiros>");
}

}  // namespace tarvo::exporter
