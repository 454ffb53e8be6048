// The layout text of a form read into its description (see form_layout.h).
#include "entry/form_layout.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/cp850.h"

namespace tarvo {
namespace {

bool key_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

[[noreturn]] void fail(std::string_view form, int row, int col, const std::string& what) {
    std::string where = "form layout";
    if (!form.empty()) where += " \"" + std::string(form) + "\"";
    if (row >= 0) where += ", row " + std::to_string(row) + ", column " + std::to_string(col);
    throw LayoutError(where + ": " + what);
}

// Plain labels of a stretch of a line: runs of text split at two or more blanks.
void plain_labels(std::vector<FormText>& out, int row, int col, const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !(text[end] == ' ' && (end + 1 >= text.size() || text[end + 1] == ' '))) ++end;
        out.emplace_back(row, col + int(i), text.substr(i, end - i), 1);
        i = end;
    }
}

}  // namespace

namespace {

// The case tags that end a line (`{?CASE}`, any number, blanks around them): their names,
// and the line without them and the blanks before them.
std::vector<std::string> case_tags(std::string_view& line, std::string_view form, int row) {
    std::vector<std::string> tags;
    const std::size_t first = line.find("{?");
    if (first == std::string_view::npos) return tags;
    for (std::size_t i = first; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t close = line.find('}', i);
        if (line.compare(i, 2, "{?") != 0 || close == std::string_view::npos)
            fail(form, row, int(first), "only case tags {?CASE} may follow a case tag");
        const std::string name(line.substr(i + 2, close - i - 2));
        if (name.empty() || !std::all_of(name.begin(), name.end(), key_char))
            fail(form, row, int(first), "a case tag names its case with letters, digits or '_'");
        tags.push_back(name);
        i = close + 1;
    }
    line = line.substr(0, first);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return tags;
}

// Reads one row of the layout into `out`; `keys` are the markers met so far.
void parse_row(std::string_view line, int row, std::string_view form, ParsedLayout& out, std::set<std::string>& keys) {
    int colour = 0;         // 0 plain labels; 1-3 an exact label in that colour
    std::string run;        // the text of the stretch being gathered
    int run_col = 0;        // its first cell
    int col = 0;            // the cell of the next character
    const auto flush = [&] {
        if (colour == 0) plain_labels(out.texts, row, run_col, run);
        else if (!run.empty()) out.texts.emplace_back(row, run_col, run, colour);
        run.clear();
        run_col = col;
    };
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '{') {
            const std::size_t close = line.find('}', i);
            const std::string_view inside = close == std::string_view::npos ? "x" : line.substr(i + 1, close - i - 1);
            if (!(inside.empty() || inside == "1" || inside == "2" || inside == "3"))
                fail(form, row, col, "a colour is written {1}, {2}, {3} or {}");
            flush();
            colour = inside.empty() ? 0 : inside[0] - '0';
            i = close + 1;
            continue;
        }
        if (c == '@') {
            // @KEY... or, taking no cell for its key, @{KEY}...
            const bool braced = i + 1 < line.size() && line[i + 1] == '{';
            const std::size_t from = i + (braced ? 2 : 1);
            std::size_t j = from;
            while (j < line.size() && key_char(line[j])) ++j;
            const std::string key(line.substr(from, j - from));
            if (key.empty()) fail(form, row, col, "a marker '@' without a name");
            if (braced) {
                if (j >= line.size() || line[j] != '}') fail(form, row, col, "a marker @{" + key + " without its '}'");
                ++j;
            }
            std::size_t k = j;
            while (k < line.size() && line[k] == '.') ++k;
            if (!keys.insert(key).second) fail(form, row, col, "the marker @" + key + " appears twice");
            flush();
            const int width = braced ? 1 + int(k - j) : int(k - i);
            out.markers.push_back({key, row, col, width, braced || k > j});
            col += width;
            i = k;
            colour = 0;
            run_col = col;
            continue;
        }
        run.push_back(c);
        ++col;
        ++i;
    }
    flush();
}

}  // namespace

