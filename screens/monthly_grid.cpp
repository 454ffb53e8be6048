#include "screens/monthly_grid.h"

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/memory_grid.h"
#include "model/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/month_values.h"
#include "tax/payment_limits.h"
#include "tax/year_tables.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

constexpr const char* kMoney = "@Ez 9999,999.99";

std::string month_field(const std::string& stem, int month) { return stem + (month < 10 ? "0" : "") + std::to_string(month); }


// The final-estate month warning, when the limit is below December.
void warn_limit(Operator& op, int limit) {
    if (limit < 1 || limit > 11) return;
    op.message(cp("Em declaração Final de Espólio o limite de recebimentos\n") + cp("ou pagamentos é o mês ") +
               std::to_string(limit) + " - " + trim(TRAZ_MES(limit)) + "\n" +
               cp("Valores lançados após esse mês não serão aceitos\n") +
               cp("na Receita e o resultado dos cálculos pode ficar\n") + cp("diferente do apresentado no Zorva"));
}

MonthlyGridSetup setup_for(ListEditor& ed, const std::array<double, 12>& stored, double amount, bool employer) {
    MonthlyGridSetup s;
    s.limit = tax::MESLIM(ed.d);
    for (int m = 0; m < 12; ++m) s.months[std::size_t(m)] = m < s.limit ? stored[std::size_t(m)] : 0.0;
    s.amount = amount;
    s.employer = employer;
    s.op = &ed.op();
    s.clipboard = &ed.env.CLIPTEX;
    s.closes = [&ed](int key) { return ed.leaves(key); };
    s.services = &ed.env.services;
    return s;
}

// After the months could not be written (the lock or the column's check has told why): back to
// the grid with the months as typed, to try again, or leaving them.
bool back_to_grid(ListEditor& ed) {
    return ed.op().ask_yes_no(cp("Os valores mensais não foram gravados.\nVolta a eles para gravá-los depois?"), 'S') ==
           'S';
}

// A screen hot key that closed the grid leaves the list too.
ListKey after_grid(ListEditor& ed, int key) {
    if (!ed.leaves(key)) return ListKey::Continue;
    ed.exit.ULTTECLA = key;
    ed.exit.TECLAMUDA = true;
    return ListKey::Leave;
}

}  // namespace

MonthlyGridResult CALC_MENS(Ui& ui, const MonthlyGridSetup& setup) {
    const bool employer = setup.employer;
    MemoryGrid grid("CALC_MENS",
                    {{cp(" Mês "), "@s10", 10},
                     {employer ? "  E-Social  " : "  REAL  ", kMoney, 15},
                     {employer ? " Patronal" : "  DOLAR  ", kMoney, 15}},
                    13);
    grid.frozen = 1;
    grid.start_column = 1;
    grid.top = 4;
    grid.bottom = 20;
    grid.left = 4;
    grid.right = 75;
    grid.title = "Valores Mensais - Alt B busca valor - Alt L Libera a Coluna Dolar";
    grid.clipboard = setup.clipboard;
    grid.closes = setup.closes;
    grid.services = setup.services;
    const int limit = std::clamp(setup.limit, 1, 12);
    bool changed = false, free_dollar = false;
    for (int m = 1; m <= 12; ++m) {
        const double reais = setup.months[std::size_t(m - 1)];
        grid.at(m - 1, 0) = Value(TRAZ_MES(m));
        grid.at(m - 1, 1) = Value(reais);
        grid.at(m - 1, 2) = Value(employer ? tax::employer_part(reais) : tax::dollars_of(reais, m));
    }
    grid.at(12, 0) = Value(std::string("Total"));
    auto totals = [limit](MemoryGrid& g) {
        double reais = 0, second = 0;
        for (int r = 0; r < limit; ++r) {
            reais += g.at(r, 1).number();
            second += g.at(r, 2).number();
        }
        g.at(12, 1) = Value(ROUND(reais, 2));
        g.at(12, 2) = Value(ROUND(second, 2));
    };
    totals(grid);
    grid.editable = [&free_dollar](const MemoryGrid&, int row, int col) {
        return row < 12 && (col == 1 || (col == 2 && free_dollar));
    };
    grid.recompute = [&](MemoryGrid& g, int row, int col, const Value&) {
        const int month = row + 1;
        if (col == 1) {
            const double reais = g.at(row, 1).number();
            g.at(row, 2) = Value(employer ? tax::employer_part(reais) : tax::dollars_of(reais, month));
        } else if (col == 2) {
            if (employer) {
                const std::string text = "Digite o valor na coluna E-Social";
                if (setup.op) setup.op->error(text);
                else AVISOSN(ui, text, 8);
                return false;
            }
            g.at(row, 1) = Value(tax::reais_of(g.at(row, 2).number(), month));
        }
        totals(g);
        changed = true;
        return true;
    };
    grid.keys[keys::kAltB] = [&](GridView& v) {
        if (v.row() < 12 && (v.col() == 1 || v.col() == 2)) {
            const double value = v.col() == 1 ? setup.amount : tax::dollars_of(setup.amount, v.row() + 1);
            v.set_cell(Value(value));
        }
        return GridKey::Continue;
    };
    grid.keys[keys::alt_letter('L')] = [&free_dollar](GridView&) {
        free_dollar = !free_dollar;
        return GridKey::Continue;
    };
    const GridExit exit = MBROWSE(ui, grid);
    MonthlyGridResult r;
    for (int m = 0; m < 12; ++m) {
        r.reais[std::size_t(m)] = grid.at(m, 1).number();
        r.second[std::size_t(m)] = grid.at(m, 2).number();
    }
    r.total = grid.at(12, 1).number();
    r.second_total = grid.at(12, 2).number();
    r.changed = changed;
    r.last_key = exit.last_key;
    return r;
}

