// The in-memory grid engine (MBROWSE, GETMTX, FX_RT): a grid of values held in memory
// (the twelve months of an amount, the Carnê-Leão months, capital-gain instalments ...)
// edited cell by cell on the browse grid. A grid is a description: columns with headings
// and masks, which cells may be edited, the recomputation after a cell changes (FX_RT)
// and the grid's own keys.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/value.h"
#include "entry/browse.h"

namespace tarvo {

struct Ui;
class GridView;
class EntryServices;

struct GridColumn {
    std::string heading;  // code page 850
    std::string mask;
    int width = 0;        // cells; 0 from the mask
};

// What a grid key asks of the loop.
enum class GridKey { Continue, Leave };

class MemoryGrid {
public:
    MemoryGrid(std::string name, std::vector<GridColumn> columns, int rows);

    std::string name;
    std::vector<GridColumn> columns;
    int frozen = 0;
    int top = 3, left = 10, bottom = 21, right = 69;  // the dialog, border included
    std::string title;
    std::string hint;

    // Cells may be edited while true (all by default).
    std::function<bool(const MemoryGrid&, int row, int col)> editable;
    // FX_RT: after cell (row, col) changed (its former value given): the derived cells and
    // totals. False refuses the value (it goes back to the former one).
    std::function<bool(MemoryGrid&, int row, int col, const Value& former)> recompute;
    // The grid's own keys, checked before the engine's.
    std::map<int, std::function<GridKey(GridView&)>> keys;
    // Keys that close the grid besides Esc and Tab (the screen hot keys).
    std::function<bool(int key)> closes;
    Value* clipboard = nullptr;                 // the internal clipboard of Alt+M and Alt+C
    EntryServices* services = nullptr;          // Alt+K's calculator outside the program (none: the defaults)
    bool enter_moves_down = true;               // after an edit Enter goes to the row below
    int start_column = 0;                       // the column the cursor starts on

    int rows() const;
    Value& at(int row, int col);  // 0-based
    const Value& at(int row, int col) const;
    RowsSource& source() { return *rows_; }

private:
    std::unique_ptr<RowsSource> rows_;
};

// FX_RT(grid, row, col): recomputes a grid after a cell changed; false when refused.
bool FX_RT(MemoryGrid& grid, int row, int col, const Value& former);

// The browse of a memory grid.
class GridView : public Browse {
public:
    GridView(Ui& ui, MemoryGrid& grid);
    MemoryGrid& grid;
    int row() const { return int(current_position()); }
    int col() const { return current_column(); }
    int last_key = 0;

    BrowseAction handle_key(int key) override;
    // GETMTX: edits the current cell (first_key: a typed character that starts it).
    void GETMTX(int first_key = 0);
    // Puts a value into the current cell as if typed (FX_RT runs); false when refused.
    bool set_cell(const Value& value);

private:
    Ui& ui_;
};

struct GridExit {
    int last_key = 0;
};

// MBROWSE / MOSBROW: the grid in its dialog until Esc, Tab or a closing key.
GridExit MBROWSE(Ui& ui, MemoryGrid& grid);

// A grid drawn without a frame across rows top..bottom of a screen, the cursor on
// grid.start_column, read with the key bindings on (the declaration's Alt+W, Alt+T ...) but
// for `own_keys`, which the grid handles itself. After a bound key the grid is drawn again,
// unless `leaving` says the bound key ended the work. Until Esc, Tab or a closing key.
GridExit browse_on_screen(Ui& ui, MemoryGrid& grid, int top, int bottom, const std::vector<int>& own_keys,
                          const std::function<bool()>& leaving);

}  // namespace tarvo
