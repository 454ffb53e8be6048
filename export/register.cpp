#include "export/register.h"

#include "declarations/data_tables.h"
#include "export/run.h"

namespace tarvo::exporter {

bool update_client_register(Declaration& d, const std::function<void(store::Table&)>& change) {
    store::Access& access = d.access;
    const store::WorkArea area{9, store::Role::Table};
    const bool was_open = access.is_open(area);
    if (!was_open) {
        int tries = 0;
        const auto wait = [&tries] {
            clock().sleep(std::chrono::seconds(1));
            return ++tries < 5;
        };
        if (declarations::open_data_table(access, 9, false, wait) != declarations::OpenResult::Opened) return false;
    }
    store::Table& t = access.area(9);
    const std::size_t order = t.order();
    const std::uint32_t recno = t.recno();
    const bool at_end = t.eof();
    t.set_order(1);
    bool done = false;
    if (t.seek(Value(declarations::stored_cpf(d.reg.CPF))) && access.REC_LOCK(t, 5)) {
        change(t);
        t.unlock();
        done = true;
    }
    if (was_open) {
        t.set_order(order);
        if (at_end || recno == 0) t.go_to(t.record_count() + 1);
        else t.go_to(recno);
    } else {
        access.close(9);
    }
    return done;
}

bool update_client_register(ExportRun& r, const std::function<void(store::Table&)>& change) {
    return update_client_register(r.d, change);
}

}  // namespace tarvo::exporter
