#include "ui/messages.h"

#include <algorithm>
#include <optional>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "ui/colors.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/read.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

constexpr int kMaxWidth = 75;  // keeps column - 1 .. column + width + 3 on the screen

// A key that stands for the operator's answer (not a menu event or a resize).
int wait_answer_key(Ui& ui) {
    for (;;) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Plain);
        if (key != keys::kEvent && key != keys::kResize && key != keys::kNone) return key;
    }
}

std::string item_title(int tens, int item) {
    static constexpr const char* kKinds[] = {" dos Bens e Direitos", " das Dividas e Onus", " dos Bens da Atividade Rural",
                                             " das Dividas da Atividade Rural"};
    return "Item " + std::to_string(item) + (tens >= 1 && tens <= 4 ? kKinds[tens - 1] : "");
}

std::string answer_text(const Value& v) {
    switch (v.type()) {
        case ValueType::Number: return trim(STR(v.number(), 20, 2));
        case ValueType::Date: return DTOC(v.date());
        case ValueType::Logical: return v.logical() ? "T" : "F";
        case ValueType::Text: break;
    }
    return v.text();
}

}  // namespace

Value MENS(Ui& ui, int kind, const std::vector<std::string>& lines, MensOptions options) {
    // One line of the window per line of the text, each padded to the longest.
    std::size_t longest = 0;
    for (const auto& l : lines) longest = std::max(longest, l.size());
    std::string text;
    for (const auto& l : lines) text += pad_right(l, longest + 1);
    options.lines = std::max(options.lines, int(lines.size()));
    return MENS(ui, kind, text, options);
}

Value MENS(Ui& ui, int kind, std::string_view text_in, const MensOptions& o) {
    const int frame = (kind / 10) % 10;
    const int mode = kind % 10;
    std::string text = text_in.empty() ? std::string(100, ' ') : std::string(text_in);
    const std::string title = o.title.empty() ? ui.state.mens_title : o.title;

    if (mode == 0) {
        set_status_text(ui, text);
        ui.note("status", "", text, "");
        return Value();
    }

    // The field of mode 4 widens the window.
    std::optional<Get> field;
    int value_width = 0;
    if (mode == 4 && o.variable) {
        field.emplace(0, 0, o.variable, o.picture);
        field->width = o.width;
        field->valid = o.valid;
        value_width = field->display_width();
    }
    if (mode == 9) text += std::string(16, ' ');
    const int frame_type = mode == 9 ? 0 : frame;
    const int length = int(text.size());
    int lines = std::max(1, o.lines);
    int width = length + 1 + (frame_type == 7 ? 1 : 0) + value_width;
    if (lines > 1) width = width / lines + 1;
    while (width > kMaxWidth) {  // too wide for the screen: more lines
        ++lines;
        width = (length + 1 + value_width) / lines + 1;
    }
    if (lines > 1 && mode != 4) text = pad_right(text, std::size_t(lines * width));

    int column;
    if (o.column >= 0) column = o.column;
    else if (o.align == "E" || o.align == "e") column = 2;
    else if (o.align == "C" || o.align == "c") column = (80 - width) / 2;
    else column = 70 - width;
    // Room for the dialog's frame, or the window's box and shadow, inside the screen.
    column = std::clamp(column, 1, Screen::kCols - 4 - width);
    const int last_row = mode == 3 ? Screen::kRows - 2 - lines - (frame_type == 7 ? 2 : 0) : Screen::kRows - 1 - lines;
    const int row = std::clamp(o.row, 1, std::max(1, last_row));
    ui.state.TAM_OLD = width;
    ui.state.NL_OLD = lines;
    ui.state.CONT_OLD = column;
    const int n = o.window;

    if (mode == 3) {
        if (ui.windows.is_open(n)) FECHAJAN(ui, n);
        const UiState& s = ui.state;
        if (frame_type == 7) DEFINEJAN(ui, n, s.COR_TEL1, s.COR_TEL2, s.COR_TEL3, row, column, row + lines + 1, column + width + 2, 7);
        else DEFINEJAN(ui, n, s.COR_TEL2, s.COR_TEL2, s.COR_TEL2, row, column, row + lines + 1, column + width + 2, frame_type);
        ABREJAN(ui, n);
        clear_window(ui, n);
        ESCRJAN(ui, n, text);
        ui.note("mens", "", text, "");
        return Value();
    }

    ModalScope modal(ui);
    LDialog& dialog = LDLGSHOW(ui, row - 1, column - 1, row + lines, column + width,
                               mode == 9 ? item_title(frame, o.item) : title);
    const int attr = ui.state.COR_MENS;
    DEFINEJAN(ui, n, attr, attr, attr, row, column, row + lines - 1, column + width - 1, 0);
    const TextEnd end = ESCRJAN(ui, n, text);

    Value result = Value(std::string());
    const char* note_kind = "mens";
    switch (mode) {
        case 1:
            BEEP_ERRO(ui);
            wait_answer_key(ui);
            break;
        case 2:
            for (;;) {
                const int key = wait_answer_key(ui);
                if (key == keys::kEsc) {
                    result = Value(" ");
                    break;
                }
                if (key <= 32 || key > 255) continue;
                const char up = char(upper_char(static_cast<unsigned char>(key)));
                if (o.letters.find(up) != std::string::npos) {
                    result = Value(std::string(1, up));
                    break;
                }
            }
            break;
        case 4:
            note_kind = "input";
            if (field) {
                field->row = end.row;
                field->col = end.col;
                std::vector<Get> gets{*field};
                const ReadResult r = READ(ui, gets, {});
                if (r.escaped) {
                    Value empty = Value::empty_of(o.variable.get().type());
                    if (empty.is_date()) empty = Value(today());
                    o.variable.set(empty);
                }
                result = o.variable.get();
            }
            break;
        default: wait_answer_key(ui); break;
    }
    close_dialog(ui, dialog);
    ui.note(note_kind, mode == 9 ? item_title(frame, o.item) : title, trim_right(text), answer_text(result));
    return result;
}

