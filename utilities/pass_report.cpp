#include "utilities/pass_report.h"

#include <algorithm>

#include "core/cp850.h"

namespace tarvo::utilities {
namespace {

std::string listed(const std::string& title, const std::vector<std::string>& lines) {
    std::string text = title;
    for (std::size_t i = 0; i < lines.size() && i < PassReport::kShown; ++i) text += "\n" + lines[i];
    if (lines.size() > PassReport::kShown) text += "\n" + cp("e mais ") + std::to_string(lines.size() - PassReport::kShown);
    return text;
}

}  // namespace

std::string count_text(int n, std::size_t width) {
    const std::string digits = std::to_string(n);
    return digits.size() >= width ? digits : std::string(width - digits.size(), ' ') + digits;
}

void PassReport::skipped(const std::string& cpf, const std::string& why) {
    const std::string line = "CPF " + cpf + ": " + why;
    if (std::find(skipped_.begin(), skipped_.end(), line) == skipped_.end()) skipped_.push_back(line);
}

void PassReport::tell(Operator& op, const std::string& notes_title) const {
    if (!notes_.empty()) op.message(listed(notes_title, notes_));
    if (!skipped_.empty()) op.message(listed(cp("Declarações não alteradas:"), skipped_));
}

}  // namespace tarvo::utilities
