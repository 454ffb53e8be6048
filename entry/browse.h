// The browse grid: rows of a data source shown as columns in a window, with a current
// row (or cell), paging, horizontal scrolling behind frozen leading columns, jumps to the
// nearest entry by a typed prefix, order switching keys and key hooks. Pick lists use it
// as it is; the list editors build on it (cell cursor, the new row below the last one,
// their own keys through handle_key).
//
// Sources are cursors: the grid keeps the positions of the rows on the page and reads
// only the rows it shows, so a page costs about a page of record reads whatever the size
// of the table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace tarvo {

struct Ui;
class LDialog;

namespace store {
class Access;
class Table;
}  // namespace store

// ---------------------------------------------------------------- data sources

// A cursor over rows. Moving never passes the ends (the SKIPPED behaviour of list
// browsers): skip() answers how many rows it really moved.
class BrowseSource {
public:
    using Position = std::uint64_t;  // identifies a row (a record number, a row index)

    virtual ~BrowseSource() = default;
    virtual bool go_top() = 0;       // false when there is no row
    virtual bool go_bottom() = 0;    // false when there is no row
    virtual bool valid() const = 0;  // positioned on a row that is shown
    virtual long skip(long n) = 0;
    virtual Position position() const = 0;
    virtual bool go_to(Position p) = 0;  // false when that row is gone
    // A field of the current row by name (empty Value when unknown).
    virtual Value get(std::string_view field) const = 0;
    // Display width of a field (0 when unknown).
    virtual int width_of(std::string_view) const { return 0; }

    // Orders: 0 the natural order, 1..order_count() the index orders.
    virtual std::size_t order_count() const { return 0; }
    virtual std::size_t order() const { return 0; }
    virtual void set_order(std::size_t) {}  // keeps the current row
    // Positions on the first row whose key in the current order starts with `prefix`
    // (true), or else on the nearest following row, or the last row (false).
    virtual bool seek(std::string_view) { return false; }
};

// A table open in its work area, in its index orders, optionally filtered. The filter is
// set on the table while the source lives; the table's own filter comes back after.
class TableSource : public BrowseSource {
public:
    using Filter = std::function<bool(const store::Table&)>;
    TableSource(store::Access& access, store::Table& table, Filter filter = {});
    ~TableSource() override;

    bool go_top() override;
    bool go_bottom() override;
    bool valid() const override;
    long skip(long n) override;
    Position position() const override;
    bool go_to(Position p) override;
    Value get(std::string_view field) const override;
    int width_of(std::string_view field) const override;
    std::size_t order_count() const override;
    std::size_t order() const override;
    void set_order(std::size_t order) override;
    bool seek(std::string_view prefix) override;

    store::Table& table() { return table_; }

private:
    store::Access& access_;
    store::Table& table_;
    Filter saved_filter_;
    bool own_filter_ = false;
};

// Rows held in memory: named fields, values by row; optional orders by a text key.
class RowsSource : public BrowseSource {
public:
    using Key = std::function<std::string(const RowsSource&, std::size_t row)>;
    explicit RowsSource(std::vector<std::string> fields);

    std::size_t add_row(std::vector<Value> values);  // the row's index
    std::size_t size() const { return rows_.size(); }
    Value& at(std::size_t row, std::string_view field);
    const Value& at(std::size_t row, std::string_view field) const;
    // Adds an order (its number) sorted by the key; sort_orders() after rows change.
    std::size_t add_order(Key key);
    void sort_orders();

    bool go_top() override;
    bool go_bottom() override;
    bool valid() const override { return rank_ < rows_.size(); }
    long skip(long n) override;
    Position position() const override;
    bool go_to(Position p) override;
    Value get(std::string_view field) const override;
    std::size_t order_count() const override { return orders_.size(); }
    std::size_t order() const override { return order_; }
    void set_order(std::size_t order) override;
    bool seek(std::string_view prefix) override;

private:
    struct Order {
        Key key;
        std::vector<std::size_t> rows;  // row indexes in key order
        std::vector<std::string> keys;  // their keys, same order
        std::vector<std::size_t> rank;  // row index -> place
    };
    std::size_t field_index(std::string_view field) const;
    std::size_t row_at(std::size_t rank) const;
    std::size_t rank_of(std::size_t row) const;

