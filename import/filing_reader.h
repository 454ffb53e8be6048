// The reader of a declaration file's records (import/filing_file.h): each field read by its
// 1-based position and judged as the form that types it judges it, its faults named by the
// record's line and position.
#pragma once

#include <string>

#include "core/cp850.h"
#include "core/ids.h"
#include "core/value.h"
#include "import/filing_file.h"
#include "import/values.h"

namespace tarvo::import {

inline Value yes_no(bool b) { return Value(std::string(b ? "S" : "N")); }

// The reader of one file's records: each value judged as the form that types it judges it,
// its faults named by the record's line and the field.
struct Reader {
    Faults& faults;
    CodeTables& codes;
    bool current = false;    // a file of the current exercise
    bool prefilled = false;  // the authority's pre-filled declaration

    void fault(const FilingRecord& r, std::size_t first, std::string why) {
        faults.push_back({r.line, "registro " + r.type() + cp(" posição ") + std::to_string(first), std::move(why)});
    }
    std::string text(const FilingRecord& r, std::size_t first, std::size_t count) { return r.field(first, count); }
    // A number of digits (blank is 0).
    double number(const FilingRecord& r, std::size_t first, std::size_t count) {
        const std::string t = text(r, first, count);
        if (t.empty()) return 0;
        if (t.find_first_not_of("0123456789") != std::string::npos) {
            fault(r, first, cp("valor \"") + t + cp("\" não é um número"));
            return 0;
        }
        return std::stod(t);
    }
    // An amount in cents that may be negative (a month's loss): a leading '-' allowed.
    double signed_money(const FilingRecord& r, std::size_t first, std::size_t count = 13) {
        const std::string t = text(r, first, count);
        if (!t.empty() && t[0] == '-') {
            FilingRecord rest{r.line, std::string(first, ' ') + t.substr(1)};
            return -number(rest, first + 1, t.size() - 1) / 100;
        }
        return money(r, first, count);
    }
    // An amount in cents (13 digits unless told).
    double money(const FilingRecord& r, std::size_t first, std::size_t count = 13) { return number(r, first, count) / 100; }
    // A date ddmmyyyy; blanks or zeros are the empty date.
    Date date(const FilingRecord& r, std::size_t first) {
        Date d;
        std::string why;
        if (!file_date(text(r, first, 8), false, d, why)) fault(r, first, why);
        return d;
    }
    // A CPF or CNPJ with its check digits, punctuated as the forms store it; blank stays blank.
    std::string id(const FilingRecord& r, std::size_t first, std::size_t count) {
        const std::string t = text(r, first, count);
        std::string digits, why;
        if (t.empty() || t.find_first_not_of('0') == std::string::npos) return {};
        if (!check_cpf_cnpj(t, digits, why)) {
            fault(r, first, why);
            return {};
        }
        return CONTAPONTO(digits);
    }
    // A CPF with its check digits (11 digits, unpunctuated); blank stays blank.
    std::string cpf(const FilingRecord& r, std::size_t first) {
        const std::string t = text(r, first, 11);
        std::string digits, why;
        if (t.empty() || t.find_first_not_of('0') == std::string::npos) return {};
        if (!check_cpf(t, digits, why)) fault(r, first, why);
        return digits;
    }
    void put(Row& row, const char* field, const Value& v, const FilingRecord& r, std::size_t first) {
        row.put(field, v, faults, r.line, "registro " + r.type() + cp(" posição ") + std::to_string(first));
    }
};

}  // namespace tarvo::import
