// Screen 2: income received from individuals and the monthly Carnê-Leão of the titular or of
// a dependant, with its four filling modes, the twelve-month grid and the lines behind it.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/carne_lists.h"
#include "entry/field_checks.h"
#include "entry/forms.h"
#include "entry/screen_env.h"
#include "store/declaration.h"
#include "store/table.h"
#include "tax/annual.h"
#include "tax/carne_leao.h"
#include "tax/late_charges.h"
#include "ui/keys.h"
#include "ui/msgbox.h"
#include "ui/read.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

constexpr const char* kCell = "@Ez 9999,999.99";
constexpr int kGridTop = 5, kGridBottom = 20;  // screen rows of the grid

const char* kModeTitle[] = {"", "1)INDIVIDUAL  ", "2)Só OS TOTAIS", "3)LIVRO CAIXA ", "4)CALC.INVERSO"};

const std::vector<std::string>& mode_explanation(int mode) {
    static const std::vector<std::string> text[5] = {
        {},
        {"Essa é a opção ideal para o preenchimento da    ", "declaração. Deve ser usada principalmente quando ",
         "houver mais de uma pessoa física como pagadora.  "},
        {"Esse modo deve ser usado para um cálculo rápido do Carnê Leão. ",
         "Na coluna Depen+Previ deverá ser informado a soma dos valores ",
         "O programa separa havendo dependentes o valor da  previdência.",
         "Caso tenha pensão a ser somada NÃO utilize esse modo. Use o modo 1",
         "O valor da pensão deve ser informada mês a mês na Tela F6."},
        {"Essa é a opção ideal para o preenchimento de declarações de ",
         "profisionais liberais. Deve ser usada principalmente quando ",
         "houver a necessidade de fazer um livro caixa completo.   "},
        {"Essa opção faz a conta ao inverso. Informado o valor do imposto ",
         "Dependentes+Previdencia e/ou livro caixa é calculado o valor   ",
         "do rendimento. Uma vêz calculado recomenda-se mudar a opção.    "}};
    return text[mode];
}

std::string month_label(int m) {
    static const char* names[] = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun", "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
    if (m == 13) return "Totais";
    return std::string(1, char('0' + m / 10)) + char('0' + m % 10) + "-" + names[m - 1];
}

std::string deductions_heading(const Declaration& d, int mode, bool dependant) {
    if (dependant) return cp("Previdência");
    if (mode == 1 || mode == 3) return "Dep+Pre+Pen";
    return d.tax.N_DEPEN > 0 ? "Depen+Previ" : "Previdencia";
}

// Whose grid the screen shows, and how it is filled.
struct Person {
    std::string cpf;   // "" the titular
    std::string name;
    bool dependant() const { return !cpf.empty(); }
};

// The dependants (codes below 98) with a CPF: "CPF - name".
std::vector<Person> dependants(Declaration& d) {
    std::vector<Person> out;
    if (!d.list_open(3)) return out;
    store::Table& t = d.list(3);
    const std::uint32_t keep = t.recno();
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        const double code = t.get("CODIDEPEN").number();
        const std::string cpf = trim(t.get("CPFDEPEN").text());
        if (code < 98 && !cpf.empty()) out.push_back({cpf, trim(t.get("NomeDepen").text())});
    }
    t.go_to(keep);
    return out;
}

bool has_grid(Declaration& d, const std::string& cpf) {
    if (!d.list_open(12)) return false;
    store::Table& t = d.list(12);
    const std::uint32_t keep = t.recno();
    bool found = false;
    for (t.go_top(); !t.eof() && !found; t.skip())
        found = !t.deleted() && trim(t.get("CPFdepen").text()) == cpf;
    t.go_to(keep);
    return found;
}

// The type slot of the footer in modes 2 and 4: the summary income under the default type.
double type_total(const Declaration& d, bool dependant, char slot) {
    const auto& s = d.sum;
    const int mode = tax::leao_mode(d);
    if (mode == 2 || mode == 4) {
        char type = answer_letter(s.TIPO_PF);
        if (type != 'T' && type != 'A') type = 'O';
        return type == slot ? (dependant ? s.I13_04 : s.I13_03) : 0.0;
    }
    if (slot == 'T') return dependant ? s.totTrabD : s.totTrabT;
    if (slot == 'A') return dependant ? s.totAlugD : s.totAlugT;
    return dependant ? s.TotOutrD : s.TotOutrT;
}

std::string selic_text(Declaration& d) {
    tax::selic_of(d);
    const std::string ym = d.tax.ANOMES;
    if (ym.size() < 6) return "";
    const int month = int(VAL(ym.substr(4, 2)));
    return "Selic " + trim(TRAZ_MES(month)) + " " + ym.substr(2, 2);
}

}  // namespace

