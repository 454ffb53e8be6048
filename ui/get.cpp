#include "ui/get.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/text.h"
#include "ui/keys.h"

namespace tarvo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_number_slot(char t) { return t == '9' || t == '#' || t == '*' || t == '$'; }

// The character a template literal shows: "@E" swaps the point and the comma.
char literal_shown(char t, bool european) {
    if (european && t == '.') return ',';
    if (european && t == ',') return '.';
    return t;
}

std::optional<double> parse_number(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != 'R' && c != '$' && c != '\t') s.push_back(c);
    bool negative = false;
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
        negative = true;
        s = s.substr(1, s.size() - 2);
    }
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = negative || s.front() == '-';
        s.erase(0, 1);
    } else if (!s.empty() && s.back() == '-') {
        negative = true;
        s.pop_back();
    }
    if (s.find(',') != std::string::npos) {
        std::erase(s, '.');
        std::replace(s.begin(), s.end(), ',', '.');
    } else if (std::count(s.begin(), s.end(), '.') > 1) {
        std::erase(s, '.');
    }
    if (s.empty() || std::count(s.begin(), s.end(), '.') > 1) return std::nullopt;
    for (char c : s)
        if (!is_digit(c) && c != '.') return std::nullopt;
    if (s == ".") return std::nullopt;
    const double v = std::stod(s[0] == '.' ? "0" + s : s);
    return negative ? -v : v;
}

Date parse_date(std::string_view text) {
    std::string s = trim(text);
    for (char& c : s)
        if (c == '-' || c == '.') c = '/';
    // Year first (2021/03/01, as ISO dates come).
    if (s.size() == 10 && s[4] == '/' && s[7] == '/') return CTOD(s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4));
    return CTOD(s);
}

}  // namespace

Var::Var(Value& v) : get_([&v] { return v; }), set_([&v](const Value& x) { v = x; }) {}
Var::Var(std::string& s) : get_([&s] { return Value(s); }), set_([&s](const Value& x) { s = x.text(); }) {}
Var::Var(double& d) : get_([&d] { return Value(d); }), set_([&d](const Value& x) { d = x.number(); }) {}
Var::Var(Date& d) : get_([&d] { return Value(d); }), set_([&d](const Value& x) { d = x.date(); }) {}
Var::Var(bool& b) : get_([&b] { return Value(b); }), set_([&b](const Value& x) { b = x.logical(); }) {}

Get::Get(int r, int c, Var v, std::string_view pic)
    : row(r), col(c), var(std::move(v)), picture(pic), pic_(Picture::parse(pic)) {}

Picture Get::edit_picture(const Value& v) const {
    Picture p = pic_;
    p.scroll_width = 0;
    switch (v.type()) {
        case ValueType::Number: {
            p.credit = p.debit = p.parentheses = p.left_justify = false;
            if (!p.has_template()) {
                const bool fraction = std::fabs(v.number() - std::trunc(v.number())) > 1e-9;
                const int d = decimals >= 0 ? decimals : fraction ? 2 : 0;
                const int w = std::max(width > 0 ? width : d > 0 ? 13 : 10, d + 2);
                p.tmpl = d > 0 ? std::string(std::size_t(w - d - 1), '9') + "." + std::string(std::size_t(d), '9')
                               : std::string(std::size_t(w), '9');
            }
            break;
        }
        case ValueType::Date: p.tmpl = "99/99/9999"; break;
        case ValueType::Logical: p.tmpl = pic_.tmpl.find_first_of("Yy") != std::string::npos ? "Y" : "L"; break;
        case ValueType::Text:
            if (!p.has_template() || p.date) {
                p.tmpl = std::string(v.text().size(), p.upper ? '!' : 'X');
                p.literals_inserted = false;
            }
            break;
    }
    return p;
}

