// The attributes of the filing program's declaration document that are written from one
// record each: for every element, its attributes in the order of the document (name order),
// with the table and field each is written from and how (the rows: model/export_fields.def).
// The export writes them from these rows, and the imports of the filing program's files can
// read them back by the same rows; the income items' attributes live with the income items
// (model/income_items.h).
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tarvo::model {

// How an attribute's value is written.
enum class ExportFormat {
    Money,       // N field, "1.234,56"
    Raw,         // text as stored
    Text,        // text with the accents folded
    Cpf,         // a CPF through its mask
    Date,        // "dd/mm/yyyy"
    TwoDigits,   // a number below 10 with two digits
    OneDecimal,  // N field with one decimal
    Integer,     // N field rounded, without decimals
    Plain,       // N field rounded, digits only ("1235")
    Zero,        // always the money zero "0,00"
    Computed,    // computed by the export from several values (no field)
};

// Which of a section's collections writes the attribute.
enum class ExportOwner { Any, Titular, Dependant };

struct ExportField {
    const char* element;  // the element's path in the document: "rendPJ/item", "impostoPago"
    const char* tag;
    int table = 0;  // the table the field belongs to (1 the summary, 2 the income lines, 3 the people,
                    // 4 the assets, 5 the debts, 20 the heirs' shares)
    const char* field = nullptr;
    ExportFormat format = ExportFormat::Money;
    ExportOwner owner = ExportOwner::Any;
};

// Every row, element by element.
std::span<const ExportField> export_fields();
// The rows of one element in the document's order.
std::vector<const ExportField*> export_fields(std::string_view element);
// The rows of several elements that make one (the attributes every variant has and a
// variant's own), merged in name order.
std::vector<const ExportField*> export_fields(std::initializer_list<std::string_view> elements);

}  // namespace tarvo::model
