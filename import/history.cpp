#include "import/history.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/text.h"
#include "entry/list_engine.h"
#include "import/filing_file.h"
#include "import/values.h"
#include "model/declaration.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::import {
namespace {

constexpr int kUltAnos = 80;
constexpr int kRegister = 9;

// Where the values stand in a record of the declaration file (1-based, as the published
// layout places them).
struct Totals {
    const char* type;
    int taxable, deductions, base, due, refund, to_pay, exempt, exclusive;
    int assets_before, assets_after, debts_before, debts_after, rate;
    int paid;  // 0: the record gives no total of the tax paid
};
// "20" the complete model, "18" the simplified one (its deductions are the simplified discount).
constexpr Totals kComplete{"20", 66, 183, 196, 235, 365, 378, 470, 483, 405, 418, 431, 444, 886, 352};
constexpr Totals kSimplified{"18", 14, 27, 40, 53, 118, 131, 158, 171, 275, 288, 366, 379, 704, 0};
// The closing record counts the records of each type: "18" at 30, "20" at 40 (five digits).
constexpr int kClosingCount18 = 30, kClosingCount20 = 40;
// Record 26: the amount paid.
constexpr int kPaymentAmount = 106;
// Record 16: the model (388, "S" complete), the automatic debit (428).
constexpr int kModel = 388, kDebit = 428;
// Header: the base year.
constexpr int kBaseYear = 13;

bool digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }

// A number of `count` digits at `first` (a blank field is 0), divided by 10^decimals.
bool number_at(const FilingRecord& r, int first, int count, int decimals, double& out, Fault& fault, const char* name) {
    const std::string text = r.field(std::size_t(first), std::size_t(count));
    if (text.empty()) {
        out = 0;
        return true;
    }
    if (!digits(text)) {
        fault = {r.line, std::string("registro ") + r.type() + " " + name, cp("valor \"") + text + cp("\" não é um número")};
        return false;
    }
    out = ROUND(std::stod(text) / (decimals == 2 ? 100.0 : 1.0), decimals);
    return true;
}

// The CPF a file name begins with, for a file that could not be read: its old record stays.
std::string cpf_of_name(const std::string& name) {
    const std::string head = name.substr(0, std::min<std::size_t>(11, name.size()));
    return head.size() == 11 && digits(head) ? head : std::string();
}

}  // namespace

