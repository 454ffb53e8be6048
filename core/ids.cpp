#include "core/ids.h"

#include <array>
#include <algorithm>

#include "core/cp850.h"
#include "core/numbers.h"
#include "core/picture.h"
#include "core/text.h"

namespace tarvo {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value of character i (1-based) of a text; 0 for a non-digit or past the end.
int digit_at(std::string_view s, std::size_t i) {
    return i >= 1 && i <= s.size() && is_digit(s[i - 1]) ? s[i - 1] - '0' : 0;
}

// Character i (1-based) of a text; 0 past the end.
char char_at(std::string_view s, std::size_t i) { return i >= 1 && i <= s.size() ? s[i - 1] : '\0'; }

// A number typed with its separators is read by its digits.
std::string without_separators(std::string_view s) {
    if (s.find_first_of("./-") == std::string_view::npos) return std::string(s);
    return only_digits(s);
}

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

bool looks_punctuated(std::string_view s) {
    return char_at(s, 3) == '.' || char_at(s, 4) == '.' || char_at(s, 4) == ' ';
}

// The digits laid into a form's "9" positions; blanks where digits are missing.
std::string fill_form(std::string_view form, std::string_view digits) {
    std::string out;
    std::size_t k = 0;
    for (char c : form) {
        if (c == '9')
            out.push_back(k < digits.size() ? digits[k++] : ' ');
        else
            out.push_back(c);
    }
    return out;
}

std::string two_digits(int a, int b) { return std::string{char('0' + a), char('0' + b)}; }

// The check digits found in the text (from position `at`) against the right ones; a
// mismatch shows the number as `shown` and the right digits.
bool digits_match(Operator& op, const std::string& text, std::size_t at, const std::string& want, const char* kind,
                  const std::string& shown) {
    if (substr(text, at, 2) == want) return true;
    op.error(cp("ATENÇÃO! ") + kind + " " + shown + cp(" está incorreto. \nO dígito para esse número é:") + want);
    return false;
}

// The empty-value rule of the CPF, CNPJ and CAEPF checks: refused, silently, only when
// the value is obligatory.
bool empty_accepted(bool obligatory) { return !obligatory; }

}  // namespace

std::string cpf_check_digits(std::string_view base) {
    int s1 = 0, s2 = 0;
    for (int i = 1; i <= 9; ++i) {
        s1 += i * digit_at(base, std::size_t(i));
        s2 += i * digit_at(base, std::size_t(10 - i));
    }
    int d1 = s1 % 11;
    if (d1 == 10) {
        d1 = 0;
        s2 += 9;
    }
    int d2 = s2 % 11;
    if (d2 == 10) d2 = 0;
    return two_digits(d1, d2);
}

std::string cnpj_check_digits(std::string_view base) {
    static constexpr std::array<int, 12> w1 = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::array<int, 12> w2 = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        s1 += digit_at(base, i + 1) * w1[i];
        s2 += digit_at(base, i + 1) * w2[i];
    }
    const int r1 = s1 % 11;
    const int dv1 = r1 < 2 ? 0 : 11 - r1;
    s2 += 2 * dv1;
    const int r2 = s2 % 11;
    const int dv2 = r2 < 2 ? 0 : 11 - r2;
    return two_digits(dv1, dv2);
}

std::string caepf_check_digits(std::string_view base) {
    // Weights from 9 on the rightmost digit down to 2, then again from 9.
    auto sum = [](const std::array<int, 13>& d, int count) {
        int s = 0, w = 9;
        for (int i = count; i >= 1; --i) {
            s += d[std::size_t(i - 1)] * w;
            w = w == 2 ? 9 : w - 1;
        }
        return s;
    };
    std::array<int, 13> d{};
    for (std::size_t i = 0; i < 12; ++i) d[i] = digit_at(base, i + 1);
    int d1 = sum(d, 12) % 11;
    if (d1 == 10) d1 = 0;
    d[12] = d1;
    int d2 = sum(d, 13) % 11;
    if (d2 == 10) d2 = 0;
    int v = 10 * d1 + d2 + 12;
    if (v > 99) v -= 100;
    return two_digits(v / 10, v % 10);
}

char nit_check_digit(std::string_view base) {
    int s = 3 * digit_at(base, 1) + 2 * digit_at(base, 2);
    for (int i = 1; i <= 8; ++i) s += digit_at(base, std::size_t(i + 2)) * (10 - i);
    const int r = s % 11;
    return char('0' + (r < 2 ? 0 : 11 - r));
}

char renavam_check_digit(std::string_view base) {
    int s = 0, w = 2;
    for (int i = 10; i >= 1; --i) {
        s += digit_at(base, std::size_t(i)) * w;
        w = w == 9 ? 2 : w + 1;
    }
    int t = (10 * s) % 11;
    if (t > 9) t = 0;
    return char('0' + t);
}

bool VAL_CPF(Operator& op, std::string_view text, bool obligatory, int mode, std::string* NOMECONTR) {
    const std::string t = without_separators(text);
    if (is_blank(t)) {
        if (mode == 1 && obligatory) {
            if (NOMECONTR) *NOMECONTR = std::string(53, ' ');
            return true;
        }
        return empty_accepted(obligatory);
    }
    if (mode == 2) {
        if (trim(substr(t, 1, 12)).size() < 12) {
            op.error(cp("ATENÇÃO! CAEPF está incompleto."));
            return false;
        }
        return digits_match(op, t, 13, caepf_check_digits(t), "CAEPF", transform(Value(t), "@R 999.999.999.999-99"));
    }
    if (trim(substr(t, 1, 9)).size() < 9) {
        if (mode != 1) op.error(cp("ATENÇÃO! CPF está incompleto."));
        return false;
    }
    return digits_match(op, t, 10, cpf_check_digits(t), "CPF", trim(CONTAPONTO(t)));
}

