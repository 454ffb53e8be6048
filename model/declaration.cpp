/*
 * Field access by name for the open declaration: get, set and has try table 9, then table 1, then
 * the Brazil rural record, then an "E"-suffixed name in the abroad rural record, then the numeric
 * tax values matched in upper case.
 */
#include "model/declaration.h"

#include "core/text.h"

namespace tarvo {
namespace {

// A name ending in "E" whose stem is a rural result field names the abroad record's field.
bool abroad_name(std::string_view name, std::string_view& stem) {
    // At least two characters, so the stem is never empty: "XE" gives stem "X", accepted only if
    // the rural record has a field "X".
    if (name.size() < 2 || (name.back() != 'E' && name.back() != 'e')) return false;
    stem = name.substr(0, name.size() - 1);
    return store::Imp15Record{}.has(stem);
}

// The member pointer whose listed name equals the upper-cased name, or null.
double TaxValues::*tax_number(std::string_view name) {
    const std::string key = UPPER(name);
    for (const auto& [n, member] : TaxValues::numbers())
        if (key == n) return member;
    return nullptr;
}

}  // namespace

Value Declaration::get(std::string_view name) const {
    if (reg.has(name)) return reg.get(name);
    if (sum.has(name)) return sum.get(name);
    if (rural.has(name)) return rural.get(name);
    std::string_view stem;
    if (abroad_name(name, stem)) return rural_ext.get(stem);
    if (auto member = tax_number(name)) return Value(tax.*member);
    return Value();
}

bool Declaration::set(std::string_view name, const Value& value) {
    bool done = false;
    if (reg.has(name)) done = reg.set(name, value);
    // No early return after table 9, so a shared field is written to both records.
    if (sum.has(name)) done = sum.set(name, value) || done;
    if (done) return true;
    if (rural.has(name)) return rural.set(name, value);
    std::string_view stem;
    if (abroad_name(name, stem)) return rural_ext.set(stem, value);
    // Only numbers are stored; any other value leaves the tax field unchanged and answers false.
    if (auto member = tax_number(name); member && value.is_number()) {
        tax.*member = value.number();
        return true;
    }
    return false;
}

bool Declaration::has(std::string_view name) const {
    std::string_view stem;
    return reg.has(name) || sum.has(name) || rural.has(name) || abroad_name(name, stem) || tax_number(name);
}

void Declaration::sync_shared_fields() {
    for (const auto& f : store::Imp09Record::fields())
        if (sum.has(f.name)) reg.set(f.name, sum.get(f.name));
}

// Trimmed, so a padded "S " still counts.
bool Declaration::has_rural() const { return trim(reg.TEMRURAL) == "S"; }

}  // namespace tarvo
