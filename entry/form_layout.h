// A form's layout written as the screen looks: the rows of the window's inside, one line
// each, with the labels where they are painted and a named marker where each value sits.
// Parsed into the form engine's description (FormDef): the labels become its texts, and
// each marker places the field or painted value that the form's item table gives for its
// key. No column is counted by hand.
//
// The layout text (UTF-8 in the source; converted to code page 850 before it is read, so
// that one character is one cell):
//   - Line n is row n of the window's inside (relative to the origin); a first line that
//     is empty (the newline right after R"( ) is skipped. Column n is the n-th character.
//   - `@KEY` followed by any number of dots is a marker: the value named KEY (letters,
//     digits, `_`) starts at the `@` cell. The marker covers the value's cells: for a
//     value wider than its key the dots draw the rest of its width (`@CPF...........`);
//     a value narrower than its key is marked by `@` and a short key, and the cells after
//     the value stay blank on the screen (`Brasil: @r  Exterior:` a one-cell answer).
//     Where even that has no room, `@{KEY}` is a marker whose key takes no cell: one cell
//     wide, plus its dots (`(até 8) ░░│@{QTD}│░░`).
//   - Any other text is a label in colour 1, one label per run of text separated by two
//     or more blanks.
//   - `{2}` (or `{1}`, `{3}`) starts a label painted exactly as written, blanks included,
//     in that colour of the window; it runs to the next `{`, marker or the end of the
//     line. `{}` goes back to plain labels. The braces take no cell.
//   - `{?CASE}` at the end of a line makes it a case row: the row is part of the form only
//     when the layout is built for CASE (a line may end with several tags: for any of
//     them), and the rows below it move up when it is not. One text thus draws every
//     variant of a form whose rows differ by case, each alternative on its own line (a
//     dependant's gain names the seller on its first row, a registered property has two
//     rows more). The tags and the blanks before them take no cell.
//   - `@` and `{` mean nothing else: a label cannot hold them. Dots right after a
//     marker are the marker's: a label that starts with dots is written after `{}`.
//
// The item table names, for every key, the entry field or the painted value with its
// picture, checks and look-ups. Fields are read in the table's order; painted values are
// painted in the table's order. An item whose marker stands only on rows of cases not
// chosen is left out, so that one table serves every case of the text. A key of the layout missing from the table, a key marked
// twice, an item whose key is not in the layout or a bad brace is a LayoutError naming the
// form, the row and the column: it shows when the form is first built (the form catalogue
// test builds every form).
#pragma once

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "entry/form.h"

namespace tarvo {

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A marker as found in the layout.
struct LayoutMarker {
    std::string key;
    int row = 0, col = 0;
    int width = 0;        // cells from the `@` to the last character of the marker
    bool exact = false;   // drawn to the value's width (with dots, or braced)
};

// The layout read: its labels and its markers in reading order.
struct ParsedLayout {
    std::vector<FormText> texts;
    std::vector<LayoutMarker> markers;
    std::set<std::string> other_case_keys;  // keys marked only on rows of cases not chosen
};

// The cases a layout is built for: the names of its case rows that are kept.
using LayoutCases = std::vector<std::string>;

// Reads a layout already in code page 850, for `cases`. `form` names it in errors.
ParsedLayout parse_layout(std::string_view cp850_layout, std::string_view form = {}, const LayoutCases& cases = {});

// The value a key of the layout stands for: an entry field or a painted value (its row and
// column come from the marker). An empty name is the key itself.
struct LayoutItem {
    LayoutItem(std::string key, FormField f) : key(std::move(key)), is_field(true), field(std::move(f)) {}
    LayoutItem(std::string key, FormShow s) : key(std::move(key)), is_field(false), show(std::move(s)) {}
    std::string key;
    bool is_field = true;
    FormField field;
    FormShow show;
};

// An entry field of the item table: the variable and its picture (row and column come
// from the layout).
FormField entry_field(std::string name, std::string picture = {});
// A painted value: the variable (or a descriptive name of `value`), its picture, width
// (0: the value's own), colour.
FormShow painted(std::string name, std::string picture = {}, int width = 0, std::function<Value(FormRun&)> value = {},
                 int colour = 2);

// The item table's field with its entry condition, exit check or recalculation.
FormField with_when(FormField f, std::function<bool(FormRun&)> when);
FormField with_valid(FormField f, std::function<bool(FormRun&, Get&)> valid);
FormField with_after(FormField f, std::function<void(FormRun&)> after);

// Adds the layout (UTF-8 source text) to `def`: its labels to the texts, the items in
// the places of their markers to the shows and fields, after what `def` holds already.
// A layout of a part of the form (a block that some cases show) starts at `first_row`.
// Throws LayoutError as above.
void apply_layout(FormDef& def, std::string_view utf8_layout, const std::vector<LayoutItem>& items, int first_row = 0);

// The same for a layout with case rows, built for `cases`.
void apply_layout(FormDef& def, std::string_view utf8_layout, const LayoutCases& cases, const std::vector<LayoutItem>& items,
                  int first_row = 0);

// The same on a layout already read.
void apply_layout(FormDef& def, const ParsedLayout& layout, const std::vector<LayoutItem>& items, int first_row = 0);

}  // namespace tarvo
