// Screen 2: income received from individuals and the monthly Carnê-Leão of the titular or of
// a dependant, with its four filling modes, the twelve-month grid and the lines behind it.
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/operator.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/memory_grid.h"
#include "screens/carne_lists.h"
#include "screens/dependants.h"
#include "entry/field_checks.h"
#include "entry/form_layout.h"
#include "screens/forms.h"
#include "screens/screen_env.h"
#include "model/declaration.h"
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
    const auto cell = [](std::string name, std::function<Value(FormRun&)> value) {
        return painted(std::move(name), kCell, 0, std::move(value));
    };
    const auto slot = [dependant, cell](char which) {
        return cell(std::string("tipo ") + which, [dependant, which](FormRun& r) { return Value(type_total(r.d, dependant, which)); });
    };
    // The mode's title (14 cells each); T, A, O the totals of the three types, t TIPO_PF.
    std::string layout = R"(
    {3}(3)Rend. Tribut.Recebido de P.Físicas e apuração do recolhimento mensal
@PESSOA..................................................... Pagto: @DF_PAGTO.
ALT A Troca (1)Fonte INDIVIDUAL (2)Só TOTAIS (3)Livro Caixa (4)Cálculo Inverso
)";
    layout += std::string("PREENCHIMENTO ATUAL: {3}") + kModeTitle[mode] + "{}                          @SELIC............";
    layout += R"(
















Totais: INSS @INSS......   Pensão @PENSAOM...   Dependentes @NTOTDEP...
Trabalho: @T.........    Aluguel:  @A.........    Outros:   @O.........
Tipo   T=T.Autonomo  O=Outros ou A=Aluguel  @t
Alt N=Muda o pagamento  Enter=Edita/Lançamentos  Alt A=Modo
)";
    std::vector<LayoutItem> items = {
        {"PESSOA", painted("PESSOA", "", 60)},
        {"DF_PAGTO", painted("DF_PAGTO", "", 10, [](FormRun& r) { return Value(DTOC(tax::DF_PAGTO(r.d))); })},
        {"SELIC", painted("SELIC", "", 18, [](FormRun& r) { return Value(selic_text(r.d)); })},
        {"INSS", cell("INSS", [dependant](FormRun& r) { return Value(dependant ? r.d.sum.CARNEDEPEN : r.d.sum.CARNEINSS); })},
        {"PENSAOM", cell("PENSAOM", [dependant](FormRun& r) { return Value(dependant ? 0.0 : r.d.tax.PENSAOM); })},
        {"NTOTDEP", cell("NTOTDEP", [dependant](FormRun& r) { return Value(dependant ? 0.0 : r.d.tax.NTOTDEP); })},
        {"T", slot('T')},
        {"A", slot('A')},
        {"O", slot('O')}};
    // The type of the income is typed in the modes of the totals (the titular's only).
    if ((mode == 2 || mode == 4) && !dependant)
        items.push_back({"t", with_valid(entry_field("TIPO_PF", "@!"), [](FormRun& r, Get&) {
                             const char c = r.flag("TIPO_PF");
                             return tax::CHECK_LETRA(r.d, c == ' ' ? 'O' : c, 1);
                         })});
    else
        items.push_back({"t", painted("TIPO_PF", "", 1)});
    apply_layout(f, layout, items);
    return f;
}

