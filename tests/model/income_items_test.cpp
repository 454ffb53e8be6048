// The income-item catalogue against the table catalogue and against itself: every name it
// gives exists in the layouts, nothing is listed twice (no two items printed with one label),
// and the numbers in the labels are the items' line numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "model/income_items.h"
#include "store/catalogue.h"
#include "store/records.h"

using namespace tarvo;
using model::IncomeItem;
using model::IncomeSection;

namespace {

const store::TableDef& table(int number) {
    const store::TableDef* t = store::find_table(number);
    EXPECT_NE(t, nullptr) << number;
    return *t;
}

bool numeric_field(const store::TableDef& t, const char* name) {
    const store::FieldDef* f = name ? t.field(name) : nullptr;
    return f && f->type == store::FieldType::Numeric;
}

// The export element whose attributes an item's tags are.
std::string element_of(IncomeSection s) {
    switch (s) {
        case IncomeSection::Exempt:
        case IncomeSection::CapitalGain: return "rendIsentos";
        case IncomeSection::Exclusive: return "rendTributacaoExclusiva";
        case IncomeSection::Taxable: break;
    }
    return "";
}

}  // namespace

TEST(IncomeItems, EverySummaryItemAndColumnHasOneRow) {
    std::map<std::string, int> summaries, fields;
    for (const IncomeItem& i : model::income_items()) {
        if (i.summary) ++summaries[i.summary];
        if (i.field) ++fields[i.field];
    }
    for (const auto& [name, n] : summaries) { EXPECT_EQ(n, 1) << name; }
    for (const auto& [name, n] : fields) { EXPECT_EQ(n, 1) << name; }
    // Every exempt and exclusive item of the summary record (the items of the totals I13_44
    // and I13_45) has its row in its section.
    const std::regex exempt("I3_\\d\\d"), exclusive("I4_\\d\\d");
    for (const store::FieldDef& f : table(1).fields) {
        const bool is_exempt = std::regex_match(f.name, exempt), is_exclusive = std::regex_match(f.name, exclusive);
        if (!is_exempt && !is_exclusive) continue;
        const IncomeItem* i = model::income_item(f.name);
        ASSERT_NE(i, nullptr) << f.name;
        EXPECT_EQ(i->section, is_exempt ? IncomeSection::Exempt : IncomeSection::Exclusive) << f.name;
    }
}

TEST(IncomeItems, NamesExistInTheLayoutsAndMembersMatchThem) {
    const store::TableDef& summary = table(1);
    const store::TableDef& lines = table(2);
    for (const IncomeItem& i : model::income_items()) {
        const std::string row = i.summary ? i.summary : i.field ? i.field : "?";
        EXPECT_TRUE(i.summary || i.field) << "a row names neither a summary item nor a column";
        if (i.summary) {
            EXPECT_TRUE(numeric_field(summary, i.summary)) << row;
            ASSERT_NE(i.value, nullptr) << row;
            store::Imp01Record r;
            r.*i.value = 123.45;
            EXPECT_EQ(r.get(i.summary).number(), 123.45) << row << ": member and name differ";
        }
        EXPECT_EQ(i.computed == nullptr, i.computed_value == nullptr) << row;
        if (i.computed) {
            EXPECT_TRUE(numeric_field(summary, i.computed)) << row;
            store::Imp01Record r;
            r.*i.computed_value = 6.5;
            EXPECT_EQ(r.get(i.computed).number(), 6.5) << row;
        }
        if (i.field) { EXPECT_TRUE(numeric_field(lines, i.field)) << row << ": " << i.field; }
        if (i.summed) { EXPECT_TRUE(i.field && i.value && i.source == model::IncomeSource::Lines) << row; }
        if (i.detail.element || i.printed_detail) { EXPECT_NE(i.field, nullptr) << row << ": lists lines of no column"; }
        if (i.printed_computed) { EXPECT_NE(i.computed_value, nullptr) << row; }
        if (i.export_computed_tag || i.export_sum_tag) { EXPECT_NE(i.computed_value, nullptr) << row; }
    }
}

