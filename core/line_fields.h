// Fields of one line of a foreign file, taken by position or between separators. A line
// shorter than a field reads as blanks; nothing is ever read past the line's end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// Characters `first` (1-based) to first + count - 1 of the line, padded with blanks to
// `count` where the line is shorter (all blanks past its end).
std::string fixed_field(std::string_view line, std::size_t first, std::size_t count);

// The line from character `first` (1-based) to its end; empty past the end.
std::string_view fixed_rest(std::string_view line, std::size_t first);

// The fields between the separators, in order (n separators give n + 1 fields; an empty
// line gives one empty field).
std::vector<std::string_view> split_fields(std::string_view line, char separator);

// The field `n` (1-based) of a split line; empty when the line has fewer fields.
std::string_view field_at(const std::vector<std::string_view>& fields, std::size_t n);

}  // namespace tarvo
