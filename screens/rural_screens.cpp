#include "screens/rural_screens.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/field_checks.h"
#include "entry/lookups.h"
#include "entry/form_layout.h"
#include "entry/memory_grid.h"
#include "model/declaration.h"
#include "screens/forms.h"
#include "screens/list_rules.h"
#include "screens/screen_env.h"
#include "screens/screens.h"
#include "store/table.h"
#include "tax/annual.h"
#include "model/list_scan.h"
#include "tax/rural.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace tarvo {

using namespace rules;

namespace {

constexpr const char* kHerd = "@Ez 999,999";
constexpr const char* kBookValue = "@Ez 99,999,999,999.99";

const char* place_name(char location) { return location == 'N' ? "no Exterior" : "no Brasil"; }

// The location the rural screens show: abroad only while the activity abroad is on.
char shown_location(const ScreenEnv& env) { return env.CATVATUAL == "N" && tax::abroad_active(env.d) ? 'N' : 'S'; }

// A field of the location's result record by name ("I4R_04" in Brazil, "I4R_04E" abroad).
std::string located(const std::string& field, char location) { return location == 'N' ? field + "E" : field; }

// Rows of a rural working copy of one location.
bool of_location(const store::Table& t, char location) {
    return (answer_letter(t.get("ATV_BRASIL").text()) == 'N' ? 'N' : 'S') == location;
}

// A column computed by the program: the cursor stays, nothing is typed.
void computed_column(std::vector<ListColumn>& columns, const char* field) {
    if (ListColumn* c = find_column(columns, field)) c->entry = [](ListEditor&, Value&) { return CellEntry::Stay; };
}

// The location's line number of a new asset or debt row: record number x 10 when none.
void number_line(store::Table& t, const char* field) {
    if (t.get(field).number() == 0) t.put(field, Value(double(t.recno()) * 10));
}

// Alt+A in a rural list: the screen is shown again for the other location.
void switch_key(ListDef& def, const Declaration& d) {
    if (!tax::abroad_active(d)) return;
    def.keys[keys::kAltA] = [](ListEditor& ed) {
        ed.exit.ULTTECLA = keys::kAltA;
        return ListKey::Leave;
    };
}

std::string switch_hint(const Declaration& d) { return tax::abroad_active(d) ? "  Alt+A Brasil/Exterior" : ""; }

// A rural list of one location over working copy `table`: its rows, the window titled with
// the place, new rows of the location (numbered in `line_field` when it is given, Ins then
// inserting after the current row) and Alt+A.
ListDef located_list(const ListEnv& env, int list, int table, char location, const std::string& title,
                     const char* line_field) {
    ListDef def;
    def.OPC = list;
    def.table = table;
    def.filter = [location](const store::Table& t) { return of_location(t, location); };
    def.window = {2, 0, 22, 79, 2, title + " " + place_name(location)};
    def.defaults = [location, line_field](ListEditor&, store::Table& t) {
        t.put("ATV_BRASIL", Value(std::string(1, location)));
        if (line_field) number_line(t, line_field);
    };
    if (line_field) {
        def.insert = InsertMode::After;
        def.line_field = line_field;
    }
    def.hint = (line_field ? "Ins insere linha" : "Ins/Del linhas") + switch_hint(env.d);
    switch_key(def, env.d);
    return def;
}

// ---------------------------------------------------------------- lists

// After a property value: the cash book's months follow the shares (simple book), the
// results abroad follow the rows abroad; the declaration's figures after them.
void property_totals(ListEditor& ed, char location) {
    Declaration& d = ed.d;
    if (location == 'N') {
        tax::CALCRUR(d, 14, 'N');
        ed.redraw();
        return;
    }
    if (int(d.rural.TIPO_LANCA) == 0) tax::SOMA_RUR(d, 0);
    tax::CALC_PREJU(d);
}

// Rows of the cash book of one kind ("C" revenues, "D" expenses) in Brazil.
bool book_entry(const store::Table& t, char kind) { return of_location(t, 'S') && answer_letter(t.get("TIPOCR").text()) == kind; }

void book_totals(ListEditor& ed) {
    tax::SOMA_RUR(ed.d, 0);
    tax::CALC_PREJU(ed.d);
}

void debt_totals(ListEditor& ed, char location) {
    tax::SOMA_DIV(ed.d, location);
    tax::CALC_PREJU(ed.d);
    ed.redraw();
}

}  // namespace

