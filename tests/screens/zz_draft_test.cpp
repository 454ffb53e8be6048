#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include "core/cp850.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/form.h"
#include "screens/forms.h"
#include "store/access.h"
#include "model/declaration.h"
#include "ui/get.h"
using namespace tarvo;
TEST(Draft, Layouts) {
    ScriptedOperator op; store::Access access{op}; Declaration d{access};
    std::ofstream out("/tmp/drafts.txt");
    for (const FormDef& f : form_catalogue()) {
        const int rows = f.inner_rows(), cols = f.inner_cols();
        // per cell: string to emit
        std::vector<std::vector<std::string>> cell(rows, std::vector<std::string>(cols + 1, ""));
        std::vector<std::string> ch(rows, std::string(cols, ' '));
        std::vector<std::string> co(rows, std::string(cols, '1'));
        std::vector<std::string> kind(rows, std::string(cols, 't'));
        for (auto& t : f.texts) for (size_t i = 0; i < t.text.size(); ++i) { ch[t.row][t.col+i] = t.text[i]; co[t.row][t.col+i] = char('0'+t.color); }
        std::map<std::pair<int,int>, std::string> marks;
        std::map<std::pair<int,int>, int> mw;
        char alias = 'a';
        out << "==== " << f.id << "\n";
        auto value_of = [&](const std::string& name) { auto it = f.locals.find(name); return it != f.locals.end() ? it->second : d.get(name); };
        auto mark = [&](int row, int col, int width, const std::string& name, const char* what) {
            std::string key = name;
            bool ok = true; for (char c : key) if (!isalnum((unsigned char)c) && c!='_') ok = false;
            if (!ok || int(key.size()) + 1 > width) { key = std::string(1, alias++); }
            std::string m = "@" + key; while ((int)m.size() < width) m += '.';
            if ((int)m.size() > width) { bool free = true; for (int k = width; k < (int)m.size(); ++k) if (col + k >= cols || ch[row][col+k] != ' ') free = false; if (!free) { m = "@{" + key + "}"; while ((int)m.size() - 2 - (int)key.size() < width) m += '.'; } }
            marks[{row,col}] = m; mw[{row,col}] = int(m.size());
            out << "  " << what << " " << name << " key " << key << " at " << row << "," << col << " w " << width << "\n";
        };
        for (auto& s : f.shows) {
            int width = s.width;
            if (width == 0) { const Value v = s.value ? Value(0.0) : value_of(s.name); width = int(transform(v, s.picture).size()); }
            mark(s.row, s.col, width, s.name, "show");
        }
        for (auto& fl : f.fields) {
            const bool local = f.locals.count(fl.name) > 0;
            Value v = value_of(fl.name);
            if (v.is_text() && !local) { const int w = fl.width > 0 ? fl.width : declaration_text_width(fl.name); v = Value(pad_right(v.text(), std::size_t(w))); }
            Get g(0, 0, Var([v] { return v; }, [](const Value&) {}), fl.picture);
            mark(fl.row, fl.col, g.display_width(), fl.name, "field");
        }
        out << "R\"(\n";
        for (int r = 0; r < rows; ++r) {
            std::string line; int c = 0; int cur = 1; bool plainmode = true;
            while (c < cols) {
                auto it = marks.find({r,c});
                if (it != marks.end()) {
                    if (!plainmode) { line += "{}"; plainmode = true; }
                    line += it->second; int w = it->second[1] == '{' ? int(it->second.size()) - 2 - int(it->second.find('}') - 2) : mw[{r,c}];
                    for (int k = 0; k < w; ++k) if (ch[r][c+k] != ' ' || co[r][c+k] != '1') out << "  !! overlap at " << r << "," << c+k << "\n";
                    c += w;
                    if (c < cols && ch[r][c] == '.') { line += "{}"; }
                    cur = 1; continue;
                }
                char colour = co[r][c];
                if (colour != '1') {
                    if (plainmode || cur != colour - '0') { line += "{" + std::string(1, colour) + "}"; plainmode = false; cur = colour - '0'; }
                } else if (!plainmode) { line += "{}"; plainmode = true; cur = 1; }
                line += ch[r][c]; ++c;
            }
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (line.size() >= 2 && line.substr(line.size()-2) == "{}") line.resize(line.size()-2);
            out << cp850_to_utf8(line) << "\n";
        }
        out << ")\"\n";
    }
}
