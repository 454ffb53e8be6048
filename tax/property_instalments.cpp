#include "tax/property_instalments.h"

#include "core/text.h"
#include "model/declaration.h"
#include "store/table.h"
#include "model/list_scan.h"

namespace tarvo::tax {

using model::Column;
using model::for_each_record;

namespace {
constexpr int kAssetsList = 4;
}  // namespace

bool is_heir_share(const store::Table& share) {
    return share.get("NRODEPEN").number() > 0 || !is_blank(share.get("CPFHERDE").text());
}

int item_reference(Declaration& d, int item) {
    if (item == 0 || !d.list_open(kAssetsList)) return 0;
    const store::Table& t0 = d.list(kAssetsList);
    const Column line(t0, "I7_0"), number(t0, "I7_1"), reference(t0, "I7_6");
    bool found = false;
    double first_line = 0;
    int out = 0;
    for_each_record(d, kAssetsList, [&](store::Table& t) {
        if (t.deleted() || int(number.num(t)) != item) return;
        if (found && line.num(t) >= first_line) return;
        found = true;
        first_line = line.num(t);
        out = int(reference.num(t));
    });
    return out;
}

std::vector<std::uint32_t> property_instalments(Declaration& d, int reference, bool posted) {
    std::vector<std::uint32_t> out;
    if (reference == 0 || !d.list_open(kInstalmentsTable)) return out;
    const Column ref(d.list(kInstalmentsTable), "REFEREN"), mark(d.list(kInstalmentsTable), "PARCELAN");
    for_each_record(d, kInstalmentsTable, [&](store::Table& t) {
        if (!t.deleted() && int(ref.num(t)) == reference && !is_heir_share(t) && (mark.letter(t) == 'T') == posted)
            out.push_back(t.recno());
    });
    return out;
}

}  // namespace tarvo::tax
