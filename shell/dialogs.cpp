#include "shell/dialogs.h"

#include <algorithm>

#include "core/text.h"
#include "shell/program.h"
#include "ui/dialog.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/msgbox.h"
#include "ui/read.h"
#include "ui/statusbar.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace tarvo {
namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

}  // namespace

bool ask_yes_no(Program& p, const std::vector<std::string>& lines, const std::string& title, char safe) {
    if (p.ui) return AVISOSN(*p.ui, lines, 2, {}, title) == "S";
    return p.op.ask_yes_no(joined(lines), safe) == 'S';
}

char ask_yes_no_cancel(Program& p, const std::vector<std::string>& lines, const std::string& title) {
    if (p.ui) return AVISOSN(*p.ui, lines, 3, {}, title)[0];
    return p.op.ask_yes_no_cancel(joined(lines), 'I');
}

void error_box(Program& p, const std::vector<std::string>& lines, const std::string& title) {
    if (p.ui) AVISOSN(*p.ui, lines, 8, {}, title);
    else p.op.error(joined(lines));
}

void info_box(Program& p, const std::vector<std::string>& lines, const std::string& title) {
    if (p.ui) AVISOSN(*p.ui, lines, 0, {}, title);
    else p.op.message(joined(lines));
}

void status_note(Program& p, const std::string& text) {
    if (p.ui) {
        set_status_text(*p.ui, text);
        p.ui->input.present();
    } else {
        p.op.status(text);
    }
}

bool entry_dialog(Program& p, const std::string& title, std::vector<EntryField> fields) {
    if (!p.ui) return false;  // nobody to ask: the values stay
    Ui& ui = *p.ui;
    int prompt_width = 0, field_width = 0;
    std::vector<Value> work;
    for (const auto& f : fields) {
        prompt_width = std::max(prompt_width, int(f.prompt.size()));
        work.push_back(*f.value);
        field_width = std::max(field_width, int(transform(*f.value, f.picture).size()));
    }
    field_width = std::max(field_width, 1);
    const int width = std::min(76, prompt_width + field_width + 4);
    const int height = int(fields.size()) + 2;
    const int top = std::max(1, (25 - height) / 2);
    const int left = std::max(1, (80 - width) / 2);
    LDialog& dlg = LDLGSHOW(ui, top - 1, left - 1, top + height, left + width, title);
    std::vector<Get> gets;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const int row = top + 1 + int(i);
        ui.screen.write(row, left + 1, fields[i].prompt, 0x70);
        Get g(row, left + 2 + prompt_width, Var(work[i]), fields[i].picture);
        const std::string hint = fields[i].hint;
        if (!hint.empty())
            g.when = [&ui, hint](Get&) {
                set_status_text(ui, hint);
                return true;
            };
        gets.push_back(std::move(g));
    }
    const ReadResult r = READ(ui, gets);
    close_dialog(ui, dlg);
    set_status_text(ui, "");
    if (r.escaped) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) *fields[i].value = work[i];
    return true;
}

int pick_list(Program& p, const std::string& title, const std::vector<std::string>& lines, int start) {
    if (!p.ui || lines.empty()) return 0;
    Ui& ui = *p.ui;
    int width = int(title.size()) + 4;
    for (const auto& l : lines) width = std::max(width, int(l.size()) + 4);
    width = std::min(width, 78);
    const int height = std::min(int(lines.size()), 18);
    const int top = std::max(1, (25 - height) / 2 - 1);
    const int left = std::max(0, (80 - width) / 2);
    LDialog& dlg = LDLGSHOW(ui, top - 1, left, top + height, left + width, title);
    int current = std::clamp(start, 1, int(lines.size()));
    int first = 1;
    int chosen = 0;
    for (;;) {
        if (current < first) first = current;
        if (current >= first + height) first = current - height + 1;
        for (int i = 0; i < height; ++i) {
            const int n = first + i;
            const std::string text = n <= int(lines.size()) ? lines[std::size_t(n - 1)] : "";
            ui.screen.write(top + i, left + 1, pad_right(" " + text, std::size_t(width - 1)),
                            n == current ? 0x1F : 0x70);
        }
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc) break;
        if (key == keys::kEnter) {
            chosen = current;
            break;
        }
        if (key == keys::kUp && current > 1) --current;
        else if (key == keys::kDown && current < int(lines.size())) ++current;
        else if (key == keys::kHome || key == keys::kPgUp) current = key == keys::kHome ? 1 : std::max(1, current - height);
        else if (key == keys::kEnd || key == keys::kPgDn)
            current = key == keys::kEnd ? int(lines.size()) : std::min(int(lines.size()), current + height);
    }
    close_dialog(ui, dlg);
    return chosen;
}

}  // namespace tarvo
