#include "ui/msgbox.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/text.h"
#include "ui/colors.h"
#include "ui/keys.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

constexpr int kMaxVisible = 16;
constexpr int kMaxInner = 74;

std::string join_lines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// A label shorter than 10 characters without blanks around it is centred in 10.
std::string button_label(const std::string& label) {
    if (label.size() < 10 && !label.empty() && label.front() != ' ' && label.back() != ' ')
        return pad_center(label, 10);
    return label;
}

char hotkey_of(const std::string& label) {
    for (char c : label)
        if (c != ' ' && c != '<' && c != '[') return char(upper_char(static_cast<unsigned char>(c)));
    return 0;
}

ButtonBox native_box(const std::vector<std::string>& lines, std::string_view title, int kind) {
    ButtonBox box;
    box.title = std::string(title);
    box.lines = lines;
    switch (kind) {
        case 2: box.buttons = {"Sim", cp("Não")}; box.hotkeys = {'S', 'N'}; break;
        case 3: box.buttons = {"Sim", cp("Não"), "Cancelar"}; box.hotkeys = {'S', 'N', 'C'}; break;
        default: box.buttons = {"OK"}; box.hotkeys = {'O'}; break;
    }
    for (auto& b : box.buttons) b = button_label(b);
    if (kind == 8) box.attr = color_attr("W+/R");
    return box;
}

int button_dialog(Ui& ui, const std::vector<std::string>& lines, const std::vector<std::string>& buttons,
                  std::string_view color, std::string_view title, bool leave_on_esc) {
    ButtonBox box;
    box.title = std::string(title);
    box.lines = lines;
    for (const auto& b : buttons) {
        box.buttons.push_back(button_label(b));
        box.hotkeys.push_back(hotkey_of(b));
    }
    if (box.buttons.empty()) {
        box.buttons.push_back(button_label("<ENTER>"));
        box.hotkeys.push_back(0);
    }
    // A letter shared by two buttons presses neither.
    for (std::size_t i = 0; i < box.hotkeys.size(); ++i)
        for (std::size_t j = i + 1; j < box.hotkeys.size(); ++j)
            if (box.hotkeys[i] && box.hotkeys[i] == box.hotkeys[j]) box.hotkeys[i] = box.hotkeys[j] = 0;
    box.attr = color_attr(color, 0x70);
    box.escape = leave_on_esc;
    return run_button_box(ui, box) + 1;
}

}  // namespace

std::vector<std::string> box_lines(std::string_view text, char separator, std::size_t width) {
    std::vector<std::string> out;
    std::string line;
    auto flush = [&] {
        std::string rest = trim_right(line);
        while (rest.size() > width) {
            std::size_t cut = rest.rfind(' ', width);
            if (cut == std::string::npos || cut == 0) cut = width;
            out.push_back(trim_right(rest.substr(0, cut)));
            rest = trim_left(rest.substr(cut));
        }
        out.push_back(rest);
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n' || (separator && c == separator)) flush();
        else line.push_back(c);
    }
    if (!line.empty() || out.empty()) flush();
    return out;
}

int run_button_box(Ui& ui, const ButtonBox& box) {
    ModalScope modal(ui);
    const int count = int(box.buttons.size());
    const int visible = std::min(int(box.lines.size()), kMaxVisible);

    // Buttons in rows, two columns apart; a button that does not fit starts a new row.
    std::vector<std::vector<int>> rows(1);
    int row_width = 0;
    for (int i = 0; i < count; ++i) {
        const int w = int(box.buttons[std::size_t(i)].size());
        if (!rows.back().empty() && row_width + 2 + w > kMaxInner) {
            rows.emplace_back();
            row_width = 0;
        }
        row_width += (rows.back().empty() ? 0 : 2) + w;
        rows.back().push_back(i);
    }
    auto width_of = [&](const std::vector<int>& r) {
        int w = 0;
        for (int i : r) w += (w ? 2 : 0) + int(box.buttons[std::size_t(i)].size());
        return w;
    };
    int inner = std::max(20, int(box.title.size()) + 2);
    for (const auto& line : box.lines) inner = std::max(inner, int(line.size()));
    for (const auto& r : rows) inner = std::max(inner, width_of(r));
    inner = std::min(inner, kMaxInner);
    const int button_rows = count ? 1 + 2 * (int(rows.size()) - 1) : 0;
    const int height = 2 + visible + (visible ? 1 : 0) + button_rows;
    const int width = inner + 4;
    const int top = std::max(0, (Screen::kRows - height) / 2), left = (Screen::kCols - width) / 2;
    const int bottom = std::min(Screen::kRows - 1, top + height - 1), right = left + width - 1;

    struct Place {
        int row, col, width;
    };
    std::vector<Place> places(std::size_t(count), Place{0, 0, 0});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int col = left + 2 + (inner - width_of(rows[r])) / 2;
        const int row = std::min(bottom - 1, top + 1 + visible + (visible ? 1 : 0) + 2 * int(r));
        for (int i : rows[r]) {
            const int w = int(box.buttons[std::size_t(i)].size());
            places[std::size_t(i)] = {row, col, w};
            col += w + 2;
        }
    }

    const Screen::Region saved = ui.screen.save(top, left, bottom, right);
    const bool cursor = ui.screen.cursor_visible();
    ui.screen.hide_cursor();
    ui.screen.fill(top, left, bottom, right, ' ', box.attr);
    draw_box(ui.screen, top, left, bottom, right, box.attr);
    if (!box.title.empty()) {
        const std::string t = " " + box.title.substr(0, std::size_t(inner)) + " ";
        ui.screen.write(top, left + (width - int(t.size())) / 2, t, box.attr);
    }

    int focus = std::clamp(box.focus, 0, std::max(0, count - 1));
    int scroll = 0;
    const int max_scroll = std::max(0, int(box.lines.size()) - visible);
    int result = -2;
    while (result == -2) {
        for (int i = 0; i < visible; ++i)
            ui.screen.write(top + 1 + i, left + 2, pad_right(box.lines[std::size_t(scroll + i)], std::size_t(inner)), box.attr);
        for (int i = 0; i < count; ++i) {
            const Place& p = places[std::size_t(i)];
            ui.screen.write(p.row, p.col, box.buttons[std::size_t(i)], i == focus ? box.focus_attr : box.attr);
        }
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        switch (key) {
            case keys::kEnter:
            case keys::kSpace: result = count ? focus : -1; break;
            case keys::kEsc:
                if (box.escape) result = -1;
                break;
            case keys::kRight:
            case keys::kTab:
                if (count) focus = (focus + 1) % count;
                break;
            case keys::kLeft:
            case keys::kShiftTab:
                if (count) focus = (focus + count - 1) % count;
                break;
            case keys::kUp: scroll = std::max(0, scroll - 1); break;
            case keys::kDown: scroll = std::min(max_scroll, scroll + 1); break;
            case keys::kPgUp: scroll = std::max(0, scroll - visible); break;
            case keys::kPgDn: scroll = std::min(max_scroll, scroll + visible); break;
            case keys::kMouse: {
                const InputEvent& m = ui.input.last_mouse();
                for (int i = 0; i < count; ++i) {
                    const Place& p = places[std::size_t(i)];
                    if (m.row - 1 == p.row && m.col >= p.col && m.col < p.col + p.width) result = i;
                }
                break;
            }
            default:
                if (key > 0 && key < 256) {
                    const char up = char(upper_char(static_cast<unsigned char>(key)));
                    for (int i = 0; i < count && i < int(box.hotkeys.size()); ++i)
                        if (box.hotkeys[std::size_t(i)] && box.hotkeys[std::size_t(i)] == up) result = i;
                }
                break;
        }
    }
    ui.screen.restore(saved);
    if (cursor) ui.screen.set_cursor(ui.screen.cursor_row(), ui.screen.cursor_col(), true);
    return result;
}

