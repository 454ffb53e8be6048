// An entry field (GET): a variable, a screen position and a picture mask, with the edit
// buffer the operator types into. The value goes back to the variable only when the
// field is accepted (see READ in ui/read.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.h"
#include "core/value.h"
#include "ui/screen.h"

namespace tarvo {

// The variable a field edits: a Value or a typed variable, or a pair of accessors.
class Var {
public:
    Var() = default;
    Var(Value& v);
    Var(std::string& s);
    Var(double& d);
    Var(Date& d);
    Var(bool& b);
    Var(std::function<Value()> get, std::function<void(const Value&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}

    Value get() const { return get_ ? get_() : Value(); }
    void set(const Value& v) const {
        if (set_) set_(v);
    }
    explicit operator bool() const { return bool(get_); }

private:
    std::function<Value()> get_;
    std::function<void(const Value&)> set_;
};

class Get {
public:
    Get(int row, int col, Var var, std::string_view picture = {});

    int row = 0, col = 0;
    Var var;
    std::string picture;                 // as written, e.g. "@E 999,999.99"
    std::function<bool(Get&)> valid;     // VALID: false refuses, the cursor stays
    std::function<bool(Get&)> when;      // WHEN: false skips the field
    std::string name;
    int width = 0;      // numbers without a template: cells (0: 10, or 13 with decimals)
    int decimals = -1;  // numbers without a template: places (-1: 2 when the value has a fraction)
    std::string color;  // "unselected,selected"; empty: the read's colours

    // Edit side.
    void set_focus();       // loads the buffer from the variable
    void kill_focus();
    void update_buffer();   // reloads the buffer from the variable (after a look-up)
    void set_buffer_value(const Value& v);  // puts a value in the buffer (paste), changed
    bool has_focus() const { return focus_; }
    bool changed() const { return changed_; }
    ValueType type() const { return type_; }
    const std::string& buffer() const { return buffer_; }
    int pos() const { return pos_; }
    // The value typed; nothing while the buffer holds an impossible date.
    [[nodiscard]] std::optional<Value> buffer_value() const;

    // Editing keys (movement inside the field, Backspace, Del, Ctrl+Y, Ctrl+U and typed
    // characters); false for any other key.
    bool apply_key(int key, bool insert_mode);
    // A character was typed into the last position.
    bool typed_past_end() const { return type_out_; }
    // The last key typed was a character the field's template does not take at the cursor
    // (a letter in a number): nothing changed. 0 when the last key was taken.
    int refused_key() const { return refused_; }
    // The template's character at the cursor (what the position takes: '9' a digit ...).
    char slot() const { return pos_ < int(tmpl_.size()) ? tmpl_[std::size_t(pos_)] : ' '; }
    // After a refusal: the cursor back at the field's first position, and the first
    // character typed replaces the text kept (a movement key keeps it for correcting).
    void reenter();

    // Draws the field: the edit buffer while it has the focus, else the variable's value
    // through the picture.
    void display(Screen& screen, std::uint8_t attr) const;
    int display_width() const;
    int cursor_col() const { return col + pos_ - offset_; }
    // The value as text, as Ctrl+C copies it.
    std::string text_value() const;

private:
    Picture edit_picture(const Value& v) const;
    void load(const Value& v);
    void clear_buffer();
    void to_decimal_point();
    void type_char(unsigned char c, bool insert_mode);
    void delete_at(int pos);
    int first_editable() const { return editable_.empty() ? 0 : editable_.front(); }
    int last_editable() const { return editable_.empty() ? 0 : editable_.back(); }
    int index_of(int pos) const;
    void scroll_to_cursor();

    Picture pic_;
    std::string tmpl_;           // the template of the buffer, one character per cell
    std::vector<int> editable_;  // buffer positions that take a character
    int dec_pos_ = -1;           // numbers: position of the decimal point
    ValueType type_ = ValueType::Text;
    Value original_;
    std::string buffer_;
    int pos_ = 0;
    int offset_ = 0;  // first buffer position shown ("@S")
    bool focus_ = false;
    bool changed_ = false;
    bool clear_ = false;
    bool type_out_ = false;
    int refused_ = 0;
};

// Field value from a pasted text, converted to the field's type: a text is padded or cut
// to the field's width, a number read in Brazilian or plain form, a date in day/month/
// year order. Nothing when the text gives an empty value.
[[nodiscard]] std::optional<Value> value_from_text(const Get& get, std::string_view cp850_text);

}  // namespace tarvo
