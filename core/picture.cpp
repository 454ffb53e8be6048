#include "core/picture.h"

#include <cmath>

#include "core/numbers.h"
#include "core/text.h"

namespace tarvo {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string format_number_with_template(double value, const Picture& pic) {
    const std::string& t = pic.tmpl;
    const std::size_t dot = t.find('.');
    const std::size_t int_end = dot == std::string::npos ? t.size() : dot;
    int decimals = pic.template_decimals();
    int int_slots = 0;
    for (std::size_t i = 0; i < int_end; ++i)
        if (t[i] == '9' || t[i] == '#' || t[i] == '*' || t[i] == '$') ++int_slots;

    const double r = ROUND(value, decimals);
    const bool negative = r < 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(r));
    std::string digits(buf);
    std::string int_digits = digits.substr(0, digits.find('.'));
    std::string frac_digits = decimals > 0 ? digits.substr(digits.find('.') + 1) : "";
    if (int_digits == "0" && int_slots == 0) int_digits.clear();
    // A value below 1 shows its "0" only when the template has room for it.
    const bool paren = pic.parentheses && negative;
    const int need = int(int_digits.size()) + (negative && !paren ? 1 : 0);
    if (need > int_slots) return std::string(t.size(), '*');

    std::string out(t.size(), ' ');
    // Integer part, right to left.
    int k = int(int_digits.size()) - 1;
    bool sign_placed = !negative || paren;
    for (int i = int(int_end) - 1; i >= 0; --i) {
        char c = t[std::size_t(i)];
        if (c == '9' || c == '#' || c == '*' || c == '$') {
            if (k >= 0) out[std::size_t(i)] = int_digits[std::size_t(k--)];
            else if (!sign_placed) { out[std::size_t(i)] = '-'; sign_placed = true; }
            else out[std::size_t(i)] = c == '*' ? '*' : ' ';
        } else if (c == ',') {
            // A separator shows only between digits.
            out[std::size_t(i)] = k >= 0 ? ',' : (!sign_placed ? ' ' : ' ');
        } else {
            out[std::size_t(i)] = c;
        }
    }
    // Decimal part.
    if (dot != std::string::npos) {
        out[dot] = '.';
        std::size_t f = 0;
        for (std::size_t i = dot + 1; i < t.size(); ++i) {
            char c = t[i];
            if (c == '9' || c == '#' || c == '*' || c == '$') out[i] = f < frac_digits.size() ? frac_digits[f++] : '0';
            else out[i] = c;
        }
    }
    if (paren) {
        std::size_t first = out.find_first_not_of(' ');
        if (first == std::string::npos || first == 0) out = "(" + trim(out) + ")";
        else { out[first - 1] = '('; out += ")"; }
    }
    return out;
}

std::string format_number_plain(double value, const Picture& pic) {
    const bool integral = std::fabs(value - std::trunc(value)) < 1e-9;
    const int decimals = integral ? 0 : 2;
    std::string s = STR(value, decimals ? 13 : 10, decimals);
    if (pic.parentheses && value < 0) s = "(" + trim(STR(-value, 10, decimals)) + ")";
    return s;
}

std::string transform_number(double value, const Picture& pic) {
    if (pic.zero_blank && ROUND(value, pic.has_template() ? pic.template_decimals() : 2) == 0) {
        std::size_t width = pic.has_template() ? pic.tmpl.size() : 10;
        return std::string(width, ' ');
    }
    std::string out = pic.has_template() ? format_number_with_template(value, pic)
                                         : format_number_plain(value, pic);
    if (pic.european)
        for (char& c : out) c = c == '.' ? ',' : c == ',' ? '.' : c;
    if (pic.credit && value > 0) out += " CR";
    if (pic.debit && value < 0) out += " DB";
    if (pic.left_justify) out = pad_right(trim_left(out), out.size());
    return out;
}

std::string transform_text(const std::string& value, const Picture& pic) {
    std::string out;
    if (!pic.has_template() || pic.date) {
        out = value;
    } else {
        std::size_t vi = 0;
        for (char c : pic.tmpl) {
            if (is_placeholder(c)) {
                char v = vi < value.size() ? value[vi] : ' ';
                ++vi;
                out.push_back(c == '!' ? char(upper_char(static_cast<unsigned char>(v))) : v);
            } else {
                out.push_back(c);
                if (!pic.literals_inserted) ++vi;  // a literal takes the value's place
            }
        }
    }
    if (pic.upper) out = UPPER(out);
    if (pic.scroll_width > 0 && out.size() > std::size_t(pic.scroll_width))
        out.resize(std::size_t(pic.scroll_width));
    return out;
}

}  // namespace

