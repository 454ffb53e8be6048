#include "darf/amounts.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "core/ids.h"
#include "model/declaration.h"
#include "store/record_io.h"
#include "tax/due_dates.h"
#include "tax/gain_breakdown.h"
#include "model/list_scan.h"
#include "tax/year_tables.h"

namespace tarvo::darf {
namespace {

using model::Column;
using model::ListPosition;

void tell(Operator* op, const std::string& utf8) {
    if (op) op->message(cp(utf8));
}

// The donation's reference: the fund's CNPJ digits and their two check digits.
std::string donation_reference(const std::string& cnpj) {
    std::string digits;
    for (char c : cnpj)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits + fund_check_digits(cnpj);
}

Date last_of_base_year() { return Date::from_dmy(31, 12, year::NANOANTER); }

// The dependant's name by CPF (table 3); empty when the CPF is not a dependant's.
std::string dependant_name(Declaration& decl, const std::string& cpf) {
    if (!decl.list_open(3)) return {};
    store::Table& t = decl.list(3);
    ListPosition keep(t);
    const Column who(t, "CPFDEPEN"), name(t, "NOMEDEPEN");
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && who.text(t) == cpf) return name.text(t);
    return {};
}

// The DARF is the titular's or, for a dependant's CPF, the dependant's.
void set_person(Declaration& decl, Darf& d, const std::string& person) {
    set_taxpayer(decl, d);
    if (person.empty() || person == decl.CPF()) return;
    d.dependant = true;
    d.cpf = person;
    const std::string name = dependant_name(decl, person);
    if (!name.empty()) d.name = name;
}

// A month DARF of kinds 2-5: period the month's last business day, due the next month's.
Darf month_darf(int kind, int month) {
    Darf d;
    d.kind = kind;
    d.month = month;
    d.DF_CODIG = revenue_code(kind);
    d.DF_PERIODO = MES_ANTER(month);
    d.DF_VCTO = tax::ULT_DIA(month, year::NANOANTER, 2);
    return d;
}

// Adds `months` calendar months to a date, the day kept within the month.
Date add_months(Date d, int months) {
    int m = d.month() - 1 + months;
    const int y = d.year() + m / 12;
    m = m % 12 + 1;
    return Date::from_dmy(std::min(d.day(), days_in_month(m, y)), m, y);
}

}  // namespace

std::string revenue_code(int kind, bool movable_abroad) {
    switch (kind) {
        case QUOTA: return "0211";
        case CARNE_LEAO: return "0190";
        case GANHO_CAPITAL: return movable_abroad ? "8523" : "4600";
        case RENDA_VARIAVEL:
        case FUNDO: return "6015";
        case MULTA_ATRASO: return "5320";
        case DOACAO_ECA: return "3351";
        case DOACAO_IDOSO: return "9090";
        case MOEDA: return "8960";
        default: return {};
    }
}

bool Darf::payable() const { return to_cents(VAL_TOTAL) >= to_cents(VALOR_MINIMO); }

Date MES_ANTER(int month) { return tax::ULT_DIA(month, year::NANOANTER, 1); }

Date payment_day(Date date, Operator* moved) {
    if (date.day_of_week() == 1) {
        if (moved) moved->message(cp("O dia lançado para pagamento é um Domingo\nserá alterado para próximo dia útil!"));
        return date + 1;
    }
    if (date.day_of_week() == 7) {
        if (moved) moved->message(cp("O dia lançado para pagamento é um Sabado\nserá alterado para próximo dia útil!"));
        return date + 2;
    }
    return date;
}

