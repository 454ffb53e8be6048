// Page 18: the client's earlier years as the filing program transmitted them (table ULTANOS),
// one 15-character column per base year, oldest first: assets and debts at the two year ends,
// the income totals, the payments, the model, the deductions, the tax base, the tax paid and
// what the declaration came to.
#include <algorithm>
#include <functional>

#include "core/cp850.h"
#include "core/picture.h"
#include "core/text.h"
#include "reports/page_parts.h"
#include "store/access.h"

namespace tarvo::reports {

using namespace detail;

namespace {

constexpr int kUltAnos = 80;
constexpr int kLabelWidth = 34;  // the labels; the years' columns follow
constexpr int kColumn = 15;
constexpr std::size_t kMostYears = 6;  // what fits the condensed line

struct Year {
    std::string base, model;
    int result = 0;
};

// The rows of amounts: label and field, in the order printed.
struct AmountRow {
    const char* label;
    const char* field;
};
constexpr AmountRow kAssetsAndIncome[] = {
    {"Bens em 31/12 do ano anterior", "BENSANA"},
    {"Bens em 31/12 do ano-base", "BENSBASE"},
    {"Dividas em 31/12 do ano anterior", "DIVANA"},
    {"Dividas em 31/12 do ano-base", "DIVBASE"},
    {"Rendimentos tributaveis", "TOTRTRIB"},
    {"Rendimentos isentos", "TOTRISEN"},
    {"Rendimentos trib. exclusiva", "TOTRTRIE"},
    {"Pagamentos efetuados", "TOTPAGTO"},
};
constexpr AmountRow kTax[] = {
    {"Deducoes", "ABATIMEN"},
    {"Base de calculo", "BASECALC"},
    {"Imposto pago", "TOTIMPOS"},
    {"Aliquota efetiva (%)", "ALIQEFET"},
    {"Valor a pagar ou restituir", "VALIRPF"},
};
constexpr const char* kResult[] = {"   Sem Imposto", "     Irpf Pago", "   Restituicao", " Deb. Automat."};

std::vector<std::pair<Year, std::vector<double>>> years_of(PageContext& c) {
    std::vector<std::pair<Year, std::vector<double>>> out;
    if (!c.install || !c.d) return out;
    store::Access& a = *c.install;
    const bool was_open = a.is_open({kUltAnos, store::Role::Table});
    if (!was_open && !a.ABERTURA(kUltAnos, true)) return out;
    if (!a.is_open({kUltAnos, store::Role::Table})) return out;
    store::Table& t = a.area(kUltAnos);
    const std::size_t saved = t.order();
    t.set_order(1);  // CPF + ANOBASE: the client's years, oldest first
    const std::string cpf = trim(c.d->reg.CPF);
    for (bool found = !cpf.empty() && t.seek(Value(cpf)); found && !t.eof() && trimmed(t, "CPF") == cpf; t.skip()) {
        Year y;
        y.base = trimmed(t, "ANOBASE");
        y.model = trimmed(t, "COMPLETA");
        y.result = int(number(t, "RESULTAD"));
        std::vector<double> v;
        for (const AmountRow& r : kAssetsAndIncome) v.push_back(number(t, r.field));
        for (const AmountRow& r : kTax) v.push_back(number(t, r.field));
        out.emplace_back(y, v);
    }
    t.set_order(saved);
    if (!was_open) a.close(kUltAnos);
    if (out.size() > kMostYears) out.erase(out.begin(), out.end() - std::ptrdiff_t(kMostYears));
    return out;
}

std::string column(std::string_view text) { return pad_left(std::string(text), std::size_t(kColumn)); }

}  // namespace

void earlier_years(PageContext& c) {
    CABEC_PAG(c, 0);
    line(c, 0, "HISTORICO DAS DECLARACOES DOS ANOS ANTERIORES");
    const auto years = years_of(c);
    if (years.empty()) {
        line(c, 0, cp("Cadastro histórico não encontrado!"));
        return;
    }
    const auto row = [&](std::string_view label, const std::function<std::string(std::size_t)>& cell) {
        c.at(0, label);
        for (std::size_t i = 0; i < years.size(); ++i) c.at(kLabelWidth + int(i) * kColumn, cell(i));
        line(c, kLabelWidth + int(years.size()) * kColumn, "");
    };
    line(c, 0, c.STRING1 + c.LIN_DIV2);
    row("Ano-base", [&](std::size_t i) { return column(years[i].first.base); });
    line(c, 0, c.LIN_DIV2);
    std::size_t v = 0;
    for (const AmountRow& r : kAssetsAndIncome) {
        const std::size_t at = v++;
        row(r.label, [&](std::size_t i) { return " " + money(years[i].second[at]); });
    }
    row("Tipo da declaracao", [&](std::size_t i) { return column(years[i].first.model == "S" ? "Completa" : "Simples"); });
    for (const AmountRow& r : kTax) {
        const std::size_t at = v++;
        const bool rate = std::string_view(r.field) == "ALIQEFET";
        row(r.label, [&](std::size_t i) {
            const double value = years[i].second[at];
            return rate ? column(transform(Value(value), "@Ez 999.99")) : " " + money(value);
        });
    }
    row("Resultado", [&](std::size_t i) {
        const int result = years[i].first.result;
        return " " + std::string(result >= 0 && result <= 3 ? kResult[result] : kResult[0]);
    });
    line(c, 0, c.LIN_DIV2);
}

}  // namespace tarvo::reports
