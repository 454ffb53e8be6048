#include "declarations/client_lists.h"

#include <memory>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/pick_list.h"
#include "store/access.h"
#include "store/table.h"
#include "ui/colors.h"
#include "ui/dialog.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

const char* const kListTitle = "F1- Ordena pelo nome Nro F2 - Ordena pelo Número";

std::string text_of(const BrowseSource& s, const char* field) { return s.get(field).text(); }

// Table 9 open in its area, opened now when it is not.
store::Table* client_register(store::Access& access) {
    if (!access.is_open({9, store::Role::Table}) && !access.ABERTURA(9)) return nullptr;
    store::Table& t = access.area(9);
    return t.is_open() ? &t : nullptr;
}

// Restores a table's order when the list is left.
class OrderScope {
public:
    explicit OrderScope(store::Table& t) : t_(t), order_(t.order()) {}
    ~OrderScope() {
        if (t_.is_open() && t_.order() != order_) t_.set_order(order_);
    }
    OrderScope(const OrderScope&) = delete;
    OrderScope& operator=(const OrderScope&) = delete;

private:
    store::Table& t_;
    std::size_t order_;
};

BrowseColumn status_column(std::string heading, std::shared_ptr<const std::map<int, std::string>> texts) {
    BrowseColumn c;
    c.heading = {std::move(heading)};
    c.width = 13;
    c.value = [texts](const BrowseSource& s) {
        const auto it = texts->find(int(s.get("ESTATUS").number()));
        return Value(it == texts->end() ? std::string() : it->second);
    };
    return c;
}

std::vector<BrowseColumn> short_columns(std::shared_ptr<const std::map<int, std::string>> texts) {
    return {browse_column("Nome do Contribuinte", "NOMECONTR", "@S50"),
            browse_column("CPF", "CPF", "@R 999.999.999-99"), status_column("status", std::move(texts))};
}

std::vector<BrowseColumn> full_columns(std::shared_ptr<const std::map<int, std::string>> texts) {
    BrowseColumn name = browse_column("Nome do Contribuinte", "NOMECONTR", {}, 24);
    name.value = [](const BrowseSource& s) { return Value(substr(text_of(s, "NOMECONTR"), 1, 24)); };
    const std::string money = "@E 99,999,999.99", small = "@E 999,999.99";
    return {name,
            browse_column("CPF", "CPF", "@R 999.999.999-99"),
            status_column(cp("Descrição"), std::move(texts)),
            browse_column("RUX", "TEMRURAL", {}, 3),
            browse_column("Sim", "USAPADRAO", {}, 3),
            browse_column("Impo/Rest.", "IMPPGRE", money),
            browse_column("Ret", "NRETIF", "999"),
            browse_column("Qt", "NRQUOTA", "9", 2),
            browse_column("Quota IR", "DFQUOTA", small),
            browse_column("Qt", "NRCLEAO", "99"),
            browse_column("Carne Leao", "DFCLEAO", small),
            browse_column("Qt", "NRGCAPIT", "99"),
            browse_column("Gan.Capital", "DFGCAPIT", small),
            browse_column("Qt", "NRRVARIV", "99"),
            browse_column("Renda Var.", "DFRVARIV", small),
            browse_column("Sobra", "INDGAS", "@E 999.99"),
            browse_column("Operador", "NOMEAG")};
}

}  // namespace

std::map<int, std::string> status_texts(store::Access& access) {
    std::map<int, std::string> out;
    const bool was_open = access.is_open({66, store::Role::Table});
    if (!was_open && !access.ABERTURA(66)) return out;
    store::Table& t = access.area(66);
    if (!t.is_open()) return out;
    for (t.go_top(); !t.eof(); t.skip()) out[int(t.get("cod").number())] = trim_right(t.get("DESCRICAO").text());
    if (!was_open) access.close(66);
    return out;
}