// The layout of screen 2 (JANPFIS, MOS_RESPF): titles, the mode line and the footers.
FormDef carne_form(int mode, bool dependant) {
    FormDef f;
    f.id = "carne-leao-" + std::to_string(mode) + (dependant ? "-dependant" : "");
    f.top = kScreenTop;
    f.left = kScreenLeft;
    f.bottom = kScreenBottom;
    f.right = kScreenRight;
    f.frame = 0;
    f.locals = {{"PESSOA", Value(std::string())}};
    f.texts.push_back({0, 4, cp("(3)Rend. Tribut.Recebido de P.Físicas e apuração do recolhimento mensal"), 3});
    f.shows.push_back({1, 0, "PESSOA", "", 60});
    f.texts.push_back({2, 0, cp("ALT A Troca (1)Fonte INDIVIDUAL (2)Só TOTAIS (3)Livro Caixa (4)Cálculo Inverso")});
    f.texts.push_back({3, 0, "PREENCHIMENTO ATUAL:"});
    f.texts.push_back({3, 21, cp(kModeTitle[mode]), 3});
    f.texts.push_back({1, 61, "Pagto:"});
    f.shows.push_back({1, 68, "DF_PAGTO", "", 10, [](FormRun& r) { return Value(DTOC(tax::DF_PAGTO(r.d))); }});
    f.shows.push_back({3, 61, "SELIC", "", 18, [](FormRun& r) { return Value(selic_text(r.d)); }});
    f.texts.push_back({20, 0, cp("Totais: INSS")});
    f.shows.push_back({20, 13, "INSS", kCell, 0, [dependant](FormRun& r) {
                           return Value(dependant ? r.d.sum.CARNEDEPEN : r.d.sum.CARNEINSS);
                       }});
    f.texts.push_back({20, 27, cp("Pensão")});
    f.shows.push_back({20, 34, "PENSAOM", kCell, 0, [dependant](FormRun& r) {
                           return Value(dependant ? 0.0 : r.d.tax.PENSAOM);
                       }});
    f.texts.push_back({20, 48, "Dependentes"});
    f.shows.push_back({20, 60, "NTOTDEP", kCell, 0, [dependant](FormRun& r) {
                           return Value(dependant ? 0.0 : r.d.tax.NTOTDEP);
                       }});
    const char* slots[][2] = {{"Trabalho:", "T"}, {"Aluguel:", "A"}, {"Outros:", "O"}};
    int col = 0;
    for (const auto& s : slots) {
        f.texts.push_back({21, col, s[0]});
        const char slot = s[1][0];
        f.shows.push_back({21, col + 10, std::string("tipo ") + slot, kCell, 0, [dependant, slot](FormRun& r) {
                               return Value(type_total(r.d, dependant, slot));
                           }});
        col += 25;
    }
    f.texts.push_back({22, 0, "Tipo   T=T.Autonomo  O=Outros ou A=Aluguel"});
    if ((mode == 2 || mode == 4) && !dependant) {
        FormField type{"TIPO_PF", 22, 44, "@!"};
        type.valid = [](FormRun& r, Get&) {
            const char c = r.flag("TIPO_PF");
            return tax::CHECK_LETRA(r.d, c == ' ' ? 'O' : c, 1);
        };
        f.fields.push_back(type);
    } else {
        f.shows.push_back({22, 44, "TIPO_PF", "", 1});
    }
    f.texts.push_back({23, 0, cp("Alt N=Muda o pagamento  Enter=Edita/Lançamentos  Alt A=Modo")});
    return f;
}

namespace {

// The grid of screen 2 (list 16): an in-memory grid over the person's months.
class LeaoBrowse : public Browse {
public:
    LeaoBrowse(ScreenEnv& env, RowsSource& source, const Person& person)
        : Browse(env.ui, source), env_(env), rows_(source), person_(person) {}

    int exit_key = 0;
    bool redraw_layout = false;  // the mode changed: the screen is drawn again

    void load() {
        Declaration& d = env_.d;
        grid_ = tax::read_grid(d, person_.cpf);
        for (int m = 1; m <= 13; ++m)
            for (int c = 1; c <= 7; ++c) rows_.at(std::size_t(m - 1), "C" + std::to_string(c)) = Value(grid_.at(m, c));
    }

