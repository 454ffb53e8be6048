// Picture masks ("@E 999,999,999.99", "@R 999.999.999-99", "@S30", "@!", "@D" ...):
// parsing and the display side (TRANSFORM). The edit side builds on the same parse.
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"

namespace tarvo {

struct Picture {
    // Functions (after "@", case-insensitive).
    bool european = false;      // E: dot for thousands, comma for decimals
    bool zero_blank = false;    // Z: zero shown as blanks
    bool literals_inserted = false;  // R: template literals shown, not stored
    bool upper = false;         // !: letters to upper case
    bool date = false;          // D: date as dd/mm/yyyy
    bool clear_on_first_key = false;  // K
    bool left_justify = false;  // B
    bool credit = false;        // C: " CR" after positive numbers
    bool debit = false;         // X: " DB" after negative numbers
    bool parentheses = false;   // (: negative numbers in parentheses
    int scroll_width = 0;       // S n: a long text scrolls in n cells (0 = off)
    std::string functions;      // the function letters as written, upper case
    std::string tmpl;           // the template ("" when none)

    static Picture parse(std::string_view picture);
    bool has_template() const { return !tmpl.empty(); }
    // Decimal places a numeric template shows (digits after its '.').
    int template_decimals() const;
};

// Template characters that stand for a character of the value.
bool is_placeholder(char template_char);
// Whether `c` may be typed at a template position for a value of the given type.
bool placeholder_accepts(char template_char, unsigned char c, ValueType type);

// TRANSFORM: the value as shown through the picture.
std::string transform(const Value& value, const Picture& picture);
std::string transform(const Value& value, std::string_view picture);

// Money as the system shows it: "@E 999,999,999.99".
std::string format_money(double value);

// A telephone number by its digit count: 8 digits (a land line) "3078-1234", 9 digits (a
// mobile) "91234-5678"; anything else as stored, trimmed.
std::string phone_text(std::string_view stored);

}  // namespace tarvo
