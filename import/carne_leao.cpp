// LE_LEAO: the Carnê-Leão service's monthly file, CPF + "Leao.txt": one line per income
// received from an individual, "month;payer's name;payer's CPF;value;", the last line "99".
#include "import/readers.h"

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/ids.h"
#include "import/assets.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"

namespace tarvo::import {

Outcome LE_LEAO(ImportEnv& env, const std::string& path) {
    Operator& op = env.access.op();
    const std::string name = file_name(path);
    Outcome o;
    o.cpf = cpf_of_name(name, 1);
    if (o.cpf.empty()) return refuse(op, name, o, {0, "", cp("o nome do arquivo não começa por um CPF válido (CPF + Leao.txt)")});
    ForeignText text;
    Fault fault;
    if (!read_foreign_text(path, text, fault)) return refuse(op, name, o, fault);
    if (text.lines.empty()) {
        op.error(cp("Arquivo vazio!"));
        o.why = cp("Arquivo vazio!");
        return o;
    }
    Faults faults;
    std::vector<Row> rows;
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
        const int line = int(i) + 1;
        // Leading characters up to the first 0, 1 or 9 are not part of the line.
        const std::string& whole = text.lines[i];
        const std::size_t start = whole.find_first_of("019");
        if (start == std::string::npos) {
            if (i == 0) {
                op.error(cp("Arquivo com conteúdo fora do padrão"));
                o.why = cp("Arquivo com conteúdo fora do padrão");
                return o;
            }
            if (trim(whole).empty()) break;  // the first empty line ends a file without its "99"
            faults.push_back({line, "", cp("linha fora do padrão (mês;nome;cpf;valor;)")});
            continue;
        }
        const std::string_view l = std::string_view(whole).substr(start);
        const std::vector<std::string_view> fields = split_fields(l, ';');
        const std::string month_text = trim(field_at(fields, 1));
        if (month_text == "99" || month_text.empty()) break;
        if (fields.size() < 4) {
            faults.push_back({line, "", cp("linha curta: esperados mês;nome;cpf;valor;")});
            continue;
        }
        std::string digits, why;
        if (!digits_only(month_text, digits, why) || digits.size() != 2 || std::stoi(digits) < 1 || std::stoi(digits) > 12) {
            faults.push_back({line, cp("mês"), cp("mês \"") + month_text + cp("\" fora de 01 a 12")});
            continue;
        }
        const int month = std::stoi(digits);
        std::string payer;
        if (!check_cpf(field_at(fields, 3), payer, why)) faults.push_back({line, "cpf", why});
        double value = 0;
        if (!money_cents(field_at(fields, 4), value, why)) faults.push_back({line, "valor", why});
        Row r(2);
        r.put("I1_1", Value(std::string("F")), faults, line);
        r.put("I1_41", Value(std::string("T")), faults, line);
        r.put("I1_11", Value(std::string("S")), faults, line);
        r.put("I1_2", Value(CONVCAR(trim(field_at(fields, 2)))), faults, line, "nome");
        r.put("I1_3", Value(CONTAPONTO(payer)), faults, line, "cpf");
        r.put("I1_4", Value(value), faults, line, "valor");
        r.put("I1_4" + STRZERO(month, 2), Value(value), faults, line, "valor");
        r.judge(faults, line);
        rows.push_back(std::move(r));
    }
    if (!faults.empty()) return refuse(op, name, o, faults);
    ClientChange change(env.access);
    std::vector<Row> current;
    if (!change.begin_registered(o.cpf, 2, current, name, o.why)) return o;
    current.insert(current.end(), rows.begin(), rows.end());
    change.replace(2, current);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = int(rows.size());
    op.message("Feitos " + STR(double(rows.size()), 4) + cp(" lançamentos"));
    return o;
}

}  // namespace tarvo::import
