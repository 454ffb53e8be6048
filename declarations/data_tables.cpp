#include "declarations/data_tables.h"

#include <chrono>
#include <map>

#include "core/clock.h"
#include "core/text.h"
#include "store/error.h"
#include "store/file.h"

namespace tarvo::declarations {
namespace {
using namespace std::chrono_literals;
}

const store::DbfLayout& catalogue_layout(int number) {
    static std::map<int, store::DbfLayout> layouts;
    auto it = layouts.find(number);
    if (it == layouts.end()) {
        const store::TableDef* def = store::find_table(number);
        if (!def) throw store::StoreError("no table " + std::to_string(number));
        it = layouts.emplace(number, store::DbfLayout(def->fields, true)).first;
    }
    return it->second;
}

std::string stored_cpf(const std::string& cpf) {
    std::string s = cpf.substr(0, 11);
    s.resize(11, ' ');
    return s;
}

std::function<bool()> wait_on_status_line(Operator& op, const std::string& text) {
    return [&op, text, shown = false]() mutable {
        if (!shown) op.status(text);
        shown = true;
        if (op.escape_pressed()) return false;
        clock().sleep(200ms);
        return true;
    };
}

OpenResult open_data_table(store::Access& access, int number, bool exclusive,
                           const std::function<bool()>& keep_waiting) {
    const store::TableDef* def = store::find_table(number);
    if (!def || !def->per_declaration()) throw store::StoreError("table " + std::to_string(number) + " is not a declaration table");
    const std::string path = access.path_of(*def, store::Role::Table);
    const std::vector<store::IndexFile> index_list = access.indexes_of(*def, store::Role::Table, path);
    store::Table& t = access.area(number);
    const store::OpenMode mode = exclusive ? store::OpenMode::Exclusive : store::OpenMode::Shared;
    // Already open in this mode with its indexes (the register while the client list is
    // shown): as it is.
    const bool same_file = (t.is_open() || t.suspended()) && UPPER(t.path()) == UPPER(store::Table::table_path(path));
    if (same_file && t.is_open() && t.exclusive() == exclusive && t.index_count() == index_list.size() &&
        !index_list.empty()) {
        t.set_order(1);
        return OpenResult::Opened;
    }
    // Open in the other mode in a batch: set aside and taken up again in this one.
    if (same_file && t.is_open() && access.settings.batch) t.suspend();
    if (!same_file || !t.suspended()) t.close();
    // A table to create, or indexes to build: the one opening routine does it.
    auto through_abrearq = [&] {
        t.close();
        return access.ABREARQ(store::WorkArea{number, store::Role::Table}, exclusive, path, index_list) ? OpenResult::Opened
                                                                                                 : OpenResult::Failed;
    };
    // Set aside by the client before (a batch): taken up again without opening its files.
    const std::string file = t.suspended() ? t.path() : store::find_file(store::Table::table_path(path));
    if (file.empty()) return through_abrearq();
    bool waited = false;
    bool repair_offered = false;
    for (;;) {
        const store::OpenStatus s = t.suspended() ? t.resume(mode) : t.open(file, mode);
        if (s == store::OpenStatus::Ok) break;
        if (s == store::OpenStatus::Missing) return through_abrearq();
        if (s == store::OpenStatus::Damaged) {
            // Nothing is read from it or written to it unless it is repaired.
            if (repair_offered || !access.offer_repair(file, t.damage())) return OpenResult::Failed;
            repair_offered = true;
            continue;
        }
        if (s == store::OpenStatus::Failed) {
            access.op().error(UPPER(store::name_of(file)) + ": " + t.error());
            return OpenResult::Failed;
        }
        waited = true;
        if (!keep_waiting()) {
            access.op().status("");
            return OpenResult::GaveUp;
        }
    }
    if (waited) access.op().status("");
    if (t.index_count() != index_list.size()) {
        t.detach_indexes();
        for (const store::IndexFile& ix : index_list) {
            const std::string cdx = store::find_file(store::with_default_extension(ix.file, ".CDX"));
            if (cdx.empty() || t.attach_index(cdx, ix.key) != store::IndexStatus::Ok) return through_abrearq();
        }
    }
    if (!index_list.empty()) t.set_order(1);
    return OpenResult::Opened;
}

std::vector<std::uint32_t> client_records(store::Table& t, const std::string& cpf, std::vector<std::string>* images) {
    std::vector<std::uint32_t> recnos;
    const int field = t.field_index("CPF");
    if (field < 0 || t.index_count() == 0 || UPPER(t.index_key(1).text()).rfind("CPF", 0) != 0)
        throw store::StoreError("table " + t.alias() + " has no index that starts with the CPF");
    t.set_order(1);
    const std::string key = stored_cpf(cpf);
    // An index rebuilt in the middle (a key changed without it): once more from the seek.
    for (int attempt = 0;; ++attempt) {
        recnos.clear();
        if (images) images->clear();
        try {
            if (!t.seek(Value(key))) return recnos;
            for (; !t.eof(); t.skip()) {
                if (t.raw(std::size_t(field)) != key) break;
                recnos.push_back(t.recno());
                if (images) images->emplace_back(t.record_image());
            }
            return recnos;
        } catch (const store::IndexRebuilt&) {
            if (attempt > 0) throw;
        }
    }
}

}  // namespace tarvo::declarations
