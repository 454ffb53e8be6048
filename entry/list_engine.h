// The list engine: every list of items of a declaration (income lines, dependants,
// payments, assets, notes ...) and the office's lists are edited cell by cell in one
// spreadsheet-like grid, built on the browse grid. A list is a description (ListDef):
// its table and filter, its columns with masks, headings and cell rules, the window, the
// key hint, the defaults of a new record, how lines are inserted and deleted and the
// list's own keys. The engine (CL5BROWSE, DOGET, EXITKEY, ADIC_REG, F_TROCA) does the
// rest: movement, the new row below the last one, editing, writing at once, the internal
// clipboard, the calculators, the monthly grid and the keys that leave the list.
//
// A list is opened by number with EDITA (the numbered descriptions are registered with
// register_list), or from a description with MOSTRA. Both answer a ListExit that tells
// the caller (the form loop, the declaration menu) why the list ended.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"
#include "entry/browse.h"
#include "entry/services.h"
#include "store/field.h"
#include "ui/screen.h"

namespace tarvo {

class Declaration;
class Operator;
class ListEditor;

namespace store {
class Table;
}

// What an entry action decides before a cell is edited.
enum class CellEntry {
    Edit,  // edit the cell
    Skip,  // do not edit: the cursor moves on as after Enter
    Stay,  // do not edit: the cursor stays
};

// What a list key asks of the loop.
enum class ListKey {
    Continue,  // keep browsing (the grid is redrawn)
    Leave,     // end the list (ListEditor::exit says why)
};

// The part a column plays for the clipboard keys.
enum class ColumnRole {
    Plain,
    Description,  // descriptions, notices and notes: Alt+Up adds a line, Alt+Down pastes lines
    Amount,       // asset and debt values: Alt+Up adds a line of 12 characters (or the sum)
};

// One column: TABCAMPO (what is shown), TABCPOIN (the field an edit writes), TABMASC,
// TABDESC, with the cell rules.
struct ListColumn {
    std::string heading;  // TABDESC, code page 850
    std::string field;    // TABCPOIN: the stored field ("" for a column that is only shown)
    std::string mask;     // TABMASC: display and edit mask
    int shown = 0;        // TABCAMPO as LEFT(field, shown): the cells shown (0: from the mask)
    std::function<Value(const BrowseSource&)> expr;  // another display expression
    std::string footer;
    ColumnRole role = ColumnRole::Plain;
    // Shown only: the program fills it (a person's number). The cursor passes over it and
    // a character typed on it goes to the next cell that takes it.
    bool fixed = false;
    // The value a new row proposes here (the next item number): shown on the new row, the
    // value its edit starts with, and written when a value typed in the row stores it,
    // unless something else was typed in this cell. Nothing: no proposal.
    std::function<std::optional<Value>(ListEditor&)> proposed;

    // Before editing (warnings, the value the edit starts with); may change the value.
    std::function<CellEntry(ListEditor&, Value&)> entry;
    // When the operator confirms a value: may change it; false keeps the cursor in the cell
    // with the value typed. On the new row a changed value has its record appended first.
    std::function<bool(ListEditor&, Value&)> check;
    // After a changed value was written (totals).
    std::function<void(ListEditor&, const Value&)> after;
    // The Enter walk passes over this column while true.
    std::function<bool(ListEditor&)> pass;
    // Alt+U on this column (the monthly values of the amount).
    std::function<ListKey(ListEditor&)> monthly;
};

// The window of a list: the rectangle and the frame kind (0 drawn inside the current
// screen; 1, 2 a framed pop-up; 6 a framed dialog).
struct ListWindow {
    int top = 1, left = 0, bottom = 23, right = 79;
    int frame = 0;
    std::string title;
};

// How Ins inserts a line.
enum class InsertMode {
    None,
    After,   // asset style: a new line number = current + 1; the following lines renumbered + 10, + 20 ...
    Before,  // income and notes: every row from the current one moves one place down, the current is cleared
};

struct ListDef {
    int OPC = 0;      // the list number
    int OPCIR_1 = 0;  // the declaration sub-option that chose a variant
    int table = 0;    // the declaration's working copy (table number 1..21)
    store::Table* other = nullptr;  // or a table that is not a working copy (office lists)
    std::function<bool(const store::Table&)> filter;

    std::vector<ListColumn> columns;
    int ULT_POS = 0;  // the last column (1-based) the Enter walk reaches; 0 = the last column
    int frozen = 0;   // leading columns that stay while scrolling right
    // Columns frozen only while the cursor is beyond column `freeze_beyond` (1-based).
    int freeze_beyond = 0, freeze_count = 0;
    ListWindow window;
    std::string hint;  // the key hint on the status line

