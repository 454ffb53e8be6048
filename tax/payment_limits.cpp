#include "tax/payment_limits.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "model/declaration.h"
#include "tax/annual.h"
#include "model/list_scan.h"
#include "tax/payments.h"
#include "tax/year_tables.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;
namespace {

std::string money(double v) { return trim(transform(Value(v), "@E 999,999,999.99")); }

// The current payment record, or nothing when the list is closed or past its end.
store::Table* current_payment(Declaration& d) {
    if (!d.list_open(6)) return nullptr;
    store::Table& t = d.list(6);
    return t.eof() ? nullptr : &t;
}

}  // namespace

double LIMDOA(Declaration& d, int fund) {
    const PaymentView pv = read_payments(d);
    const auto& code = pv.deductible;
    const double t6 = DESPREZA(d.sum.I13_21 * INCENTIVOS, 15, 2);
    const double t3 = DESPREZA(d.sum.I13_21 * DOACAO_FUNDO, 15, 2);
    const double left = t6 - code[41] - code[42] - code[43] - code[40] - code[44] - code[39] - code[49];
    const double own = std::max(t3 - (fund == 1 ? code[39] : code[49]), 0.0);
    return std::max(ROUND(std::min(own, left), 2), 0.0);
}

bool VELIMD(Declaration& d, int fund, double value) {
    if (to_cents(value) <= to_cents(LIMDOA(d, fund))) return true;
    d.access.op().error(cp("Valor acima do limite da doação! Confira."));
    return false;
}

bool FDOAPAG(Declaration& d, double value) {
    store::Table* t = current_payment(d);
    if (!t) return true;
    const int code = int(Column(*t, "I6_3").num(*t));
    Column(*t, "I6_4").put(*t, value);
    Operator& op = d.access.op();
    if (code >= 1 && code <= 6) {
        Column(*t, "I6_5").put(*t, value > NVALESCOL ? ROUND(value - NVALESCOL, 2) : 0.0);
    } else if ((code == 36 || code == 38) && to_cents(d.sum.I13_09) == 0) {
        op.message(cp("Atenção! As contribuições de previdência complementar cujo o ônus \n"
                      "seja do próprio contribuinte só são dedutíveis se ele também     \n"
                      "contribuir para o regime geral de previdência social ou para o   \n"
                      "regime próprio dos servidores públicos. Não há contribuição à    \n"
                      "previdência oficial nesta declaração: verifique se é obrigado a  \n"
                      "recolher a Previdência. Lei 10.887 de 18/06/04 artigo 13.   "));
    } else if (code == 37) {
        op.message(cp("Lance nessa Coluna o pago pelo contribuinte.   \n"
                      "na Coluna Não Dedutível a Contribuição feita   \n"
                      "do ente público patrocinador, mesmo sendo igual."));
    } else if (code >= 39 && code <= 46) {
        t->commit();
        FI13_22(d, value);
    }
    return true;
}

FieldResult FCONFNDEDU(Declaration& d, double value) {
    FieldResult r{true, value};
    store::Table* t = current_payment(d);
    if (!t) return r;
    const int code = int(Column(*t, "I6_3").num(*t));
    const double paid = Column(*t, "I6_4").num(*t);
    Operator& op = d.access.op();
    if (code == 37) {
        op.message("Lance nesse campo o valor limite do patrocinador");
    } else if (code > 34) {
        if (to_cents(value) != 0)
            op.message(cp("Valores não dedutíveis só deve ser preenchido para convênios\n"
                          "médicos, reembolsos de despesas médicas, despesas com instrução\n"
                          "e contribuições a previdência complementar em que\n"
                          "os valores ultrapassam o limite permitido"));
        r.value = 0;
    } else if (code >= 8 && code <= 28 && to_cents(value) > to_cents(paid)) {
        op.error(cp("O valor não dedutível ou reembolsado\nnão pode ser maior que o valor pago "));
        r = {false, 0};
    }
    Column(*t, "I6_5").put(*t, r.value);
    if (r.accepted && code >= 8 && code <= 28) {
        t->commit();
        d.tax.JA_CALC = false;
        FDE_TUDO(d, 0);
    }
    return r;
}

