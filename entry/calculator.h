// The pop-up calculator of the lists and grids (CALCULADORA): a four-operation
// calculator in a small window. Its transfer key (F10 or T) closes it handing the result
// to the cell the operator stands on; Esc closes it without. Alt+K starts the desktop's
// calculator program when there is one.
#pragma once

#include <optional>

#include "core/value.h"

namespace tarvo {

struct Ui;

// Keys: digits and the decimal comma (or point), + - * /, Enter or = for the result,
// Backspace erases a digit, Del or C clears; F10 or T transfers (when `transfer`), Esc
// leaves. Answers the result (rounded to cents) when transferred. Division by zero is 0.
std::optional<double> CALCULADORA(Ui& ui, bool transfer = true);

// Starts a calculator program of the desktop (without waiting); false when there is no
// graphical desktop or no calculator program is installed.
[[nodiscard]] bool start_desktop_calculator();

// A calculator result put into a cell holding `current`: a number cell takes the result;
// a text cell gets it appended after a blank, formatted "@EZ 9999,999,999.99" and cut to
// `width` characters.
Value calculator_value(const Value& current, double result, int width);

}  // namespace tarvo
