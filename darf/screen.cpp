#include "darf/screen.h"

#include <algorithm>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/print_file.h"
#include "reports/print_run.h"
#include "model/declaration.h"
#include "tax/due_dates.h"
#include "model/list_scan.h"
#include "ui/prompts.h"

namespace tarvo::darf {
namespace {

// The people with monthly rows of a kind: Carnê-Leão grids (table 12) or variable-income
// rows (table 7); the titular as an empty CPF.
std::vector<std::string> people_with_rows(Declaration& decl, int kind) {
    std::vector<std::string> out;
    const int n = kind == CARNE_LEAO ? 12 : 7;
    if (!decl.list_open(n)) return out;
    store::Table& t = decl.list(n);
    model::ListPosition keep(t);
    const model::Column who(t, kind == CARNE_LEAO ? "CPFdepen" : "CPF_DEPE"), tipo(t, "TIPO_BEM");
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || (kind != CARNE_LEAO && int(tipo.num(t)) != 4)) continue;
        std::string cpf = who.text(t);
        if (cpf == decl.CPF()) cpf.clear();
        if (std::find(out.begin(), out.end(), cpf) == out.end()) out.push_back(cpf);
    }
    return out;
}

// A number typed in a small dialog; false on Esc.
bool ask_number(Ui& ui, const std::string& title, const std::string& prompt, int& value, const char* picture = "99") {
    Value v{double(value)};
    if (!entry_dialog(ui, cp(title), {{cp(prompt), &v, picture, ""}})) return false;
    value = int(v.number());
    return true;
}

// The menu of kinds, in its order: the kind of each line.
const int kKinds[] = {QUOTA, CARNE_LEAO, GANHO_CAPITAL, RENDA_VARIAVEL, FUNDO, MULTA_ATRASO,
                      DOACAO_ECA, DOACAO_IDOSO, MOEDA, QUALQUER, DATAS};

std::vector<std::string> kind_lines() {
    return {cp("0211 - Imposto de renda"),      cp("0190 - Carnê Leão"),       cp("4600 - Ganhos de Capital "),
            cp("6015 - Renda Variável  "),      cp("6015 - Fundo Investimento  "), cp("5320 - Multas"),
            cp("3351 - Doação ao ECA "),        cp("9090 - Doação ao Idoso "), cp("8960 - Moedas em Espécie "),
            cp("Darf Qualquer"),                cp("Altera data Darf")};
}

}  // namespace

std::vector<Darf> BUS_IMPO(Declaration& decl, const DarfSettings& settings, const DarfChoice& choice,
                           const tax::SelicRates& rates, Operator* op) {
    std::vector<Darf> out;
    const Date pay = choice.payment.empty() ? today() : choice.payment;
    const bool several = choice.last > choice.first;
    switch (choice.kind) {
        case QUOTA:
            for (int k = choice.first; k <= std::max(choice.first, choice.last); ++k)
                if (auto d = quota_darf(decl, settings.VCTO, k, op)) {
                    d->only_quota_values = several && !choice.together;
                    out.push_back(*d);
                }
            break;
        case CARNE_LEAO:
        case RENDA_VARIAVEL:
        case FUNDO:
            for (int m = choice.first; m <= std::max(choice.first, choice.last); ++m) {
                // A range starts at its first month with tax; only one month says why it has none.
                Operator* say = several ? nullptr : op;
                auto d = choice.kind == CARNE_LEAO ? carne_leao_darf(decl, choice.person, m, say)
                                                   : variable_income_darf(decl, choice.kind, choice.person, m, say);
                if (d) out.push_back(*d);
            }
            if (out.empty() && several && op) op->message(cp("No mês inicial precisa ter imposto a pagar!"));
            break;
        case GANHO_CAPITAL:
            for (const Darf& d : capital_gain_darfs(decl, choice.gain, op))
                if (!several || (d.month >= choice.first && d.month <= choice.last)) out.push_back(d);
            break;
        case MULTA_ATRASO:
            if (auto d = late_filing_darf(decl, settings.VCTO, op)) out.push_back(*d);
            break;
        case DOACAO_ECA:
        case DOACAO_IDOSO: out = donation_darfs(decl, choice.kind, pay, op); break;
        case MOEDA:
            if (auto d = foreign_cash_darf(decl, op)) out.push_back(*d);
            break;
        case QUALQUER:
            if (to_cents(choice.typed.IMPO_REAL) > 0) out.push_back(choice.typed);
            break;
        default: break;
    }
    for (Darf& d : out) {
        d.DF_PGTO = pay;
        CALCJU(d, rates);
    }
    return out;
}

