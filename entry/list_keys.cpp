// The keys of the list engine that change rows or move values: inserting and deleting
// lines, the internal clipboard and the system clipboard, the calculators and the
// monthly values of an amount.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/calculator.h"
#include "entry/list_engine.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

// The records of the list (its filter and order), from the first.
std::vector<std::uint32_t> list_rows(store::Table& t) {
    std::vector<std::uint32_t> rows;
    for (t.go_top(); !t.eof(); t.skip()) rows.push_back(t.recno());
    return rows;
}

void copy_record(store::Table& t, std::uint32_t from, std::uint32_t to) {
    t.go_to(from);
    std::vector<Value> values;
    values.reserve(t.field_count());
    for (std::size_t i = 0; i < t.field_count(); ++i) values.push_back(t.get(i));
    t.go_to(to);
    for (std::size_t i = 0; i < t.field_count(); ++i) t.put(i, values[i]);
    t.commit();
}

// Splits a text at its line ends: the complete lines, and the last piece without one.
std::pair<std::vector<std::string>, std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\n' || c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return {lines, current};
}

std::vector<std::string> pieces_of(const std::string& line, std::size_t width) {
    if (width == 0 || line.size() <= width) return {line};
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size(); i += width) out.push_back(line.substr(i, width));
    return out;
}

}  // namespace

