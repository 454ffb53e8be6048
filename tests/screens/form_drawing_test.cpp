// Every form of the catalogue against its drawing kept in golden/forms.txt: the window,
// the labels as they are painted over the cleared window (character and colour of every
// cell), the painted values and the entry fields in their order with their pictures,
// widths, hooks and hints. A layout that moves a label by one cell, changes a colour or
// reorders the fields fails here.
//
// After a deliberate change of a screen, TARVO_WRITE_FORMS=<file> writes the new drawing
// there for review before it replaces the golden file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/value.h"
#include "entry/form.h"
#include "screens/forms.h"

using namespace tarvo;

namespace {

// Bytes outside printable ASCII as \xHH, so the golden file is plain text.
std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

std::string value_text(const Value& v) {
    if (v.is_text()) return "\"" + escaped(v.text()) + "\"";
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
        std::string line = escaped(chars[std::size_t(r)]);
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
        << f.right << " frame " << f.frame << " title \"" << escaped(f.title) << "\"\n";
    for (const auto& [name, v] : f.locals) out << "  local " << name << " = " << value_text(v) << "\n";
    draw_texts(f, out);
    for (const FormShow& s : f.shows)
        out << "  show " << s.row << "," << s.col << " " << escaped(s.name) << " \"" << s.picture << "\" width "
            << s.width << " colour " << s.color << (s.value ? " computed" : "") << "\n";
    for (const FormField& x : f.fields)
        out << "  field " << x.row << "," << x.col << " " << x.name << " \"" << x.picture << "\" width " << x.width
            << (x.when ? " when" : "") << (x.valid ? " valid" : "") << (x.after ? " after" : "")
            << (x.hint.empty() ? "" : " hint \"" + escaped(x.hint) + "\"") << "\n";
    return out.str();
}

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(FormDrawing, EveryFormDrawsAsItsGolden) {
    const std::vector<FormDef> forms = form_catalogue();
    std::string actual;
    for (const FormDef& f : forms) actual += drawing(f);
    if (const char* to = std::getenv("TARVO_WRITE_FORMS")) std::ofstream(to, std::ios::binary) << actual;

    const char* source = std::getenv("TARVO_SOURCE_DIR");
    const std::string golden =
        read_file(std::filesystem::path(source ? source : ".") / "tests" / "screens" / "golden" / "forms.txt");
    ASSERT_FALSE(golden.empty()) << "golden/forms.txt not found (TARVO_SOURCE_DIR)";
    // The first line that differs, with the form it belongs to.
    std::istringstream a(actual), e(golden);
    std::string la, le, form;
    int line = 0;
    for (;;) {
        const bool more_a = bool(std::getline(a, la)), more_e = bool(std::getline(e, le));
        if (!more_a && !more_e) break;
        ++line;
        if (more_e && le.rfind("form ", 0) == 0) form = le;
        if (!more_a || !more_e || la != le) {
            ADD_FAILURE() << "line " << line << " (" << form << ")\n  drawn:  " << (more_a ? la : "(end)")
                          << "\n  golden: " << (more_e ? le : "(end)");
            break;
        }
    }
}
