// Where the picture (menu row, the 25 x 80 screen, status row) goes on a terminal of any
// size, the notice of a terminal too small for it, and the events the program sees.
#pragma once

#include <optional>
#include <string>

#include "ui/backend.h"

namespace tarvo::terminal {

// The notice shown instead of the screen when the terminal is too small, as lines of
// at most `cols` characters (UTF-8); once a key was typed blind it also says that keys
// are ignored until then.
std::string small_terminal_notice(int rows, int cols, bool keys_ignored = false);

// Where the picture (menu row, the 25 x 80 screen, status row: 27 x 80) starts on a
// terminal of rows x cols: centred on a larger terminal.
struct Origin {
    int row = 0, col = 0;
    bool operator==(const Origin&) const = default;
};
Origin screen_origin(int rows, int cols);

// An event read from a terminal of rows x cols as the program is to see it: mouse
// coordinates counted from the picture's corner (a click beside it is dropped); while
// the terminal is too small for the picture, keys, pastes and clicks are dropped (they
// were typed blind, the notice was showing). Resizes always pass.
[[nodiscard]] std::optional<InputEvent> event_for_program(const InputEvent& event, int rows, int cols);

}  // namespace tarvo::terminal
