#include "tax/individual_months.h"

#include <algorithm>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "store/record_io.h"
#include "store/records.h"
#include "tax/carne_leao.h"
#include "tax/year_tables.h"

namespace tarvo::tax {
namespace {

std::string two(int m) { return m < 10 ? "0" + std::to_string(m) : std::to_string(m); }

double month_value(const store::Imp02Record& i, const char* stem, int m) {
    return i.get(std::string(stem) + two(m)).number();
}
double month_value(const store::Imp12Record& g, int column, int m) {
    return g.get("I2_" + std::to_string(column) + two(m)).number();
}

// The column of income from individuals by its kind letter: T work, A rent, else other.
int kind_column(char kind) { return kind == 'T' ? 1 : kind == 'A' ? 2 : 3; }
char default_kind(const Declaration& d) {
    const char t = model::flag(d.sum.TIPO_PF);
    return t == ' ' ? 'O' : t;
}

bool titular_item(const store::Imp02Record& i) { return model::flag(i.I1_11) != 'N'; }

// Whether a line or a book row belongs to the person collected.
bool belongs(const store::Imp02Record& i, char owner, const std::string& cpf) {
    if (owner == 'S') return titular_item(i);
    if (titular_item(i)) return false;
    return cpf == kAllDependants || trim(i.I1_8) == cpf;
}
bool belongs(const store::Imp12Record& g, char owner, const std::string& cpf) {
    const std::string who = trim(g.CPFdepen);
    if (owner == 'S') return who.empty();
    return cpf == kAllDependants ? !who.empty() : who == cpf;
}

template <class R>
std::vector<R> rows_of(Declaration& d, int n) {
    std::vector<R> out;
    model::for_each_record(d, n, [&](store::Table& t) {
        R r;
        store::read_record(t, r);
        out.push_back(std::move(r));
    });
    return out;
}

class Accounts {
public:
    Accounts(const Declaration& d, int dependants)
        : kind_(default_kind(d)), per_month_(ROUND(dependants * NVALDEPEN[0], 2)) {}

    // SOMAPF: one income line into the month tables.
    void line(const store::Imp02Record& i, int mode) {
        const char kind = model::flag(i.I1_1);
        bool pf = false;
        int column = 0;
        switch (kind) {
            case 'P': column = 6; break;
            case 'E': column = 3; break;
            case 'L': column = 4; break;
            case 'F': {
                pf = true;
                char k = model::flag(i.I1_41);
                if (k == ' ') k = !is_blank(i.I1_3) ? 'T' : kind_;
                column = kind_column(k);
                break;
            }
            default: return;
        }
        const auto add = [&](int m, double v) { pf ? add_pf(m, column, v) : add_book(m, column, v); };
        if (mode == 3 && kind != 'P' && kind != 'E') {
            if (!i.DT_LC.empty()) add(i.DT_LC.month(), i.I1_4);
            return;
        }
        for (int m = 1; m <= 12; ++m) add(m, month_value(i, "I1_4", m));
    }

    // SOMAPF2: one row of the monthly book into the month tables.
    void book_row(const store::Imp12Record& g) {
        const int pf_column = kind_column(kind_);
        for (int m = 1; m <= 12; ++m) {
            add_pf(m, pf_column, month_value(g, 1, m));
            add_book(m, 3, month_value(g, 2, m));
            add_book(m, 4, month_value(g, 3, m));
            const double deductions = month_value(g, 4, m);
            if (to_cents(deductions) == to_cents(per_month_)) {
                add_book(m, 5, deductions);
            } else if (deductions > per_month_) {
                add_book(m, 5, per_month_);
                add_book(m, 6, deductions - per_month_);
            } else {
                add_book(m, 6, deductions);
            }
        }
    }

    void add_pf(int month, int column, double v) {
        out.by_kind[std::size_t(month)][std::size_t(column)] += v;
        out.by_kind[13][std::size_t(column)] += v;
    }
    void add_book(int month, int column, double v) {
        out.book[std::size_t(month)][std::size_t(column)] += v;
        out.book[13][std::size_t(column)] += v;
    }

    IndividualMonths out;
    const char kind_;
    const double per_month_;
};

}  // namespace

IndividualMonths individual_months(Declaration& d, char owner, const std::string& cpf, int dependants) {
    Accounts a(d, dependants);
    IndividualMonths& out = a.out;
    const std::vector<store::Imp12Record> grid = rows_of<store::Imp12Record>(d, 12);
    const int mode = leao_mode(d);
    if (mode == 1 || mode == 3) {
        for (const store::Imp02Record& i : rows_of<store::Imp02Record>(d, 2))
            if (belongs(i, owner, cpf)) a.line(i, mode);
    } else {
        for (const store::Imp12Record& g : grid)
            if (belongs(g, owner, cpf)) a.book_row(g);
    }
    const bool single = cpf != kAllDependants;
    bool deduction = false;
    for (const store::Imp12Record& g : grid) {
        if (!belongs(g, owner, cpf)) continue;
        for (int m = 1; m <= 12; ++m) {
            const double due = month_value(g, 6, m), paid_in = month_value(g, 5, m);
            out.book[std::size_t(m)][9] += due;
            const double paid = d.sum.SO_REC ? paid_in : std::max(paid_in, due);
            a.add_book(m, 8, paid);
            if (single) out.book[std::size_t(m)][5] = a.per_month_;
        }
        deduction = deduction || single;
    }
    if (deduction) {
        // The year's deduction is the months' (a book row of deductions already counted).
        double year = 0;
        for (int m = 1; m <= 12; ++m) year += out.book[std::size_t(m)][5];
        out.book[13][5] = year;
    }
    for (auto& row : out.by_kind)
        for (double& v : row) v = ROUND(v, 2);
    for (auto& row : out.book)
        for (double& v : row) v = ROUND(v, 2);
    for (std::size_t c = 2; c <= 9; ++c)
        if (out.book[13][c] > 0) out.any = true;
    for (std::size_t c = 1; c <= 3; ++c)
        if (out.by_kind[13][c] > 0) out.any = true;
    // The taxpayer's months carry the alimony paid (codes 30 to 34) as it was typed.
    if (owner == 'S')
        for (const store::Imp06Record& p : rows_of<store::Imp06Record>(d, 6)) {
            const int code = int(p.I6_3);
            if (code < 30 || code > 34) continue;
            for (int m = 1; m <= 12; ++m) a.add_book(m, 7, p.get("I6_4" + two(m)).number());
        }
    return out;
}

}  // namespace tarvo::tax