std::string AVISOSN(Ui& ui, std::string_view text, int kind, const std::vector<std::string>& buttons,
                    std::string_view title, int focus) {
    return AVISOSN(ui, box_lines(text), kind, buttons, title, focus);
}

std::string AVISOSN(Ui& ui, const std::vector<std::string>& text, int kind, const std::vector<std::string>& buttons,
                    std::string_view title, int focus) {
    std::vector<std::string> lines;
    for (const auto& t : text)
        for (auto& l : box_lines(t)) lines.push_back(std::move(l));
    const std::string heading = !title.empty() ? std::string(title) : kind == 8 ? "ERRO" : "Aviso";
    std::string answer;
    const char* note_kind = "buttons";
    switch (kind) {
        case 4: {
            const int b = button_dialog(ui, lines, {"Sim", cp("Não"), "Fim"}, {}, heading, true);
            answer = b == 1 ? "S" : b == 3 ? "F" : "N";
            break;
        }
        case 5: answer = std::to_string(button_dialog(ui, lines, {"1", "2", "3"}, {}, heading, true)); break;
        case 6: answer = std::to_string(button_dialog(ui, lines, buttons, {}, heading, true)); break;
        case 7: answer = std::to_string(button_dialog(ui, lines, {"1", "2", "3", "4", "5", "6"}, {}, heading, true)); break;
        default: {
            const int native = kind == 1 || kind == 2 || kind == 3 || kind == 8 ? kind : 0;
            ButtonBox box = native_box(lines, heading, native);
            box.focus = focus;
            const int b = run_button_box(ui, box);
            static constexpr const char* kKinds[] = {"info", "plain", "yesno", "yesnocancel"};
            note_kind = native == 8 ? "error" : kKinds[native];
            if (native == 1) answer = "N";
            if (native == 2) answer = b == 0 ? "S" : "N";
            if (native == 3) answer = b == 0 ? "S" : b == 1 ? "N" : "I";
            break;
        }
    }
    ui.note(note_kind, heading, join_lines(lines), answer);
    return answer;
}

int MSGALERT(Ui& ui, std::string_view text, const std::vector<std::string>& buttons, std::string_view color,
             std::string_view title, bool leave_on_esc) {
    return MSGALERT(ui, box_lines(text, ';'), buttons, color, title, leave_on_esc);
}

int MSGALERT(Ui& ui, const std::vector<std::string>& text, const std::vector<std::string>& buttons,
             std::string_view color, std::string_view title, bool leave_on_esc) {
    std::vector<std::string> lines;
    for (const auto& t : text)
        for (auto& l : box_lines(t)) lines.push_back(std::move(l));
    const int b = button_dialog(ui, lines, buttons, color, title, leave_on_esc);
    ui.note("buttons", std::string(title), join_lines(lines), std::to_string(b));
    return b;
}

void LMSG(Ui& ui, std::string_view text, std::string_view title) { AVISOSN(ui, text, 0, {}, title); }
void LMSGBOX(Ui& ui, std::string_view text, std::string_view title) { AVISOSN(ui, text, 1, {}, title); }
bool LMSGYN(Ui& ui, std::string_view text, std::string_view title) { return AVISOSN(ui, text, 2, {}, title) == "S"; }

}  // namespace tarvo