bool VAL_CGC(Operator& op, std::string_view text, bool obligatory) {
    const std::string t = without_separators(text);
    if (is_blank(t)) return empty_accepted(obligatory);
    if (trim_right(substr(t, 1, 12)).size() < 12) {
        op.error(cp("ATENÇÃO! CNPJ está incompleto."));
        return false;
    }
    return digits_match(op, t, 13, cnpj_check_digits(t), "CNPJ", trim(CONTAPONTO(t)));
}

bool CPFCGC(Operator& op, std::string_view text, bool obligatory) {
    const std::string t = trim(text);
    if (t.empty()) return empty_accepted(obligatory);
    const std::string p = POEPONTO(t, 0);
    if (char_at(p, 10) == '.') return true;  // a NIT in its punctuated form
    const bool cpf = char_at(p, 4) == '.' || char_at(p, 4) == ' ';
    const bool cnpj = !cpf && char_at(p, 3) == '.';
    if (!cpf && !cnpj) {
        op.error(
            cp(" Digite o CPF/CNPJ com número correto \n"
               "de dígitos, 11 para CPF e 14 para CNPJ,\n"
               "ou coloque os separadores no lugar correto.\n"
               "CPF=nnn.nnn.nnn-nn CNPJ=nn.nnn.nnn/nnnn-nn "));
        return false;
    }
    const std::string digits = only_digits(p) + "  ";
    return cpf ? VAL_CPF(op, digits, obligatory, 0) : VAL_CGC(op, digits, obligatory);
}

bool CPFCGC1(Operator& op, std::string& text, bool obligatory) {
    const std::string p = POEPONTO(text, 0);
    // A punctuated form that would not fit the value's width is not written: cutting it
    // would lose digits.
    if (trim_right(p).size() <= text.size()) text = pad_right(p, text.size());
    return CPFCGC(op, text, obligatory);
}

bool VAL_NIT(Operator& op, std::string_view text, int) {
    if (is_blank(text)) return true;
    const std::string d = only_digits(text);
    if (d.size() != 11) {
        op.error(cp("ATENÇÃO! O NIT está incompleto... "));
        return false;
    }
    if (nit_check_digit(d) == d[10]) return true;
    op.error(cp("ATENÇÃO! NIT está\u00A0incorreto. "));
    return false;
}

std::string MODULO_11(std::string_view digits, int above9) {
    const std::string t = trim(digits);
    if (t.empty()) return "";
    const std::size_t n = t.size() + 1;
    int s = 0;
    for (std::size_t i = 1; i < n; ++i) s += digit_at(t, i) * int(n - i + 1);
    const int r = 11 - s % 11;
    return std::to_string(r > 9 ? above9 : r);
}

std::string fund_check_digits(std::string_view cnpj) {
    std::string digits;
    for (char c : cnpj)
        if (c >= '0' && c <= '9') digits.push_back(c);
    if (digits.empty()) return {};
    const std::string first = MODULO_11(digits, 1);
    return first + MODULO_11(digits + first, 1);
}

bool VENIRF(Operator& op, std::string_view nirf) {
    if (is_blank(nirf)) return true;
    const std::string t = without_separators(nirf);
    if (substr(t, 8, 1) == MODULO_11(substr(t, 1, 7), 0)) return true;
    op.error(cp("NIRF inválido"));
    return false;
}

bool VERENAVAM(Operator& op, std::string& renavam) {
    if (is_blank(renavam)) return true;
    const double v = VAL(trim(renavam));
    if (v < 0 || v >= 1e11) {  // 11 digits at most: more would be cut
        op.error(cp("Renavam inválido"));
        return false;
    }
    renavam = STRZERO(v, 11, 0);
    if (renavam_check_digit(renavam) == renavam[10]) return true;
    op.error(cp("Renavam inválido"));
    return false;
}

std::string TIRA_PONTO(std::string_view text) {
    const std::string d = only_digits(trim(text));
    return d.empty() ? " " : d;
}

std::string CONTAPONTO(std::string_view text) {
    if (looks_punctuated(text)) return std::string(text);
    const std::string t = trim(text);
    if (all_digits(t) && t.size() == 14) return fill_form("99.999.999/9999-99", t);
    if (all_digits(t) && t.size() == 11) return fill_form("999.999.999-99", t) + "    ";
    return std::string(text);
}

std::string POEPONTO(std::string_view text, int mode, int I6_3) {
    if (mode != 1 || looks_punctuated(text) || is_blank(text)) return CONTAPONTO(text);
    static constexpr int kCnpj[] = {1, 21, 26, 36, 37, 38, 40, 41, 42, 43, 98};
    static constexpr int kCpf[] = {9, 10, 11, 12, 13, 14, 15, 30, 31, 33, 34, 66, 76, 80, 81, 94};
    auto in = [&](const auto& codes) { return std::find(std::begin(codes), std::end(codes), I6_3) != std::end(codes); };
    const char* form = in(kCnpj)    ? "99.999.999/9999-99"
                       : in(kCpf)   ? "999.999.999-99"
                       : I6_3 == 50 ? "999.99999.99-9"
                                    : nullptr;
    const std::string d = only_digits(text);
    // A number with more digits than the code's form is punctuated by its own length.
    if (!form || d.size() > std::size_t(std::count(form, form + std::char_traits<char>::length(form), '9')))
        return CONTAPONTO(text);
    const std::string out = fill_form(form, d);
    return out.size() < 18 ? out + std::string(18 - out.size(), ' ') : out;
}

}  // namespace tarvo
