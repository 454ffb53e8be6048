// Command-line arguments as (prefix, upper-case name, value): "--name:value" and
// "--name=value" have the prefix "--"; an argument starting with one of \ / - + # $ @ &
// has that character as prefix; any other has none. The name and the value are split at
// the first ":" or "="; an argument without one is a name whose value is itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct MainArg {
    std::string prefix;
    std::string name;   // upper case
    std::string value;
};

std::vector<MainArg> parse_main_args(const std::vector<std::string>& args);

// GETMAINVALUE by name (case-insensitive; an empty prefix matches any) or by 1-based
// position; "" when absent.
std::string GETMAINVALUE(const std::vector<MainArg>& args, std::string_view name, std::optional<std::string_view> prefix = {});
std::string GETMAINVALUE(const std::vector<MainArg>& args, int position);

}  // namespace tarvo
