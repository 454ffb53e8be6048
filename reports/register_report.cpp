// Report 12: the client register of the run's folder as a summary list, a complete list (with
// address, phones and e-mail) or address labels. The clients chosen are sorted by their keys
// alone (CPF, name, status, city, postal code or fee, with the record number), and each one is
// read back and written to the print file as it comes: no page is kept in memory.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/date.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "reports/page_parts.h"
#include "reports/print_run.h"
#include "store/access.h"

namespace tarvo::reports {

using namespace detail;

const std::vector<std::string>& register_orders() {
    static const std::vector<std::string> orders = {"(1) por CPF", "(2) pelo Nome", "(3) pelo Estatus",
                                                    cp("(4) pelo Município"), "(5) pelo CEP",
                                                    "(6) pelo valor cobrado"};
    return orders;
}

const std::vector<std::string>& register_tax_filters() {
    static const std::vector<std::string> filters = {"1) Independe o imposto", cp("2) Somente c/Restituição"),
                                                     "3) Somente s/Imposto", "4) Somente c/Imposto"};
    return filters;
}

namespace {

// Plain texts of the choices for the page heading (without the number, without accents).
const char* const kOrderText[] = {"CPF", "NOME", "ESTATUS", "MUNICIPIO", "CEP", "VALOR COBRADO"};
const char* const kTaxText[] = {"INDEPENDE O IMPOSTO", "SOMENTE COM RESTITUICAO", "SOMENTE SEM IMPOSTO",
                                "SOMENTE COM IMPOSTO"};

// Columns of the lists (condensed type).
constexpr int kName = 15, kStatusCol = 56, kCity = 59, kFee = 87, kToPay = 102, kRefund = 117;

struct Chosen {
    double number = 0;
    std::string text;
    std::uint32_t recno = 0;
};

std::string postal_code(std::string_view cep) {
    const std::string d = only_digits(cep);
    return d.size() == 8 ? transform(Value(d), "@r 99999-999") : trim(cep);
}

std::string city_state(store::Table& t) {
    const std::string city = trimmed(t, "MUNICIPIO"), uf = trimmed(t, "UF");
    if (uf.empty()) return city;
    return city.empty() ? uf : city + "/" + uf;
}

std::string phone(store::Table& t, std::string_view number_field) {
    const std::string number = trimmed(t, number_field), ddd = trimmed(t, "DDDTEL");
    if (number.empty()) return {};
    return ddd.empty() ? number : "(" + ddd + ") " + number;
}

bool listed(PrintRun& r, store::Table& reg) {
    const std::string cpf = trimmed(reg, "CPF");
    if (cpf.empty()) return false;
    if (!r.only_cpfs.empty()) {
        if (std::find(r.only_cpfs.begin(), r.only_cpfs.end(), cpf) == r.only_cpfs.end()) return false;
    } else if (r.sel.QUECON == 1) {
        if (cpf != trim(r.CPF)) return false;
    } else if (r.sel.QUECON == 2 || r.sel.QUECON == 5) {
        if (trimmed(reg, "IMPRE") != "S") return false;
    }
    const int status = int(reg.get("ESTATUS").number());
    if (status < r.status_first || status > r.status_last) return false;
    const long cents = std::lround(reg.get("IMPPGRE").number() * 100);
    switch (r.listing.tax) {
        case 2: return cents < 0;
        case 3: return cents == 0;
        case 4: return cents > 0;
        default: return true;
    }
}

Chosen key_of(PrintRun& r, store::Table& reg) {
    Chosen k;
    k.recno = reg.recno();
    const std::string name = UPPER(trimmed(reg, "NOMECONTR"));
    switch (r.listing.order) {
        case 2: k.text = name; break;
        case 3: k.number = reg.get("ESTATUS").number(), k.text = name; break;
        case 4: k.text = pad_right(UPPER(trimmed(reg, "MUNICIPIO")), 30) + pad_right(trimmed(reg, "UF"), 2) + name; break;
        case 5: k.text = pad_right(only_digits(reg.get("CEP").text()), 8) + name; break;
        case 6: k.number = reg.get("VALOREC").number(), k.text = name; break;
        default: k.text = trimmed(reg, "CPF"); break;
    }
    return k;
}

class Listing {
public:
    explicit Listing(PrintRun& r) : r_(r), c_(r.page) {}

    bool labels() const { return r_.sel.QUEMOD == 1; }

    void print(store::Table& reg) {
        if (labels()) return label(reg);
        const bool complete = r_.listing.layout == 2;
        make_room(complete ? 5 : 1);
        entry_line(reg);
        if (complete) {
            std::string address = street_with_type(text(reg, "TIPOEND"), text(reg, "ENDERECO"));
            if (!trimmed(reg, "NUMERO").empty()) address += ", " + trimmed(reg, "NUMERO");
            if (!trimmed(reg, "COMPLEM").empty()) address += " " + trimmed(reg, "COMPLEM");
            if (!trimmed(reg, "BAIRRO").empty()) address += " - " + trimmed(reg, "BAIRRO");
            line(c_, kName, "Endereco: " + address);
            c_.at(kName, "CEP: " + postal_code(text(reg, "CEP")));
            c_.at(kName + 16, city_state(reg));
            c_.at(kName + 50, "Fone: " + phone(reg, "TELEFO"));
            line(c_, kName + 78, "Celular: " + phone(reg, "TELCELU"));
            c_.at(kName, "E-mail: " + trimmed(reg, "EMAIL").substr(0, 70));
            const Date born = reg.get("NASCIMENTO").date();
            line(c_, kName + 78, "Nascimento: " + (born.empty() ? std::string() : DTOC(born)));
            ++c_.QLIN;
        }
        ++count_;
        fee_ += reg.get("VALOREC").number();
        const double due = reg.get("IMPPGRE").number();
        (due > 0 ? to_pay_ : refund_) += due > 0 ? due : -due;
    }

