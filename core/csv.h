// RFC 4180 comma-separated values: quoted fields may hold commas, quotes ("") and line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

// Splits a whole CSV text into rows of fields. CR LF and LF both end a row; a final line
// end is optional; a trailing empty line gives no row. `ok` turns false on an unterminated
// quoted field (the rows read so far are returned).
std::vector<std::vector<std::string>> parse_csv(std::string_view text, bool* ok = nullptr);

}  // namespace tarvo
