#include "entry/list_engine.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/cell_edit.h"
#include "store/access.h"
#include "model/declaration.h"
#include "store/table.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

namespace {

BrowseColumn to_browse_column(const ListColumn& c) {
    BrowseColumn b;
    b.heading = {c.heading};
    b.field = c.field;
    b.picture = c.mask;
    b.footer = c.footer;
    if (c.expr) {
        b.value = c.expr;
    } else if (c.shown > 0) {
        b.value = [field = c.field, n = std::size_t(c.shown)](const BrowseSource& s) {
            const Value v = s.get(field);
            return v.is_text() ? Value(v.text().substr(0, std::min(n, v.text().size()))) : v;
        };
        b.width = std::max(c.shown, int(c.heading.size()));
    }
    return b;
}

Value blank_of(const store::FieldDef* f) {
    if (!f) return Value();
    switch (f->type) {
        case store::FieldType::Numeric: return Value(0.0);
        case store::FieldType::Date: return Value(Date());
        case store::FieldType::Logical: return Value(false);
        default: return Value(std::string(std::size_t(std::max(f->length, 1)), ' '));
    }
}

std::map<int, ListFactory>& registry() {
    static std::map<int, ListFactory> lists;
    return lists;
}

}  // namespace

ListColumn list_column(std::string heading, std::string field, std::string mask, int shown) {
    ListColumn c;
    c.heading = std::move(heading);
    c.field = std::move(field);
    c.mask = std::move(mask);
    c.shown = shown;
    return c;
}

std::vector<ListColumn> list_columns(const std::vector<ColumnSpec>& table) {
    std::vector<ListColumn> out;
    out.reserve(table.size());
    for (const ColumnSpec& c : table) out.push_back(list_column(cp(c.heading), c.field, c.mask, c.shown));
    return out;
}

ListColumn* find_column(std::vector<ListColumn>& columns, std::string_view field) {
    for (ListColumn& c : columns)
        if (c.field == field) return &c;
    return nullptr;
}

bool is_screen_hot_key(int key) {
    for (int n = 1; n <= 12; ++n)
        if (key == keys::function_key(n)) return true;
    return key == keys::alt_function_key(2) || key == keys::alt_function_key(3) || key == keys::alt_function_key(7) ||
           key == keys::alt_function_key(12) || key == keys::alt_letter('Z') || key == keys::alt_letter('X');
}

// ---------------------------------------------------------------- ListEditor

ListEditor::ListEditor(ListEnv& e, ListDef& definition, BrowseSource& source)
    : Browse(e.ui, source), env(e), def(definition), d(e.d) {
    cell_cursor = true;
    append_row = def.append;
    for (const ListColumn& c : def.columns) columns.push_back(to_browse_column(c));
    frozen = def.frozen;
    top = def.window.top;
    left = def.window.left;
    bottom = def.window.bottom;
    right = def.window.right;
    frame = def.window.frame == 0 ? Frame::None : Frame::Box;
    title = def.window.title;
    hint = def.hint;
}

store::Table& ListEditor::table() { return def.other ? *def.other : d.list(def.table); }

Operator& ListEditor::op() { return d.access.op(); }

const store::FieldDef* ListEditor::field_def(std::string_view field) {
    const store::Table& t = table();
    const int i = t.field_index(field);
    return i < 0 ? nullptr : &t.field(std::size_t(i));
}

int ListEditor::field_decimals(std::string_view field) {
    const store::FieldDef* f = field_def(field);
    return f ? f->decimals : 2;
}

void ListEditor::sync_table() {
    store::Table& t = table();
    if (on_new_row() || empty()) {
        t.go_to(t.record_count() + 1);
        return;
    }
    source().go_to(current_position());
}

store::Table* ListEditor::record() {
    if (on_new_row() || empty()) return nullptr;
    sync_table();
    return &table();
}

Value ListEditor::value(std::string_view field) {
    if (store::Table* t = record()) return t->get(field);
    if (const ListColumn* c = find_column(def.columns, field); c && c->proposed) {
        const std::optional<Value> v = c->proposed(*this);
        sync_table();
        if (v) return *v;
    }
    return blank_of(field_def(field));
}