namespace {

// The grid of screen 2 (list 16): an in-memory grid of the list engine over the person's
// months (column 0 the month, 1-7 the seven amounts; row 12 the totals).
class LeaoGrid16 {
public:
    LeaoGrid16(ScreenEnv& env, const Person& person)
        : env_(env), person_(person), grid_("16", columns(env.d, person), 13) {
        grid_.frozen = 1;
        grid_.start_column = 1;
        grid_.clipboard = &clip_;
        grid_.enter_moves_down = true;
        grid_.editable = [this](const MemoryGrid&, int row, int col) { return editable(row, col); };
        grid_.recompute = [this](MemoryGrid& g, int row, int col, const Value&) {
            store_cell(row + 1, col, g.at(row, col).number());
            return true;
        };
        grid_.closes = [this](int key) { return is_screen_key(key) || env_.state.LSAI; };
        grid_.keys[keys::kAltA] = [this](GridView&) {
            Declaration& d = env_.d;
            d.sum.CAL_AUTO = tax::leao_mode(d) % 4 + 1;
            const int now = tax::leao_mode(d);
            std::vector<std::string> lines;
            for (const std::string& l : mode_explanation(now)) lines.push_back(cp(l));
            AVISOSN(env_.ui, lines, 0, {}, cp("PRENCHIMENTO ATUAL (") + cp(kModeTitle[now]));
            redraw_layout = true;
            return GridKey::Leave;
        };
        grid_.keys[keys::kAltN] = [this](GridView&) {
            tax::MUDA_LEAO(env_.d);
            recompute();
            redraw_layout = true;
            return GridKey::Leave;
        };
        grid_.keys[keys::kEnter] = [this](GridView& view) {
            enter(view);
            return leave_key_ ? GridKey::Leave : GridKey::Continue;
        };
        grid_.keys[keys::kEnd] = [](GridView& view) {
            // End goes no further than the columns typed.
            if (view.col() < 5 && view.move(keys::kEnd)) view.draw();
            return GridKey::Continue;
        };
        grid_.services = &env.services;
        for (int m = 1; m <= 13; ++m) grid_.at(m - 1, 0) = Value(month_label(m));
    }

    bool redraw_layout = false;  // the mode or the paid/due choice changed: the screen is drawn again

    // The loop with the declaration's key bindings on (Alt+W, Alt+T ...); answers the key
    // that ended it.
    int loop() {
        const GridExit exit = browse_on_screen(env_.ui, grid_, kGridTop, kGridBottom,
                                               {keys::kAltA, keys::kAltN, keys::kAltM, keys::kAltC, keys::kAltS, keys::kAltK},
                                               [this] { return env_.state.LSAI; });
        if (redraw_layout) return 0;
        if (leave_key_) return leave_key_;
        return env_.state.LSAI ? keys::kEsc : exit.last_key;
    }

    // FDE_LEAO(1) for the person and the grid read again.
    void recompute() {
        Declaration& d = env_.d;
        d.tax.LEAO_CPF = person_.cpf;
        tax::FDE_LEAO(d, 1);
        load();
    }

private:
    static std::vector<GridColumn> columns(const Declaration& d, const Person& person) {
        const int mode = tax::leao_mode(d);
        const bool paid = d.sum.SO_REC;
        std::vector<GridColumn> c;
        c.push_back({cp(" Mês "), "", 6});
        for (const char* h : {"Pes.Física", "Exterior", "Livro Caixa"}) c.push_back({cp(h), kCell, 12});
        c.push_back({deductions_heading(d, mode, person.dependant()), kCell, 12});
        c.push_back({paid ? "LEAO PAGO *" : "Leao pago  ", kCell, 12});
        c.push_back({paid ? "L. devido  " : "L. DEVIDO *", kCell, 12});
        c.push_back({"Corrigido", kCell, 12});
        return c;
    }

    void load() {
        leao_ = tax::read_grid(env_.d, person_.cpf);
        for (int m = 1; m <= 13; ++m)
            for (int c = 1; c <= 7; ++c) grid_.at(m - 1, c) = Value(leao_.at(m, c));
    }

    // Modes 2 and 4 type the months (rows 1-12) of columns 1-5.
    bool editable(int row, int col) const {
        const int mode = tax::leao_mode(env_.d);
        return (mode == 2 || mode == 4) && row >= 0 && row < 12 && col >= 1 && col <= 5;
    }

