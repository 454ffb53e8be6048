// Colour strings ("W+/B", "N/W*", "GR+", "BG") and the attributes they stand for: a byte
// with the foreground in the low four bits and the background in the high four.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// The attribute of a colour pair "fg/bg". Names N B G BG R BR GR W (RB also read as BR),
// "+" makes the part it follows bright, "*" anywhere makes the background bright, a
// missing background is black. Numbers ("14/1") are read as colour indexes. In a list
// ("N/W,W+/B,...") the first pair is read. Nothing for a text that is not a colour.
[[nodiscard]] std::optional<std::uint8_t> parse_color(std::string_view color);

// As parse_color, with `fallback` for a text that is not a colour.
std::uint8_t color_attr(std::string_view color, std::uint8_t fallback = 0x07);

// The `index`-th pair (0-based) of a comma-separated colour list; "" when absent.
std::string color_list_item(std::string_view colors, int index);

// ACHACOR: the colour string of an attribute (112 -> "N/W", 79 -> "W+/R", 63 -> "W+/BG").
std::string ACHACOR(int attr);

}  // namespace tarvo
