// The layout text of a form: labels and markers where they are drawn, colours, the item
// table applied in its order, and the errors that name what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp850.h"
#include "entry/form_layout.h"

using namespace tarvo;

namespace {

struct Label {
    int row, col;
    std::string text;  // UTF-8
    int colour;
};

std::vector<Label> labels_of(const ParsedLayout& l) {
    std::vector<Label> out;
    for (const FormText& t : l.texts) out.push_back({t.row, t.col, cp850_to_utf8(t.text), t.color});
    return out;
}

bool operator==(const Label& a, const Label& b) {
    return a.row == b.row && a.col == b.col && a.text == b.text && a.colour == b.colour;
}

std::ostream& operator<<(std::ostream& o, const Label& l) {
    return o << "{" << l.row << "," << l.col << ",\"" << l.text << "\"," << l.colour << "}";
}

}  // namespace

TEST(FormLayout, LabelsAndMarkersWhereTheyAreDrawn) {
    // The first newline is skipped; accented letters take one cell each.
    const ParsedLayout l = parse_layout(cp(R"(
CPF: @CPF..........  Ação: @r  Nº @n.
   Endereço do titular:@END......
░░│@{QTD}│@{V}..{}..
)"),
                                        "test");
    const std::vector<Label> want = {{0, 0, "CPF:", 1}, {0, 21, "Ação:", 1}, {0, 31, "Nº", 1},
                                     {1, 3, "Endereço do titular:", 1}, {2, 0, "░░│", 1}, {2, 4, "│", 1},
                                     {2, 8, "..", 1}};
    EXPECT_EQ(labels_of(l), want);
    ASSERT_EQ(l.markers.size(), 6u);
    const struct {
        const char* key;
        int row, col, width;
        bool exact;
    } markers[] = {{"CPF", 0, 5, 14, true}, {"r", 0, 27, 2, false}, {"n", 0, 34, 3, true}, {"END", 1, 23, 10, true},
                   {"QTD", 2, 3, 1, true}, {"V", 2, 5, 3, true}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(markers[i].key);
        EXPECT_EQ(l.markers[i].key, markers[i].key);
        EXPECT_EQ(l.markers[i].row, markers[i].row);
        EXPECT_EQ(l.markers[i].col, markers[i].col);
        EXPECT_EQ(l.markers[i].width, markers[i].width);
        EXPECT_EQ(l.markers[i].exact, markers[i].exact);
    }
}

TEST(FormLayout, ColouredLabelsKeepTheirBlanks) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<Label> labels;
    };
    const std::vector<Case> cases = {
        {"plain labels split at two blanks, single blanks kept", "a b  c   d",
         {{0, 0, "a b", 1}, {0, 5, "c", 1}, {0, 9, "d", 1}}},
        {"a coloured label runs to the next brace, blanks included", " {3}  TOTAL .. {}x",
         {{0, 1, "  TOTAL .. ", 3}, {0, 12, "x", 1}}},
        {"to the end of the line", "{2}**  *", {{0, 0, "**  *", 2}}},
        {"a marker ends it", "{3}Total @T.. depois", {{0, 0, "Total ", 3}, {0, 11, "depois", 1}}},
        {"exact colour 1", "{1}  UF  ", {{0, 0, "  UF  ", 1}}},
        {"rows", "a\n\n  b", {{0, 0, "a", 1}, {2, 2, "b", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labels_of(parse_layout(cp(c.layout))), c.labels);
    }
}

TEST(FormLayout, ItemsTakeTheirMarkersPlacesInTheTablesOrder) {
    FormDef def;
    def.id = "test";
    def.texts.push_back({5, 0, "before"});
    FormField check = entry_field("TEMRURAL", "!");
    check.when = [](FormRun&) { return true; };
    apply_layout(def, R"(
Nome: @NOMECONTR....  Rural: @r
Total: @tot..........
)",
                 {{"r", check}, {"NOMECONTR", entry_field("")}, {"tot", painted("I13_44", "@E 9,999", 0, {}, 3)}});
    ASSERT_EQ(def.fields.size(), 2u);
    EXPECT_EQ(def.fields[0].name, "TEMRURAL");
    EXPECT_EQ(def.fields[0].row, 0);
    EXPECT_EQ(def.fields[0].col, 29);
    EXPECT_EQ(def.fields[0].picture, "!");
    EXPECT_TRUE(def.fields[0].when);
    EXPECT_EQ(def.fields[0].marked, 2);
    EXPECT_FALSE(def.fields[0].marked_exact);
    EXPECT_EQ(def.fields[1].name, "NOMECONTR") << "an empty name is the key";
    EXPECT_EQ(def.fields[1].col, 6);
    EXPECT_EQ(def.fields[1].marked, 14);
    EXPECT_TRUE(def.fields[1].marked_exact);
    ASSERT_EQ(def.shows.size(), 1u);
    EXPECT_EQ(def.shows[0].name, "I13_44");
    EXPECT_EQ(def.shows[0].row, 1);
    EXPECT_EQ(def.shows[0].col, 7);
    EXPECT_EQ(def.shows[0].color, 3);
    EXPECT_EQ(def.shows[0].marked, 14);
    ASSERT_EQ(def.texts.size(), 4u) << "the layout's labels after those already there";
    EXPECT_EQ(def.texts[0].text, "before");
    EXPECT_EQ(def.texts[3].text, "Total:");
}

