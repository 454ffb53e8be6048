// The document's record-written attributes: their rows (model/export_fields.def) and the
// lookups.
#include "model/export_fields.h"

#include <algorithm>

namespace tarvo::model {
namespace {

using F = ExportFormat;
using O = ExportOwner;

const ExportField kFields[] = {
#include "model/export_fields.def"
};

}  // namespace

std::span<const ExportField> export_fields() { return kFields; }

std::vector<const ExportField*> export_fields(std::string_view element) {
    std::vector<const ExportField*> out;
    for (const ExportField& f : kFields)
        if (element == f.element) out.push_back(&f);
    return out;
}

std::vector<const ExportField*> export_fields(std::initializer_list<std::string_view> elements) {
    std::vector<const ExportField*> out;
    for (std::string_view e : elements)
        for (const ExportField* f : export_fields(e)) out.push_back(f);
    std::stable_sort(out.begin(), out.end(),
                     [](const ExportField* a, const ExportField* b) { return std::string_view(a->tag) < b->tag; });
    return out;
}

}  // namespace tarvo::model