void CALCJU(Darf& d, const tax::SelicRates& rates) {
    d.DF_MULTA = d.DF_JURO = 0;
    d.rates_missing = false;
    if (d.kind != MULTA_ATRASO) {
        const tax::LateCharges late = tax::late_charges(d.DF_VCTO, d.DF_PGTO, rates);
        d.DF_MULTA = late.fine_pct;
        d.DF_JURO = late.interest_pct;
        d.rates_missing = late.rates_missing;
        if (d.kind == QUOTA && d.quota >= 2) {
            // The instalments of the annual tax carry the SELIC from the month after the filing
            // deadline, early or late, plus 1 % in the month of payment.
            const tax::LateCharges instalment = tax::late_charges(year::DDIAENTRA(), d.DF_PGTO, rates);
            d.DF_JURO = instalment.interest_pct;
            d.rates_missing = instalment.rates_missing;
        }
    }
    tax::LateCharges charges;
    charges.fine_pct = d.DF_MULTA;
    charges.interest_pct = d.DF_JURO;
    d.VAL_MULTA = charges.fine(d.IMPO_REAL);
    d.VAL_JURO = charges.interest(d.IMPO_REAL);
    d.VAL_TOTAL = charges.total(d.IMPO_REAL);
}

int months_or_fraction(Date deadline, Date delivery) {
    if (deadline.empty() || delivery.empty() || delivery <= deadline) return 0;
    const Date start = deadline + 1;
    int months = 0;
    while (add_months(start, months) <= delivery) ++months;
    return months;
}

double late_filing_fine(double tax_due, Date delivery, int* months, double* before_limits) {
    const int late = months_or_fraction(year::DDIAENTRA(), delivery);
    const double before = ROUND(std::max(tax_due, 0.0) * late * MULTA_ATRASO_MES / 100.0, 2);
    if (months) *months = late;
    if (before_limits) *before_limits = before;
    if (late == 0) return 0;
    const double cap = ROUND(std::max(tax_due, 0.0) * MULTA_ATRASO_MAXIMA / 100.0, 2);
    return std::max(std::min(before, cap), MULTA_ATRASO_MINIMA);
}

void set_taxpayer(const Declaration& decl, Darf& d) {
    d.name = trim(decl.reg.NOMECONTR);
    d.cpf = decl.CPF();
    d.phone = trim(decl.reg.TELEFO);
    d.dependant = false;
}

std::optional<Darf> quota_darf(const Declaration& decl, const std::array<Date, 8>& VCTO, int quota, Operator* op) {
    const int quotas = int(decl.sum.QTD_QUOTA);
    if (quota < 1 || quota > quotas || quota > int(VCTO.size())) {
        tell(op, "Essa quota não existe !!");
        return std::nullopt;
    }
    if (to_cents(decl.sum.I13_37) <= 0) return std::nullopt;
    Darf d;
    d.kind = QUOTA;
    d.quota = quota;
    d.quotas = quotas;
    d.DF_CODIG = revenue_code(QUOTA);
    d.DF_PERIODO = last_of_base_year();
    d.DF_VCTO = VCTO[std::size_t(quota - 1)];
    d.IMPO_REAL = d.due = decl.sum.I13_37;
    if (quota == 1) {
        // The quota value is the balance divided and cut to cents: the first quota's DARF
        // carries the cents the cut leaves, so that the quotas pay the balance exactly.
        const long long left = to_cents(decl.sum.I13_36) - to_cents(decl.sum.I13_37) * quotas;
        if (left > 0 && left < quotas) d.IMPO_REAL = ROUND(decl.sum.I13_37 + double(left) / 100.0, 2);
    }
    set_taxpayer(decl, d);
    return d;
}

std::optional<Darf> carne_leao_darf(Declaration& decl, const std::string& person, int month, Operator* op) {
    if (month < 1 || month > 12 || !decl.list_open(12)) return std::nullopt;
    store::Table& t = decl.list(12);
    ListPosition keep(t);
    const Column depen(t, "CPFdepen");
    const std::string mm = STRZERO(month, 2);
    const Column c1(t, "I2_1" + mm), c2(t, "I2_2" + mm), c3(t, "I2_3" + mm), c4(t, "I2_4" + mm), c5(t, "I2_5" + mm),
        c6(t, "I2_6" + mm);
    const std::string who = person == decl.CPF() ? std::string() : person;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || depen.text(t) != who) continue;
        Darf d = month_darf(CARNE_LEAO, month);
        d.income = c1.num(t) + c2.num(t);
        d.cash_book = c3.num(t);
        d.deductions = c4.num(t);
        d.paid = c5.num(t);
        d.due = c6.num(t);
        d.IMPO_REAL = ROUND(d.due - d.paid, 2);
        if (to_cents(d.IMPO_REAL) <= 0) break;
        set_person(decl, d, who);
        return d;
    }
    // Nothing to pay: say whether the month was paid or had no tax.
    double paid = 0;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && depen.text(t) == who) paid = c5.num(t);
    tell(op, to_cents(paid) > 0 ? "O Carnê Leão desse mês já está lançado como pago." : "Não há carnê Leão a pagar nesse mês.");
    return std::nullopt;
}

