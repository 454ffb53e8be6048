#include "core/line_fields.h"

namespace tarvo {

std::string fixed_field(std::string_view line, std::size_t first, std::size_t count) {
    std::string out(count, ' ');
    if (first == 0 || first > line.size()) return out;
    const std::string_view part = line.substr(first - 1, count);
    out.replace(0, part.size(), part);
    return out;
}

std::string_view fixed_rest(std::string_view line, std::size_t first) {
    if (first == 0 || first > line.size()) return {};
    return line.substr(first - 1);
}

std::vector<std::string_view> split_fields(std::string_view line, char separator) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = line.find(separator, at);
        if (next == std::string_view::npos) {
            out.push_back(line.substr(at));
            return out;
        }
        out.push_back(line.substr(at, next - at));
        at = next + 1;
    }
}

std::string_view field_at(const std::vector<std::string_view>& fields, std::size_t n) {
    return n >= 1 && n <= fields.size() ? fields[n - 1] : std::string_view();
}

}  // namespace tarvo