void ListEditor::insert_line() {
    if (def.OPC >= 46) return;  // the office lists insert nothing
    if (def.insert == InsertMode::None || on_new_row() || empty()) {
        // Lists without an inserting rule take a new line below the last one.
        if (def.append && !on_new_row()) {
            move(keys::kCtrlPgDn);
            move(keys::kDown);
        }
        draw();
        return;
    }
    store::Table& t = table();
    sync_table();
    const std::uint32_t current = t.recno();
    if (def.insert == InsertMode::After) {
        if (op().ask_yes_no(cp("Insere uma linha após esse Item?")) != 'S') return;
        const double line = t.get(def.line_field).number();
        std::vector<std::pair<double, std::uint32_t>> following;
        for (std::uint32_t r : list_rows(t)) {
            t.go_to(r);
            const double n = t.get(def.line_field).number();
            if (r != current && n > line) following.emplace_back(n, r);
        }
        std::stable_sort(following.begin(), following.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        source().go_to(current);
        if (!ADIC_REG()) return;
        const std::uint32_t added = t.recno();
        const double number = line + 1;
        if (!F_TROCA(def.line_field, Value(number))) return;  // the lock failure was shown
        for (std::size_t i = 0; i < following.size(); ++i) {
            t.go_to(following[i].second);
            if (d.access.REC_LOCK(t)) {
                t.put(def.line_field, Value(number + 10.0 * double(i + 1)));
                t.unlock();
            }
        }
        source().go_to(added);
    } else {
        if (op().ask_yes_no(cp("Insere uma linha ANTES desse Item?")) != 'S') return;
        const std::vector<std::uint32_t> before = list_rows(t);
        source().go_to(current);
        if (!ADIC_REG()) return;
        std::vector<std::uint32_t> rows = before;
        rows.push_back(t.recno());
        const auto k = std::size_t(std::find(rows.begin(), rows.end(), current) - rows.begin());
        if (!d.access.FIL_LOCK(t)) return;
        for (std::size_t j = rows.size() - 1; j > k; --j) copy_record(t, rows[j - 1], rows[j]);
        t.go_to(current);
        if (def.clear_row) def.clear_row(*this, t);
        t.unlock();
        source().go_to(current);
    }
    refresh_all();
    if (def.totals) def.totals(*this);
    redraw();
}

void ListEditor::delete_line() {
    if (!def.deletes || def.OPC >= 51 || on_new_row() || empty()) return;
    if (def.remove) {
        if (!def.remove(*this)) return;
    } else if (op().ask_yes_no(cp("Confirma a Exclusão dessa linha?")) == 'S') {
        delete_row();
    } else {
        return;
    }
    if (def.totals) def.totals(*this);
    redraw();
}

void ListEditor::copy_cell() {
    const ListColumn& c = column();
    if (c.field.empty()) return;
    Value v = value(c.field);
    if (v.is_text()) v = Value(trim_right(v.text()));
    env.CLIPTEX = v;
}

void ListEditor::paste_cell() {
    const ListColumn& c = column();
    const Value& clip = env.CLIPTEX;
    if (c.field.empty() || (clip.is_text() && clip.text().empty())) return;
    const Value current = value(c.field);
    if (clip.type() != current.type()) {
        BEEP_ERRO(env.ui);
        op().error(cp("O valor copiado com Alt M não é do mesmo tipo desse campo."));
        return;
    }
    Value v = clip;
    if (v.is_text()) {
        const store::FieldDef* f = field_def(c.field);
        v = Value(pad_right(v.text(), std::size_t(f ? f->length : int(v.text().size()))));
    }
    if (commit(v)) redraw_current();
}

void ListEditor::add_to_clipboard() {
    const ListColumn& c = column();
    if (c.field.empty()) return;
    Value& clip = env.CLIPTEX;
    const Value v = value(c.field);
    if (c.role == ColumnRole::Description && v.is_text()) {
        const std::string text = clip.is_text() ? clip.text() : std::string();
        clip = Value(text + trim_right(v.text()) + "\r\n");
    } else if (c.role == ColumnRole::Amount && v.is_number()) {
        if (clip.is_number())
            clip = Value(ROUND(clip.number() + v.number(), 2));
        else
            clip = Value(clip.text() + STR(v.number(), 12, 2) + "\r\n");
    }
}

void ListEditor::clipboard_to_system() {
    const Value& clip = env.CLIPTEX;
    const std::string text = clip.is_number() ? trim(STR(clip.number(), 12, 2)) : clip.text();
    if (text.empty()) return;
    env.ui.backend.clipboard().set_text(cp850_to_utf8(text));
    env.CLIPTEX = Value(std::string());
}

void ListEditor::paste_lines() {
    const auto it = std::find_if(def.columns.begin(), def.columns.end(),
                                 [](const ListColumn& c) { return c.role == ColumnRole::Description; });
    if (it == def.columns.end() || it->field.empty()) return;
    const std::string field = it->field;
    const std::string text = utf8_to_cp850(env.ui.backend.clipboard().text()).text;
    if (text.empty()) return;
    const auto [lines, last] = split_lines(text);
    const store::FieldDef* f = field_def(field);
    const std::size_t width = def.paste_width > 0 ? std::size_t(def.paste_width) : std::size_t(f ? f->length : 0);
    const BrowseSource::Position target = current_position();
    store::Table& t = table();
    auto add_row = [&](const std::string& piece) {
        if (!ADIC_REG()) return false;
        if (def.paste_defaults) {
            def.paste_defaults(*this, t);
            t.commit();
        }
        return F_TROCA(field, Value(piece));
    };
    for (const std::string& line : lines)
        for (const std::string& piece : pieces_of(line, width))
            if (!add_row(piece)) return redraw();
    if (!last.empty()) {
        const std::string piece = last.substr(0, width ? std::min(width, last.size()) : last.size());
        if (target != 0) {
            source().go_to(target);
            refresh_all();
            if (!F_TROCA(field, Value(piece))) return redraw();
        } else {
            add_row(piece);
        }
    }
    if (def.totals) def.totals(*this);
    redraw();
}

void ListEditor::calculator() {
    if (!def.calculator || def.OPC >= 40) return;
    const std::optional<double> result = CALCULADORA(env.ui, true);
    const ListColumn& c = column();
    if (result && !c.field.empty()) {
        const store::FieldDef* f = field_def(c.field);
        Value v = calculator_value(value(c.field), *result, f ? f->length : 0);
        if (commit(v)) redraw_current();
    }
    draw();
}

void ListEditor::desktop_calculator() {
    const bool started = env.services.desktop_calculator();
    if (!started) CALCULADORA(env.ui, false);
    draw();
}

void ListEditor::monthly_values() {
    const ListColumn& c = column();
    if (!c.monthly) return;
    sync_table();
    c.monthly(*this);
    redraw();
}

}  // namespace tarvo
