// The update check: one HTTP GET to the maker's page, whose reply carries the last
// twelve monthly SELIC rates and the current version.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo {

struct SelicEntry {
    std::string anomes;  // "YYYYMM"
    double rate = 0;     // percent for the month
};

struct UpdateReply {
    // The twelve SELIC entries; empty when the reply has no "SELIC" marker or any entry
    // is malformed (then nothing may be written).
    std::vector<SelicEntry> selic;
    std::string selic_problem;  // why the entries were refused, empty when accepted or absent
    bool has_version = false;
    std::string version;  // 5 characters, trimmed
    std::string date;     // "dd/mm/yy"
    std::string size;     // 7 characters, trimmed
};

// Reads the reply as the update page lays it out: after the first "SELIC", 16 characters
// on, twelve entries 12 characters apart, each a "YYYYMM" and, 7 characters after its
// start, a 4-character rate; after "TARVO" + two-digit year and one separator, the
// version, the build date and the size of the update file.
UpdateReply parse_update_reply(std::string_view reply);

struct FetchResult {
    bool ok = false;
    std::string body;   // at most 8000 bytes of the reply
    std::string error;  // what failed, for the log (the operator sees the fixed message)
};

// GET of the page at `url` (http:// or https://) with the program's User-Agent.
FetchResult fetch_update_page(const std::string& url, std::chrono::milliseconds timeout);

}  // namespace tarvo