bool ListEditor::editable(int column) {
    const ListColumn& c = def.columns[std::size_t(column)];
    if (c.field.empty() || c.fixed) return false;
    if (!c.pass) return true;
    sync_table();
    const bool passed = c.pass(*this);
    sync_table();
    return !passed;
}

int ListEditor::first_editable_column() {
    for (int c = 0; c < int(def.columns.size()); ++c)
        if (editable(c)) return c;
    return 0;
}

void ListEditor::arrived_on_new_row() { set_current_column(first_editable_column()); }

std::string ListEditor::new_row_text(std::size_t column) const {
    const ListColumn& c = def.columns[column];
    if (!c.proposed) return {};
    auto& self = const_cast<ListEditor&>(*this);
    const std::optional<Value> v = c.proposed(self);
    self.sync_table();
    return v ? shown(column, *v) : std::string();
}

bool ListEditor::leaves(int key) const {
    if (!is_screen_hot_key(key)) return false;
    if (def.keys.count(key) || std::find(def.keeps.begin(), def.keeps.end(), key) != def.keeps.end()) return false;
    if (key == keys::alt_function_key(2) || key == keys::alt_function_key(12)) return d.has_rural();
    return true;
}

bool ListEditor::leave_with(int key) {
    if (exit.ULTTECLA == 0) exit.ULTTECLA = key;
    if (leaves(key)) exit.TECLAMUDA = true;
    return true;
}

// ---------------------------------------------------------------- the loop

ListExit ListEditor::run() {
    open();
    // Not on a column the program fills (the person's number) when the list opens.
    if (!def.columns.empty() && def.columns[std::size_t(current_column())].fixed) {
        set_current_column(first_editable_column());
        draw();
    }
    if (def.on_open) def.on_open(*this);
    for (;;) {
        sync_table();
        if (note_) draw_note();
        keep_hint();
        const bool noted = note_.has_value();
        const int key = env.ui.input.read_key(Input::kForever, Input::Mode::Plain);
        clear_note();
        // The Enter pressed to close a note closes it and does nothing else: the cursor
        // stays where the operator was (it would open the cell under it).
        if (noted && key == keys::kEnter) continue;
        if (handle_key(key) != BrowseAction::Continue) break;
    }
    clear_note();
    sync_table();
    if (def.on_close) def.on_close(*this);
    close();
    return exit;
}

BrowseAction ListEditor::handle_key(int key) {
    if (auto k = def.keys.find(key); k != def.keys.end()) {
        sync_table();
        if (k->second(*this) == ListKey::Leave) {
            leave_with(key);
            return BrowseAction::Leave;
        }
        draw();
        return BrowseAction::Continue;
    }
    if (key == keys::kEsc || key == keys::kTab || key == keys::kShiftTab || leaves(key)) {
        leave_with(key);
        return BrowseAction::Leave;
    }
    int leave = 0;
    switch (key) {
        case keys::kEnter: leave = DOGET(0); break;
        case keys::kIns: insert_line(); break;
        case keys::kDel: delete_line(); break;
        case keys::kAltU: monthly_values(); break;
        case keys::kAltM: copy_cell(); break;
        case keys::kAltC: paste_cell(); break;
        case keys::kAltUp: add_to_clipboard(); break;
        case keys::kAltEnd: clipboard_to_system(); break;
        case keys::kAltDown: paste_lines(); break;
        case keys::kAltS: calculator(); break;
        case keys::kAltK: desktop_calculator(); break;
        case keys::kAltW: {
            const BrowseSource::Position at = current_position();
            env.services.save();
            // A save closes and reopens the working copies: the list's filter goes back on.
            store::Table& t = table();
            if (def.filter && t.is_open()) t.set_filter(def.filter);
            if (at != 0) source().go_to(at);
            redraw();
            break;
        }
        case keys::kMouse: {
            const auto row = current_position();
            const int col = current_column();
            const bool was_new = on_new_row();
            Browse::handle_key(key);
            // A click on the current cell edits it (the second click of a double click).
            if (!was_new && !on_new_row() && row == current_position() && col == current_column()) leave = DOGET(0);
            break;
        }
        case keys::kRight:
        case keys::kLeft: {
            const int before = PONTEIRO();
            move(key);
            if (def.freeze_beyond > 0) {
                if (key == keys::kRight && before > def.freeze_beyond) frozen = def.freeze_count;
                if (key == keys::kLeft && PONTEIRO() <= def.freeze_beyond) frozen = def.frozen;
                set_current_column(current_column());
            }
            draw();
            break;
        }
        default:
            if (key >= 32 && key <= 255 && key != 127) {
                if (def.on_printable) {
                    if (def.on_printable(*this, key) == ListKey::Leave) {
                        leave_with(key);
                        return BrowseAction::Leave;
                    }
                    draw();
                } else {
                    leave = DOGET(key);
                }
            } else if (move(key)) {
                draw();
            }
            break;
    }
    if (leave != 0 || exit.ULTTECLA != 0) {
        leave_with(leave);
        return BrowseAction::Leave;
    }
    return BrowseAction::Continue;
}

