#include "export/format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/numbers.h"
#include "core/text.h"

namespace tarvo::exporter {
namespace {

// Integer part with "." every three digits.
std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out.push_back('.');
        out.append(digits, i, 3);
    }
    return out;
}

struct Layout {
    int decimals;
    int integer_digits;  // the most the format holds
    bool thousands;
    enum Zero { ZeroDigits, ZeroSingle, ZeroEmpty } zero;
};

Layout layout_of(int mode) {
    switch (mode) {
        case kInt: return {0, 9, true, Layout::ZeroSingle};
        case kOneDecimal: return {1, 9, true, Layout::ZeroSingle};
        case kPlain: return {0, 9, false, Layout::ZeroSingle};
        case kRate: return {6, 2, false, Layout::ZeroEmpty};
        case kPercent: return {6, 3, false, Layout::ZeroEmpty};
        case kMoneyOrEmpty: return {2, 9, true, Layout::ZeroEmpty};
        case kRateWide: return {6, 9, false, Layout::ZeroEmpty};
        default: return {2, 9, true, Layout::ZeroDigits};
    }
}

// The template filled with the characters of `value` (digits when it holds `count` of
// them, else the text as typed): '9' takes the next character, anything else is literal.
std::string masked(std::string_view value, std::string_view tmpl, std::size_t count) {
    std::string chars = only_digits(value);
    if (chars.size() != count) {
        if (is_blank(value)) chars.clear();
        else chars = std::string(value.substr(0, std::min(value.size(), count)));
    }
    chars = pad_right(chars, count);
    std::string out;
    std::size_t next = 0;
    for (char t : tmpl) out.push_back(t == '9' ? chars[next++] : t);
    return out;
}

}  // namespace

ValueDoesNotFit::ValueDoesNotFit(double v, int m)
    : std::runtime_error("value does not fit its format"), value(v), mode(m) {}

std::string number_text(double value, int mode) {
    const Layout l = layout_of(mode);
    if (!std::isfinite(value)) throw ValueDoesNotFit(value, mode);
    const double rounded = ROUND(value, l.decimals);
    double scale = 1;
    for (int i = 0; i < l.decimals; ++i) scale *= 10;
    const double limit = std::pow(10.0, l.integer_digits);
    if (std::fabs(rounded) >= limit) throw ValueDoesNotFit(value, mode);
    const std::uint64_t scaled = std::uint64_t(std::llround(std::fabs(rounded) * scale));
    if (scaled == 0) {
        switch (l.zero) {
            case Layout::ZeroEmpty: return {};
            case Layout::ZeroSingle: return "0";
            case Layout::ZeroDigits: return "0," + std::string(std::size_t(l.decimals), '0');
        }
    }
    const std::uint64_t whole = scaled / std::uint64_t(scale);
    std::string out = rounded < 0 ? "-" : "";
    out += l.thousands ? grouped(whole) : std::to_string(whole);
    if (l.decimals > 0) {
        const std::string frac = std::to_string(scaled % std::uint64_t(scale));
        out += "," + std::string(std::size_t(l.decimals) - frac.size(), '0') + frac;
    }
    return out;
}

std::string quoted(std::string_view safe_text, int closing) {
    std::string out;
    out.reserve(safe_text.size() + 4);
    out.push_back('"');
    out.append(safe_text);
    out.push_back('"');
    if (closing == kStart) out += ">";
    else if (closing == kEnd) out += "/>";
    return out;
}

std::string CONVNRO(double value, int closing, int mode) { return quoted(number_text(value, mode), closing); }

std::string POEASPAS(std::string_view text, int closing, int conversion, int placeholder) {
    std::string v;
    if (conversion == 1) {
        v = CONVCAR(text);
    } else if (conversion == 2) {
        const double n = VAL(trim(text));
        v = n < 10 ? STRZERO(n, 2) : std::string(text);
    } else {
        v = std::string(text);
    }
    for (char& c : v)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
    v = trim(v);
    if (placeholder == 1 && v.empty()) v = "...";
    return quoted(xml_safe(v), closing);
}

std::string SEMPONTO(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '.' || c == ',' || c == '/' || c == '\\' || c == ')' || c == '(') c = ' ';
    return out;
}

std::string xml_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c > 0x7E) out.push_back(' ');
        else if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out.push_back(ch);
    }
    return out;
}

std::string cpf_mask(std::string_view cpf) { return masked(cpf, "999.999.999-99", 11); }
std::string cnpj_mask(std::string_view cnpj) { return masked(cnpj, "99.999.999/9999-99", 14); }
std::string cep_mask(std::string_view cep) { return masked(cep, "99999-999", 8); }

std::string date_text(Date date) { return DTOC(date); }

std::string date_time_text(Date date, int seconds) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
    return DTOC(date) + " " + time;
}

}  // namespace tarvo::exporter