    void finish() {
        if (labels()) {
            label_room();
            line(c_, 0, "Total de contribuintes.... " + std::to_string(count_));
            return;
        }
        make_room(2);
        line(c_, 0, c_.LIN_DIV2);
        c_.at(0, "Total de contribuintes.... " + std::to_string(count_));
        amounts(ROUND(fee_, 2), ROUND(to_pay_, 2), ROUND(refund_, 2));
        ++c_.QLIN;
    }

    int count() const { return count_; }

private:
    void amounts(double fee, double to_pay, double refund) {
        if (fee != 0) c_.at(kFee, money(fee));
        if (to_pay != 0) c_.at(kToPay, money(to_pay));
        if (refund != 0) c_.at(kRefund, money(refund));
    }

    void entry_line(store::Table& reg) {
        c_.at(0, cpf_mask(text(reg, "CPF")));
        c_.at(kName, trimmed(reg, "NOMECONTR").substr(0, 40));
        c_.at(kStatusCol, STRZERO(reg.get("ESTATUS").number(), 2));
        c_.at(kCity, city_state(reg).substr(0, 27));
        const double due = reg.get("IMPPGRE").number();
        amounts(reg.get("VALOREC").number(), due > 0 ? due : 0, due < 0 ? -due : 0);
        ++c_.QLIN;
    }

    // A new sheet with the heading when fewer than `lines` remain (and two for the total).
    void make_room(int lines) {
        if (page_ > 0 && c_.QLIN + lines + 2 <= c_.NROLINHAS) return;
        ++page_;
        c_.QLIN = 0;
        c_.at(0, c_.STRING1);
        line(c_, 0, c_.LIN_DIV2);
        c_.at(0, std::string("RELACAO DOS CONTRIBUINTES - ") + (r_.listing.layout == 2 ? "COMPLETA" : "RESUMIDA"));
        line(c_, 123, "Folha " + STRZERO(page_, 3));
        c_.at(0, std::string("Ordem: ") + kOrderText[std::clamp(r_.listing.order, 1, 6) - 1] + "   Estatus: " +
                     STRZERO(r_.status_first, 2) + " a " + STRZERO(r_.status_last, 2) +
                     "   Imposto: " + kTaxText[std::clamp(r_.listing.tax, 1, 4) - 1]);
        line(c_, 102, "Emitido em " + DTOC(c_.today) + " " + c_.now);
        line(c_, 0, "Pasta: " + r_.access.settings.data_folder);
        line(c_, 0, c_.LIN_DIV2);
        c_.at(0, "CPF");
        c_.at(kName, "NOME DO CONTRIBUINTE");
        c_.at(kStatusCol, "ST");
        c_.at(kCity, "MUNICIPIO/UF");
        c_.at(kFee, "       COBRADO");
        c_.at(kToPay, "       A PAGAR");
        line(c_, kRefund, "   A RESTITUIR");
        line(c_, 0, c_.LIN_DIV2);
    }

    // Labels of six lines, one under the other, as many as a sheet holds.
    static constexpr int kLabelLines = 6;
    void label_room() {
        if (!first_label_ && c_.QLIN + kLabelLines <= c_.NROLINHAS) return;
        first_label_ = false;
        c_.QLIN = 0;  // row 0: a new sheet unless the file is at its very start
        c_.at(0, c_.STRING0);
    }

    void label(store::Table& reg) {
        label_room();
        const int top = c_.QLIN;
        std::string street = street_with_type(text(reg, "TIPOEND"), text(reg, "ENDERECO"));
        if (!trimmed(reg, "NUMERO").empty()) street += ", " + trimmed(reg, "NUMERO");
        if (!trimmed(reg, "COMPLEM").empty()) street += " " + trimmed(reg, "COMPLEM");
        line(c_, 0, trimmed(reg, "NOMECONTR").substr(0, 45));
        line(c_, 0, street.substr(0, 45));
        line(c_, 0, trimmed(reg, "BAIRRO"));
        line(c_, 0, postal_code(text(reg, "CEP")) + "  " + city_state(reg));
        c_.QLIN = top + kLabelLines;
        ++count_;
    }

    PrintRun& r_;
    PageContext& c_;
    int page_ = 0, count_ = 0;
    bool first_label_ = true;
    double fee_ = 0, to_pay_ = 0, refund_ = 0;
};

}  // namespace

int IMPR_CAD(PrintRun& r) {
    if (!r.access.is_open({9, store::Role::Table}) && !r.access.ABERTURA(9)) return 0;
    store::Table& reg = r.access.area(9);
    if (!reg.is_open()) return 0;
    const std::size_t saved = reg.order();
    reg.set_order(1);
    std::vector<Chosen> chosen;
    for (reg.go_top(); !reg.eof(); reg.skip())
        if (listed(r, reg)) chosen.push_back(key_of(r, reg));
    std::stable_sort(chosen.begin(), chosen.end(), [](const Chosen& a, const Chosen& b) {
        return a.number != b.number ? a.number < b.number : a.text < b.text;
    });
    if (chosen.empty()) {
        reg.set_order(saved);
        r.op().message(cp("Não houve contribuinte nas condições escolhidas"));
        return 0;
    }
    Listing out(r);
    for (const Chosen& k : chosen) {
        reg.go_to(k.recno);
        out.print(reg);
        if (r.file.failed() || r.CAN_IMP) break;
    }
    out.finish();
    reg.set_order(saved);
    return out.count();
}

}  // namespace tarvo::reports
