#include "entry/form.h"

#include <algorithm>

#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/services.h"
#include "store/access.h"
#include "store/catalogue.h"
#include "model/declaration.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {

// ---------------------------------------------------------------- the screen keys

Operator& FormEnv::op() { return d.access.op(); }

const std::vector<int>& screen_keys() {
    static const std::vector<int> k = [] {
        std::vector<int> v = {keys::kTab, keys::kShiftTab, keys::kPgDn, keys::kPgUp, keys::kAltT};
        for (int n = 1; n <= 12; ++n) v.push_back(keys::function_key(n));
        for (int n : {1, 2, 3, 7}) v.push_back(keys::alt_function_key(n));
        v.push_back(keys::alt_letter('X'));
        v.push_back(keys::alt_letter('Z'));
        return v;
    }();
    return k;
}

bool is_screen_key(int key) {
    const auto& k = screen_keys();
    return std::find(k.begin(), k.end(), key) != k.end();
}

bool is_hot_key(int key) {
    return is_screen_key(key) && key != keys::kTab && key != keys::kShiftTab && key != keys::kPgDn &&
           key != keys::kPgUp && key != keys::kAltT;
}

// ---------------------------------------------------------------- variables

int declaration_text_width(std::string_view name) {
    for (int table : {9, 1, 15}) {
        const store::TableDef* t = store::find_table(table);
        if (!t) continue;
        const store::FieldDef* f = t->field(name);
        if (!f && table == 15 && name.size() > 1 && (name.back() == 'E' || name.back() == 'e'))
            f = t->field(name.substr(0, name.size() - 1));
        if (f) return f->type == store::FieldType::Character ? int(f->length) : 0;
    }
    return 0;
}

void form_hint(Ui& ui, std::string_view text) { set_status_text(ui, text); }

FormRun::FormRun(FormEnv& e, FormDef def_in) : env(e), ui(e.ui), d(e.d), def(std::move(def_in)), locals(def.locals) {}

FormRun::~FormRun() { close(); }

Operator& FormRun::op() { return d.access.op(); }

Value FormRun::get(std::string_view name) const {
    auto it = locals.find(std::string(name));
    if (it != locals.end()) return it->second;
    return d.get(name);
}

void FormRun::set(std::string_view name, const Value& v) {
    auto it = locals.find(std::string(name));
    if (it != locals.end()) {
        it->second = v;
        return;
    }
    d.set(name, v);
}

std::string FormRun::text(std::string_view name) const { return trim(get(name).text()); }
double FormRun::number(std::string_view name) const { return get(name).number(); }
char FormRun::flag(std::string_view name) const {
    const std::string t = text(name);
    return t.empty() ? ' ' : char(upper_char(static_cast<unsigned char>(t[0])));
}

// ---------------------------------------------------------------- window

int FormRun::origin_row() const { return def.top + (def.frame == 2 ? 1 : 0); }
int FormRun::origin_col() const { return def.left + (def.frame == 2 ? 1 : 0); }

std::uint8_t FormRun::color(int which) const {
    const auto& s = ui.state;
    return std::uint8_t(which == 2 ? s.COR_TEL2 : which == 3 ? s.COR_TEL3 : s.COR_TEL1);
}

void FormRun::open(int screen) {
    if (open_) return;
    screen_ = screen;
    const auto& s = ui.state;
    if (!ui.windows.is_open(def.window))
        DEFINEJAN(ui, def.window, s.COR_TEL1, s.COR_TEL2, s.COR_TEL3, def.top, def.left, def.bottom, def.right, def.frame);
    if (screen > 0 && screen < int(s.ALJ.size())) {
        auto& st = ui.state;
        if (def.window == 4) {
            st.ALJA[std::size_t(screen)] = origin_row();
            st.ACJA[std::size_t(screen)] = origin_col();
        } else {
            st.ALJ[std::size_t(screen)] = origin_row();
            st.ACJ[std::size_t(screen)] = origin_col();
        }
    }
    owns_window_ = !ui.windows.is_open(def.window);
    if (owns_window_) ABREJAN(ui, def.window);
    open_ = true;
    paint();
}

void FormRun::close() {
    if (!open_) return;
    if (owns_window_) FECHAJAN(ui, def.window);
    open_ = false;
}

void FormRun::rebuild(FormDef nd) {
    const int window = def.window;
    const bool same_rect = nd.top == def.top && nd.left == def.left && nd.bottom == def.bottom &&
                           nd.right == def.right && nd.frame == def.frame && nd.window == window;
    // Locals keep their answers; new ones start with their first values.
    for (const auto& [k, v] : nd.locals)
        if (!locals.count(k)) locals[k] = v;
    if (open_ && !same_rect) {
        close();
        def = std::move(nd);
        open(screen_);
        return;
    }
    def = std::move(nd);
    if (open_) paint();
}

void FormRun::say(int row, int col, std::string_view t, int which) { say_attr(row, col, t, color(which)); }

void FormRun::say_attr(int row, int col, std::string_view t, std::uint8_t attr) {
    ui.screen.write(origin_row() + row, origin_col() + col, t, attr);
}

