// LE_LEAO: the Carnê-Leão service's monthly file, CPF + "Leao.txt": one line per income
// received from an individual, "month;payer's name;payer's CPF;value;", the last line "99".
#include "import/readers.h"

#include <array>
#include <set>
#include <utility>

#include "core/cp850.h"
#include "core/line_fields.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/ids.h"
#include "core/year.h"
#include "import/assets.h"
#include "import/client_rows.h"
#include "import/foreign_text.h"

namespace tarvo::import {

namespace {

bool titular_income_from(const Row& r, const std::string& payer) {
    return r.text("I1_1") == "F" && r.text("I1_11") != "N" && TIRA_PONTO(r.text("I1_3")) == TIRA_PONTO(payer);
}

std::string month_field(int month) { return "I1_4" + STRZERO(month, 2); }

// The file's incomes among the client's lines. The service's file is the record of what each
// payer paid in each month: an income the client already has (a titular's line of the same
// payer with that month filled, each line taken once for a month) takes the file's value,
// its year's amount the sum of its months; only the others are added. A file read again thus
// changes nothing, and a month corrected in the file is corrected, not doubled. `added`
// receives the change of each month; answers the lines written or changed.
int place_incomes(std::vector<Row>& lines, const std::vector<Row>& from_file, const std::vector<int>& months,
                  std::array<double, 12>& added) {
    const std::size_t before = lines.size();
    std::set<std::pair<std::size_t, int>> taken;
    int changed = 0;
    for (std::size_t k = 0; k < from_file.size(); ++k) {
        const Row& in = from_file[k];
        const int month = months[k];
        const double value = in.get("I1_4").number();
        bool held = false;
        for (std::size_t i = 0; i < before && !held; ++i) {
            Row& line = lines[i];
            if (!titular_income_from(line, in.text("I1_3")) || to_cents(line.get(month_field(month)).number()) == 0 ||
                !taken.emplace(i, month).second)
                continue;
            held = true;
            const double old = line.get(month_field(month)).number();
            if (to_cents(old) == to_cents(value)) break;
            Faults ignored;
            line.put(month_field(month), Value(value), ignored, 0);
            double year = 0;
            for (int m = 1; m <= 12; ++m) year += line.get(month_field(m)).number();
            line.put("I1_4", Value(ROUND(year, 2)), ignored, 0);
            added[std::size_t(month - 1)] += value - old;
            ++changed;
        }
        if (held) continue;
        lines.push_back(in);
        added[std::size_t(month - 1)] += value;
        ++changed;
    }
    return changed;
}

// The titular's grid (table 12, the record without a dependant's CPF) with each month's
// income from individuals changed by `added`, and its total row.
void add_to_grid(std::vector<Row>& grids, const std::array<double, 12>& added, Faults& faults) {
    Row* titular = nullptr;
    for (Row& g : grids)
        if (g.text("CPFdepen").empty()) titular = &g;
    if (!titular) titular = &grids.emplace_back(12);
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        const std::string field = "I2_1" + STRZERO(m, 2);
        const double v = ROUND(titular->get(field).number() + added[std::size_t(m - 1)], 2);
        titular->put(field, Value(v), faults, 0, "valor");
        total += v;
    }
    titular->put("I2_113", Value(ROUND(total, 2)), faults, 0, "valor");
}

}  // namespace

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
    std::vector<int> months;  // the month of each row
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
        // Dated in its month, so that a book kept as dated entries takes it too.
        r.put("DT_LC", Value(Date::from_dmy(1, month, year::NANOANTER)), faults, line, "mês");
        r.judge(faults, line);
        rows.push_back(std::move(r));
        months.push_back(month);
    }
    if (!faults.empty()) return refuse(op, name, o, faults);
    ClientChange change(env.access);
    std::vector<Row> current, declaration, grids;
    if (!change.begin_registered(o.cpf, 2, current, name, o.why)) return o;
    if (!change.rows(1, declaration, o.why) || !change.rows(12, grids, o.why)) {
        op.error("CPF " + o.cpf + ": " + o.why + cp(". Nada foi importado de ") + name);
        return o;
    }
    // The file's incomes placed among the client's lines; what each month changed.
    std::array<double, 12> added{};
    const int placed = place_incomes(current, rows, months, added);
    change.replace(2, current);
    // Typed as monthly totals (modes 2 and 4), the grid is what the computation reads: the
    // titular's income from individuals takes the file's months there too.
    const int mode = declaration.empty() ? 1 : int(declaration.front().get("CAL_AUTO").number());
    if (mode == 2 || mode == 4) {
        add_to_grid(grids, added, faults);
        if (!faults.empty()) return refuse(op, name, o, faults);
        change.replace(12, grids);
    }
    if (change.unchanged()) return already_held(op, name, o);
    if (!change.commit()) {
        o.why = cp("a gravação não foi concluída");
        return o;
    }
    o.imported = true;
    o.records = placed;
    op.message("Feitos " + STR(double(rows.size()), 4) + cp(" lançamentos"));
    return o;
}
}  // namespace tarvo::import
