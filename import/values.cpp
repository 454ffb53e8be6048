#include "import/values.h"

#include <algorithm>
#include <cmath>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "declarations/data_tables.h"
#include "entry/field_rules.h"
#include "core/ids.h"
#include "store/names.h"
#include "store/table.h"
#include "tax/loaded_values.h"
#include "store/open_table.h"

namespace tarvo::import {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The last error a check told its operator, on one line.
std::string told(const ScriptedOperator& quiet, const std::string& otherwise) {
    for (auto kind : {ScriptedOperator::Kind::Error, ScriptedOperator::Kind::Message}) {
        const std::vector<std::string> t = quiet.texts(kind);
        if (!t.empty()) {
            std::string s = t.back();
            for (char& c : s)
                if (c == '\n') c = ' ';
            return trim(s);
        }
    }
    return otherwise;
}

}  // namespace

bool money_cents(std::string_view text, double& out, std::string& why) {
    std::string digits;
    for (char c : text) {
        if (is_digit(c)) digits.push_back(c);
        else if (c != '.' && c != ',' && c != ' ') {
            why = cp("valor inválido \"") + trim(text) + "\"";
            return false;
        }
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > 15) {
        why = cp("valor grande demais \"") + trim(text) + "\"";
        return false;
    }
    out = digits.empty() ? 0.0 : double(std::stoll(digits)) / 100.0;
    return true;
}

bool plain_number(std::string_view text, double& out, std::string& why) {
    std::string t = trim(text);
    const bool comma = t.find(',') != std::string::npos;
    std::string n;
    int points = 0;
    for (char c : t) {
        if (is_digit(c)) n.push_back(c);
        else if (comma && c == '.') continue;
        else if ((comma && c == ',') || (!comma && c == '.')) {
            n.push_back('.');
            ++points;
        } else {
            why = cp("número inválido \"") + t + "\"";
            return false;
        }
    }
    if (points > 1 || n.size() > 18) {
        why = cp("número inválido \"") + t + "\"";
        return false;
    }
    out = n.empty() || n == "." ? 0.0 : std::stod(n);
    return true;
}

bool digits_only(std::string_view text, std::string& out, std::string& why) {
    out = trim(text);
    for (char c : out)
        if (!is_digit(c)) {
            why = cp("deve ter só dígitos: \"") + out + "\"";
            return false;
        }
    return true;
}

bool file_date(std::string_view text, bool with_slashes, Date& out, std::string& why) {
    const std::string t = trim(text);
    out = Date();
    if (t.empty() || t.find_first_not_of("0/ ") == std::string::npos) return true;
    const bool shape = with_slashes ? t.size() == 10 && t[2] == '/' && t[5] == '/' : t.size() == 8;
    std::string d = with_slashes && shape ? t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 4) : t;
    bool digits = shape;
    for (char c : d) digits = digits && is_digit(c);
    if (digits) out = Date::from_dmy(std::stoi(d.substr(0, 2)), std::stoi(d.substr(2, 2)), std::stoi(d.substr(4, 4)));
    if (out.empty()) {
        why = cp("data inválida \"") + t + "\"";
        return false;
    }
    return true;
}

bool check_cpf(std::string_view text, std::string& digits, std::string& why) {
    digits.clear();
    for (char c : text)
        if (is_digit(c)) digits.push_back(c);
        else if (c != '.' && c != '-' && c != ' ') {
            why = cp("CPF inválido \"") + trim(text) + "\"";
            return false;
        }
    if (digits.size() != 11) {
        why = cp("CPF inválido \"") + trim(text) + cp("\": deve ter 11 dígitos");
        return false;
    }
    ScriptedOperator quiet;
    if (!VAL_CPF(quiet, digits, true)) {
        why = cp("CPF inválido \"") + digits + "\": " + told(quiet, cp("dígitos verificadores errados"));
        return false;
    }
    return true;
}

bool check_cpf_cnpj(std::string_view text, std::string& digits, std::string& why) {
    digits.clear();
    for (char c : text)
        if (is_digit(c)) digits.push_back(c);
        else if (c != '.' && c != '-' && c != '/' && c != ' ') {
            why = cp("CPF/CNPJ inválido \"") + trim(text) + "\"";
            return false;
        }
    if (digits.size() == 11) {
        const std::string cpf = digits;
        return check_cpf(cpf, digits, why);
    }
    ScriptedOperator quiet;
    if (digits.size() != 14 || !VAL_CGC(quiet, digits, true)) {
        why = cp("CPF/CNPJ inválido \"") + trim(text) + "\"" +
              (digits.size() == 14 ? ": " + told(quiet, cp("dígitos verificadores errados")) : std::string());
        return false;
    }
    return true;
}

bool check_state(std::string_view text, std::string& why) {
    std::string value = UPPER(trim(text));
    if (value.empty()) return true;
    ScriptedOperator quiet;
    if (field_rule("VESIGLA")(quiet, value)) return true;
    why = cp("sigla de Estado inválida \"") + value + "\"";
    return false;
}