    std::vector<std::string> fields_;
    std::vector<std::vector<Value>> rows_;
    std::vector<Order> orders_;
    std::size_t order_ = 0;
    std::size_t rank_ = 0;  // place of the current row in the current order
};

// ---------------------------------------------------------------- the grid

// A column: heading lines, what is shown, the field an editor writes, the picture.
struct BrowseColumn {
    std::vector<std::string> heading;                 // heading lines, CP850
    std::string field;                                // stored field; shown when `value` is empty
    std::function<Value(const BrowseSource&)> value;  // the expression shown
    std::string picture;                              // display (and edit) mask
    int width = 0;                                    // cells; 0 = from the picture, the field or the heading
    std::string footer;                               // a line under the column ("" for none)
};

// A column of one heading line over a field.
BrowseColumn browse_column(std::string heading, std::string field, std::string picture = {}, int width = 0);

enum class BrowseAction {
    Continue,  // go on browsing (the page is drawn again from the current row)
    Leave,     // end the browse, nothing taken
    Take,      // end the browse, the current row taken
};

// A typed character that jumps: which characters, the order to seek in, and whether
// letters are turned to upper case first (orders on UPPER(...)).
struct JumpRule {
    enum class Chars { Digits, Letters, Any };
    Chars chars = Chars::Any;
    std::size_t order = 1;
    bool upper = true;
};

struct BrowseColors {
    std::uint8_t normal = 0x1F;     // cells and separators
    std::uint8_t heading = 0x1E;    // headings, footers, the footer line
    std::uint8_t highlight = 0x4F;  // the current row (or cell)
    std::uint8_t row = 0x1F;        // the rest of the current row in cell-cursor mode
    std::uint8_t frame = 0x1F;      // the window's box and title
};

struct BrowseResult {
    bool taken = false;  // a row was taken (Enter or a hook's Take)
    int last_key = 0;
    BrowseSource::Position position = 0;  // the row taken, or current at the end
    bool on_row = false;                  // there was a current row at the end
};

class Browse {
public:
    using Hook = std::function<BrowseAction(Browse&)>;
    // Box: a titled dialog, the screen under it restored on close. None: the grid fills the
    // rectangle of the current screen and stays drawn.
    enum class Frame { None, Box };

    Browse(Ui& ui, BrowseSource& source);
    virtual ~Browse();
    Browse(const Browse&) = delete;
    Browse& operator=(const Browse&) = delete;

    // ---- configuration (before run)
    std::vector<BrowseColumn> columns;
    int frozen = 0;                                  // leading columns that stay while scrolling right
    int top = 1, left = 0, bottom = 23, right = 79;  // the window, border included
    Frame frame = Frame::Box;
    std::string title;
    std::string footer;                     // a line under the grid (totals): set before open, may change later
    std::string hint;                       // key hint on the status line while the grid runs
    BrowseColors colors;                    // from the UiState when the grid is made
    bool cell_cursor = false;               // a current column (list editors) or the whole row (pick lists)
    bool append_row = false;                // Down on the last row reaches a new, not yet stored row
    bool start_at_top = false;              // start on the first row instead of the source's current one
    // Start on the row nearest to this text (the longest beginning of it that a row's shown
    // text starts with, accents and case ignored), or on the first row.
    std::string start_near;
    bool unselected = false;                // start with no row chosen: Enter takes nothing until an arrow,
                                            // a page key or a typed search chooses one
    // Without jump rules: typed characters move to the first row whose shown text starts
    // with them (accents and case ignored), the first column before the others.
    bool type_search = false;
    std::vector<JumpRule> jumps;            // typed characters that jump
    std::map<int, std::size_t> order_keys;  // key -> order
    std::map<int, Hook> hooks;              // key -> action; checked before the grid's keys

