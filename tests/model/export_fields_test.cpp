// The record-written attributes of the export document against the table catalogue and
// against the document's rules: one attribute of a name per element, in name order, each
// from a field of the right type.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/export_fields.h"
#include "model/income_items.h"
#include "store/catalogue.h"

using namespace tarvo;
using model::ExportField;
using model::ExportFormat;

namespace {

// The field type each format writes from; nullopt for formats without a field.
std::optional<store::FieldType> type_of(ExportFormat f) {
    switch (f) {
        case ExportFormat::Money:
        case ExportFormat::OneDecimal:
        case ExportFormat::Integer:
        case ExportFormat::Plain: return store::FieldType::Numeric;
        case ExportFormat::Raw:
        case ExportFormat::Text:
        case ExportFormat::Cpf:
        case ExportFormat::TwoDigits: return store::FieldType::Character;
        case ExportFormat::Date: return store::FieldType::Date;
        case ExportFormat::Zero:
        case ExportFormat::Computed: break;
    }
    return std::nullopt;
}

}  // namespace

TEST(ExportFields, FieldsExistWithTheTypeTheirFormatWrites) {
    for (const ExportField& f : model::export_fields()) {
        const std::string row = std::string(f.element) + " " + f.tag;
        const store::TableDef* t = store::find_table(f.table);
        ASSERT_NE(t, nullptr) << row;
        const auto type = type_of(f.format);
        if (type) {
            ASSERT_NE(f.field, nullptr) << row;
        }
        if (f.format == ExportFormat::Zero) {
            EXPECT_EQ(f.field, nullptr) << row;
        }
        if (!f.field) continue;
        const store::FieldDef* def = t->field(f.field);
        ASSERT_NE(def, nullptr) << row << ": no field " << f.field << " in table " << f.table;
        if (type) {
            EXPECT_EQ(def->type, *type) << row;
        }
    }
}

TEST(ExportFields, TagsAreUniqueAndInNameOrderWithinTheirElement) {
    std::map<std::string, std::string> last;
    std::map<std::string, std::set<std::string>> seen;
    std::set<std::string> finished;
    std::string current;
    for (const ExportField& f : model::export_fields()) {
        // An element's rows stand together.
        if (f.element != current) {
            EXPECT_TRUE(finished.insert(f.element).second) << f.element << " is split";
            current = f.element;
        }
        EXPECT_TRUE(seen[f.element].insert(f.tag).second) << f.element << " " << f.tag;
        EXPECT_LT(last[f.element], std::string(f.tag)) << f.element << ": " << f.tag << " out of order";
        last[f.element] = f.tag;
    }
    EXPECT_EQ(model::export_fields("impostoPago").size(), seen["impostoPago"].size());
    EXPECT_TRUE(model::export_fields("no such element").empty());
}

TEST(ExportFields, AuxiliaryTableItemsMergeWithoutClash) {
    for (const model::IncomeItem& i : model::income_items()) {
        if (!i.detail.element) continue;
        const std::string element = "quadroAuxiliar" + std::to_string(i.detail.layout) + "/item";
        // The common attributes merged with the layout's own: in name order, none twice.
        const auto rows = model::export_fields({"quadroAuxiliar/item", element});
        for (std::size_t n = 1; n < rows.size(); ++n)
            EXPECT_LT(std::string(rows[n - 1]->tag), std::string(rows[n]->tag)) << element;
    }
}
