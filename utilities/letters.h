// Standard letters: the letter file (its text and, when the page layout is not the
// default, a 19-character layout header in front), the merge of a client's register data
// into the placeholders written between « and », the printing of a letter word-wrapped on
// its pages, and the letters of the working folder found by safe names.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/value.h"

namespace tarvo::reports {
class PrintFile;
}

namespace tarvo::utilities {

struct LetterLayout {
    int left = 0, right = 0;  // margins in columns
    int width = 136;          // text width
    int lines = 66;           // lines per page
    int top = 0, bottom = 0;  // margins in lines
    bool is_default() const {
        return left == 0 && right == 0 && width == 136 && lines == 66 && top == 0 && bottom == 0;
    }
    // Lines of text a page holds (lines - top - bottom, at least 1).
    int usable_lines() const;
};

struct Letter {
    LetterLayout layout;
    std::string text;  // code page 850, lines separated by CR LF
};

// The layout header: "▓│", left and right margins and the width in 3 positions, lines per
// page, top and bottom margins in 2, "│▓" (code page 850 bytes).
std::string layout_header(const LetterLayout& l);
// A letter file's bytes read: the header taken off when the file starts with "▓│",
// otherwise the default layout.
Letter parse_letter(std::string_view bytes);
// The bytes written: the header in front only when the layout is not the default.
std::string letter_bytes(const Letter& letter);
// A new letter: empty, width 80, the other values as the default.
Letter new_letter();

// The placeholders in their numbered order (1 "CPF" ... 43 "DebAuto").
const std::vector<std::string>& placeholder_names();

// The office's values that the merge needs beside the client's record.
struct MergeSettings {
    double VAL_BYTE = 3, VAL_SEG = 4, VAL_MIN = 120;
};

// The value of every placeholder for the client whose register record `field` reads
// (`field` answers the record's value of a field name).
std::vector<std::pair<std::string, std::string>> merge_values(const std::function<Value(std::string_view)>& field,
                                                              const MergeSettings& settings);

// Replaces in one pass every placeholder of `text` (between « and » in code page 850,
// or the Windows « » bytes 0xAB/0xBB, or their UTF-8 forms) whose name is in `values` with
// its value, control characters stripped; a value is never looked at again, so a value
// that holds a placeholder stays as it is. Unknown names stay as written.
std::string merge_letter(std::string_view text, const std::vector<std::pair<std::string, std::string>>& values);

// The letter's text broken into printed lines of the layout's width (word wrap, tabs of 4).
std::vector<std::string> wrap_letter(const Letter& letter);

// IMPR_EDT: prints the letter into `out`, each line at the left margin, from the top
// margin of each page; after a page's usable lines the next page starts. A letter that
// does not begin on a fresh page (another client's letter before it) begins on the next.
// Answers the row after the last line printed.
int IMPR_EDT(reports::PrintFile& out, const Letter& letter);

// Letters in `folder`: the ".txt" files, names as on disk, sorted without regard to case.
std::vector<std::string> letter_files(const std::string& folder);
// A letter's name made safe (no folders, no "..") with ".txt" added when it has no
// extension; "" when nothing is left.
std::string letter_file_name(std::string_view typed);
// The file of letter `name` in `folder`, found without regard to case; "" when there is none.
std::string find_letter(const std::string& folder, std::string_view name);

// Reads and writes a letter file; false when it cannot (the write is atomic).
[[nodiscard]] bool read_letter(const std::string& path, Letter& letter);
[[nodiscard]] bool write_letter(const std::string& path, const Letter& letter);

}  // namespace tarvo::utilities