    void set_headings() {
        Declaration& d = env_.d;
        const int mode = tax::leao_mode(d);
        const bool paid = d.sum.SO_REC;
        const char* heads[] = {"Pes.Física", "Exterior", "Livro Caixa"};
        columns.clear();
        columns.push_back(browse_column(cp(" Mês "), "MES", "", 6));
        for (int c = 0; c < 3; ++c) columns.push_back(browse_column(cp(heads[c]), "C" + std::to_string(c + 1), kCell, 12));
        columns.push_back(browse_column(deductions_heading(d, mode, person_.dependant()), "C4", kCell, 12));
        columns.push_back(browse_column(paid ? "LEAO PAGO *" : "Leao pago  ", "C5", kCell, 12));
        columns.push_back(browse_column(paid ? "L. devido  " : "L. DEVIDO *", "C6", kCell, 12));
        columns.push_back(browse_column("Corrigido", "C7", kCell, 12));
    }

    BrowseAction handle_key(int key) override {
        Declaration& d = env_.d;
        const int mode = tax::leao_mode(d);
        if (key == keys::kEsc || is_screen_key(key) || d.LSAI) {
            exit_key = d.LSAI ? keys::kEsc : key;
            return BrowseAction::Leave;
        }
        if (key == keys::kAltA) {
            d.sum.CAL_AUTO = mode % 4 + 1;
            const int now = tax::leao_mode(d);
            std::vector<std::string> lines;
            for (const std::string& l : mode_explanation(now)) lines.push_back(cp(l));
            AVISOSN(env_.ui, lines, 0, {}, cp("PRENCHIMENTO ATUAL (") + cp(kModeTitle[now]));
            redraw_layout = true;
            exit_key = 0;
            return BrowseAction::Leave;
        }
        if (key == keys::kAltN) {
            tax::MUDA_LEAO(d);
            recompute();
            set_headings();
            redraw_layout = true;
            exit_key = 0;
            return BrowseAction::Leave;
        }
        if (key == keys::kAltW) {
            if (env_.services.save) env_.services.save();
            return BrowseAction::Continue;
        }
        if (key == keys::kAltK) {
            if (env_.services.desktop_calculator) env_.services.desktop_calculator();
            return BrowseAction::Continue;
        }
        if (key == keys::kAltM) {
            clip_ = cell_value();
            return BrowseAction::Continue;
        }
        if (key == keys::kAltC) {
            if (editable()) store_cell(clip_);
            return BrowseAction::Continue;
        }
        if (key == keys::kEnter) {
            enter();
            return BrowseAction::Continue;
        }
        if (key >= 32 && key < 256 && key != keys::kDel) {
            if (editable()) edit(key);
            return BrowseAction::Continue;
        }
        if (key == keys::kEnd && current_column() >= 5) return BrowseAction::Continue;
        return Browse::handle_key(key);
    }

    // The loop with the declaration's key bindings on (Alt+W, Alt+T ...).
    void loop(int start_column) {
        open();
        set_current_column(start_column);
        draw();
        for (;;) {
            const int key = env_.ui.input.read_key(Input::kForever, Input::Mode::Normal);
            if (env_.ui.input.last_key_bound() && !env_.d.LSAI) {
                draw();
                continue;
            }
            if (handle_key(key) != BrowseAction::Continue) break;
        }
        close();
    }

    void recompute() {
        Declaration& d = env_.d;
        d.tax.LEAO_CPF = person_.cpf;
        tax::FDE_LEAO(d, 1);
        load();
    }

private:
    int month() { return int(source().position()) + 1; }
    int grid_column() const { return current_column(); }  // 1-7 for C1-C7 (0 the month)

    double cell_value() {
        const int m = month(), c = grid_column();
        if (c < 1 || m < 1 || m > 13) return 0;
        return grid_.at(m, c);
    }

    bool editable() {
        const int mode = tax::leao_mode(env_.d);
        const int m = month();
        const int c = current_column();
        return (mode == 2 || mode == 4) && m >= 1 && m <= 12 && c >= 1 && c <= 5;
    }

    void store_cell(double value) {
        Declaration& d = env_.d;
        const int m = month(), c = grid_column();
        grid_.at(m, c) = value;
        if (c == tax::LEAO_DEDUCOES) tax::CONF_CARNE(d, grid_, m, value);
        d.tax.LEAO_CPF = person_.cpf;
        tax::VE_LEAO(d, grid_, m, true);
        grid_.sum_rows();
        tax::write_grid(d, person_.cpf, grid_);
        recompute();
        refresh_all();
    }

    void edit(int first_key) {
        const Cell cell = current_cell();
        double value = cell_value();
        std::vector<Get> gets;
        gets.emplace_back(cell.row, cell.col, Var(value), kCell);
        if (first_key) env_.ui.input.push_front(first_key);
        const ReadResult r = READ(env_.ui, gets);
        if (r.escaped) {
            draw();
            return;
        }
        store_cell(value);
    }

