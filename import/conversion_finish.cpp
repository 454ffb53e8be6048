#include "import/conversion_finish.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "import/previous_year.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "store/table.h"
#include "tax/asset_rules.h"

namespace tarvo::import {
namespace {

constexpr int kBanks = 55;
constexpr int kAircraft = 22;

int code_of(const Row& r, const char* field) { return int(std::lround(r.get(field).number())); }

// The name of the bank of that CNPJ (punctuated) or, failing it, of that number; "" when none.
std::string bank_name(store::Table& banks, const std::string& cnpj, const std::string& number) {
    if (!cnpj.empty()) {
        banks.set_order(3);  // CNPJBAN
        if (banks.seek(Value(cnpj)) && trim(banks.get("CNPJBAN").text()) == cnpj) return trim(banks.get("NOMEBAN").text());
    }
    if (!number.empty()) {
        banks.set_order(1);  // NUMBAN
        if (banks.seek(Value(number)) && trim(banks.get("NUMBAN").text()) == number) return trim(banks.get("NOMEBAN").text());
    }
    return {};
}

// Whether the register of `access`'s data folder holds `cpf` (a folder without a register
// does not).
bool registered_in(store::Access& access, const std::string& cpf) {
    if (store::find_file(access.path_of(*store::find_table(9)) + ".DBF").empty()) return false;
    if (!access.ABERTURA(9) || !access.is_open(store::WorkArea{9, store::Role::Table})) return false;
    store::Table& t = access.area(9);
    t.set_order(1);  // CPF
    const bool found = t.seek(Value(cpf)) && trim(t.get("CPF").text()) == cpf;
    access.close(9);
    return found;
}

}  // namespace

store::Access& client_folder(ImportEnv& env, const std::string& cpf, store::Access& other) {
    if (registered_in(env.access, cpf)) return env.access;
    for (const std::string& folder : env.other_folders) {
        if (folder_path(folder) == folder_path(env.access.settings.data_folder)) continue;
        other.close_all();
        other.settings = env.access.settings;
        other.settings.data_folder = folder_path(folder);
        if (registered_in(other, cpf)) return other;
    }
    other.close_all();
    return env.access;
}

void check_dependant_ages(Operator& op, std::vector<Row>& people, std::vector<Row>& payments) {
    std::vector<Row> kept;
    std::vector<int> new_place{0};  // by old place (1-based): the new one, 0 when left out
    for (const Row& p : people) {
        const int code = code_of(p, "CODIDEPEN");
        if (code >= 98) {
            kept.push_back(p);
            continue;
        }
        const Value born = p.get("DATADEPEN");
        const int now = int(new_place.size()) - int(std::count(new_place.begin(), new_place.end(), 0)) + 1;
        if (VE_IDADE(op, code, born.is_date() ? born.date() : Date(), p.text("NOMEDEPEN"))) {
            kept.push_back(p);
            new_place.push_back(now);
        } else {
            new_place.push_back(0);
        }
    }
    people = std::move(kept);
    // The payments for a dependant left out go with it; the others follow their dependant.
    std::vector<Row> paid;
    Faults ignored;
    for (Row& pay : payments) {
        const int place = code_of(pay, "I6_6");
        if (place >= 1 && place < int(new_place.size())) {
            if (new_place[std::size_t(place)] == 0) continue;
            pay.put("I6_6", Value(double(new_place[std::size_t(place)])), ignored, 0);
        }
        paid.push_back(std::move(pay));
    }
    payments = std::move(paid);
}

double estimate_living_costs(store::Access& access, const std::vector<Row>& assets, const std::string& cpf,
                             std::vector<Row>& expenses) {
    return AJUS_DESP(assets, expense_texts(access), cpf, expenses);
}

void finish_assets(store::Access& access, std::vector<Row>& assets) {
    // The bank table, opened at the first asset that names its institution.
    int banks = -1;  // -1 not tried, 0 missing, 1 open
    const auto banks_open = [&] {
        if (banks < 0)
            banks = !store::find_file(access.path_of(*store::find_table(kBanks)) + ".DBF").empty() && access.ABERTURA(kBanks) &&
                    access.is_open(store::WorkArea{kBanks, store::Role::Table});
        return banks == 1;
    };
    Faults ignored;
    for (Row& a : assets) {
        const int code = code_of(a, "I7_5");
        const std::string country = a.text("I7_8");
        if (!country.empty() && country != "105" && a.text("I7_7") != "S") a.put("I7_7", Value(std::string("S")), ignored, 0);
        tax::AssetKind kind = tax::AssetKind::Plain;
        if (code != 0 && !tax::asset_kind(access, code, kind)) kind = tax::AssetKind::Plain;
        // The field holds a vehicle's or an aircraft's registration otherwise.
        const bool registration = kind == tax::AssetKind::Vehicle || kind == tax::AssetKind::Aircraft || code == kAircraft;
        const std::string cnpj = a.text("CPF_CNPJ"), number = a.text("NROBANCO");
        if (!registration && !cnpj.empty() && banks_open()) {
            const std::string name = bank_name(access.area(kBanks), cnpj, number);
            if (!name.empty()) a.put("REG_AVI", Value(name), ignored, 0);
        }
        if (code == 0) continue;  // a continuation of the asset before
        const bool abroad = a.text("I7_7") == "S";
        const tax::AssetField get = [&a](std::string_view field) { return a.get(field); };
        const std::string mark = tax::is_property_code(code) ? tax::property_mark(get, code, abroad) : tax::details_mark(kind, get, abroad);
        a.put("JA_FEZ", Value(mark), ignored, 0);
    }
    if (banks == 1) access.close(kBanks);
}

}  // namespace tarvo::import