    // A typed cell: the deductions split, the row's due tax, the totals, the person's record.
    void store_cell(int month, int col, double value) {
        Declaration& d = env_.d;
        leao_.at(month, col) = value;
        if (col == tax::LEAO_DEDUCOES) tax::CONF_CARNE(d, leao_, month, value);
        d.tax.LEAO_CPF = person_.cpf;
        tax::VE_LEAO(d, leao_, month, true);
        leao_.sum_rows();
        tax::write_grid(d, person_.cpf, leao_);
        recompute();
    }

    // Enter on a cell: edits it (modes 2 and 4) or opens the lines behind it (modes 1, 3).
    void enter(GridView& view) {
        Declaration& d = env_.d;
        const int mode = tax::leao_mode(d);
        const int m = view.row() + 1, c = view.col();
        if (m < 1 || m > 12 || c < 1 || c > 5) return;
        if (mode == 2 || mode == 4) {
            view.GETMTX(0);
            return;
        }
        static const char kinds[] = {'F', 'E', 'L', 'P', 'I'};
        env_.LEAO_KIND = kinds[c - 1];
        env_.LEAO_MONTH = m;
        const int list = c >= 4 ? 24 : mode == 3 ? 18 : 17;
        d.tax.LEAO_CPF = person_.cpf;
        const int mode_of_list = carne_list_mode(env_.LEAO_KIND, m);
        const ListReturn r = env_.services.run_list(env_, list, mode_of_list);
        if (!r.available) {
            env_.op().error(cp("Os lançamentos dessa coluna ainda não estão disponíveis nesta versão."));
            return;
        }
        recompute();
        view.refresh_all();
        // Alt+T (or a screen key) in the lines leaves the screen with it.
        if (r.leave || r.key == keys::kAltT) leave_key_ = keys::kAltT;
        else if (is_hot_key(r.key)) leave_key_ = r.key;
    }

    ScreenEnv& env_;
    const Person& person_;
    MemoryGrid grid_;
    tax::LeaoGrid leao_;
    Value clip_;
    int leave_key_ = 0;  // a key that ended the lines and leaves the screen too
};

}  // namespace

int RENDPF(ScreenEnv& env, int /*screen*/) {
    Declaration& d = env.d;
    Person person;
    if (env.state.OPCIR_1 == 22) {
        const std::optional<DependantPerson> picked =
            pick_dependant(env, "Dependente", [&d](const std::string& cpf) { return has_grid(d, cpf); });
        if (!picked) return keys::kEsc;
        person = {picked->cpf, picked->name};
    }
    env.CPFDEPEN = person.cpf;
    d.tax.LEAO_CPF = person.cpf;
    // The person's record of the grid, created when missing.
    if (!has_grid(d, person.cpf)) tax::write_grid(d, person.cpf, tax::LeaoGrid{});

    int key = keys::kEsc;
    for (;;) {
        const int mode = tax::leao_mode(d);
        FormRun f(env, carne_form(mode, person.dependant()));
        f.locals["PESSOA"] = Value(person.dependant() ? dependant_heading({person.cpf, person.name})
                                                     : std::string("Rendimento do Titular"));
        f.open(2);
        if ((mode == 2 || mode == 4) && !person.dependant()) {
            tax::LeaoGrid g = tax::read_grid(d, "");
            tax::APREVID(d, g);
            tax::write_grid(d, "", g);
        }
        LeaoGrid16 grid(env, person);
        grid.recompute();
        f.paint_values();
        form_hint(env.ui, cp("Alt A ou mouse no Número() Muda o modo de preenchimento - Alt N ou mouse no * Muda o pagamento para ") +
                              (d.sum.SO_REC ? cp("LEÃO DEVIDO") : cp("LEÃO PAGO  ")));
        key = grid.loop();
        if (grid.redraw_layout && !env.state.LSAI) continue;
        // The default type of the titular's income in modes 2 and 4.
        if ((mode == 2 || mode == 4) && !person.dependant() && !env.state.LSAI && !is_hot_key(key) && key != keys::kAltT) {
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
