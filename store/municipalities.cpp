#include "store/municipalities.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "core/cp850.h"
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

std::vector<TableDamage> municipality_tables_damage(Access& access) {
    std::vector<TableDamage> out;
    for (int n : {64, 94}) {
        const TableDef* def = find_table(n);
        const std::string name = UPPER(def->file) + ".DBF";
        const std::string path = find_file(access.path_of(*def) + ".DBF");
        if (path.empty()) {
            out.push_back({name, cp("não existe")});
            continue;
        }
        Table t;
        if (t.open(path, OpenMode::Shared) != OpenStatus::Ok) {
            out.push_back({name, t.error()});
            continue;
        }
        std::string why;
        int count = 0;
        try {
            for (t.go_top(); !t.eof() && why.empty(); t.skip()) {
                ++count;
                const std::string code = trim(t.get("NROMUNI").text()), uf = trim(t.get("UNIFED").text());
                if (code.size() != 4 || code.find_first_not_of("0123456789") != std::string::npos)
                    why = "registro " + std::to_string(t.recno()) + cp(": código \"") + code + cp("\" inválido");
                else if (trim(t.get("NOMEMUNI").text()).empty())
                    why = "registro " + std::to_string(t.recno()) + cp(": município sem nome");
                else if (uf.size() != 2 || uf.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos)
                    why = "registro " + std::to_string(t.recno()) + ": UF \"" + uf + cp("\" inválida");
            }
        } catch (const std::exception& e) {
            why = e.what();
        }
        if (why.empty() && count == 0) why = cp("não tem nenhum município");
        if (!why.empty()) out.push_back({name, why});
    }
    return out;
}

}  // namespace tarvo::store
