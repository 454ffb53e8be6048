// Screen 9: variable income, one monthly grid at a time: common operations (91, 94), day
// trade (92, 95) and real-estate funds (93, 96), of the titular (91-93) or of a dependant
// (94-96). The grid shows the rows with their labels; the typed rows are edited, the
// computed ones follow each accepted value through the variable-income computation.
#include <algorithm>

#include "core/cp850.h"
#include "core/operator.h"
#include "core/text.h"
#include "entry/browse.h"
#include "entry/form_layout.h"
#include "entry/memory_grid.h"
#include "model/declaration.h"
#include "screens/dependants.h"
#include "screens/forms.h"
#include "screens/hints.h"
#include "screens/screen_env.h"
#include "tax/annual.h"
#include "tax/variable_income.h"
#include "ui/keys.h"
#include "ui/read.h"
#include "ui/ui.h"

namespace tarvo {
namespace {

constexpr int kRvGridTop = 4, kRvGridBottom = 23;  // screen rows of the grid

const char* rv_kind_title(char kind) {
    switch (kind) {
        case '2': return "Renda Variável - Operações Day-Trade";
        case '3': return "Renda Variável - Fundos de Investimento Imobiliário";
        default: return "Renda Variável - Operações Comuns";
    }
}

// The grid of one person and kind on the browse of a memory grid: column 0 the row labels
// (frozen), 1-12 the months.
class VariableIncomeGrid {
public:
    VariableIncomeGrid(ScreenEnv& env, char kind, const std::string& person)
        : env_(env), rv_(tax::PRENCHE_MAT(env.d, kind, person)), grid_(rv_.fund() ? "RENFIN" : "RENVAR", columns(kind), rv_.row_count()) {
        grid_.frozen = 1;
        grid_.start_column = 1;
        grid_.clipboard = &clip_;
        grid_.services = &env.services;
        grid_.enter_moves_down = true;
        const std::vector<std::string>& labels = tax::rv_labels(rv_.kind);
        for (int r = 0; r < rv_.row_count(); ++r) grid_.at(r, 0) = Value(labels[std::size_t(r)]);
        grid_.editable = [this](const MemoryGrid&, int row, int col) {
            return col >= 1 && tax::VE_CELULA_RV(rv_.kind, row + 1, col).editable;
        };
        grid_.recompute = [this](MemoryGrid& g, int row, int col, const Value&) {
            accept(row + 1, col, g.at(row, col).number());
            return true;
        };
        grid_.closes = [this](int key) { return is_screen_key(key) || env_.state.LSAI; };
        // Enter: the cell's note first (the rows typed in the other grid), then the edit when
        // the cell takes a value.
        grid_.keys[keys::kEnter] = [this](GridView& view) {
            enter(view);
            return GridKey::Continue;
        };
        show();
    }

    // The grid with the declaration's key bindings on (Alt+W, Alt+T ...); answers the key
    // that ended it.
    int loop() {
        const GridExit exit = browse_on_screen(env_.ui, grid_, kRvGridTop, kRvGridBottom,
                                               {keys::kAltM, keys::kAltC, keys::kAltS, keys::kAltK},
                                               [this] { return env_.state.LSAI; });
        return env_.state.LSAI ? keys::kEsc : exit.last_key;
    }

    // GRAVA_RV: the grid to the declaration's working copy.
    void store() { tax::GRAVA_RV(env_.d, rv_); }

private:
    static std::vector<GridColumn> columns(char kind) {
        std::vector<GridColumn> c;
        const std::string& heading = tax::rv_heading(kind);
        c.push_back({heading, "", int(std::max(heading.size(), tax::rv_labels(kind).front().size()))});
        for (const std::string& month : tax::rv_month_headings()) c.push_back({month, kMoney, 0});
        return c;
    }

    // The computed rows as the computation left them.
    void show() {
        for (int r = 1; r <= rv_.row_count(); ++r)
            for (int m = 1; m <= 12; ++m) grid_.at(r - 1, m) = Value(rv_.at(r, m));
    }

    // An accepted cell: the whole grid recomputed and stored at once, so that a save taken
    // while the grid is open (Alt+W, Alt+T, the automatic one) has it.
    void accept(int row, int month, double value) {
        rv_.at(row, month) = value;
        tax::SOMA_RENVAR(rv_);
        store();
        show();
    }

    void enter(GridView& view) {
        const int row = view.row() + 1, month = view.col();
        if (month < 1 || month > 12) return;
        const tax::RvCellRule rule = tax::VE_CELULA_RV(rv_.kind, row, month);
        if (!rule.note.empty()) {
            if (rule.editable) env_.op().message(rule.note);
            else env_.op().error(rule.note);
        }
        if (rule.editable) view.GETMTX(0);
        view.refresh_all();
    }

    ScreenEnv& env_;
    tax::RvGrid rv_;
    MemoryGrid grid_;
    Value clip_;
};

}  // namespace

// The heading of screen 9: the grid's title and whose grid it is.
FormDef variable_income_form(char kind) {
    FormDef f = screen_form(std::string("variable-income-") + kind, {});
    f.frame = 0;  // the whole screen window, no box: the grid draws below
    f.locals = {{"PESSOA", Value(std::string())}};
    std::string layout = std::string("\n    {3}") + rv_kind_title(kind) + "{}\n@PESSOA.......................................................................\n";
    apply_layout(f, layout, {{"PESSOA", painted("PESSOA", "", 78)}});
    return f;
}

int RENDVAR(ScreenEnv& env) {
    Declaration& d = env.d;
    const int sub = env.state.OPCIR_1;
    const bool dependant = sub >= 94 && sub <= 96;
    const char kind = char('1' + (sub >= 91 && sub <= 96 ? (sub - 91) % 3 : 0));
    DependantPerson person;
    if (dependant) {
        // The list starts on the first dependant with a grid of this kind.
        const std::vector<std::string> stored = tax::rv_persons(d, kind);
        const std::optional<DependantPerson> picked = pick_dependant(env, "CPF Dependente", [&stored](const std::string& cpf) {
            return std::find(stored.begin(), stored.end(), cpf) != stored.end();
        });
        if (!picked) return keys::kEsc;
        person = *picked;
    }
    FormRun f(env, variable_income_form(kind));
    f.locals["PESSOA"] = Value(dependant ? dependant_heading(person) : std::string("Titular"));
    f.open(9);
    f.paint_values();
    MRODAPE(env.ui, 16);
    VariableIncomeGrid grid(env, kind, person.cpf);
    const int key = grid.loop();
    // Leaving the declaration from the grid (Alt+T) has saved it, or left it unsaved.
    if (env.state.LSAI) return key;
    form_hint(env.ui, "Gravando..");
    grid.store();
    // The year's figures and the summary that shows them.
    tax::CALC_GRV(d);
    tax::CALC(d, 7, 0);
    return key;
}

}  // namespace tarvo