// ---------------------------------------------------------------- editing

bool ListEditor::commit(Value& v) {
    const ListColumn& c = column();
    if (c.field.empty()) return false;
    const int places = field_decimals(c.field);
    const Value base = value(c.field);
    // On the new row a changed value stores the row; in a cell that proposes a value, so
    // does the proposal accepted.
    const bool proposes = on_new_row() && c.proposed && c.proposed(*this).has_value();
    const auto stores = [&] { return on_new_row() && (proposes || value_differs(v, base, places)); };
    if (stores()) {
        if (!store_new_row()) return false;
        appended_ = true;
    }
    sync_table();
    if (c.check && !c.check(*this, v)) return false;
    if (stores()) {
        if (!store_new_row()) return false;
        appended_ = true;
    }
    if (on_new_row() || !value_differs(v, base, places)) return true;
    store::Table& t = table();
    sync_table();
    if (value_differs(v, t.get(c.field), places)) {
        const std::string key = t.key();
        if (!F_TROCA(c.field, v)) return false;
        if (t.key() != key) key_moved_ = true;
    }
    if (c.after) {
        c.after(*this, v);
        sync_table();
    }
    return true;
}

int ListEditor::DOGET(int first_key) {
    if (def.columns.empty() || (empty() && !on_new_row())) return 0;
    const ListColumn& c = column();
    LASTECLA = first_key ? first_key : keys::kEnter;
    stay_ = false;
    appended_ = false;
    key_moved_ = false;
    if (c.field.empty()) return 0;
    if (c.fixed) {
        // Filled by the program: the cursor goes on to the next cell, which takes a typed
        // character as the start of its edit.
        const int from = current_column();
        const bool was_new = on_new_row();
        EXITKEY(keys::kEnter);
        if (first_key && current_column() != from && on_new_row() == was_new && editable(current_column()))
            return DOGET(first_key);
        draw();
        return 0;
    }
    sync_table();
    Value v = value(c.field);
    if (c.entry) {
        const CellEntry e = c.entry(*this, v);
        sync_table();
        if (e != CellEntry::Edit) {
            redraw_current();
            if (e == CellEntry::Skip) EXITKEY(keys::kEnter);
            draw();
            return 0;
        }
    }
    const Cell cell = current_cell();
    CellEdit e;
    e.row = cell.row;
    e.col = cell.col;
    e.width = std::max(cell.width, 1);
    e.picture = c.mask;
    if (const store::FieldDef* f = field_def(c.field)) {
        e.field_width = f->length;
        e.field_decimals = f->decimals;
    }
    for (int n = 1; n <= 12; ++n)
        if (leaves(keys::function_key(n))) e.exit_keys.push_back(keys::function_key(n));
    for (int k : {keys::alt_function_key(2), keys::alt_function_key(3), keys::alt_function_key(7),
                  keys::alt_function_key(12), keys::alt_letter('Z'), keys::alt_letter('X')})
        if (leaves(k)) e.exit_keys.push_back(k);
    e.confirm = def.confirm_typing;
    e.first_key = first_key;
    bool accepted = false;
    e.valid = [&](Value& typed) {
        if (!commit(typed)) return false;
        accepted = true;
        return true;
    };
    const CellEditResult r = edit_cell(env.ui, v, e);
    if (edit_note_) clear_note();
    if (appended_ && !accepted) {
        // The record appended for a value that was then refused and abandoned: the new row
        // stays unstored, the cursor in the cell.
        const int column = current_column();
        delete_row();
        if (def.append && !empty()) {
            move(keys::kCtrlPgDn);
            move(keys::kDown);
        }
        set_current_column(column);
    } else if (accepted) {
        if (def.redraw_all || key_moved_) redraw();
        else redraw_current();
    }
    sync_table();
    if (leaves(r.last_key)) return r.last_key;
    if (!r.escaped && !key_moved_ && !stay_) EXITKEY(r.last_key);
    draw();
    return 0;
}

