// Every form of the catalogue against its drawing kept in golden/forms.txt: the window,
// the labels as they are painted over the cleared window (character and colour of every
// cell), the painted values and the entry fields in their order with their pictures,
// widths, hooks and hints. A layout that moves a label by one cell, changes a colour or
// reorders the fields fails here.
//
// After a deliberate change of a screen, TARVO_WRITE_FORMS=<file> writes the new drawing
// there for review before it replaces the golden file.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/value.h"
#include "entry/form.h"
#include "screens/forms.h"
#include "tests/support/golden_text.h"

using namespace tarvo;

namespace {

std::string value_text(const Value& v) {
    if (v.is_text()) return "\"" + test::golden_escaped(v.text()) + "\"";
    std::ostringstream o;
    o << v.number();
    return o.str();
}

// The labels as the form paints them: the window cleared in colour 1, then each text.
void draw_texts(const FormDef& f, std::ostream& out) {
    const int rows = f.inner_rows(), cols = f.inner_cols();
    std::vector<std::string> chars(std::size_t(rows), std::string(std::size_t(cols), ' '));
    std::vector<std::string> colours(std::size_t(rows), std::string(std::size_t(cols), '1'));
    for (const FormText& t : f.texts)
        for (std::size_t i = 0; i < t.text.size(); ++i) {
            const int c = t.col + int(i);
            if (t.row < 0 || t.row >= rows || c < 0 || c >= cols) continue;
            chars[std::size_t(t.row)][std::size_t(c)] = t.text[i];
            colours[std::size_t(t.row)][std::size_t(c)] = char('0' + t.color);
        }
    for (int r = 0; r < rows; ++r) {
        std::string line = test::golden_escaped(chars[std::size_t(r)]);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::string colour = colours[std::size_t(r)];
        while (!colour.empty() && colour.back() == '1') colour.pop_back();
        if (line.empty() && colour.empty()) continue;
        out << "  row " << r << " |" << line << "\n";
        if (!colour.empty()) out << "  col " << r << " |" << colour << "\n";
    }
}

std::string drawing(const FormDef& f) {
    std::ostringstream out;
    out << "form " << f.id << " window " << f.window << " rect " << f.top << "," << f.left << "," << f.bottom << ","
        << f.right << " frame " << f.frame << " title \"" << test::golden_escaped(f.title) << "\"\n";
    for (const auto& [name, v] : f.locals) out << "  local " << name << " = " << value_text(v) << "\n";
    draw_texts(f, out);
    for (const FormShow& s : f.shows)
        out << "  show " << s.row << "," << s.col << " " << test::golden_escaped(s.name) << " \"" << s.picture << "\" width "
            << s.width << " colour " << s.color << (s.value ? " computed" : "") << "\n";
    for (const FormField& x : f.fields)
        out << "  field " << x.row << "," << x.col << " " << x.name << " \"" << x.picture << "\" width " << x.width
            << (x.when ? " when" : "") << (x.valid ? " valid" : "") << (x.after ? " after" : "")
            << (x.hint.empty() ? "" : " hint \"" + test::golden_escaped(x.hint) + "\"") << "\n";
    return out.str();
}

}  // namespace

TEST(FormDrawing, EveryFormDrawsAsItsGolden) {
    const std::vector<FormDef> forms = form_catalogue();
    std::string actual;
    for (const FormDef& f : forms) actual += drawing(f);
    test::expect_golden(actual, "screens", "forms.txt", "form ", "TARVO_WRITE_FORMS");
}
