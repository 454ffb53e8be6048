// What the readers share: the values of a file's fields read and judged as the forms judge
// what is typed (money, dates, CPF and CNPJ with their check digits, codes of the shipped
// tables), and the record images they build for a table of the data folder.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "import/import.h"
#include "store/access.h"
#include "store/dbf.h"

namespace tarvo::import {

// The faults of one file, in the order found.
using Faults = std::vector<Fault>;

// An amount written with any thousands and decimal marks (or none): its digits divided by
// 100. Empty is 0. Anything but digits, '.', ',' and blanks (a minus sign, a letter) is a
// fault.
[[nodiscard]] bool money_cents(std::string_view text, double& out, std::string& why);
// A plain number with its decimals after ',' (Brazilian: '.' separates thousands) or after '.'
// when no ',' is written: "1.234,5", "1234.5", "12". Empty is 0; a negative is a fault.
[[nodiscard]] bool plain_number(std::string_view text, double& out, std::string& why);
// Digits only (blanks around allowed); empty gives "".
[[nodiscard]] bool digits_only(std::string_view text, std::string& out, std::string& why);
// A date "dd/mm/yyyy" (with_slashes) or "ddmmyyyy"; empty (blanks, or zeros) gives the
// empty date. A day that does not exist is a fault.
[[nodiscard]] bool file_date(std::string_view text, bool with_slashes, Date& out, std::string& why);

// A CPF: 11 digits (punctuation allowed) with right check digits; the digits.
[[nodiscard]] bool check_cpf(std::string_view text, std::string& digits, std::string& why);
// A CPF or a CNPJ told apart by its number of digits; the digits.
[[nodiscard]] bool check_cpf_cnpj(std::string_view text, std::string& digits, std::string& why);
// A state code (or "EX"), as the forms accept it.
[[nodiscard]] bool check_state(std::string_view text, std::string& why);

// The codes of the installation's shipped tables a file may name, read on first use.
class CodeTables {
public:
    explicit CodeTables(store::Access& access) : access_(access) {}
    bool asset_code(int code);
    bool country(const std::string& code);  // three digits, "105" Brazil included
    // The municipality of a seven-digit code (TABMUNI, then TAB_MUNI): its name; nothing
    // when unknown.
    std::optional<std::string> municipality(const std::string& code);
    // The text of a code of a shipped table (table `number`, its code and text fields): the
    // occupations (58) and the natures of occupation (59); empty when unknown.
    std::string description(int number, const char* code_field, const char* text_field, const std::string& code);

private:
    void load_municipalities();
    store::Access& access_;
    std::optional<std::set<int>> assets_;
    std::optional<std::set<std::string>> countries_;
    std::optional<std::map<std::string, std::string>> cities_;
    std::map<int, std::map<std::string, std::string>> descriptions_;
};

// A record of declaration table `table` being built from a file: its image in the
// catalogue's layout.
class Row {
public:
    explicit Row(int table);
    Row(int table, std::string image);
    int table() const { return table_; }
    const store::DbfLayout& layout() const { return *layout_; }
    const std::string& image() const { return image_; }
    bool has(std::string_view field) const { return layout_->find(field) >= 0; }
    Value get(std::string_view field) const;
    std::string text(std::string_view field) const;  // trimmed
    // Writes a value. One that does not fit its field is a fault of `line`, named by
    // `label` (the field when empty); texts longer than the field are cut, as typing is.
    void put(std::string_view field, const Value& value, Faults& faults, int line, std::string_view label = {});
    // The rules every loaded value meets (tax::value_faults), as faults of `line`.
    void judge(Faults& faults, int line) const;

private:
    int table_;
    const store::DbfLayout* layout_;
    std::string image_;
};

// The operator told of a file's faults (the first few, with how many more), as one error.
void report_faults(Operator& op, const std::string& file, const Faults& faults);
// The outcome of a file refused for its faults, told to the operator (its why: the first).
Outcome refuse(Operator& op, const std::string& file, Outcome o, const Faults& faults);
Outcome refuse(Operator& op, const std::string& file, Outcome o, const Fault& fault);
// The outcome of a file whose client already holds what it brings (nothing written), told.
Outcome already_held(Operator& op, const std::string& file, Outcome o);

// A folder as typed: trimmed, without its trailing "/".
std::string folder_path(std::string folder);

// The file's name (the last part of its path).
std::string file_name(const std::string& path);

}  // namespace tarvo::import