bool DarfRun::MENU_DARF(reports::PrintRun& r, Declaration& decl) {
    Operator& op = r.op();
    if (!r.ui) return true;  // no screen: the preset choice
    Ui& ui = *r.ui;
    for (;;) {
        PickOptions o;
        const int line = pick_list(ui, cp("Impressão de Darfes"), kind_lines(), 1, o);
        if (line == 0) return false;  // SAIDARF
        DarfChoice c = choice;
        c.kind = kKinds[line - 1];
        c.first = c.last = 1;
        c.person.clear();
        if (c.kind == DATAS) {
            // The quota due dates and the dollar rate of the installation.
            std::vector<Value> dates;
            for (Date d : settings.VCTO) dates.emplace_back(d);
            Value dollar(settings.VAL_DOLAR);
            std::vector<EntryField> fields;
            for (std::size_t i = 0; i < dates.size(); ++i)
                fields.push_back({std::to_string(i + 1) + "a quota", &dates[i], "@D", ""});
            fields.push_back({"Valor US$", &dollar, "@z 99.9999", ""});
            if (entry_dialog(ui, cp("Vencimentos"), fields)) {
                for (std::size_t i = 0; i < dates.size(); ++i) settings.VCTO[i] = dates[i].date();
                settings.VAL_DOLAR = dollar.number();
                if (store && !store->save(settings)) op.error(cp("As datas não puderam ser gravadas"));
            }
            continue;
        }
        if (c.kind == QUOTA) {
            const int how = pick_list(ui, cp("Quotas"), {cp("Só uma Quota  "), cp("Várias Quotas ")});
            if (how == 0) continue;
            if (!ask_number(ui, "Quota", how == 1 ? "Quota: " : "Primeira quota: ", c.first, "9")) continue;
            c.last = c.first;
            if (how == 2 && !ask_number(ui, "Quota", "Última quota: ", c.last, "9")) continue;
            if (!CONF_QUOT(op, c.first, int(decl.sum.QTD_QUOTA)) || !CONF_QUOT(op, c.last, int(decl.sum.QTD_QUOTA)) ||
                !VE_MPG2(op, c.first, c.last))
                continue;
            if (c.last > c.first) {
                const std::string n = std::to_string(c.last - c.first + 1);
                c.together = op.ask_yes_no(cp("Ao imprimir os " + n + " Darfes como serão as quotas futuras?\n"
                                              "Responder SIM se for pagar as " + n + " quotas no mesmo mês \n"
                                              "Responder NAO se for imprimir apenas o valor das quotas.    "),
                                           'S') == 'S';
            }
        } else if (c.kind == CARNE_LEAO || c.kind == RENDA_VARIAVEL || c.kind == FUNDO) {
            const std::vector<std::string> people = people_with_rows(decl, c.kind);
            if (people.empty() && c.kind != CARNE_LEAO) {
                op.message(cp("Esse contribuinte não tem Ganho em Renda Variável"));
                continue;
            }
            const bool titular = std::find(people.begin(), people.end(), "") != people.end();
            const bool dependants = std::any_of(people.begin(), people.end(), [](const std::string& p) { return !p.empty(); });
            bool whose_titular = !dependants;
            if (titular && dependants)
                whose_titular = op.ask_yes_no(cp("Responda com Sim para Darf do Titular\n Não para Darf do Dependente."), 'S') == 'S';
            if (!whose_titular) {
                Value cpf(std::string(11, ' '));
                if (!entry_dialog(ui, cp("Dependente"), {{cp("CPF do Dependente"), &cpf, "@R 999.999.999-99", ""}})) continue;
                c.person = trim(cpf.text());
                if (std::find(people.begin(), people.end(), c.person) == people.end()) {
                    op.message(cp("Esse dependente não tem rendimentos!"));
                    continue;
                }
            }
            const int how = pick_list(ui, cp("Meses"), {cp("Só um Mês  "), cp("Vários Meses ")});
            if (how == 0) continue;
            if (!ask_number(ui, "Mês", how == 1 ? "Mês: " : "Mês inicial: ", c.first) || !VE_MPAG(op, c.first)) continue;
            c.last = c.first;
            if (how == 2 && (!ask_number(ui, "Mês", "Mês final: ", c.last) || !VE_MPG2(op, c.first, c.last))) continue;
        } else if (c.kind == GANHO_CAPITAL) {
            if (!ask_number(ui, "Ganho de Capital", "Número do ganho: ", c.gain)) continue;
            c.first = 1;
            c.last = 12;
        } else if (c.kind == QUALQUER) {
            Darf& t = c.typed;
            t.kind = QUALQUER;
            Value period(t.DF_PERIODO), who(pad_right(t.cpf, 14)), code(pad_right(t.DF_CODIG, 4)),
                reference(pad_right(t.DF_REFER, 16)), due(t.DF_VCTO), amount(t.IMPO_REAL), name(pad_right(t.name, 35)),
                phone(pad_right(t.phone, 9));
            std::array<Value, 5> lines;
            for (std::size_t i = 0; i < 5; ++i) lines[i] = Value(pad_right(t.DF_OUTR[i], 35));
            std::vector<EntryField> fields = {
                {cp("Período de apuração"), &period, "@D", ""},   {"CPF/CNPJ", &who, "@R 99999999999999", ""},
                {cp("Código da receita"), &code, "@r 9999", ""},  {cp("Nro de referência"), &reference, "@r 9999999999999999", ""},
                {"Vencimento", &due, "@D", ""},                   {"Valor", &amount, "@Ez 99,999,999.99", ""},
                {"Nome", &name, "@!", ""},                        {"Telefone", &phone, "@R 99999-9999", ""}};
            for (std::size_t i = 0; i < 5; ++i) fields.push_back({"Texto " + std::to_string(i + 1), &lines[i], "", ""});
            if (!entry_dialog(ui, cp("Darf Qualquer"), fields)) continue;
            t.DF_PERIODO = period.date();
            t.cpf = trim(who.text());
            t.DF_CODIG = trim(code.text());
            t.DF_REFER = trim(reference.text());
            t.DF_VCTO = due.date();
            t.IMPO_REAL = ROUND(amount.number(), 2);
            t.name = trim(name.text());
            t.phone = trim(phone.text());
            for (std::size_t i = 0; i < 5; ++i) t.DF_OUTR[i] = trim_right(lines[i].text());
        }

        // The payment date (VALI_DATA) and the confirmation.
        for (bool again = true; again;) {
            again = false;
            Value pay(c.payment.empty() ? today() : c.payment);
            if (!entry_dialog(ui, cp("Data de pagamento"), {{cp("Data do pagamento "), &pay, "@D", ""}})) break;
            Date when = payment_day(pay.date(), &op);
            if (when.empty()) {
                again = true;
                continue;
            }
            c.payment = when;
            const std::vector<Darf> darfs = BUS_IMPO(decl, settings, c, tax::selic_of(decl), &op);
            if (darfs.empty()) break;
            const Darf& d = darfs.front();
            const Date first_day = tax::PROX_DIA(d.DF_VCTO);
            if (when > d.DF_VCTO && when < first_day) {
                op.error(cp("O dia p/ pagamento deve ser maior ou igual a ") + DTOC(first_day));
                again = true;
                continue;
            }
            auto money = [](double v) { return transform(Value(v), "@E 99,999,999.99"); };
            auto rate = [](double pct) { return to_cents(pct) > 0 ? " " + transform(Value(pct), "@EZ 99.99") + "%" : std::string(); };
            const std::string summary =
                "02-Periodo de apuracao " + DTOC(d.DF_PERIODO) + "\n04-Codigo da receita   " + d.DF_CODIG +
                "\n06-Data de Vencimento  " + DTOC(d.DF_VCTO) + "\nPrim. dia util apos Vcto " + DTOC(first_day) +
                "\n07-Valor do principal " + money(d.IMPO_REAL) + "\n08-Valor da Multa     " + money(d.VAL_MULTA) +
                rate(d.DF_MULTA) + "\n09-Valor dos juros    " + money(d.VAL_JURO) + rate(d.DF_JURO) +
                "\n10-Valor Total        " + money(d.VAL_TOTAL) +
                (darfs.size() > 1 ? "\n(" + std::to_string(darfs.size()) + " Darfes)" : "") + cp("\n\nConfirma a alteração ?");
            const char answer = op.ask_yes_no_cancel(summary, 'I');
            if (answer == 'N') {
                again = true;
                continue;
            }
            if (answer == 'S') {
                choice = c;
                return true;
            }
        }
    }
}

