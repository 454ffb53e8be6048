#include "core/text.h"

#include <array>

namespace tarvo {
namespace {

struct CaseTables {
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) {
            upper[c] = static_cast<unsigned char>(c - 32);
            lower[c - 32] = static_cast<unsigned char>(c);
        }
        // (lower, upper) pairs of code page 850.
        static constexpr std::pair<unsigned char, unsigned char> kAccents[] = {
            {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0xB6}, {0x84, 0x8E}, {0x85, 0xB7}, {0x86, 0x8F},
            {0x87, 0x80}, {0x88, 0xD2}, {0x89, 0xD3}, {0x8A, 0xD4}, {0x8B, 0xD8}, {0x8C, 0xD7},
            {0x8D, 0xDE}, {0x91, 0x92}, {0x93, 0xE2}, {0x94, 0x99}, {0x95, 0xE3}, {0x96, 0xEA},
            {0x97, 0xEB}, {0x9B, 0x9D}, {0xA0, 0xB5}, {0xA1, 0xD6}, {0xA2, 0xE0}, {0xA3, 0xE9},
            {0xA4, 0xA5}, {0xC6, 0xC7}, {0xD0, 0xD1}, {0xE4, 0xE5}, {0xE7, 0xE8}, {0xEC, 0xED},
        };
        for (auto [lo, up] : kAccents) {
            upper[lo] = up;
            lower[up] = lo;
        }
    }
};

const CaseTables& case_tables() {
    static const CaseTables tables;
    return tables;
}

struct FoldTable {
    std::vector<std::pair<std::uint8_t, char>> pairs;
    std::array<char, 256> map{};
    FoldTable() {
        const auto add = [&](char to, std::initializer_list<int> bytes) {
            for (int b : bytes) pairs.emplace_back(std::uint8_t(b), to);
        };
        add('a', {0x83, 0x84, 0x85, 0xA0, 0xC6, 0xE1, 0xE2, 0xE3});
        add('A', {0x8E, 0xA6, 0xB5, 0xB6, 0xB7, 0xC1, 0xC3, 0xC7});
        add('c', {0x87, 0xE7});
        add('C', {0x80});
        add('e', {0x26, 0x82, 0x88, 0x89, 0x8A, 0xDA, 0xDB});
        add('E', {0x7F, 0x90, 0xC9, 0xD2, 0xD3, 0xD4, 0xF4});
        add('i', {0x8B, 0x8C, 0xA1, 0xED, 0xFA});
        add('I', {0xCD, 0xD6, 0xD7, 0xD8, 0xDE});
        add('o', {0x93, 0x94, 0x95, 0xA2, 0xA7, 0xE4, 0xF3, 0xF5});
        add('O', {0x99, 0x9D, 0xD5, 0xE0, 0xE5});
        add('u', {0x81, 0x96, 0x97, 0xA3, 0xEA, 0xF9});
        add('U', {0x9A, 0xE9, 0xEB});
        add('L', {0x9C});
        add('2', {0xFD});
        add('3', {0xFC});
        add('-', {0x3C, 0x3E, 0x5F});
        add(' ', {0x22, 0x23, 0x27, 0xA4, 0xA5, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
                  0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD,
                  0xBE, 0xBF, 0xC0, 0xC2, 0xC4, 0xC5, 0xC8, 0xCA, 0xCB, 0xCC, 0xCE, 0xCF,
                  0xD0, 0xD1, 0xD9, 0xDC, 0xDD, 0xDF, 0xE6, 0xE8, 0xEC, 0xEE, 0xEF, 0xF0,
                  0xF1, 0xF2, 0xF6, 0xF7, 0xF8, 0xFB, 0xFE, 0xFF});
        for (int i = 0; i < 256; ++i) map[i] = static_cast<char>(i);
        for (auto [from, to] : pairs) map[from] = to;
    }
};

const FoldTable& fold_table() {
    static const FoldTable table;
    return table;
}

}  // namespace

unsigned char upper_char(unsigned char c) { return case_tables().upper[c]; }
unsigned char lower_char(unsigned char c) { return case_tables().lower[c]; }

std::string UPPER(std::string_view s) {
    std::string out(s);
    const auto& upper = case_tables().upper;
    for (char& c : out) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string LOWER(std::string_view s) {
    std::string out(s);
    const auto& lower = case_tables().lower;
    for (char& c : out) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    return out;
}

std::string trim_right(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

std::string trim_left(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return std::string(s.substr(i));
}

std::string trim(std::string_view s) { return trim_left(trim_right(s)); }

std::string pad_right(std::string_view s, std::size_t width, char fill) {
    std::string out(s.substr(0, width));
    out.append(width - out.size(), fill);
    return out;
}

bool yes(std::string_view flag) {
    const std::string f = trim(flag);
    return !f.empty() && upper_char(static_cast<unsigned char>(f[0])) == 'S';
}

std::string pad_left(std::string_view s, std::size_t width, char fill) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    return std::string(width - s.size(), fill) + std::string(s);
}

std::string pad_center(std::string_view s, std::size_t width, char fill) {
    if (s.size() >= width) return std::string(s.substr(0, width));
    const std::size_t left = (width - s.size()) / 2;
    return std::string(left, fill) + std::string(s) + std::string(width - s.size() - left, fill);
}

std::string substr(std::string_view s, std::size_t start, std::size_t count) {
    if (start == 0) start = 1;
    if (start > s.size()) return {};
    return std::string(s.substr(start - 1, count));
}

bool is_blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

const std::vector<std::pair<std::uint8_t, char>>& MATCAR() { return fold_table().pairs; }

std::string CONVCAR(std::string_view s) {
    std::string out = trim_right(s);
    if (out.empty()) return " ";
    const auto& map = fold_table().map;
    for (char& c : out) c = map[static_cast<unsigned char>(c)];
    return out;
}

std::string fold_key(std::string_view s) {
    const auto& map = fold_table().map;
    std::string out(s);
    for (char& c : out) c = static_cast<char>(upper_char(static_cast<unsigned char>(map[static_cast<unsigned char>(c)])));
    return out;
}

std::string TRAZ_MES(int month) {
    static constexpr const char* kMonths[] = {"Janeiro  ", "Fevereiro", "Marco    ", "Abril    ",
                                              "Maio     ", "Junho    ", "Julho    ", "Agosto   ",
                                              "Setembro ", "Outubro  ", "Novembro ", "Dezembro "};
    if (month < 1 || month > 12) return std::string(9, ' ');
    return kMonths[month - 1];
}

std::string only_digits(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

}  // namespace tarvo