bool read_year_summary(const std::string& path, int exercise, YearSummary& out, Fault& fault) {
    out = {};
    FilingFile f;
    if (!read_filing_file(path, f, fault, false, exercise)) return false;
    out.rectifying = f.rectifying;
    const FilingRecord& id = f.records.front();
    std::string why;
    if (!check_cpf(id.field(3, 11), out.CPF, why)) {
        fault = {id.line, "registro 16 CPF", why};
        return false;
    }
    const std::string base = f.header.field(kBaseYear, 4);
    if (base != std::to_string(exercise - 1)) {
        fault = {f.header.line, "ANO_BASE", cp("ano-base ") + (base.empty() ? std::string("?") : base) + cp(", não ") +
                                                std::to_string(exercise - 1)};
        return false;
    }
    out.ANOBASE = base;
    out.NOMECONTR = id.field(14, 53);
    const bool complete = UPPER(id.field(kModel, 1)) == "S";
    out.COMPLETA = complete ? "S" : "N";
    const Totals& t = complete ? kComplete : kSimplified;
    const FilingRecord* totals = nullptr;
    int found = 0;
    for (const FilingRecord& r : f.records) {
        if (r.type() == t.type) {
            ++found;
            if (!totals) totals = &r;
        } else if (r.type() == "26") {
            double paid = 0;
            if (!number_at(r, kPaymentAmount, 13, 2, paid, fault, "VR_PAGTO")) return false;
            out.TOTPAGTO = ROUND(out.TOTPAGTO + paid, 2);
        }
    }
    // The closing record says how many totals records the file has: one missing (a line taken
    // out whole keeps every other control number right) refuses the file.
    const FilingRecord& closing = f.records.back();
    double counted = 0;
    if (!number_at(closing, complete ? kClosingCount20 : kClosingCount18, 5, 0, counted, fault, complete ? "QT_R20" : "QT_R18"))
        return false;
    if (!totals || int(counted) != found) {
        fault = {closing.line, std::string("registro ") + t.type,
                 !totals ? cp("falta o registro de totais ") + t.type + (complete ? cp(" da declaração completa") : cp(" da declaração simplificada"))
                         : cp("o encerramento (T9) conta ") + std::to_string(int(counted)) + cp(" registro(s) ") + t.type + cp(", o arquivo tem ") +
                               std::to_string(found)};
        return false;
    }
    const FilingRecord& r = *totals;
    double due = 0, refund = 0, to_pay = 0;
    const bool ok = number_at(r, t.taxable, 13, 2, out.TOTRTRIB, fault, "rendimentos tributaveis") &&
                    number_at(r, t.deductions, 13, 2, out.ABATIMEN, fault, complete ? "VR_DEDUC" : "VR_DESCIMP") &&
                    number_at(r, t.base, 13, 2, out.BASECALC, fault, "VR_BASECALC") &&
                    number_at(r, t.due, 13, 2, due, fault, "imposto devido") &&
                    number_at(r, t.refund, 13, 2, refund, fault, "imposto a restituir") &&
                    number_at(r, t.to_pay, 13, 2, to_pay, fault, "VR_IMPPAGAR") &&
                    number_at(r, t.exempt, 13, 2, out.TOTRISEN, fault, "rendimentos isentos") &&
                    number_at(r, t.exclusive, 13, 2, out.TOTRTRIE, fault, "rendimentos exclusivos") &&
                    number_at(r, t.assets_before, 13, 2, out.BENSANA, fault, "bens anterior") &&
                    number_at(r, t.assets_after, 13, 2, out.BENSBASE, fault, "bens atual") &&
                    number_at(r, t.debts_before, 13, 2, out.DIVANA, fault, "dividas anterior") &&
                    number_at(r, t.debts_after, 13, 2, out.DIVBASE, fault, "dividas atual") &&
                    number_at(r, t.rate, 5, 2, out.ALIQEFET, fault, "aliquota efetiva") &&
                    (t.paid == 0 || number_at(r, t.paid, 13, 2, out.TOTIMPOS, fault, "VR_TOTIMPPAGO"));
    if (!ok) return false;
    // The simplified record gives no total of the tax paid: what was due less what was left to
    // pay, plus what is refunded.
    if (t.paid == 0) out.TOTIMPOS = std::max(0.0, ROUND(due - to_pay + refund, 2));
    if (out.ALIQEFET > 99.99) {
        fault = {r.line, std::string("registro ") + t.type + " aliquota efetiva", cp("alíquota acima de 99,99%")};
        return false;
    }
    if (to_pay > 0) {
        out.RESULTAD = UPPER(id.field(kDebit, 1)) == "S" ? kAutomaticDebit : kTaxPaid;
        out.VALIRPF = to_pay;
    } else if (refund > 0) {
        out.RESULTAD = kRefund;
        out.VALIRPF = refund;
    }
    return true;
}

std::vector<std::string> registered_clients(store::Access& access, const std::vector<std::string>& folders) {
    std::set<std::string> cpfs;
    std::vector<std::string> all{access.settings.data_folder};
    for (const std::string& f : folders)
        if (std::none_of(all.begin(), all.end(), [&](const std::string& a) { return folder_path(a) == folder_path(f); })) all.push_back(f);
    for (const std::string& folder : all) {
        store::Access a(access.op());
        a.settings = access.settings;
        a.settings.data_folder = folder_path(folder);
        if (store::find_file(a.path_of(*store::find_table(kRegister)) + ".DBF").empty()) continue;
        if (!a.ABERTURA(kRegister) || !a.is_open(store::WorkArea{kRegister, store::Role::Table})) continue;
        store::Table& t = a.area(kRegister);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted()) cpfs.insert(trim(t.get("CPF").text()));
        a.close_all();
    }
    return {cpfs.begin(), cpfs.end()};
}