std::optional<Darf> variable_income_darf(Declaration& decl, int kind, const std::string& person, int month,
                                         Operator* op) {
    if (month < 1 || month > 12 || !decl.list_open(7)) return std::nullopt;
    store::Table& t = decl.list(7);
    ListPosition keep(t);
    const Column tipo(t, "TIPO_BEM"), row(t, "RVAR_NRO"), trade(t, "DAY_TRADE"), depe(t, "CPF_DEPE"),
        value(t, "REC_MES" + STRZERO(month, 2));
    const std::string who = person == decl.CPF() ? std::string() : person;
    // Stocks: base row 16, tax to pay row 27, paid row 28 of the common operations. Funds: base
    // row 3; the tax is row 5 less the tax retained in the month (row 7), paid row 10.
    const char wanted = kind == FUNDO ? '3' : '1';
    double rows[29] = {};
    bool any = false;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || int(tipo.num(t)) != 4 || trade.letter(t) != wanted || depe.text(t) != who) continue;
        any = true;
        const int r = int(row.num(t));
        if (r >= 1 && r <= 28) rows[r] += value.num(t);
    }
    if (!any) {
        tell(op, "Esse contribuinte não tem Ganho em Renda Variável");
        return std::nullopt;
    }
    Darf d = month_darf(kind, month);
    if (kind == FUNDO) {
        d.base = rows[3];
        d.due = std::max(ROUND(rows[5] - rows[7], 2), 0.0);
        d.paid = rows[10];
    } else {
        d.base = rows[16];
        d.due = rows[27];
        d.paid = rows[28];
    }
    d.IMPO_REAL = ROUND(d.due - d.paid, 2);
    if (to_cents(d.IMPO_REAL) <= 0) {
        tell(op, to_cents(d.paid) > 0 ? "O Ganho em Renda Variável desse mês já está lançado como pago."
                                      : "Não há Ganho em Renda Variável a pagar nesse mês.");
        return std::nullopt;
    }
    set_person(decl, d, who);
    return d;
}

std::vector<Darf> capital_gain_darfs(Declaration& decl, int gain, Operator* op) {
    std::vector<Darf> out;
    if (!decl.list_open(7)) return out;
    store::Table& t = decl.list(7);
    ListPosition keep(t);
    const Column number(t, "BEM_NRO"), tipo(t, "TIPO_BEM");
    for (t.go_top(); !t.eof(); t.skip()) {
        const int kind = int(tipo.num(t));
        if (t.deleted() || int(number.num(t)) != gain || kind == 4 || kind == 5) continue;
        store::Imp07Record r;
        store::read_record(t, r);
        const tax::GainBreakdown b = tax::gain_breakdown(r);
        Darf base;
        base.kind = GANHO_CAPITAL;
        base.gain = gain;
        base.gain_kind = kind;
        base.abroad = b.sale.abroad;
        base.DF_CODIG = revenue_code(GANHO_CAPITAL, base.abroad);
        const std::string seller = trim(r.CPFALIEN);
        if (!seller.empty() && seller != decl.CPF() && dependant_name(decl, seller).empty()) {
            tell(op, "Ganho registrado com CPF não encontrado!");
            return out;
        }
        // Each month with tax left: the whole sale in its month, or each instalment in the month
        // it was received. The period is the day of the sale or of the receipt; the tax is due
        // by the last business day of the month after.
        for (const tax::MonthBreakdown& month : b.months) {
            Darf d = base;
            d.month = month.month;
            d.DF_PERIODO = month.date;
            d.base = month.taxable;
            d.due = month.tax;
            d.paid = month.paid;
            d.IMPO_REAL = ROUND(month.tax - month.paid, 2);
            d.DF_VCTO = tax::ULT_DIA(month.month, year::NANOANTER, 2);
            if (yes(decl.sum.DecFinal)) d.DF_VCTO = year::DDIAENTRA();
            set_person(decl, d, seller == decl.CPF() ? std::string() : seller);
            if (to_cents(d.IMPO_REAL) > 0) out.push_back(d);
        }
        if (out.empty()) tell(op, "Não há DARF a pagar nesse ganho");
        return out;
    }
    tell(op, "Não existe ganho com esse número");
    return out;
}