void ListEditor::EXITKEY(int key) {
    switch (key) {
        case keys::kPgDn:
            if (!on_new_row()) {
                const bool append = append_row;
                append_row = false;
                move(keys::kDown);
                append_row = append;
            }
            return;
        case keys::kPgUp:
            if (!on_new_row()) move(keys::kUp);
            return;
        case keys::kUp:
        case keys::kDown: move(key); return;
        case keys::kEsc: return;
        default: break;
    }
    if (key != keys::kEnter && (key < 32 || key > 255)) return;
    const int n = int(def.columns.size());
    const int last = (def.ULT_POS > 0 ? std::min(def.ULT_POS, n) : n) - 1;
    for (int guard = 0; guard < 2 * n + 2; ++guard) {
        if (current_column() >= last) {
            set_current_column(0);
            move(keys::kDown);
        } else {
            set_current_column(current_column() + 1);
        }
        const ListColumn& c = column();
        if (c.fixed) continue;
        if (c.pass) {
            sync_table();
            if (c.pass(*this)) continue;
        }
        break;
    }
}

bool ListEditor::ADIC_REG() {
    store::Table& t = table();
    if (!d.access.ADD_REC(t)) return false;
    if (def.table > 0 && t.field_index("CPF") >= 0) t.put("CPF", Value(d.CPF()));
    if (def.defaults) def.defaults(*this, t);
    t.unlock();
    new_row_stored();
    return true;
}

bool ListEditor::store_new_row() {
    // What the new row proposed, computed before its record exists.
    std::vector<std::pair<std::string, Value>> proposals;
    for (const ListColumn& c : def.columns)
        if (c.proposed)
            if (const std::optional<Value> v = c.proposed(*this)) proposals.emplace_back(c.field, *v);
    if (!ADIC_REG()) return false;
    for (const auto& [field, v] : proposals)
        if (!F_TROCA(field, v)) return false;
    return true;
}

bool ListEditor::F_TROCA(const Value& v) { return F_TROCA(EDI_CAMPO(), v); }

bool ListEditor::F_TROCA(std::string_view field, const Value& v) {
    store::Table& t = table();
    if (record() == nullptr || t.field_index(field) < 0) return false;
    if (!d.access.REC_LOCK(t)) return false;
    try {
        t.put(field, v);
        if (def.table > 0 && t.field_index("CPF") >= 0) t.put("CPF", Value(d.CPF()));
    } catch (const store::ValueTooLarge&) {
        t.unlock();
        op().error(cp("O valor digitado não cabe nesse campo."));
        return false;
    }
    t.unlock();
    return true;
}

void ListEditor::redraw_current() {
    if (on_new_row() || empty()) {
        draw();
        return;
    }
    refresh_current();
    draw();
}

void ListEditor::redraw() {
    if (!on_new_row() && !empty()) sync_table();
    refresh_all();
}

void ListEditor::delete_row() {
    if (on_new_row() || empty()) return;
    store::Table& t = table();
    const BrowseSource::Position current = current_position();
    BrowseSource::Position target = 0;
    source().go_to(current);
    if (source().skip(1) == 1) {
        target = source().position();
    } else {
        source().go_to(current);
        if (source().skip(-1) == -1) target = source().position();
    }
    source().go_to(current);
    if (d.access.REC_LOCK(t)) {
        t.delete_record();
        t.unlock();
    }
    if (target != 0) source().go_to(target);
    refresh_all();
}