    bool append = true;          // Down on the last row reaches the new row
    bool confirm_typing = false; // filling a cell rings the bell and waits for Enter
    bool redraw_all = false;     // every row is redrawn after an edit
    bool calculator = true;      // Alt+S (lists below 40)

    // ADIC_REG: the list's defaults of a new record (the CPF is stamped by the engine).
    std::function<void(ListEditor&, store::Table&)> defaults;

    // Ins (lists below 46): None takes the new row below the last one.
    InsertMode insert = InsertMode::None;
    std::string line_field;  // After: the line number field (I7_0, I8_0 ...)
    std::function<void(ListEditor&, store::Table&)> clear_row;  // Before: clears the current row
    // Del on a stored row; none: the engine's plain confirmation. Answers whether the row
    // went (the engine then moves the cursor).
    std::function<bool(ListEditor&)> remove;
    bool deletes = true;  // Del works (never in lists from 51 on)

    // Alt+Down: the rows of pasted lines (description columns): pieces of at most this
    // width, and the fields such a row gets besides the list's defaults.
    int paste_width = 0;
    std::function<void(ListEditor&, store::Table&)> paste_defaults;

    // The list's own keys (Ctrl+Enter, Alt+F1, Alt+B, Alt+= ...), checked before the engine's.
    std::map<int, std::function<ListKey(ListEditor&)>> keys;
    // A printable key instead of editing (the notices list).
    std::function<ListKey(ListEditor&, int key)> on_printable;
    // Keys that are not leaving keys in this list although the declaration's screens use them.
    std::vector<int> keeps;

    // The list's totals after rows were inserted, deleted or pasted.
    std::function<void(ListEditor&)> totals;
    std::function<void(ListEditor&)> on_open;   // after the window opened
    std::function<void(ListEditor&)> on_close;  // before it closes
};

// Why a list ended: the caller (form loop, declaration menu) decides what comes next.
struct ListExit {
    int ULTTECLA = 0;        // the key that ended the list
    bool TECLAMUDA = false;  // a screen hot key: the declaration menu changes screen
    bool LSAI = false;       // leave the declaration
    bool to_notes = false;   // a key typed in the notices: go to the personal notes
    // Ctrl+Enter on a notice that names a screen: open screen PAGINA with sub-option OPCIR,
    // positioned on record NPOSIATU and column NQCOL.
    bool LTEMERR = false;
    int PAGINA = 0, OPCIR = 0, NPOSIATU = 0, NQCOL = 0;
};

// The jump a notice asks for, taken by the next list opened.
struct NoticeJump {
    bool LTEMERR = false;
    int NPOSIATU = 0;  // record
    int NQCOL = 0;     // column (1-based)
};

// What every list works with while a declaration is open.
struct ListEnv {
    ListEnv(Ui& ui, Declaration& d, EntryServices& services = EntryServices::none())
        : ui(ui), d(d), services(services) {}
    Ui& ui;
    Declaration& d;
    EntryServices& services;  // Alt+W (the intermediate save), Alt+K, the values kept after a cell

    Value CLIPTEX;  // the internal clipboard: a text or a number; an empty text is empty
    NoticeJump jump;
    std::string person_cpf;    // the person new records are for (I1_8) when a list works for one
    int reference = 0;         // the asset whose heirs' shares or instalments a list shows (REFEREN)
    int OPCIR_1 = 0;           // the menu command the lists are opened under (some choose a variant by it)
};

// ---------------------------------------------------------------- the editor

class ListEditor : public Browse {
public:
    ListEditor(ListEnv& env, ListDef& def, BrowseSource& source);

    ListEnv& env;
    ListDef& def;
    Declaration& d;
    ListExit exit;
    int LASTECLA = 0;  // the key that started the current edit: Enter or the first typed character

    store::Table& table();
    Operator& op();
    int PONTEIRO() const { return current_column() + 1; }  // the current column, 1-based
    const ListColumn& column() const { return def.columns[std::size_t(current_column())]; }
    const std::string& EDI_CAMPO() const { return column().field; }
    bool LAPPEND() const { return on_new_row(); }

    // The current record, or nullptr on the new row.
    store::Table* record();
    // A field of the current record; blank of the field's type on the new row.
    Value value(std::string_view field);

    // CL5BROWSE: the loop, until a key leaves.
    ListExit run();
    BrowseAction handle_key(int key) override;