    // ---- running
    // Opens the window, browses until a key leaves, closes the window.
    BrowseResult run();
    // The parts of run, for engines that drive the loop themselves.
    void open();
    void close();
    // Before each key is read: the key hint written again when the status line was blanked
    // while the grid ran (a table opened for a look-up, a box or form that cleared it on
    // closing). A message left there stays.
    void keep_hint();
    // Handles one key; Continue keeps browsing.
    virtual BrowseAction handle_key(int key);
    // Movement keys; false for other keys. Up/Down a row (Down on the last row reaches the
    // new row when append_row is set; Up, PgUp and Ctrl+PgUp give it up); PgUp/PgDn a
    // page, keeping the screen row; Ctrl+PgUp/Ctrl+PgDn the first/last row. With a cell
    // cursor Left/Right change the column (scrolling to show it), Home/End and
    // Ctrl+Home/Ctrl+End go to the first/last column; without one Left/Right scroll the
    // columns behind the frozen ones and Home/End go to the first/last row.
    // Ctrl+Left/Ctrl+Right scroll one column in both modes.
    bool move(int key);

    // ---- state
    BrowseSource& source() { return source_; }
    bool empty() const { return page_.empty(); }
    bool on_new_row() const { return new_row_; }
    int current_column() const { return col_; }  // 0-based
    // The position of the current row (0 on the new row or when there is no row).
    BrowseSource::Position current_position() const;
    void set_current_column(int col);
    int current_screen_row() const;  // screen row of the current row
    struct Cell {
        int row = 0, col = 0, width = 0;
    };
    Cell current_cell() const;                             // the screen cells of the current column on the current row
    const std::string& prefix() const { return prefix_; }  // the jump prefix being typed

    // ---- drawing
    // Reads the page again around the current row (after data changed) and draws it.
    void refresh_all();
    // Reads the current row again and draws it.
    void refresh_current();
    // A record was stored for the new row and is the source's current row: it becomes the
    // current row, on the new row's line.
    void new_row_stored();
    // To the first row (after a filter changed) and draws.
    void restart();
    // Draws from what is on the page (no reads).
    void draw();
    // Visible columns with their screen columns and widths (after draw()).
    struct Placed {
        int column = 0, x = 0, width = 0;
    };
    const std::vector<Placed>& placed() const { return placed_; }

    // Positions the source on the first row whose shown text starts with `typed` (accents
    // and case ignored), looking in the first column, then the next ...; false (the source
    // back where it was) when none does.
    bool find_typed(std::string_view typed);

protected:
    // The text of a column for the current row of the source.
    std::string cell_text(std::size_t column) const;
    // A value as column `column` shows it (after open()).
    std::string shown(std::size_t column, const Value& v) const;
    int column_width(std::size_t column) const;
    // The cursor came onto the new row (the list was empty, Down below the last row ...).
    virtual void arrived_on_new_row() {}
    // What the new row shows in a column before anything is stored (a proposed value).
    virtual std::string new_row_text(std::size_t) const { return {}; }

private:
    struct Row {
        BrowseSource::Position pos = 0;
        std::vector<std::string> cells;
    };
    Row read_row() const;
    void layout();
    void fill_page(int wanted_row);
    void place_columns();
    void draw_row(int i);
    void draw_frame_extras();
    void go_row(int i);  // current row i of the page (positions the source)
    void scroll_down();
    void scroll_up();
    void to_end(bool bottom);
    void page(int direction);
    void leave_new_row();
    bool scroll_columns(int direction);  // row mode: one column left or right
    // Backspace on the prefix being typed: false when there is none; `emptied` when it went.
    bool shorten_prefix(bool& emptied);
    bool jump(int key);
    bool search(int key);
    void set_new_row(bool on);
    void ensure_column_visible();

    Ui& ui_;
    BrowseSource& source_;
    LDialog* dialog_ = nullptr;
    std::string saved_status_;
    bool opened_ = false;

    // Inner rectangle and its parts.
    int in_top_ = 0, in_left_ = 0, in_bottom_ = 0, in_right_ = 0;
    int heading_rows_ = 0, data_top_ = 0, data_rows_ = 1, footer_top_ = 0;
    std::vector<int> widths_;

    std::vector<Row> page_;
    int cur_ = 0;           // current row on the page
    bool new_row_ = false;  // on the new row below the last one
    bool unselected_ = false;  // no row chosen yet (see `unselected`)
    int col_ = 0;           // current column (cell cursor)
    int left_col_ = 0;      // first scrolling column shown
    std::vector<Placed> placed_;

    std::string prefix_;
    const JumpRule* prefix_rule_ = nullptr;
};

}  // namespace tarvo
