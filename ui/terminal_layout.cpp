#include "ui/terminal_layout.h"

#include <algorithm>
#include <string_view>

#include "ui/screen.h"

namespace tarvo::terminal {

std::string small_terminal_notice(int rows, int cols, bool keys_ignored) {
    std::string text = "Terminal pequeno demais: são necessárias 80 colunas e 27 linhas (agora: " +
                       std::to_string(cols) + " colunas e " + std::to_string(rows) + " linhas).";
    if (keys_ignored) text += " As teclas são ignoradas até o terminal ser ampliado.";
    const auto width_of = [](std::string_view s) {
        return std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // Word wrap on character counts; a word longer than the width is cut.
    std::string out, line;
    std::size_t pos = 0;
    const long width = std::max(cols, 1);
    while (pos < text.size()) {
        std::size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && width_of(line) + 1 + width_of(word) > width) {
            out += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        while (width_of(line) > width) {
            // Cut at `width` characters.
            std::size_t cut = 0;
            for (long n = 0; n < width; ++n) {
                ++cut;
                while (cut < line.size() && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) ++cut;
            }
            out += line.substr(0, cut) + "\n";
            line.erase(0, cut);
        }
    }
    out += line;
    return out;
}

Origin screen_origin(int rows, int cols) {
    return {std::max(0, (rows - (Screen::kRows + 2)) / 2), std::max(0, (cols - Screen::kCols) / 2)};
}

std::optional<InputEvent> event_for_program(const InputEvent& event, int rows, int cols) {
    if (event.kind == InputEvent::Kind::Resize) return event;
    if (rows < Screen::kRows + 2 || cols < Screen::kCols) return std::nullopt;
    if (event.kind != InputEvent::Kind::Mouse) return event;
    const Origin o = screen_origin(rows, cols);
    InputEvent placed = event;
    placed.row -= o.row;
    placed.col -= o.col;
    if (placed.row < 0 || placed.row >= Screen::kRows + 2 || placed.col < 0 || placed.col >= Screen::kCols)
        return std::nullopt;
    return placed;
}

}  // namespace tarvo::terminal
