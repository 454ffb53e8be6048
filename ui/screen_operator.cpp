#include "ui/screen_operator.h"

#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/statusbar.h"
#include "ui/ui.h"

namespace tarvo {

void ScreenOperator::message(std::string_view text) { AVISOSN(ui_, text, 0); }

void ScreenOperator::error(std::string_view text) { AVISOSN(ui_, text, 8); }

void ScreenOperator::status(std::string_view text) {
    set_status_text(ui_, text);
    ui_.input.present();
}

char ScreenOperator::ask_yes_no(std::string_view text, char) { return AVISOSN(ui_, text, 2)[0]; }

char ScreenOperator::ask_yes_no_cancel(std::string_view text, char) { return AVISOSN(ui_, text, 3)[0]; }

int ScreenOperator::choose(std::string_view text, const std::vector<std::string>& buttons, int) {
    return MSGALERT(ui_, text, buttons);
}

bool ScreenOperator::escape_pressed() {
    return ui_.input.read_key(std::chrono::milliseconds(0), Input::Mode::Raw) == keys::kEsc;
}

}  // namespace tarvo