ParsedLayout parse_layout(std::string_view layout, std::string_view form, const LayoutCases& cases) {
    ParsedLayout out;
    if (!layout.empty() && layout.front() == '\n') layout.remove_prefix(1);
    std::set<std::string> keys;
    int row = 0, line_number = 0;
    for (bool more = true; more; ++line_number) {
        const std::size_t nl = layout.find('\n');
        std::string_view line = layout.substr(0, nl);
        more = nl != std::string_view::npos;
        layout = more ? layout.substr(nl + 1) : std::string_view();
        const std::vector<std::string> tags = case_tags(line, form, row);
        const bool kept = tags.empty() || std::any_of(tags.begin(), tags.end(), [&cases](const std::string& t) {
                              return std::find(cases.begin(), cases.end(), t) != cases.end();
                          });
        if (kept) {
            parse_row(line, row, form, out, keys);
            ++row;
            continue;
        }
        // A row of another case: its markers are remembered, so that their items are left out.
        ParsedLayout other;
        std::set<std::string> other_keys;
        parse_row(line, row, form, other, other_keys);
        for (LayoutMarker& m : other.markers) out.other_case_keys.insert(m.key);
    }
    for (const LayoutMarker& m : out.markers) out.other_case_keys.erase(m.key);
    return out;
}

FormField entry_field(std::string name, std::string picture) {
    FormField f;
    f.name = std::move(name);
    f.picture = std::move(picture);
    return f;
}

FormField with_when(FormField f, std::function<bool(FormRun&)> when) {
    f.when = std::move(when);
    return f;
}

FormField with_valid(FormField f, std::function<bool(FormRun&, Get&)> valid) {
    f.valid = std::move(valid);
    return f;
}

FormField with_after(FormField f, std::function<void(FormRun&)> after) {
    f.after = std::move(after);
    return f;
}

FormShow painted(std::string name, std::string picture, int width, std::function<Value(FormRun&)> value, int colour) {
    return FormShow(0, 0, std::move(name), std::move(picture), width, std::move(value), colour);
}

void apply_layout(FormDef& def, const ParsedLayout& layout, const std::vector<LayoutItem>& items, int first_row) {
    std::map<std::string, const LayoutMarker*> at;
    for (const LayoutMarker& m : layout.markers) at[m.key] = &m;
    std::set<std::string> used;
    for (const LayoutItem& item : items) {
        if (!used.insert(item.key).second) fail(def.id, -1, 0, "the item " + item.key + " is given twice");
        auto it = at.find(item.key);
        if (it == at.end() && layout.other_case_keys.count(item.key)) continue;  // on a row of another case
        if (it == at.end()) fail(def.id, -1, 0, "the item " + item.key + " has no marker @" + item.key + " in the layout");
        const LayoutMarker& m = *it->second;
        const auto placed = [&](auto x) {
            if (x.name.empty()) x.name = item.key;
            x.row = first_row + m.row;
            x.col = m.col;
            x.marked = m.width;
            x.marked_exact = m.exact;
            return x;
        };
        if (item.is_field) def.fields.push_back(placed(item.field));
        else def.shows.push_back(placed(item.show));
    }
    for (const LayoutMarker& m : layout.markers)
        if (!used.count(m.key)) fail(def.id, m.row, m.col, "the marker @" + m.key + " names no field or value of the form");
    for (FormText t : layout.texts) {
        t.row += first_row;
        def.texts.push_back(std::move(t));
    }
}

void apply_layout(FormDef& def, std::string_view utf8_layout, const std::vector<LayoutItem>& items, int first_row) {
    apply_layout(def, parse_layout(cp(utf8_layout), def.id), items, first_row);
}

void apply_layout(FormDef& def, std::string_view utf8_layout, const LayoutCases& cases, const std::vector<LayoutItem>& items,
                  int first_row) {
    apply_layout(def, parse_layout(cp(utf8_layout), def.id, cases), items, first_row);
}

}  // namespace tarvo
