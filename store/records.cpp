#include "store/records.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "core/text.h"
#include "store/dbf.h"

namespace tarvo::store {

namespace {

// Every record type is handled by the same untyped code over a table of field types and member
// offsets (records are standard-layout structs), so the logic exists once, not once per table.
struct SlotDef {
    const char* name;
    FieldType type;
    std::size_t offset;  // of the member inside the record
};

struct Layout {
    std::span<const SlotDef> slots;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> names;  // upper-cased
};

Layout make_layout(std::span<const SlotDef> slots) {
    Layout l{slots, {}};
    for (std::size_t i = 0; i < slots.size(); ++i) l.names.emplace(UPPER(slots[i].name), i);
    return l;
}

bool fits(FieldType type, const Value& v) {
    switch (type) {
        case FieldType::Character:
        case FieldType::Memo: return v.is_text();
        case FieldType::Numeric: return v.is_number();
        case FieldType::Date: return v.is_date();
        case FieldType::Logical: return v.is_logical();
    }
    return false;
}

std::optional<std::size_t> position(const Layout& layout, std::string_view name) {
    auto it = upper_already(name) ? layout.names.find(name) : layout.names.find(UPPER(name));
    if (it == layout.names.end()) return std::nullopt;
    return it->second;
}

template <class T>
T& member(void* rec, const SlotDef& s) {
    return *reinterpret_cast<T*>(static_cast<char*>(rec) + s.offset);
}

template <class T>
const T& member(const void* rec, const SlotDef& s) {
    return *reinterpret_cast<const T*>(static_cast<const char*>(rec) + s.offset);
}

Value value_at(const void* rec, const SlotDef& s) {
    switch (s.type) {
        case FieldType::Character:
        case FieldType::Memo: return Value(member<std::string>(rec, s));
        case FieldType::Numeric: return Value(member<double>(rec, s));
        case FieldType::Date: return Value(member<Date>(rec, s));
        case FieldType::Logical: break;
    }
    return Value(member<bool>(rec, s));
}

void assign_at(void* rec, const SlotDef& s, const Value& v) {
    switch (s.type) {
        case FieldType::Character:
        case FieldType::Memo: member<std::string>(rec, s) = v.text(); return;
        case FieldType::Numeric: member<double>(rec, s) = v.number(); return;
        case FieldType::Date: member<Date>(rec, s) = v.date(); return;
        case FieldType::Logical: member<bool>(rec, s) = v.logical(); return;
    }
}

Value get_field(const Layout& layout, const void* rec, std::string_view name) {
    auto i = position(layout, name);
    return i ? value_at(rec, layout.slots[*i]) : Value();
}

bool set_field(const Layout& layout, void* rec, std::string_view name, const Value& v) {
    auto i = position(layout, name);
    if (!i || !fits(layout.slots[*i].type, v)) return false;
    assign_at(rec, layout.slots[*i], v);
    return true;
}

std::vector<Value> all_values(const Layout& layout, const void* rec) {
    std::vector<Value> values;
    values.reserve(layout.slots.size());
    for (const SlotDef& s : layout.slots) values.push_back(value_at(rec, s));
    return values;
}

bool assign_all(const Layout& layout, void* rec, const std::vector<Value>& values) {
    if (values.size() != layout.slots.size()) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!fits(layout.slots[i].type, values[i])) return false;
    for (std::size_t i = 0; i < values.size(); ++i) assign_at(rec, layout.slots[i], values[i]);
    return true;
}

}  // namespace

// The member tables, one per layout, in field order; and the offsets the untyped code uses.
#define TABLE(number, ident, file, folder)                                 \
    std::span<const RecordField<ident##Record>> ident##Record::fields() { \
        using R = ident##Record;                                          \
        static const RecordField<R> table[] = {
#define F(name_, type_, length_, decimals_) \
    {.name = #name_, .type = FieldType(#type_[0]), TARVO_MEMBER_##type_ = &R::name_},
#define TARVO_MEMBER_C .text
#define TARVO_MEMBER_M .text
#define TARVO_MEMBER_N .number
#define TARVO_MEMBER_D .date
#define TARVO_MEMBER_L .logical
#define END_TABLE() \
    };              \
    return table;   \
    }
#include "store/tables.def"

namespace {
#define TABLE(number, ident, file, folder)                                   \
    static_assert(std::is_standard_layout_v<ident##Record>);                \
    const Layout& layout_##ident() {                                        \
        using R = ident##Record;                                            \
        static const SlotDef slots[] = {
#define F(name_, type_, length_, decimals_) {#name_, FieldType(#type_[0]), offsetof(R, name_)},
#define END_TABLE()                                   \
    };                                                \
    static const Layout layout = make_layout(slots); \
    return layout;                                    \
    }
#include "store/tables.def"
}  // namespace

// The by-name interface, the same for every layout.
#define TABLE(number, ident, file, folder)                                         \
    Value ident##Record::get(std::string_view name) const {                       \
        return get_field(layout_##ident(), this, name);                           \
    }                                                                             \
    bool ident##Record::set(std::string_view name, const Value& value) {          \
        return set_field(layout_##ident(), this, name, value);                    \
    }                                                                             \
    bool ident##Record::has(std::string_view name) const {                        \
        return position(layout_##ident(), name).has_value();                      \
    }                                                                             \
    std::vector<Value> ident##Record::to_values() const {                         \
        return all_values(layout_##ident(), this);                                \
    }                                                                             \
    bool ident##Record::from_values(const std::vector<Value>& values) {           \
        return assign_all(layout_##ident(), this, values);                        \
    }
#include "store/tables.def"

}  // namespace tarvo::store