TEST(IncomeItems, ExportNamesAreUniqueWithinTheirElement) {
    std::map<std::string, std::set<std::string>> attributes, tables;
    std::map<std::string, std::set<int>> orders;
    for (const IncomeItem& i : model::income_items()) {
        const std::string element = element_of(i.section);
        for (const char* tag : {i.export_tag, i.export_computed_tag, i.export_sum_tag}) {
            if (!tag) continue;
            EXPECT_FALSE(element.empty()) << tag;
            EXPECT_TRUE(attributes[element].insert(tag).second) << element << " " << tag;
        }
        if (i.detail.element) {
            EXPECT_TRUE(tables[element].insert(i.detail.element).second) << i.detail.element;
            EXPECT_TRUE(orders[element].insert(i.detail.order).second) << i.detail.element;
            EXPECT_NE(i.detail.item_class, nullptr) << i.detail.element;
            EXPECT_TRUE(i.detail.layout == 1 || i.detail.layout == 2 || i.detail.layout == 4 || i.detail.layout == 5 ||
                        i.detail.layout == 6)
                << i.detail.element;
        }
    }
    // The section's own attributes, written beside the items'.
    for (const char* own : {"total", "totalInformado", "totalTransportado", "voluntariosCopa"})
        EXPECT_FALSE(attributes["rendIsentos"].count(own)) << own;
    EXPECT_FALSE(attributes["rendTributacaoExclusiva"].count("total"));
}

TEST(IncomeItems, LinesAreUniqueAndMatchTheLabels) {
    std::map<IncomeSection, std::set<int>> lines;
    std::map<IncomeSection, std::set<std::string>> printed;
    std::set<int> details;
    for (const IncomeItem& i : model::income_items()) {
        const std::string row = i.summary ? i.summary : i.field;
        if (i.line > 0) {
            EXPECT_TRUE(lines[i.section].insert(i.line).second) << row << " line " << i.line;
            EXPECT_NE(i.screen_label, nullptr) << row;
        }
        char number[4];
        std::snprintf(number, sizeof number, "%02d.", i.line);
        // A label that starts with a number starts with the item's line number.
        for (const char* label : {i.screen_label, i.printed_label})
            if (label && label[0] >= '0' && label[0] <= '9') {
                EXPECT_EQ(std::string(label).substr(0, 3), number) << row << ": " << label;
            }
        // No two items of a section are printed with the same text.
        if (i.printed_label) {
            EXPECT_TRUE(printed[i.section].insert(std::string(i.printed_label).substr(3)).second)
                << row << ": " << i.printed_label;
        }
        if (i.printed_detail) { EXPECT_TRUE(details.insert(i.printed_detail).second) << row; }
        if (i.list_heading) { EXPECT_TRUE(i.line > 0 || i.section == IncomeSection::Taxable) << row; }
    }
    // The printed detail kinds run from 1 without a gap.
    int expected = 1;
    for (int k : details) { EXPECT_EQ(k, expected++); }
    for (int k : details) { EXPECT_NE(model::income_item_of_detail(k), nullptr) << k; }
}

TEST(IncomeItems, FormsShowTheirSectionInLineOrder) {
    for (IncomeSection s : {IncomeSection::Exempt, IncomeSection::CapitalGain, IncomeSection::Exclusive}) {
        const auto items = model::form_items(s);
        ASSERT_FALSE(items.empty());
        for (std::size_t n = 0; n < items.size(); ++n) {
            EXPECT_EQ(items[n]->section, s);
            if (n > 0) { EXPECT_LT(items[n - 1]->line, items[n]->line); }
        }
    }
    // The exclusive form shows the items by line, not by summary field.
    const auto exclusive = model::form_items(IncomeSection::Exclusive);
    ASSERT_GE(exclusive.size(), 5u);
    EXPECT_STREQ(exclusive[2]->summary, "I4_11");
    EXPECT_STREQ(exclusive[4]->summary, "I4_03");
}

TEST(IncomeItems, LookupsAndListHeadings) {
    const struct {
        const char* field;
        const char* summary;
        const char* heading;
    } cases[] = {
        {"I1_24", "I3_15", "I02-Bolsa Médico"},
        {"i1_38", "I4_04", "E06-Aplicacao"},
        {"I1_9", "I3_24", "I26-Outros Isento"},
        {"I1_34", "I4_10", "E12-Outros Tributado"},
    };
    for (const auto& c : cases) {
        const IncomeItem* i = model::income_item_of_field(c.field);
        ASSERT_NE(i, nullptr) << c.field;
        EXPECT_STREQ(i->summary, c.summary);
        EXPECT_EQ(model::income_item(c.summary), i);
        EXPECT_EQ(model::list_heading(*i), c.heading);
    }
    EXPECT_EQ(model::income_item("I13_01"), nullptr);
    EXPECT_EQ(model::income_item_of_field("I1_2"), nullptr);
    EXPECT_EQ(model::income_item_of_detail(0), nullptr);
}