std::optional<Darf> foreign_cash_darf(Declaration& decl, Operator* op) {
    double amount = 0;
    if (decl.list_open(7)) {
        store::Table& t = decl.list(7);
        ListPosition keep(t);
        const Column tipo(t, "TIPO_BEM"), due(t, "VAL_IMPOSV"), paid(t, "IMPPAGO");
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted() && int(tipo.num(t)) == 5) amount += std::max(ROUND(due.num(t) - paid.num(t), 2), 0.0);
    }
    if (to_cents(amount) <= 0) {
        tell(op, "Não há DARF a pagar nesse ganho");
        return std::nullopt;
    }
    Darf d;
    d.kind = MOEDA;
    d.DF_CODIG = revenue_code(MOEDA);
    d.DF_PERIODO = last_of_base_year();
    d.DF_VCTO = year::DDIAENTRA();
    d.IMPO_REAL = d.due = ROUND(amount, 2);
    set_taxpayer(decl, d);
    return d;
}

std::optional<Darf> late_filing_darf(const Declaration& decl, const std::array<Date, 8>& VCTO, Operator* op) {
    Darf d;
    d.kind = MULTA_ATRASO;
    d.due = decl.sum.I13_23;
    d.IMPO_REAL = late_filing_fine(d.due, decl.reg.DENTREGA, &d.months_late, &d.fine_before_limits);
    if (d.months_late == 0) {
        tell(op, "A declaração foi entregue no prazo: não há multa por atraso.");
        return std::nullopt;
    }
    d.DF_CODIG = revenue_code(MULTA_ATRASO);
    d.DF_PERIODO = last_of_base_year();
    d.DF_VCTO = VCTO[0];
    set_taxpayer(decl, d);
    return d;
}

std::vector<Darf> donation_darfs(Declaration& decl, int kind, Date payment, Operator* op) {
    std::vector<Darf> out;
    const std::string fund = kind == DOACAO_ECA ? "ECA" : "Idoso";
    if (!payment.empty() && payment > year::DDIAENTRA()) {
        tell(op, "O pagamento do Darf de doação para o " + fund + " só é permitido\naté " + DTOC(year::DDIAENTRA()) +
                     ". Caso tenha entregue a declaração com\nessa doação e não tenha pago o Darf no prazo deve-se \n"
                     "retificar a declaração retirando-a. ");
        return out;
    }
    if (decl.list_open(6)) {
        store::Table& t = decl.list(6);
        ListPosition keep(t);
        const Column code(t, "I6_3"), name(t, "I6_1"), cnpj(t, "I6_2"), paid(t, "I6_4"), refunded(t, "I6_5");
        const int wanted = kind == DOACAO_ECA ? 39 : 49;
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted() || int(code.num(t)) != wanted) continue;
            Darf d;
            d.kind = kind;
            d.DF_CODIG = revenue_code(kind);
            d.DF_PERIODO = last_of_base_year();
            d.DF_VCTO = year::DDIAENTRA();
            d.payee = name.text(t);
            d.payee_cnpj = cnpj.text(t);
            d.DF_REFER = donation_reference(d.payee_cnpj);
            d.IMPO_REAL = d.due = std::max(ROUND(paid.num(t) - refunded.num(t), 2), 0.0);
            set_taxpayer(decl, d);
            if (to_cents(d.IMPO_REAL) > 0) out.push_back(d);
        }
    }
    if (out.empty()) tell(op, "Não existe doação para o " + fund + " nesse CPF!");
    return out;
}

