#include "entry/memory_grid.h"

#include "core/cp850.h"
#include "core/picture.h"
#include "core/text.h"
#include "entry/calculator.h"
#include "entry/cell_edit.h"
#include "entry/services.h"
#include "ui/keys.h"
#include "ui/messages.h"
#include "ui/ui.h"

namespace tarvo {

namespace {

std::string field_name(std::size_t col) { return "C" + std::to_string(col); }

std::vector<std::string> field_names(std::size_t n) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i) names.push_back(field_name(i));
    return names;
}

}  // namespace

MemoryGrid::MemoryGrid(std::string n, std::vector<GridColumn> cols, int row_count)
    : name(std::move(n)), columns(std::move(cols)), rows_(std::make_unique<RowsSource>(field_names(columns.size()))) {
    for (int r = 0; r < row_count; ++r) rows_->add_row(std::vector<Value>(columns.size(), Value()));
}

int MemoryGrid::rows() const { return int(rows_->size()); }
Value& MemoryGrid::at(int row, int col) { return rows_->at(std::size_t(row), field_name(std::size_t(col))); }
const Value& MemoryGrid::at(int row, int col) const { return rows_->at(std::size_t(row), field_name(std::size_t(col))); }

bool FX_RT(MemoryGrid& grid, int row, int col, const Value& former) {
    return grid.recompute ? grid.recompute(grid, row, col, former) : true;
}

// ---------------------------------------------------------------- GridView

GridView::GridView(Ui& ui, MemoryGrid& g) : Browse(ui, g.source()), grid(g), ui_(ui) {
    cell_cursor = true;
    append_row = false;
    start_at_top = true;
    frozen = g.frozen;
    top = g.top;
    left = g.left;
    bottom = g.bottom;
    right = g.right;
    frame = Frame::Box;
    title = g.title;
    hint = g.hint;
    for (std::size_t c = 0; c < g.columns.size(); ++c)
        columns.push_back(browse_column(g.columns[c].heading, field_name(c), g.columns[c].mask, g.columns[c].width));
}

bool GridView::set_cell(const Value& value) {
    const int r = row(), c = col();
    const Value former = grid.at(r, c);
    grid.at(r, c) = value;
    if (!FX_RT(grid, r, c, former)) {
        grid.at(r, c) = former;
        return false;
    }
    refresh_all();
    return true;
}

void GridView::GETMTX(int first_key) {
    const int r = row(), c = col();
    if (empty() || (grid.editable && !grid.editable(grid, r, c))) {
        BEEP_ERRO(ui_);
        return;
    }
    Value v = grid.at(r, c);
    const Cell cell = current_cell();
    CellEdit e;
    e.row = cell.row;
    e.col = cell.col;
    e.width = std::max(cell.width, 1);
    e.picture = grid.columns[std::size_t(c)].mask;
    e.first_key = first_key;
    e.valid = [&](Value& typed) { return set_cell(typed); };
    const CellEditResult result = edit_cell(ui_, v, e);
    if (!result.escaped) {
        switch (result.last_key) {
            case keys::kUp:
            case keys::kDown:
            case keys::kPgUp:
            case keys::kPgDn: move(result.last_key); break;
            default:
                if (grid.enter_moves_down) move(keys::kDown);
                break;
        }
    }
    draw();
}

BrowseAction GridView::handle_key(int key) {
    last_key = key;
    if (auto k = grid.keys.find(key); k != grid.keys.end()) {
        if (k->second(*this) == GridKey::Leave) return BrowseAction::Leave;
        refresh_all();
        return BrowseAction::Continue;
    }
    if (key == keys::kEsc || key == keys::kTab || (grid.closes && grid.closes(key))) return BrowseAction::Leave;
    switch (key) {
        case keys::kEnter: GETMTX(0); return BrowseAction::Continue;
        case keys::kAltM:
            if (grid.clipboard && !empty()) *grid.clipboard = grid.at(row(), col());
            return BrowseAction::Continue;
        case keys::kAltC: {
            if (!grid.clipboard || empty()) return BrowseAction::Continue;
            const Value clip = *grid.clipboard;
            const Value& current = grid.at(row(), col());
            const bool editable = !grid.editable || grid.editable(grid, row(), col());
            if (clip.type() != current.type() || !editable || (clip.is_text() && clip.text().empty())) {
                BEEP_ERRO(ui_);
                return BrowseAction::Continue;
            }
            set_cell(clip);
            return BrowseAction::Continue;
        }
        case keys::kAltS: {
            const std::optional<double> result = CALCULADORA(ui_, true);
            if (result && !empty() && (!grid.editable || grid.editable(grid, row(), col())))
                set_cell(calculator_value(grid.at(row(), col()), *result, 0));
            draw();
            return BrowseAction::Continue;
        }
        case keys::kAltK: {
            const bool started = (grid.services ? *grid.services : EntryServices::none()).desktop_calculator();
            if (!started) CALCULADORA(ui_, false);
            draw();
            return BrowseAction::Continue;
        }
        case keys::kMouse: return Browse::handle_key(key);
        default: break;
    }
    if (key >= 32 && key <= 255 && key != 127) {
        GETMTX(key);
        return BrowseAction::Continue;
    }
    if (move(key)) draw();
    return BrowseAction::Continue;
}

GridExit MBROWSE(Ui& ui, MemoryGrid& grid) {
    GridView view(ui, grid);
    view.open();
    if (grid.start_column > 0) {
        view.set_current_column(grid.start_column);
        view.draw();
    }
    for (;;) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Plain);
        if (view.handle_key(key) != BrowseAction::Continue) break;
    }
    view.close();
    return {view.last_key};
}

GridExit browse_on_screen(Ui& ui, MemoryGrid& grid, int top, int bottom, const std::vector<int>& own_keys,
                          const std::function<bool()>& leaving) {
    GridView view(ui, grid);
    view.frame = Browse::Frame::None;
    view.top = top;
    view.bottom = bottom;
    view.left = 0;
    view.right = Screen::kCols - 1;
    view.open();
    view.set_current_column(grid.start_column);
    view.draw();
    // The grid's own keys win over the bound ones (the menu bar's letters, the declaration's keys).
    struct OwnKeys {
        Input& input;
        const std::vector<int>& keys;
        OwnKeys(Input& in, const std::vector<int>& k) : input(in), keys(k) {
            for (int key : keys) input.push_key(key, {});
        }
        ~OwnKeys() {
            for (int key : keys) input.pop_key(key);
        }
    } own{ui.input, own_keys};
    for (;;) {
        const int key = ui.input.read_key(Input::kForever, Input::Mode::Normal);
        if (ui.input.last_key_bound() && !(leaving && leaving())) {
            view.refresh_all();
            continue;
        }
        if (view.handle_key(key) != BrowseAction::Continue) break;
    }
    view.close();
    return {view.last_key};
}

}  // namespace tarvo
