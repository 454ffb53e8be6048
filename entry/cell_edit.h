// Editing one cell of a grid in place: a single entry field over the cell, read with the
// column's picture, ended by Enter, Up, Down, PgUp, PgDn, Esc, by filling the field to its
// end, or by one of the caller's exit keys. Both list engines (the table lists and the
// in-memory grids) edit their cells through it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace tarvo {

struct Ui;

struct CellEdit {
    int row = 0, col = 0, width = 0;  // the cell on the screen
    std::string picture;              // the column's mask
    int field_width = 0;              // numbers without a template: cells and places of the field
    int field_decimals = 0;
    std::vector<int> exit_keys;       // further keys that accept the value and end the edit
    bool confirm = false;             // filling the field rings the bell and waits for Enter
    int first_key = 0;                // a typed character that starts the edit (0: Enter)
    // Runs when the operator confirms the value (any end but Esc) with the value typed;
    // may change it; false refuses: the cursor stays with the typed text.
    std::function<bool(Value&)> valid;
};

struct CellEditResult {
    int last_key = 0;
    bool escaped = false;  // Esc (the value is as it was) or a hot key that ended the read
};

CellEditResult edit_cell(Ui& ui, Value& value, const CellEdit& edit);

// The mask fitted to a cell: a scrolling width ("@S") no wider than the cell, and a text
// longer than the cell made to scroll in it.
std::string fit_picture(std::string_view mask, int width, int text_length = 0);

// Whether two values of one field differ as stored: numbers to the field's places, texts
// without their trailing blanks.
bool value_differs(const Value& a, const Value& b, int decimals = 2);

}  // namespace tarvo
