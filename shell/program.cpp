#include "shell/program.h"

#include "core/text.h"
#include "shell/environment.h"
#include "ui/ui.h"

namespace tarvo {

Program::Program(Ui* ui_in, Operator& op_in) : ui(ui_in), op(op_in), access(op_in) {}

Program::~Program() {
    if (ui && reminders_idle_hook >= 0) ui->input.remove_idle_hook(reminders_idle_hook);
}

std::string Program::LOCARQ() const { return with_trailing_slash(strip_trailing_slash(trim(config.ROTADOANO))); }

std::string Program::LOCTRAB() const { return with_trailing_slash(strip_trailing_slash(trim(config.dirtrab))); }

std::string Program::LOCIRPF() const {
    if (trim(config.ROTARECEI).empty() || trim(config.ROTAJAVA).empty()) return {};
    return with_trailing_slash(strip_trailing_slash(trim(config.ROTAJAVA)));
}

}  // namespace tarvo
