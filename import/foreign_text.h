// The text of a foreign file as lines of code page 850: the file read whole (up to a size
// limit), its encoding told apart (UTF-8 when its bytes are valid UTF-8, else Windows-1252,
// the encoding of the files of other installations and of the authority's services),
// converted at this boundary, and split at CR LF, LF or CR. Control bytes inside a line
// (a NUL, for instance) and lines beyond the length limit are faults of their line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"

namespace tarvo::import {

inline constexpr std::size_t kMaxFileBytes = 64u << 20;   // 64 MB
inline constexpr std::size_t kMaxLineBytes = 8192;

struct ForeignText {
    std::vector<std::string> lines;  // code page 850, without the line ends
    bool utf8 = false;               // the file was read as UTF-8
};

// Reads `path`. False with the fault (the line, or 0 for the file) when the file cannot be
// read, is larger than the limit, or a line holds a control byte or is too long.
[[nodiscard]] bool read_foreign_text(const std::string& path, ForeignText& out, Fault& fault);

// The bytes of a whole file (at most kMaxFileBytes); false with the fault otherwise.
[[nodiscard]] bool read_file_bytes(const std::string& path, std::string& out, Fault& fault);

// Foreign text of one encoding to code page 850; the typographic quotes and dashes of
// Windows-1252 and Unicode become their plain forms (' " -), other characters code page
// 850 lacks become '?'.
std::string foreign_to_cp850(std::string_view bytes, bool utf8);

// Whether the bytes are valid UTF-8.
bool valid_utf8(std::string_view bytes);
// Whether the bytes are valid UTF-8 holding at least one character beyond ASCII.
bool looks_utf8(std::string_view bytes);

}  // namespace tarvo::import