std::optional<ListDef> rural_property_list(ListEnv& env, char location) {
    ListDef def = located_list(env, kRuralProperties, 16, location, cp("Imóveis Rurais Explorados"), nullptr);
    std::vector<ColumnSpec> columns = {{"Cod", "I2R_07", "99"},
                                    {"% Part", "I2R_04", "@Z 999.99"},
                                    {"Cond", "I2R_05", "9"},
                                    {"Nome do Imóvel", "I2R_01", "@S60", 24},
                                    {"Local do Imóvel", "I2R_06", "@S55", 20},
                                    {"Area (ha)", "I2R_02", "@ez 999,999.9"}};
    if (location == 'N') {
        columns.insert(columns.end(), {{"País", "CODPAIS", "999"},
                                 {"Rec.moeda País", "RECEXT", kAmount},
                                 {"Des.moeda País", "DESEXT", kAmount},
                                 {"Valor US$", "VALUSE", "@EZ 99,999.99"},
                                 {"Resultado US$", "RESUS", kAmount},
                                 {"Opc.20% em US$", "OPC20US", kAmount},
                                 {"Opc.20% em R$ ", "OPC20RS", kAmount}});
    } else {
        columns.insert(columns.end(), {{"Nro.R.Fed", "I2R_03", "@r 9999999.9"}, {"Nro", "I2R_00", "999"}});
    }
    def.columns = list_columns(columns);
    find_column(def.columns, "I2R_04")->check = [](ListEditor& ed, Value& v) { return tax::VE_PART_RURAL(ed.op(), v.number()); };
    for (const char* field : {"RESUS", "OPC20US", "OPC20RS"}) computed_column(def.columns, field);
    // The share weighs the simple cash book's entries; the values abroad make its result.
    const std::vector<const char*> weighing = location == 'N' ? std::vector<const char*>{"RECEXT", "DESEXT", "VALUSE"}
                                                              : std::vector<const char*>{"I2R_04"};
    for (const char* field : weighing)
        find_column(def.columns, field)->after = [location](ListEditor& ed, const Value&) { property_totals(ed, location); };
    def.totals = [location](ListEditor& ed) { property_totals(ed, location); };
    return def;
}

std::optional<ListDef> rural_asset_list(ListEnv& env, char location) {
    ListDef def = located_list(env, kRuralAssets, 17, location, "BENS DA ATIVIDADE RURAL", "I8R_0");
    def.columns = list_columns({{"Cod", "CODIGO", "999"},
                                {"Discriminação (com as datas de aquisição e venda)", "I8R_1", "@S512", 50},
                                {"Valor em R$", "I8R_2", kAmount},
                                location == 'N' ? ColumnSpec{"Pais", "I8R_3", "999"} : ColumnSpec{"St", "I8R_4", "9"}});
    find_column(def.columns, "I8R_1")->role = ColumnRole::Description;
    find_column(def.columns, "I8R_2")->role = ColumnRole::Amount;
    return def;
}

std::optional<ListDef> rural_debt_list(ListEnv& env, char location) {
    const Declaration& d = env.d;
    const bool final_estate = yes(d.sum.DecFinal), departure = yes(d.sum.DecSaida);
    ListDef def = located_list(env, kRuralDebts, 18, location, cp("DÍVIDAS VINCULADAS A ATIVIDADE RURAL"), "I9R_0");
    def.window.bottom = 19;  // the totals below
    const char* before = final_estate ? " Data Partilha" : "Em 31/12/2019";
    const char* now = final_estate ? " Val. Transf. " : departure ? "Dt.Não Resid." : "Em 31/12/2020";
    def.columns = list_columns({{"Discriminação", "I9R_1", "@S512", 22},
                                {before, "I9R_2", kAmount},
                                {now, "I9R_3", kAmount},
                                {"Pago em 2020", "I9R_4", kAmount},
                                {"Amortizado", "I9R_5", kAmount}});
    find_column(def.columns, "I9R_1")->role = ColumnRole::Description;
    computed_column(def.columns, "I9R_5");
    for (const char* field : {"I9R_2", "I9R_3", "I9R_4"}) {
        ListColumn* c = find_column(def.columns, field);
        c->role = ColumnRole::Amount;
        c->after = [location](ListEditor& ed, const Value&) { debt_totals(ed, location); };
    }
    def.totals = [location](ListEditor& ed) { debt_totals(ed, location); };
    return def;
}

