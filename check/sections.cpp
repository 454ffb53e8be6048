// The six sections of the consistency check. Each reads the declaration's records and
// working copies and records its findings through MARCAERRO; nothing here writes to the
// declaration.
#include <algorithm>
#include <array>
#include <set>

#include "check/confere.h"
#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "model/declaration.h"
#include "model/income_items.h"
#include "screens/declaration_lists.h"
#include "screens/gain_links.h"
#include "tax/income_tax.h"
#include "model/list_scan.h"
#include "tax/payment_limits.h"
#include "tax/year_tables.h"

namespace tarvo::check {

using model::Column;
using model::flag;

namespace {

// Screens (declaration-menu options) and forms the findings point to.
// Debts point to form 23, the debts-only view that menu option 53 opens.
constexpr int kFormIncome = 1, kFormIndividuals = 2, kFormExempt = 3, kFormPeople = 4, kFormAssets = 5,
              kFormIdentification = 6, kFormComputation = 7, kFormGains = 8, kFormBalance = 10, kFormRural = 12,
              kFormDebts = 23;

// The dependants' taxable-income limit of a parent dependant, and of the emergency aid.
constexpr double kLimiteAnual = 22847.76;
// December's dollar rate and the amount abroad that must be reported to the central bank.
constexpr double kDolarDezembro = 5.4848;
constexpr double kLimiteExteriorUS = 99999.0;
// The payer identifier of the emergency aid.
constexpr const char* kAuxilioEmergencial = "05.526.783/0003-27";

bool positive(double v) { return to_cents(v) > 0; }
bool zero(double v) { return to_cents(v) == 0; }
bool blank(std::string_view s) { return is_blank(s); }

std::string digits(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string number_text(double n) { return trim(STR(n, 10, 0)); }
std::string money_text(double v) { return trim(transform(Value(v), "@E 999,999,999.99")); }

bool occupation_in(const std::string& cdpro, std::initializer_list<int> codes) {
    const std::string c = trim(cdpro);
    if (c.empty()) return false;
    const int n = int(VAL(c));
    return std::find(codes.begin(), codes.end(), n) != codes.end();
}

// Month fields of a list: name + "01" ... "12".
template <std::size_t N = 12>
std::array<Column, N> month_columns(const store::Table& t, const std::string& prefix, const std::string& suffix = {}) {
    std::array<Column, N> cols;
    for (std::size_t m = 0; m < N; ++m) cols[m] = Column(t, prefix + STRZERO(double(m + 1), 2) + suffix);
    return cols;
}

int count_rows(Declaration& d, int n) {
    int rows = 0;
    model::for_each_record(d, n, [&](store::Table&) { ++rows; });
    return rows;
}

// ---------------------------------------------------------------- section 1

void section_computation(Declaration& d, Findings& f) {
    const auto& s = d.sum;
    const auto& r = d.reg;
    // Direct donations still possible in the declaration (notes, not counted).
    if (flag(r.USAPADRAO) == 'N' && !(today() > year::DDIAENTRA())) {
        const double eca = tax::LIMDOA(d, 1), idoso = tax::LIMDOA(d, 2);
        if (positive(eca))
            f.MARCAERRO(99, "Pode-se fazer doacao direta para o ECA ate R$ " + trim(STR(eca, 12, 2)), false, kFormPeople, 0,
                        44, 5);
        if (positive(idoso))
            f.MARCAERRO(99, "Pode-se fazer doacao direta para o Idoso ate R$ " + trim(STR(idoso, 12, 2)), false, kFormPeople,
                        0, 46, 5);
    }
    auto any_negative = [&](const char* prefix, int last) {
        for (int n = 1; n <= last; ++n)
            if (to_cents(s.get(prefix + STRZERO(n, 2)).number()) < 0) return true;
        return false;
    };
    if (any_negative("I4_", 10)) f.MARCAERRO(1, "", false, kFormExempt, 0, 32, 0);
    if (any_negative("I3_", 24)) f.MARCAERRO(2, "", false, kFormExempt, 0, 31, 0);

    // Monthly income from individuals and cash-book expenses of every person.
    std::array<double, 12> income{}, book{};
    if (d.list_open(12)) {
        const auto inc = month_columns(d.list(12), "I2_1"), exp = month_columns(d.list(12), "I2_3");
        model::for_each_record(d, 12, [&](store::Table& t) {
            for (int m = 0; m < 12; ++m) {
                income[m] += inc[m].num(t);
                book[m] += exp[m].num(t);
            }
        });
    }
    const bool final_estate = flag(s.DecFinal) == 'S';
    if (final_estate) {
        const int last = tax::table_of(d, false).months;
        bool after = false;
        for (int m = last; m < 12; ++m) after = after || positive(income[m]) || positive(book[m]);
        if (after) f.MARCAERRO(91, "", true, kFormIndividuals, 0, 21, 0);
    }
    auto spike = [](const std::array<double, 12>& months, double total) {
        int used = 0;
        for (double v : months) used += positive(v) ? 1 : 0;
        if (used <= 3) return false;
        const double average = safe_div(total, used);
        for (double v : months)
            if (to_cents(v) > to_cents(3 * average)) return true;
        return false;
    };
    if (spike(income, s.I13_03 + s.I13_04)) f.MARCAERRO(10, "", true, kFormIndividuals, 0, 21, 0);
    if (spike(book, s.I13_18)) f.MARCAERRO(11, "", true, kFormIndividuals, 0, 21, 0);
    if (to_cents(s.I13_18) > to_cents(s.totTrabT + s.I13_01 + s.totTrabD + s.I13_02))
        f.MARCAERRO(73, "", true, kFormIndividuals, 0, 21, 0);

    // The estate's administrator and partition.
    const bool over = flag(s.Indsobre) == 'S';
    if ((!over && !blank(s.CpfInvent) && blank(s.NomInvent)) ||
        (over && (!blank(s.CpfInvent) || !blank(s.CpfInvent2)) && (blank(s.NomInvent) || blank(s.NomInvent2))))
        f.MARCAERRO(28, "", true, kFormAssets, 0, 57, 0);
    if (final_estate && flag(s.Meeiro) == 'S' && blank(r.CPFCONJU))
        f.MARCAERRO(83, " o CPF do meeeiro na tela F6", true, kFormAssets, 0, 57, 0);
    if (final_estate) {
        auto incomplete = [](char judicial, Date parti, Date decis, const std::string& proc, const std::string& vara,
                             const std::string& comarca, const std::string& uf, Date lavra, const std::string& notary,
                             const std::string& cnpj, const std::string& city, double book_no, double page_no) {
            if (judicial == 'S')
                return parti.empty() || decis.empty() || blank(proc) || blank(vara) || blank(comarca) || blank(uf);
            return lavra.empty() || blank(notary) || blank(cnpj) || blank(city) || zero(book_no) || zero(page_no) ||
                   blank(uf);
        };
        if (incomplete(flag(s.DecJudi), s.DataParti, s.Datadecis, s.nroProces, s.VaraCivil, s.Comarca, s.UFProces,
                       s.DataLavra, s.NomeCarto, s.CnpjCarto, s.MuniCarto, s.Livrcarto, s.FolhCarto))
            f.MARCAERRO(32, "", true, kFormAssets, 0, 57, 0);
        if (over && flag(s.IndPeS) == 'S' && flag(s.IndSfim) == 'S' &&
            incomplete(flag(s.DecJudi2), s.DataParti2, s.Datadecis2, s.nroProces2, s.VaraCivil2, s.Comarca2,
                       s.UFProces2, s.DataLavra2, s.NomeCarto2, s.CnpjCarto2, s.MuniCarto2, s.Livrcarto2, s.FolhCarto2))
            f.MARCAERRO(32, "", true, kFormAssets, 0, 57, 0);
    }
}

// ---------------------------------------------------------------- section 2

// The income items of the catalogue with a check text of `which`, in the order of their
// income-line columns (the order of the findings).
std::vector<const model::IncomeItem*> checked_items(const char* model::IncomeItem::*which) {
    std::vector<const model::IncomeItem*> out;
    for (const model::IncomeItem& item : model::income_items())
        if (item.field && item.*which) out.push_back(&item);
    const auto number = [](const model::IncomeItem* i) { return int(VAL(std::string(i->field).substr(3))); };
    std::stable_sort(out.begin(), out.end(), [&](const auto* a, const auto* b) { return number(a) < number(b); });
    return out;
}

struct IncomeTotals {
    double contrib_titular = 0, contrib_dependants = 0;  // kind "P" rows
};

IncomeTotals section_income(Declaration& d, Findings& f) {
    IncomeTotals totals;
    if (!d.list_open(2)) return totals;
    store::Table& t0 = d.list(2);
    const Column kind(t0, "I1_1"), person(t0, "I1_11"), name_col(t0, "I1_2"), id(t0, "I1_3"), cpf_dep(t0, "I1_8"),
        option(t0, "TIPOCR"), months(t0, "I1_21"), non_salaried(t0, "I1_41"), beneficiary(t0, "I1_40"),
        income(t0, "I1_4"), withheld(t0, "I1_5"), illness(t0, "I1_18"), profit(t0, "I1_15"), other_exempt(t0, "I1_9"),
        other_taxed(t0, "I1_34"), description(t0, "I1_35");
    // The values the name and identifier findings go through, and the values typed as 0.01
    // (placeholders still to be filled).
    static const std::vector<const model::IncomeItem*> valued = checked_items(&model::IncomeItem::check_without_name);
    static const std::vector<const model::IncomeItem*> placeheld = checked_items(&model::IncomeItem::check_placeholder);
    std::vector<Column> values, placeholders;
    for (const model::IncomeItem* item : valued) values.emplace_back(t0, item->field);
    for (const model::IncomeItem* item : placeheld) placeholders.emplace_back(t0, item->field);
    std::vector<Column> numeric;
    for (std::size_t i = 0; i < t0.field_count(); ++i)
        if (t0.field(i).type == store::FieldType::Numeric) numeric.emplace_back(t0, t0.field(i).name);

    const std::string titular = digits(d.reg.CPF);
    const bool listed_occupation = occupation_in(d.reg.CDPRO, {225, 226, 229, 241, 254, 255});
    double aid_titular = 0, aid_dependants = 0;
    int line_titular = 0, line_dependants = 0;

    model::for_each_record(d, 2, [&](store::Table& t) {
        const char k = kind.letter(t);
        const bool dependant = person.letter(t) == 'N';
        const int rec = int(t.recno());
        if (k == 'P') {
            (dependant ? totals.contrib_dependants : totals.contrib_titular) += income.num(t);
            return;
        }
        if (k == 'F') {
            const int n = dependant ? ++line_dependants : ++line_titular;
            const int screen = dependant ? 22 : 21;
            const std::string line = STR(n, 3);
            const std::string payer = digits(id.text(t)), benef = digits(beneficiary.text(t));
            if (non_salaried.letter(t) == 'T' && positive(income.num(t)) && payer.empty() && listed_occupation)
                f.MARCAERRO(83, " CPF do pagador no rendimento nao Assalariado - Linha " + line, true, kFormIndividuals,
                            rec, screen, 0);
            if (!payer.empty() && payer == titular)
                f.MARCAERRO(99, "O pagador nao pode ser do proprio contribuinte - Linha " + line, true, kFormIndividuals,
                            rec, screen, 0);
            if (!benef.empty() && benef == titular)
                f.MARCAERRO(99, "O Beneficiario nao pode ser o proprio contribuinte - Linha " + line, true,
                            kFormIndividuals, rec, screen, 0);
            if (!benef.empty() && benef == payer)
                f.MARCAERRO(99, "O Beneficiario nao pode ser o proprio pagador - Linha " + line, true, kFormIndividuals,
                            rec, screen, 0);
            return;
        }
        if (k != 'J' && k != 'D' && k != 'A') return;

        const bool accumulated = k == 'A';
        const bool for_dependant = k == 'D' || (accumulated && dependant);
        const std::string q = k == 'J' ? " (Tit.)" : k == 'D' ? " (Dep.)" : " Acumulado";
        const int screen = k == 'J' ? 11 : k == 'D' ? 13 : (dependant ? 14 : 12);
        // The finding points at the field's column of the list the line is edited in.
        auto mark = [&](int code, const std::string& extra, std::string_view field) {
            f.MARCAERRO(code, extra, true, kFormIncome, rec, screen,
                        income_list_column(field, accumulated, for_dependant));
        };
        const std::string payer_name = trim(substr(name_col.text(t), 1, 40));
        if (trim(id.text(t)) == kAuxilioEmergencial) {
            if (k == 'J') aid_titular += income.num(t);
            if (k == 'D') aid_dependants += income.num(t);
        }

        if (positive(other_exempt.num(t)) && blank(description.text(t)))
            mark(82, q + " Outros isento da - " + payer_name, "I1_35");
        if (positive(other_taxed.num(t)) && blank(description.text(t)))
            mark(82, q + " Outros Tributado - " + payer_name, "I1_35");
        for (std::size_t i = 0; i < placeholders.size(); ++i)
            if (to_cents(placeholders[i].num(t)) == 1) {
                const model::IncomeItem& p = *placeheld[i];
                mark(83, q + p.check_placeholder + (p.placeholder_with_name ? payer_name : std::string()), p.field);
            }
        if (positive(income.num(t)) && positive(illness.num(t)))
            mark(99, "Nao pode colocar na mesma linha rend. tributavel e aposen. Molestia", "I1_18");
        if (payer_name.empty()) {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (positive(values[i].num(t))) mark(81, valued[i]->check_without_name + q, "I1_2");
        } else {
            bool all_zero = true;
            for (const Column& c : numeric) all_zero = all_zero && zero(c.num(t));
            if (all_zero) mark(26, q + " - " + payer_name, "I1_2");
        }
        if (blank(id.text(t))) {
            for (std::size_t i = 0; i < values.size(); ++i)
                if (valued[i]->check_without_id && positive(values[i].num(t)))
                    mark(84, q + valued[i]->check_without_id, "I1_3");
        }
        if (!positive(illness.num(t)) && to_cents(withheld.num(t)) > to_cents(income.num(t))) mark(14, q, "I1_5");
        if (for_dependant && blank(cpf_dep.text(t))) mark(45, "", "I1_8");
        if (positive(profit.num(t)) && trim(id.text(t)).size() < 18) mark(74, "", "I1_3");
        if (accumulated && option.letter(t) == ' ') mark(83, " com S ou N o campo AA/EF no acumulado", "TIPOCR");
        if (accumulated && option.letter(t) == 'N' && zero(months.num(t))) mark(75, "", "I1_21");
    });

    const auto& s = d.sum;
    if (positive(aid_titular) && to_cents(s.I13_01 + s.I13_03 + s.I13_05 + s.I13_07 - aid_titular) > to_cents(kLimiteAnual))
        f.MARCAERRO(99, "O auxilio emergencial do titular de R$ " + money_text(aid_titular) + " deve ser devolvido", true,
                    kFormIndividuals, 0, 21, 0);
    if (positive(aid_dependants) && to_cents(s.I13_02 + s.I13_04 + s.I13_06 - aid_dependants) > to_cents(kLimiteAnual))
        f.MARCAERRO(99, "O auxilio emergencial do(s) dependente(s) de R$ " + money_text(aid_dependants) +
                            " deve ser devolvido",
                    true, kFormIndividuals, 0, 21, 0);
    return totals;
}

// ---------------------------------------------------------------- section 3

void section_dependants(Declaration& d, Findings& f, const IncomeTotals& income) {
    if (!d.list_open(3)) return;
    store::Table& t0 = d.list(3);
    const Column name(t0, "NOMEDEPEN"), code_col(t0, "CODIDEPEN"), born(t0, "DATADEPEN"), cpf(t0, "CPFDEPEN"),
        nit(t0, "NITDEPEN"), left(t0, "SAIUJUNT");
    const auto& s = d.sum;
    const bool departure = flag(s.DecSaida) == 'S';
    const std::string spouse = digits(d.reg.CPFCONJU);
    const Date titular_born = d.reg.NASCIMENTO;
    const bool contributions = positive(income.contrib_dependants + s.CARNEDEPEN);
    const bool parents_over = to_cents(s.I13_02 + s.I13_04) > to_cents(kLimiteAnual);
    model::for_each_record(d, 3, [&](store::Table& t) {
        const int code = int(code_col.num(t));
        const int rec = int(t.recno());
        const bool dependant = code < 98;
        auto mark = [&](int c, const std::string& extra, int column) {
            f.MARCAERRO(c, extra, true, kFormPeople, rec, dependant ? 41 : 42, column);
        };
        const Date birth = born.date(t);
        const int age = birth.empty() ? -1 : year::NANOANTER - birth.year();
        if (departure && dependant && left.letter(t) == ' ')
            mark(99, "Falta marcar se " + trim(substr(name.text(t), 1, 24)) + " saiu com o titular", 7);
        if (code == 11 && !spouse.empty() && digits(cpf.text(t)) != spouse) mark(92, "", 5);
        if (dependant && blank(name.text(t))) mark(15, "", 2);
        if (code == 0) mark(16, "", 3);
        if (code < 100 && birth.empty()) mark(17, "", 4);
        if (age >= 0) {
            if (age <= 21 && (code == 22 || code == 25)) mark(55, "", 3);
            if (age >= 22 && age <= 25 && (code == 21 || code == 24)) mark(57, "", 3);
            if ((age > 21 && code == 41) || (age > 25 && (code == 22 || code == 25))) mark(56, "", 3);
            if (code == 31 && !titular_born.empty() && titular_born.year() - birth.year() < 10) mark(85, "", 4);
        }
        if (dependant && blank(cpf.text(t))) mark(46, " qualquer idade", 5);
        if (dependant && contributions && blank(nit.text(t)))
            mark(83, " o NIT/PIS/PASEP do dependente " + cpf.text(t), 6);
        if (code == 31 && parents_over)
            mark(99, "O valor maximo permitido para pais e avos como dependente e de R$" +
                         transform(Value(kLimiteAnual), "@EZ 99,999.99"),
                 3);
    });
}

// ---------------------------------------------------------------- section 4

struct AssetTotals {
    int ordinary = 0;      // items with asset codes 1..28
    double abroad = 0;     // 2020 value of the items abroad
};

bool in(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool needs_cnpj(int code) {
    return code == 31 || code == 32 || code == 39 || code == 45 || in(code, 51, 54) || code == 59 || in(code, 69, 79) ||
           in(code, 95, 97);
}

bool bank_account(int code) { return code == 41 || code == 61; }

AssetTotals assets_check(Declaration& d, Findings& f) {
    AssetTotals totals;
    if (!d.list_open(4)) return totals;
    store::Table& t0 = d.list(4);
    const Column item(t0, "I7_1"), desc(t0, "I7_2"), before(t0, "I7_3"), now(t0, "I7_4"), code_col(t0, "I7_5"),
        abroad_flag(t0, "I7_7"), country(t0, "I7_8"), dep_cpf(t0, "CPFDEP");
    bool spouse_dependant = false, dependants = false;
    model::for_each_record(d, 3, [&](store::Table& t) {
        const int c = int(t.get("CODIDEPEN").number());
        if (c < 98) dependants = true;
        if (c == 11) spouse_dependant = true;
    });
    const bool final_estate = flag(d.sum.DecFinal) == 'S';
    // The list in its line order, as the operator sees it.
    std::vector<std::uint32_t> rows;
    std::vector<double> lines;
    const Column line(t0, "I7_0");
    model::for_each_record(d, 4, [&](store::Table& t) {
        rows.push_back(t.recno());
        lines.push_back(line.num(t));
    });
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lines[a] < lines[b]; });

    model::ListPosition keep(t0);
    for (std::size_t i : order) {
        store::Table& t = t0;
        t.go_to(rows[i]);
        const int n_item = int(item.num(t));
        if (n_item == 0 && zero(now.num(t)) && zero(before.num(t)) && zero(code_col.num(t))) continue;  // continuation line
        const int rec = int(t.recno());
        const int code = int(code_col.num(t));
        const std::string n = number_text(n_item);
        auto mark = [&](int c, const std::string& extra, int column) {
            f.MARCAERRO(c, extra, true, kFormAssets, rec, 51, column);
        };
        if (in(code, 1, 28)) ++totals.ordinary;
        const std::string ctry = trim(country.text(t));
        const bool flagged = abroad_flag.letter(t) == 'S';
        const bool abroad = flagged || (!ctry.empty() && ctry != "105");
        if (abroad) totals.abroad += now.num(t);
        if (!flagged && abroad) mark(83, " a marca Ext.(S) do bem no exterior no Item " + n, 7);
        if (code == 0) mark(83, " codigo do bem no Item " + n, 5);
        if (final_estate && zero(now.num(t)) && positive(before.num(t))) mark(93, " no Item " + n, 4);
        if (to_cents(now.num(t)) == 1 && to_cents(before.num(t)) > 1)
            mark(99, "Verifique o valor de R$ 0,01 na Declaracao de Bens - Item " + n, 4);

        std::string ok = asset_mark(t);
        if ((needs_cnpj(code) || bank_account(code)) && code != 51 && code != 52 && dependants &&
            blank(dep_cpf.text(t))) {
            const std::string word = PROC_DEP(desc.text(t), spouse_dependant);
            if (!word.empty()) {
                const bool feminine = word == "FILHA" || word == "ESPOSA";
                mark(99, "Falta colocar o cpf d" + std::string(feminine ? "a " : "o ") + word + " no Item " + n, 2);
                ok = bank_account(code) ? "P" : "N";
            }
        }
        if (ok != "S") mark(83, " informacoes na declaracao de Bens no Item " + n, 6);
    }
    return totals;
}

void debts_check(Declaration& d, Findings& f) {
    if (!d.list_open(5)) return;
    store::Table& t0 = d.list(5);
    const Column item(t0, "I8_1"), code(t0, "I8_5"), before(t0, "I8_3"), now(t0, "I8_4"), paid(t0, "I8_7");
    model::for_each_record(d, 5, [&](store::Table& t) {
        const int n_item = int(item.num(t));
        if (n_item == 0 && zero(before.num(t)) && zero(now.num(t)) && zero(code.num(t))) return;
        const std::string n = number_text(n_item);
        const int rec = int(t.recno());
        if (zero(code.num(t))) f.MARCAERRO(83, " codigo da divida no Item " + n, true, kFormDebts, rec, 53, 6);
        if (zero(paid.num(t)) && positive(before.num(t)) && to_cents(now.num(t)) < to_cents(before.num(t)))
            f.MARCAERRO(83, " a divida total paga no ano - Item " + n, true, kFormDebts, rec, 53, 5);
    });
}

void payments_check(Declaration& d, Findings& f) {
    const auto& s = d.sum;
    const auto& r = d.reg;
    const int people = count_rows(d, 3);
    double medical = 0, plan = 0;
    if (d.list_open(6)) {
        store::Table& t0 = d.list(6);
        const Column name(t0, "I6_1"), id(t0, "I6_2"), code_col(t0, "I6_3"), paid(t0, "I6_4"), refunded(t0, "I6_5"),
            person(t0, "I6_6");
        model::for_each_record(d, 6, [&](store::Table& t) {
            const int code = int(code_col.num(t));
            const int rec = int(t.recno());
            const int who = int(person.num(t));
            const std::string cod = " cod. " + number_text(code);
            const std::string ident = trim(id.text(t));
            auto mark = [&](int c, const std::string& extra, bool counted, int column) {
                f.MARCAERRO(c, extra, counted, kFormPeople, rec, 43, column);
            };
            if (blank(name.text(t))) mark(18, "", true, 1);
            const bool abroad_expense = code == 2 || in(code, 15, 20) || code == 22;
            if (ident.empty() && !abroad_expense) mark(19, "", true, 4);
            static const std::set<int> legal = {1, 21, 26, 36, 37, 38, 40, 41, 42, 43, 98};
            static const std::set<int> individual = {9, 10, 11, 12, 13, 14, 30, 31, 33, 34, 50, 66, 76, 80, 81, 94};
            if (!ident.empty() && legal.count(code) && ident.size() != 18) mark(61, cod, true, 4);
            if (!ident.empty() && individual.count(code) && ident.size() != 14) mark(62, cod, true, 4);
            // The code of the domestic employee's contribution no longer exists in the filing program: the
            // payment is reported for the operator to remove, never deleted by the check.
            if (code == 50) mark(99, "Codigo 50 (INSS do empregado domestico) nao existe mais: exclua a linha", true, 2);
            if (code == 0) mark(31, "", true, 2);
            if (zero(paid.num(t)) && zero(refunded.num(t))) mark(27, cod, true, 5);
            if (in(code, 30, 34)) {
                if (who == 0) mark(35, "", true, 3);
                else if (who > people) mark(48, "", true, 3);
            } else if (who > people) {
                mark(47, "", true, 3);
            }
            if (code > 38 && who > 0) mark(77, "", true, 3);
            if (code == 80 || code == 81) mark(80, "", false, 2);
            if (code == 80 && to_cents(paid.num(t)) >= to_cents(30000)) mark(86, "", false, 5);
            if (in(code, 9, 25)) medical += paid.num(t) - refunded.num(t);
            if (code == 26) plan += paid.num(t) - refunded.num(t);
        });
    }
    if (to_cents(medical) > to_cents(40000)) f.MARCAERRO(49, "", false, kFormPeople, 0, 43, 0);
    if (to_cents(plan) > to_cents(20000) && to_cents(medical) > to_cents(20000))
        f.MARCAERRO(52, "", false, kFormPeople, 0, 43, 0);
    if (positive(s.I3_10)) {
        f.MARCAERRO(79, "", false, kFormExempt, 0, 31, 0);
        if (to_cents(s.I3_10) >= to_cents(30000)) f.MARCAERRO(87, "", false, kFormExempt, 0, 31, 0);
    }
    if (flag(r.RETIFICA) != 'S') {
        // The previous year's values typed in this declaration against those of the previous declaration.
        const auto assets = model::sum_columns<2>(d, 4, {"I7_3", "I7_9"});
        const auto debts = model::sum_columns<2>(d, 5, {"I8_3", "I8_6"});
        if (positive(assets[1]) && to_cents(assets[0]) != to_cents(assets[1]))
            f.MARCAERRO(40, "", true, kFormAssets, 0, 51, 3);
        if (positive(debts[1]) && to_cents(debts[0]) != to_cents(debts[1]))
            f.MARCAERRO(41, "", true, kFormDebts, 0, 53, 3);
    } else if (blank(r.NRORECIBO)) {
        f.MARCAERRO(53, "", true, kFormIdentification, 0, 61, 0);
    }
}

void section_payments(Declaration& d, Findings& f, const IncomeTotals& income) {
    const AssetTotals assets = assets_check(d, f);
    debts_check(d, f);
    const auto& s = d.sum;
    const auto& r = d.reg;
    if (assets.ordinary > 0 && zero(s.DESPNAO)) f.MARCAERRO(24, "", false, kFormBalance, 0, 72, 0);
    if (safe_div(assets.abroad, kDolarDezembro) > kLimiteExteriorUS) f.MARCAERRO(50, "", false, kFormAssets, 0, 51, 0);
    const std::string codat = trim(r.CODAT);
    if (codat == "81" && (blank(s.CpfInvent) || blank(s.NomInvent))) f.MARCAERRO(58, "", true, kFormAssets, 0, 57, 0);
    if (zero(s.I13_19) && zero(s.DESPADRAO)) f.MARCAERRO(codat == "81" ? 51 : 25, "", false, kFormComputation, 0, 71, 0);
    const bool contributions = positive(income.contrib_titular + s.CARNEINSS);
    if (contributions && blank(r.NIT_TIT))
        f.MARCAERRO(83, " o nro do NIT/PIS/PASEP devido o INSS recolhido na P.Fisica.", true, kFormIdentification, 0, 61, 0);
    if (positive(s.I13_38)) {
        if (r.TIPOCONTA == 0)
            f.MARCAERRO(99, " Falta marcar o tipo da conta no banco.", true, kFormIdentification, 0, 61, 0);
        if (blank(r.BANCO))
            f.MARCAERRO(99, " Falta colocar o banco para a devolucao.", true, kFormIdentification, 0, 61, 0);
    }
    const bool individuals = positive(s.I13_03);
    if (codat == "11" && individuals && blank(r.NIT_TIT))
        f.MARCAERRO(83, " o nro do NIT/PIS/PASEP", true, kFormIdentification, 0, 61, 0);
    const bool listed = occupation_in(r.CDPRO, {225, 226, 229, 241, 255});
    const int mode = int(s.CAL_AUTO);
    if (codat == "11" && listed && individuals && (mode == 2 || mode == 4))
        f.MARCAERRO(99, "Na profissao indicada nao pode usar o modo 2 ou 4 na Pessoa Fisica", true, kFormIndividuals, 0, 21,
                    0);
    if (listed && blank(r.REGPROF)) f.MARCAERRO(83, " o registro profissional", true, kFormIdentification, 0, 61, 0);
    payments_check(d, f);
}

// ---------------------------------------------------------------- section 5

void section_gains(Declaration& d, Findings& f) {
    bool has_gain = false;
    if (d.list_open(7)) {
        store::Table& t0 = d.list(7);
        const Column kind(t0, "TIPO_BEM"), number(t0, "BEM_NRO"), variable(t0, "RVAR_NRO"), instalments(t0, "VEN_PRAZO"),
            earlier(t0, "VENDAANT"), sale(t0, "VAL_ALI"), to_receive_before(t0, "VAL_DIFE"), description(t0, "ESPC_BEM"),
            street(t0, "ENDEIMO"), postal(t0, "CEPIMO"), city(t0, "MUNICIMO"), cost(t0, "CUS_ATUAL");
        const std::string declarant = trim(d.reg.CPF);
        const auto received = month_columns(t0, "REC_MES"), day = month_columns(t0, "DIA_REC");
        // Cost lots by gain number.
        std::map<int, double> lots;
        if (d.list_open(8)) {
            const Column lot_gain(d.list(8), "BEM_NRO"), lot_cost(d.list(8), "VALOR_CUST");
            model::for_each_record(d, 8, [&](store::Table& t) { lots[int(lot_gain.num(t))] += lot_cost.num(t); });
        }
        model::for_each_record(d, 7, [&](store::Table& t) {
            const int k = int(kind.num(t));
            if (k != 1 && k != 2 && k != 3 && k != 5) return;
            if (int(variable.num(t)) != 0) return;
            has_gain = true;
            const int gain = int(number.num(t));
            const std::string n = number_text(gain);
            const int rec = int(t.recno());
            // The list of the gain's kind, place and seller, on its record.
            const int screen = gain_option(t, declarant);
            auto mark = [&](int c, const std::string& extra) { f.MARCAERRO(c, extra, false, kFormGains, rec, screen, 0); };
            double got = 0;
            std::string missing_days;
            for (int m = 0; m < 12; ++m) {
                got += received[m].num(t);
                if (positive(received[m].num(t)) && zero(day[m].num(t))) missing_days += STRZERO(m + 1, 2) + " ";
            }
            if (instalments.letter(t) == 'S') {
                const double due = earlier.letter(t) == 'S' ? to_receive_before.num(t) : sale.num(t);
                if (to_cents(got) > to_cents(due)) mark(78, "");
                if (zero(sale.num(t))) mark(83, " o valor da venda no GCAP " + n);
                if (zero(got)) mark(99, "Venda parcelada no GCAP " + n + " sem valor recebido");
            }
            if (!missing_days.empty())
                mark(99, "No GCAP " + n + " falta o dia de recebimento no(s) mes(es) " + trim_right(missing_days));
            if (blank(description.text(t))) mark(k == 1 ? 60 : k == 2 ? 63 : k == 3 ? 64 : 0, "");
            if (k == 1 && (blank(street.text(t)) || blank(postal.text(t)) || blank(city.text(t)))) mark(20, "");
            if (k == 3 && earlier.letter(t) != 'S' && zero(cost.num(t) + lots[gain])) mark(23, "");
        });
    }
    if (positive(d.sum.I4_02) && !has_gain) f.MARCAERRO(6, "", false, kFormExempt, 0, 32, 0);
}

// ---------------------------------------------------------------- section 6

void section_registration(Declaration& d, Findings& f) {
    const auto& r = d.reg;
    const auto& s = d.sum;
    auto mark = [&](int code, const std::string& extra, bool counted) {
        f.MARCAERRO(code, extra, counted, kFormIdentification, 0, 61, 0);
    };
    const bool abroad = flag(r.EXTERIOR) == 'S';
    if (blank(r.ENDERECO) || (!abroad && (blank(r.CEP) || blank(r.MUNICIPIO) || blank(r.UF)))) mark(21, "", true);
    if (blank(r.TITULO) && flag(s.DecFinal) != 'S') mark(8, "", true);
    const bool to_pay = positive(s.I13_36);
    if (to_pay && r.QTD_QUOTA > 0 && flag(r.DEBITAUT) == ' ') mark(83, " se deseja ou nao debito automatico", false);
    if (to_cents(r.SALDO) < 0) f.MARCAERRO(22, "", true, kFormBalance, 0, 72, 0);
    if (!abroad && blank(r.CODMUNI)) mark(34, "", true);
    if (blank(r.RECIBOANT)) mark(54, " " + std::string("20") + year::CANOANTER, true);
    if (flag(r.EBRASIL) == ' ' && flag(r.EXTERIOR) == ' ') mark(83, " se o Declarante esta no Brasil ou Exterior", true);
    if (abroad) {
        if (blank(r.PROCBRASIL)) mark(83, " o cpf do procurador no Brasil", true);
        if (blank(r.CODPAIS)) mark(83, cp(" o País do contribuinte"), true);
        if (blank(r.CODEMB)) mark(83, cp(" a embaixada no País"), true);
    }
    if (s.NOVREG && blank(r.EMAIL)) mark(83, " o email (opcional)", true);
    const bool refund = positive(s.I13_38);
    if (refund || (to_pay && flag(r.DEBITAUT) == 'S')) {
        const std::string purpose = refund ? " para a Devolucao" : " para o Debito automatico";
        if (blank(r.BANCO)) mark(83, " o Nome do Banco" + purpose, true);
        if (blank(r.AGENCIA)) mark(83, " o Nome da Agencia" + purpose, true);
        if (blank(r.CONTACO)) mark(83, " o Nro da Conta" + purpose, true);
    }
    // Rural activity: its properties.
    int properties = 0;
    if (d.list_open(16)) {
        store::Table& t0 = d.list(16);
        const Column name(t0, "I2R_01"), area(t0, "I2R_02"), nirf(t0, "I2R_03"), share(t0, "I2R_04"),
            condition(t0, "I2R_05"), place(t0, "I2R_06"), code(t0, "I2R_07");
        model::for_each_record(d, 16, [&](store::Table& t) {
            ++properties;
            const int rec = int(t.recno());
            auto rural = [&](int c) { f.MARCAERRO(c, "", true, kFormRural, rec, 101, 0); };
            if (blank(name.text(t))) rural(66);
            if (zero(area.num(t))) rural(67);
            if (blank(nirf.text(t))) rural(68);
            if (zero(share.num(t))) rural(69);
            if (zero(condition.num(t))) rural(70);
            if (blank(place.text(t))) rural(71);
            if (zero(code.num(t))) rural(72);
        });
    }
    if (flag(r.TEMRURAL) == 'S' && properties == 0) f.MARCAERRO(65, "", true, kFormRural, 0, 101, 0);
}

}  // namespace

std::string PROC_DEP(std::string_view description, bool spouse_is_dependant) {
    const std::string text = UPPER(description);
    std::vector<const char*> words = {"FILHO", "FILHA", "DEPENDENTE"};
    if (spouse_is_dependant) words.insert(words.end(), {"ESPOSA", "MARIDO", "CONJUGE"});
    std::size_t best = std::string::npos;
    std::string found;
    for (const char* w : words) {
        const std::size_t at = text.find(w);
        if (at < best) {
            best = at;
            found = w;
        }
    }
    return found;
}

std::string asset_mark(const store::Table& t) {
    auto text = [&](const char* field) { return !blank(Column(t, field).text(t)); };
    auto number = [&](const char* field) { return positive(Column(t, field).num(t)); };
    auto date = [&](const char* field) { return !Column(t, field).date(t).empty(); };
    auto grade = [](std::initializer_list<bool> parts) {
        int have = 0, need = 0;
        for (bool p : parts) {
            ++need;
            have += p ? 1 : 0;
        }
        return have == need ? std::string("S") : have == 0 ? std::string("N") : std::string("P");
    };
    const int code = int(Column(t, "I7_5").num(t));
    const bool abroad = Column(t, "I7_7").letter(t) == 'S';
    if (in(code, 1, 19)) {
        const bool address = text("ENDEIMO") && text("NUMIMO") && text("BAIRIMO") && text("MUNICIMO");
        if (code == 17) return grade({text("ENDEIMO"), text("NUMIMO"), text("BAIRIMO"), text("MUNICIMO")});
        if (abroad) return grade({text("ENDEIMO"), text("LIVRORG"), date("DATA_IMO")});
        std::vector<bool> parts = {address, number("AREAIMO"), text("UNIDADE"), date("DATA_IMO"), text("REG_IPTU")};
        if (Column(t, "REGISTRO").letter(t) == 'S') parts.insert(parts.end(), {text("MATRICU"), text("CARTORIO")});
        if (code == 14) parts.push_back(text("REG_NIRF"));
        int have = 0;
        for (bool p : parts) have += p ? 1 : 0;
        return have == int(parts.size()) ? "S" : have == 0 ? "N" : "P";
    }
    if (code == 21) return text("RENAVAM") ? "S" : "N";
    if (code == 22) return text("REG_AVI") ? "S" : "N";
    if (code == 23) return text("REG_BAR") ? "S" : "N";
    if (in(code, 24, 29) || in(code, 46, 49) || in(code, 62, 68) || in(code, 80, 94) || code == 99) return "S";
    if (needs_cnpj(code)) return abroad || text("CPF_CNPJ") ? "S" : "N";
    if (bank_account(code)) {
        const bool account = text("AGENCBAN") && text("CONTABAN") && text("DVBAN");
        return account && (abroad || (text("CPF_CNPJ") && text("NROBANCO"))) ? "S" : "P";
    }
    return "";
}

void CONFER_BEM(Declaration& d, Findings& f) { assets_check(d, f); }

Findings collect_findings(Declaration& d, const Catalogue& catalogue, Operator* progress) {
    Findings f(catalogue);
    auto step = [&](const char* name) {
        if (progress) progress->status(cp("Conferindo !! ") + cp(name) + cp("  Erro     Perigo     Atenção"));
    };
    step("Cálculos da Pag. 4  ");
    section_computation(d, f);
    step("Rendimentos         ");
    const IncomeTotals income = section_income(d, f);
    step("Dependentes         ");
    section_dependants(d, f, income);
    step("Doações e Pagamentos");
    section_payments(d, f, income);
    step("Ganho de Capital    ");
    section_gains(d, f);
    step("Dados Cadastrais    ");
    section_registration(d, f);
    return f;
}

}  // namespace tarvo::check