HistoryCounts BUSCAESTA(store::Access& access, const std::vector<std::string>& registered, const std::string& transmitted,
                        int exercise, const std::function<void(const HistoryCounts&)>& progress) {
    Operator& op = access.op();
    HistoryCounts c;
    std::vector<std::string> files = store::folder_entries(transmitted, [](const std::string& n) { return UPPER(n).ends_with(".DEC"); });
    std::sort(files.begin(), files.end());
    c.files = int(files.size());
    if (progress) progress(c);
    // Every file read first; what is written waits for the last one.
    struct Read {
        YearSummary summary;
    };
    std::vector<Read> read;
    std::set<std::string> kept;  // clients whose file was refused: their record stays
    bool unknown = false;        // a file refused whose client is not known: no record goes
    for (const std::string& path : files) {
        if (op.escape_pressed() && op.ask_yes_no(cp("Abandona a busca dos históricos? S/N"), 'N') == 'S') {
            c.abandoned = true;
            return c;
        }
        const std::string name = file_name(path);
        op.status(cp("Lendo ") + name);
        Read r;
        Fault fault;
        if (!read_year_summary(path, exercise, r.summary, fault)) {
            report_faults(op, name, {fault});
            ++c.refused;
            if (const std::string cpf = cpf_of_name(name); !cpf.empty()) kept.insert(cpf);
            else unknown = true;
        } else {
            read.push_back(r);
        }
        if (progress) progress(c);
    }
    std::vector<DeclarationKey> keys;
    for (const Read& r : read) keys.push_back({r.summary.CPF, exercise, r.summary.rectifying});
    const std::vector<bool> hidden = hidden_by_rectifying(keys);
    // One record per client: a rectifying declaration over its original; of two of the same
    // kind, the later in name order.
    std::map<std::string, YearSummary> chosen;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (hidden[i]) {
            ++c.hidden;
            continue;
        }
        const std::string& cpf = read[i].summary.CPF;
        if (!std::binary_search(registered.begin(), registered.end(), cpf)) {
            ++c.unregistered;
            continue;
        }
        chosen[cpf] = read[i].summary;
    }
    op.status("");
    if (files.empty()) return c;
    if (!access.ABERTURA(kUltAnos, true) || !access.is_open(store::WorkArea{kUltAnos, store::Role::Table})) {
        op.error(cp("Não foi possível abrir a tabela dos históricos (ULTANOS)."));
        c.refused += int(chosen.size());
        return c;
    }
    store::Table& t = access.area(kUltAnos);
    const std::string year = std::to_string(exercise - 1);
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || trim(t.get("ANOBASE").text()) != year) continue;
        const std::string cpf = trim(t.get("CPF").text());
        if (chosen.count(cpf) || (!unknown && !kept.count(cpf))) t.delete_record();
    }
    t.commit();
    for (const auto& [cpf, s] : chosen) {
        if (!t.append_blank()) break;
        t.put("CPF", Value(s.CPF));
        t.put("ANOBASE", Value(s.ANOBASE));
        t.put("NOMECONTR", Value(s.NOMECONTR));
        t.put("COMPLETA", Value(s.COMPLETA));
        t.put("RESULTAD", Value(double(s.RESULTAD)));
        for (const auto& [field, v] : std::initializer_list<std::pair<const char*, double>>{
                 {"TOTIMPOS", s.TOTIMPOS}, {"TOTRTRIB", s.TOTRTRIB}, {"TOTRISEN", s.TOTRISEN}, {"TOTRTRIE", s.TOTRTRIE},
                 {"TOTPAGTO", s.TOTPAGTO}, {"BASECALC", s.BASECALC}, {"ABATIMEN", s.ABATIMEN}, {"ALIQEFET", s.ALIQEFET},
                 {"BENSANA", s.BENSANA}, {"BENSBASE", s.BENSBASE}, {"DIVANA", s.DIVANA}, {"DIVBASE", s.DIVBASE},
                 {"VALIRPF", s.VALIRPF}})
            t.put(field, Value(v));
        t.commit();
        ++c.stored;
    }
    t.pack();
    access.close(kUltAnos);
    if (progress) progress(c);
    return c;
}

