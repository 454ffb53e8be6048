// Page 3: assets and debts, the spouse's information, the estate's executor.
#include <algorithm>
#include <vector>

#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "core/year.h"
#include "reports/page_parts.h"

namespace tarvo::reports {

using namespace detail;

namespace {

// One asset or debt as printed: the records of a description that continues over several
// records joined, with the values of the record that carries them.
struct Item {
    std::uint32_t recno = 0;  // the first record (item number, code and details)
    std::string description;
    double values[3] = {0, 0, 0};
};

std::vector<Item> joined_items(PageContext& c, int table, const char* desc, const char* item_field,
                               std::vector<const char*> value_fields,
                               const std::function<bool(store::Table&)>& wanted) {
    struct Raw {
        std::uint32_t recno;
        int item;
        std::string desc;
        double values[3];
        bool has_values;
    };
    std::vector<Raw> raw;
    each_record(c, table, 1, [&](store::Table& t) {
        if (!wanted(t)) return;
        Raw r{t.recno(), int(number(t, item_field)), trimmed(t, desc), {0, 0, 0}, false};
        for (std::size_t i = 0; i < value_fields.size(); ++i) {
            r.values[i] = number(t, value_fields[i]);
            r.has_values = r.has_values || to_cents(r.values[i]) != 0;
        }
        raw.push_back(r);
    });
    std::vector<Item> out;
    for (std::size_t i = 0; i < raw.size();) {
        Item it;
        it.recno = raw[i].recno;
        it.description = raw[i].desc;
        if (raw[i].has_values) {
            for (int k = 0; k < 3; ++k) it.values[k] = raw[i].values[k];
            out.push_back(it);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (; j < raw.size() && (raw[j].item == 0 || raw[j].item == raw[i].item); ++j) {
            if (!raw[j].desc.empty()) it.description += (it.description.empty() ? "" : " ") + raw[j].desc;
            if (raw[j].has_values) {
                for (int k = 0; k < 3; ++k) it.values[k] = raw[j].values[k];
                ++j;
                break;
            }
        }
        out.push_back(it);
        i = j;
    }
    return out;
}

std::string asset_year(PageContext& c, int column) {
    const auto& s = c.d->sum;
    if (trim(s.DecFinal) == "S") return column == 1 ? " Data Partilha" : " Val. Transf. ";
    if (column == 1) return std::string(" 31/12/20") + year::CANOANTES;
    if (trim(s.DecSaida) == "S") return " Dt.Nao Resid.";
    return std::string(" 31/12/20") + year::CANOANTER;
}

std::string debt_year(PageContext& c, int column) {
    if (column == 1) return std::string("31/12/20") + year::CANOANTES;
    if (trim(c.d->sum.DecFinal) == "S") return " Data Partilha";
    return asset_year(c, 2);
}

// Lines the description takes in lines of `width` characters (one when it is empty).
int description_lines(const Item& it, std::size_t width) {
    return std::max(1, int((it.description.size() + width - 1) / width));
}

// A list continued on a new page: the page header, the list's headings (kind 3 assets,
// 4 debts) and the running subtotal in the value columns.
void continue_list(PageContext& c, int kind, const std::vector<int>& cols) {
    CABEC_PAG(c, kind);
    c.at(0, "SUBTOTAL");
    for (std::size_t i = 0; i < cols.size(); ++i) put_money(c, cols[i], c.subtotal[i]);
    ++c.QLIN;
}

// The description in lines of `width` characters from column 13; the values on the first.
void item_lines(PageContext& c, const Item& it, int number, int code, std::size_t width, const std::vector<int>& cols) {
    c.at(0, item_number(number));
    c.at(6, STR(code, 3));
    for (std::size_t i = 0; i < cols.size(); ++i) put_money(c, cols[i], it.values[i]);
    std::size_t pos = 0;
    do {
        c.at(13, it.description.substr(pos, width));
        ++c.QLIN;
        pos += width;
    } while (pos < it.description.size());
}

void real_property(PageContext& c, store::Table& t, int code) {
    PULA_PAG(c, 5);
    if (code == 14) line(c, 13, "NIRF: " + trimmed(t, "REG_NIRF"));
    c.at(13, "LOGRADOURO: " + trimmed(t, "ENDEIMO"));
    c.at(60, "NRO.: " + trimmed(t, "NUMIMO"));
    line(c, 75, "COMPL.: " + trimmed(t, "COMPIMO"));
    c.at(13, "BAIRRO: " + trimmed(t, "BAIRIMO"));
    c.at(60, "UF: " + trimmed(t, "UFIMO"));
    line(c, 75, "MUNICIPIO: " + trimmed(t, "MUNICIMO"));
    c.at(13, "CEP: " + transform(Value(pad_right(trimmed(t, "CEPIMO"), 8)), "@r 99999-999"));
    c.at(35, "Nro. IPTU: " + trimmed(t, "REG_IPTU"));
    c.at(70, "Data Aquisicao: " + DTOC(t.get("DATA_IMO").date()));
    line(c, 100, "AREA: " + trim(transform(t.get("AREAIMO"), "@E 9,999,999.9")) +
                     (trimmed(t, "UNIDADE") == "S" ? " m2" : " ha"));
    const std::string registered = trimmed(t, "REGISTRO");
    if (registered == "S") {
        c.at(13, "REGISTRADO: Sim");
        c.at(35, "Nome do Cartorio: " + trimmed(t, "CARTORIO"));
        line(c, 85, "Matricula: " + trimmed(t, "MATRICU"));
    } else if (registered == "N") {
        c.at(13, "REGISTRADO: Nao");
        line(c, 35, "Registro: " + trimmed(t, "LIVRORG"));
    } else {
        c.at(13, "REGISTRADO: (  )Sim (  )Nao");
        c.at(45, "Nome do Cartorio:");
        c.at(85, "Matricula:");
        line(c, 105, "Registro:");
    }
}

void asset_details(PageContext& c, store::Table& t, int code) {
    const std::string id = cnpj_mask(text(t, "CPF_CNPJ"));
    switch (code) {
        case 21:
            c.at(13, "Nro. do Renavam: " + trimmed(t, "RENAVAM"));
            line(c, 50, "Data Aquisicao: " + DTOC(t.get("DATA_IMO").date()));
            return;
        case 22:
            c.at(13, "Nro. do Registro da Aeronave: " + trimmed(t, "REG_AVI"));
            line(c, 80, "Data Aquisicao: " + DTOC(t.get("DATA_IMO").date()));
            return;
        case 23:
            c.at(13, "Nro. do Registro da Embarcacao: " + trimmed(t, "REG_BAR"));
            line(c, 80, "Data Aquisicao: " + DTOC(t.get("DATA_IMO").date()));
            return;
        case 32: line(c, 13, "CNPJ da Empresa: " + id); return;
        case 41:
        case 61:
            c.at(13, "Agencia: " + trimmed(t, "AGENCBAN"));
            c.at(30, "Conta: " + trimmed(t, "CONTABAN") + "-" + trimmed(t, "DVBAN"));
            line(c, 60, "CNPJ: " + id);
            return;
        case 51:
        case 52: line(c, 13, "CPF ou CNPJ do Devedor: " + id); return;
        case 31: case 39: case 45: case 53: case 54: case 59: case 69: case 71: case 72: case 73: case 74:
        case 95: case 96: case 97:
            line(c, 13, "CNPJ: " + id);
            return;
        default:
            if (code >= 1 && code <= 19) real_property(c, t, code);
            return;
    }
}

}  // namespace

namespace detail {

void heading_assets(PageContext& c) {
    line(c, 108, "SITUACAO EM");
    c.at(0, "ITEM CODIGO");
    c.at(13, "DISCRIMINACAO");
    c.at(104, pad_left(asset_year(c, 1), 14));
    line(c, 118, pad_left(asset_year(c, 2), 14));
}

void heading_debts(PageContext& c) {
    line(c, 95, "SITUACAO EM         -----------------");
    c.at(0, "ITEM CODIGO");
    c.at(13, "DISCRIMINACAO");
    c.at(90, pad_left(debt_year(c, 1), 14));
    c.at(104, pad_left(debt_year(c, 2), 14));
    line(c, 118, pad_left("Pagos no Ano", 14));
}

}  // namespace detail

void RASCBENS(PageContext& c) {
    const auto& s = c.d->sum;
    // Page choice 8 prints the assets of a code range or those still pending; the choice is
    // made here, on the printout, and never written to the assets.
    const bool selecting = c.QUEPAG == 8 && c.d->list_open(4);
    const auto wanted = [&](store::Table& t) {
        if (!selecting) return true;
        const int code = int(number(t, "I7_5"));
        if (c.CSOPAG == "2") return code >= c.NDESINI && code <= c.NDESFIM;
        if (c.CSOPAG == "3") return trimmed(t, "JA_FEZ") != "S";
        return true;
    };
    const std::vector<Item> items = joined_items(c, 4, "I7_2", "I7_1", {"I7_3", "I7_4"}, wanted);
    line(c, 0, c.STRING1 + "DECLARACAO DE BENS E DIREITOS");
    if (items.empty()) {
        line(c, 0, selecting && c.CSOPAG == "2"   ? "Sem Bens na condicao pedida! "
                   : selecting && c.CSOPAG == "3" ? "Sem Bens com pendencia!"
                                                  : "Sem Bens na declaracao ");
        return;
    }
    heading_assets(c);
    c.subtotal[0] = c.subtotal[1] = 0;
    const bool final_estate = trim(s.DecFinal) == "S";
    store::Table& t = c.d->list(4);
    const std::vector<int> cols{104, 118};
    bool fresh_page = false;
    for (const Item& it : items) {
        t.go_to(it.recno);
        const int code = int(number(t, "I7_5"));
        // An entry whose description would pass the page's end goes whole to the next page.
        if (!fresh_page && c.QLIN + description_lines(it, 90) + (c.QUEIMP == 1 ? 1 : 0) > c.NROLINHAS)
            continue_list(c, 3, cols);
        fresh_page = false;
        item_lines(c, it, int(number(t, "I7_1")), code, 90, cols);
        if (c.QUEIMP == 1) {
            const std::string country = trimmed(t, "I7_8");
            std::string name = country.empty() || country == "105" ? "" : lookup(c, 60, Value(country), "NOMPAIS");
            if (name.empty()) name = "BRASIL";
            const bool zero = to_cents(it.values[0]) == 0 && to_cents(it.values[1]) == 0;
            line(c, 13, "Pais: " + (zero ? (country.empty() ? std::string("105") : country) + " " : std::string()) + name);
        }
        asset_details(c, t, code);
        if (final_estate) {
            const int reference = int(number(t, "I7_6"));
            bool heading = false;
            each_record(c, 20, 0, [&](store::Table& h) {
                if (int(number(h, "REFEREN")) != reference) return;
                if (!heading) line(c, 13, "Nome                                       CPF/CNPJ            %Participacao");
                heading = true;
                c.at(13, substr(trimmed(h, "NOMEDEPEN"), 1, 42));
                c.at(56, cnpj_mask(text(h, "CPFHERDE")));
                line(c, 76, transform(h.get("PERCENT"), "@E 999.99"));
            });
        }
        line(c, 0, c.LIN_DIV2);
        c.subtotal[0] += it.values[0];
        c.subtotal[1] += it.values[1];
        if (c.QLIN > c.NROLINHAS - 3) {
            continue_list(c, 3, cols);
            fresh_page = true;
        }
    }
    c.at(0, "TOTAL ");
    put_money(c, 104, s.I13_39);
    put_money(c, 118, s.I13_40);
    ++c.QLIN;
}

void RASCDIV(PageContext& c) {
    const auto& s = c.d->sum;
    const std::vector<Item> items =
        joined_items(c, 5, "I8_2", "I8_1", {"I8_3", "I8_4", "I8_7"}, [](store::Table&) { return true; });
    line(c, 0, c.STRING1 + "DIVIDAS E ONUS REAIS");
    if (items.empty()) {
        line(c, 0, "Sem Informacoes");
        return;
    }
    heading_debts(c);
    c.subtotal[0] = c.subtotal[1] = c.subtotal[2] = 0;
    store::Table& t = c.d->list(5);
    const std::vector<int> cols{90, 104, 118};
    bool fresh_page = false;
    for (const Item& it : items) {
        t.go_to(it.recno);
        if (!fresh_page && c.QLIN + description_lines(it, 75) > c.NROLINHAS) continue_list(c, 4, cols);
        fresh_page = false;
        item_lines(c, it, int(number(t, "I8_1")), int(number(t, "I8_5")), 75, cols);
        line(c, 0, c.LIN_DIV2);
        for (int k = 0; k < 3; ++k) c.subtotal[k] += it.values[k];
        if (c.QLIN > c.NROLINHAS - 3) {
            continue_list(c, 4, cols);
            fresh_page = true;
        }
    }
    c.at(0, "TOTAL ");
    put_money(c, 90, s.I13_41);
    put_money(c, 104, s.I13_42);
    put_money(c, 118, s.I13_51);
    ++c.QLIN;
}

void PAGINA3(PageContext& c) {
    const auto& s = c.d->sum;
    const auto& r = c.d->reg;
    if (c.QLIN == 0) CABEC_PAG(c, 0);
    PULA_PAG(c, 10);
    RASCBENS(c);
    PULA_PAG(c, 10);
    RASCDIV(c);
    PULA_PAG(c, 9);
    line(c, 0, "INFORMACOES DO CONJUGE");
    const auto row = [&](const char* label, double value) {
        c.at(0, label);
        put_money(c, 64, value);
        ++c.QLIN;
    };
    const std::string joint = trim(r.CONJPAD);
    if (joint == "N") {
        row("Base de calculo", r.I13_1C);
        row("Total do imposto pago", r.I13_4C);
        row("Rendimentos Isentos e nao-tributaveis", r.I13_2C);
        row("Rendimentos sujeitos a tributacao exclusiva", r.I13_3C);
        row("RESULTADO", r.I9_2);
    } else if (joint == "S") {
        row("Base de calculo do imposto devido", r.I13_1C);
        row("Imposto retido na Fonte", r.I13_4C);
        row("Carne-leao e imposto complementar", r.I13_5C);
        row("Rendimentos Isentos e nao-tributaveis", r.I13_2C);
        row("Rendimentos sujeitos a tributacao exclusiva (inclusive 13ro)", r.I13_3C);
        row("RESULTADO", r.I9_2);
    } else {
        line(c, 0, "Sem informacoes");
    }
    PULA_PAG(c, 5);
    if (trim(s.DecFinal) != "S" && !trim(s.CpfInvent).empty()) {
        line(c, 0, "DECLARACAO DE ESPOLIO ");
        line(c, 0, "CPF do inventariante: " + cpf_mask(s.CpfInvent));
        line(c, 0, "Nome Inventariante: " + trim(s.NomInvent));
        line(c, 0, "Endereco do inventariante: " + trim(s.EndInvent));
    }
    new_sheet(c);
}

}  // namespace tarvo::reports