    // DOGET: edits the current cell (first_key: a typed character that starts it; 0 Enter).
    // Answers a key that ends the list (0 none).
    int DOGET(int first_key = 0);
    // EXITKEY: the cursor movement after an edit ended by `key`.
    void EXITKEY(int key);
    // ADIC_REG: appends a record with the declaration's CPF and the list's defaults; it
    // becomes the current row.
    [[nodiscard]] bool ADIC_REG();
    // F_TROCA: writes a value into the current column's field (or the named field) of the
    // current record at once, under its lock. False (with a message) when it does not fit.
    [[nodiscard]] bool F_TROCA(const Value& value);
    [[nodiscard]] bool F_TROCA(std::string_view field, const Value& value);

    // For cell rules: the cursor stays in the cell after this edit.
    void stay() { stay_ = true; }
    // After data changed: the current row / every row read again.
    void redraw_current();
    void redraw();
    // A box beside the current cell with a note (the description of a code), removed at
    // the next key. Shown at once and again when the list waits for that key, over the
    // rows the edit drew afterwards.
    void note(std::string_view title, const std::vector<std::string>& lines);
    // The same box shown by an entry action: it stays while the cell is edited and closes
    // when the edit ends.
    void edit_note(std::string_view title, const std::vector<std::string>& lines);
    // Whether a key leaves the list as a screen hot key.
    bool leaves(int key) const;
    // The field's layout in the table (nullptr when unknown).
    const store::FieldDef* field_def(std::string_view field);
    // Applies a value to the current cell as a confirmed edit: the column's check, the record
    // appended on the new row, the value written, the column's after-rule. False when refused.
    bool commit(Value& value);
    // Deletes the current row (marked deleted, hidden at once); the cursor goes to the next
    // row, or the previous one at the end; an emptied list shows the new row.
    void delete_row();
    // Positions the table on the current row (past its end on the new row).
    void sync_table();
    // The cells column c takes on the screen.
    int column_cells(int c) const { return column_width(std::size_t(c)); }
    // The first column (0-based) a new row starts on: the first that can be edited.
    int first_editable_column();

protected:
    void arrived_on_new_row() override;
    std::string new_row_text(std::size_t column) const override;

private:
    bool editable(int column);
    // The new row typed in: its record appended (ADIC_REG) with the values its cells propose.
    bool store_new_row();
    bool leave_with(int key);
    void clear_note();
    void draw_note();
    int field_decimals(std::string_view field);
    // The keys of the engine (list_keys.cpp).
    void insert_line();
    void delete_line();
    void copy_cell();
    void paste_cell();
    void add_to_clipboard();
    void clipboard_to_system();
    void paste_lines();
    void calculator();
    void desktop_calculator();
    void monthly_values();

    bool stay_ = false;
    bool appended_ = false;  // the current edit appended the record
    bool key_moved_ = false; // the current edit changed the record's key in the active order
    bool edit_note_ = false; // the note closes when the edit ends
    std::optional<Screen::Region> note_;  // what the note's box covers
    std::string note_title_;
    std::vector<std::string> note_lines_;
};

// ---------------------------------------------------------------- opening lists

using ListFactory = std::function<std::optional<ListDef>(ListEnv&, int mode)>;
// Adds (or replaces) the description of list `number`.
void register_list(int number, ListFactory factory);
// The description of list `number` (nothing for an unknown number).
ListFactory find_list(int number);

// EDITA: configures list `list` (its variant by `mode` and the environment's OPCIR_1) and
// runs it to the end. A list that refuses to open answers an exit with key 0.
ListExit EDITA(ListEnv& env, int list, int mode = 0);
// MOSTRA: opens the list's window, runs CL5BROWSE, closes the window and commits the tables.
ListExit MOSTRA(ListEnv& env, ListDef& def);

// The keys that leave a list for the declaration menu (F1 ... F12, Alt+F2, Alt+F3,
// Alt+F7, Alt+F12, Alt+Z, Alt+X; Alt+F2 and Alt+F12 only with rural activity), and the
// plain leaving keys Tab, Shift+Tab, Esc.
bool is_screen_hot_key(int key);

// A column of the description, in the engine's own construction (tests, later lists).
ListColumn list_column(std::string heading, std::string field, std::string mask, int shown = 0);

// A list's columns as a constant table: one row per column, in the list's order, with
// its heading (UTF-8 in the source), the field, the mask and the cells shown (0: from the
// mask). The cell rules are attached to the columns built from it, by field.
struct ColumnSpec {
    const char* heading;
    const char* field;
    const char* mask;
    int shown = 0;
};
std::vector<ListColumn> list_columns(const std::vector<ColumnSpec>& table);
// The column of that field in `columns`; nullptr when none.
ListColumn* find_column(std::vector<ListColumn>& columns, std::string_view field);

}  // namespace tarvo