// ---------------------------------------------------------------- shipped tables

bool CodeTables::asset_code(int code) {
    if (!assets_) {
        assets_.emplace();
        store::OpenTable t(access_, 46);
        if (t)
            for (t.get()->go_top(); !t.get()->eof(); t.get()->skip()) assets_->insert(int(t.get()->get("CODBEM").number()));
    }
    return assets_->count(code) > 0;
}

std::string CodeTables::description(int number, const char* code_field, const char* text_field, const std::string& code) {
    if (!descriptions_.count(number)) {
        std::map<std::string, std::string>& texts = descriptions_[number];
        store::OpenTable t(access_, number);
        if (t)
            for (t.get()->go_top(); !t.get()->eof(); t.get()->skip())
                texts[trim(t.get()->get(code_field).text())] = trim(t.get()->get(text_field).text());
    }
    const auto& texts = descriptions_[number];
    const auto it = texts.find(trim(code));
    return it == texts.end() ? std::string() : it->second;
}

bool CodeTables::country(const std::string& code) {
    if (!countries_) {
        countries_.emplace();
        store::OpenTable t(access_, 60);
        if (t)
            for (t.get()->go_top(); !t.get()->eof(); t.get()->skip()) countries_->insert(trim(t.get()->get("CODPAIS").text()));
    }
    return countries_->count(trim(code)) > 0;
}

void CodeTables::load_municipalities() {
    cities_.emplace();
    for (int number : {64, 94}) {
        store::OpenTable t(access_, number);
        if (!t) continue;
        for (t.get()->go_top(); !t.get()->eof(); t.get()->skip())
            cities_->emplace(trim(t.get()->get("CODCID").text()), trim(t.get()->get("NOMEMUNI").text()));
    }
}

std::optional<std::string> CodeTables::municipality(const std::string& code) {
    if (!cities_) load_municipalities();
    const auto it = cities_->find(trim(code));
    if (it == cities_->end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- rows

Row::Row(int table) : table_(table), layout_(&declarations::catalogue_layout(table)) {
    image_ = store::blank_record(*layout_);
}

Row::Row(int table, std::string image) : table_(table), layout_(&declarations::catalogue_layout(table)), image_(std::move(image)) {
    image_.resize(layout_->record_length(), ' ');
}

Value Row::get(std::string_view field) const {
    const int i = layout_->find(field);
    if (i < 0) return Value();
    const store::FieldDef& f = layout_->field(std::size_t(i));
    return store::decode_field(f, std::string_view(image_).substr(layout_->offset(std::size_t(i)), std::size_t(f.length)));
}

std::string Row::text(std::string_view field) const {
    const Value v = get(field);
    return v.is_text() ? trim(v.text()) : std::string();
}

void Row::put(std::string_view field, const Value& value, Faults& faults, int line, std::string_view label) {
    const int i = layout_->find(field);
    if (i < 0) throw store::StoreError("table " + std::to_string(table_) + " has no field " + std::string(field));
    const store::FieldDef& f = layout_->field(std::size_t(i));
    if (!store::value_fits(f, value)) {
        const std::string shown = value.is_number() ? trim(STR(value.number(), 20, f.decimals)) : trim(value.text());
        faults.push_back({line, std::string(label.empty() ? field : label),
                          cp("valor ") + shown + cp(" não cabe no campo ") + UPPER(f.name)});
        return;
    }
    char buf[1024];
    store::encode_field(f, value, buf);
    image_.replace(layout_->offset(std::size_t(i)), std::size_t(f.length), buf, std::size_t(f.length));
}

void Row::judge(Faults& faults, int line) const {
    for (const tax::ValueFault& f : tax::value_faults(table_, *layout_, image_)) faults.push_back({line, f.field, f.why});
}

void report_faults(Operator& op, const std::string& file, const Faults& faults) {
    constexpr std::size_t kShown = 10;
    std::string text;
    for (std::size_t i = 0; i < faults.size() && i < kShown; ++i) text += (i ? "\n" : "") + fault_text(file, faults[i]);
    if (faults.size() > kShown) text += "\n... e mais " + std::to_string(faults.size() - kShown) + " erro(s)";
    text += cp("\nNada foi importado deste arquivo.");
    op.error(text);
}

Outcome refuse(Operator& op, const std::string& file, Outcome o, const Faults& faults) {
    report_faults(op, file, faults);
    o.why = fault_text(file, faults.front());
    return o;
}

Outcome refuse(Operator& op, const std::string& file, Outcome o, const Fault& fault) {
    return refuse(op, file, std::move(o), Faults{fault});
}

Outcome already_held(Operator& op, const std::string& file, Outcome o) {
    op.status(file + cp(": os dados do arquivo já estão na declaração; nada foi gravado"));
    o.imported = true;
    o.existing = true;
    o.records = 0;
    return o;
}

std::string folder_path(std::string folder) {
    folder = trim(folder);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string file_name(const std::string& path) { return store::name_of(path); }

}  // namespace tarvo::import
