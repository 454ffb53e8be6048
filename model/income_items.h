// The one catalogue of the income items: for every item of the declaration's income sections
// (taxable, exempt, the exempt capital-gain parts, exclusive), the summary field that holds
// it, the income-line column it comes from, its line number in its section, how its value
// comes about, and every text that shows it: the form's label, the printed label, the export's
// attribute and auxiliary table, the income list's heading, the line form's label and the
// consistency check's texts. The rows are written once, in model/income_items.def; the
// computations, forms, lists, printed pages, export, check and shell read them and none of
// them writes a mapping of its own.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace tarvo::model {

using SummaryValue = double store::Imp01Record::*;

// The section of the declaration an item belongs to.
enum class IncomeSection {
    Taxable,      // taxable income from legal entities (split by person into I13_01 / I13_02)
    Exempt,       // exempt and non-taxable income, I3_01 ... I3_24 (total I13_44)
    CapitalGain,  // a part of the exempt capital gains (total I3_04), typed and computed
    Exclusive,    // income taxed exclusively at source, I4_01 ... I4_12 (total I13_45)
};

// How an item's value comes about.
enum class IncomeSource {
    Lines,    // rebuilt by the income aggregation from the income lines (form mark "*")
    Program,  // computed by another part of the program (form mark "**")
    Typed,    // typed on the section's form
    Window,   // typed in a window of its own and computed by the program (form mark "**")
};

// The export's auxiliary table that lists the income lines behind an item: one element per
// legal-entity line whose column `field` is above zero. `layout` is the set of attributes
// each element carries: 1 the paying company, 2 the donor or estate, 4 the beneficiary only,
// 5 the company with the description, 6 the serious-illness pension with its 13th salary.
struct ExportDetail {
    const char* element = nullptr;     // "bolsaEstudosQuadroAuxiliar"; nullptr: the item has none
    const char* item_class = nullptr;  // after "serpro.ppgd.irpf."
    int layout = 0;
    int order = 0;              // position among the section's auxiliary tables
    bool spaced_close = false;  // its closing tag is written after a blank (as the filing program's files have it)
};

struct IncomeItem {
    IncomeSection section;
    const char* summary = nullptr;  // summary field of table 1 ("I3_15"); nullptr: none of its own
    SummaryValue value = nullptr;   // the same field as a member
    const char* computed = nullptr;  // the program's value beside the typed one (capital-gain parts)
    SummaryValue computed_value = nullptr;
    const char* field = nullptr;  // income-line column of table 2 ("I1_24")
    bool summed = false;          // the aggregation adds `field` of every legal-entity line into the item
    int line = 0;                 // line number in its section of the declaration; 0: not shown on the form
    IncomeSource source = IncomeSource::Program;
    const char* screen_label = nullptr;   // the section's form (UTF-8)
    const char* printed_label = nullptr;  // the printed declaration; nullptr: not printed
    bool printed_computed = false;        // the printed line shows the computed value too
    int printed_detail = 0;               // the printed declaration's detail kind of its lines (TRIBUPJ)
    const char* export_tag = nullptr;     // attribute of the section's export element
    const char* export_computed_tag = nullptr;
    const char* export_sum_tag = nullptr;  // attribute holding value + computed
    ExportDetail detail = {};
    const char* list_heading = nullptr;  // income list's column heading after its "I01-" prefix (UTF-8)
    const char* line_label = nullptr;    // the income line form's label (UTF-8)
    const char* check_without_name = nullptr;  // check: a value on a line without the payer's name
    const char* check_without_id = nullptr;    // check: a value on a line without the payer's identifier
    const char* check_placeholder = nullptr;   // check: a value of 0.01 still to be filled in
    bool placeholder_with_name = false;        // the payer's name follows the placeholder text
};

// Every item, in the order of the printed declaration (exempt items by line number with the
// capital-gain parts before their total; exclusive items by summary field).
std::span<const IncomeItem> income_items();

// The item of a summary field or of an income-line column (ignoring case); nullptr when none.
const IncomeItem* income_item(std::string_view summary);
const IncomeItem* income_item_of_field(std::string_view field);
// The item of a detail kind of the printed declaration; nullptr when none.
const IncomeItem* income_item_of_detail(int kind);

// The section's items shown on its form, in line order.
std::vector<const IncomeItem*> form_items(IncomeSection section);

// The income list's column heading: "I" (exempt) or "E" (exclusive), the two-digit line,
// "-" and the heading text ("I02-Bolsa Médico", UTF-8). The text alone for other sections.
std::string list_heading(const IncomeItem& item);

}  // namespace tarvo::model