void AVISO(Ui& ui, std::string_view text, int row, int col, std::string_view color) {
    ui.screen.write(row, col, text, color_attr(color.empty() ? ui.state.COR_CLI_HE : color, 0x70));
}

int ESC_ITEM(Ui& ui, int n, int last, int column, int row_offset, int first) {
    const WindowDef* w = ui.windows.find(n);
    if (!w || last < first) return 0;
    int item = ui.state.ULTESC >= first && ui.state.ULTESC <= last ? ui.state.ULTESC : first;
    const int col = w->left + column - 1;
    auto row_of = [&](int i) { return w->top + i + row_offset - 1; };
    int result = 0;
    for (;;) {
        ui.screen.put(row_of(item), col, '*', ui.screen.at(row_of(item), col).attr);
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Plain);
        ui.screen.put(row_of(item), col, ' ', ui.screen.at(row_of(item), col).attr);
        if (key == keys::kEnter) {
            result = item;
            break;
        }
        if (key == keys::kEsc) break;
        if (key == keys::kHome) item = std::max(1, first);
        else if (key == keys::kEnd) item = last;
        else if (key == keys::kDown && item < last) ++item;
        else if (key == keys::kUp && item > first) --item;
    }
    ui.state.ULTESC = item;
    return result;
}

int ESC_OPCAO(Ui& ui, int n, int last, int column, int width, int row_offset, int close, int message) {
    const WindowDef* def = ui.windows.find(n);
    if (!def || last < 1) return 0;
    const WindowDef window = *def;  // the help window may change the registry
    const WindowDef* w = &window;
    UiState& s = ui.state;
    int pos = std::clamp(s.POSVER == 0 ? 1 : s.POSVER, 1, last);
    auto help = [&](int p) {
        return p >= 1 && p <= int(s.MENSMENU.size()) ? s.MENSMENU[std::size_t(p - 1)] : std::string();
    };
    const int col = w->left + column - 1;
    int result = -1;
    while (result < 0) {
        for (int i = 1; i <= last; ++i)
            ui.screen.set_attr(w->top + i + row_offset - 1, col, width, std::uint8_t(i == pos ? s.COR_ESCOL : s.COR_TEL1));
        if (message == 1) {
            MensOptions centred;
            centred.align = "C";
            MENS(ui, 13, help(pos), centred);
        }
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Plain);
        switch (key) {
            case keys::kEnter: result = pos; break;
            case keys::kEsc: result = 0; break;
            case keys::kHome: pos = 1; break;
            case keys::kEnd: pos = last; break;
            case keys::kDown: pos = std::min(last, pos + 1); break;
            case keys::kUp: pos = std::max(1, pos - 1); break;
            case keys::kMouse: {
                const InputEvent& m = ui.input.last_mouse();
                const int line = m.row - 1 - w->top - row_offset + 1;
                if (line >= 1 && line <= last && m.col >= col && m.col < col + width) result = pos = line;
                break;
            }
            default:
                if (key > 32 && key < 256) {
                    const std::size_t at = s.OPCOES.find(char(upper_char(static_cast<unsigned char>(key))));
                    if (at != std::string::npos) result = pos = int(at) + 1;
                }
                break;
        }
    }
    s.POSVER = pos;
    s.ULTPOS = pos;
    FECHAJAN(ui, 10);
    if (message == 1 && result > 0) set_status_text(ui, help(pos));
    else set_status_text(ui, "");
    if (close == 1) FECHAJAN(ui, n);
    return result;
}

void BEEP_ERRO(Ui& ui, int count) {
    for (int i = 0; i < count; ++i)
        for (int pair = 0; pair < 2; ++pair) {
            ui.backend.beep(300, 55);
            ui.backend.beep(499, 55);
        }
}

int CENTER(std::string_view text, int width) {
    const int len = int(text.size());
    return len > width ? 0 : width / 2 - len / 2;
}

int DIREITA(std::string_view text, int width) {
    const int len = int(text.size());
    return len > width ? 1 : width - len;
}

}  // namespace tarvo
