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
    return tarvo::entry_dialog(*p.ui, title, std::move(fields));
}

int pick_list(Program& p, const std::string& title, const std::vector<std::string>& lines, int start) {
    if (!p.ui) return 0;
    return tarvo::pick_list(*p.ui, title, lines, start);
}

void clear_screen(Program& p) {
    if (!p.ui) return;
    p.ui->screen.clear(0x07);
    p.ui->input.present();
}

}  // namespace tarvo