std::optional<ListDef> rural_bank_list(ListEnv& env) {
    Declaration& d = env.d;
    tax::PRIMEIRA_CONTA(d);
    ListDef def;
    def.OPC = kRuralBanks;
    def.table = 21;
    def.window = {4, 2, 20, 77, 2, "Cadastro dos Bancos do Livro Caixa Rural"};
    def.columns = list_columns({{"Cod", "COD_CONTA", "999"},
                                {"Banco", "NRO_BANCO", "999"},
                                {"Nome do Banco", "NOM_BANCO", "@S30"},
                                {"Agência", "NRO_AGENC", "9999"},
                                {"Nro.da Conta", "NRO_CONTA", "9999999999999999"},
                                {"País", "PAIS_CTA", "!!!"}});
    // A new account takes the next free code.
    def.defaults = [](ListEditor& ed, store::Table& t) {
        double last = 0;
        model::for_each_record(ed.d, 21, [&last](store::Table& r) { last = std::max(last, r.get("COD_CONTA").number()); });
        t.put("ATV_BRASIL", Value(std::string("S")));
        t.put("COD_CONTA", Value(last + 1));
        t.put("PAIS_CTA", Value(std::string("BR")));
    };
    return def;
}

std::optional<ListDef> rural_book_list(ListEnv& env, char kind) {
    Declaration& d = env.d;
    const bool detailed = int(d.rural.TIPO_LANCA) == 2;
    ListDef def;
    def.OPC = kRuralBook;
    def.table = 19;
    def.filter = [kind](const store::Table& t) { return book_entry(t, kind); };
    def.window = {4, 0, 22, 79, 2, kind == 'C' ? "Livro Caixa Rural - Receitas" : "Livro Caixa Rural - Despesas"};
    std::vector<ColumnSpec> columns = {{"Data", "DT_LC", "@D"},
                                    {kind == 'C' ? "Descrição do Rendimento" : "Descrição da Despesa   ", "DESCR", "@S41", 30},
                                    {"Valor", "VALOR", kBookValue},
                                    {"Imóvel", "NROIMO", "99"}};
    if (detailed)
        columns.insert(columns.end(), {{"CPF/CNPJ", "ID_PARTIC", "@S18"},
                                 {"Doc", "TIPODOC", "9"},
                                 {"Nro.Documento", "NUM_DOC", "@S20", 13},
                                 {"Conta", "COD_CONTA", "999"}});
    def.columns = list_columns(columns);
    for (const char* field : {"DT_LC", "VALOR", "NROIMO"})
        find_column(def.columns, field)->after = [](ListEditor& ed, const Value&) { book_totals(ed); };
    def.totals = book_totals;
    def.defaults = [kind](ListEditor&, store::Table& t) {
        t.put("ATV_BRASIL", Value(std::string("S")));
        t.put("TIPOCR", Value(std::string(1, kind)));
    };
    return def;
}

void add_rural_lists() {
    static const bool added = [] {
        const auto place = [](int mode) { return mode == 'N' ? 'N' : 'S'; };
        register_list(kRuralProperties, [place](ListEnv& e, int mode) { return rural_property_list(e, place(mode)); });
        register_list(kRuralAssets, [place](ListEnv& e, int mode) { return rural_asset_list(e, place(mode)); });
        register_list(kRuralDebts, [place](ListEnv& e, int mode) { return rural_debt_list(e, place(mode)); });
        register_list(kRuralBanks, [](ListEnv& e, int) { return rural_bank_list(e); });
        register_list(kRuralBook, [](ListEnv& e, int mode) { return rural_book_list(e, mode == 'D' ? 'D' : 'C'); });
        return true;
    }();
    (void)added;
}

