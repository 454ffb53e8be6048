#include "tax/asset_rules.h"

#include <algorithm>
#include <vector>

#include "core/text.h"
#include "core/ids.h"
#include "model/declaration.h"
#include "store/access.h"
#include "store/table.h"
#include "model/list_scan.h"
#include "store/open_table.h"

namespace tarvo::tax {
namespace {

bool filled(const AssetField& get, std::string_view field) {
    const Value v = get(field);
    if (v.is_number()) return v.number() != 0;
    if (v.is_date()) return !v.date().empty();
    return !is_blank(v.text());
}

// The numbers typed in a CPF or CNPJ: an unpunctuated or partly typed one counts as empty.
bool document_filled(const AssetField& get) { return TIRA_PONTO(get("CPF_CNPJ").text()) != " "; }

constexpr int kHeirCode = 100;

}  // namespace

bool asset_kind(store::Access& access, int code, AssetKind& kind) {
    if (code <= 0) return false;
    store::OpenTable codes(access, 46);
    if (!codes) return false;
    store::Table& t = *codes.get();
    model::ListPosition keep(t);
    for (t.go_top(); !t.eof(); t.skip())
        if (int(t.get("CODBEM").number()) == code) {
            const int k = int(t.get("TIPO").number());
            kind = k >= 0 && k <= 7 ? AssetKind(k) : AssetKind::Plain;
            // The property codes are properties whatever the table says of them.
            if (is_property_code(code)) kind = AssetKind::Property;
            return true;
        }
    return false;
}

bool property_address_complete(const AssetField& get) {
    for (const char* f : {"ENDEIMO", "NUMIMO", "BAIRIMO", "MUNICIMO", "AREAIMO", "UNIDADE"})
        if (!filled(get, f)) return false;
    return true;
}

std::string property_mark(const AssetField& get, int code, bool abroad) {
    if (!property_address_complete(get)) return "P";
    std::vector<const char*> more;
    if (abroad) more = {"LIVRORG", "DATA_IMO"};
    else if (code == 17) more = {};
    else if (code == 14) more = {"REG_NIRF", "DATA_IMO"};
    else if (code == 16) more = {"DATA_IMO"};
    else more = {"REG_IPTU", "DATA_IMO"};
    for (const char* f : more)
        if (!filled(get, f)) return "P";
    return "S";
}

std::string details_mark(AssetKind kind, const AssetField& get, bool abroad) {
    switch (kind) {
        case AssetKind::Plain: return "S";
        case AssetKind::Property: return "P";  // judged by property_mark with its code
        case AssetKind::Vehicle: return filled(get, abroad ? "REG_AVI" : "RENAVAM") ? "S" : "N";
        case AssetKind::Aircraft: return filled(get, "REG_AVI") ? "S" : "N";
        case AssetKind::Boat: return filled(get, "REG_BAR") ? "S" : "N";
        case AssetKind::Deposit: {
            bool all = filled(get, "AGENCBAN") && filled(get, "CONTABAN") && filled(get, "DVBAN");
            if (!abroad) all = all && filled(get, "NROBANCO") && document_filled(get);
            return all ? "S" : "P";
        }
        case AssetKind::Fund:
        case AssetKind::Credit: return abroad || document_filled(get) ? "S" : "N";
    }
    return "N";
}

std::string stored_account(std::string_view typed) {
    const std::string digits = trim(typed);
    if (digits.size() >= 13) return digits.substr(digits.size() - 13);
    return std::string(13 - digits.size(), ' ') + digits;
}

void number_assets(Declaration& d) {
    if (!d.list_open(4)) return;
    store::Table& t = d.list(4);
    model::ListPosition keep(t);
    const model::Column seq(t, "I7_6");
    int highest = 0;
    std::vector<std::uint32_t> missing;
    for (t.go_top(); !t.eof(); t.skip()) {
        const int n = int(seq.num(t));
        highest = std::max(highest, n);
        if (n == 0) missing.push_back(t.recno());
    }
    for (std::uint32_t r : missing) {
        t.go_to(r);
        if (!d.access.REC_LOCK(t)) continue;
        t.put("I7_6", Value(double(++highest)));
        t.unlock();
    }
}

bool add_institution(store::Access& access, const std::string& document, const std::string& name) {
    const std::string number = trim(document), who = trim(name);
    if (TIRA_PONTO(number) == " " || who.empty()) return false;
    store::OpenTable open(access, 77);
    store::Table* t = open.get();
    if (!t) return false;
    model::ListPosition keep(*t);
    for (t->go_top(); !t->eof(); t->skip())
        if (TIRA_PONTO(t->get("CNPJ").text()) == TIRA_PONTO(number)) return false;
    if (!access.ADD_REC(*t)) return false;
    t->put("NOME", Value(who.substr(0, 30)));
    t->put("CNPJ", Value(number.substr(0, 18)));
    t->unlock();
    return true;
}

void sort_instalments(Declaration& d, int reference) {
    if (!d.list_open(20)) return;
    store::Table& t = d.list(20);
    model::ListPosition keep(t);
    struct Row {
        std::uint32_t recno;
        Date date;
        std::string image;
    };
    std::vector<Row> rows;
    for (t.go_top(); !t.eof(); t.skip())
        if (int(t.get("REFEREN").number()) == reference && !is_heir_share(t))
            rows.push_back({t.recno(), t.get("DATPARCE").date(), std::string(t.record_image())});
    std::vector<Row> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) {
        if (a.date.empty() != b.date.empty()) return b.date.empty();
        return a.date < b.date;
    });
    bool moved = false;
    for (std::size_t i = 0; i < rows.size(); ++i) moved = moved || sorted[i].recno != rows[i].recno;
    // All the rows under one lock, or none moved.
    if (!moved || !d.access.FIL_LOCK(t)) return;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (sorted[i].recno == rows[i].recno) continue;
        t.go_to(rows[i].recno);
        t.put_record_image(sorted[i].image);
    }
    t.unlock();
}

