// Typed records: one struct per table layout of store/tables.def, one member per field named
// exactly like the field (rec.I13_01), with lookup by field name and conversion to and from the
// field values in layout order. A big header: include it only where typed records are used.
//
// Member types: C and M fields std::string (CP850, as stored: a record read from a file holds
// its texts blank-padded to the field width), N double, D tarvo::Date, L bool. A default record
// holds empty texts, zeros, empty dates and false.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/value.h"
#include "store/field.h"

namespace tarvo::store {

// One field of a typed record: its name and type as catalogued and the member that holds it
// (exactly one of the four member pointers is set, by the field's type).
template <class R>
struct RecordField {
    const char* name = nullptr;
    FieldType type = FieldType::Character;
    std::string R::*text = nullptr;  // C and M
    double R::*number = nullptr;     // N
    Date R::*date = nullptr;         // D
    bool R::*logical = nullptr;      // L
};

namespace record_types {
using C = std::string;
using M = std::string;
using N = double;
using D = Date;
using L = bool;
}  // namespace record_types

// The by-name interface every record has (defined in records.cpp):
//   fields()            the record's fields in layout order (a generated table of members)
//   get(name)           the field's value; an empty Value when the record has no such field
//   set(name, value)    false when there is no such field or the value's type does not fit
//                       (C/M text, N number, D date, L logical)
//   has(name)           whether the record has the field
//   to_values()         every field's value in layout order
//   from_values(v)      all fields from values in layout order; false (record unchanged) when the
//                       count or a type does not fit
#define TARVO_RECORD_INTERFACE                                          \
    static std::span<const RecordField<Self>> fields();                 \
    Value get(std::string_view name) const;                             \
    bool set(std::string_view name, const Value& value);                \
    bool has(std::string_view name) const;                              \
    std::vector<Value> to_values() const;                               \
    bool from_values(const std::vector<Value>& values);

#define TABLE(number, ident, file, folder) \
    struct ident##Record {                 \
        using Self = ident##Record;
#define F(name, type, length, decimals) record_types::type name{};
#define END_TABLE() \
    TARVO_RECORD_INTERFACE \
    };
#define TABLE_AS(number, ident, file, folder, layout) using ident##Record = layout##Record;
#include "store/tables.def"

#undef TARVO_RECORD_INTERFACE

}  // namespace tarvo::store