    // Enter on a cell: edits it (modes 2 and 4) or opens the lines behind it (modes 1, 3).
    void enter() {
        Declaration& d = env_.d;
        const int mode = tax::leao_mode(d);
        const int m = month(), c = grid_column();
        if (m < 1 || m > 12 || c < 1 || c > 5) return;
        if (mode == 2 || mode == 4) {
            edit(0);
            return;
        }
        static const char kinds[] = {'F', 'E', 'L', 'P', 'I'};
        env_.LEAO_KIND = kinds[c - 1];
        env_.LEAO_MONTH = m;
        const int list = c >= 4 ? 24 : mode == 3 ? 18 : 17;
        d.tax.LEAO_CPF = person_.cpf;
        const int mode_of_list = carne_list_mode(env_.LEAO_KIND, m);
        const ListReturn r = env_.services.run_list ? env_.services.run_list(env_, list, mode_of_list) : ListReturn{false};
        if (!r.available) {
            env_.op().error(cp("Os lançamentos dessa coluna ainda não estão disponíveis nesta versão."));
            return;
        }
        recompute();
        refresh_all();
    }

    ScreenEnv& env_;
    RowsSource& rows_;
    const Person& person_;
    tax::LeaoGrid grid_;
    double clip_ = 0;
};

}  // namespace

int RENDPF(ScreenEnv& env, int /*screen*/) {
    Declaration& d = env.d;
    Person person;
    if (d.OPCIR_1 == 22) {
        const std::vector<Person> deps = dependants(d);
        if (deps.empty()) {
            env.op().error(cp("Sem dependentes para usar essa opção"));
            return keys::kEsc;
        }
        std::vector<std::string> rows;
        int start = 0;
        for (std::size_t i = 0; i < deps.size(); ++i) {
            rows.push_back(transform(Value(deps[i].cpf), "@R 999.999.999-99") + " - " + deps[i].name);
            if (start == 0 && has_grid(d, deps[i].cpf)) start = int(i);
        }
        const int k = pick_text(env, "Dependente", rows, start);
        if (k < 0) return keys::kEsc;
        person = deps[std::size_t(k)];
    }
    env.CPFDEPEN = person.cpf;
    d.tax.LEAO_CPF = person.cpf;
    // The person's record of the grid, created when missing.
    if (!has_grid(d, person.cpf)) tax::write_grid(d, person.cpf, tax::LeaoGrid{});

    RowsSource source({"MES", "C1", "C2", "C3", "C4", "C5", "C6", "C7"});
    for (int m = 1; m <= 13; ++m) source.add_row({Value(month_label(m)), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    int key = keys::kEsc;
    for (;;) {
        const int mode = tax::leao_mode(d);
        FormRun f(env, carne_form(mode, person.dependant()));
        f.locals["PESSOA"] = Value(person.dependant() ? "Dependente CPF " + transform(Value(person.cpf), "@R 999.999.999-99") +
                                                           " " + person.name
                                                     : std::string("Rendimento do Titular"));
        f.open(2);
        if ((mode == 2 || mode == 4) && !person.dependant()) {
            tax::LeaoGrid g = tax::read_grid(d, "");
            tax::APREVID(d, g);
            tax::write_grid(d, "", g);
        }
        LeaoBrowse grid(env, source, person);
        grid.cell_cursor = true;
        grid.frame = Browse::Frame::None;
        grid.top = kGridTop;
        grid.bottom = kGridBottom;
        grid.left = 0;
        grid.right = 79;
        grid.frozen = 1;
        grid.start_at_top = true;
        grid.recompute();
        grid.set_headings();
        f.paint_values();
        form_hint(env.ui, cp("Alt A ou mouse no Número() Muda o modo de preenchimento - Alt N ou mouse no * Muda o pagamento para ") +
                              (d.sum.SO_REC ? cp("LEÃO DEVIDO") : cp("LEÃO PAGO  ")));
        grid.loop(1);
        if (grid.redraw_layout && !d.LSAI) continue;
        key = grid.exit_key;
        // The default type of the titular's income in modes 2 and 4.
        if ((mode == 2 || mode == 4) && !person.dependant() && !d.LSAI && !is_hot_key(key) && key != keys::kAltT) {
            f.paint_values();
            f.screen_keys = false;
            f.read();
        }
        break;
    }
    d.tax.LEAO_CPF = person.cpf;
    tax::FDE_LEAO(d, 1);
    d.tax.LEAO_CPF.clear();
    tax::CALC(d, 7, 0);
    return key;
}

}  // namespace tarvo
