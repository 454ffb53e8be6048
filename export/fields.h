// Writes the attributes of an element that come from one record, as the rows of
// model/export_fields.h give them: in their order, each from its field in its format.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "export/xml_out.h"
#include "model/export_fields.h"

namespace tarvo::exporter {

// A field's value in the record being written.
using FieldValue = std::function<Value(std::string_view field)>;
// Writes a computed attribute (a row without a field of its own, or marked Computed).
using ComputedAttribute = std::function<void(XmlOut&, const model::ExportField&, int closing)>;

// The attributes of the rows (model::export_fields) for the taxpayer's collection
// (`titular`) or a dependant's; the last one written is followed by `closing`.
void write_fields(XmlOut& out, const std::vector<const model::ExportField*>& rows, const FieldValue& value,
                  bool titular, int closing, const ComputedAttribute& computed = {});

template <class Record>
void write_fields(XmlOut& out, const std::vector<const model::ExportField*>& rows, const Record& record, bool titular,
                  int closing, const ComputedAttribute& computed = {}) {
    const FieldValue value = [&record](std::string_view field) { return record.get(field); };
    write_fields(out, rows, value, titular, closing, computed);
}

// The same for the rows of one element.
template <class Record>
void write_fields(XmlOut& out, std::string_view element, const Record& record, bool titular, int closing,
                  const ComputedAttribute& computed = {}) {
    write_fields(out, model::export_fields(element), record, titular, closing, computed);
}

}  // namespace tarvo::exporter
