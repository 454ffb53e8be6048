// The form engine: a declaration's form is a description (FormDef) — the window, the
// labels, the values painted from elsewhere and the entry fields, each bound to a
// declaration variable (or to a local answer of the form) with its position, picture,
// entry condition, exit check and recalculation hook — and a run (FormRun) that draws it
// and reads the fields with the screen hot keys as keys that end the read.
//
// Positions are relative to the window's origin (ALJ/ACJ of its screen): the first cell
// inside the frame.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "ui/read.h"

namespace tarvo {

struct Ui;
class Declaration;
class EntryServices;
class Operator;
class FormRun;

// What a form works with: the toolkit, the open declaration and the services of the parts
// above it. The declaration's screens run their forms on an environment of their own
// that extends this one.
struct FormEnv {
    FormEnv(Ui& ui, Declaration& d, EntryServices& services) : ui(ui), d(d), services(services) {}
    virtual ~FormEnv() = default;
    FormEnv(const FormEnv&) = delete;
    FormEnv& operator=(const FormEnv&) = delete;
    Ui& ui;
    Declaration& d;
    EntryServices& services;
    Operator& op();
};

// The keys that leave a screen for another (the screen hot keys): Tab, Shift+Tab, PgDn,
// PgUp, F1 ... F12, Alt+F1, Alt+F2, Alt+F3, Alt+F7, Alt+X, Alt+Z, and Alt+T (leave the
// declaration saving). They end a form's read.
const std::vector<int>& screen_keys();
bool is_screen_key(int key);
// The keys among them that choose a screen (all but Tab, Shift+Tab, PgDn, PgUp, Alt+T).
bool is_hot_key(int key);

// A text of the layout. Colour 1 the window's first colour, 2 its second (highlighted
// labels), 3 its third.
struct FormText {
    FormText() = default;
    FormText(int r, int c, std::string t, int colour = 1) : row(r), col(c), text(std::move(t)), color(colour) {}
    int row = 0, col = 0;
    std::string text;  // code page 850
    int color = 1;
};

// A value painted from the declaration (or computed): not editable.
struct FormShow {
    FormShow() = default;
    FormShow(int r, int c, std::string n, std::string pic = {}, int w = 0, std::function<Value(FormRun&)> v = {},
             int colour = 2)
        : row(r), col(c), name(std::move(n)), picture(std::move(pic)), width(w), value(std::move(v)), color(colour) {}
    int row = 0, col = 0;
    std::string name;     // the variable shown (for an expression: a descriptive name)
    std::string picture;  // display mask
    int width = 0;        // cells of a text without a template (0: the value's own width)
    std::function<Value(FormRun&)> value;  // an expression; empty: the variable `name`
    int color = 2;
    int marked = 0;  // cells of the layout marker that placed it (form_layout.h); 0 none
    bool marked_exact = false;  // the marker has dots: the value is exactly that wide
};

// An entry field.
struct FormField {
    FormField() = default;
    FormField(std::string n, int r, int c, std::string pic = {})
        : name(std::move(n)), row(r), col(c), picture(std::move(pic)) {}
    std::string name;  // the declaration variable, or a local answer of the form
    int row = 0, col = 0;
    std::string picture;
    int width = 0;  // text without a template: cells (0: the variable's stored width)
    std::function<bool(FormRun&)> when;         // entry condition: false skips the field
    std::function<bool(FormRun&, Get&)> valid;  // exit check: false keeps the cursor
    std::function<void(FormRun&)> after;        // after an accepted value: recompute, repaint
    std::string hint;                            // status line while the field is edited
    int marked = 0;  // cells of the layout marker that placed it (form_layout.h); 0 none
    bool marked_exact = false;  // the marker has dots: the field is exactly that wide
};

struct FormDef {
    std::string id;        // a name for tests and messages ("identification", "summary-s" ...)
    int window = 3;        // window number: 3 a screen, 4 a pop-up
    int top = 1, left = 0, bottom = 24, right = 79;  // the rectangle, frame included
    int frame = 2;         // 0 none, 2 a box on the rectangle (title on its top border)
    std::string title;     // code page 850
    std::vector<FormText> texts;
    std::vector<FormShow> shows;
    std::vector<FormField> fields;
    // Local answers ("NUsaComp", "cConfere" ...) and their first values.
    std::map<std::string, Value> locals;

    // Rows and columns inside the frame.
    int inner_rows() const { return bottom - top + 1 - (frame == 2 ? 2 : 0); }
    int inner_cols() const { return right - left + 1 - (frame == 2 ? 2 : 0); }
};

// Stored width of a text variable of the declaration (its field in the register, the
// summary or the rural result); 0 for an unknown name or another type.
int declaration_text_width(std::string_view name);

// How a read of a form ended.
struct FormRead {
    int key = 0;           // the key that ended it
    bool escaped = false;  // Esc (or a killed read)
    bool hot = false;      // a screen key (Tab, F-keys ...)
    int position = 0;      // the field that had the focus at the end
};

class FormRun {
public:
    FormRun(FormEnv& env, FormDef def);
    ~FormRun();
    FormRun(const FormRun&) = delete;
    FormRun& operator=(const FormRun&) = delete;

    FormEnv& env;
    Ui& ui;
    Declaration& d;
    FormDef def;
    std::map<std::string, Value> locals;
    std::vector<int> extra_exit_keys;  // keys besides the screen keys that end the read
    bool screen_keys = true;           // the screen hot keys end the read (off in pop-ups)
    std::vector<int> keep_keys;        // screen keys this form uses for itself (not ending the read)

    Operator& op();

    // A variable: a local answer first, then the declaration's.
    Value get(std::string_view name) const;
    void set(std::string_view name, const Value& v);
    std::string text(std::string_view name) const;  // trimmed
    double number(std::string_view name) const;
    char flag(std::string_view name) const;  // first character, upper case; ' ' when empty

    // Window: opens it (DEFINEJAN, ABREJAN; ALJ/ACJ of screen `screen`) and paints. When
    // the window is already open (the screen's layout window) the form is painted in it and
    // closing it is left to whoever opened it.
    void open(int screen = 0);
    void close();
    bool is_open() const { return open_; }
    // A new description in the open window (another layout): cleared and painted again.
    void rebuild(FormDef def);
    // Labels, painted values and the fields' values.
    void paint();
    void paint_values();
    // A text at a position relative to the origin, in colour 1, 2 or 3 (or an attribute).
    void say(int row, int col, std::string_view text, int color = 1);
    void say_attr(int row, int col, std::string_view text, std::uint8_t attr);
    int origin_row() const;
    int origin_col() const;
    std::uint8_t color(int which) const;

    // Reads the fields from field `start` on (by index). Tab, PgDn, the F-keys ... end it
    // after accepting the field being edited.
    FormRead read(int start = 0);
    // For an exit check whose answer changes the layout: once its field is accepted the
    // read stops, the description is built again (`builder`) and the read goes on with
    // the field after it.
    void request_rebuild();
    std::function<FormDef(FormRun&)> builder;
    // Index of the field bound to `name` (the first one); -1 when none.
    int field_index(std::string_view name) const;

private:
    void build_gets();
    void paint_shows();
    void paint_fields(int except = -1);
    std::vector<Get> gets_;
    bool reading_ = false;
    bool open_ = false;
    bool owns_window_ = false;
    int screen_ = 0;
};

// Status-line hint of the forms (hints of the list screens are the list engine's).
void form_hint(Ui& ui, std::string_view text);

}  // namespace tarvo
