// The declaration document: the lists read from the working copies, the totals formed
// before the sections, and the sections in the filing program's order (GERAR).
#include <sys/stat.h>

#include "core/cp850.h"
#include "core/text.h"
#include "export/files.h"
#include "export/run.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/record_io.h"
#include "store/table.h"
#include "model/list_scan.h"

namespace tarvo::exporter {
namespace {

}  // namespace

ExportRun::ExportRun(Declaration& decl, const ExportSettings& s, ExportSession& sess)
    : d(decl), op(decl.access.op()), settings(s), session(sess), now(clock().now()) {
    income = read_list<store::Imp02Record>(d, 2);
    people = read_list<store::Imp03Record>(d, 3);
    payments = read_list<store::Imp06Record>(d, 6);
    grid = read_list<store::Imp12Record>(d, 12);
    assets = read_list<store::Imp04Record>(d, 4);
    debts = read_list<store::Imp05Record>(d, 5);
    shares = read_list<store::Imp20Record>(d, 20);
    gains = read_list<store::Imp07Record>(d, 7);
    for (const auto& p : people) {
        if (int(p.CODIDEPEN) == 100) continue;
        MATDEP.push_back(&p);
        if (p.CODIDEPEN < 97) ++NQT_DEPEND;
    }
    CCOMPLETA = letter(d.reg.USAPADRAO) == 'S' ? "N" : "S";
    CEXTER = letter(d.reg.EBRASIL) == 'N' ? "1" : "0";
    CCPF = cpf_mask(d.reg.CPF);
}

// The country's name in the table of countries ("" when not found). The table is read once
// per export, at its first use.
std::string country_table_name(ExportRun& r, const std::string& code) {
    if (!r.countries) {
        r.countries.emplace();
        const store::TableDef* def = store::find_table(60);
        const std::string path = def ? store::find_file(r.d.access.path_of(*def) + ".DBF") : std::string();
        store::Table t;
        if (!path.empty() && t.open(path, store::OpenMode::Shared) == store::OpenStatus::Ok)
            for (t.go_top(); !t.eof(); t.skip())
                r.countries->emplace(trim(t.get("CODPAIS").text()), trim(t.get("NOMPAIS").text()));
    }
    const auto it = r.countries->find(trim(code));
    return it == r.countries->end() ? std::string() : it->second;
}

std::string work_file(const ExportSettings& s) { return s.LOCTRAB + "Decla" + s.NUSU + ".xml"; }

std::string declaration_folder(const ExportSettings& s, const std::string& cpf) { return s.LOCIRPF + cpf; }

std::string declaration_file(const ExportSettings& s, const std::string& cpf, const std::string& extension) {
    return declaration_folder(s, cpf) + "/" + cpf + "-0000000000" + extension;
}

bool GERAR(Declaration& d, const ExportSettings& s, ExportSession& session) {
    Operator& op = d.access.op();
    const std::string path = work_file(s);
    NewFile file;
    if (!ABRE_DISCO(op, file, path)) return false;
    op.status("Pasta " + s.LOCIRPF);
    ExportRun r(d, s, session);
    legal_entity_totals(r);
    XmlOut out([&file](std::string_view text) { return file.write(text); });
    try {
        out.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<classe")
            .lit("xmlns", s.xml_namespace)
            .lit("classeJava", "serpro.ppgd.irpf.DeclaracaoIRPF")
            .lit("dataHoraSalvamento", date_time_text(r.now.date, r.now.seconds), kStart);
        using Section = void (*)(ExportRun&, XmlOut&);
        static constexpr Section kSections[] = {
            write_taxpayer,           write_dependants,         write_alimony_recipients,
            write_legal_entity_income, write_suspended_income,  write_individual_income_titular,
            write_individual_income_dependants, write_cumulative_income, write_exempt_income,
            write_exclusive_income,   write_tax_paid,           write_heirs,
            write_payments,           write_donations,          write_assets,
            write_debts,              write_estate,             write_summary,
            write_fund_donations,     write_comparison,         write_electoral_donations,
            write_departure,          write_variable_income,    write_rural_activity,
            write_capital_gains,
        };
        for (Section section : kSections) {
            section(r, out);
            out.flush();
        }
        out.put("<copiaIdentificador");
        IDENTIF(r, out);
        out.put("</classe>");
        out.flush();
    } catch (const ExportRefused& e) {
        // Named with the client: in a run over many clients the operator knows whose it is.
        op.error(std::string(e.what()) + "\n" + trim(d.reg.NOMECONTR) + " - CPF " + cpf_mask(d.reg.CPF));
        return false;
    }
    if (!file.commit()) return system_error(op, file.error(), path);
    return true;
}

}  // namespace tarvo::exporter