std::function<ListKey(ListEditor&)> income_months(char column) {
    return [column](ListEditor& ed) {
        warn_limit(ed.op(), tax::MESLIM(ed.d));
        bool appended = false;
        if (ed.LAPPEND()) {
            if (!ed.ADIC_REG()) return ListKey::Continue;
            appended = true;
        }
        store::Table* t = ed.record();
        if (!t) return ListKey::Continue;
        const std::string stem = std::string("I1_") + column;
        std::array<double, 12> months{};
        for (int m = 1; m <= 12; ++m) months[std::size_t(m - 1)] = t->get(month_field(stem, m)).number();
        const double amount = t->get(stem).number();
        for (;;) {
            const MonthlyGridResult r = CALC_MENS(ed.env.ui, setup_for(ed, months, amount, false));
            if (appended && !r.changed && to_cents(r.total) == 0) {
                ed.delete_row();  // nothing typed: the new row stays unstored
                return after_grid(ed, r.last_key);
            }
            // The row is taken first, so that a row held elsewhere gets none of the months.
            t = ed.record();
            bool written = t && ed.d.access.REC_LOCK(*t);
            for (int m = 1; written && m <= 12; ++m)
                written = ed.F_TROCA(month_field(stem, m), Value(r.reais[std::size_t(m - 1)]));
            if (written && to_cents(r.total) > 0) written = ed.F_TROCA(stem, Value(r.total));
            if (written || !back_to_grid(ed)) {
                tax::FI1_T(ed.d, 1);
                return after_grid(ed, r.last_key);
            }
            months = r.reais;
        }
    };
}

std::function<ListKey(ListEditor&)> payment_months() {
    return [](ListEditor& ed) {
        store::Table* t = ed.record();
        if (!t) return ListKey::Continue;  // the payments' new row has no months yet
        warn_limit(ed.op(), tax::MESLIM(ed.d));
        t = ed.record();
        std::array<double, 12> stored{};
        for (int m = 1; m <= 12; ++m) stored[std::size_t(m - 1)] = t->get(month_field("I6_4", m)).number();
        const double paid = t->get("I6_4").number();
        const bool employer = int(t->get("I6_3").number()) == 50;
        const MonthlyGridResult r = CALC_MENS(ed.env.ui, setup_for(ed, stored, paid, employer));
        // A grid that was only looked at keeps the amount typed in the list (its months may be empty).
        if (r.changed || to_cents(r.total) > 0) {
            t = ed.record();
            std::array<double, 12> months = r.reais;
            tax::FI7_13(ed.d, 1, months);
            t->commit();
            tax::FDOAPAG(ed.d, t->get("I6_4").number());
            t->commit();
            if (to_cents(t->get("I6_4").number()) != to_cents(paid)) ed.d.tax.JA_CALC = false;
            tax::CALC(ed.d, 4, 1);
            tax::CALC(ed.d, 7, 0);
        }
        return after_grid(ed, r.last_key);
    };
}

std::function<ListKey(ListEditor&)> amount_months() {
    return [](ListEditor& ed) {
        const ListColumn& c = ed.column();
        if (c.field.empty()) return ListKey::Continue;
        const double amount = ed.value(c.field).number();
        std::array<double, 12> months{};
        for (;;) {
            const MonthlyGridResult r = CALC_MENS(ed.env.ui, setup_for(ed, months, amount, false));
            Value v(r.total);
            if (to_cents(r.total) <= 0 || ed.commit(v) || !back_to_grid(ed)) return after_grid(ed, r.last_key);
            months = r.reais;
        }
    };
}

}  // namespace tarvo
