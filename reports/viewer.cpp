#include "reports/viewer.h"

#include <algorithm>

#include "core/cp850.h"
#include "core/text.h"
#include "reports/print_layout.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo::reports {

std::vector<std::string> viewer_lines(std::string_view print_bytes) {
    const std::vector<PrintedPage> pages = layout_print_file(print_bytes);
    std::vector<std::string> out;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const PrintedLine& l : pages[p].lines) out.push_back(l.cells());
        if (p + 1 < pages.size())
            out.push_back(pad_center(cp(" Fim da página ") + std::to_string(p + 1) + " ", 78, cp("─")[0]));
    }
    return out;
}

void show_print_file(Ui& ui, std::string_view print_bytes, const std::string& title) {
    const std::vector<std::string> lines = viewer_lines(print_bytes);
    constexpr int kTop = 1, kLeft = 1, kRows = 23, kCols = 78;
    LDialog& window = LDLGSHOW(ui, 0, 0, 24, 79, title);
    const int last_first = std::max(0, int(lines.size()) - kRows);
    int first = 0, shift = 0;
    std::size_t widest = 0;
    for (const auto& l : lines) widest = std::max(widest, l.size());
    const int max_shift = std::max(0, int(widest) - kCols);
    for (;;) {
        for (int i = 0; i < kRows; ++i) {
            const std::size_t n = std::size_t(first + i);
            const std::string text = n < lines.size() ? lines[n] : "";
            ui.screen.write(kTop + i, kLeft, pad_right(substr(text, std::size_t(shift) + 1, kCols), kCols), 0x70);
        }
        int sheet = 1;
        for (int i = 0; i < first && std::size_t(i) < lines.size(); ++i)
            if (lines[std::size_t(i)].find(cp(" Fim da página ")) != std::string::npos) ++sheet;
        set_status_text(ui, cp("Esc Sai  PgUp/PgDn Página  Setas Colunas   Folha ") + std::to_string(sheet));
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Raw);
        if (key == keys::kEsc || key == keys::kEnter) break;
        if (key == keys::kUp) first = std::max(0, first - 1);
        else if (key == keys::kDown) first = std::min(last_first, first + 1);
        else if (key == keys::kPgUp) first = std::max(0, first - kRows);
        else if (key == keys::kPgDn) first = std::min(last_first, first + kRows);
        else if (key == keys::kHome || key == keys::kCtrlPgUp) first = 0;
        else if (key == keys::kEnd || key == keys::kCtrlPgDn) first = last_first;
        else if (key == keys::kLeft) shift = std::max(0, shift - 10);
        else if (key == keys::kRight) shift = std::min(max_shift, shift + 10);
    }
    set_status_text(ui, "");
    close_dialog(ui, window);
}

}  // namespace tarvo::reports
