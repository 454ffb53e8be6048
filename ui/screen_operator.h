// The operator interface on the screen: messages and errors in message boxes, questions
// in Yes/No(/Cancel) boxes, choices in the button dialog, progress on the status bar and
// Esc read from the keys waiting.
#pragma once

#include "core/operator.h"

namespace tarvo {

struct Ui;

class ScreenOperator : public Operator {
public:
    explicit ScreenOperator(Ui& ui) : ui_(ui) {}
    void message(std::string_view text) override;
    void error(std::string_view text) override;
    void status(std::string_view text) override;
    char ask_yes_no(std::string_view text, char safe = 'N') override;
    char ask_yes_no_cancel(std::string_view text, char safe = 'I') override;
    int choose(std::string_view text, const std::vector<std::string>& buttons, int safe = 0) override;
    // Takes a key that is waiting, if any; true when it is Esc.
    bool escape_pressed() override;

private:
    Ui& ui_;
};

}  // namespace tarvo
