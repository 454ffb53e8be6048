// The gain form's link to the assets list.
#include "tax/gain_asset_link.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "model/declaration.h"
#include "model/list_scan.h"
#include "store/table.h"
#include "tax/gain_records.h"
#include "tax/gain_rules.h"
#include "tax/property_instalments.h"

namespace tarvo::tax {

namespace {

constexpr int kAssetsTable = 4;

// One line of the assets list, as the link reads it.
struct AssetLine {
    double line = 0;
    int item = 0;
    std::string description, street, number, complement, district, postal, city, state;
    double value_before = 0;  // at the end of the earlier year
    int reference = 0;
    Date acquired;
};

// The lines of the assets list in their order.
std::vector<AssetLine> asset_lines(Declaration& d) {
    std::vector<AssetLine> out;
    if (!d.list_open(kAssetsTable)) return out;
    store::Table& t0 = d.list(kAssetsTable);
    const model::Column line(t0, "I7_0"), item(t0, "I7_1"), text(t0, "I7_2"), before(t0, "I7_3"), reference(t0, "I7_6"),
        street(t0, "ENDEIMO"), number(t0, "NUMIMO"), complement(t0, "COMPIMO"), district(t0, "BAIRIMO"),
        postal(t0, "CEPIMO"), city(t0, "MUNICIMO"), state(t0, "UFIMO"), date(t0, "DATA_IMO");
    model::for_each_record(d, kAssetsTable, [&](store::Table& t) {
        if (t.deleted()) return;
        out.push_back({line.num(t), int(item.num(t)), text.text(t), street.text(t), number.text(t), complement.text(t),
                       district.text(t), postal.text(t), city.text(t), state.text(t), before.num(t),
                       int(reference.num(t)), date.date(t)});
    });
    std::stable_sort(out.begin(), out.end(), [](const AssetLine& a, const AssetLine& b) { return a.line < b.line; });
    return out;
}

std::string first_word(const std::string& text) {
    const std::string t = trim(text);
    return t.substr(0, t.find(' '));
}

}  // namespace

int LANCA_PARC(Declaration& d, const GainEnv& e, Gain& g, CostLots& lots, int reference) {
    const std::vector<std::uint32_t> rows = property_instalments(d, reference, false);
    if (rows.empty()) return 0;
    store::Table& t = d.list(kInstalmentsTable);
    model::ListPosition keep(t);
    g.r.PARCOMPRA = "S";
    int posted = 0;
    for (std::uint32_t recno : rows) {
        t.go_to(recno);
        CostLot lot;
        lot.r.CPF = g.r.CPF;
        lot.r.BEM_NRO = g.r.BEM_NRO;
        lot.r.VALOR_CUST = t.get("VALPARCE").number();
        lot.r.DATA_CUST = t.get("DATPARCE").date();
        t.put("PARCELAN", Value(true));
        t.commit();
        lots.push_back(std::move(lot));
        compute_gain(e, g, lots);
        ++posted;
    }
    return posted;
}

bool ACHA_BEM(Declaration& d, const GainEnv& e, Gain& g, CostLots& lots, int item) {
    if (item == 0) {
        if (e.op) e.op->message(cp("Digitando 0 o texto e o valor do custo deve ser \nigual ao declarado na relação dos bens"));
        g.r.NRO_ITEM = 0;
        return true;
    }
    const std::vector<AssetLine> lines = asset_lines(d);
    const auto found = std::find_if(lines.begin(), lines.end(), [item](const AssetLine& l) { return l.item == item; });
    if (found == lines.end()) {
        if (e.op) e.op->error(cp("Item não localizado"));
        return false;
    }
    Gain w = g;
    CostLots wl = lots;
    auto& r = w.r;
    r.NRO_ITEM = item;
    if (is_blank(r.ESPC_BEM)) {
        // The list's description, cleaned as a typed one would be (without telling it).
        GainEnv silent = e;
        silent.op = nullptr;
        r.ESPC_BEM = FILTRA_TEXTO(silent, found->description);
    }
    const int reference = found->reference;
    const bool post = !property_instalments(d, reference, false).empty() && e.op &&
                      e.op->ask_yes_no(cp("Esse imovel tem parcelas a serem lançadas!\nDeseja fazer isso agora?")) == 'S';
    // The cost: the first line from the item on with a value at the end of the earlier year,
    // before the next item.
    const AssetLine* valued = nullptr;
    for (auto it = found; it != lines.end() && !valued; ++it) {
        if (it != found && it->item > item) break;
        if (to_cents(it->value_before) > 0) valued = &*it;
    }
    if (valued && !w.in_lots()) {
        w.VALOR_CUST = w.earlier_year() && to_cents(r.PER_TRI) > 0 ? DESPREZA((1 - r.PER_TRI / 100) * r.VAL_RECOL, 14, 2)
                                                                   : valued->value_before;
    } else if (!valued && !w.in_lots() && !w.earlier_year() && e.op) {
        e.op->message(cp("ATENÇÃO! Valor de aquisição não localizado."));
    }
    if (w.kind() == GAIN_PROPERTY) {
        r.RUAIMO = first_word(found->street);
        r.ENDEIMO = found->street;
        r.NUMIMO = found->number;
        r.COMPIMO = found->complement;
        r.BAIRIMO = found->district;
        r.CEPIMO = found->postal;
        r.MUNICIMO = found->city;
        r.UFIMO = found->state;
    }
    if (!found->acquired.empty()) r.DATA_ADQ = found->acquired;
    if (wl.empty()) {
        CostLot first;
        first.r.CPF = r.CPF;
        first.r.BEM_NRO = r.BEM_NRO;
        first.r.VALOR_CUST = w.VALOR_CUST;
        first.r.DATA_CUST = r.DATA_ADQ;
        wl.push_back(std::move(first));
    }
    compute_gain(e, w, wl);
    g = std::move(w);
    lots = std::move(wl);
    // The instalments marked posted and the lots they became are stored together.
    if (post && !g.r.DATA_ADQ.empty() && LANCA_PARC(d, e, g, lots, reference) > 0) {
        store_lots(d, g, lots);
        store_gain(d, g);
    }
    return true;
}

}  // namespace tarvo::tax