bool DarfRun::FAZ_A_IMPRESSAO(reports::PrintRun& r, const std::vector<Darf>& darfs) {
    if (darfs.empty()) return false;
    if (r.ARQ_IMP == " " || !r.file.is_open()) {
        if (!reports::PREP_IMP(r)) {
            // No print file: the run ends.
            r.stopped = true;
            return false;
        }
    }
    SlipOptions options;
    options.QUEMOD = std::clamp(r.sel.QUEMOD, 1, 3);
    options.NRO_VIAS = r.sel.NRO_VIAS;
    options.NDESLOC = NDESLOC;
    FAZ_DARF(r.file, darfs, options);
    if (reports::print_write_failed(r)) {
        r.stopped = true;
        return false;
    }
    const bool routed = reports::IMP_TXT(r, FAZONOME(darfs));
    // A fresh print file for the next kind or client.
    if (!reports::PREP_IMP(r)) {
        r.stopped = true;
        return false;
    }
    return routed;
}

bool DarfRun::PREP_DARF(reports::PrintRun& r) {
    Declaration* decl = r.declaration();
    if (!decl || finished || r.stopped) return false;
    const tax::SelicRates& rates = tax::selic_of(*decl);
    const bool one_client = r.sel.QUECON == 1;
    if (!PRIM_DARF) {
        // The further clients of a run: the same choice, printed without the screen; a client
        // paying by automatic debit gets none.
        if (yes(decl->reg.DEBITAUT)) return false;
        return FAZ_A_IMPRESSAO(r, BUS_IMPO(*decl, settings, choice, rates, nullptr));
    }
    Operator& op = r.op();
    check_selic_current(op, decl->tax.ANOMES, today());
    if (r.sel.QUEMOD == PRE_IMPRESSO && r.ui) ask_number(*r.ui, "Darf", "Informe deslocamento vertical: ", NDESLOC);
    if (!one_client && (r.settings.NOMEIMP == "NAO DOS" || r.settings.NOMEIMP == "Sem Impressora"))
        op.message(cp("Com a impressora ") + r.settings.NOMEIMP + cp(" os Darfes serão\nimpressos separadamente na pasta: \n") +
                   r.settings.work_folder);
    bool printed = false;
    while (!finished) {
        if (!MENU_DARF(r, *decl)) {
            finished = true;
            break;
        }
        printed = FAZ_A_IMPRESSAO(r, BUS_IMPO(*decl, settings, choice, rates, &op)) || printed;
        if (r.stopped) break;
        if (!one_client) {
            PRIM_DARF = false;
            break;
        }
        if (!r.ui || op.ask_yes_no(cp("Outro tipo de DARF? "), 'N') != 'S') finished = true;
    }
    // One client: routed here, not again at the end of the run.
    if (one_client && !r.stopped) r.CAN_IMP = true;
    return printed;
}

}  // namespace tarvo::darf
