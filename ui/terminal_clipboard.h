// The terminal's clipboard sequence: text handed to the terminal (OSC 52) in base64.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::terminal {

std::string base64(std::string_view bytes);
// The OSC 52 sequence that puts UTF-8 text on the terminal's clipboard.
std::string osc52(std::string_view utf8);

}  // namespace tarvo::terminal