ClientTotals client_totals(store::Table& t) {
    ClientTotals totals;
    const std::size_t order = t.order();
    const std::uint32_t recno = t.recno();
    const bool at_end = t.eof();
    t.set_order(0);  // the file's order reads the records one after the other
    const int receipt = t.field_index("RECIBOATU"), padrao = t.field_index("USAPADRAO"),
              rural = t.field_index("TEMRURAL");
    for (t.go_top(); !t.eof(); t.skip()) {
        ++totals.total;
        if (!is_blank(t.raw(std::size_t(receipt)))) ++totals.delivered;
        const std::string_view p = t.raw(std::size_t(padrao));
        if (p == "S") ++totals.simple;
        if (p == "N") ++totals.complete;
        if (t.raw(std::size_t(rural)) == "S") ++totals.rural;
    }
    t.set_order(order);
    if (at_end) {
        t.go_bottom();
        t.skip(1);
    } else {
        t.go_to(recno);
    }
    return totals;
}

std::string client_totals_line(const ClientTotals& t) {
    auto n = [](double v) { return trim(STR(v, 10, 0)); };
    const double simple = ROUND(safe_div(100.0 * t.simple, t.total), 0);
    const double complete = ROUND(safe_div(100.0 * t.complete, t.total), 0);
    return n(t.total) + " Decla. " + n(t.delivered) + " Entregues " + n(simple) + "% Simples " + n(complete) +
           "% Compl " + n(t.rural) + " RUX " + n(t.simple) + " simp. " + n(t.complete) + " comp.";
}

void ENTER(ClientLists& lists) {
    store::Table* t = client_register(lists.access);
    if (!t || t->eof()) return;
    lists.CPF = t->get("CPF").text();
    lists.NOMECONTR = t->get("NOMECONTR").text();
    if (lists.show_client) lists.show_client();
}

bool GERAL(ClientLists& lists, int mode, std::size_t order) {
    store::Table* t = client_register(lists.access);
    if (!t) return false;
    OrderScope keep(*t);
    if (order > 0 && order <= t->index_count()) t->set_order(order);
    auto texts = std::make_shared<const std::map<int, std::string>>(status_texts(lists.access));

    PickList list;
    list.title = cp(kListTitle);
    list.hint = cp("F1=Nome F2=CPF F3=Status F6=Detalhes F11=Pendências Enter=Escolhe Esc=Sai");
    if (mode == 1) {
        list.columns = short_columns(texts);
    } else {
        list.columns = full_columns(texts);
        list.frozen = 1;
        list.footer = client_totals_line(client_totals(*t));
    }
    list.jumps = {{JumpRule::Chars::Digits, kClientCpfOrder, false},
                  {JumpRule::Chars::Letters, kClientNameOrder, true}};
    list.order_keys = {{keys::kF1, kClientNameOrder}, {keys::kF2, kClientCpfOrder}, {keys::kF3, kClientStatusOrder}};
    list.hooks[keys::kF6] = [&lists, t](Browse& b) {
        if (!b.empty() && !b.on_new_row()) MOS_DETAL(lists.ui, *t);
        return BrowseAction::Continue;
    };
    list.hooks[keys::kF11] = [&lists](Browse&) {
        if (lists.MOS_PEND) lists.MOS_PEND();
        return BrowseAction::Continue;
    };
    if (!HBROWSE(lists.ui, lists.access, *t, list)) return false;
    ENTER(lists);
    return true;
}

bool GERAL1(ClientLists& lists) { return GERAL(lists, 2, kClientCpfOrder); }
bool GERAL4(ClientLists& lists) { return GERAL(lists, 2, kClientStatusOrder); }
bool GERAL5(ClientLists& lists) { return GERAL(lists, 2, kClientNameOrder); }

bool SO_RUX(ClientLists& lists) {
    store::Table* t = client_register(lists.access);
    if (!t) return false;
    lists.rux_only = !lists.rux_only;
    if (lists.rux_only)
        t->set_filter([](const store::Table& r) { return r.get("TEMRURAL").text() == "S"; });
    else
        t->set_filter(nullptr);
    return GERAL1(lists);
}

std::string masked_secret(const std::string& secret) {
    return trim(secret).empty() ? std::string() : std::string(8, '*');
}

