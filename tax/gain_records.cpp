#include "tax/gain_records.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "model/declaration.h"
#include "store/record_io.h"
#include "tax/gain_receipts.h"
#include "tax/gain_rules.h"
#include "tax/gain_totals.h"
#include "model/list_scan.h"
#include "tax/property_instalments.h"

namespace tarvo::tax {

using model::flag;
using model::Column;
using model::ListPosition;
using model::for_each_record;
namespace {

constexpr int kGainsTable = 7;
constexpr int kLotsTable = 8;

// The estate partition date of a final estate declaration.
Date estate_date(const Declaration& d) {
    const auto& s = d.sum;
    if (flag(s.Indsobre) == 'S' && flag(s.IndSfim) == 'S') return flag(s.DecJudi2) == 'S' ? s.Datadecis2 : s.DataLavra2;
    return flag(s.DecJudi) == 'S' ? s.Datadecis : s.DataLavra;
}

// Properties in the assets list: codes 1 to 19 with a value at both year ends.
int properties_listed(Declaration& d) {
    if (!d.list_open(4)) return 0;
    store::Table& t = d.list(4);
    // Real property by its asset code (not by its item number).
    const Column code(t, "I7_5"), before(t, "I7_3"), now(t, "I7_4");
    int count = 0;
    for_each_record(d, 4, [&](store::Table& r) {
        const int c = int(code.num(r));
        if (c >= 1 && c <= 19 && before.num(r) > 0 && now.num(r) > 0) ++count;
    });
    return count;
}

// The gains of the declaration (variable income apart): record numbers in table order.
std::vector<std::uint32_t> gain_records(Declaration& d) {
    std::vector<std::uint32_t> out;
    if (!d.list_open(kGainsTable)) return out;
    store::Table& t = d.list(kGainsTable);
    const Column kind(t, "TIPO_BEM"), variable(t, "RVAR_NRO");
    for_each_record(d, kGainsTable, [&](store::Table& r) {
        if (int(kind.num(r)) != GAIN_VARIABLE && int(variable.num(r)) == 0) out.push_back(r.recno());
    });
    return out;
}

// Record numbers of the cost lots of gain `number`.
std::vector<std::uint32_t> lot_records(Declaration& d, int number) {
    std::vector<std::uint32_t> out;
    if (!d.list_open(kLotsTable)) return out;
    store::Table& t = d.list(kLotsTable);
    const Column gain(t, "BEM_NRO"), variable(t, "RVAR_NRO");
    for_each_record(d, kLotsTable, [&](store::Table& r) {
        if (int(gain.num(r)) == number && int(variable.num(r)) == 0) out.push_back(r.recno());
    });
    return out;
}

// An instalment as a cost lot holds it: the same value and date.
struct InstalmentRow {
    std::uint32_t recno = 0;
    long long cents = 0;
    Date date;
};

// The property instalments that the cost lots `released` of a gain of item `item` held, given
// back as not posted once that gain and its lots are gone, so that the property's next gain is
// offered them again. Only posted instalments of the item's property that one of those lots
// holds are released, and none that a gain remaining on the same item holds as well. The
// number released.
int release_instalments(Declaration& d, int item, const CostLots& released) {
    const int reference = item_reference(d, item);
    const std::vector<std::uint32_t> posted = property_instalments(d, reference, true);
    if (posted.empty() || released.empty()) return 0;
    store::Table& t = d.list(kInstalmentsTable);
    ListPosition keep(t);
    std::vector<InstalmentRow> rows;
    for (std::uint32_t recno : posted) {
        t.go_to(recno);
        rows.push_back({recno, to_cents(t.get("VALPARCE").number()), t.get("DATPARCE").date()});
    }
    // Each lot holds at most one instalment; the rows matched leave `rows`.
    const auto take = [&rows](const CostLot& lot) {
        const auto held = std::find_if(rows.begin(), rows.end(), [&lot](const InstalmentRow& row) {
            return row.cents == to_cents(lot.r.VALOR_CUST) && row.date == lot.r.DATA_CUST;
        });
        std::optional<InstalmentRow> out;
        if (held != rows.end()) {
            out = *held;
            rows.erase(held);
        }
        return out;
    };
    for (std::uint32_t gain : gain_records(d)) {
        store::Table& g = d.list(kGainsTable);
        ListPosition at(g);
        g.go_to(gain);
        if (g.deleted() || int(g.get("NRO_ITEM").number()) != item) continue;
        for (const CostLot& lot : load_lots(d, int(g.get("BEM_NRO").number()))) take(lot);
    }
    int count = 0;
    for (const CostLot& lot : released) {
        const std::optional<InstalmentRow> row = take(lot);
        if (!row) continue;
        t.go_to(row->recno);
        t.put("PARCELAN", Value(false));
        t.commit();
        ++count;
    }
    return count;
}

// The gain of record `recno` (number `number`) and its cost lots deleted, the instalments
// posted to it released.
void delete_gain_record(Declaration& d, std::uint32_t recno, int number) {
    int item = 0;
    {
        store::Table& t = d.list(kGainsTable);
        ListPosition keep(t);
        t.go_to(recno);
        if (!t.eof() && !t.deleted()) item = int(t.get("NRO_ITEM").number());
    }
    const CostLots released = item != 0 ? load_lots(d, number) : CostLots{};
    for (std::uint32_t lot : lot_records(d, number)) {
        store::Table& l = d.list(kLotsTable);
        ListPosition keep(l);
        l.go_to(lot);
        l.delete_record();
        l.commit();
    }
    store::Table& t = d.list(kGainsTable);
    ListPosition keep(t);
    t.go_to(recno);
    if (!t.eof() && !t.deleted()) {
        t.delete_record();
        t.commit();
    }
    release_instalments(d, item, released);
}

}  // namespace

GainEnv gain_env(Declaration& d, bool silent) {
    GainEnv e;
    e.resident_abroad = flag(d.reg.EXTERIOR) == 'S';
    e.final_estate = flag(d.sum.DecFinal) == 'S';
    e.declarant = trim(d.reg.CPF);
    e.declarant_name = trim(d.reg.NOMECONTR);
    e.ULTRESI = d.reg.ULTRESI;
    e.ULTIMOV = d.reg.ULTIMOV;
    e.op = silent ? nullptr : &d.access.op();
    return e;
}

int next_gain_number(Declaration& d) {
    std::vector<int> numbers;
    if (d.list_open(kGainsTable)) {
        const Column number(d.list(kGainsTable), "BEM_NRO");
        for_each_record(d, kGainsTable, [&](store::Table& r) {
            const int n = int(number.num(r));
            if (n != 0) numbers.push_back(n);
        });
    }
    std::sort(numbers.begin(), numbers.end());
    int next = 1;
    for (int n : numbers)
        if (n == next) ++next;
    return next;
}

std::uint32_t new_gain(Declaration& d, int kind, bool in_brazil, const std::string& seller) {
    const int number = next_gain_number(d);
    store::Table& t = d.list(kGainsTable);
    store::Imp07Record r;
    r.CPF = d.reg.CPF;
    r.BEM_NRO = number;
    r.TIPO_BEM = kind;
    if (kind == GAIN_MOVABLE) r.BEMBRASIL = in_brazil ? "S" : "N";
    r.CPFALIEN = seller;
    if (kind == GAIN_HOLDING || kind == GAIN_CURRENCY) r.PARCOMPRA = "S";
    if (!t.append_blank()) return 0;
    store::write_record(t, r);
    t.commit();
    return t.recno();
}

CostLots load_lots(Declaration& d, int number) {
    CostLots lots;
    for (std::uint32_t recno : lot_records(d, number)) {
        store::Table& t = d.list(kLotsTable);
        ListPosition keep(t);
        t.go_to(recno);
        CostLot lot;
        lot.recno = recno;
        store::read_record(t, lot.r);
        lots.push_back(std::move(lot));
    }
    return lots;
}

bool open_gain(Declaration& d, std::uint32_t recno, Gain& g, CostLots& lots) {
    if (!d.list_open(kGainsTable) || recno == 0) return false;
    {
        store::Table& t = d.list(kGainsTable);
        ListPosition keep(t);
        t.go_to(recno);
        if (t.eof() || t.deleted()) return false;
        g = Gain{};
        g.recno = recno;
        store::read_record(t, g.r);
    }
    auto& r = g.r;
    if (int(r.COD_OPER) == 0) r.COD_OPER = 1;
    if (flag(r.MAISDE1) == ' ') r.MAISDE1 = "N";
    if (int(r.TIPO_BEM) == 0) r.TIPO_BEM = GAIN_PROPERTY;
    const GainEnv e = gain_env(d, true);
    g.DATA_ESPO = e.final_estate ? estate_date(d) : Date();
    r.CAUSA = e.final_estate ? "S" : "N";
    if (g.kind() == GAIN_PROPERTY) {
        g.IMOVEIS = properties_listed(d);
        if (flag(r.UNIC_IMOV) == ' ' && g.IMOVEIS > 1) {
            r.USU_440 = "S";
            r.UNIC_IMOV = "N";
        }
    }
    lots = load_lots(d, int(r.BEM_NRO));
    if (!lots.empty()) g.VALOR_CUST = lots.front().r.VALOR_CUST;
    compute_gain(e, g, lots);
    return true;
}

void store_lots(Declaration& d, const Gain& g, CostLots& lots) {
    if (!d.list_open(kLotsTable)) return;
    const int number = int(g.r.BEM_NRO);
    std::set<std::uint32_t> kept;
    for (const CostLot& lot : lots)
        if (lot.recno != 0) kept.insert(lot.recno);
    for (std::uint32_t recno : lot_records(d, number)) {
        if (kept.count(recno)) continue;
        store::Table& t = d.list(kLotsTable);
        ListPosition keep(t);
        t.go_to(recno);
        t.delete_record();
        t.commit();
    }
    store::Table& t = d.list(kLotsTable);
    ListPosition keep(t);
    for (CostLot& lot : lots) {
        lot.r.CPF = g.r.CPF;
        lot.r.BEM_NRO = g.r.BEM_NRO;
        if (lot.recno != 0) {
            t.go_to(lot.recno);
            if (t.eof() || t.deleted()) lot.recno = 0;
        }
        if (lot.recno == 0) {
            if (!t.append_blank()) continue;
            lot.recno = t.recno();
        }
        store::write_record(t, lot.r);
        t.commit();
    }
}

void store_gain(Declaration& d, Gain& g) {
    store::Table& t = d.list(kGainsTable);
    ListPosition keep(t);
    if (g.recno != 0) {
        t.go_to(g.recno);
        if (t.eof() || t.deleted()) g.recno = 0;
    }
    if (g.recno == 0) {
        if (!t.append_blank()) return;
        g.recno = t.recno();
    }
    store::write_record(t, g.r);
    t.commit();
}

void complete_gain(Declaration& d, Gain& g, CostLots& lots) {
    const GainEnv e = gain_env(d, true);
    auto& r = g.r;
    if (lots.empty()) {
        CostLot first;
        first.r.VALOR_CUST = g.VALOR_CUST;
        first.r.DATA_CUST = r.DATA_ADQ;
        lots.push_back(std::move(first));
    }
    if (g.in_lots() || g.kind() == GAIN_HOLDING || g.kind() == GAIN_CURRENCY) {
        if (lots.front().r.DATA_CUST.empty()) lots.front().r.DATA_CUST = r.DATA_ADQ;
        prepare_first_lot(g, lots);
    }
    settle_flags(e, g);
    compute_gain(e, g, lots);
    if (g.earlier_year()) {
        if (to_cents(r.VAL_ANTE) != 0) CALCINVER(e, g, lots, 1, r.VAL_ANTE);
        if (to_cents(r.VAL_DIFE) != 0) CALCINVER(e, g, lots, 2, r.VAL_DIFE);
    }
    if (g.instalments()) recompute_receipts(e, g);
    else fill_cash_month(g);
    if (g.kind() == GAIN_CURRENCY) {
        const std::string currency = nature_text(g, int(r.CODNATUR));
        if (!currency.empty()) r.ESPC_BEM = substr(currency, 1, 36);
    }
    SOMADIFE(g);
    store_lots(d, g, lots);
    store_gain(d, g);
}

bool leave_gain(Declaration& d, Gain& g, CostLots& lots) {
    if (is_blank(g.r.CPFADQ) && is_blank(g.r.CPFNOME)) {
        if (d.access.op().ask_yes_no(cp("Falta o CPF adquirente! Termina esse ganho incompleto?"), 'N') != 'S')
            return false;
        if (g.recno != 0) delete_gain_record(d, g.recno, int(g.r.BEM_NRO));
        lots.clear();
        return true;
    }
    store_lots(d, g, lots);
    store_gain(d, g);
    SOMA_NTRIB(d, 1, &g);
    return true;
}

bool DEL_GP(Declaration& d, std::uint32_t recno) {
    Operator& op = d.access.op();
    store::Imp07Record r;
    bool found = false;
    if (d.list_open(kGainsTable) && recno != 0) {
        store::Table& t = d.list(kGainsTable);
        ListPosition keep(t);
        t.go_to(recno);
        found = !t.eof() && !t.deleted();
        if (found) store::read_record(t, r);
    }
    if (!found) {
        op.error(cp("Ganho de Capital não existente"));
        return false;
    }
    const int number = int(r.BEM_NRO);
    if (op.ask_yes_no("Deseja mesmo eliminar esse Ganho de Capital " + std::to_string(number) + "?", 'N') != 'S')
        return false;
    if (!r.DATA_ALI.empty()) {
        if (d.reg.ULTRESI == r.DATA_ALI) d.reg.ULTRESI = Date();
        if (d.reg.ULTIMOV == r.DATA_ALI) d.reg.ULTIMOV = Date();
    }
    delete_gain_record(d, recno, number);
    SOMA_NTRIB(d, 1);
    return true;
}

void recompute_gains(Declaration& d) {
    if (!d.list_open(kGainsTable)) return;
    for (std::uint32_t recno : gain_records(d)) {
        Gain g;
        CostLots lots;
        if (!open_gain(d, recno, g, lots)) continue;
        // A sale whose cost is in its lots but has no stored lot was never completed on its
        // form (every completed sale has one): computed again its cost would be lost, so it
        // keeps the results it has. A movable asset abroad carries its cost on the sale itself.
        const bool cost_on_the_sale = g.kind() == GAIN_MOVABLE && flag(g.r.BEMBRASIL) == 'N';
        if (!cost_on_the_sale && std::none_of(lots.begin(), lots.end(), [](const CostLot& l) { return l.recno != 0; }))
            continue;
        if (int(g.r.BEM_NRO) == 0) {
            g.r.BEM_NRO = next_gain_number(d);
            store_gain(d, g);
        }
        complete_gain(d, g, lots);
        record_relief_history(d, g);
    }
    SOMA_NTRIB(d, 0);
}

}  // namespace tarvo::tax