// ---------------------------------------------------------------- forms

FormDef rural_months_form() {
    FormDef f = screen_form("rural-months", {});
    f.frame = 0;  // the whole screen window: the grid draws below
    f.locals = {{"FORMA", Value(std::string())}, {"AJUDA", Value(std::string())}};
    apply_layout(f, R"(
    {3}Atividade Rural - Receitas e Despesas no Brasil
 Lançamentos: @FORMA..................................
 @AJUDA.......................................................................
)",
                 {{"FORMA", painted("FORMA", "", 40)}, {"AJUDA", painted("AJUDA", "", 77, {}, 1)}});
    return f;
}

FormDef rural_result_form(char location) {
    const bool abroad = location == 'N';
    FormDef f = screen_form(abroad ? "rural-result-n" : "rural-result-s",
                            cp("Atividade Rural - Apuração do Resultado ") + place_name(location));
    f.locals = {{"OPCAO", Value(std::string("N"))}};
    const auto show = [location](const char* field) { return painted(located(field, location), kMoney, 0, {}, 2); };
    const auto typed = [location](const char* field) {
        return with_after(entry_field(located(field, location), kMoney),
                          [location](FormRun& r) { tax::CALCRUR(r.d, 14, location); });
    };
    // The option as stored is not asked about again when the cursor passes it.
    FormField option = with_valid(entry_field("OPCAO", "!"), [location](FormRun& r, Get& g) {
        return !g.changed() || tax::OPTOU20(r.d, location, r.text("OPCAO"));
    });
    std::vector<LayoutItem> items = {{"pa", typed("I4R_04")},  {"op", option},          {"ad", typed("I5_09")},
                                     {"ar", typed("I5_10")},   {"rb", show("I4R_01")},  {"r1", show("I4R_03")},
                                     {"cp", show("I4R_05")},   {"vl", show("I4R_06")},  {"rt", show("I4R_07")},
                                     {"sp", show("I5_08")},    {"nt", show("I6_10")}};
    std::string second;
    if (abroad) {
        items.push_back({"dl", painted("NVALDOLAR", "@E 99.9999", 0, [](FormRun& r) { return Value(r.d.tax.NVALDOLAR); })});
        second = " Cotação do dólar                                                    @dl....\n";
    } else {
        items.push_back({"dp", show("I4R_02")});
        second = " Despesas de Custeio e Investimentos                            @dp...........\n";
    }
    const std::string first = abroad ? " Resultado em US$                                               @rb...........\n"
                                     : " Receita Bruta Total                                            @rb...........\n";
    apply_layout(f, "\n" + first + second + R"( Resultado I                                                    @r1...........
 Saldo de prejuízo(s) de Exercício(s) Anterior(es)              @pa...........
 Compensação de prejuízo(s) anterior(es)                        @cp...........
 Opção pelo limite de 20% sobre a Receita Bruta (S/N)  @op      @vl...........
 {3}RESULTADO TRIBUTAVEL{}                                           @rt...........
 Saldo de prejuízo(s) a compensar                               @sp...........

 Adiantamento recebido em 2020 (venda para entrega futura)      @ad...........
 Adiantamento até 2019 reconhecido como receita em 2020         @ar...........
 {3}RESULTADO NAO TRIBUTAVEL{}                                       @nt...........
)",
                 items);
    return f;
}