void ListEditor::note(std::string_view note_title, const std::vector<std::string>& lines) {
    clear_note();
    std::string joined;
    int width = int(note_title.size()) + 4;
    for (const std::string& l : lines) {
        width = std::max(width, int(l.size()) + 2);
        joined += (joined.empty() ? "" : "\n") + l;
    }
    env.ui.note("info", std::string(note_title), joined, "");
    width = std::min(width, Screen::kCols);
    const int height = int(lines.size()) + 2;
    const Cell cell = current_cell();
    int box_top = cell.row + 1;
    if (box_top + height - 1 > Screen::kRows - 1) box_top = std::max(0, cell.row - height);
    const int box_left = std::clamp(cell.col, 0, Screen::kCols - width);
    note_ = env.ui.screen.save(box_top, box_left, box_top + height - 1, box_left + width - 1);
    note_title_ = std::string(note_title);
    note_lines_ = lines;
    draw_note();
}

void ListEditor::draw_note() {
    const Screen::Region& r = *note_;
    const int width = r.right - r.left + 1;
    Screen& s = env.ui.screen;
    const std::uint8_t attr = std::uint8_t(env.ui.state.COR_MENS);
    s.fill(r.top, r.left, r.bottom, r.right, ' ', attr);
    draw_box(s, r.top, r.left, r.bottom, r.right, attr);
    s.write(r.top, r.left + 2, note_title_.substr(0, std::size_t(std::max(0, width - 4))), attr);
    for (std::size_t i = 0; i < note_lines_.size(); ++i)
        s.write(r.top + 1 + int(i), r.left + 1, note_lines_[i].substr(0, std::size_t(std::max(0, width - 2))), attr);
}

void ListEditor::edit_note(std::string_view note_title, const std::vector<std::string>& lines) {
    note(note_title, lines);
    edit_note_ = true;
}

void ListEditor::clear_note() {
    edit_note_ = false;
    if (!note_) return;
    // Outside the grid the screen is as the box found it; inside, the rows may have been
    // drawn again (or scrolled) under it since: the grid is drawn over what was restored.
    env.ui.screen.restore(*note_);
    note_.reset();
    draw();
}

// ---------------------------------------------------------------- opening

void register_list(int number, ListFactory factory) { registry()[number] = std::move(factory); }

ListFactory find_list(int number) {
    auto& r = registry();
    const auto it = r.find(number);
    return it == r.end() ? ListFactory() : it->second;
}

ListExit MOSTRA(ListEnv& env, ListDef& def) {
    Declaration& d = env.d;
    store::Table& t = def.other ? *def.other : d.list(def.table);
    t.set_deleted_hidden(true);
    TableSource source(d.access, t, def.filter);
    ListEditor ed(env, def, source);
    int column = 0;
    ed.start_at_top = true;
    if (env.jump.LTEMERR) {
        if (env.jump.NPOSIATU > 0 && source.go_to(BrowseSource::Position(env.jump.NPOSIATU))) ed.start_at_top = false;
        column = std::clamp(env.jump.NQCOL - 1, 0, std::max(0, int(def.columns.size()) - 1));
        env.jump = {};
    }
    if (column > 0) {
        // The column of a notice's jump, once the window is laid out.
        auto on_open = def.on_open;
        def.on_open = [on_open, column](ListEditor& e) {
            if (on_open) on_open(e);
            e.set_current_column(column);
            e.draw();
        };
    }
    ListExit x = ed.run();
    for (int n = 1; n <= 21; ++n)
        if (d.list_open(n)) d.list(n).commit();
    if (def.other) def.other->commit();
    return x;
}

ListExit EDITA(ListEnv& env, int list, int mode) {
    const ListFactory factory = find_list(list);
    if (!factory) return {};
    std::optional<ListDef> def = factory(env, mode);
    if (!def) return {};
    // The forms' Alt+U (monthly conversion of a field) is off while a list runs.
    env.ui.input.push_key(keys::kAltU, {});
    ListExit x;
    try {
        x = MOSTRA(env, *def);
    } catch (...) {
        env.ui.input.pop_key(keys::kAltU);
        throw;
    }
    env.ui.input.pop_key(keys::kAltU);
    return x;
}

}  // namespace tarvo
