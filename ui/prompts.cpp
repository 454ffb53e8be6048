#include "ui/prompts.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/picture.h"
#include "core/text.h"
#include "ui/colors.h"
#include "ui/dialog.h"
#include "ui/get.h"
#include "ui/keys.h"
#include "ui/read.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo {

bool entry_dialog(Ui& ui, const std::string& title, std::vector<EntryField> fields, EntryValues mode) {
    const bool in_place = mode == EntryValues::InPlace;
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
        Get g(row, left + 2 + prompt_width, Var(in_place ? *fields[i].value : work[i]), fields[i].picture);
        const std::string hint = fields[i].hint;
        if (fields[i].shown)
            g.when = [](Get&) { return false; };
        else if (!hint.empty())
            g.when = [&ui, hint](Get&) {
                set_status_text(ui, hint);
                return true;
            };
        g.valid = fields[i].valid;
        gets.push_back(std::move(g));
    }
    const ReadResult r = READ(ui, gets);
    close_dialog(ui, dlg);
    set_status_text(ui, "");
    if (r.escaped) {
        if (in_place)
            for (std::size_t i = 0; i < fields.size(); ++i) *fields[i].value = work[i];
        return false;
    }
    if (!in_place)
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!fields[i].shown) *fields[i].value = work[i];
    return true;
}

int pick_list(Ui& ui, const std::string& title, const std::vector<std::string>& lines, int start,
              const PickOptions& options) {
    if (lines.empty()) return 0;
    int width = options.width;
    if (width <= 0) {
        width = int(title.size()) + 4;
        for (const auto& l : lines) width = std::max(width, int(l.size()) + 4);
    }
    width = std::min(width, 78);
    const int height = std::min(int(lines.size()), std::max(1, options.max_rows));
    const int top = options.top >= 1 ? std::min(options.top, 23 - height) : std::max(1, (25 - height) / 2 - 1);
    const int left = options.left >= 0 ? std::min(options.left, 79 - width) : std::max(0, (80 - width) / 2);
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
        if (key == keys::kEsc && options.escape) break;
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

std::optional<int> choose_colour(Ui& ui, const std::string& title, int current) {
    constexpr int kTop = 3, kLeft = 16, kCell = 3;  // the first sample's row and column; cells of 3
    constexpr int kPreview = kTop + 17;
    LDialog& dlg = LDLGSHOW(ui, kTop - 1, kLeft - 2, kPreview + 1, kLeft + 16 * kCell + 1, title);
    int fg = current & 0x0F, bg = (current >> 4) & 0x0F;
    const std::string marks = cp("»«");
    std::optional<int> chosen;
    for (;;) {
        for (int b = 0; b < 16; ++b)
            for (int f = 0; f < 16; ++f) {
                const bool here = f == fg && b == bg;
                const std::string cell = here ? marks.substr(0, 1) + "A" + marks.substr(1, 1) : " A ";
                ui.screen.write(kTop + b, kLeft + f * kCell, cell, std::uint8_t(b << 4 | f));
            }
        const int attr = bg << 4 | fg;
        ui.screen.write(kPreview, kLeft, pad_right(" Exemplo ", 10), std::uint8_t(attr));
        ui.screen.write(kPreview, kLeft + 11, pad_right(ACHACOR(attr) + "  (" + std::to_string(attr) + ")", 20), 0x70);
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc) break;
        if (key == keys::kEnter) {
            chosen = attr;
            break;
        }
        if (key == keys::kLeft) fg = (fg + 15) % 16;
        else if (key == keys::kRight) fg = (fg + 1) % 16;
        else if (key == keys::kUp) bg = (bg + 15) % 16;
        else if (key == keys::kDown) bg = (bg + 1) % 16;
        else if (key == keys::kMouse) {
            const InputEvent& m = ui.input.last_mouse();
            const int row = m.row - 1 - kTop, col = m.col - kLeft;  // mouse rows count the menu row
            if (row >= 0 && row < 16 && col >= 0 && col < 16 * kCell) {
                chosen = row << 4 | col / kCell;
                break;
            }
        }
    }
    close_dialog(ui, dlg);
    return chosen;
}

}  // namespace tarvo
