// What a pass over the clients of a data folder left undone, said to the operator at its
// end: the clients it did not change (and why), the records it could not complete.
#pragma once

#include <string>
#include <vector>

#include "core/operator.h"

namespace tarvo::utilities {

// A count right-aligned in `width` cells, wider (never asterisks) when it does not fit.
std::string count_text(int n, std::size_t width);

class PassReport {
public:
    // A client left as it was (once per client).
    void skipped(const std::string& cpf, const std::string& why);
    // A record the pass could not complete.
    void note(const std::string& text) { notes_.push_back(text); }

    const std::vector<std::string>& skipped_clients() const { return skipped_; }
    const std::vector<std::string>& notes() const { return notes_; }

    // One message per kind, at most kShown lines each, then how many more.
    void tell(Operator& op, const std::string& notes_title = {}) const;
    static constexpr std::size_t kShown = 12;

private:
    std::vector<std::string> skipped_;
    std::vector<std::string> notes_;
};

}  // namespace tarvo::utilities
