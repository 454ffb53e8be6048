// Helpers that read the declaration's lists: a scan of a working copy
// that lifts its filter and gives back the record the caller was on, and fields read by
// index (resolved once per scan, not once per record).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numbers.h"
#include "core/text.h"
#include "model/declaration.h"
#include "store/table.h"

namespace tarvo::model {

// The first letter of a one-letter flag field, upper case; ' ' when blank.
inline char flag(std::string_view field) {
    for (char c : field)
        if (c != ' ') return static_cast<char>(upper_char(static_cast<unsigned char>(c)));
    return ' ';
}

// A field of a working copy by index (-1 when the table lacks it: reads as empty).
struct Column {
    int index = -1;
    Column() = default;
    Column(const store::Table& t, std::string_view name) : index(t.field_index(name)) {}
    double num(const store::Table& t) const { return index < 0 ? 0.0 : t.get(std::size_t(index)).number(); }
    Date date(const store::Table& t) const { return index < 0 ? Date() : t.get(std::size_t(index)).date(); }
    std::string text(const store::Table& t) const { return index < 0 ? std::string() : trim(t.get(std::size_t(index)).text()); }
    char letter(const store::Table& t) const { return index < 0 ? ' ' : flag(t.raw(std::size_t(index))); }
    // Writes only a changed value (an unchanged record is not rewritten).
    void put(store::Table& t, double value) const {
        if (index >= 0 && to_cents(t.get(std::size_t(index)).number()) != to_cents(value)) t.put(std::size_t(index), Value(value));
    }
    void put_text(store::Table& t, const std::string& value) const {
        if (index >= 0) t.put(std::size_t(index), Value(value));
    }
};

// Keeps a working copy's position, order and filter while a routine walks it in entry order;
// restores them.
class ListPosition {
public:
    explicit ListPosition(store::Table& t)
        : t_(t), filter_(t.filter()), order_(t.order()), eof_(t.eof()), recno_(t.recno()) {
        t_.set_filter(nullptr);
        t_.set_order(0);  // the lists are summed in entry order, without index reads
    }
    ~ListPosition() {
        t_.set_filter(filter_);
        t_.set_order(order_);
        if (eof_ || recno_ == 0) t_.go_to(t_.record_count() + 1);
        else t_.go_to(recno_);
    }
    ListPosition(const ListPosition&) = delete;
    ListPosition& operator=(const ListPosition&) = delete;

private:
    store::Table& t_;
    std::function<bool(const store::Table&)> filter_;
    std::size_t order_;
    bool eof_;
    std::uint32_t recno_;
};

// Calls fn(table) on every record of working copy `n` (none when the copy is not open).
template <class Fn>
void for_each_record(Declaration& d, int n, Fn&& fn) {
    if (!d.list_open(n)) return;
    store::Table& t = d.list(n);
    ListPosition keep(t);
    for (t.go_top(); !t.eof(); t.skip()) fn(t);
}

// The records of working copy `n` that `pred` picks, in record order.
template <class Pred>
std::vector<std::uint32_t> records_where(Declaration& d, int n, Pred pred) {
    std::vector<std::uint32_t> out;
    for_each_record(d, n, [&](store::Table& t) {
        if (pred(t)) out.push_back(t.recno());
    });
    return out;
}

// Deletes `records` of working copy `n`, each under its record lock (a record that cannot be
// locked stays); the copy is left on the record it was on.
inline void delete_records(Declaration& d, int n, const std::vector<std::uint32_t>& records) {
    if (records.empty() || !d.list_open(n)) return;
    store::Table& t = d.list(n);
    const std::uint32_t keep = t.eof() ? 0 : t.recno();
    for (std::uint32_t r : records) {
        t.go_to(r);
        if (d.access.REC_LOCK(t)) {
            t.delete_record();
            t.unlock();
        }
    }
    if (keep) t.go_to(keep);
}

// The totals of some numeric columns over every record of working copy `n`.
template <std::size_t N>
std::array<double, N> sum_columns(Declaration& d, int n, const std::array<const char*, N>& names) {
    std::array<double, N> totals{};
    if (!d.list_open(n)) return totals;
    std::array<Column, N> cols;
    for (std::size_t i = 0; i < N; ++i) cols[i] = Column(d.list(n), names[i]);
    for_each_record(d, n, [&](store::Table& r) {
        for (std::size_t i = 0; i < N; ++i) totals[i] += cols[i].num(r);
    });
    for (double& t : totals) t = ROUND(t, 2);
    return totals;
}

}  // namespace tarvo::model
