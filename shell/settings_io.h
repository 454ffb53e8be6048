// The terminal's and the installation's settings records: their defaults and how the
// program reads and writes them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "shell/update_check.h"
#include "store/records.h"

namespace tarvo {

struct Program;
struct UiState;

store::ConfigRecord default_config(const Program& p);
store::CoresRecord default_colours();
void apply_colours(const store::CoresRecord& cores, UiState& state);
void take_colours(const UiState& state, store::CoresRecord& cores);
// The quota due dates of the filing year (from the second default series on).
void move_quota_dates(store::DefineRecord& define);
std::string default_printer_name();
std::string program_version();

// Removes the blank padding of every text field (the record as the program uses it).
template <class R>
void trim_texts(R& r) {
    for (const auto& f : R::fields())
        if (f.text) {
            std::string& s = r.*(f.text);
            while (!s.empty() && s.back() == ' ') s.pop_back();
        }
}

// Writes the named fields of the terminal's configuration / the installation parameters.
// False when the record was not written; the open or the lock has shown why. Commands
// whose setting then holds for this session only ignore it.
[[nodiscard]] bool write_config(Program& p, std::initializer_list<std::string_view> fields);
[[nodiscard]] bool write_define(Program& p, std::initializer_list<std::string_view> fields);

// The print selection kept in the terminal's configuration.
void load_print_selection(Program& p);
void save_print_selection(Program& p);

// The folder list (open in its area): find, add, mark the current one.
[[nodiscard]] bool find_folder(Program& p, const std::string& folder);
void add_folder(Program& p, const std::string& folder, bool selected);
void mark_folder(Program& p, const std::string& folder);
std::vector<std::string> folder_list(Program& p);

// Updates the SELIC table with the months received: changed rates replaced, new months added.
int store_selic(Program& p, const std::vector<SelicEntry>& entries);

}  // namespace tarvo
