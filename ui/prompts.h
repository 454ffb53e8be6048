// Small modal prompts on the screen: a titled dialog of entry fields and a choice among
// the lines of a list window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/value.h"

namespace tarvo {

struct Ui;
class Get;

// One entry field: `prompt` then the field. `hint` is shown on the status bar while the
// field is edited. `valid` is the field's VALID (false refuses: the cursor and the typed
// text stay); a `shown` field is painted and never edited.
struct EntryField {
    std::string prompt;
    Value* value = nullptr;
    std::string picture;
    std::string hint;
    std::function<bool(Get&)> valid{};
    bool shown = false;
};

// How an entry dialog holds its values while they are typed.
enum class EntryValues {
    Copies,   // worked on copies, written back on acceptance
    InPlace,  // edited where they are, so a field's VALID may fill another field on the
              // screen; Esc still puts back the values found at the start
};

// The fields in a small titled dialog in the middle of the screen. False on Esc (the values
// are left as they were).
bool entry_dialog(Ui& ui, const std::string& title, std::vector<EntryField> fields,
                  EntryValues mode = EntryValues::Copies);

struct PickOptions {
    int top = -1, left = -1;  // the window's first row and column; -1: centred
    int width = 0;            // 0: as wide as the longest line
    int max_rows = 18;        // longer lists scroll
    bool escape = true;       // Esc leaves the list (answers 0)
};

// A choice among the lines of a list window; 0 for Esc, else the 1-based line.
int pick_list(Ui& ui, const std::string& title, const std::vector<std::string>& lines, int start = 1,
              const PickOptions& options = {});

// A colour attribute chosen among samples of all 256: the 16 foregrounds across, the 16
// backgrounds down, the current one marked and shown with its name ("W+/B") under the
// samples. The arrows move (round the edges), Enter or a click on a sample chooses, Esc
// leaves without a choice.
[[nodiscard]] std::optional<int> choose_colour(Ui& ui, const std::string& title, int current);

}  // namespace tarvo
