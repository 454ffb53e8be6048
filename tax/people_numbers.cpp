#include "tax/people_numbers.h"

#include <algorithm>

#include "model/declaration.h"
#include "model/list_scan.h"
#include "store/table.h"

namespace tarvo::tax {

std::map<int, int> renumber_people(Declaration& d) {
    std::map<int, int> moved;
    int next = 0;
    model::for_each_record(d, 3, [&](store::Table& t) {
        const int old = int(t.get("NRODEPEN").number());
        ++next;
        if (old > 0) moved.emplace(old, next);
        if (old != next && d.access.REC_LOCK(t)) {
            t.put("NRODEPEN", Value(double(next)));
            t.unlock();
        }
    });
    return moved;
}

void follow_people(Declaration& d, int gone, const std::map<int, int>& moved) {
    if (!d.list_open(6)) return;
    model::delete_records(d, 6, model::records_where(d, 6, [gone](const store::Table& t) {
                              return gone > 0 && int(t.get("I6_6").number()) == gone;
                          }));
    model::for_each_record(d, 6, [&](store::Table& t) {
        const int person = int(t.get("I6_6").number());
        const auto it = moved.find(person);
        if (person > 0 && it != moved.end() && it->second != person && d.access.REC_LOCK(t)) {
            t.put("I6_6", Value(double(it->second)));
            t.unlock();
        }
    });
}

int next_person_number(Declaration& d, std::uint32_t added) {
    // The scan walks the table the new record is in: the record is told by its number.
    int highest = 0;
    model::for_each_record(d, 3, [&](store::Table& r) {
        if (r.recno() != added) highest = std::max(highest, int(r.get("NRODEPEN").number()));
    });
    return highest + 1;
}

}  // namespace tarvo::tax