bool is_placeholder(char c) {
    switch (c) {
        case '9': case '#': case '!': case 'A': case 'N': case 'X': case 'L': case 'Y':
        case 'a': case 'n': case 'x': case 'l': case 'y': case '*': case '$':
            return true;
        default:
            return false;
    }
}

bool placeholder_accepts(char t, unsigned char c, ValueType type) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    switch (t) {
        case '9':
            return digit || (type == ValueType::Number && (c == '-' || c == '+'));
        case '#':
            return digit || c == ' ' || c == '-' || c == '+';
        case 'A': case 'a':
            return letter;
        case 'N': case 'n':
            return letter || digit;
        case 'L': case 'l':
            return c == 'T' || c == 'F' || c == 'Y' || c == 'N' || c == 't' || c == 'f' ||
                   c == 'y' || c == 'n' || c == 'S' || c == 's';
        case 'Y': case 'y':  // S (sim) as well: the operator is told to type S or N
            return c == 'Y' || c == 'N' || c == 'y' || c == 'n' || c == 'S' || c == 's';
        default:
            return c >= 0x20;  // X, !, * and $ take any printable character
    }
}

Picture Picture::parse(std::string_view s) {
    Picture p;
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i < s.size() && s[i] == '@') {
        ++i;
        while (i < s.size()) {
            char c = s[i];
            char u = char(upper_char(static_cast<unsigned char>(c)));
            if (c == ' ') { ++i; break; }  // a blank ends the functions
            bool is_function = true;
            switch (u) {
                case 'E': p.european = true; break;
                case 'Z': p.zero_blank = true; break;
                case 'R': p.literals_inserted = true; break;
                case '!': p.upper = true; break;
                case 'D': p.date = true; break;
                case 'K': p.clear_on_first_key = true; break;
                case 'B': p.left_justify = true; break;
                case 'C': p.credit = true; break;
                case 'X': p.debit = true; break;
                case '(': p.parentheses = true; break;
                case 'S': {
                    p.functions.push_back('S');
                    ++i;
                    int n = 0;
                    while (i < s.size() && is_digit(s[i])) n = n * 10 + (s[i++] - '0');
                    p.scroll_width = n;
                    continue;
                }
                default: is_function = false; break;
            }
            if (!is_function) break;  // no blank before the template ("@Z999.99")
            p.functions.push_back(u);
            ++i;
        }
    }
    p.tmpl = std::string(s.substr(std::min(i, s.size())));
    return p;
}

int Picture::template_decimals() const {
    const std::size_t dot = tmpl.find('.');
    if (dot == std::string::npos) return 0;
    int n = 0;
    for (std::size_t i = dot + 1; i < tmpl.size(); ++i)
        if (tmpl[i] == '9' || tmpl[i] == '#' || tmpl[i] == '*' || tmpl[i] == '$') ++n;
    return n;
}

std::string transform(const Value& value, const Picture& pic) {
    switch (value.type()) {
        case ValueType::Number: return transform_number(value.number(), pic);
        case ValueType::Date: return DTOC(value.date());
        case ValueType::Logical: {
            const bool yn = pic.tmpl.find_first_of("Yy") != std::string::npos;
            return value.logical() ? (yn ? "Y" : "T") : (yn ? "N" : "F");
        }
        case ValueType::Text: break;
    }
    return transform_text(value.text(), pic);
}

std::string transform(const Value& value, std::string_view picture) {
    return transform(value, Picture::parse(picture));
}

std::string format_money(double value) {
    static const Picture kMoney = Picture::parse("@E 999,999,999.99");
    return transform(Value(value), kMoney);
}

std::string phone_text(std::string_view stored) {
    const std::string t = trim(stored);
    const bool digits = !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    if (digits && t.size() == 8) return transform(Value(t), "@R 9999-9999");
    if (digits && t.size() == 9) return transform(Value(t), "@R 99999-9999");
    return t;
}

}  // namespace tarvo
