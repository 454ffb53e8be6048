// Moving typed records to and from a table's current record, field by field by name, so
// that a table with an older layout still reads into the current record type.
#pragma once

#include <initializer_list>
#include <string_view>

#include "store/table.h"

namespace tarvo::store {

// Fills `r` from the current record; fields the table lacks keep their value.
template <class R>
void read_record(const Table& t, R& r) {
    for (const auto& f : R::fields()) {
        const int i = t.field_index(f.name);
        if (i >= 0) r.set(f.name, t.get(std::size_t(i)));
    }
}

// Writes the fields of `r` (only those named in `only`, when given) to the current record,
// which the caller has locked or appended.
template <class R>
void write_record(Table& t, const R& r, std::initializer_list<std::string_view> only = {}) {
    for (const auto& f : R::fields()) {
        if (only.size() > 0) {
            bool wanted = false;
            for (std::string_view name : only) wanted = wanted || name == f.name;
            if (!wanted) continue;
        }
        const int i = t.field_index(f.name);
        if (i >= 0) t.put(std::size_t(i), r.get(f.name));
    }
}

}  // namespace tarvo::store