void Get::load(const Value& v) {
    type_ = v.type();
    original_ = v;
    const Picture p = edit_picture(v);
    tmpl_ = p.tmpl;
    editable_.clear();
    for (int i = 0; i < int(tmpl_.size()); ++i) {
        const char t = tmpl_[std::size_t(i)];
        if (type_ == ValueType::Number ? is_number_slot(t) : is_placeholder(t)) editable_.push_back(i);
    }
    dec_pos_ = type_ == ValueType::Number ? int(tmpl_.find('.')) : -1;
    if (dec_pos_ >= int(tmpl_.size())) dec_pos_ = -1;
    if (type_ == ValueType::Number && p.zero_blank &&
        ROUND(v.number(), p.template_decimals()) == 0) {
        buffer_ = tmpl_;
        clear_buffer();
    } else if (type_ == ValueType::Number) {
        Picture shown = p;
        shown.zero_blank = false;
        buffer_ = transform(v, shown);
    } else {
        buffer_ = transform(v, p);
    }
    buffer_.resize(tmpl_.size(), ' ');
    pos_ = first_editable();
    offset_ = 0;
    changed_ = false;
    type_out_ = false;
    clear_ = pic_.clear_on_first_key || type_ == ValueType::Number;
}

void Get::set_focus() {
    load(var.get());
    focus_ = true;
}

void Get::kill_focus() {
    focus_ = false;
    changed_ = false;
    type_out_ = false;
    refused_ = 0;
}

void Get::update_buffer() {
    const bool focus = focus_;
    load(var.get());
    focus_ = focus;
}

void Get::set_buffer_value(const Value& v) {
    const Value original = original_;
    load(v);
    original_ = original;
    changed_ = true;
    clear_ = false;
}

void Get::clear_buffer() {
    for (std::size_t i = 0; i < tmpl_.size(); ++i) {
        const char t = tmpl_[i];
        const bool slot = std::find(editable_.begin(), editable_.end(), int(i)) != editable_.end();
        buffer_[i] = slot ? ' ' : type_ == ValueType::Number ? literal_shown(t, pic_.european) : buffer_[i];
    }
}

int Get::index_of(int pos) const {
    auto it = std::find(editable_.begin(), editable_.end(), pos);
    return it == editable_.end() ? -1 : int(it - editable_.begin());
}

std::optional<Value> Get::buffer_value() const {
    if (!changed_) return original_;
    switch (type_) {
        case ValueType::Number: {
            std::string ip, dp;
            bool negative = buffer_.find('(') != std::string::npos;
            for (int i : editable_) {
                const char c = buffer_[std::size_t(i)];
                if (c == '-') negative = true;
                if (is_digit(c)) (dec_pos_ >= 0 && i > dec_pos_ ? dp : ip).push_back(c);
            }
            double v = (ip.empty() ? 0.0 : std::stod(ip)) + (dp.empty() ? 0.0 : std::stod("0." + dp));
            const int places = int(std::count_if(editable_.begin(), editable_.end(), [&](int i) { return dec_pos_ >= 0 && i > dec_pos_; }));
            return Value(ROUND(negative ? -v : v, places));
        }
        case ValueType::Date: {
            if (std::all_of(editable_.begin(), editable_.end(), [&](int i) { return buffer_[std::size_t(i)] == ' '; }))
                return Value(Date());
            const Date d = CTOD(trim(buffer_));
            if (d.empty()) return std::nullopt;
            return Value(d);
        }
        case ValueType::Logical: {
            const char c = buffer_.empty() ? ' ' : char(upper_char(static_cast<unsigned char>(buffer_[0])));
            return Value(c == 'T' || c == 'Y' || c == 'S');
        }
        case ValueType::Text: break;
    }
    std::string s;
    if (pic_.literals_inserted && pic_.has_template() && !pic_.date)
        for (int i : editable_) s.push_back(buffer_[std::size_t(i)]);
    else
        s = buffer_;
    const std::string& orig = original_.text();
    if (orig.size() > s.size()) s += orig.substr(s.size());
    return Value(s);
}

