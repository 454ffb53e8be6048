#include "tax/loaded_values.h"

#include <functional>
#include <map>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "core/year.h"
#include "model/declaration.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tax/capital_gains.h"
#include "tax/gain_receipts.h"
#include "tax/gain_rules.h"
#include "model/list_scan.h"
#include "tax/rural.h"
#include "tax/variable_income.h"

namespace tarvo::tax {

using model::flag;
using model::ListPosition;
namespace {

// A field of the record being judged, by name; a text Value when the record lacks it.
using FieldOf = std::function<Value(std::string_view name)>;

std::string number_shown(double v) { return trim(STR(v, 20, 2)); }

// The ranges of plain values: numbers that are never negative and shares of at most 100 %.
// A pattern names one field; "##" stands for the months 01-12 and "*" for every number field
// of the table.
enum class Range { NotNegative, Share };
struct RangeRule {
    int table;
    const char* pattern;
    Range range;
};
constexpr RangeRule kRanges[] = {
    // Income lines: amounts, months and their monthly amounts.
    {2, "*", Range::NotNegative},
    // Dependants, alimony recipients and heirs: codes, numbers, the heir's share.
    {3, "CODIDEPEN", Range::NotNegative},
    {3, "NRODEPEN", Range::NotNegative},
    {3, "PERCENT", Range::Share},
    // Assets and debts: item numbers, codes, values at each year end, area, heirs' share.
    {4, "I7_0", Range::NotNegative},
    {4, "I7_1", Range::NotNegative},
    {4, "I7_3", Range::NotNegative},
    {4, "I7_4", Range::NotNegative},
    {4, "I7_5", Range::NotNegative},
    {4, "I7_6", Range::NotNegative},
    {4, "I7_9", Range::NotNegative},
    {4, "AREAIMO", Range::NotNegative},
    {4, "PERCENT", Range::Share},
    {5, "*", Range::NotNegative},
    // Payments and donations: codes, person numbers, amounts paid and refunded, months.
    {6, "*", Range::NotNegative},
    // Cost lots: amounts, quantities and movement kinds.
    {8, "VALOR_CUST", Range::NotNegative},
    {8, "VALOR_REDU", Range::NotNegative},
    {8, "MOV_ACAO", Range::NotNegative},
    {8, "TIPO_OPER", Range::NotNegative},
    {8, "TIPO_ACAO", Range::NotNegative},
    // Monthly Carnê-Leão: income, expenses, deductions, tax paid and due.
    {12, "*", Range::NotNegative},
    // Rural activity in Brazil: the months' revenue and expenses, the herd's counts.
    {15, "I3_##OR", Range::NotNegative},
    {15, "I3_##OD", Range::NotNegative},
    {15, "I7_#*", Range::NotNegative},
    // Rural properties: area, share, revenue and expenses abroad, the currency's rate.
    {16, "I2R_02", Range::NotNegative},
    {16, "I2R_04", Range::Share},
    {16, "PERC_CONTR", Range::Share},
    {16, "RECEXT", Range::NotNegative},
    {16, "DESEXT", Range::NotNegative},
    {16, "VALUSE", Range::NotNegative},
    // Rural assets and debts, cash book.
    {17, "I8R_2", Range::NotNegative},
    {18, "I9R_2", Range::NotNegative},
    {18, "I9R_3", Range::NotNegative},
    {18, "I9R_4", Range::NotNegative},
    {19, "VALOR", Range::NotNegative},
    // Estate partition: the heir's share and the values.
    {20, "PERCENT", Range::Share},
    {20, "VALORBEM", Range::NotNegative},
    {20, "VALPARCE", Range::NotNegative},
};

// The amounts typed on a capital gain's form and in its receipts grid, never negative.
constexpr const char* kGainAmounts[] = {"VAL_ALI",   "VAL_CORR",  "IMPPAGO",   "LEI_11083", "IMP_PAGEX",
                                        "VAL_PARTE", "VALALIUS",  "VAL_ANTE",  "CORR_ANTE", "APLI_ANTE",
                                        "DOLARAQU",  "DOLARVEN",  "AQUI_US",   "AQUI_BR",   "MOV_ACAO",
                                        "REC_MES##", "REC_USA##", "IMP_PAG##", "IMP_LEI##", "VAL_COR##",
                                        "VAL_A31##", "VAL_USA##"};

bool matches(std::string_view pattern, std::string_view name) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        if (pattern[i] == '*') return true;
        if (i >= name.size()) return false;
        if (pattern[i] == '#') {
            if (name[i] < '0' || name[i] > '9') return false;
        } else if (upper_char(static_cast<unsigned char>(pattern[i])) != upper_char(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return i == name.size();
}

// The month of a monthly field named by a "##" pattern (1-12), 0 when the digits are no month.
bool month_ok(std::string_view pattern, std::string_view name) {
    const std::size_t at = pattern.find("##");
    if (at == std::string_view::npos) return true;
    const int m = (name[at] - '0') * 10 + (name[at + 1] - '0');
    return m >= 1 && m <= 12;
}

void judge_range(Range range, const std::string& name, const Value& v, std::vector<ValueFault>& out) {
    if (!v.is_number()) return;
    const double n = v.number();
    if (range == Range::NotNegative && n < 0) out.push_back({name, "valor " + number_shown(n) + " negativo"});
    if (range == Range::Share) {
        ScriptedOperator quiet;  // the rural property's rule: a share above 100 % is refused
        if (n < 0 || !VE_PART_RURAL(quiet, n))
            out.push_back({name, cp("percentual ") + number_shown(n) + cp(" fora de 0 a 100")});
    }
}

// The catalogue fields of a table each range rule names, in the order of the rules: matched
// once per table rather than for every record judged.
struct RangedField {
    const store::FieldDef* field;
    std::string name;  // upper case, as a fault names it
    Range range;
};
const std::vector<RangedField>& ranged_fields(int table) {
    static std::map<int, std::vector<RangedField>> cache;
    auto it = cache.find(table);
    if (it != cache.end()) return it->second;
    std::vector<RangedField> list;
    if (const store::TableDef* def = store::find_table(table))
        for (const RangeRule& rule : kRanges) {
            if (rule.table != table) continue;
            for (const store::FieldDef& f : def->fields)
                if (f.type == store::FieldType::Numeric && matches(rule.pattern, f.name) && month_ok(rule.pattern, f.name))
                    list.push_back({&f, UPPER(f.name), rule.range});
        }
    return cache.emplace(table, std::move(list)).first->second;
}

// Whether some rule of the table bounds a share (which a positive number can break too).
bool has_share_rule(int table) {
    for (const RangeRule& rule : kRanges)
        if (rule.table == table && rule.range == Range::Share) return true;
    return false;
}

void plain_ranges(int table, const FieldOf& field, std::vector<ValueFault>& out) {
    for (const RangedField& r : ranged_fields(table)) judge_range(r.range, r.name, field(r.field->name), out);
}

std::string month_name(int m) { return trim(TRAZ_MES(m)); }
std::string month_digits(int m) { return STRZERO(double(m), 2); }

// A variable-income row: the kind of grid and the row within it.
void variable_income_row(const FieldOf& field, std::vector<ValueFault>& out) {
    const std::string kind = trim(field("DAY_TRADE").text());
    const int row = int(field("RVAR_NRO").number());
    // A row without a kind is the older form the register's summary still counts (rows above 24).
    if (kind.empty()) return;
    if (kind != "1" && kind != "2" && kind != "3") {
        out.push_back({"DAY_TRADE", cp("tipo de renda variável \"") + kind + cp("\" desconhecido (1, 2 ou 3)")});
        return;
    }
    // Funds keep an older numbering above their rows (read as rows 2 and 6): any row from 1.
    const int last = kind == "3" ? 99 : RV_ROWS;
    if (row < 1 || row > last)
        out.push_back({"RVAR_NRO", "linha " + std::to_string(row) + cp(" da renda variável fora de 1 a ") + std::to_string(last)});
}

// A capital gain: its kind, nature, sale date, amounts, dollar rates and days of receipt.
void gain_row(const FieldOf& field, std::vector<ValueFault>& out) {
    Gain g;
    g.r.TIPO_BEM = field("TIPO_BEM").number();
    g.r.BEMBRASIL = field("BEMBRASIL").text();
    const int nature = int(field("CODNATUR").number());
    if (nature < 0 || nature > nature_limit(g))
        out.push_back({"CODNATUR", cp("natureza ") + std::to_string(nature) + cp(" fora de 0 a ") + std::to_string(nature_limit(g))});
    const Date sale = field("DATA_ALI").date();
    if (!sale.empty() && sale > last_sale_date())
        out.push_back({"DATA_ALI", "data da venda " + DTOC(sale) + cp(" posterior a ") + DTOC(last_sale_date())});
    const store::TableDef* def = store::find_table(7);
    for (const char* pattern : kGainAmounts)
        for (const store::FieldDef& f : def->fields)
            if (matches(pattern, f.name) && month_ok(pattern, f.name)) judge_range(Range::NotNegative, UPPER(f.name), field(f.name), out);
    if (g.abroad() && field("VALALIUS").number() > 0 && !(field("DOLARVEN").number() > 0))
        out.push_back({"DOLARVEN", cp("cotação do dólar da venda zero numa venda no exterior")});
    const GainEnv silent;  // the receipts grid's rule for the day, without its message
    for (int m = 1; m <= 12; ++m) {
        const std::string day_field = "DIA_REC" + month_digits(m);
        const int day = int(field(day_field).number());
        if (day < 0 || !CONF_DIA(silent, day, m))
            out.push_back({day_field, "dia " + std::to_string(day) + cp(" não existe em ") + month_name(m)});
        if (g.abroad() && field("REC_USA" + month_digits(m)).number() > 0 && !(field("VAL_USA" + month_digits(m)).number() > 0))
            out.push_back({"VAL_USA" + month_digits(m), cp("cotação do dólar zero no mês de ") + month_name(m)});
    }
}

// The rules that depend on other fields of the same record.
void record_rules(int table, const FieldOf& field, std::vector<ValueFault>& out) {
    if (table == 7) {
        const int kind = int(field("TIPO_BEM").number());
        if (kind < 0 || kind > GAIN_CURRENCY) {
            out.push_back({"TIPO_BEM", "tipo de bem " + std::to_string(kind) + cp(" fora de 0 a 5")});
            return;
        }
        if (kind == GAIN_VARIABLE) variable_income_row(field, out);
        else gain_row(field, out);
    }
    if (table == 16 && (field("RECEXT").number() != 0 || field("DESEXT").number() != 0) && !(field("VALUSE").number() > 0))
        out.push_back({"VALUSE", cp("cotação da moeda zero num imóvel com receita ou despesa no exterior")});
    if (table == 19) {
        // A dated entry counts in its month as revenue or expense; one of another kind would be
        // left out without a word (an entry without a date counts nowhere).
        const char kind = flag(field("TIPOCR").text());
        if (!field("DT_LC").date().empty() && kind != 'C' && kind != 'D')
            out.push_back({"TIPOCR", cp("tipo de lançamento \"") + trim(field("TIPOCR").text()) + cp("\" desconhecido (C ou D)")});
        const Date when = field("DT_LC").date();
        if (!when.empty() && when.year() != year::NANOANTER)
            out.push_back({"DT_LC", "data " + DTOC(when) + cp(" fora de ") + std::to_string(year::NANOANTER)});
    }
}

std::vector<ValueFault> typed_faults(int table, const FieldOf& field) {
    std::vector<ValueFault> out;
    plain_ranges(table, field, out);
    record_rules(table, field, out);
    return out;
}

// The bytes of a field as the operator can read them: control bytes shown as "?".
std::string shown_bytes(std::string_view raw) {
    std::string out = trim(raw);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

}  // namespace

std::vector<ValueFault> value_faults(int table, const store::DbfLayout& layout, std::string_view image) {
    std::vector<ValueFault> out;
    bool minus = false;  // some number of the record is negative
    // Bytes that are no value at all: read as 0 or as the empty date, they would pass for one.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const store::FieldDef& f = layout.field(i);
        if (layout.offset(i) + std::size_t(f.length) > image.size()) break;
        const std::string_view raw = image.substr(layout.offset(i), std::size_t(f.length));
        if (f.type == store::FieldType::Numeric && raw.find('-') != std::string_view::npos) minus = true;
        if (f.type == store::FieldType::Numeric && !store::is_number_text(raw))
            out.push_back({UPPER(f.name), cp("valor não numérico \"") + shown_bytes(raw) + "\""});
        if (f.type == store::FieldType::Date && !store::is_date_text(raw))
            out.push_back({UPPER(f.name), cp("data inválida \"") + shown_bytes(raw) + "\""});
    }
    if (!out.empty()) return out;
    const FieldOf field = [&](std::string_view name) {
        const int i = layout.find(name);
        if (i < 0) return Value();
        const store::FieldDef& f = layout.field(std::size_t(i));
        const Value v = store::decode_field(f, image.substr(layout.offset(std::size_t(i)), std::size_t(f.length)));
        return f.type == store::FieldType::Character ? Value(v.text()) : v;
    };
    // Without a minus sign no number is negative: only shares can be out of range then.
    if (minus || has_share_rule(table)) plain_ranges(table, field, out);
    record_rules(table, field, out);
    return out;
}

std::string fault_text(const std::string& place, const ValueFault& fault) {
    return place + ", campo " + fault.field + ": " + fault.why;
}

std::vector<std::string> declaration_faults(Declaration& d) {
    std::vector<std::string> out;
    const auto note = [&](const std::string& place, const std::vector<ValueFault>& faults) {
        for (const ValueFault& f : faults) out.push_back(fault_text(place, f));
    };
    // The rural results live in the declaration until saved.
    for (const store::Imp15Record* r : {&d.rural, &d.rural_ext})
        note(store::declaration_file(15) + ".DBF (" + (r == &d.rural ? "Brasil" : "exterior") + ")",
             typed_faults(15, [r](std::string_view name) { return r->has(name) ? r->get(name) : Value(); }));
    for (int n = 2; n <= 21; ++n) {
        if (n == 9 || n == 13 || n == 15 || !d.list_open(n)) continue;
        store::Table& t = d.list(n);
        ListPosition keep(t);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            note(store::declaration_file(n) + cp(".DBF (cópia de trabalho), registro ") + std::to_string(t.recno()),
                 value_faults(n, t.layout(), t.record_image()));
        }
    }
    return out;
}

}  // namespace tarvo::tax