void FormRun::paint() {
    if (!open_) return;
    const std::uint8_t c1 = color(1), c2 = color(2);
    const int t = def.top, l = def.left, b = def.bottom, r = def.right;
    if (def.frame == 2) {
        ui.screen.fill(t + 1, l + 1, b - 1, r - 1, ' ', c1);
        draw_box(ui.screen, t, l, b, r, c2);
        if (!def.title.empty()) {
            const std::string title = " " + def.title + " ";
            const int width = r - l - 1;
            const int col = l + 1 + std::max(0, (width - int(title.size())) / 2);
            ui.screen.write(t, col, substr(title, 1, std::size_t(width)), c2);
        }
    } else {
        ui.screen.fill(t, l, b, r, ' ', c1);
    }
    for (const FormText& x : def.texts) say(x.row, x.col, x.text, x.color);
    paint_values();
}

void FormRun::paint_shows() {
    for (const FormShow& s : def.shows) {
        const Value v = s.value ? s.value(*this) : get(s.name);
        std::string shown = s.picture.empty() ? (v.is_text() ? v.text() : transform(v, "")) : transform(v, s.picture);
        if (s.width > 0) shown = pad_right(shown, std::size_t(s.width));
        say(s.row, s.col, shown, s.color);
    }
}

void FormRun::paint_fields(int except) {
    const std::uint8_t attr = color_attr(ui.state.COR_SAY, 0x70);
    for (std::size_t i = 0; i < gets_.size() && i < def.fields.size(); ++i) {
        if (int(i) == except) continue;
        const FormField& f = def.fields[i];
        // A field whose entry condition is false shows its value as a plain one.
        gets_[i].display(ui.screen, f.when && !f.when(*this) ? color(2) : attr);
    }
}

void FormRun::paint_values() {
    if (!open_) return;
    paint_shows();
    if (!reading_) build_gets();
    paint_fields();
}

void FormRun::build_gets() {
    gets_.clear();
    gets_.reserve(def.fields.size());
    for (std::size_t i = 0; i < def.fields.size(); ++i) {
        const FormField& f = def.fields[i];
        const std::string name = f.name;
        int width = f.width;
        if (width == 0 && !locals.count(name)) width = declaration_text_width(name);
        Var var(
            [this, name, width] {
                Value v = get(name);
                if (v.is_text() && width > 0) v = Value(pad_right(v.text(), std::size_t(width)));
                return v;
            },
            [this, name](const Value& v) { set(name, v); });
        Get g(origin_row() + f.row, origin_col() + f.col, std::move(var), f.picture);
        g.name = name;
        g.when = [this, i](Get&) {
            const FormField& field = def.fields[i];
            if (field.when && !field.when(*this)) return false;
            if (!field.hint.empty()) form_hint(ui, field.hint);
            return true;
        };
        g.valid = [this, i](Get&) {
            const FormField& field = def.fields[i];
            if (field.valid && !field.valid(*this, gets_[i])) return false;
            if (field.after) field.after(*this);
            env.services.keep_values();
            if (open_) {
                paint_shows();
                paint_fields(int(i));
            }
            return true;
        };
        gets_.push_back(std::move(g));
    }
}

int FormRun::field_index(std::string_view name) const {
    for (std::size_t i = 0; i < def.fields.size(); ++i)
        if (UPPER(def.fields[i].name) == UPPER(name)) return int(i);
    return -1;
}

void FormRun::request_rebuild() { ui.input.kill_read(); }

FormRead FormRun::read(int start) {
    FormRead out;
    std::vector<int> exit_keys = extra_exit_keys;
    if (screen_keys)
        for (int k : tarvo::screen_keys())
            if (std::find(keep_keys.begin(), keep_keys.end(), k) == keep_keys.end()) exit_keys.push_back(k);
    // The keys that end the read are the read's own while it runs: a binding of the same
    // key (the declaration's hot keys) would take it before the field is accepted.
    for (int k : exit_keys) ui.input.push_key(k, {});
    struct Unbind {
        Ui& ui;
        const std::vector<int>& keys;
        bool& reading;
        ~Unbind() {
            reading = false;
            for (int k : keys) ui.input.pop_key(k);
        }
    } unbind{ui, exit_keys, reading_};
    for (;;) {
        if (def.fields.empty()) return out;
        build_gets();
        ReadOptions o;
        o.exit_keys = exit_keys;
        o.start = std::clamp(start, 0, int(def.fields.size()) - 1);
        o.confirm = !ui.state.auto_advance;
        reading_ = true;
        const ReadResult r = READ(ui, gets_, o);
        reading_ = false;
        out.key = r.last_key;
        out.escaped = r.escaped;
        out.hot = !r.escaped && is_screen_key(r.last_key);
        out.position = r.position;
        if (!r.restart) break;
        // A field changed the layout: the description again, then on from the field after.
        const std::string at = def.fields[std::size_t(r.position)].name;
        const bool back = r.last_key == keys::kUp || r.last_key == keys::kShiftTab;
        if (builder) rebuild(builder(*this));
        if (out.hot || r.last_key == keys::kPgDn || r.last_key == keys::kPgUp ||
            std::find(extra_exit_keys.begin(), extra_exit_keys.end(), r.last_key) != extra_exit_keys.end())
            break;  // the key ends the read anyway
        const int i = field_index(at);
        start = i < 0 ? 0 : back ? std::max(0, i - 1) : i + 1;
        if (start >= int(def.fields.size())) break;  // it was the last field: the read ends
    }
    paint_values();
    return out;
}

}  // namespace tarvo
