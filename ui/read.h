// READ: the modal read of a list of entry fields, and the clipboard actions on the field
// being edited.
//
// Keys: Enter, Down and Tab go to the next field (Enter on the last one ends the read),
// Up and Shift+Tab to the previous one; PgUp, PgDn and Ctrl+W end the read; Esc ends it
// leaving the field being edited unchanged; Ins toggles insert mode; inside a field Home,
// End, Left, Right, Ctrl+Left/Right, Backspace, Del, Ctrl+Y and Ctrl+U edit; typing past
// the end goes to the next field; a click on another field moves there. A field is
// accepted when it is left by any key but Esc: its value is written to its variable and
// its VALID runs; a refusal (or a date that does not exist) puts the old value back and
// keeps the field with the typed text, the cursor at its start: the first character
// typed replaces the text, a movement key keeps it for correcting. A field whose WHEN is false is skipped. A VALID that calls Input::kill_read ends
// the read once its field is accepted (the caller rebuilds its fields and reads again).
#pragma once

#include <string>
#include <vector>

#include "ui/get.h"

namespace tarvo {

struct Ui;

struct ReadOptions {
    std::string color_inactive{};  // fields not being edited; empty: COR_SAY
    std::string color_active{};    // the field being edited; empty: COR_GET
    std::vector<int> exit_keys{};  // further keys that accept the field and end the read
    int start = 0;               // index of the first field to edit
    bool exit_at_edges = false;  // Up on the first / Down on the last field end the read
    bool confirm = false;        // typing past the end rings the bell and waits for Enter
    // A character the field does not take (a letter in a number) is told in an error box,
    // and the field then waits for Enter when full; otherwise it is ignored.
    bool tell_refused = false;
};

struct ReadResult {
    int last_key = 0;       // the key that ended the read
    bool updated = false;   // some variable was changed
    bool escaped = false;   // ended by Esc or by a hot key's kill_read
    int position = 0;       // index of the field that had the focus at the end
    bool restart = false;   // a VALID killed the read: it ended after that field was accepted
};

ReadResult READ(Ui& ui, std::vector<Get>& gets, const ReadOptions& options = {});

// Ctrl+V / Alt+V: the clipboard (or pasted) text into the field being edited, converted
// to its type; an empty result is ignored. Ctrl+C: the field's value to the clipboard.
void LGETCLIPBOARD(Ui& ui);
void LSETCLIPBOARD(Ui& ui);

}  // namespace tarvo