int carry_history(store::Access& access, const PriorTable& prior, const std::vector<std::string>& cpfs) {
    std::vector<std::size_t> rows;
    for (const std::string& cpf : cpfs)
        for (std::size_t i : prior.of(cpf)) rows.push_back(i);
    if (rows.empty()) return 0;
    if (!access.ABERTURA(kUltAnos, true) || !access.is_open(store::WorkArea{kUltAnos, store::Role::Table})) {
        access.op().error(cp("Não foi possível abrir a tabela dos históricos (ULTANOS)."));
        return -1;
    }
    store::Table& t = access.area(kUltAnos);
    std::set<std::pair<std::string, std::string>> held;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted()) held.emplace(trim(t.get("CPF").text()), trim(t.get("ANOBASE").text()));
    int added = 0;
    for (std::size_t i : rows) {
        if (!held.emplace(prior.text(i, "CPF"), prior.text(i, "ANOBASE")).second) continue;
        if (!t.append_blank()) break;
        for (std::size_t f = 0; f < t.field_count(); ++f) {
            const std::string& name = t.field(f).name;
            if (prior.layout.find(name) < 0) continue;
            try {
                t.put(f, store::convert_value(prior.layout.field(std::size_t(prior.layout.find(name))), prior.get(i, name),
                                              t.field(f)));
            } catch (const std::exception&) {
                // A value that does not fit this year's field stays blank.
            }
        }
        t.commit();
        ++added;
    }
    access.close(kUltAnos);
    return added;
}

bool edit_history_list(Ui& ui, store::Access& access) {
    if (!access.ABERTURA(kUltAnos, true) || !access.is_open(store::WorkArea{kUltAnos, store::Role::Table})) return false;
    store::Table& t = access.area(kUltAnos);
    t.set_order(1);
    ListDef def;
    def.other = &t;
    def.window = {3, 1, 21, 78, 6, cp("Históricos dos anos anteriores")};
    def.hint = cp("Enter=Altera  Del=Exclui  Esc=Sai");
    def.calculator = false;
    def.append = false;
    def.frozen = 2;
    const char* money = "@E 999,999,999.99";
    def.columns = list_columns({{" CPF ", "CPF", "@R 999.999.999-99"},
                                {"Ano", "ANOBASE", "@S4"},
                                {" Nome do Contribuinte ", "NOMECONTR", "@S25"},
                                {"C", "COMPLETA", "@!"},
                                {"R", "RESULTAD", "9"},
                                {"Imposto pago", "TOTIMPOS", money},
                                {"A pagar/restituir", "VALIRPF", money},
                                {"Rend.Tributaveis", "TOTRTRIB", money},
                                {"Rend.Isentos", "TOTRISEN", money},
                                {"Rend.Exclusivos", "TOTRTRIE", money},
                                {"Pagamentos", "TOTPAGTO", money},
                                {"Deducoes", "ABATIMEN", money},
                                {"Base de calculo", "BASECALC", money},
                                {"Aliq.%", "ALIQEFET", "@E 99.99"},
                                {"Bens ano anterior", "BENSANA", money},
                                {"Bens no ano", "BENSBASE", money},
                                {"Dividas ano ant.", "DIVANA", money},
                                {"Dividas no ano", "DIVBASE", money}});
    // The key of a record (the client and the year) is the reading's, not typed.
    for (std::size_t i = 0; i < 2; ++i) def.columns[i].entry = [](ListEditor&, Value&) { return CellEntry::Stay; };
    find_column(def.columns, "COMPLETA")->check = [](ListEditor& ed, Value& v) {
        const std::string m = UPPER(trim(v.text()));
        if (m == "S" || m == "N") return true;
        ed.op().error(cp("Informe S (completa) ou N (simplificada)."));
        return false;
    };
    find_column(def.columns, "RESULTAD")->check = [](ListEditor& ed, Value& v) {
        if (v.number() >= 0 && v.number() <= 3) return true;
        ed.op().error(cp("Resultado: 0 sem imposto, 1 imposto pago, 2 restituição, 3 débito automático."));
        return false;
    };
    Declaration none(access);
    ListEnv env(ui, none);
    MOSTRA(env, def);
    access.close(kUltAnos);
    return true;
}

}  // namespace tarvo::import