std::vector<Darf> every_darf(Declaration& decl, const std::array<Date, 8>& VCTO, Date payment,
                             const tax::SelicRates& rates) {
    std::vector<Darf> out;
    for (int k = 1; k <= int(decl.sum.QTD_QUOTA) && k <= 8; ++k)
        if (auto d = quota_darf(decl, VCTO, k, nullptr)) out.push_back(*d);

    // The people with monthly rows: the titular first, then each dependant in the table's order.
    std::vector<std::string> people;
    auto person = [&](const std::string& cpf) {
        const std::string who = cpf == decl.CPF() ? std::string() : cpf;
        if (std::find(people.begin(), people.end(), who) == people.end()) people.push_back(who);
    };
    person("");
    if (decl.list_open(12)) {
        store::Table& t = decl.list(12);
        ListPosition keep(t);
        const Column depen(t, "CPFdepen");
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted()) person(depen.text(t));
    }
    std::vector<int> gains;
    if (decl.list_open(7)) {
        store::Table& t = decl.list(7);
        ListPosition keep(t);
        const Column tipo(t, "TIPO_BEM"), depe(t, "CPF_DEPE"), number(t, "BEM_NRO");
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            const int kind = int(tipo.num(t));
            if (kind == 4) person(depe.text(t));
            else if (kind != 5 && number.num(t) > 0 &&
                     std::find(gains.begin(), gains.end(), int(number.num(t))) == gains.end())
                gains.push_back(int(number.num(t)));
        }
    }
    std::sort(gains.begin(), gains.end());
    for (const std::string& who : people)
        for (int m = 1; m <= 12; ++m)
            if (auto d = carne_leao_darf(decl, who, m, nullptr)) out.push_back(*d);
    for (int gain : gains)
        for (const Darf& d : capital_gain_darfs(decl, gain, nullptr)) out.push_back(d);
    for (int kind : {RENDA_VARIAVEL, FUNDO})
        for (const std::string& who : people)
            for (int m = 1; m <= 12; ++m)
                if (auto d = variable_income_darf(decl, kind, who, m, nullptr)) out.push_back(*d);
    if (payment <= year::DDIAENTRA())
        for (int kind : {DOACAO_ECA, DOACAO_IDOSO})
            for (const Darf& d : donation_darfs(decl, kind, payment, nullptr)) out.push_back(d);
    if (auto d = foreign_cash_darf(decl, nullptr)) out.push_back(*d);
    if (auto d = late_filing_darf(decl, VCTO, nullptr)) out.push_back(*d);
    for (Darf& d : out) {
        d.DF_PGTO = payment;
        CALCJU(d, rates);
    }
    return out;
}

bool check_selic_current(Operator& op, const std::string& latest, Date today) {
    const std::string wanted = DTOS(today - 30).substr(0, 6);  // YYYYMM
    if (!latest.empty() && latest >= wanted) return true;
    if (latest.substr(0, 4) < wanted.substr(0, 4)) op.status(cp("Atenção! O cadastro da Selic está desatualizado."));
    else op.error(cp("Atenção! O cadastro da Selic está desatualizado.\nAtualize, senão o valor do Juros estará errado!"));
    return false;
}

bool VE_MPAG(Operator& op, int month) {
    if (month >= 1 && month <= 12) return true;
    op.error(cp("Mês deve ser de 1 a 12"));
    return false;
}

bool VE_MPG2(Operator& op, int first, int last) {
    if (!VE_MPAG(op, last)) return false;
    if (last >= first) return true;
    op.error(cp("O mês final não pode ser menor que o inicial"));
    return false;
}

bool CONF_QUOT(Operator& op, int quota, int quotas) {
    if (quota >= 1 && quota <= quotas) return true;
    op.message(cp("Essa quota não existe !!"));
    return false;
}

}  // namespace tarvo::darf