// One text for the variants of a form: a case row is there only for its cases, the rows
// below move up when it is not, and the items of its markers are left out with it.
TEST(FormLayout, CaseRowsFollowTheCasesTheFormIsBuiltFor) {
    const char* layout = R"(
Ganho @N.  Item @I.                      {?own}
Ganho @N.  CPF @C.....  Item @I.         {?dependant}
Nota @T
                                         {?16} {?17}
Fim @F
)";
    struct Case {
        const char* name;
        LayoutCases cases;
        std::vector<std::string> fields;  // name row,col
        std::vector<Label> labels;
    };
    const std::vector<Case> cases = {
        {"the declarant's, no blank row",
         {"own"},
         {"I 0,16", "T 1,5", "F 2,4"},
         {{0, 0, "Ganho", 1}, {0, 11, "Item", 1}, {1, 0, "Nota", 1}, {2, 0, "Fim", 1}}},
        {"a dependant's, with the blank row of either of its cases",
         {"dependant", "17"},
         {"C 0,15", "I 0,29", "T 1,5", "F 3,4"},
         {{0, 0, "Ganho", 1}, {0, 11, "CPF", 1}, {0, 24, "Item", 1}, {1, 0, "Nota", 1}, {3, 0, "Fim", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormDef def;
        def.id = "f";
        apply_layout(def, layout, c.cases,
                     {{"N", painted("BEM_NRO", "99")},
                      {"C", entry_field("C")},
                      {"I", entry_field("I")},
                      {"T", entry_field("T")},
                      {"F", entry_field("F")}});
        std::vector<std::string> fields;
        for (const FormField& f : def.fields)
            fields.push_back(f.name + " " + std::to_string(f.row) + "," + std::to_string(f.col));
        EXPECT_EQ(fields, c.fields);
        ASSERT_EQ(def.shows.size(), 1u);
        EXPECT_EQ(def.shows[0].row, 0);
        EXPECT_EQ(def.shows[0].col, 6);
        std::vector<Label> labels;
        for (const FormText& t : def.texts) labels.push_back({t.row, t.col, cp850_to_utf8(t.text), t.color});
        EXPECT_EQ(labels, c.labels);
    }
}

// Every fault of a layout or its table stops the form from being built, with a message
// that names the form, where and what.
TEST(FormLayout, FaultsAreNamed) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<const char*> keys;  // entry fields of the table
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a marker without an item", "A: @A  B: @B.", {"A"},
         "form layout \"f\", row 0, column 10: the marker @B names no field or value of the form"},
        {"an item without a marker", "A: @A", {"A", "C"}, "form layout \"f\": the item C has no marker @C in the layout"},
        {"a marker twice", "A: @A\n   @A", {"A"}, "form layout \"f\", row 1, column 3: the marker @A appears twice"},
        {"an item twice", "A: @A", {"A", "A"}, "form layout \"f\": the item A is given twice"},
        {"an @ without a name", "e@ mail", {}, "form layout \"f\", row 0, column 1: a marker '@' without a name"},
        {"a braced key not closed", "x @{A.", {"A"}, "form layout \"f\", row 0, column 2: a marker @{A without its '}'"},
        {"a colour out of range", "x {4}y", {}, "form layout \"f\", row 0, column 2: a colour is written {1}, {2}, {3} or {}"},
        {"a brace not closed", "x {3 y", {}, "form layout \"f\", row 0, column 2: a colour is written {1}, {2}, {3} or {}"},
        {"text after a case tag", "A: @A {?x} B", {"A"},
         "form layout \"f\", row 0, column 6: only case tags {?CASE} may follow a case tag"},
        {"a case tag without a name", "A: @A {?}", {"A"},
         "form layout \"f\", row 0, column 6: a case tag names its case with letters, digits or '_'"},
        {"an item marked only on another case's row is left out, one marked nowhere is not",
         "A: @A\nB: @B {?x}", {"A", "B", "C"}, "form layout \"f\": the item C has no marker @C in the layout"},
        {"a marker twice on rows kept", "A: @A {?x} {?y}\nA: @A {?y}", {"A"},
         "form layout \"f\", row 1, column 3: the marker @A appears twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormDef def;
        def.id = "f";
        std::vector<LayoutItem> items;
        for (const char* k : c.keys) items.emplace_back(k, entry_field(""));
        try {
            apply_layout(def, c.layout, {"y"}, items);
            ADD_FAILURE() << "accepted";
        } catch (const LayoutError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
