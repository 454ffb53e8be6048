#include "store/municipalities.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "core/text.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"

namespace tarvo::store {
namespace {

std::string key_of(std::string_view name, std::string_view uf) {
    return trim(UPPER(std::string(name))) + "|" + trim(UPPER(std::string(uf)));
}

struct Cached {
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    std::map<std::string, std::string> codes;
};
std::mutex guard;
std::map<std::string, Cached> cache;  // by table file

// The codes of one municipality table by key_of(name, state), read again when its file
// changed. Called under `guard`.
const std::map<std::string, std::string>& codes_of(Access& access, int number) {
    static const std::map<std::string, std::string> none;
    const TableDef* def = find_table(number);
    const std::string path = def ? find_file(access.path_of(*def) + ".DBF") : std::string();
    if (path.empty()) return none;
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(path, ec);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return none;
    Cached& c = cache[path];
    if (c.stamp == stamp && c.size == size && !c.codes.empty()) return c.codes;
    Table t;
    if (t.open(path, OpenMode::Shared) != OpenStatus::Ok) return none;
    c.codes.clear();
    for (t.go_top(); !t.eof(); t.skip())
        c.codes.emplace(key_of(t.get("NOMEMUNI").text(), t.get("UNIFED").text()), trim(t.get("NROMUNI").text()));
    c.stamp = stamp;
    c.size = size;
    return c.codes;
}

}  // namespace

std::string municipality_code(Access& access, std::string_view name, std::string_view uf) {
    const std::string key = key_of(name, uf);
    std::lock_guard<std::mutex> lock(guard);
    for (int n : {64, 94}) {
        const auto& codes = codes_of(access, n);
        if (auto it = codes.find(key); it != codes.end()) return it->second;
    }
    return {};
}

}  // namespace tarvo::store
