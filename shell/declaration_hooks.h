// What the open declaration asks of the rest of the program: the sending to the official
// program at the end of a final save.
#pragma once

#include <functional>

#include "declarations/session.h"
#include "screens/screen_env.h"

namespace tarvo {

struct Program;

class ProgramHooks : public declarations::DeclarationHooks {
public:
    explicit ProgramHooks(Program& p) : p_(p) {}
    // Sending at the end of a final save: AVISOSRF, then the export (PREPARA).
    [[nodiscard]] bool send_guard(Declaration& d) override;
    [[nodiscard]] bool export_declaration(Declaration& d) override;

private:
    Program& p_;
};

// The declaration settings of the terminal's configuration and the installation parameters.
declarations::DeclarationSettings declaration_settings(const Program& p);

// Command 11 and the other commands that start with the client selection.
// `chosen`: for the commands that work on the stored declaration without loading it.
void run_client_selection(Program& p, int command, std::function<void(const std::string&)> chosen = {});

}  // namespace tarvo