FormDef rural_herd_form(char location) {
    FormDef f = screen_form(location == 'N' ? "rural-herd-n" : "rural-herd-s",
                            cp("Atividade Rural - Movimentação do Rebanho ") + place_name(location));
    std::vector<LayoutItem> items;
    const char* keys_of[] = {"b", "s", "c", "a", "v"};
    const auto& species = tax::herd_species();
    for (std::size_t k = 0; k < species.size(); ++k) {
        const std::string sp = species[k];
        for (int column = 1; column <= 5; ++column) {
            const std::string field = located("I7_" + std::to_string(column) + sp, location);
            FormField f2 = entry_field(field, kHerd);
            if (column >= 4)
                f2 = with_valid(f2, [location, field](FormRun& r, Get&) {
                    return tax::CALCRUR(r.d, 15, location, location == 'N' ? field.substr(0, field.size() - 1) : field);
                });
            items.push_back({keys_of[k] + std::to_string(column), f2});
        }
        items.push_back({std::string(keys_of[k]) + "f",
                         painted("final " + sp, kHerd, 0, [location, sp](FormRun& r) {
                             return Value(tax::herd_final(tax::rural_record(r.d, location), sp));
                         })});
    }
    apply_layout(f, R"(
 {3}MOVIMENTACAO DO REBANHO (Indicar somente a quantidade de animais)

                            Estoque Compras Nasci-  Consumo Vendas  Estoque
 Espécie                    inicial no ano  mentos  perdas  no ano  final
 Bovinos e Bufalinos        @b1.... @b2.... @b3.... @b4.... @b5.... @bf....
 Suínos                     @s1.... @s2.... @s3.... @s4.... @s5.... @sf....
 Caprinos e Ovinos          @c1.... @c2.... @c3.... @c4.... @c5.... @cf....
 Asininos, Equinos e Muares @a1.... @a2.... @a3.... @a4.... @a5.... @af....
 Outros                     @v1.... @v2.... @v3.... @v4.... @v5.... @vf....
)",
                 items);
    return f;
}

FormDef rural_debts_footer(char location) {
    FormDef f;
    f.id = location == 'N' ? "rural-debts-footer-n" : "rural-debts-footer-s";
    f.top = 20;
    f.left = 0;
    f.bottom = 24;
    f.right = 79;
    f.frame = 0;
    using Pick = double tax::RuralDebts::*;
    const auto total = [location](const char* name, Pick pick) {
        // The rows' amortised parts are written as each value is accepted; painting only reads.
        return painted(name, kMoney, 0,
                       [location, pick](FormRun& r) { return Value(tax::rural_debt_totals(r.d, location).*pick); });
    };
    apply_layout(f, R"(
 Total em 31/12/2019  @an...........     Total pago em 2020    @pg...........
 Total em 31/12/2020  @ad...........     Total amortizado      @am...........
                                         Juros e encargos      @ju...........
)",
                 {{"an", total("DIVAN", &tax::RuralDebts::before)},
                  {"ad", total("DIVAD", &tax::RuralDebts::now)},
                  {"pg", total("PAGO", &tax::RuralDebts::paid)},
                  {"am", total("AMORTIZADO", &tax::RuralDebts::amortised)},
                  {"ju", total("JUROS", &tax::RuralDebts::interest)}});
    return f;
}

std::vector<FormDef> rural_forms() {
    std::vector<FormDef> all = {rural_months_form()};
    for (char location : {'S', 'N'}) {
        all.push_back(rural_result_form(location));
        all.push_back(rural_herd_form(location));
        all.push_back(rural_debts_footer(location));
    }
    return all;
}

// ---------------------------------------------------------------- screens