void Get::to_decimal_point() {
    const double v = buffer_value().value_or(Value(0.0)).number();
    Picture p = edit_picture(Value(v));
    p.zero_blank = false;
    buffer_ = transform(Value(v), p);
    buffer_.resize(tmpl_.size(), ' ');
    for (int i : editable_)
        if (i > dec_pos_) {
            pos_ = i;
            break;
        }
    clear_ = false;
    changed_ = true;
}

void Get::delete_at(int pos) {
    const int idx = index_of(pos);
    if (idx < 0) return;
    for (std::size_t k = std::size_t(idx); k + 1 < editable_.size(); ++k)
        buffer_[std::size_t(editable_[k])] = buffer_[std::size_t(editable_[k + 1])];
    buffer_[std::size_t(editable_.back())] = ' ';
    changed_ = true;
}

void Get::type_char(unsigned char c, bool insert_mode) {
    if (type_ == ValueType::Number && (c == '.' || c == ',')) {
        // "@E": the point separates thousands and is passed over; the comma starts the
        // decimals. Otherwise either one starts them.
        if (pic_.european && c == '.') return;
        if (dec_pos_ >= 0) to_decimal_point();
        return;
    }
    if (editable_.empty()) return;
    const char t = tmpl_[std::size_t(pos_)];
    if (!placeholder_accepts(t, c, type_)) {
        refused_ = c;
        return;
    }
    if (clear_) {
        clear_buffer();
        if (type_ == ValueType::Number) pos_ = first_editable();
        clear_ = false;
    }
    if (t == '!' || t == 'Y' || t == 'y' || t == 'L' || t == 'l' || pic_.upper) c = upper_char(c);
    const int idx = index_of(pos_);
    if (insert_mode)
        for (std::size_t k = editable_.size() - 1; k > std::size_t(idx); --k)
            buffer_[std::size_t(editable_[k])] = buffer_[std::size_t(editable_[k - 1])];
    buffer_[std::size_t(pos_)] = char(c);
    changed_ = true;
    if (idx + 1 < int(editable_.size())) pos_ = editable_[std::size_t(idx + 1)];
    else type_out_ = true;
}

void Get::reenter() {
    pos_ = first_editable();
    offset_ = 0;
    type_out_ = false;
    refused_ = 0;
    clear_ = true;
}

bool Get::apply_key(int key, bool insert_mode) {
    type_out_ = false;
    refused_ = 0;
    const int idx = index_of(pos_);
    switch (key) {
        case keys::kLeft:
            if (idx > 0) pos_ = editable_[std::size_t(idx - 1)];
            break;
        case keys::kRight:
            if (idx >= 0 && idx + 1 < int(editable_.size())) pos_ = editable_[std::size_t(idx + 1)];
            break;
        case keys::kHome: pos_ = first_editable(); break;
        case keys::kEnd: {
            pos_ = last_editable();
            if (type_ == ValueType::Text) {
                int k = int(editable_.size()) - 1;
                while (k >= 0 && buffer_[std::size_t(editable_[std::size_t(k)])] == ' ') --k;
                pos_ = editable_.empty() ? 0 : editable_[std::size_t(std::min(k + 1, int(editable_.size()) - 1))];
            }
            break;
        }
        case keys::kCtrlLeft: {
            int k = idx;
            while (k > 0 && buffer_[std::size_t(editable_[std::size_t(k - 1)])] == ' ') --k;
            while (k > 0 && buffer_[std::size_t(editable_[std::size_t(k - 1)])] != ' ') --k;
            if (k >= 0 && !editable_.empty()) pos_ = editable_[std::size_t(k)];
            break;
        }
        case keys::kCtrlRight: {
            int k = idx;
            const int n = int(editable_.size());
            while (k >= 0 && k < n - 1 && buffer_[std::size_t(editable_[std::size_t(k)])] != ' ') ++k;
            while (k >= 0 && k < n - 1 && buffer_[std::size_t(editable_[std::size_t(k)])] == ' ') ++k;
            if (k >= 0 && k < n) pos_ = editable_[std::size_t(k)];
            break;
        }
        case keys::kBackspace:
            if (idx > 0) {
                pos_ = editable_[std::size_t(idx - 1)];
                delete_at(pos_);
            }
            break;
        case keys::kDel: delete_at(pos_); break;
        case 25:  // Ctrl+Y: clears to the end of the field
            for (int i : editable_)
                if (i >= pos_) buffer_[std::size_t(i)] = ' ';
            changed_ = true;
            break;
        case 21: {  // Ctrl+U: back to the value the field had
            const Value original = original_;
            load(original);
            break;
        }
        default:
            if (key < 32 || key > 255 || key == 127) return false;
            type_char(static_cast<unsigned char>(key), insert_mode);
            scroll_to_cursor();
            return true;
    }
    clear_ = false;
    scroll_to_cursor();
    return true;
}

