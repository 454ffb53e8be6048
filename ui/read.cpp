#include "ui/read.h"

#include <algorithm>

#include "core/cp850.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

enum class Exit { Next, Prev, Enter, End, Escape, Jump };

class Reader {
public:
    Reader(Ui& ui, std::vector<Get>& gets, const ReadOptions& o) : ui_(ui), gets_(gets), o_(o) {
        inactive_ = color_attr(o.color_inactive.empty() ? ui.state.COR_SAY : o.color_inactive, 0x70);
        active_ = color_attr(o.color_active.empty() ? ui.state.COR_GET : o.color_active, 0x07);
    }

    ReadResult run() {
        const int n = int(gets_.size());
        Get* outer = ui_.active_get;
        ui_.input.clear_kill_read();
        show_all();
        int i = std::clamp(o_.start, 0, n - 1), dir = 1, skipped = 0;
        while (n > 0 && i < n) {
            if (i < 0) i = 0, dir = 1;
            Get& g = gets_[std::size_t(i)];
            if (g.when && !g.when(g)) {
                if (++skipped > 2 * n) break;  // no field can be edited
                i += dir;
                continue;
            }
            skipped = 0;
            ui_.active_get = &g;
            int jump = i;
            const Exit e = edit(g, jump);
            g.kill_focus();
            show(g);
            result_.position = i;
            if (e == Exit::Escape) {
                result_.escaped = true;
                break;
            }
            if (e == Exit::End) break;
            if (e == Exit::Enter) ++i, dir = 1;
            else if (e == Exit::Jump) i = jump, dir = 1;
            else if (e == Exit::Next) {
                if (i + 1 < n) ++i;
                else if (o_.exit_at_edges) break;
                dir = 1;
            } else if (e == Exit::Prev) {
                if (i > 0) --i;
                else if (o_.exit_at_edges) break;
                dir = -1;
            }
        }
        ui_.active_get = outer;
        ui_.screen.hide_cursor();
        return result_;
    }

private:
    std::uint8_t attr_of(const Get& g, bool active) const {
        if (!g.color.empty()) {
            const std::string c = color_list_item(g.color, active ? 1 : 0);
            if (auto a = parse_color(c)) return *a;
        }
        return active ? active_ : inactive_;
    }
    void show(const Get& g) { g.display(ui_.screen, attr_of(g, g.has_focus())); }
    void show_all() {
        for (const Get& g : gets_) show(g);
    }

    int field_at(int screen_row, int screen_col) const {
        for (std::size_t k = 0; k < gets_.size(); ++k) {
            const Get& g = gets_[k];
            if (g.row == screen_row && screen_col >= g.col && screen_col < g.col + std::max(1, g.display_width()))
                return int(k);
        }
        return -1;
    }

    bool accept(Get& g) {
        const auto v = g.buffer_value();
        if (!v) {
            // Only a date can have no value: one that does not exist (31/02).
            AVISOSN(ui_, cp("Data inválida"), 8);
            g.reenter();
            return false;
        }
        const bool changed = g.changed();
        const Value old = g.var.get();
        if (changed) g.var.set(*v);
        if (g.valid && !g.valid(g)) {
            if (changed) g.var.set(old);
            // Typed again from the start: the refused text stays in view until then.
            if (g.has_focus()) g.reenter();
            return false;
        }
        if (changed) result_.updated = true;
        return true;
    }

    // A character the field does not take: said, never passed over in silence. The field
    // then waits for Enter when full, so that what is typed after the message cannot end
    // it and go on into the next one.
    void tell_refused(const Get& g, bool& hold) {
        hold = true;
        const char c = char(g.refused_key());
        const char slot = g.slot();
        const std::string what = slot == '9' || slot == '#'   ? cp("só números")
                                 : slot == 'A' || slot == 'a' ? cp("só letras")
                                 : slot == 'N' || slot == 'n' ? cp("só letras e números")
                                 : slot == 'L' || slot == 'l' || slot == 'Y' || slot == 'y' ? "S ou N"
                                                                                           : "outro caractere";
        AVISOSN(ui_, cp("O caractere \"") + std::string(1, c) + cp("\" não é aceito: nesse campo digite ") + what + ".", 8);
    }

    Exit edit(Get& g, int& jump) {
        g.set_focus();
        show(g);
        bool hold = o_.confirm;
        for (;;) {
            ui_.screen.set_cursor(g.row, g.cursor_col(), true);
            const int key = ui_.input.read_key(Input::kForever, Input::Mode::Normal);
            result_.last_key = key;
            if (ui_.input.read_killed()) {
                ui_.input.clear_kill_read();
                return Exit::Escape;
            }
            if (ui_.input.last_key_bound()) {
                show_all();
                continue;
            }
            Exit e;
            if (std::find(o_.exit_keys.begin(), o_.exit_keys.end(), key) != o_.exit_keys.end()) {
                e = Exit::End;
            } else {
                switch (key) {
                    case keys::kEnter: e = Exit::Enter; break;
                    case keys::kDown:
                    case keys::kTab: e = Exit::Next; break;
                    case keys::kUp:
                    case keys::kShiftTab: e = Exit::Prev; break;
                    case keys::kPgUp:
                    case keys::kPgDn:
                    case keys::kCtrlEnd: e = Exit::End; break;  // Ctrl+W
                    case keys::kEsc: return Exit::Escape;
                    case keys::kIns: ui_.state.insert_mode = !ui_.state.insert_mode; continue;
                    case keys::kMouse: {
                        const InputEvent& m = ui_.input.last_mouse();
                        const int k = field_at(m.row - 1, m.col);
                        if (k < 0 || &gets_[std::size_t(k)] == &g) continue;
                        jump = k;
                        e = Exit::Jump;
                        break;
                    }
                    default:
                        if (!g.apply_key(key, ui_.state.insert_mode)) continue;
                        show(g);
                        if (g.refused_key() && o_.tell_refused) tell_refused(g, hold);
                        if (!g.typed_past_end()) continue;
                        if (hold) {
                            ui_.backend.beep(800, 55);
                            continue;
                        }
                        e = Exit::Enter;
                        break;
                }
            }
            if (accept(g)) {
                // A VALID that killed the read ends it after its own field.
                if (ui_.input.read_killed()) {
                    ui_.input.clear_kill_read();
                    result_.restart = true;
                    return Exit::End;
                }
                return e;
            }
            show(g);
        }
    }

    Ui& ui_;
    std::vector<Get>& gets_;
    const ReadOptions& o_;
    ReadResult result_;
    std::uint8_t inactive_ = 0x70, active_ = 0x07;
};

}  // namespace

ReadResult READ(Ui& ui, std::vector<Get>& gets, const ReadOptions& options) {
    if (gets.empty()) return {};
    return Reader(ui, gets, options).run();
}

void LGETCLIPBOARD(Ui& ui) {
    const std::optional<std::string> pasted = ui.input.take_pasted_text();
    Get* g = ui.active_get;
    if (!g || !g->has_focus()) return;
    const std::string text = pasted ? *pasted : ui.backend.clipboard().text();
    const auto v = value_from_text(*g, utf8_to_cp850(text).text);
    if (v) g->set_buffer_value(*v);
}

void LSETCLIPBOARD(Ui& ui) {
    const Get* g = ui.active_get;
    if (!g) return;
    ui.backend.clipboard().set_text(cp850_to_utf8(g->text_value()));
}

}  // namespace tarvo
