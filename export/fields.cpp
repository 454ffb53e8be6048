// The record-written attributes of an element, row by row.
#include "export/fields.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tarvo::exporter {

void write_fields(XmlOut& out, const std::vector<const model::ExportField*>& all, const FieldValue& value,
                  bool titular, int closing, const ComputedAttribute& computed) {
    using model::ExportFormat;
    using model::ExportOwner;
    std::vector<const model::ExportField*> rows;
    for (const model::ExportField* f : all)
        if (f->owner == ExportOwner::Any || (f->owner == ExportOwner::Titular) == titular) rows.push_back(f);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const model::ExportField& f = *rows[i];
        const int close = i + 1 == rows.size() ? closing : kOpen;
        if (f.format == ExportFormat::Zero) {
            out.lit(f.tag, "0,00", close);
            continue;
        }
        if (f.format == ExportFormat::Computed || !f.field) {
            if (!computed) throw std::logic_error(std::string("no value for the attribute ") + f.tag);
            computed(out, f, close);
            continue;
        }
        const Value v = value(f.field);
        switch (f.format) {
            case ExportFormat::Money: out.money(f.tag, v.number(), close); break;
            case ExportFormat::Raw: out.raw(f.tag, v.text(), close); break;
            case ExportFormat::Text: out.text(f.tag, v.text(), close); break;
            case ExportFormat::Cpf: out.cpf(f.tag, v.text(), close); break;
            case ExportFormat::Date: out.date(f.tag, v.date(), close); break;
            case ExportFormat::TwoDigits: out.two_digits(f.tag, v.text(), close); break;
            case ExportFormat::OneDecimal: out.num(f.tag, v.number(), kOneDecimal, close); break;
            case ExportFormat::Integer: out.num(f.tag, v.number(), kInt, close); break;
            case ExportFormat::Plain: out.num(f.tag, v.number(), kPlain, close); break;
            case ExportFormat::Zero:
            case ExportFormat::Computed: break;
        }
    }
}

}  // namespace tarvo::exporter
