#include "tax/account_entries.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "core/ids.h"

namespace tarvo::tax {
namespace {

bool yes(const std::string& flag) { return trim(flag) == "S"; }
bool asks_number(const store::ContasRecord& a) { return yes(a.TEMCPF) || yes(a.TEMCGC); }
int page(const store::ContasRecord& a) { return int(a.PAGINA); }
int line(const store::ContasRecord& a) { return int(a.LINHA); }
std::string month_field(const char* prefix, int m) { return prefix + STRZERO(m, 2); }

const store::ContasRecord* account_of(const Chart& chart, const store::Imp13Record& e) {
    const auto it = chart.find(trim(e.CDCONTA));
    if (it == chart.end() || trim(it->second.CDSTATUS) != "S") return nullptr;
    return &it->second;
}

// The months an entry covers: first to last, or the first alone when the last is before it.
std::pair<int, int> months_of(const store::Imp13Record& e) {
    const int first = int(e.MESINI);
    int last = int(e.MESFIM);
    if (last < first) last = first;
    return {first, std::min(last, 12)};
}

template <class R>
double sum_months(const R& r, const char* prefix) {
    double s = 0;
    for (int m = 1; m <= 12; ++m) s += r.get(month_field(prefix, m)).number();
    return s;
}

// The field of table 2 an entry of page 3 or 4 writes, by line; empty when none.
std::string exempt_field(int page, int line) {
    static const std::map<int, const char*> page3{{1, "I1_29"},  {3, "I1_30"},  {5, "I1_15"},  {6, "I1_17"},
                                                  {7, "I1_18"},  {8, "I1_37"},  {9, "I1_16"},  {10, "I1_23"},
                                                  {12, "I1_31"}, {13, "I1_13"}, {14, "I1_14"}, {15, "I1_24"},
                                                  {16, "I1_25"}, {17, "I1_26"}, {18, "I1_27"}, {19, "I1_28"},
                                                  {24, "I1_9"}};
    static const std::map<int, const char*> page4{{4, "I1_38"}, {8, "I1_32"}, {9, "I1_33"}, {10, "I1_34"}};
    const auto& m = page == 3 ? page3 : page4;
    const auto it = m.find(line);
    return it == m.end() ? std::string() : it->second;
}

std::string summary_field(const std::string& code, int page, int line) {
    if (page == 13) return line == 31 ? "I13_31" : line == 32 ? "I13_32" : "";
    switch (line) {
    case 2: return "I3_02";
    case 21: return "I3_21";
    case 22: return "I3_22";
    case 23: return "I3_23";
    case 4:
        return code == "5041"   ? "I3_04GCPV"
               : code == "5042" ? "I3_04UNIC"
               : code == "5043" ? "I3_04REDU"
               : code == "5044" ? "I3_04EXTR"
                                : "";
    default: return "";
    }
}

std::string page1_field(int line) {
    static const std::map<int, const char*> m{{4, "I1_4"},  {5, "I1_5"},  {6, "I1_6"},  {7, "I1_7"},
                                              {8, "I1_39"}, {9, "I1_19"}, {10, "I1_20"}};
    const auto it = m.find(line);
    return it == m.end() ? std::string() : it->second;
}

// Where an entry posts: the same target for two entries means the later value replaces.
struct Target {
    int table = 0;  // 0: nowhere
    std::string key;
    std::string field;
    bool operator==(const Target&) const = default;
};

Target target_of(const store::ContasRecord& a, const store::Imp13Record& e) {
    const std::string number = CONTAPONTO(trim(e.NROCGCCPF));
    const std::string dep = trim(e.CPFDEPEN);
    const std::string code = trim(a.CDCONTA);
    switch (page(a)) {
    case 1: {
        const std::string f = page1_field(line(a));
        return f.empty() ? Target{} : Target{2, (dep.empty() ? "J" : "D" + dep) + "|" + trim(number), f};
    }
    case 13:
    case 3: {
        const std::string f = summary_field(code, page(a), line(a));
        if (!f.empty()) return Target{1, "", f};
        if (page(a) == 13) return Target{};
        const std::string g = exempt_field(3, line(a));
        return g.empty() ? Target{} : Target{2, "new", g};  // a new line each time: nothing replaced
    }
    case 4: {
        const std::string g = exempt_field(4, line(a));
        return g.empty() ? Target{} : Target{2, "new", g};
    }
    case 2:
        if (line(a) < 1 || line(a) > 5) return Target{};
        return Target{2, "month|" + std::to_string(line(a)) + "|" + trim(e.DESCONTA) + "|" + dep, "I1_4"};
    case 6:
        return Target{6, trim(number) + "|" + std::to_string(line(a)), "I6_4"};
    default: return Target{};
    }
}

}  // namespace

std::optional<store::ContasRecord> VE_CONTA(Operator& op, const Chart& chart, const std::string& code) {
    const auto it = chart.find(trim(code));
    if (it == chart.end()) {
        op.error(cp("Código não existente!"));
        return std::nullopt;
    }
    if (trim(it->second.CDSTATUS) != "S") {
        op.error(cp("Atenção! Essa conta é só título. Use uma conta detalhada"));
        return std::nullopt;
    }
    return it->second;
}

bool VEDAT(const store::ContasRecord& account, int first_month, int last_month) {
    if (last_month != 0 && (last_month < first_month || last_month > 13)) return false;
    if (first_month >= 1 && first_month <= 12) return true;
    return first_month == 0 && page(account) > 5;
}

std::string check_entry(const store::ContasRecord& a, store::Imp13Record& e) {
    if (asks_number(a) && trim(e.NROCGCCPF).empty() && page(a) != 2) return "Falta preencher o CNPJ ou CPF";
    if (yes(a.LIVROCX) && e.MESINI == 0 && page(a) < 5 && !(page(a) == 2 && line(a) == 6))
        return cp("Falta preencher o mês de lançamento");
    if (e.VALODESP == 0) return "Falta preencher o valor";
    if (yes(a.TEMDESCR)) {
        if (trim(e.DESCONTA).empty()) return "Falta preencher o Nome da fonte";
    } else {
        e.DESCONTA = a.NMDESCRICA.substr(0, 60);
    }
    if (yes(a.TEMOBSV) && trim(e.DESCRI).empty()) return cp("Falta preencher a Descrição do Outros");
    return {};
}

int replaced_entry(const Chart& chart, const std::vector<store::Imp13Record>& entries, const store::Imp13Record& e) {
    const store::ContasRecord* a = account_of(chart, e);
    if (!a) return -1;
    const Target t = target_of(*a, e);
    if (t.table == 0 || t.key == "new") return -1;
    for (std::size_t i = entries.size(); i-- > 0;) {
        const store::Imp13Record& other = entries[i];
        if (&other == &e || other.LANCADO) continue;
        const store::ContasRecord* b = account_of(chart, other);
        if (!b || target_of(*b, other) != t) continue;
        // Page 2 and 6 months: replaced only where the months meet.
        if (t.table != 1 && (page(*a) == 2 || (page(*a) == 6 && e.MESINI != 0))) {
            const auto [f1, l1] = months_of(e);
            const auto [f2, l2] = months_of(other);
            if (l1 < f2 || l2 < f1) continue;
        }
        return int(i);
    }
    return -1;
}

int post_entries(Operator& op, const Chart& chart, const std::string& cpf, std::vector<store::Imp13Record>& entries,
                 PostingTargets& t) {
    int count = 0;
    for (store::Imp13Record& e : entries) {
        if (e.LANCADO) continue;
        e.LANCADO = true;
        ++count;
        const store::ContasRecord* a = account_of(chart, e);
        if (!a) continue;
        const Target target = target_of(*a, e);
        if (target.table == 0) continue;
        const std::string number = CONTAPONTO(trim(e.NROCGCCPF));
        const std::string dep = trim(e.CPFDEPEN);
        const std::string name = trim(e.DESCONTA);
        const double value = e.VALODESP;
        switch (target.table) {
        case 1: {
            if (!t.summary) {
                t.summary = store::Imp01Record{};
                t.summary->CPF = cpf;
            }
            t.summary->set(target.field, Value(value));
            break;
        }
        case 2: {
            if (page(*a) == 2) {
                const auto [first, last] = months_of(e);
                if (first < 1 || first > 12) break;  // a page 2 entry without its month is not applied
                static const char* const kinds[] = {"", "F", "E", "L", "P", "I"};
                const std::string kind = kinds[line(*a)];
                const std::string line_name = line(*a) == 4 ? "Carne do INSS" : line(*a) == 5 ? "Receita Federal" : name;
                const bool dependant = asks_number(*a) && !dep.empty();
                auto it = std::find_if(t.income.begin(), t.income.end(), [&](const store::Imp02Record& r) {
                    return trim(r.I1_1) == kind && trim(r.I1_2) == trim(line_name) &&
                           (dependant ? trim(r.I1_8) == dep : trim(r.I1_11) != "N");
                });
                if (it == t.income.end()) {
                    store::Imp02Record r;
                    r.CPF = cpf;
                    r.I1_1 = kind;
                    r.I1_2 = line_name;
                    t.income.push_back(r);
                    it = t.income.end() - 1;
                }
                it->I1_11 = dependant ? "N" : "S";
                if (dependant) it->I1_8 = dep;
                for (int m = first; m <= last; ++m) it->set(month_field("I1_4", m), Value(value));
                it->I1_4 = sum_months(*it, "I1_4");
                break;
            }
            const std::string person = dep.empty() ? "J" : "D";
            store::Imp02Record* r = nullptr;
            if (page(*a) == 1) {
                const auto it = std::find_if(t.income.begin(), t.income.end(), [&](const store::Imp02Record& x) {
                    return trim(x.I1_3) == trim(number) && trim(x.I1_1) == person && (dep.empty() || trim(x.I1_8) == dep);
                });
                if (it != t.income.end()) r = &*it;
            }
            if (!r) {
                t.income.emplace_back();
                r = &t.income.back();
                r->CPF = cpf;
            }
            r->I1_1 = person;
            r->I1_2 = name;
            r->I1_3 = number;
            if (!dep.empty()) r->I1_8 = dep;
            r->set(target.field, Value(value));
            if (page(*a) != 1 && (target.field == "I1_9" || target.field == "I1_34")) r->I1_35 = trim(e.DESCRI);
            break;
        }
        case 6: {
            double dependant_number = 0;
            if (line(*a) < 37 && !dep.empty()) {
                if (t.dependants.empty()) {
                    op.error(cp("O lancamento indicou CPF de dependente não existente"));
                    break;
                }
                const auto d = std::find_if(t.dependants.begin(), t.dependants.end(),
                                            [&](const store::Imp03Record& x) { return TIRA_PONTO(x.CPFDEPEN) == dep; });
                if (d == t.dependants.end()) {
                    op.error("Lancamento para dependente nao existente");
                    break;
                }
                dependant_number = d->NRODEPEN;
            }
            auto it = std::find_if(t.payments.begin(), t.payments.end(), [&](const store::Imp06Record& p) {
                return line(*a) == 50 ? (p.I6_3 == 50 && trim(p.I6_1) == name) : trim(p.I6_2) == trim(number);
            });
            if (it == t.payments.end()) {
                store::Imp06Record p;
                p.CPF = cpf;
                t.payments.push_back(p);
                it = t.payments.end() - 1;
            }
            it->I6_1 = name;
            if (line(*a) != 50) it->I6_2 = number;
            it->I6_3 = line(*a);
            it->I6_6 = dependant_number;
            if (e.MESINI == 0) {
                it->I6_4 = value;
            } else {
                const auto [first, last] = months_of(e);
                for (int m = std::max(first, 1); m <= last; ++m) it->set(month_field("I6_4", m), Value(value));
                it->I6_4 = sum_months(*it, "I6_4");
            }
            break;
        }
        default: break;
        }
    }
    return count;
}

std::string posting_message(int count) {
    const std::string s = count > 1 ? "s" : "";
    return "Feito" + s + " " + STR(count, 3) + " lancamento" + s;
}

}  // namespace tarvo::tax
