// CONFERE: the run of the check, MARCAERRO, the progress line, the summary and the
// writing of the list of findings (table 11) with the personal notes kept.
#include "check/confere.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "model/list_scan.h"

namespace tarvo::check {

void Findings::MARCAERRO(int code, std::string_view extra, bool counted, int page, int record, int screen, int column) {
    const Message* m = catalogue_.find(code);
    Finding f;
    f.CODERR = code;
    f.OBSERV = pad_right((m ? m->DESCRI : std::string()) + std::string(extra), 75);
    f.OBSERV = trim_right(f.OBSERV);
    f.GRAU = counted && m ? m->GRAU : 0;
    f.PAGINA = page;
    f.REGIS = record > 999 || record < 0 ? 0 : record;
    f.OPCIR = screen;
    f.COLUN = column;
    if (f.GRAU == 1) ++counts_.errors;
    if (f.GRAU == 2) ++counts_.dangers;
    if (f.GRAU == 3) ++counts_.warnings;
    list_.push_back(std::move(f));
}

std::string progress_heading() { return cp("Conferindo !!                       Erro     Perigo     Atenção"); }

std::string progress_result(const Counts& c) {
    return "Conferido.  Resultado =======>  " + std::string(2, ' ') + STRZERO(c.errors, 2) + std::string(7, ' ') +
           STRZERO(c.dangers, 2) + std::string(9, ' ') + STRZERO(c.warnings, 2);
}

std::string summary_message(const Counts& c) {
    const int kinds = (c.errors > 0) + (c.dangers > 0) + (c.warnings > 0);
    if (kinds == 0) return cp("Declaração OK e pronta para transferir");
    if (kinds >= 2)
        return cp("Atenção! O programa localizou erros que devem \nser conferidos. Veja a relação na tela 11(F11)");
    if (c.errors > 0)
        return cp("Atenção! Essa declaração tem erro que não irá passar no programa da\n"
                  "Receita. Corrija-o antes de enviar. Veja a relação na tela 11(F11) ");
    if (c.dangers > 0)
        return cp("Atenção! Declaração com problemas embora passe no programa da\n"
                  "Receita. Confira a relação na tela 11 (F11) antes de enviar.");
    return cp("Atenção! Há algum item que pode ser erro de digitação. Ela passar\u00a0\n"
              "no programa da Receita, mas convém ver a relação na tela 11 (F11)");
}

namespace {

void put_finding(store::Table& t, const std::string& cpf, const Finding& f) {
    t.put("CPF", Value(cpf));
    t.put("OBSERV", Value(f.OBSERV));
    t.put("CODERR", Value(double(f.CODERR)));
    t.put("PAGINA", Value(double(f.PAGINA)));
    t.put("REGIS", Value(double(f.REGIS)));
    t.put("OPCIR", Value(double(f.OPCIR)));
    t.put("COLUN", Value(double(f.COLUN)));
}

// The declaration's working copy (opened exclusively): the old findings removed for
// good, the personal notes kept, the new findings appended.
bool write_working_copy(Declaration& d, const std::vector<Finding>& findings) {
    if (!d.list_open(11) && !d.access.open_working_copy(11)) return false;
    store::Table& t = d.list(11);
    {
        model::ListPosition keep(t);  // unfiltered, in file order; put back after
        bool removed = false;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (int(t.get("CODERR").number()) != 0) {
                t.delete_record();
                removed = true;
            }
        }
        t.commit();
        if (removed && t.exclusive()) t.pack();
        for (const Finding& f : findings) {
            if (!t.append_blank()) return false;
            put_finding(t, d.CPF(), f);
            t.commit();
        }
    }
    return true;
}

// The data folder's table 11, shared: the client's old findings deleted and the new ones
// appended while the file is locked.
bool write_shared(Declaration& d, const std::vector<Finding>& findings) {
    store::Access& access = d.access;
    const bool was_open = access.is_open({11, store::Role::Table});
    if (!was_open && (!access.ABERTURA(11) || !access.is_open({11, store::Role::Table}))) return false;
    store::Table& t = access.area(11);
    bool ok = access.FIL_LOCK(t);
    if (ok) {
        const std::string cpf = d.CPF();
        t.set_filter(nullptr);
        t.set_order(t.index_count() > 0 ? 1 : 0);
        if (t.order() == 1) {
            t.seek(Value(cpf));
        } else {
            t.go_top();
        }
        for (; !t.eof(); t.skip()) {
            if (trim(t.get("CPF").text()) != cpf) {
                if (t.order() == 1) break;
                continue;
            }
            if (int(t.get("CODERR").number()) != 0) t.delete_record();
        }
        for (const Finding& f : findings) {
            if (!t.append_blank()) {
                ok = false;
                break;
            }
            put_finding(t, cpf, f);
        }
        t.unlock();
    }
    if (!was_open) access.close(11);
    return ok;
}

}  // namespace

CheckResult CONFERE(Declaration& d, int mode) {
    CheckResult result;
    Operator& op = d.access.op();
    Catalogue catalogue;
    std::string why;
    if (!load_catalogue(d.access, catalogue, why)) {
        op.error(why);
        return result;
    }
    op.status(progress_heading());
    const Findings f = collect_findings(d, catalogue, &op);
    result.counts = f.counts();
    result.findings = f.list();
    op.status(progress_result(result.counts));

    bool written = true;
    if (mode == 1) written = write_shared(d, result.findings);
    written = write_working_copy(d, result.findings) && written;
    if (!written) {
        op.error(cp("Não foi possível gravar a relação de pendências da declaração."));
        return result;
    }
    result.ran = true;
    if (mode == 2) op.message(summary_message(result.counts));
    if (mode == 1 && result.findings.empty()) op.message(cp("Declaração OK e pronta para transferir"));
    return result;
}

}  // namespace tarvo::check