void FI7_13(Declaration& d, int mode, const std::array<double, 12>& months) {
    store::Table* t = current_payment(d);
    if (!t) return;
    double total = 0;
    for (int m = 1; m <= 12; ++m) {
        Column(*t, "I6_4" + STRZERO(m, 2)).put(*t, months[std::size_t(m - 1)]);
        total += months[std::size_t(m - 1)];
    }
    total = ROUND(total, 2);
    Column(*t, "I6_4").put(*t, total);
    const int code = int(Column(*t, "I6_3").num(*t));
    if ((mode == 1 || mode == 2) && code >= 1 && code <= 6)
        Column(*t, "I6_5").put(*t, total > NVALESCOL ? ROUND(total - NVALESCOL, 2) : 0.0);
}

double LIMIT3(Declaration& d, double value, int /*mode*/, const std::string& cpf) {
    if (to_cents(value) == 0) return 0;
    Operator& op = d.access.op();
    const std::string person = trim(cpf);
    const bool titular = person.empty() || person == trim(d.CPF());
    const char* who = titular ? "contribuinte" : "dependente";
    Date born;
    int code = 0;
    if (titular) {
        born = d.reg.NASCIMENTO;
    } else if (d.list_open(3)) {
        store::Table& deps = d.list(3);
        const Column c_cpf(deps, "CPFDEPEN"), c_date(deps, "DATADEPEN"), c_code(deps, "CODIDEPEN");
        for_each_record(d, 3, [&](store::Table& r) {
            if (c_cpf.text(r) == person) {
                born = c_date.date(r);
                code = int(c_code.num(r));
            }
        });
    }
    if (born.empty()) {
        op.error(std::string("Falta data do nascimento do ") + who + ".");
        return 0;
    }
    // Age on the last day of the base year.
    if (year::NANOANTER - born.year() < 65) {
        op.error(std::string("O ") + who + " tem menos de 65 anos\n" + cp("e não pode usar desse benefício!"));
        return 0;
    }
    if (titular && trim(d.reg.CODAT) != "61") {
        if (op.ask_yes_no(cp("ATENÇÃO! Esse campo só pode ser usado por\n aposentados, reformados ou pensionistas.\n"
                             "A situação é essa mesmo com o código errado? "),
                          'N') != 'S')
            return 0;
    }
    double limit = NVALAPOSA;
    std::string note;
    if (born.year() == ANO_65) {
        // From the birth month to December, plus the 13th salary.
        limit = ROUND(NVALAPOSE * (14 - born.month()), 2);
        note = std::string("\nObs. O limite ") + cp("é menor pois o ") + who + " fez 65 anos no " + cp("mês ") +
               std::to_string(born.month());
    }

    // The same column of the person's other legal-entity records.
    double others = 0;
    double taxable = 0;
    if (d.list_open(2)) {
        store::Table& t = d.list(2);
        const std::uint32_t current = t.eof() ? 0 : t.recno();
        taxable = current ? Column(t, "I1_4").num(t) : 0;
        const Column kind(t, "I1_1"), depen(t, "I1_8"), exempt(t, "I1_17");
        for_each_record(d, 2, [&](store::Table& r) {
            if (r.recno() == current) return;
            const char k = kind.letter(r);
            if (titular ? k == 'J' : (k == 'D' && depen.text(r) == person)) others += exempt.num(r);
        });
    }
    const double total = others + value;
    if (to_cents(total) <= to_cents(limit)) return value;
    double excess = ROUND(total - limit, 2);
    if (!titular && code == 31) {
        limit = std::min(limit, NBASEAN[0]);
        op.message(cp("O dependente ") + transform(Value(person), "@R 999.999.999-99") + cp(" tem o rendimento maior que\n") +
                   "o limite R$ " + money(limit) + cp(" permitido para ser dependente.\n") +
                   cp("Ele não pode ser dependente e deve ser retirado dessa declaração") + note);
        return 0;
    }
    const std::string how = to_cents(taxable) > 0 ? "somado ao" : cp("lançado no");
    if (op.ask_yes_no(cp("O limite para esse ano é de R$ ") + money(limit) + " e o excedente\n" + "de R$ " + money(excess) +
                          " deve ser " + how + cp(" rendimento tributável\n") + cp("Deseja que o programa faça isso?") + note,
                      'N') == 'S' &&
        d.list_open(2) && !d.list(2).eof()) {
        store::Table& t = d.list(2);
        Column(t, "I1_4").put(t, ROUND(taxable + excess, 2));
    }
    return std::max(ROUND(value - excess, 2), 0.0);
}

}  // namespace tarvo::tax
