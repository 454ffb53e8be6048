#include "entry/cell_edit.h"

#include <cmath>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "ui/get.h"
#include "ui/read.h"
#include "ui/ui.h"

namespace tarvo {

std::string fit_picture(std::string_view mask, int width, int text_length) {
    const Picture p = Picture::parse(mask);
    int scroll = p.scroll_width;
    if (scroll > width) scroll = width;
    if (scroll == 0 && !p.has_template() && !p.date && text_length > width && width > 0) scroll = width;
    if (scroll == p.scroll_width) return std::string(mask);
    std::string out = "@";
    bool placed = false;
    for (char f : p.functions) {
        if (f == 'S') {
            out += "S" + std::to_string(scroll);
            placed = true;
        } else {
            out.push_back(f);
        }
    }
    if (!placed) out += "S" + std::to_string(scroll);
    if (p.has_template()) out += " " + p.tmpl;
    return out;
}

bool value_differs(const Value& a, const Value& b, int decimals) {
    if (a.type() != b.type()) return true;
    switch (a.type()) {
        case ValueType::Number: return ROUND(a.number(), decimals) != ROUND(b.number(), decimals);
        case ValueType::Text: return trim_right(a.text()) != trim_right(b.text());
        default: return !(a == b);
    }
}

CellEditResult edit_cell(Ui& ui, Value& value, const CellEdit& e) {
    const int text_length = value.is_text() ? int(value.text().size()) : 0;
    std::vector<Get> gets;
    gets.emplace_back(e.row, e.col, Var(value), fit_picture(e.picture, e.width, text_length));
    Get& g = gets.front();
    if (value.is_number() && !Picture::parse(e.picture).has_template() && e.field_width > 0) {
        g.width = e.field_width;
        g.decimals = e.field_decimals;
    }
    // A field narrower than its cell (a code of two digits under "Cod"): the rest of the cell
    // is blanked while it is edited, so that what the cell showed is not read as part of the
    // value typed.
    for (int c = e.col + g.display_width(); c < e.col + e.width; ++c)
        ui.screen.put(e.row, c, ' ', ui.screen.at(e.row, c).attr);
    if (e.valid) g.valid = [&](Get&) { return e.valid(value); };
    ReadOptions o;
    o.exit_at_edges = true;
    o.exit_keys = e.exit_keys;
    o.confirm = e.confirm;
    o.tell_refused = true;
    if (e.first_key) ui.input.push_front(e.first_key);
    const ReadResult r = READ(ui, gets, o);
    return {r.last_key, r.escaped};
}

}  // namespace tarvo