void MOS_DETAL(Ui& ui, const store::Table& t) {
    if (t.eof()) return;
    auto v = [&](const char* field) { return t.get(field); };
    auto s = [&](const char* field) { return trim_right(t.get(field).text()); };
    auto pic = [&](const char* field, const char* picture) { return transform(t.get(field), picture); };
    auto phone = [&](const char* field) { return phone_text(t.get(field).text()); };
    std::string age;
    if (const Date birth = v("NASCIMENTO").date(); !birth.empty()) {
        const Date now = today();
        int years = now.year() - birth.year();
        if (now.month() < birth.month() || (now.month() == birth.month() && now.day() < birth.day())) --years;
        age = std::to_string(std::max(0, years));
    }
    const std::string address = trim(s("TIPOEND") + " " + s("ENDERECO")) + ", " + s("NUMERO") +
                                (s("COMPLEM").empty() ? "" : " " + s("COMPLEM"));
    const std::vector<std::string> lines = {
        "CPF: " + pic("CPF", "@R 999.999.999-99") + cp("   Código de acesso: ") + masked_secret(s("CODACESSO")) +
            "   Senha: " + masked_secret(s("SENACESSO")),
        "Rural: " + s("TEMRURAL") + "   Idade: " + age,
        "Nome: " + s("NOMECONTR"),
        "Nascimento: " + DTOC(v("NASCIMENTO").date()) + cp("   Título de eleitor: ") +
            pic("TITULO", "@r 99999999999-99"),
        cp("CPF do cônjuge: ") + pic("CPFCONJU", "@R 999.999.999-99"),
        "Residente no Brasil: " + s("EBRASIL") + "   No exterior: " + s("EXTERIOR") +
            "   Retificadora: " + s("RETIFICA"),
        "Recibo primeiro: " + pic("NRORECIBO", "@r 999999999999") + "  atual: " + pic("RECIBOATU", "@r 999999999999") +
            "  anterior: " + pic("RECIBOANT", "@r 999999999999"),
        "Banco: " + s("BANCO") + cp("   Agência: ") + pic("AGENCIA", "@r !!!!!-!") +
            "   Conta: " + pic("CONTACO", "@r !!!!!!!!!!!!!-!!"),
        cp("Endereço: ") + address,
        "Bairro: " + s("BAIRRO") + "   CEP: " + pic("CEP", "@r 99999-999") + "   UF: " + s("UF"),
        cp("Município: ") + s("CODMUNI") + " " + s("MUNICIPIO"),
        cp("País: ") + s("CODPAIS") + "   Consulado: " + s("CODEMB"),
        "Telefone: " + pic("DDDTEL", "@R #999") + " " + phone("TELEFO") + "   Fax: " + pic("DDDFAX", "@R #999") + " " +
            phone("NROFAX"),
        "E-mail: " + s("EMAIL"),
    };
    const int top = 3, left = 0, right = 79, bottom = top + int(lines.size()) + 1;
    ModalScope modal(ui);
    LDialog& d = LDLGSHOW(ui, top, left, bottom, right, "Detalhes");
    const std::uint8_t attr = color_attr(d.cColor, 0x70);
    for (std::size_t i = 0; i < lines.size(); ++i)
        ui.screen.write(top + 1 + int(i), left + 2, pad_right(lines[i], std::size_t(right - left - 3)), attr);
    ui.input.read_key(Input::kForever, Input::Mode::Plain);
    close_dialog(ui, d);
}

std::string MOS_DIR(Ui& ui, store::Access& access) {
    if (!access.is_open({50, store::Role::Table}) && !access.ABERTURA(50)) return {};
    store::Table& t = access.area(50);
    if (!t.is_open()) return {};
    OrderScope keep(t);
    if (t.index_count() > 0) t.set_order(1);
    PickList list;
    list.top = 4;
    list.bottom = 20;
    list.title = "Pastas";
    list.hint = "Enter=Escolhe a pasta Esc=Sai";
    list.columns = {browse_column(" ", "SELEC", {}, 1), browse_column("Pasta", "DIRETOR", "@S75")};
    list.jumps = {{JumpRule::Chars::Any, 1, true}};
    if (!HBROWSE(ui, access, t, list)) return {};
    return trim(t.get("DIRETOR").text());
}

}  // namespace tarvo