namespace {

constexpr int kGridTop = 4, kGridBottom = 20;

const char* entry_mode_name(int mode) {
    switch (mode) {
        case 1: return "1 - Totais mensais digitados";
        case 2: return "2 - Livro caixa detalhado (LCDPR)";
        default: return "0 - Livro caixa simples";
    }
}

std::string month_field(int month, char kind) { return "I3_" + STRZERO(month, 2) + (kind == 'C' ? "OR" : "OD"); }

// Screen 13: the twelve months of revenue and expenses in Brazil with their totals and the
// months whose expenses exceed the revenue (VE_DESPESAS). Typed directly (TIPO_LANCA 1), or
// summed from the cash book, whose revenues (Enter on the revenue column) and expenses
// (on the expense column) are edited in list 38.
class RuralMonths {
public:
    explicit RuralMonths(ScreenEnv& env)
        : env_(env), grid_("REND_RURAL", {{cp(" Mês "), "", 10}, {"Valor Receitas", kMoney, 0}, {"Valor Despesas", kMoney, 0}, {" ", "", 1}}, 13) {
        grid_.frozen = 1;
        grid_.start_column = 1;
        grid_.clipboard = &clip_;
        grid_.services = &env.services;
        grid_.enter_moves_down = true;
        grid_.editable = [this](const MemoryGrid&, int row, int col) { return typed() && row < 12 && (col == 1 || col == 2); };
        grid_.recompute = [this](MemoryGrid& g, int row, int col, const Value&) {
            env_.d.rural.set(month_field(row + 1, col == 1 ? 'C' : 'D'), Value(g.at(row, col).number()));
            tax::CALCRUR(env_.d, 13, 'S');
            env_.services.keep_values();
            show();
            return true;
        };
        grid_.closes = [this](int key) { return is_screen_key(key) || env_.state.LSAI; };
        grid_.keys[keys::kEnter] = [this](GridView& view) {
            if (typed()) {
                if (view.row() < 12 && (view.col() == 1 || view.col() == 2)) view.GETMTX(0);
                return GridKey::Continue;
            }
            return open_book(view, view.col() == 2 ? 'D' : 'C');
        };
        grid_.keys[keys::alt_letter('L')] = [this](GridView& view) {
            choose_mode();
            view.refresh_all();
            return GridKey::Continue;
        };
    }

    // The grid with the declaration's key bindings on; answers the key that ended it (a
    // screen key that ended the cash book's list too).
    int run() {
        show();
        pending_ = 0;
        const GridExit exit = browse_on_screen(env_.ui, grid_, kGridTop, kGridBottom,
                                               {keys::kAltM, keys::kAltC, keys::kAltS, keys::kAltK, keys::alt_letter('L')},
                                               [this] { return env_.state.LSAI; });
        if (env_.state.LSAI) return keys::kEsc;
        return pending_ ? pending_ : exit.last_key;
    }

    // The heading's texts for the entry mode.
    void heading(FormRun& f) {
        f.locals["FORMA"] = Value(std::string(entry_mode_name(int(env_.d.rural.TIPO_LANCA))));
        f.locals["AJUDA"] = Value(typed() ? cp("Alt+L muda a forma de lançamento")
                                          : cp("Enter abre o livro caixa (receitas ou despesas)   Alt+L muda a forma de lançamento"));
        f.paint_values();
        heading_ = &f;
    }

private:
    bool typed() const { return int(env_.d.rural.TIPO_LANCA) == 1; }

    void show() {
        const store::Imp15Record& r = env_.d.rural;
        const std::array<bool, 12> marks = tax::VE_DESPESAS(env_.d);
        for (int m = 1; m <= 12; ++m) {
            grid_.at(m - 1, 0) = Value(TRAZ_MES(m));
            grid_.at(m - 1, 1) = Value(r.get(month_field(m, 'C')).number());
            grid_.at(m - 1, 2) = Value(r.get(month_field(m, 'D')).number());
            grid_.at(m - 1, 3) = Value(std::string(marks[std::size_t(m - 1)] ? "*" : " "));
        }
        grid_.at(12, 0) = Value(std::string("Total"));
        grid_.at(12, 1) = Value(r.I4R_01);
        grid_.at(12, 2) = Value(r.I4R_02);
        grid_.at(12, 3) = Value(std::string(" "));
    }

    GridKey open_book(GridView& view, char kind) {
        // The book's cells sum it into the months as they change; a book only looked at
        // leaves the months as they were.
        const ListReturn r = env_.services.run_list(env_, kRuralBook, kind);
        tax::CALC_PREJU(env_.d);
        env_.services.keep_values();
        show();
        if (r.leave) env_.state.LSAI = true;
        if (r.leave || (r.key && is_hot_key(r.key))) {
            pending_ = r.key;
            return GridKey::Leave;
        }
        view.refresh_all();
        return GridKey::Continue;
    }

