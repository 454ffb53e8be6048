// Record images (the bytes of one DBF record, deletion flag first) moved between the
// working copies, the journal and the data folder's tables, and between typed records and
// images; with conversion when a table's layout is not the one the images were taken in.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "store/dbf.h"
#include "store/error.h"
#include "store/field.h"

namespace tarvo::declarations {

// Field names compared as the files store them: without regard to case.
bool same_name(std::string_view a, std::string_view b);

// Same fields in the same order (names compared without regard to case).
bool same_layout(const std::vector<store::FieldDef>& a, const std::vector<store::FieldDef>& b);

// The image in layout `to` of an image of layout `from`: same-named fields converted by
// type. Values that do not fit are left blank and their field names added to `refused`.
std::string convert_image(const store::DbfLayout& from, std::string_view image, const store::DbfLayout& to,
                          std::vector<std::string>* refused = nullptr);

// Whether `layout` holds the record's own fields in the record's own order (as the
// catalogue's layouts do): then each field is taken by its position, not found by name.
template <class R>
bool in_record_order(const store::DbfLayout& layout) {
    const auto slots = R::fields();
    if (slots.size() != layout.size()) return false;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (layout.field(i).type != slots[i].type || !same_name(layout.field(i).name, slots[i].name)) return false;
    return true;
}

// Whether the record's fields go to and from `layout` by position, with no memo among them
// (a memo's text lives in the memo file, which only the table reaches).
template <class R>
bool by_position(const store::DbfLayout& layout) {
    if (!in_record_order<R>(layout)) return false;
    for (const auto& slot : R::fields())
        if (slot.type == store::FieldType::Memo) return false;
    return true;
}

template <class R, class Slot>
Value slot_value(const R& r, const Slot& s) {
    switch (s.type) {
        case store::FieldType::Character:
        case store::FieldType::Memo: return Value(r.*s.text);
        case store::FieldType::Numeric: return Value(r.*s.number);
        case store::FieldType::Date: return Value(r.*s.date);
        case store::FieldType::Logical: break;
    }
    return Value(r.*s.logical);
}

// As R::set(): a value of another kind than the field's leaves the field as it was.
template <class R, class Slot>
void set_slot(R& r, const Slot& s, const Value& v) {
    switch (s.type) {
        case store::FieldType::Character:
        case store::FieldType::Memo:
            if (v.is_text()) r.*s.text = v.text();
            return;
        case store::FieldType::Numeric:
            if (v.is_number()) r.*s.number = v.number();
            return;
        case store::FieldType::Date:
            if (v.is_date()) r.*s.date = v.date();
            return;
        case store::FieldType::Logical:
            if (v.is_logical()) r.*s.logical = v.logical();
            return;
    }
}

// How a numeric field of that width and decimals stores 0 (most amounts of a declaration
// are 0: written once, not formatted again for every record).
std::string_view zero_text(const store::FieldDef& f);

// A typed record as an image of `layout` (fields the record lacks stay blank). Throws
// store::ValueTooLarge for a number wider than its field.
template <class R>
std::string image_of(const store::DbfLayout& layout, const R& r) {
    std::string out(layout.record_length(), ' ');
    char buf[1024];
    if (in_record_order<R>(layout)) {
        const auto slots = R::fields();
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const store::FieldDef& f = layout.field(i);
            if (f.type == store::FieldType::Numeric && slots[i].type == store::FieldType::Numeric) {
                const double v = r.*slots[i].number;
                if (v == 0 && !std::signbit(v)) {
                    out.replace(layout.offset(i), std::size_t(f.length), zero_text(f));
                    continue;
                }
            }
            if (f.length > int(sizeof buf)) throw store::StoreError("field " + f.name + " too long for a record image");
            store::encode_field(f, slot_value(r, slots[i]), buf);
            out.replace(layout.offset(i), std::size_t(f.length), buf, std::size_t(f.length));
        }
        return out;
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const store::FieldDef& f = layout.field(i);
        if (!r.has(f.name)) continue;
        if (f.length > int(sizeof buf)) throw store::StoreError("field " + f.name + " too long for a record image");
        store::encode_field(f, r.get(f.name), buf);
        out.replace(layout.offset(i), std::size_t(f.length), buf, std::size_t(f.length));
    }
    return out;
}

// Fills a typed record from an image of `layout`; fields the layout lacks keep their value.
template <class R>
void read_image(const store::DbfLayout& layout, std::string_view image, R& r) {
    if (in_record_order<R>(layout)) {
        const auto slots = R::fields();
        for (std::size_t i = 0; i < layout.size(); ++i) {
            const store::FieldDef& f = layout.field(i);
            set_slot(r, slots[i], store::decode_field(f, image.substr(layout.offset(i), std::size_t(f.length))));
        }
        return;
    }
    for (std::size_t i = 0; i < layout.size(); ++i) {
        const store::FieldDef& f = layout.field(i);
        if (r.has(f.name))
            r.set(f.name, store::decode_field(f, image.substr(layout.offset(i), std::size_t(f.length))));
    }
}

}  // namespace tarvo::declarations