void Get::scroll_to_cursor() {
    const int n = pic_.scroll_width;
    if (n <= 0) return;
    if (pos_ < offset_) offset_ = pos_;
    if (pos_ >= offset_ + n) offset_ = pos_ - n + 1;
}

int Get::display_width() const {
    const int full = focus_ ? int(buffer_.size()) : int(edit_picture(var.get()).tmpl.size());
    return pic_.scroll_width > 0 ? std::min(full, pic_.scroll_width) : full;
}

void Get::display(Screen& screen, std::uint8_t attr) const {
    const int w = display_width();
    std::string shown;
    if (focus_) {
        shown = buffer_.substr(std::min(std::size_t(offset_), buffer_.size()));
    } else {
        const Value v = var.get();
        Picture p = pic_;
        if (v.is_number() && !p.has_template()) p.tmpl = edit_picture(v).tmpl;
        p.scroll_width = 0;
        shown = transform(v, p);
    }
    screen.write(row, col, pad_right(shown, std::size_t(w)), attr);
}

std::string Get::text_value() const {
    const Value v = focus_ ? buffer_value().value_or(original_) : var.get();
    switch (v.type()) {
        case ValueType::Number: {
            Picture p = pic_;
            if (!p.has_template()) p.tmpl = edit_picture(v).tmpl;
            p.zero_blank = false;
            return trim(transform(v, p));
        }
        case ValueType::Date: return v.date().empty() ? "" : DTOC(v.date());
        case ValueType::Logical: return v.logical() ? "T" : "F";
        case ValueType::Text: break;
    }
    return trim_right(v.text());
}

std::optional<Value> value_from_text(const Get& get, std::string_view text) {
    const std::string line(text.substr(0, text.find_first_of("\r\n")));
    const Value current = get.has_focus() ? get.buffer_value().value_or(get.var.get()) : get.var.get();
    switch (current.type()) {
        case ValueType::Number: {
            auto n = parse_number(line);
            if (!n || *n == 0) return std::nullopt;
            return Value(*n);
        }
        case ValueType::Date: {
            const Date d = parse_date(line);
            if (d.empty()) return std::nullopt;
            return Value(d);
        }
        case ValueType::Logical: {
            const char c = line.empty() ? ' ' : char(upper_char(static_cast<unsigned char>(trim(line).c_str()[0])));
            if (c != 'S' && c != 'T' && c != 'Y') return std::nullopt;
            return Value(true);
        }
        case ValueType::Text: break;
    }
    std::string s = line;
    const Picture pic = Picture::parse(get.picture);
    if (pic.literals_inserted && pic.has_template()) {
        // A pasted "123.456.789-09" fits "@R 999.999.999-99": drop the template's literals.
        const auto slots = std::count_if(pic.tmpl.begin(), pic.tmpl.end(), is_placeholder);
        if (std::ptrdiff_t(s.size()) > slots) {
            std::string kept;
            for (char c : s)
                if (is_placeholder(c) || pic.tmpl.find(c) == std::string::npos) kept.push_back(c);
            s = kept;
        }
    }
    if (pic.upper) s = UPPER(s);
    s = pad_right(s, current.text().size());
    if (is_blank(s)) return std::nullopt;
    return Value(s);
}

}  // namespace tarvo