    // Alt+L: the entry mode. Going from typed months to a cash book that has no entry would
    // put zeros over the months typed: asked first.
    void choose_mode() {
        Declaration& d = env_.d;
        const int was = int(d.rural.TIPO_LANCA);
        const int picked = pick_text(env_, cp("Forma de lançamento"), {cp(entry_mode_name(0)), cp(entry_mode_name(1)), cp(entry_mode_name(2))},
                                     was >= 0 && was <= 2 ? was : 0);
        if (picked < 0 || picked == was) return;
        if (picked != 1 && was == 1 && to_cents(d.rural.I4R_01) + to_cents(d.rural.I4R_02) != 0 &&
            env_.op().ask_yes_no(cp("Os valores mensais digitados serão substituídos pelos\n"
                                    "valores do livro caixa. Confirma?")) != 'S')
            return;
        d.rural.TIPO_LANCA = picked;
        if (picked != 1) tax::SOMA_RUR(d, 0);
        tax::CALC_PREJU(d);
        env_.services.keep_values();
        show();
        if (heading_) heading(*heading_);
    }

    ScreenEnv& env_;
    MemoryGrid grid_;
    Value clip_;
    int pending_ = 0;
    FormRun* heading_ = nullptr;
};

int months_screen(ScreenEnv& env) {
    env.CATVATUAL = "S";
    tax::MUDA_ATV(env.d, 'S');
    FormRun f(env, rural_months_form());
    f.open(13);
    RuralMonths grid(env);
    grid.heading(f);
    return grid.run();
}

// The result or the herd form of the location; Alt+A asks for the other location.
int result_screen(ScreenEnv& env, char location, bool herd) {
    Declaration& d = env.d;
    FormRun f(env, herd ? rural_herd_form(location) : rural_result_form(location));
    f.locals["OPCAO"] = Value(std::string(tax::optou_20(d, location) ? "S" : "N"));
    if (tax::abroad_active(d)) f.extra_exit_keys.push_back(keys::kAltA);
    f.open(herd ? 15 : 14);
    form_hint(env.ui, tax::abroad_active(d) ? "Alt+A Brasil/Exterior" : "");
    const int key = form_loop(f, [](FormRun&, const FormRead& r) { return r.key != keys::kAltA; });
    if (env.state.LSAI) return key;
    tax::SALVE35(d, location);
    env.services.keep_values();
    return key;
}

int list_of(ScreenEnv& env, int list, int mode) {
    env.OPC = list;
    const ListReturn r = env.services.run_list(env, list, mode);
    env.OPC = 0;
    if (r.leave) env.state.LSAI = true;
    return r.key;
}

int debts_screen(ScreenEnv& env, char location) {
    FormRun footer(env, rural_debts_footer(location));
    footer.open(17);
    env.list_changed = [&footer] { footer.paint_values(); };
    int key = 0;
    try {
        key = list_of(env, kRuralDebts, location);
    } catch (...) {
        env.list_changed = {};
        throw;
    }
    env.list_changed = {};
    return key;
}

}  // namespace

int run_rural_screen(ScreenEnv& env, int screen) {
    Declaration& d = env.d;
    add_rural_lists();
    int key = keys::kEsc;
    for (;;) {
        const char location = screen == 13 ? 'S' : shown_location(env);
        env.CATVATUAL = std::string(1, tax::MUDA_ATV(d, location));
        switch (screen) {
            case 12: key = list_of(env, kRuralProperties, location); break;
            case 13: key = months_screen(env); break;
            case 14: key = result_screen(env, location, false); break;
            case 15: key = result_screen(env, location, true); break;
            case 16: key = list_of(env, kRuralAssets, location); break;
            default: key = debts_screen(env, location); break;
        }
        // Left from a grid with Alt+T, the declaration was saved as it stood: nothing more.
        if (env.state.LSAI) return key;
        tax::RECALC_RURAL(d);
        env.services.keep_values();
        if (key != keys::kAltA) break;
        // Alt+A: the same screen for the other location.
        env.CATVATUAL = location == 'N' ? "S" : "N";
        if (screen == 13) break;
        MTELA(env, screen);
    }
    tax::CALC(d, 7, 0);
    return key == keys::kAltA ? keys::kEsc : key;
}

int run_rural_banks(ScreenEnv& env) {
    add_rural_lists();
    const int key = list_of(env, kRuralBanks, 0);
    env.services.keep_values();
    return key;
}

}  // namespace tarvo