int seed_heir_shares(Declaration& d, int reference, const store::Table& asset) {
    if (!d.list_open(3) || !d.list_open(20)) return 0;
    struct Heir {
        std::string name, document;
        int number = 0;
        double percent = 0;
    };
    std::vector<Heir> heirs;
    model::for_each_record(d, 3, [&](store::Table& t) {
        if (int(t.get("CODIDEPEN").number()) != kHeirCode) return;
        Heir h{trim(t.get("NOMEDEPEN").text()), trim(t.get("CPFHERDE").text()), int(t.get("NRODEPEN").number()),
               t.get("PERCENT").number()};
        if (h.number == 0) h.number = int(heirs.size()) + 1;  // the place in the heirs' list
        heirs.push_back(h);
    });
    if (heirs.empty()) return 0;
    store::Table& shares = d.list(20);
    model::ListPosition keep(shares);
    // The heirs that already have a row for this asset, by their CPF or CNPJ.
    std::vector<std::pair<std::uint32_t, std::string>> rows;
    for (shares.go_top(); !shares.eof(); shares.skip())
        if (int(shares.get("REFEREN").number()) == reference && is_heir_share(shares))
            rows.push_back({shares.recno(), TIRA_PONTO(shares.get("CPFHERDE").text())});
    const Date date = model::flag(d.sum.DecJudi) == 'N' ? d.sum.DataLavra : d.sum.DataParti;
    const auto refresh = [&](const Heir& h) {
        shares.put("NOMEDEPEN", Value(h.name));
        shares.put("NRODEPEN", Value(double(h.number)));
        shares.put("CPFHERDE", Value(h.document));
        shares.put("VALORBEM", asset.get("I7_4"));
        shares.put("DESCRBEM", asset.get("I7_2"));
        shares.put("CODIGBEM", asset.get("I7_5"));
        shares.put("I7_7", asset.get("I7_7"));
        shares.put("I7_8", asset.get("I7_8"));
    };
    for (const Heir& h : heirs) {
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const auto& r) { return r.second == TIRA_PONTO(h.document); });
        if (row != rows.end()) {
            shares.go_to(row->first);
            if (!d.access.REC_LOCK(shares)) continue;
            refresh(h);
            shares.unlock();
            continue;
        }
        if (!d.access.ADD_REC(shares)) continue;
        shares.put("CPF", Value(d.CPF()));
        shares.put("REFEREN", Value(double(reference)));
        shares.put("PERCENT", Value(h.percent));
        for (const char* f : {"ENDEIMO", "NUMIMO", "COMPIMO", "BAIRIMO", "CEPIMO", "MUNICIMO", "UFIMO", "CODMIMO",
                              "MATRICU", "LIVRORG", "CARTORIO", "AREAIMO", "UNIDADE", "REGISTRO", "CPF_CNPJ",
                              "RENAVAM", "REG_NIRF", "REG_IPTU", "REG_AVI", "REG_BAR", "NROBANCO"})
            shares.put(f, asset.get(f));
        shares.put("DATA_IMO", Value(date));
        refresh(h);
        shares.unlock();
    }
    return int(heirs.size());
}

}  // namespace tarvo::tax
