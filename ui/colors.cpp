#include "ui/colors.h"

#include <cctype>

namespace tarvo {
namespace {

constexpr const char* kNames[8] = {"N", "B", "G", "BG", "R", "BR", "GR", "W"};

std::optional<int> color_index(std::string_view name) {
    std::string n;
    for (char c : name)
        if (c != ' ') n.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (n.empty()) return 0;
    if (std::isdigit(static_cast<unsigned char>(n[0]))) {
        int v = 0;
        for (char c : n) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
            v = v * 10 + (c - '0');
            if (v > 15) return std::nullopt;
        }
        return v;
    }
    if (n == "RB") return 5;
    if (n == "U") return 1;  // underline: blue on colour screens
    if (n == "X") return 0;
    for (int i = 0; i < 8; ++i)
        if (n == kNames[i]) return i;
    return std::nullopt;
}

// One side of a pair: its colour index and whether it carried "+" or "*".
struct Side {
    int index = 0;
    bool plus = false;
    bool star = false;
};

std::optional<Side> parse_side(std::string_view s) {
    Side side;
    std::string name;
    for (char c : s) {
        if (c == '+') side.plus = true;
        else if (c == '*') side.star = true;
        else name.push_back(c);
    }
    auto idx = color_index(name);
    if (!idx) return std::nullopt;
    side.index = *idx;
    return side;
}

}  // namespace

std::optional<std::uint8_t> parse_color(std::string_view color) {
    color = color.substr(0, color.find(','));
    while (!color.empty() && color.front() == ' ') color.remove_prefix(1);
    while (!color.empty() && color.back() == ' ') color.remove_suffix(1);
    if (color.empty()) return std::nullopt;
    std::string up;
    for (char c : color) up.push_back(char(std::toupper(static_cast<unsigned char>(c))));
    if (up == "I") return std::uint8_t(0x70);  // inverse
    const std::size_t slash = color.find('/');
    auto fg = parse_side(color.substr(0, slash));
    std::optional<Side> bg = Side{};
    if (slash != std::string_view::npos) bg = parse_side(color.substr(slash + 1));
    if (!fg || !bg) return std::nullopt;
    int f = fg->index + (fg->plus && fg->index < 8 ? 8 : 0);
    int b = bg->index + ((bg->plus || bg->star || fg->star) && bg->index < 8 ? 8 : 0);
    return std::uint8_t((b << 4) | f);
}

std::uint8_t color_attr(std::string_view color, std::uint8_t fallback) {
    return parse_color(color).value_or(fallback);
}

std::string color_list_item(std::string_view colors, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = colors.find(',', start);
        if (start == std::string_view::npos) return {};
        ++start;
    }
    std::size_t end = colors.find(',', start);
    return std::string(colors.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string ACHACOR(int attr) {
    auto name = [](int i) { return std::string(kNames[i & 7]) + (i >= 8 ? "+" : ""); };
    return name(attr & 15) + "/" + name((attr >> 4) & 15);
}

}  // namespace tarvo
