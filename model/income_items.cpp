// The income-item catalogue: its rows (model/income_items.def) and the lookups. A row names
// its summary field once (SUMMARY), so its name and its member cannot disagree.
#include "model/income_items.h"

#include <algorithm>
#include <cstdio>

#include "core/text.h"

namespace tarvo::model {
namespace {

using Sum = store::Imp01Record;
using S = IncomeSection;
using From = IncomeSource;

#define SUMMARY(name) .summary = #name, .value = &Sum::name
#define COMPUTED(name) .computed = #name, .computed_value = &Sum::name

constexpr const char* kDetailed = "ItemQuadroTransporteDetalhado";

const IncomeItem kItems[] = {
#include "model/income_items.def"
};

#undef SUMMARY
#undef COMPUTED

bool same_name(const char* a, std::string_view b) { return a && UPPER(a) == UPPER(b); }

}  // namespace

std::span<const IncomeItem> income_items() { return kItems; }

const IncomeItem* income_item(std::string_view summary) {
    for (const IncomeItem& i : kItems)
        if (same_name(i.summary, summary)) return &i;
    return nullptr;
}

const IncomeItem* income_item_of_field(std::string_view field) {
    for (const IncomeItem& i : kItems)
        if (same_name(i.field, field)) return &i;
    return nullptr;
}

const IncomeItem* income_item_of_detail(int kind) {
    if (kind <= 0) return nullptr;
    for (const IncomeItem& i : kItems)
        if (i.printed_detail == kind) return &i;
    return nullptr;
}

std::vector<const IncomeItem*> form_items(IncomeSection section) {
    std::vector<const IncomeItem*> out;
    for (const IncomeItem& i : kItems)
        if (i.section == section && i.line > 0 && i.screen_label) out.push_back(&i);
    std::stable_sort(out.begin(), out.end(), [](const IncomeItem* a, const IncomeItem* b) { return a->line < b->line; });
    return out;
}

std::string list_heading(const IncomeItem& item) {
    const std::string text = item.list_heading ? item.list_heading : "";
    if (item.section != IncomeSection::Exempt && item.section != IncomeSection::Exclusive) return text;
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%c%02d-", item.section == IncomeSection::Exempt ? 'I' : 'E', item.line);
    return prefix + text;
}

}  // namespace tarvo::model
