// LE_ECAC: the clients' access codes and passwords to the authority's online service.
#include "import/readers.h"

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"

namespace tarvo::import {
namespace {

// One line of the file, its values judged. The code and the password are never put in a
// fault's text.
struct AccessLine {
    int line = 0;
    std::string cpf, code, password;
    Date valid;
};

bool read_line(const std::string& l, int line, AccessLine& out, Faults& faults) {
    out.line = line;
    const std::size_t before = faults.size();
    std::string why;
    if (!check_cpf(fixed_field(l, 1, 11), out.cpf, why)) faults.push_back({line, "CPF", why});
    const char sep = l.size() >= 12 ? l[11] : '\0';
    if (sep != ',' && sep != ';' && sep != ' ' && sep != '\t') {
        faults.push_back({line, "", cp("separador ausente na posição 12 (vírgula, ponto e vírgula, espaço ou TAB)")});
        return false;
    }
    out.code = trim(fixed_field(l, 13, 12));
    if (out.code.size() != 12 || out.code.find_first_not_of("0123456789") != std::string::npos)
        faults.push_back({line, cp("código de acesso"), cp("deve ter 12 dígitos")});
    if (l.size() < 25 || l[24] != sep) faults.push_back({line, "", cp("separador ausente na posição 25")});
    const std::string_view rest = fixed_rest(l, 26);
    const std::size_t end = rest.find(sep);
    out.password = trim(rest.substr(0, end));
    if (out.password.empty()) faults.push_back({line, "senha", cp("senha ausente")});
    else if (out.password.size() > 15) faults.push_back({line, "senha", cp("senha com mais de 15 caracteres")});
    const std::string date = end == std::string_view::npos ? std::string() : fixed_field(rest, end + 2, 10);
    if (trim(date).empty()) faults.push_back({line, "validade", cp("data de validade ausente")});
    else if (!file_date(date, true, out.valid, why)) faults.push_back({line, "validade", why});
    return faults.size() == before;
}

std::string cpf_shown(const std::string& cpf) { return transform(Value(cpf), "@R 999.999.999-99"); }

// The client's register (in `access`'s data folder) gets the access values; false with why.
bool store_codes(store::Access& access, const AccessLine& a, bool& found, std::string& why, bool& existing) {
    ClientChange change(access);
    found = false;
    if (!change.begin(a.cpf, why)) {
        found = change.registered();
        return false;
    }
    found = change.registered();
    if (!found) return false;
    Row reg = change.register_row();
    Faults faults;
    reg.put("CODACESSO", Value(a.code), faults, a.line);
    reg.put("SENACESSO", Value(a.password), faults, a.line);
    reg.put("VALIDSENA", Value(a.valid), faults, a.line);
    change.write_register(reg);
    existing = change.unchanged();
    if (!existing && !change.commit()) {
        why = cp("a gravação não foi concluída");
        return false;
    }
    return true;
}

}  // namespace

std::vector<Outcome> LE_ECAC(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    std::vector<Outcome> out;
    ForeignText text;
    Fault fault;
    if (store::find_file(path).empty()) {
        op.error(cp("Não encontrado o arquivo ") + path + cp("\nVeja em instruções o Layout."));
        out.push_back({"", false, 0, cp("arquivo não encontrado")});
        return out;
    }
    if (!read_foreign_text(store::find_file(path), text, fault)) {
        report_faults(op, name, {fault});
        out.push_back({"", false, 0, fault_text(name, fault)});
        return out;
    }
    if (text.lines.empty() || trim(text.lines.front()).empty()) {
        op.error("O arquivo " + path + cp(" não contém dados!"));
        out.push_back({"", false, 0, cp("arquivo sem dados")});
        return out;
    }
    int done = 0;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const std::string& l = text.lines[i];
        if (trim(l).empty() || fixed_field(l, 1, 11) == "99999999999") break;
        AccessLine a;
        Faults faults;
        Outcome o;
        if (!read_line(l, int(i) + 1, a, faults)) {
            report_faults(op, name, faults);
            o.cpf = a.cpf;
            o.why = fault_text(name, faults.front());
            out.push_back(o);
            continue;
        }
        o.cpf = a.cpf;
        bool found = false;
        std::string why;
        if (store_codes(env.access, a, found, why, o.existing)) {
            o.imported = true;
        } else if (!found && why.empty()) {
            // Not in this folder: the other folders of the list.
            for (const std::string& folder : env.other_folders) {
                if (folder == env.access.settings.data_folder) continue;
                store::Access other(op);
                other.settings = env.access.settings;
                other.settings.data_folder = folder;
                o.imported = store_codes(other, a, found, why, o.existing);
                other.close_all();
                if (found || !why.empty()) break;
            }
        }
        if (!o.imported && !found && why.empty()) {
            why = cp("não localizado em nenhuma pasta");
            op.message(cp("O contribuinte CPF ") + cpf_shown(a.cpf) + cp("\nnão foi localizado em nenhum das pastas. ") +
                       cp("\nO código e a senha dele não foram gravados."));
        } else if (!o.imported) {
            op.error("CPF " + a.cpf + ": " + why);
        }
        if (o.imported) {
            ++done;
            o.records = o.existing ? 0 : 1;
        } else {
            o.why = why;
        }
        out.push_back(o);
    }
    op.message(STR(double(done), 5) + cp(" senha(s)/códigos transferidos!"));
    return out;
}

}  // namespace tarvo::import
